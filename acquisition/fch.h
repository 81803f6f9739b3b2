#pragma once
// fCH, the device hub: owns the one log record, the waveform processor, the mode
// switches and log arrays, and every device driver, together with the six
// serial ports, four TCP sockets and six timers through which the devices talk.
// It does no device work itself: it routes each port, socket and timer event to
// the owning driver by index, and forwards the drivers' own events (display
// keys, HD pass-through text and records, CAN-encoder readings).
//
// What the hub calls in windows and procedures above it (stop request, the
// zero-depth question, the pause menu, the HD board, the CAN panel) comes in
// through Services, wired by the program at start; tests wire doubles.

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/log_arrays.h"
#include "core/log_model_services.h"
#include "core/modes.h"
#include "instruments/io/device_host.h"

namespace core {
class Prompter;
class Settings;
class cRYN_Data;
class cRYN_Waveform;
class cRYN_ColorWaveform;
}  // namespace core

namespace io {
class SerialPort;
class TcpLink;
}  // namespace io

namespace instruments {
class cRYN_Scope;
class clsHD;
class DeviceClock;
class cRYN_OceanOptics;
}  // namespace instruments

class RS232CanEncoder;
class clsPellarin;
class cRYN_Acton;
class cRYN_Depth;
class cRYN_Display_J10;
class cRYN_GPS;
class cRYN_O2;

// The spectrometer of colour mode is the one on USB unless the options file chooses the simulator:
//   [Spectrometer]
//   Simulated=1
inline constexpr const char* kSpectrometerSection = "Spectrometer";
inline constexpr const char* kSpectrometerSimulatedKey = "Simulated";
// True when the options file at the path chooses the simulated spectrometer ("1", "True", "Yes" or "On").
bool SimulatedSpectrometerChosen(const std::string& optionsPath);

class fCH : public QObject, public io::DeviceHost {
    Q_OBJECT
  public:
    // Serial port indices.
    enum : int {
        kCommDepth = 0,
        kCommDisplay = 1,
        kCommGps = 2,
        kCommAux1 = 3,
        kCommAux2 = 4,
        kCommActon = 5
    };
    // Socket indices: HD data stream, remote display, GPS, commands.
    enum : int { kWsData = 0, kWsDisplay = 1, kWsGps = 2, kWsCommand = 3 };

    struct Services {
        std::function<void()> RequestStop;            // end the running log
        std::function<bool()> zeroDepthQuestionOpen;  // the zero-depth question is shown
        std::function<void()> zeroDepthYes;           // its Yes button
        std::function<void()> pauseMenu;              // the main window's pause/resume command
        std::function<bool()> fceFrameVisible;        // the control panel shows the CAN-encoder frame
        // Text for the HD board window's reply box; caretToEnd when it ends with a line feed.
        std::function<void(const std::string& text, bool caretToEnd)> hdReplyAppend;
    };

    // hdClock: clock and pauses of the HD board's waits (the system clock when null).
    fCH(core::Settings& settings, core::Prompter& prompter, instruments::DeviceClock* hdClock = nullptr,
        QObject* parent = nullptr);
    ~fCH() override;
    fCH(const fCH&) = delete;
    fCH& operator=(const fCH&) = delete;

    // --- owned state ---
    core::Modes modes;
    core::LogArrays arrays;
    bool gHDSerial = false;  // the HD board carries the display, GPS and depth-board traffic ("/H")
    Services services;

    // --- members ---
    core::cRYN_Waveform& cWave() { return *cWave_; }
    core::cRYN_Data& cData() { return *cData_; }
    cRYN_Acton& cActon() { return *cActon_; }
    // The spectrometer of colour mode: on USB, or the simulator when the options file chose it at load.
    instruments::cRYN_OceanOptics& cOcean() { return *cOcean_; }
    // The colour computation, its tables read at load from the program folder and its references
    // the log's (arrays); colorTablesError() says why the tables could not be read.
    core::cRYN_ColorWaveform& cColorWave() { return *cColorWave_; }
    const std::string& colorTablesError() const;
    clsPellarin& cPellarin() { return *cPellarin_; }
    // The oxygen sensor channel of oxygen mode, with its own serial line (opened by O2_Init).
    cRYN_O2& cO2() { return *cO2_; }
    cRYN_Depth& cDepth() { return *cDepth_; }
    instruments::cRYN_Scope& cScope() { return *cScope_; }
    cRYN_Display_J10& cDisplay() { return *cDisplay_; }
    cRYN_GPS& cGPS() { return *cGPS_; }
    instruments::clsHD& cHD() { return *cHD_; }
    // The CAN-encoder library object; null until Init_FCE_Core.
    RS232CanEncoder* Core() { return core_.get(); }

    // --- controls ---
    io::SerialPort& Comm(int index) { return *comm_.at(static_cast<size_t>(index)); }
    io::TcpLink& WS(int index) { return *ws_.at(static_cast<size_t>(index)); }
    QTimer& MyTimer(int index) { return *timers_.at(static_cast<size_t>(index)); }
    // Port numbers to device files for all six serial ports.
    void setDeviceResolver(const std::function<QString(int)>& resolver);
    // Maker of the CAN-encoder library object (a FakeCanEncoder unless set).
    void setEncoderFactory(std::function<std::unique_ptr<RS232CanEncoder>()> factory) {
        encoderFactory_ = std::move(factory);
    }

    // Creates the encoder object and opens it on the port with the id; false (after the new
    // object is stored) when either lies outside 0..255.
    bool Init_FCE_Core(int32_t& port, int32_t& id);

    // --- forwarded events (public so the HD board and tests can raise them) ---
    void cDepth_CounterClear();
    void cDisplay_NewDisplayInput();
    void cDisplay_NewDisplaySend();
    void cHD_NewComm();
    void cHD_NewData();
    void cHD_NewDisplay();
    void cHD_NewGPS();
    // Converts the depth (and conductivity) voltages of the latest HD records (gHDRecords) in place;
    // the conductivity is in condLoc (-1: none), by default the column after the depth.
    void convertHdRecords(int32_t depthLoc, int32_t condLoc = kCondAfterDepth);
    static constexpr int32_t kCondAfterDepth = -2;
    void Core_BufferOverflow();
    void Core_ReceivedNewDepth();

    // Routing by index.
    void Comm_OnComm(int index);
    // Port index refused its open because another program holds it: told in a box, once per port.
    void portLocked(int index, const QString& why);
    void MyTimer_Timer(int index);

    // Read-outs for the log record.
    const core::DepthReadout& depthReadout() const { return *depthReadout_; }
    const core::GpsReadout& gpsReadout() const { return *gpsReadout_; }
    const core::ScopeReadout& scopeReadout() const { return *scopeReadout_; }

    // --- io::DeviceHost ---
    io::SerialPort& comm(int index) override { return Comm(index); }
    QTimer& timer(int index) override { return MyTimer(index); }
    bool hdMode() const override { return modes.gHDMode; }
    bool hdSerial() const override { return gHDSerial; }
    bool metric() const override { return modes.gMetric; }
    bool continuousDepth() const override { return modes.gContinuousDepth; }
    bool conductivityOn() const override;
    bool potReverse() const override;
    bool initFceCore(int port, int id) override { return Init_FCE_Core(port, id); }

  private:
    core::Settings& settings_;
    core::Prompter& prompter_;
    std::array<std::unique_ptr<io::SerialPort>, 6> comm_;
    // The ports whose lock by another program has been told.
    std::set<std::string> lockTold_;
    std::array<std::unique_ptr<io::TcpLink>, 4> ws_;
    std::array<std::unique_ptr<QTimer>, 6> timers_;

    std::unique_ptr<cRYN_Depth> cDepth_;
    std::unique_ptr<cRYN_Display_J10> cDisplay_;
    std::unique_ptr<instruments::clsHD> cHD_;
    std::unique_ptr<cRYN_GPS> cGPS_;
    std::unique_ptr<instruments::cRYN_Scope> cScope_;
    std::unique_ptr<core::cRYN_Waveform> cWave_;
    std::unique_ptr<core::cRYN_Data> cData_;
    std::unique_ptr<cRYN_Acton> cActon_;
    std::unique_ptr<instruments::cRYN_OceanOptics> cOcean_;
    std::unique_ptr<core::cRYN_ColorWaveform> cColorWave_;
    std::unique_ptr<clsPellarin> cPellarin_;
    std::unique_ptr<cRYN_O2> cO2_;
    std::unique_ptr<RS232CanEncoder> core_;
    std::function<std::unique_ptr<RS232CanEncoder>()> encoderFactory_;

    std::unique_ptr<core::DepthReadout> depthReadout_;
    std::unique_ptr<core::GpsReadout> gpsReadout_;
    std::unique_ptr<core::ScopeReadout> scopeReadout_;
};
