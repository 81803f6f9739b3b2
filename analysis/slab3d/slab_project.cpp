/*
 * Turns a boring set and its export options into the sections of an INI file and back again.
 * Saving first refuses names that the comma-separated lists could not hold, then puts its keys
 * between BeginUpdate and EndUpdate. Loading reads through Reader into copies of the caller's set,
 * options and texts, checks them as it goes, and hands the copies over only after the last check
 * has passed. The list of files carries the data folder as its first entry, so it is one longer
 * than the lists of IDs and numbers.
 */
#include "analysis/slab3d/slab_project.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "core/ascii_text.h"
#include "core/ini_file.h"
#include "core/number_text.h"

namespace slab3d {
namespace {

std::string joinFormatted(const std::vector<double>& values, const char* pattern) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        std::string t = core::formatNumber(values[i], pattern);
        // A comma inside a formatted number would be taken as a separator by splitComma on
        // loading, so it becomes a point: "12,50" goes out as "12.50".
        for (auto& ch : t)
            if (ch == ',') ch = '.';
        out += t;
    }
    return out;
}

std::string join(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? "," : "") + texts[i];
    return out;
}

// Keeps empty entries, so positions stay aligned between lists: "a,,b" gives "a", "" and "b". An
// empty text gives one empty entry, never an empty vector, which is why the loader can take one
// off the size without going below zero.
std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(',', start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Each call moves the INI object's current section, and get also its current key, so code that
// uses the object directly has to select both again.
struct Reader {
    core::cInifile& ini;
    std::string get(const char* section, const char* key) {
        ini.setSection(section);
        ini.setKey(key);
        return ini.value();
    }
    // Tells a key that is there with an empty value from one that is absent, which get alone does
    // not show. The comparison ignores case.
    bool has(const char* section, const char* key) {
        ini.setSection(section);
        for (const auto& k : ini.EnumerateCurrentSection())
            if (core::asciiEqualNoCase(k, key)) return true;
        return false;
    }
};

}  // namespace

// The comma checks come before the INI object exists, so a refused save cannot touch the file.
// Entry 0 of gSlabFiles is the data folder and the rest are file names, hence the two wordings of
// the message.
bool Save3DSlabProject(const std::string& path, const BoringSet& set, const SlabOptions& o, std::string& error) {
    for (std::size_t i = 0; i < set.gSlabFiles.size(); ++i)
        if (set.gSlabFiles[i].find(',') != std::string::npos) {
            error = std::string("The project cannot be saved: the ") + (i == 0 ? "data folder" : "file name") + " \"" +
                    set.gSlabFiles[i] + "\" holds a \",\", which the project's lists cannot carry.";
            return false;
        }
    for (const auto& id : set.gSlabBoringIDs)
        if (id.find(',') != std::string::npos) {
            error = "The project cannot be saved: the boring ID \"" + id +
                    "\" holds a \",\", which the project's lists cannot carry.";
            return false;
        }
    core::cInifile ini;
    ini.setPath(path);
    ini.setBigGetString(true);
    ini.BeginUpdate();
    // Section and key are selected before the value is set, because setValue acts on the current
    // selection.
    const auto put = [&](const char* section, const char* key, const std::string& value) {
        ini.setSection(section);
        ini.setKey(key);
        ini.setValue(value);
    };
    // The two spellings are not interchangeable: the loader parses the "1"/"0" values as numbers
    // through checkValue, and compares the "True"/"False" values as exact text.
    const auto check = [](bool v) { return std::string(v ? "1" : "0"); };
    const auto boolean = [](bool v) { return std::string(v ? "True" : "False"); };
    put("DATA", "Files", join(set.gSlabFiles));
    put("DATA", "BoringIDs", join(set.gSlabBoringIDs));
    put("DATA", "StartDepth_Boring", joinFormatted(set.gSlabStartDepth, "#0.00"));
    put("DATA", "Easting", joinFormatted(set.gSlabEasting, "#0.00000"));
    put("DATA", "Northing", joinFormatted(set.gSlabNorthing, "#0.00000"));
    put("DATA", "Elevation", joinFormatted(set.gSlabElevation, "#0.00"));
    const char* opt = "OPTIONS";
    put(opt, "DataType0", boolean(o.dataType == 0));
    put(opt, "DataType1", boolean(o.dataType == 1));
    put(opt, "DataType2", boolean(o.dataType == 2));
    put(opt, "DataType2col", o.mipCol);
    put(opt, "Symbol", set.gSlabSymbol);
    put(opt, "StartDepth_Site", core::formatGeneral(set.gSlabSiteStartDepth));
    put(opt, "Elevation_Site", core::formatGeneral(set.gSlabSiteElevation));
    put(opt, "Density_Filter", check(o.densityFilter));
    put(opt, "Density_Threshold", o.densityThreshold);
    put(opt, "Density_Min", o.densityMin);
    put(opt, "Density_Pad", o.densityPad);
    put(opt, "Density_Zero", check(o.densitySetZero));
    put(opt, "Output_Filename", o.outputFilename);
    put(opt, "Output_Path", o.outputPath);
    put(opt, "chkAverage", check(o.average));
    put(opt, "txtAverage_Interval", o.averageInterval);
    put(opt, "chkBinary", check(o.binaryOn));
    put(opt, "txtBinary0", o.binary[0]);
    put(opt, "txtBinary1", o.binary[1]);
    put(opt, "txtBinary2", o.binary[2]);
    put(opt, "chkCapSig", check(o.capOn));
    put(opt, "txtCapSig", o.cap);
    put(opt, "optCap0", boolean(!o.capPost));
    put(opt, "optCap1", boolean(o.capPost));
    put(opt, "chkDepthRange", check(o.depthRangeOn));
    put(opt, "txtDepthRange0", o.depthRange[0]);
    put(opt, "txtDepthRange1", o.depthRange[1]);
    put(opt, "chkREzero", check(o.reZero));
    put(opt, "chkExtendDepth", check(o.extendOn));
    put(opt, "txtExtendDepth", o.extendDepth);
    put(opt, "chkSpikeFilter", check(o.spikeFilter));
    if (!ini.EndUpdate()) {
        error = "The project file could not be written: " + path + "\r\n" + ini.LastError();
        return false;
    }
    return true;
}

// Failures leave through bad, which fills in the error and returns false while the caller's
// objects are still untouched.
bool Load3DSlabProject(const std::string& path, BoringSet& set, SlabOptions& options, ProjectTexts& texts,
                       std::string& error) {
    core::cInifile ini;
    ini.setPath(path);
    ini.setBigGetString(true);
    Reader r{ini};
    const auto bad = [&](const std::string& why) {
        error = "The project file cannot be loaded (" + why + "):\r\n" + path + "\r\nNothing was changed.";
        return false;
    };
    const std::string files = r.get("DATA", "Files");
    if (files.empty() || files == " ") return bad("it has no list of files");
    // Starts from the caller's set, so fields the project does not carry keep their present
    // values.
    BoringSet next = set;
    next.gSlabFiles = splitComma(files);
    // The folder entry is not counted: "data,a,b" splits into three entries and n is 2. The IDs
    // and the four number lists must then have two entries each.
    const std::size_t n = next.gSlabFiles.size() - 1;
    const std::string ids = r.get("DATA", "BoringIDs");
    // With a folder alone there are no borings. Splitting the empty ID text would still give one
    // empty entry and fail the length check, so the list is made empty directly.
    next.gSlabBoringIDs = n == 0 ? std::vector<std::string>{} : splitComma(ids);
    if (next.gSlabBoringIDs.size() != n) return bad("the lists of files and IDs differ in length");
    const auto numbers = [&](const char* key, std::vector<double>& out) {
        const std::string text = r.get("DATA", key);
        out.clear();
        // No files means no numbers to parse; the list has just been cleared and counts as valid.
        if (n == 0) return true;
        return core::modTools::SplitToDoubles(text, out) && out.size() == n;
    };
    for (auto [key, list] : {std::pair{"StartDepth_Boring", &next.gSlabStartDepth}, std::pair{"Easting", &next.gSlabEasting},
                             std::pair{"Northing", &next.gSlabNorthing}, std::pair{"Elevation", &next.gSlabElevation}})
        if (!numbers(key, *list)) return bad(std::string("the list ") + key + " does not hold one number per file");

    const char* opt = "OPTIONS";
    SlabOptions o = options;
    ProjectTexts t = texts;
    // An unset entry stands for a key that is absent or empty. It is kept apart from False here,
    // though both leave the data type alone below.
    std::optional<bool> types[3];
    for (int i = 0; i < 3; ++i) {
        const std::string key = "DataType" + std::to_string(i);
        const std::string v = r.get(opt, key.c_str());
        if (v == "True") types[i] = true;
        else if (v == "False") types[i] = false;
        else if (!v.empty()) return bad(key + " is neither True nor False");
    }
    // The highest True wins: with DataType0 and DataType2 both True, the type becomes 2. With none
    // True, the caller's data type stays.
    for (int i = 0; i < 3; ++i)
        if (types[i].value_or(false)) o.dataType = i;
    // An absent key keeps the caller's text, but a key present with an empty value does overwrite
    // it with the empty text.
    const auto text = [&](const char* key, std::string& into) {
        if (r.has(opt, key)) into = r.get(opt, key);
    };
    // Check box errors are only noted here and reported once, after all the boxes have been read.
    bool ok = true;
    // A blank value keeps the present setting, or clears it when missingClears is set, as it is
    // for chkExtendDepth and chkSpikeFilter. Otherwise any whole number but zero means on: "1" and
    // "2" switch the box on, "0" switches it off, and "0.5" makes the load fail.
    const auto checkValue = [&](const char* key, bool& into, bool missingClears) {
        const std::string v = r.get(opt, key);
        if (v.empty() || v == " ") {
            if (missingClears) into = false;
            return;
        }
        const auto d = core::parseDouble(v);
        if (!d || *d != std::nearbyint(*d)) ok = false;
        else into = *d != 0.0;
    };
    text("DataType2col", o.mipCol);
    std::string symbol = next.gSlabSymbol;
    text("Symbol", symbol);
    const std::string site = r.get(opt, "StartDepth_Site");
    const auto siteValue = core::parseDouble(site);
    if (!siteValue) return bad("StartDepth_Site is not a number");
    std::string elevation = r.get(opt, "Elevation_Site");
    // A blank site elevation is taken as 0 instead of failing the load. The flag remembers this,
    // so that the default can be put into the file later.
    const bool writeElevation = elevation.empty() || elevation == " ";
    if (writeElevation) elevation = "0";
    const auto elevationValue = core::parseDouble(elevation);
    if (!elevationValue) return bad("Elevation_Site is not a number");
    checkValue("Density_Filter", o.densityFilter, false);
    text("Density_Threshold", o.densityThreshold);
    text("Density_Min", o.densityMin);
    text("Density_Pad", o.densityPad);
    checkValue("Density_Zero", o.densitySetZero, false);
    text("Output_Filename", o.outputFilename);
    text("Output_Path", o.outputPath);
    checkValue("chkAverage", o.average, false);
    text("txtAverage_Interval", o.averageInterval);
    checkValue("chkBinary", o.binaryOn, false);
    text("txtBinary0", o.binary[0]);
    text("txtBinary1", o.binary[1]);
    text("txtBinary2", o.binary[2]);
    checkValue("chkCapSig", o.capOn, false);
    text("txtCapSig", o.cap);
    // optCap1 True selects capPost and optCap0 True deselects it. If both are True the later key,
    // optCap1, decides; if neither is, the caller's choice stays.
    for (int i = 0; i < 2; ++i) {
        const std::string key = "optCap" + std::to_string(i);
        const std::string v = r.get(opt, key.c_str());
        if (v == "True") o.capPost = i == 1;
        else if (!v.empty() && v != "False") return bad(key + " is neither True nor False");
    }
    checkValue("chkDepthRange", o.depthRangeOn, false);
    text("txtDepthRange0", o.depthRange[0]);
    text("txtDepthRange1", o.depthRange[1]);
    checkValue("chkREzero", o.reZero, false);
    checkValue("chkExtendDepth", o.extendOn, true);
    {
        // Unlike the other texts, a blank extend depth does not replace the present one.
        const std::string v = r.get(opt, "txtExtendDepth");
        if (!v.empty() && v != " ") o.extendDepth = v;
    }
    checkValue("chkSpikeFilter", o.spikeFilter, true);
    if (!ok) return bad("a check box value is not a whole number");

    // The default goes into the file only now, after the last check that can refuse the project,
    // so a failed load does not alter the file.
    if (writeElevation) {
        ini.setSection(opt);
        ini.setKey("Elevation_Site");
        ini.setValue("0");
    }
    next.gSlabSymbol = symbol;
    next.gSlabSiteStartDepth = *siteValue;
    next.gSlabSiteElevation = *elevationValue;
    // Not stored in the project; it follows from the data type.
    next.gSlabUnkColumns = o.dataType == 2;
    // The boxes get the texts as they stood in the file, not the parsed numbers formatted again,
    // so "12.50" stays "12.50".
    t.symbol = symbol;
    t.startDepthSite = site;
    t.elevationSite = elevation;
    set = std::move(next);
    options = o;
    texts = t;
    return true;
}

}  // namespace slab3d
