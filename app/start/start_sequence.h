#pragma once
// The program's start in stages. After the hidden windows are loaded and the
// command line applied, acquisition mode initialises the instruments one stage
// per tick of a 500 ms timer: the oscilloscope, spectrometer or HD board at tick
// 1, the PC's network address at tick 2, the remote display at tick 3, the GPS
// at tick 4; the main window takes over at tick 7. Viewer mode touches no
// instrument and only waits for tick 7.
//
// StartSequence is the stage machine without a timer: whoever owns the timer
// calls tick() (the splash window does, tests call it directly). It never runs
// an event loop of its own. A stage that throws, and any tick count above 50
// after a stage, skip the stages left; Esc hands over at once (after the stage
// that is running, when a device's wait let the key through).

#include <functional>
#include <memory>
#include <string>

#include "app/start/address_check.h"

class QLockFile;

namespace core {
class Pinger;
class Prompter;
class cInifile;
}  // namespace core

namespace app {

// What the stages do to the instruments and to the windows. The program's implementation works on
// the hub and the windows; tests record the calls.
class StartHost {
  public:
    virtual ~StartHost() = default;
    // The splash window's status line.
    virtual void status(const std::string& text) = 0;
    // The oscilloscope: Init with the resource, then its status and the resource it settled on.
    virtual void scopeInit(std::string& resource) = 0;
    virtual bool scopeStatusOK() = 0;
    virtual std::string scopeAddress() = 0;
    // The Hardware tab's oscilloscope connection text ("LAN" or "GPIB").
    virtual void scopeConnection(const std::string& text) = 0;
    // The spectrometer: Init, its status; the colour references read and applied.
    virtual bool spectrometerInit() = 0;
    virtual void colourReferences() = 0;
    // The HD board: Init's result; the waveform's sample step set to 1.
    virtual bool hdInit() = 0;
    virtual void waveDeltaXOne() = 0;
    // The remote display and the GPS on their serial ports.
    virtual void displayInit() = 0;
    virtual void gpsInit() = 0;
    // The PC's addresses (GetIPAddresses).
    virtual std::string addresses() = 0;
    // A button enabled by a stage ("cmdAcquireWave(0)", "cmdRecordLog(0)", "cmdAcquireColorRef",
    // "cmdSpecSettings_Refresh", ...), named by its window and control name.
    virtual void enable(const std::string& window, const std::string& control) = 0;
};

// What the start knows before the stages: mode, which instruments and where they are.
struct StartPlan {
    bool acquisition = true;  // false in viewer mode: no stage runs
    bool scope = true;        // neither HD nor colour mode
    bool colour = false;
    bool hd = false;
    std::string scopeDirect;    // the oscilloscope's direct resource (a setting)
    std::string scopeResource;  // the direct or the gateway resource, as chosen by "/G"
    std::string scopeHost;      // the addresses pinged first
    std::string hdHost;
    std::string pcAddress = kExpectedAddress;  // the PC's own address on that network (a setting)
};

class StartSequence {
  public:
    static constexpr int kTickMs = 500;
    static constexpr int kHandOverTick = 7;
    static constexpr int kTickLimit = 50;
    static constexpr int kHandedOver = 99;

    static constexpr const char* kScopeNotFound = "Scope not found at expected IP: ";
    static constexpr const char* kHdNotFound = "HD Board not found at expected IP: ";

    // handOver(escaped): the main window's start; escaped when Esc asked for it (no log path, no
    // switches after the hand-over).
    StartSequence(StartHost& host, core::Pinger& pinger, core::Prompter& prompter, StartPlan plan,
                  std::function<void(bool escaped)> handOver);

    // Shows the first stage's text; from now on Esc works. Call once, before the first tick.
    void start();
    // One timer tick: counts, then runs every stage that is due.
    void tick();
    // The Esc key.
    void escape();

    int ticks() const { return ticks_; }
    // The stage waited for next: 1 to 5, 6 for the hand-over wait, 7 once handed over.
    int nextStage() const { return next_; }
    bool handedOver() const { return handedOver_; }
    // Stages run (1 to 5), for the record.
    int stagesRun() const { return stagesRun_; }
    // What a failed stage threw ("" when none did).
    const std::string& failure() const { return failure_; }

  private:
    void advance();
    void runStage(int stage);
    void stage1();
    void handOver(bool escaped);

    StartHost& host_;
    core::Pinger& pinger_;
    core::Prompter& prompter_;
    StartPlan plan_;
    std::function<void(bool)> handOver_;
    int ticks_ = 0;
    int next_ = 1;
    int stagesRun_ = 0;
    bool started_ = false;
    bool running_ = false;
    bool escapePending_ = false;
    bool handedOver_ = false;
    std::string failure_;
};

// The gateway form of a direct oscilloscope resource: "TCPIP::host::INSTR" gives
// "TCPIP::host::gpib0,2::INSTR" (a resource of another form is kept).
std::string scopeGatewayResource(const std::string& direct);

// The host of a "TCPIP::host::..." resource ("" when it has none).
std::string resourceHost(const std::string& resource);

// Refuses a second instance: true when this run holds the lock file in the data root. Otherwise
// says why through the prompter and the program ends:
// - a live RYN on this computer holds it: kSecondInstance;
// - the folder cannot be written (a read-only disk, no permission, a full disk): that, why, and
//   the folder;
// - something that is no file stands at its name (a folder, a FIFO, a link to something): its
//   name and what to do, at once (it is never opened, so a FIFO cannot hold the start up);
// - RYN on another computer wrote it (a data disk moved after a crash): the lock file and its
//   holder, and a Yes/No to take it over, No by default.
// A lock that no process holds is taken over without a word when it names a process that is gone
// or this very process (process numbers repeat where the program starts at boot, in a container or
// a sandbox), or tells no process at all (empty, cut short or garbled by a crash or a power cut);
// so is a link to a missing file. A file larger than a lock can be (4 KiB) is taken over without
// being read. The file system's lock on the file keeps a live holder's lock.
inline constexpr const char* kSecondInstance = "Previous instance of RYN running already, load cancelled";
bool holdInstanceLock(QLockFile& lock, core::Prompter& prompter);
// "<data root>/ryn.lock".
std::string instanceLockPath();

// The first-start notice: shown once per data root (the flag "FirstStart" of section [RYN] in the
// options file); true when it was shown now.
inline constexpr const char* kFirstStartKey = "FirstStart";
std::string firstStartNotice(const std::string& dataRoot);
bool showFirstStartNotice(core::cInifile& optionsIni, core::Prompter& prompter);

}  // namespace app
