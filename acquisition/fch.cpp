/*
 * Owns the serial ports, sockets, timers and instrument drivers and routes events between them. A
 * port or timer signal carries its index, which picks the driver to call; the sockets feed cHD_,
 * whose signals pass display and GPS text to the same drivers that serve the serial ports. New
 * cHD_ records are converted in place in arrays.gHDRecords, using the depth driver as the
 * converter. What belongs to the windows is reached through the callbacks in services, which may
 * be unset and are tested before each call. The encoder core_ does not exist until Init_FCE_Core
 * has run.
 */
#include "acquisition/fch.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

#include "core/ascii_text.h"
#include "core/color_waveform.h"
#include "core/ini_file.h"
#include "core/log_record.h"
#include "core/options_file.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/depth/can_encoder.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "instruments/io/tcp_link.h"
#include "instruments/presflow/cls_pellarin.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/libusb_transport.h"
#include "instruments/spectrometer/ocean_sim_backend.h"
#include "instruments/spectrometer/ocean_usb_backend.h"

namespace {

// One row for each element of comm_, matched by position. The last two rows share number 1, so a
// port number does not identify a row.
struct PortDefault {
    int number;
    const char* settings;
};
// Design-time numbers and line settings of the six serial ports.
constexpr std::array<PortDefault, 6> kPortDefaults{{{5, "115200,n,8,1"},
                                                    {6, "9600,n,8,1"},
                                                    {7, "4800,n,8,1"},
                                                    {8, "9600,n,8,1"},
                                                    {1, "9600,n,8,1"},
                                                    {1, "9600,n,8,1"}}};

// Keeps a reference and asks the driver at each call, so readers get its present values; the
// adapter must not be used after the driver is released. The two adapters below work the same way.
class DepthAdapter : public core::DepthReadout {
  public:
    explicit DepthAdapter(const cRYN_Depth& d) : d_(d) {}
    float Offset_Ft() const override { return d_.Offset_Ft(); }
    float Offset_M() const override { return d_.Offset_M(); }
    float Blow_Offset() const override { return d_.Blow_Offset(); }
    float Cond_Offset() const override { return d_.Cond_Offset(); }
    float Cond_Constant(std::int32_t i) const override { return d_.Cond_Constant(i); }

  private:
    const cRYN_Depth& d_;
};

class GpsAdapter : public core::GpsReadout {
  public:
    explicit GpsAdapter(const cRYN_GPS& g) : g_(g) {}
    core::DateTime DateOfLast() const override {
        const QDateTime t = g_.DateOfLast();
        // An invalid QDateTime has no usable parts, so the caller gets a default DateTime instead.
        if (!t.isValid()) return core::DateTime{};
        const QDate d = t.date();
        const QTime h = t.time();
        return core::DateTime{d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second()};
    }
    std::string UTC() const override { return g_.UTC(); }
    std::string Latitude() const override { return g_.Latitude(); }
    std::string Longitude() const override { return g_.Longitude(); }
    std::string BaseStationID() const override { return g_.BaseStationID(); }
    float Latitude_Dec() const override { return g_.Latitude_Dec(); }
    float Longitude_Dec() const override { return g_.Longitude_Dec(); }
    float HDOP() const override { return g_.HDOP(); }
    float Altitude_Ft() const override { return g_.Altitude_Ft(); }
    float Altitude_M() const override { return g_.Altitude_M(); }
    float Geoidal_Ft() const override { return g_.Geoidal_Ft(); }
    float Geoidal_M() const override { return g_.Geoidal_M(); }
    float DGPS_Age() const override { return g_.DGPS_Age(); }
    std::int32_t QualityIndicator() const override { return g_.QualityIndicator(); }
    std::int32_t Satellites() const override { return g_.Satellites(); }

  private:
    const cRYN_GPS& g_;
};

class ScopeAdapter : public core::ScopeReadout {
  public:
    explicit ScopeAdapter(const instruments::cRYN_Scope& s) : s_(s) {}
    std::string ScopeName() const override { return s_.ScopeName(); }

  private:
    const instruments::cRYN_Scope& s_;
};

}  // namespace

// Tells the operator that another holder keeps a port locked. lockTold_ is keyed by the device
// name, not the index: two ports that resolve to one device give one message, and a port moved to
// a different device can be reported again.
void fCH::portLocked(int index, const QString& why) {
    static constexpr std::array<const char*, 6> kDevices{"depth board",   "remote display",
                                                          "GPS",           "depth counter",
                                                          "pressure and flow module", "monochromator"};
    // Once per port: the drivers try a port again and again (at each start, log end and Apply).
    if (!lockTold_.insert(comm_.at(static_cast<size_t>(index))->deviceName().toStdString()).second) return;
    // Built as a string of its own and captured by copy, because the message is shown after this
    // call has returned and why may be gone by then. The timer has this object as context, so the
    // message is dropped if the hub is destroyed first.
    const std::string text = "The " + std::string(kDevices.at(static_cast<size_t>(index))) +
                             " cannot be reached. " + why.toStdString();
    // Told after the driver's open has finished, not in the middle of it.
    QTimer::singleShot(0, this, [this, text] { prompter_.info(text, "", core::MessageIcon::Exclamation); });
}

// Only 1, true, yes and on choose the simulation, in either letter case: "ON" is lowered to "on"
// and matches, while "2" or "enabled" leaves the USB backend in use.
bool SimulatedSpectrometerChosen(const std::string& optionsPath) {
    core::cInifile ini;
    ini.setPath(optionsPath);
    ini.setSection(kSpectrometerSection);
    ini.setKey(kSpectrometerSimulatedKey);
    ini.setDefault("");
    const std::string v = core::asciiLower(ini.value());
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

// Ports, sockets and timers come first, because the drivers get the hub itself or pointers to its
// sockets. The signal handlers connected in these loops use drivers that are created further down,
// so no port, socket or timer may signal before those exist.
fCH::fCH(core::Settings& settings, core::Prompter& prompter, instruments::DeviceClock* hdClock, QObject* parent)
    : QObject(parent), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("frmClassHolder"));
    // The devices' stored addresses, so their defaults hold without the option windows.
    instruments::declareScopeControls(settings_);
    instruments::declareHdControls(settings_);
    for (size_t i = 0; i < comm_.size(); ++i) {
        comm_[i] = std::make_unique<io::SerialPort>();
        comm_[i]->setCommPort(kPortDefaults[i].number);
        comm_[i]->setSettings(QString::fromLatin1(kPortDefaults[i].settings));
        // A copy for the lambda to capture by value; the loop variable is gone by the time a
        // signal arrives.
        const int index = static_cast<int>(i);
        connect(comm_[i].get(), &io::SerialPort::comm, this, [this, index] { Comm_OnComm(index); });
        connect(comm_[i].get(), &io::SerialPort::refusedByLock, this,
                [this, index](const QString& why) { portLocked(index, why); });
    }
    for (size_t i = 0; i < ws_.size(); ++i) {
        ws_[i] = std::make_unique<io::TcpLink>();
        const int index = static_cast<int>(i);
        connect(ws_[i].get(), &io::TcpLink::dataArrival, this,
                [this, index](qint64 bytes) { cHD_->DataArrival(index, bytes); });
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        timers_[i] = std::make_unique<QTimer>();
        const int index = static_cast<int>(i);
        connect(timers_[i].get(), &QTimer::timeout, this, [this, index] { MyTimer_Timer(index); });
    }
    // No encoder is made here. Init_FCE_Core calls whatever factory is stored at that time, so a
    // replacement has to be in place before that call.
    encoderFactory_ = [] { return std::make_unique<FakeCanEncoder>(); };

    // Creation order of the drivers.
    cDepth_ = std::make_unique<cRYN_Depth>(*this);
    cDisplay_ = std::make_unique<cRYN_Display_J10>(*this);
    cGPS_ = std::make_unique<cRYN_GPS>(*this);
    cScope_ = std::make_unique<instruments::cRYN_Scope>(prompter_);
    cWave_ = std::make_unique<core::cRYN_Waveform>(modes, arrays, settings_, prompter_);
    cData_ = std::make_unique<core::cRYN_Data>();
    cActon_ = std::make_unique<cRYN_Acton>(*this);
    std::unique_ptr<instruments::OceanBackend> spectrometer;
    // Read once, during construction: a changed option takes effect only when a new hub is built.
    if (SimulatedSpectrometerChosen(modIni::OptionsPath())) {
        spectrometer = std::make_unique<instruments::OceanSimBackend>();
    } else {
        spectrometer = std::make_unique<instruments::OceanUsbBackend>(std::make_unique<instruments::LibusbTransport>());
    }
    cOcean_ = std::make_unique<instruments::cRYN_OceanOptics>(prompter_, std::move(spectrometer));
    cColorWave_ = std::make_unique<core::cRYN_ColorWaveform>();
    // Passes plain pointers while ws_ keeps ownership, so the sockets must remain in place for as
    // long as this driver uses them.
    cHD_ = std::make_unique<instruments::clsHD>(
        std::array<io::TcpLink*, 4>{ws_[0].get(), ws_[1].get(), ws_[2].get(), ws_[3].get()}, prompter_,
        hdClock);
    cHD_->setSettings(&settings_);
    cHD_->setDepth(cDepth_.get());
    // The same table that convertHdRecords rewrites, so raw and converted values share one
    // storage.
    cHD_->setRecordsTarget(&arrays.gHDRecords);
    cPellarin_ = std::make_unique<clsPellarin>(*this);
    cO2_ = std::make_unique<cRYN_O2>(&settings_);
    // The colour tables; a table that cannot be read leaves colour mode refused (colorTablesError).
    cColorWave_->Init(core::cRYN_ColorWaveform::LibFolder());
    cColorWave_->setReferences(&arrays);

    // Connected once all the drivers exist, since the handlers cross between them: a counter clear
    // from the depth driver goes to cHD_, and display or GPS text from cHD_ goes to those drivers.
    connect(cDepth_.get(), &cRYN_Depth::CounterClear, this, &fCH::cDepth_CounterClear);
    connect(cDisplay_.get(), &cRYN_Display_J10::NewDisplayInput, this, &fCH::cDisplay_NewDisplayInput);
    connect(cDisplay_.get(), &cRYN_Display_J10::NewDisplaySend, this, &fCH::cDisplay_NewDisplaySend);
    connect(cHD_.get(), &instruments::clsHD::NewComm, this, &fCH::cHD_NewComm);
    connect(cHD_.get(), &instruments::clsHD::NewData, this, &fCH::cHD_NewData);
    connect(cHD_.get(), &instruments::clsHD::NewDisplay, this, &fCH::cHD_NewDisplay);
    connect(cHD_.get(), &instruments::clsHD::NewGPS, this, &fCH::cHD_NewGPS);

    depthReadout_ = std::make_unique<DepthAdapter>(*cDepth_);
    gpsReadout_ = std::make_unique<GpsAdapter>(*cGPS_);
    scopeReadout_ = std::make_unique<ScopeAdapter>(*cScope_);
}

// The timers stop first, because their handler calls the depth driver, which is released soon
// after. The adapters go before the drivers they refer to.
fCH::~fCH() {
    for (auto& t : timers_) t->stop();
    // Release order of the members; the ports and sockets close with their objects.
    depthReadout_.reset();
    gpsReadout_.reset();
    scopeReadout_.reset();
    cDepth_.reset();
    cDisplay_.reset();
    cGPS_.reset();
    cScope_.reset();
    cWave_.reset();
    cData_.reset();
    cActon_.reset();
    cOcean_.reset();
    cColorWave_.reset();
    cHD_.reset();
    cPellarin_.reset();
    cO2_.reset();
    core_.reset();
}

const std::string& fCH::colorTablesError() const {
    return cColorWave_->lastError();
}

// The O2 driver has a port of its own outside comm_, so the loop does not reach it and it is given
// the resolver separately.
void fCH::setDeviceResolver(const std::function<QString(int)>& resolver) {
    for (auto& p : comm_) p->setDeviceResolver(resolver);
    cO2_->port().setDeviceResolver(resolver);
}

bool fCH::conductivityOn() const {
    return settings_.checked("Tab", "chkConductivity");
}
bool fCH::potReverse() const {
    return settings_.checked("Tab", "chkPotReverse");
}

// Replaces the encoder, then opens, initialises and addresses it. True means that both numbers
// were in range, not that the encoder answered: the result of each step goes only to
// Encoder_StatusText. The old encoder is already gone when a number is refused, and the new one
// then stays unopened.
bool fCH::Init_FCE_Core(int32_t& port, int32_t& id) {
    core_ = encoderFactory_();
    connect(core_.get(), &RS232CanEncoder::ReceivedNewDepth, this, &fCH::Core_ReceivedNewDepth);
    connect(core_.get(), &RS232CanEncoder::BufferOverflow, this, &fCH::Core_BufferOverflow);
    // Both numbers are narrowed to 8 bits below, where 256 would silently become 0.
    if (port < 0 || port > 255 || id < 0 || id > 255) return false;
    // Must come before Encoder_Open, so that Aux 1 does not hold the port if both use the same
    // one.
    if (Comm(kCommAux1).portOpen()) Comm(kCommAux1).setPortOpen(false);
    core_->Encoder_StatusText(core_->Encoder_Open(static_cast<uint8_t>(port)));
    core_->Encoder_StatusText(core_->Encoder_Init());
    core_->Encoder_StatusText(core_->Encoder_SetId(static_cast<uint8_t>(id)));
    return true;
}

// Depth and Aux 1 share the depth driver, which tells them apart by the index. The display and GPS
// entry points are also called with text from cHD_NewDisplay and cHD_NewGPS, so a change to either
// OnComm affects both routes.
void fCH::Comm_OnComm(int index) {
    switch (index) {
        case kCommDepth:
        case kCommAux1:
            cDepth_->OnComm(static_cast<int16_t>(index), 0.0f);
            break;
        case kCommDisplay:
            cDisplay_->OnComm("");
            break;
        case kCommGps:
            cGPS_->OnComm("");
            break;
        case kCommAux2:
            cPellarin_->OnComm_Int("");
            break;
        case kCommActon:
            cActon_->OnComm();
            break;
        default:
            break;
    }
}

void fCH::MyTimer_Timer(int index) {
    // Both timers serve the depth driver, which gets the index to know which one fired; ticks of
    // other timers are ignored.
    if (index == 0 || index == 3) cDepth_->TimerEvent(static_cast<int16_t>(index));
}

void fCH::cDepth_CounterClear() {
    cHD_->ClearCounter();
}

void fCH::cDisplay_NewDisplaySend() {
    cHD_->Send_Display(cDisplay_->DisplaySend());
}

// Turns a key from the remote display into the matching window action. The whole text is compared,
// so "a" stops the loop but "A" or "ab" does nothing. A stop counts only while the loop runs, and
// a yes only while the zero-depth question is open, so a stray key has no effect.
void fCH::cDisplay_NewDisplayInput() {
    const std::string key = cDisplay_->DisplayOutput();
    if (key == "a" || key == "i") {
        if (modes.gLoopRunning && services.RequestStop) services.RequestStop();
    } else if (key == "b" || key == "e") {
        if (services.zeroDepthQuestionOpen && services.zeroDepthQuestionOpen() && services.zeroDepthYes)
            services.zeroDepthYes();
    } else if (key == "*") {
        if (services.pauseMenu) services.pauseMenu();
    }
}

void fCH::cHD_NewComm() {
    const std::string& text = cHD_->Data_Comm();
    // The flag says whether the text ends a line. The empty test comes first because back() on an
    // empty string is undefined.
    if (services.hdReplyAppend) services.hdReplyAppend(text, !text.empty() && text.back() == '\n');
}

void fCH::cHD_NewData() {
    // The conductivity probe is on analog 3, whatever other analogs the data stream holds.
    convertHdRecords(cHD_->DepthLoc(), cHD_->CondLoc());
}

// Rewrites the raw voltages of each record as depth and, when wanted, conductivity. It must run
// only once on a set of records: a second pass would take the converted depths for voltages.
void fCH::convertHdRecords(int32_t depthLoc, int32_t condLoc) {
    core::PointTable<float>& rec = arrays.gHDRecords;
    // An unusable depth column leaves the table and the driver's earlier record depths untouched.
    if (depthLoc < 0 || depthLoc >= rec.itemCount()) return;
    // Resolved after the depth check, so it builds on a valid column. Depth in column 2 gives 3;
    // if the table has only 3 columns, 3 < 3 fails below and conductivity is skipped while depth
    // is still converted.
    if (condLoc == kCondAfterDepth) condLoc = depthLoc + 1;
    const bool condColumn = modes.gCondOn && condLoc >= 0 && condLoc < rec.itemCount();
    // Each record's own depth in ft: the push rate follows the records, also those that come together.
    std::vector<float> depthsFt(static_cast<std::size_t>(std::max(rec.pointCount(), 0)));
    for (int32_t i = 0; i < rec.pointCount(); ++i) {
        // Leaves its result in the driver's current depth, which has to be read before the next
        // record replaces it. After the loop the driver holds the depth of the last record.
        cDepth_->String_VtoFt(rec(depthLoc, i));
        // Taken in feet whatever the display unit, while the table itself gets metres in metric
        // mode.
        depthsFt[static_cast<std::size_t>(i)] = cDepth_->Depth_Current_Ft();
        rec(depthLoc, i) = modes.gMetric ? cDepth_->Depth_Current_M() : cDepth_->Depth_Current_Ft();
        if (condColumn) {
            cDepth_->EC_VtoMS(rec(condLoc, i));
            rec(condLoc, i) = cDepth_->Conductivity();
        }
    }
    cHD_->setRecordDepthsFt(std::move(depthsFt));
}

void fCH::cHD_NewDisplay() {
    cDisplay_->OnComm(cHD_->Data_Display());
}

void fCH::cHD_NewGPS() {
    cGPS_->OnComm(cHD_->Data_GPS());
}

void fCH::Core_BufferOverflow() {
    // Also called directly by Core_ReceivedNewDepth, besides the encoder's own signal.
    if (core_) core_->Encoder_ClearBuffer();
}

void fCH::Core_ReceivedNewDepth() {
    if (!core_) return;
    // While the frame is hidden, or no callback is set, the depth is not read from the encoder at
    // all.
    if (!services.fceFrameVisible || !services.fceFrameVisible()) return;
    double value = 0.0;
    const int16_t status = core_->Encoder_ReadDepth(1, value);
    // The buffer is cleared first, but the driver below still gets this status and value and has
    // to handle the 6 itself.
    if (status == 6) Core_BufferOverflow();
    cDepth_->FCE_ReceivedNewDepth(status, value);
}
