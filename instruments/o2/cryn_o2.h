#pragma once
// The oxygen sensor channel of oxygen mode ("/O2"). It parses one reply of the
// sensor ("A1234;P2350;T2150;O2095;E0") into the last-parse values, captures
// them for the current depth step, turns the captured amplitude and phase into
// a synthetic decay trace and maps the oxygen value to a display colour.
//
// The replies come in on the channel's own serial line (the reply source),
// opened by O2_Init from the stored port and line settings (section "O2"):
// every complete line goes to O2_Parse; a reply that parsed sets gO2NewReading
// and raises NewReading(), which wakes the oxygen recording loop.

#include <QObject>
#include <QByteArray>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {
class Settings;
}
namespace io {
class SerialPort;
}

class cRYN_O2 : public QObject {
    Q_OBJECT
  public:
    // Stored settings of the reply source (section "O2").
    static constexpr const char* kSection = "O2";
    static constexpr const char* kPortKey = "txtO2_Comm";
    static constexpr const char* kSettingsKey = "txtO2_Settings";
    static constexpr const char* kDefaultPort = "4";
    static constexpr const char* kDefaultLineSettings = "9600,n,8,1";
    // A line longer than this without a line end is garbage and dropped.
    static constexpr int kMaxReplyLength = 256;

    // settings: where the port and its line settings are stored (none: the defaults).
    explicit cRYN_O2(core::Settings* settings = nullptr, QObject* parent = nullptr);
    ~cRYN_O2() override;
    cRYN_O2(const cRYN_O2&) = delete;
    cRYN_O2& operator=(const cRYN_O2&) = delete;

    static void declareControls(core::Settings& settings);

    // --- members ---
    std::int16_t WavePoints() const { return WavePoints_; }
    void setWavePoints(std::int16_t points) { WavePoints_ = points; }
    std::vector<float> Waveform() const { return Waveform_; }
    std::int32_t WaveColor() const { return WaveColor_; }
    std::int32_t Amplitude_Temp() const { return Amplitude_Temp_; }
    float Phase_Temp() const { return Phase_Temp_; }
    float Temperature_Temp() const { return Temperature_Temp_; }
    float Oxygen_Temp() const { return Oxygen_Temp_; }
    std::int16_t Error_Temp() const { return Error_Temp_; }
    std::int32_t Amplitude() const { return Amplitude_; }
    float Phase() const { return Phase_; }
    float Temperature() const { return Temperature_; }
    float Oxygen() const { return Oxygen_; }
    std::int16_t Error() const { return Error_; }

    // Opens the reply source on the stored port; false (and the port closed) when it cannot be opened.
    bool O2_Init();
    // The last parsed reply becomes the captured reading, with its trace and colour.
    void O2_Capture();
    // Stores the fields of one reply (no line end). A reply with a bad field (a known letter
    // without a number, an amplitude or error code out of range) changes nothing and returns
    // false; so does a reply with none of the five letters.
    bool O2_Parse(const std::string& reply);
    // GDI colour (red in the low byte) of an oxygen value in %: 0 to 25 % spans the jet map.
    std::int32_t O2toColor(float oxygen);

    // --- the reply source ---
    // A reading waits to be captured; the recording loop clears it.
    bool gO2NewReading = false;
    io::SerialPort& port() { return *port_; }
    // Text of the last failed opening ("" after a good one).
    const std::string& lastError() const { return lastError_; }
    // One piece of the line as it arrives (the serial port's receive event calls it).
    void feed(const QByteArray& bytes);

    // The colour map: component 0 red, 1 green, 2 blue of row 0..63, each 0..1.
    static float colorTable(int component, int row);

  signals:
    // A reply was parsed and gO2NewReading is set.
    void NewReading();

  private:
    void BuildColorTable();
    void O2_MakeWaveform();
    void onComm();

    core::Settings* settings_;
    std::unique_ptr<io::SerialPort> port_;
    QByteArray line_;
    bool dropping_ = false;
    std::string lastError_;

    std::int32_t Amplitude_ = 0;
    float Phase_ = 0.0f;
    float Temperature_ = 0.0f;
    float Oxygen_ = 0.0f;
    std::int16_t Error_ = 0;
    std::int32_t Amplitude_Temp_ = 0;
    float Phase_Temp_ = 0.0f;
    float Temperature_Temp_ = 0.0f;
    float Oxygen_Temp_ = 0.0f;
    std::int16_t Error_Temp_ = 0;
    std::int16_t WavePoints_ = 0;
    std::int32_t WaveColor_ = 0;
    std::vector<std::array<float, 64>> ColorTable_;
    std::vector<float> Waveform_;
};
