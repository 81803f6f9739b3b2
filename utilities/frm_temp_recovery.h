#pragma once
// frmTempRecovery: rebuilds an interrupted push from its recovery stream, or an
// HD push from its record file, and a complete log of the same job (header and
// RE), as "<stream title>_Recovered.lif.raw.bin" beside the stream
// (".clr.raw.bin" for the stream of a colour log).

#include <QWidget>
#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "core/prompter.h"

class QAbstractEventDispatcher;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace core {
class cRYN_ColorWaveform;
}

namespace modFileIO {
struct Context;
struct OpenServices;
}  // namespace modFileIO

namespace utilities {

// The window's caption and the label of the file it recovers from: a recovery stream or an HD
// push's record file.
inline constexpr const char* kTempRecoveryTitle = "raw.bin.temp / lif.raw.hd Recovery";
inline constexpr const char* kTempRecoveryInputLabel =
    "Temp file to recover (*.raw.bin.temp) or HD record file (*.lif.raw.hd)";

// The eleven numbered lines of the window's notes, joined by CR LF.
std::string TempRecoveryNotes();

// The open dialog's filter of input `index`: the streams of LIF and colour logs (those of the
// current mode first), then complete logs of the chosen stream's kind (with none chosen yet, of
// the current mode's).
std::string TempRecoveryFilter(int index, bool colorMode, const std::string& chosenStream);

struct TempRecoveryServices {
    TempRecoveryServices() = default;
    TempRecoveryServices(core::Prompter* p, modFileIO::Context* c, modFileIO::OpenServices* s)
        : prompter(p), ctx(c), svc(s) {}
    core::Prompter* prompter = nullptr;
    modFileIO::Context* ctx = nullptr;       // the program's log
    modFileIO::OpenServices* svc = nullptr;
    // Shows (true) and takes away (false) the box the end of a push shows while its log is saved.
    std::function<void(bool on)> savingLog;
    // The program's colour computation, for the Munsell texts of a recovered colour log.
    const core::cRYN_ColorWaveform* colour = nullptr;
};

// Runs a job on a thread of its own while the window thread goes on with its events (the windows
// drawn), and puts the job's steps that need the window thread (messages, questions) on it. What
// passes between the threads goes through a lock and a wait condition of ours.
class AwayFromWindows {
  public:
    // Runs job and returns when it has ended.
    void run(const std::function<void()>& job);
    // From the job: runs step on the window thread and returns once it has run (on the window
    // thread itself, or with no job running: at once).
    void onWindowThread(const std::function<void()>& step);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool done_ = false;
    const std::function<void()>* step_ = nullptr;  // waiting to run on the window thread
    bool stepDone_ = false;
    QAbstractEventDispatcher* dispatcher_ = nullptr;  // the window thread's
};

class frmTempRecovery : public QWidget {
    Q_OBJECT
public:
    explicit frmTempRecovery(TempRecoveryServices services, QWidget* parent = nullptr);

    void cmdGetFilename_Temp_Click(int index);
    // Runs the recovery and closes the window; the written path ("" when nothing was written).
    std::string cmdOutput_Click();

    std::array<QLineEdit*, 2> txtFileName_Temp{};
    std::array<QPushButton*, 2> cmdGetFilename_Temp{};
    QPushButton* cmdOutput = nullptr;
    QPlainTextEdit* txtNote = nullptr;

private:
    TempRecoveryServices s_;
    std::array<bool, 2> chosen_{};
    bool running_ = false;
};

frmTempRecovery* openTempRecovery(const TempRecoveryServices& services, QWidget* owner);

}  // namespace utilities
