/*
 * Lets the user pick a recovery stream and a complete log, then rebuilds one log from the two
 * while the windows go on drawing. Two picks switch on Save, and Save hands the recovery two
 * callbacks onto one AwayFromWindows: one runs a job on a worker thread, the other brings a step
 * of that job back to the window thread. The two threads pass steps and the job's end through
 * fields guarded by mutex_, and the worker blocks while its step runs. The window closes itself
 * after a run.
 */
#include "utilities/frm_temp_recovery.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <exception>
#include <new>
#include <thread>

#include "core/file_pick.h"
#include "display/windows/tool_window.h"
#include "logfiles/log_open.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"

namespace utilities {

std::string TempRecoveryNotes() {
    static const char* kLines[] = {
        "1) Get everything running again",
        "2) Reboot the laptop & hit reset on vantrel",
        "3) Load a file and transfer info, or re-type",
        "4) Set depth offset to zero if it is not already, remember to set it back next hole",
        "5) On top menu bar... acquire > recover RE",
        "6) Start log, choose a filename such as LIF_01A if top portion of hole is LIF_01. Do NOT use same filename. "
        "Yes to zero depth.",
        "7) Complete push",
        "8) On top menu bar... utilities > temp file recover",
        "9) For the temp file to recover choose the top portion of hole. For the complete file choose bottom portion "
        "of the hole, this will supply the RE and info to the top file",
        "10) On top menu bar... utilities > depth stitch",
        "11) Select top and bottom files, hit save"};
    std::string t;
    for (const char* l : kLines) {
        // The separator goes before each line but the first, so the text does not end in CR LF.
        if (!t.empty()) t += "\r\n";
        t += l;
    }
    return t;
}

// Must be called on the application's thread, since it handles that thread's events while it
// waits. Neither the job nor a step may let an exception out: one that leaves the worker's
// function, or unwinds past the worker before the join, ends the program.
void AwayFromWindows::run(const std::function<void()>& job) {
    QCoreApplication* app = QCoreApplication::instance();
    {
        // Set before the worker starts, so that a step asked for at the very start of the job
        // already finds running_ true. Resetting done_ lets the same object run another job.
        std::lock_guard lock(mutex_);
        dispatcher_ = app != nullptr ? app->thread()->eventDispatcher() : nullptr;
        running_ = true;
        done_ = false;
    }
    std::thread worker([this, &job] {
        job();
        // The end is signalled both ways: wakeUp ends a wait in processEvents, notify_all ends the
        // wait on changed_ used when there is no dispatcher.
        std::lock_guard lock(mutex_);
        done_ = true;
        if (dispatcher_ != nullptr) dispatcher_->wakeUp();
        changed_.notify_all();
    });
    for (;;) {
        const std::function<void()>* step = nullptr;
        {
            std::unique_lock lock(mutex_);
            // Without a dispatcher nothing could wake processEvents, so the wait happens here and
            // ends with a step or the job's end. With one, the wait is the processEvents call
            // below; a wakeUp that falls between this check and that call is kept by the
            // dispatcher and makes the call return.
            if (dispatcher_ == nullptr) changed_.wait(lock, [this] { return done_ || step_ != nullptr; });
            if (step_ != nullptr)
                step = step_;
            else if (done_)
                break;
        }
        // The step runs with the lock released: if it calls onWindowThread itself, that locks
        // mutex_ again, and a std::mutex cannot be locked twice by one thread.
        if (step != nullptr) {
            (*step)();
            std::lock_guard lock(mutex_);
            // Cleared before the worker is let go; otherwise the next turn of the loop would run
            // the same step again, through a pointer whose function may be gone.
            step_ = nullptr;
            stepDone_ = true;
            changed_.notify_all();
            continue;
        }
        // Until an event comes or the job wakes this thread (a step to run, or its end).
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // done_ is set while the worker is still inside its lambda, which uses this object and job, so
    // both must outlive the join.
    worker.join();
    std::lock_guard lock(mutex_);
    running_ = false;
}

void AwayFromWindows::onWindowThread(const std::function<void()>& step) {
    QCoreApplication* app = QCoreApplication::instance();
    std::unique_lock lock(mutex_);
    if (!running_ || app == nullptr || QThread::currentThread() == app->thread()) {
        // Unlocked first, as the step may come back into this method.
        lock.unlock();
        step();
        return;
    }
    // Only the address is kept. It stays valid because this call does not return before stepDone_
    // is set. There is a single slot, so a job may have just one step waiting at a time.
    step_ = &step;
    stepDone_ = false;
    if (dispatcher_ != nullptr) dispatcher_->wakeUp();
    changed_.notify_all();
    changed_.wait(lock, [this] { return stepDone_; });
}

// The text before "|" is the description, the text after it the patterns. For input 0 the mode
// changes only the order of the same three patterns. For the other input the extension found from
// the chosen stream outranks the mode, which counts only when that extension is empty.
std::string TempRecoveryFilter(int index, bool colorMode, const std::string& chosenStream) {
    if (index == 0)
        return colorMode
                   ? "Temp file (*.clr.raw.bin.temp;*.lif.raw.bin.temp;*.lif.raw.hd)|"
                     "*.clr.raw.bin.temp;*.lif.raw.bin.temp;*.lif.raw.hd"
                   : "Temp file (*.lif.raw.bin.temp;*.lif.raw.hd;*.clr.raw.bin.temp)|"
                     "*.lif.raw.bin.temp;*.lif.raw.hd;*.clr.raw.bin.temp";
    std::string ext = modFileIO::RecoveryStreamLogExtension(chosenStream);
    if (ext.empty()) ext = colorMode ? modFileIO::kColorExt : modFileIO::kLifExt;
    return "Data file (*" + ext + ")|*" + ext;
}

frmTempRecovery::frmTempRecovery(TempRecoveryServices services, QWidget* parent)
    : QWidget(parent, display::kToolWindow), s_(std::move(services)) {
    setObjectName("frmTempRecovery");
    setWindowTitle(QString::fromUtf8(kTempRecoveryTitle));
    // Closing deletes the window, so a later openTempRecovery builds a new one with empty boxes.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    auto* input = new QGroupBox("Input");
    auto* g = new QGridLayout(input);
    const char* labels[2] = {kTempRecoveryInputLabel, "Complete file that contains the most relevant RE and info"};
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        txtFileName_Temp[k] = new QLineEdit;
        txtFileName_Temp[k]->setObjectName(QString("txtFileName_Temp_%1").arg(i));
        txtFileName_Temp[k]->setReadOnly(true);
        cmdGetFilename_Temp[k] = new QPushButton("...");
        cmdGetFilename_Temp[k]->setObjectName(QString("cmdGetFilename_Temp_%1").arg(i));
        cmdGetFilename_Temp[k]->setFixedWidth(32);
        // Each input takes two grid rows, the label above its box and button: input 0 has rows 0
        // and 1, input 1 has rows 2 and 3.
        g->addWidget(new QLabel(labels[i]), i * 2, 0, 1, 2);
        g->addWidget(txtFileName_Temp[k], i * 2 + 1, 0);
        g->addWidget(cmdGetFilename_Temp[k], i * 2 + 1, 1);
        connect(cmdGetFilename_Temp[k], &QPushButton::clicked, this, [this, i] { cmdGetFilename_Temp_Click(i); });
    }
    auto* output = new QGroupBox("Output");
    auto* o = new QHBoxLayout(output);
    cmdOutput = new QPushButton("Save");
    cmdOutput->setObjectName("cmdOutput");
    cmdOutput->setEnabled(false);
    o->addStretch(1);
    o->addWidget(cmdOutput);
    connect(cmdOutput, &QPushButton::clicked, this, [this] { cmdOutput_Click(); });
    txtNote = new QPlainTextEdit;
    txtNote->setObjectName("txtNote");
    txtNote->setReadOnly(true);
    QString notes = QString::fromStdString(TempRecoveryNotes());
    notes.replace("\r\n", "\n");
    txtNote->setPlainText(notes);
    outer->addWidget(input);
    outer->addWidget(output);
    outer->addWidget(new QLabel("Notes on temp file recovery and depth stitching:"));
    outer->addWidget(txtNote, 1);
    resize(560, 520);
}

void frmTempRecovery::cmdGetFilename_Temp_Click(int index) {
    if (index < 0 || index > 1 || s_.prompter == nullptr) return;
    const std::string filter =
        TempRecoveryFilter(index, s_.ctx != nullptr && s_.ctx->modes.gColorMode,
                           chosen_[0] ? txtFileName_Temp[0]->text().toStdString() : std::string());
    const auto paths = core::PickedPaths(core::FileDialog(*s_.prompter, core::FilePickRequest{true, filter, true, {}, {}, {}}));
    // A cancelled dialog leaves the earlier pick and its chosen_ flag as they were.
    if (paths.empty()) return;
    txtFileName_Temp[static_cast<std::size_t>(index)]->setText(QString::fromStdString(paths.front()));
    chosen_[static_cast<std::size_t>(index)] = true;
    if (chosen_[0] && chosen_[1]) cmdOutput->setEnabled(true);
}

std::string frmTempRecovery::cmdOutput_Click() {
    // Events are still handled during a run, so this can be called again before the first call has
    // ended; running_ turns the second call away, even if a new pick has enabled the button again.
    if (running_ || !chosen_[0] || !chosen_[1] || s_.ctx == nullptr || s_.svc == nullptr) return {};
    running_ = true;
    cmdOutput->setEnabled(false);
    // Copied before the run, so a pick made meanwhile does not change the files in use.
    std::string temp = txtFileName_Temp[0]->text().toStdString();
    std::string complete = txtFileName_Temp[1]->text().toStdString();
    // The log is read, rebuilt and written away from the window thread, under the box the end of a
    // push shows; then opened here.
    AwayFromWindows away;
    modFileIO::RecoveryServices run;
    run.run = [&away](const std::function<void()>& job) { away.run(job); };
    run.onCaller = [&away](const std::function<void()>& step) { away.onWindowThread(step); };
    run.colour = s_.colour;
    if (s_.savingLog) s_.savingLog(true);
    // out stays empty when the recovery throws, and the caller then gets "".
    std::string out, error;
    try {
        out = modFileIO::TempRecovery(*s_.ctx, temp, complete, modFileIO::QuietRawLogLoader(*s_.ctx, *s_.svc),
                                      run);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to come first to give this
        // text.
        error = "there is not enough memory for the recovered log";
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Placed after the handlers, so the box also goes away after a caught error and before the
    // message appears.
    if (s_.savingLog) s_.savingLog(false);
    // An error the recovery itself did not tell (the opening of the recovered log) is told here,
    // before the window closes.
    if (!error.empty() && s_.prompter != nullptr)
        s_.prompter->info("The recovery stopped with an error (" + error + "):\r\n" + temp +
                              (out.empty() ? "\r\nNothing was recovered." : "\r\n" + out),
                          {}, core::MessageIcon::Exclamation);
    running_ = false;
    close();
    return out;
}

frmTempRecovery* openTempRecovery(const TempRecoveryServices& services, QWidget* owner) {
    // Found by the object name set in the constructor, among the owner's direct children. A window
    // found this way keeps the services it was made with; without an owner each call makes a new
    // window.
    frmTempRecovery* w =
        owner != nullptr ? owner->findChild<frmTempRecovery*>("frmTempRecovery", Qt::FindDirectChildrenOnly) : nullptr;
    if (w == nullptr) w = new frmTempRecovery(services, owner);
    w->show();
    w->raise();
    return w;
}

}  // namespace utilities
