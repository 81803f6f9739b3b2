#pragma once
// frmTempRecovery ("raw.bin.temp Recovery"): rebuilds an interrupted push from
// its recovery stream and a complete log of the same job (header and RE), as
// "<stream title>_Recovered.lif.raw.bin" beside the stream (".clr.raw.bin" for
// the stream of a colour log).

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "core/prompter.h"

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

// Runs job on a thread of its own and returns when it has ended; the calling (window) thread goes
// on with its events meanwhile, so the windows are drawn.
void RunAwayFromWindows(const std::function<void()>& job);
// From a thread RunAwayFromWindows runs: runs step on the window thread and returns once it has run
// (on the window thread itself: runs it at once).
void RunOnWindowThread(const std::function<void()>& step);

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
