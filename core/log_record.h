#pragma once
// cRYN_Data: the header record of the one current log - file names, start and
// stop times, site information, processing mode, unit name, acquisition
// geometry, the statistics gathered while recording, the GPS fix, the five
// callouts and the conductivity constants.
//
// One instance is owned by the hub. Fields start at 0, false or empty. Each
// property X reads as X() and is set with X(value); indexed members take the
// index first. An index outside its bounds throws std::out_of_range and leaves
// the record unchanged.
//
// Feet and metre twins (Depth_Max, Signal_MaxDepth, Altitude): setting one side
// stores the value and sets the other by the factor 3.28084 (as a float,
// rounded once). ZeroData, GPS_Fill and GPS_Clear write both sides directly.
// Geoidal_Ft and Geoidal_M are independent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/regional.h"

namespace core {

class cRYN_Waveform;
class DepthReadout;
class GpsReadout;
class LogClock;
class ScopeReadout;
class Settings;
struct Modes;

// The running program's version, as stamped into every log it writes.
struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// Declares the control-panel controls the record reads at log end (section
// "Tab") with their design defaults, unless the window already declared them.
void declareLogRecordControls(Settings& settings);

class cRYN_Data {
  public:
    // Captions of the control panel's mode buttons optMode(0..2).
    static constexpr std::array<const char*, 3> kModeCaptions{"ZANTO", "Dravlin", "Color"};

    // --- spectrometer (colour logs) ---
    float Spec_WaveMin() const { return specWaveMin_; }
    void Spec_WaveMin(float v) { specWaveMin_ = v; }
    float Spec_WaveMax() const { return specWaveMax_; }
    void Spec_WaveMax(float v) { specWaveMax_ = v; }
    float IntegrationTime() const { return integrationTime_; }  // ms
    void IntegrationTime(float v) { integrationTime_ = v; }

    bool Emulate() const { return emulate_; }
    void Emulate(bool v) { emulate_ = v; }
    bool PresFlow() const { return presFlow_; }
    void PresFlow(bool v) { presFlow_ = v; }
    float TotalFlow() const { return totalFlow_; }
    void TotalFlow(float v) { totalFlow_ = v; }

    // --- statistics ---
    float Depth_Max_Ft() const { return depthMaxFt_; }
    void Depth_Max_Ft(float v);
    float Depth_Max_M() const { return depthMaxM_; }
    void Depth_Max_M(float v);
    float Signal_MaxValue() const { return signalMaxValue_; }
    void Signal_MaxValue(float v) { signalMaxValue_ = v; }
    float Signal_MaxDepth_Ft() const { return signalMaxDepthFt_; }
    void Signal_MaxDepth_Ft(float v);
    float Signal_MaxDepth_M() const { return signalMaxDepthM_; }
    void Signal_MaxDepth_M(float v);

    // --- geometry (upper bounds: counts minus one) ---
    std::int32_t DataPoints() const { return dataPoints_; }
    void DataPoints(std::int32_t v) { dataPoints_ = v; }
    std::int32_t WavePoints() const { return wavePoints_; }  // 3 marks an HD-board log
    void WavePoints(std::int32_t v) { wavePoints_ = v; }
    std::int32_t DataSets() const { return dataSets_; }
    void DataSets(std::int32_t v) { dataSets_ = v; }

    float Rate_Max() const { return rateMax_; }
    void Rate_Max(float v) { rateMax_ = v; }
    float Blow_Max() const { return blowMax_; }
    void Blow_Max(float v) { blowMax_ = v; }
    float Blow_Offset() const { return blowOffset_; }
    void Blow_Offset(float v) { blowOffset_ = v; }
    float Scatter_Max() const { return scatterMax_; }
    void Scatter_Max(float v) { scatterMax_ = v; }
    float Fluor_Max() const { return fluorMax_; }
    void Fluor_Max(float v) { fluorMax_ = v; }
    float Cond_Max() const { return condMax_; }
    void Cond_Max(float v) { condMax_ = v; }

    // --- file names ---
    const std::string& File_Title() const { return fileTitle_; }
    void File_Title(const std::string& v) { fileTitle_ = v; }
    const std::string& File_Title_NoExt() const { return fileTitleNoExt_; }
    // Drops, in this order and each at most once, a trailing ".bin", ".raw" and
    // ".lif" (exact case): "ZN_001.lif.raw.bin" gives "ZN_001".
    void File_Title_NoExt(const std::string& v);
    const std::string& File_FullPath() const { return fileFullPath_; }
    // Stores the path and derives File_FullPath_Plt: the path less its last 7
    // characters (the length of "raw.bin") followed by "plt". A path of fewer
    // than 7 characters is stored, then refused with std::invalid_argument, and
    // File_FullPath_Plt keeps its old value.
    void File_FullPath(const std::string& v);
    const std::string& File_FullPath_Plt() const { return fileFullPathPlt_; }

    bool Metric() const { return metric_; }
    void Metric(bool v) { metric_ = v; }
    const DateTime& Time_Start() const { return timeStart_; }
    void Time_Start(const DateTime& v) { timeStart_ = v; }
    const DateTime& Time_Stop() const { return timeStop_; }
    void Time_Stop(const DateTime& v) { timeStop_ = v; }
    float RE_Area() const { return reArea_; }
    void RE_Area(float v) { reArea_ = v; }
    const std::string& TimeZone() const { return timeZone_; }
    void TimeZone(const std::string& v) { timeZone_ = v; }
    float Blank_Area() const { return blankArea_; }
    void Blank_Area(float v) { blankArea_ = v; }
    std::int32_t Cutoff_Index(std::int32_t i) const { return cutoffIndex_[check(i, 3)]; }
    void Cutoff_Index(std::int32_t i, std::int32_t v) { cutoffIndex_[check(i, 3)] = v; }
    float Wave_DeltaX() const { return waveDeltaX_; }  // s
    void Wave_DeltaX(float v) { waveDeltaX_ = v; }

    // --- information typed on the control panel and the version stamp ---
    const std::string& Version() const { return version_; }
    void Version(const std::string& v) { version_ = v; }
    const std::string& Site() const { return site_; }
    void Site(const std::string& v) { site_ = v; }
    const std::string& Client() const { return client_; }
    void Client(const std::string& v) { client_ = v; }
    const std::string& JobNumber() const { return jobNumber_; }
    void JobNumber(const std::string& v) { jobNumber_ = v; }
    const std::string& mode() const { return mode_; }
    void mode(const std::string& v) { mode_ = v; }
    const std::string& RYN_Unit() const { return rynUnit_; }
    void RYN_Unit(const std::string& v) { rynUnit_ = v; }
    const std::string& Operator() const { return operator_; }
    void Operator(const std::string& v) { operator_ = v; }
    const std::string& Note() const { return note_; }
    void Note(const std::string& v) { note_ = v; }

    // --- GPS fix ---
    const std::string& CoordSystem() const { return coordSystem_; }
    void CoordSystem(const std::string& v) { coordSystem_ = v; }
    const std::string& UTC() const { return utc_; }
    void UTC(const std::string& v) { utc_ = v; }
    const std::string& Latitude() const { return latitude_; }
    void Latitude(const std::string& v) { latitude_ = v; }
    const std::string& Longitude() const { return longitude_; }
    void Longitude(const std::string& v) { longitude_ = v; }
    float Latitude_Dec() const { return latitudeDec_; }
    void Latitude_Dec(float v) { latitudeDec_ = v; }
    float Longitude_Dec() const { return longitudeDec_; }
    void Longitude_Dec(float v) { longitudeDec_ = v; }
    std::int32_t QualityIndicator() const { return qualityIndicator_; }
    void QualityIndicator(std::int32_t v) { qualityIndicator_ = v; }
    std::int32_t Satellites() const { return satellites_; }
    void Satellites(std::int32_t v) { satellites_ = v; }
    float HDOP() const { return hdop_; }
    void HDOP(float v) { hdop_ = v; }
    float Altitude_Ft() const { return altitudeFt_; }
    void Altitude_Ft(float v);
    float Altitude_M() const { return altitudeM_; }
    void Altitude_M(float v);
    float Geoidal_Ft() const { return geoidalFt_; }
    void Geoidal_Ft(float v) { geoidalFt_ = v; }
    float Geoidal_M() const { return geoidalM_; }
    void Geoidal_M(float v) { geoidalM_ = v; }
    float DGPS_Age() const { return dgpsAge_; }
    void DGPS_Age(float v) { dgpsAge_ = v; }
    const std::string& BaseStationID() const { return baseStationID_; }
    void BaseStationID(const std::string& v) { baseStationID_ = v; }

    // --- callouts: i 0..4; j 0 top / first, 1 bottom / last ---
    float Callout_Range(std::int32_t i, std::int32_t j) const {
        return calloutRange_[check(i, 5)][check(j, 2)];
    }
    void Callout_Range(std::int32_t i, std::int32_t j, float v) {
        calloutRange_[check(i, 5)][check(j, 2)] = v;
    }
    std::int16_t Callout_Index(std::int32_t i, std::int32_t j) const {
        return calloutIndex_[check(i, 5)][check(j, 2)];
    }
    void Callout_Index(std::int32_t i, std::int32_t j, std::int16_t v) {
        calloutIndex_[check(i, 5)][check(j, 2)] = v;
    }
    const std::string& Callout_Caption(std::int32_t i) const { return calloutCaption_[check(i, 5)]; }
    void Callout_Caption(std::int32_t i, const std::string& v) { calloutCaption_[check(i, 5)] = v; }
    const std::string& Callout_Note(std::int32_t i) const { return calloutNote_[check(i, 5)]; }
    void Callout_Note(std::int32_t i, const std::string& v) { calloutNote_[check(i, 5)] = v; }

    // --- probe and conductivity ---
    float WindowOffset() const { return windowOffset_; }  // log's depth unit
    float CondOffset() const { return condOffset_; }
    void CondOffset(float v) { condOffset_ = v; }
    float Cond_Constant(std::int32_t i) const { return condConstant_[check(i, 3)]; }

    // --- procedures ---
    // Zeroes the statistics, DataPoints and WavePoints; DataSets, Blow_Max and
    // Blow_Offset keep their values.
    void ZeroData();
    // ZeroData, GPS_Clear, then empties the identification, boundaries, areas and
    // callout ranges, indices and captions. Callout notes, the plot-scheme path,
    // the times, Metric, Emulate, PresFlow, the spectrometer fields, WindowOffset
    // and the conductivity constants keep their values.
    void Clear();
    // Log end: units, boundaries and sample interval from the waveform processor,
    // the stamp of the program's version, the control panel's information fields
    // and mode, the oscilloscope's name, the pressure and flow switch and the
    // emulation choice.
    void Fill_Info(const Modes& modes, const Settings& settings, const cRYN_Waveform& wave,
                   const ScopeReadout& scope, const ProgramVersion& program);
    // Log start: start time, time zone, units, window offset and the depth
    // device's blow offset and conductivity constants.
    void Fill_Info_Start(const Modes& modes, const DepthReadout& depth, const LogClock& clock);
    // Copies the GPS receiver's fix when it is less than 60 s old, else clears it.
    void GPS_Fill(const GpsReadout& gps, const LogClock& clock);
    void GPS_Clear();
    // The version text "major.minor.revision" of a stamp ("" gives "0.0.0");
    // nullopt for a stamp that is not hexadecimal.
    static std::optional<std::string> MyVersion_Decode(std::string_view stamp);

  private:
    static std::size_t check(std::int32_t i, std::int32_t count);
    // Caption of the first selected mode button, or "".
    static std::string Mode_FromOptions(const Settings& settings);

    float specWaveMin_ = 0.0f, specWaveMax_ = 0.0f, integrationTime_ = 0.0f;
    bool emulate_ = false, presFlow_ = false;
    float totalFlow_ = 0.0f;
    float depthMaxFt_ = 0.0f, depthMaxM_ = 0.0f;
    float signalMaxValue_ = 0.0f, signalMaxDepthFt_ = 0.0f, signalMaxDepthM_ = 0.0f;
    std::int32_t dataPoints_ = 0, wavePoints_ = 0, dataSets_ = 0;
    float rateMax_ = 0.0f, blowMax_ = 0.0f, blowOffset_ = 0.0f;
    float scatterMax_ = 0.0f, fluorMax_ = 0.0f, condMax_ = 0.0f;
    std::string fileTitle_, fileTitleNoExt_, fileFullPath_, fileFullPathPlt_;
    bool metric_ = false;
    DateTime timeStart_{}, timeStop_{};
    float reArea_ = 0.0f;
    std::string timeZone_;
    float blankArea_ = 0.0f;
    std::array<std::int32_t, 3> cutoffIndex_{};
    float waveDeltaX_ = 0.0f;
    std::string version_, site_, client_, jobNumber_, mode_, rynUnit_, operator_, note_;
    std::string coordSystem_, utc_, latitude_, longitude_;
    float latitudeDec_ = 0.0f, longitudeDec_ = 0.0f;
    std::int32_t qualityIndicator_ = 0, satellites_ = 0;
    float hdop_ = 0.0f, altitudeFt_ = 0.0f, altitudeM_ = 0.0f, geoidalFt_ = 0.0f, geoidalM_ = 0.0f,
          dgpsAge_ = 0.0f;
    std::string baseStationID_;
    std::array<std::array<float, 2>, 5> calloutRange_{};
    std::array<std::array<std::int16_t, 2>, 5> calloutIndex_{};
    std::array<std::string, 5> calloutCaption_{};
    std::array<std::string, 5> calloutNote_{};
    float windowOffset_ = 0.0f, condOffset_ = 0.0f;
    std::array<float, 3> condConstant_{};
};

}  // namespace core
