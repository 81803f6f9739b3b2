/*
 * Runs a pore pressure test: samples are averaged over fixed intervals, and the averages go both
 * to a file and to the pressure array in the shared file context. UpdatePres gathers sum and
 * count, and tmrPPDT_Timer turns them into one average, stores it and asks for a redraw. start
 * must open the file before ticks have any effect, and endTest closes it, whether called by the
 * operator's End or by the last interval. The drawing side reads the array back through curve and
 * scales and places points with ppdtPlotPosition.
 */
#include "acquisition/ppdt_test.h"

#include <cmath>
#include <limits>

#include "acquisition/event_file_writer.h"
#include "core/file_writer.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "logfiles/file_io.h"

namespace acq {

namespace {

constexpr std::int32_t kIntervalSeconds = kPpdtIntervalMs / 1000;

// A slot counts as empty when it is outside the array or holds NaN, the mark the timer leaves for
// an interval without samples.
bool hasValue(const std::vector<float>& v, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < v.size() && std::isfinite(v[static_cast<std::size_t>(i)]);
}

}  // namespace

// Worked in double, with y growing downwards. On scales 0 to 10 minutes and 0 to 60 psi, a 500 by
// 200 area puts 2.5 minutes and 15 psi at (125, 150). Minimum and maximum of a pair must differ,
// as they are the divisor.
PpdtXY ppdtPlotPosition(float minutes, float psi, const PpdtScales& s, float plotWidth, float plotHeight) {
    const double x = (static_cast<double>(minutes) - s.timeMin) / (static_cast<double>(s.timeMax) - s.timeMin) *
                     plotWidth;
    const double y = plotHeight - (static_cast<double>(psi) - s.presMin) /
                                      (static_cast<double>(s.presMax) - s.presMin) * plotHeight;
    return {static_cast<float>(x), static_cast<float>(y)};
}

PpdtTest::PpdtTest(modFileIO::Context& files, core::Prompter& prompter,
                   std::function<std::string()> currentDepthText)
    : files_(files), prompter_(prompter), currentDepthText_(std::move(currentDepthText)) {}

PpdtTest::~PpdtTest() = default;

const std::vector<float>& PpdtTest::pressures() const { return files_.gPPDTPressure; }
const std::string& PpdtTest::filePath() const { return files_.gPPDTPath; }

void PpdtTest::Form_Load() {
    txtScale = {"0", "10", "0", "60"};
    sum_ = 0;
    count_ = 0;
    presAvg_ = core::regional::formatNumber(0.0, "#0.00");  // shown only: the operator's decimal sign
    presCount_ = "0";
}

// Samples are gathered whether or not a test runs, which is why start has to clear the sums. The
// count stops at its largest value instead of overflowing.
void PpdtTest::UpdatePres(float pressure) {
    sum_ += pressure;
    if (count_ < std::numeric_limits<std::int32_t>::max()) ++count_;
}

bool PpdtTest::start(float startPressure) {
    if (running_) return false;  // "Run PPDT" is disabled while a test runs
    endEnabled_ = true;
    if (runPpdtEnabled) runPpdtEnabled(false);
    ticks_ = 0;
    const std::string depth = currentDepthText_ ? currentDepthText_() : std::string("0.00");
    // The run button is already off while the file is being opened, so a failure has to undo that,
    // the End state and the writer before the message. running_ is still false here, so a tick
    // does nothing.
    if (!modFileIO::PPDT_OpenLog(files_, depth, testWriter())) {
        ownWriter_.reset();
        endEnabled_ = false;
        if (runPpdtEnabled) runPpdtEnabled(true);
        prompter_.info("The pore pressure test file could not be created:\n" + files_.gPPDTPath + "\n(" +
                           modFileIO::PPDT_Why(files_) + ").\nNo test was started.",
                       kPpdtCaption, core::MessageIcon::Exclamation);
        return false;
    }
    // The first average covers only this test's samples.
    sum_ = 0;
    count_ = 0;
    running_ = true;
    writeFailureTold_ = false;
    if (onPlotClear) onPlotClear();
    appendLine(0, startPressure);
    // Slot 0 holds the pressure at second 0 and is the left end of the first curve segment. The
    // index is not checked, so the array must have at least one slot once the log is open.
    files_.gPPDTPressure[0] = startPressure;
    return true;
}

void PpdtTest::tmrPPDT_Timer() {
    if (!running_) return;
    // Counted up first, so the first interval's average goes to slot 1 and is stamped with the
    // interval's end, not its start.
    ++ticks_;
    presCount_ = std::to_string(count_);
    float average = std::numeric_limits<float>::quiet_NaN();
    if (count_ > 0) {
        // Samples of 10, 11 and 12 psi give 33 / 3, shown as 11.00 with the operator's decimal
        // sign.
        average = static_cast<float>(static_cast<double>(sum_) / count_);
        presAvg_ = core::regional::formatNumber(average, "#0.00");
    } else {
        // No sample in this interval (the module off or silent): no line, a gap in the curve.
        presAvg_.clear();
    }
    sum_ = 0;
    count_ = 0;
    const std::int32_t seconds = kIntervalSeconds * ticks_;
    if (std::isfinite(average)) appendLine(seconds, average);
    // NaN is stored as well, so that slot numbers keep matching elapsed time and curve can leave
    // the gap open.
    if (static_cast<std::size_t>(ticks_) < files_.gPPDTPressure.size())
        files_.gPPDTPressure[static_cast<std::size_t>(ticks_)] = average;
    PPDT_Plot();
    // The test is ended before the message appears, so the file has been closed by then and a tick
    // arriving meanwhile finds running_ false.
    if (ticks_ >= kPpdtMaxTicks) {
        endTest();
        prompter_.info("The pore pressure test has recorded " + std::to_string(kPpdtMaxTicks) +
                           " intervals, as many as it can hold, and has ended.\nIts file:\n" + files_.gPPDTPath,
                       kPpdtCaption, core::MessageIcon::Information);
    }
}

void PpdtTest::appendLine(std::int32_t seconds, float pressure) {
    // The append is tried at each call, even after a failure; only the message is held back, to
    // one per test.
    if (modFileIO::PPDT_AppendLine(files_, seconds, pressure) || writeFailureTold_) return;
    writeFailureTold_ = true;
    const std::string text =
        "The pore pressure test file cannot be written:\n" + files_.gPPDTPath + "\n(" +
        modFileIO::PPDT_Why(files_) +
        ").\nThe test goes on: its pressures are kept and the file is written whole at its end.";
    if (notice)
        notice(text);
    else
        prompter_.info(text, kPpdtCaption, core::MessageIcon::Exclamation);
}

void PpdtTest::cmdEnd_Click() {
    if (!running_ && !endEnabled_) return;
    endTest();
}

// Chooses who writes the test file: nobody separate (null) when the context has no syncWait, the
// push's own writer while its loop runs, otherwise a new writer owned by this object. An earlier
// own writer is dropped first in each case.
std::shared_ptr<core::FileWriter> PpdtTest::testWriter() {
    ownWriter_.reset();
    if (!files_.syncWait) return nullptr;
    // During a push its files keep one order on its writer.
    if (files_.modes.gLoopRunning && files_.writer) return files_.writer;
    ownWriter_ = std::make_unique<EventFileWriter>();
    const auto& writer = ownWriter_->writer();
    // Waited for as the push's disk is: until it has been quiet for the program's limit.
    if (files_.syncWorker != nullptr) writer->setNotAnsweringAfter(files_.syncWorker->notAnsweringAfter());
    if (diskSync) writer->setSyncFunction(diskSync);
    // A sync of the test's own has no progress unless it gives one.
    if (diskSync || diskProgress) writer->setProgressFunction(diskProgress);
    return writer;
}

// The flags fall before the file is closed, so a tick or a second End arriving during the close
// does nothing. The own writer must outlive PPDT_CloseLog, and a new run is allowed only after it
// is gone.
void PpdtTest::endTest() {
    endEnabled_ = false;
    running_ = false;
    const std::string told = modFileIO::PPDT_CloseLog(files_);
    // What a disk that does not answer still holds is written by the writer's thread on its own.
    ownWriter_.reset();
    if (runPpdtEnabled) runPpdtEnabled(true);
    if (!told.empty()) prompter_.info(told, kPpdtCaption, core::MessageIcon::Exclamation);
}

void PpdtTest::txtScale_KeyDown(int keyCode) {
    if (keyCode == kPpdtKeyEnter || keyCode == kPpdtKeyRedraw) PPDT_Plot();
}

void PpdtTest::PPDT_Plot() {
    if (onPlot) onPlot();
}

// The texts are read afresh at each call, in the order time from, time to, pressure from, pressure
// to. The pairs are judged separately: times "10" and "0" fall back to the default while a valid
// pressure pair still applies.
PpdtScales PpdtTest::scales() const {
    PpdtScales s;
    float v[4];
    for (std::size_t k = 0; k < 4; ++k) v[k] = core::modTools::TextBoxToSingle(txtScale[k]);
    // A pair that is empty or reversed (or not a number) draws on the default pair.
    if (v[0] < v[1]) {
        s.timeMin = v[0];
        s.timeMax = v[1];
    }
    if (v[2] < v[3]) {
        s.presMin = v[2];
        s.presMax = v[3];
    }
    return s;
}

// Joins neighbouring slots only when both hold a value, so one empty interval removes two
// segments: after three ticks with slot 2 empty, just the piece from 0 to 1 remains. ticks_ is
// kept when a test ends, so its curve can still be drawn until the next start.
std::vector<PpdtSegment> PpdtTest::curve() const {
    std::vector<PpdtSegment> out;
    const auto& p = files_.gPPDTPressure;
    for (std::int32_t i = 1; i <= ticks_; ++i) {
        if (!hasValue(p, i - 1) || !hasValue(p, i)) continue;
        out.push_back({static_cast<float>((i - 1) * kIntervalSeconds / 60.0), p[static_cast<std::size_t>(i - 1)],
                       static_cast<float>(i * kIntervalSeconds / 60.0), p[static_cast<std::size_t>(i)]});
    }
    return out;
}

}  // namespace acq
