/*
 * Fills, derives and resets the header record of the current log. Fill_Info_Start copies in the
 * clock and depth-device values, GPS_Fill the receiver's fix, and Fill_Info the waveform,
 * control-panel and oscilloscope values. Fill_Info reads its texts and options from the controls
 * that declareLogRecordControls declares, so both must use the same names and indices. Clear
 * builds on ZeroData and GPS_Clear and leaves some fields untouched.
 */
#include "core/log_record.h"

#include <cmath>
#include <stdexcept>

#include "core/log_arrays.h"
#include "core/log_model_services.h"
#include "core/modes.h"
#include "core/settings.h"
#include "core/version_stamp.h"
#include "core/waveform.h"

namespace core {
namespace {

constexpr const char* kTab = "Tab";

// The factor is the same float in both directions and the arithmetic runs in double, so 3.28084 ft
// gives exactly 1 m. Other values may differ in the last bit after a round trip.
float toMetres(float feet) {
    return static_cast<float>(static_cast<double>(feet) / kFeetPerMetre);
}
float toFeet(float metres) {
    return static_cast<float>(static_cast<double>(metres) * kFeetPerMetre);
}

// Byte position of the start of the 'count'-th character from the end of a
// UTF-8 text, or npos when the text has fewer characters.
std::size_t startOfLastCharacters(const std::string& s, std::size_t count) {
    std::size_t pos = s.size();
    while (count > 0) {
        // Tested before stepping back, so a text of exactly count characters returns 0 and only a
        // shorter one npos.
        if (pos == 0) return std::string::npos;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped to reach the lead byte:
        // in the bytes 61 C3 A9 the last character starts at 1, not 2.
        --pos;
        while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
        --count;
    }
    return pos;
}

std::string trimBlanks(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    // An empty or all-blank text must leave here, because substr throws when its start is npos.
    // Tabs and line breaks count as text.
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

void declareLogRecordControls(Settings& settings) {
    auto declare = [&settings](const char* name, int index, const char* value) {
        settings.declareDefault(kTab, 0, name, index, value);
    };
    for (const char* name : {"txtInfo_SiteName", "txtInfo_ClientName", "txtInfo_JobNumber",
                             "txtInfo_Operator", "txtInfo_LogNotes"})
        declare(name, -1, "");
    // One button per group starts selected, so an untouched panel yields the first mode caption.
    for (int i = 0; i < 3; ++i) declare("optMode", i, i == 0 ? "True" : "False");
    for (int i = 0; i < 5; ++i) declare("optDepthType", i, i == 0 ? "True" : "False");
}

std::size_t cRYN_Data::check(std::int32_t i, std::int32_t count) {
    // Tested while still signed: a negative index cast to size_t would become a huge position.
    // With count 3, indices 0..2 pass.
    if (i < 0 || i >= count)
        throw std::out_of_range("Log record index " + std::to_string(i) + " outside 0.." +
                                std::to_string(count - 1));
    return static_cast<std::size_t>(i);
}

// --- twins ---

void cRYN_Data::Depth_Max_Ft(float v) {
    // Both fields are written directly; passing through the metre setter would convert back and
    // could alter the last bit of v.
    depthMaxFt_ = v;
    depthMaxM_ = toMetres(v);
}
void cRYN_Data::Depth_Max_M(float v) {
    depthMaxM_ = v;
    depthMaxFt_ = toFeet(v);
}
void cRYN_Data::Signal_MaxDepth_Ft(float v) {
    signalMaxDepthFt_ = v;
    signalMaxDepthM_ = toMetres(v);
}
void cRYN_Data::Signal_MaxDepth_M(float v) {
    signalMaxDepthM_ = v;
    signalMaxDepthFt_ = toFeet(v);
}
void cRYN_Data::Altitude_Ft(float v) {
    altitudeFt_ = v;
    altitudeM_ = toMetres(v);
}
void cRYN_Data::Altitude_M(float v) {
    altitudeM_ = v;
    altitudeFt_ = toFeet(v);
}

// --- file names ---

void cRYN_Data::File_Title_NoExt(const std::string& v) {
    std::string s = v;
    // The fixed 4 below relies on every extension having four characters. Order matters:
    // "a.lif.raw" becomes "a", but "a.raw.lif" only "a.raw".
    for (const char* ext : {".bin", ".raw", ".lif"})
        if (s.ends_with(ext)) s.resize(s.size() - 4);
    fileTitleNoExt_ = std::move(s);
}

void cRYN_Data::File_FullPath(const std::string& v) {
    fileFullPath_ = v;
    // Counts characters, not bytes. "ZN_001.lif.raw.bin" loses "raw.bin" and becomes
    // "ZN_001.lif.plt".
    const std::size_t cut = startOfLastCharacters(v, 7);
    if (cut == std::string::npos)
        throw std::invalid_argument("Log path shorter than 7 characters: \"" + v + "\"");
    fileFullPathPlt_ = v.substr(0, cut) + "plt";
}

// --- procedures ---

void cRYN_Data::ZeroData() {
    signalMaxValue_ = 0.0f;
    signalMaxDepthFt_ = 0.0f;
    signalMaxDepthM_ = 0.0f;
    depthMaxFt_ = 0.0f;
    depthMaxM_ = 0.0f;
    // Both are counts minus one, so 0 describes one point and one sample, not an empty log.
    dataPoints_ = 0;
    wavePoints_ = 0;
    rateMax_ = 0.0f;
    scatterMax_ = 0.0f;
    fluorMax_ = 0.0f;
    condMax_ = 0.0f;
    totalFlow_ = 0.0f;
}

void cRYN_Data::Clear() {
    ZeroData();
    GPS_Clear();
    timeZone_.clear();
    cutoffIndex_ = {};
    reArea_ = 0.0f;
    waveDeltaX_ = 0.0f;
    blankArea_ = 0.0f;
    // The list holds pointers so that the loop empties the members themselves, not copies.
    for (std::string* s : {&version_, &site_, &client_, &jobNumber_, &mode_, &rynUnit_, &operator_, &note_})
        s->clear();
    calloutRange_ = {};
    calloutIndex_ = {};
    for (std::string& caption : calloutCaption_) caption.clear();
    fileTitle_.clear();
    fileTitleNoExt_.clear();
    // Cleared directly, since the File_FullPath setter throws on an empty path.
    fileFullPath_.clear();
}

std::string cRYN_Data::Mode_FromOptions(const Settings& settings) {
    // Buttons and captions pair by position, so kModeCaptions must keep the button order: button 1
    // gives "Dravlin".
    for (std::size_t i = 0; i < kModeCaptions.size(); ++i)
        if (settings.selected(kTab, "optMode", static_cast<int>(i))) return kModeCaptions[i];
    return std::string();
}

void cRYN_Data::Fill_Info(const Modes& modes, const Settings& settings, const cRYN_Waveform& wave,
                          const ScopeReadout& scope, const ProgramVersion& program) {
    // Must still match the unit Fill_Info_Start used to pick windowOffset_, which is not converted
    // here.
    metric_ = modes.gMetric;
    for (std::int32_t i = 0; i < 3; ++i) cutoffIndex_[static_cast<std::size_t>(i)] = wave.Cutoff_lIndex(i);
    waveDeltaX_ = wave.Wave_DeltaX();
    version_ = core::MyVersion_Encode(program.major, program.minor, program.revision);
    site_ = settings.text(kTab, "txtInfo_SiteName");
    client_ = settings.text(kTab, "txtInfo_ClientName");
    jobNumber_ = settings.text(kTab, "txtInfo_JobNumber");
    mode_ = Mode_FromOptions(settings);
    rynUnit_ = scope.ScopeName();
    operator_ = settings.text(kTab, "txtInfo_Operator");
    note_ = trimBlanks(settings.text(kTab, "txtInfo_LogNotes"));
    presFlow_ = modes.gPresFlowOn;
    emulate_ = settings.selected(kTab, "optDepthType", 0);
}

void cRYN_Data::Fill_Info_Start(const Modes& modes, const DepthReadout& depth, const LogClock& clock) {
    timeStart_ = clock.now();
    timeZone_ = clock.timeZoneInitials();
    metric_ = modes.gMetric;
    // The offset is stored in the log's own unit; the read-outs below have no separate metric
    // form.
    windowOffset_ = modes.gMetric ? depth.Offset_M() : depth.Offset_Ft();
    blowOffset_ = depth.Blow_Offset();
    condOffset_ = depth.Cond_Offset();
    for (std::int32_t i = 0; i < 3; ++i) condConstant_[static_cast<std::size_t>(i)] = depth.Cond_Constant(i);
}

void cRYN_Data::GPS_Fill(const GpsReadout& gps, const LogClock& clock) {
    const double days = toSerialDate(clock.now()) - toSerialDate(gps.DateOfLast());
    // Serial dates count days, hence 86400. Rounding to whole seconds removes floating-point
    // noise, so an age computed as 59.9999999 counts as 60 and clears the fix.
    const double seconds = std::nearbyint(days * 86400.0);
    // Also covers a receiver without any fix: its zero date-time makes the age enormous.
    if (seconds >= 60.0) {
        GPS_Clear();
        return;
    }
    utc_ = gps.UTC();
    latitude_ = gps.Latitude();
    longitude_ = gps.Longitude();
    latitudeDec_ = gps.Latitude_Dec();
    longitudeDec_ = gps.Longitude_Dec();
    qualityIndicator_ = gps.QualityIndicator();
    satellites_ = gps.Satellites();
    hdop_ = gps.HDOP();
    // Both receiver readings are kept as given; the Altitude setters would replace the twin with a
    // converted value.
    altitudeFt_ = gps.Altitude_Ft();
    altitudeM_ = gps.Altitude_M();
    geoidalFt_ = gps.Geoidal_Ft();
    geoidalM_ = gps.Geoidal_M();
    dgpsAge_ = gps.DGPS_Age();
    baseStationID_ = gps.BaseStationID();
    coordSystem_ = "WGS-84";
}

std::optional<std::string> cRYN_Data::MyVersion_Decode(std::string_view stamp) {
    // The core:: qualifier is needed: the bare name would find this member and recurse without
    // end.
    return core::MyVersion_Decode(stamp);
}

// Zero degrees is also a valid position, so the emptied coordSystem_, which GPS_Fill sets, is what
// tells a cleared fix apart.
void cRYN_Data::GPS_Clear() {
    utc_.clear();
    latitude_.clear();
    longitude_.clear();
    coordSystem_.clear();
    baseStationID_.clear();
    latitudeDec_ = 0.0f;
    longitudeDec_ = 0.0f;
    qualityIndicator_ = 0;
    satellites_ = 0;
    hdop_ = 0.0f;
    altitudeFt_ = 0.0f;
    altitudeM_ = 0.0f;
    geoidalFt_ = 0.0f;
    geoidalM_ = 0.0f;
    dgpsAge_ = 0.0f;
}

}  // namespace core
