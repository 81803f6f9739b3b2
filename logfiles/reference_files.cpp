// The RE and colour reference files.
#include "logfiles/reference_files.h"

#include <cstdio>
#include <filesystem>

#include "core/file_system.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "logfiles/log_ini.h"

namespace modFileIO {

namespace {

// Local time in fixed width: every field is zero-padded, so 7:08:09 is written as 07:08:09. The
// text takes 19 characters plus the terminator, within the 32 of the buffer.
std::string timeText() {
    const core::DateTime t = core::localNow();
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return b;
}

// The "ref" folder is made when missing, so a reference is never lost to a missing folder.
void pointAt(core::cInifile& ini, const std::string& path) {
    // The error code keeps create_directories from throwing. It is not looked at here, so the
    // result of a save comes from EndUpdate alone.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    ini::setPath(ini, path);
}

}  // namespace

std::string REReferencePath() {
    return core::modTools::GetDataRoot() + "/ref/RE.lif.ref.txt";
}
std::string ColorReferencePath() {
    return core::modTools::GetDataRoot() + "/ref/ColorReference.clr.ref.txt";
}

std::string REReferenceSection(std::int16_t index) {
    return index != 0 ? "HD-BK" : "HD-RE";
}

// An empty name tells the save, the load and the serial lookup that the index has no section, and
// each of them leaves before it touches a key. A new index needs its case here first.
std::string ColorReferenceSection(std::int16_t index) {
    switch (index) {
        case 0:
            return "Cal_Spec";
        case 1:
            return "Cal_White";
        case 2:
            return "Ref_Black";
        case 3:
            return "Ref_White";
        case 5:
            return "Ref_Mid";
        default:
            return {};
    }
}

bool SaveREReference(Context& ctx, std::int16_t& index) {
    core::cInifile ini;  // its own object: the open log's INI stays pointed at the log
    pointAt(ini, REReferencePath());
    // Checked before BeginUpdate, so a wave that is too short leaves no update open. Values beyond
    // the fourth are ignored.
    if (ctx.arrays.gWave.size() < 4) return false;
    ini.BeginUpdate();
    ini::select(ini, REReferenceSection(index));
    ini::put(ini, "Time", timeText());
    // gWave(0) goes to CH1 and gWave(3) to CH4; LoadREReference builds the same key names, so both
    // loops must change together.
    for (int i = 0; i < 4; ++i)
        ini::put(ini, "CH" + std::to_string(i + 1),
                 core::regional::formatGeneral(ctx.arrays.gWave[static_cast<size_t>(i)]));
    return ini.EndUpdate();
}

bool LoadREReference(Context& ctx, core::cRYN_Waveform& wave, std::int16_t& index,
                     const std::function<void(std::int16_t index)>& processReference) {
    core::cInifile ini;  // its own object: the open log's INI stays pointed at the log
    ini::setPath(ini, REReferencePath());
    ini::select(ini, REReferenceSection(index));
    // Set before the first read: the default stands in for a missing key, and the number parse
    // below then refuses it.
    ini.setDefault("");
    // The values are gathered here first. If CH3 cannot be read, CH1 and CH2 are dropped with this
    // vector and gWave is not left half replaced.
    std::vector<float> values(4, 0.0f);
    for (int i = 0; i < 4; ++i) {
        const auto v = core::regional::parseNumber(ini::get(ini, "CH" + std::to_string(i + 1)));
        if (!v) {
            ctx.prompter.info("The stored " + std::string(index != 0 ? "background" : "RE") +
                                  " could not be read from " + REReferencePath() + ".",
                              {}, core::MessageIcon::Exclamation);
            return false;
        }
        values[static_cast<size_t>(i)] = static_cast<float>(*v);
    }
    // gWave is exactly four values long from here on, whatever length it had before.
    ctx.arrays.gWave = std::move(values);
    // The order matters: the HD flag, then the channel boundaries, then the processing, so the
    // callback finds the processor's results already those of this wave.
    wave.HD(true);
    wave.Process_Cutoffs(ctx.arrays.gWave, true);
    wave.Process_Wave(ctx.arrays.gWave);
    // Calling an empty std::function throws, so a caller may pass none.
    if (processReference) processReference(index);
    return true;
}

bool SaveColorReference(Context& ctx, std::int16_t& index, const std::vector<float>& spectrum,
                        const std::string& serial) {
    core::cInifile ini;  // its own object: the open log's INI stays pointed at the log
    pointAt(ini, ColorReferencePath());
    const std::string section = ColorReferenceSection(index);
    if (section.empty()) return false;
    ini.BeginUpdate();
    ini::select(ini, section);
    // Only the index 0 section carries the wavelength range; LoadColorReference reads it back
    // under the same condition.
    if (index == 0) {
        ini::put(ini, "Spec_WaveMax", core::regional::formatGeneral(ctx.data.Spec_WaveMax()));
        ini::put(ini, "Spec_WaveMin", core::regional::formatGeneral(ctx.data.Spec_WaveMin()));
    }
    ini::put(ini, "Time", timeText());
    // Always written: a section keeps no serial number of an earlier spectrometer.
    ini::put(ini, "Serial", serial);
    // LoadColorReference splits this text at commas, so the separator must stay the same on both
    // sides.
    ini::put(ini, "Waveform", core::modTools::FormatList(spectrum, 2));
    return ini.EndUpdate();
}

std::string ColorReferenceSerial(std::int16_t index) {
    const std::string section = ColorReferenceSection(index);
    if (section.empty()) return {};
    core::cInifile ini;
    ini::setPath(ini, ColorReferencePath());
    ini::select(ini, section);
    ini.setDefault("");
    return ini::get(ini, "Serial");
}

// Nothing is returned: a caller sees a failed read only by its spectrum being unchanged. For index
// 0 the wavelength range is set even when the waveform is then not taken.
void LoadColorReference(Context& ctx, std::int16_t& index, std::vector<float>& spectrum) {
    core::cInifile ini;  // its own object: the open log's INI stays pointed at the log
    ini::setPath(ini, ColorReferencePath());
    const std::string section = ColorReferenceSection(index);
    if (section.empty()) return;
    ini::select(ini, section);
    ini.setDefault("");
    if (index == 0) {
        const std::string max = ini::get(ini, "Spec_WaveMax");
        const std::string min = ini::get(ini, "Spec_WaveMin");
        const auto maxValue = core::regional::parseNumber(max);
        const auto minValue = core::regional::parseNumber(min);
        // Text that is missing or not a number falls back to the fixed value: "abc" gives 11111,
        // while "780" gives 780.
        ctx.data.Spec_WaveMax(max.empty() || !maxValue ? 11111.0f : static_cast<float>(*maxValue));
        ctx.data.Spec_WaveMin(min.empty() || !minValue ? 0.0f : static_cast<float>(*minValue));
    }
    // The former mode is remembered and put back straight after the one read that needs big mode.
    const bool big = ini::bigMode(ini);
    ini::setBigMode(ini, true);
    const std::string text = ini::get(ini, "Waveform");
    ini::setBigMode(ini, big);
    std::vector<float> parsed;
    // Parsed into a vector of its own, so a list that fails part-way does not damage the caller's
    // spectrum.
    if (!text.empty() && core::modTools::SplitToSingles(text, parsed, ",")) spectrum = std::move(parsed);
}

}  // namespace modFileIO
