/*
 * Runs the four-standard averaging as a small state machine that three timers drive. The Run press
 * opens a reading, the averaging tick adds samples to it, the run tick closes it and starts a
 * pause or ends the sequence, and the pause tick opens the next one. The handlers only set the
 * flags avg_, run_ and pause_, so the caller has to start and stop its timers from them after each
 * call. During a pause step_ is already the index of the reading to come.
 */
#include "acquisition/ec_cal.h"

#include <cstdio>

#include "core/desktop.h"

namespace acq {

namespace {

// Indexed by the reading that follows the pause; entry 0 is not shown, because the first reading
// starts from the Run press with no pause before it.
constexpr const char* kPosition[4] = {"", "Position 25 mS/s", "Position 266 mS/s", "Position 560 mS/s"};
constexpr const char* kReading[4] = {"Reading bare 0 mS/s", "Reading 25 mS/s", "Reading 266 mS/s",
                                     "Reading 560 mS/s"};

}  // namespace

std::string ecInstructions() {
    return "Sequence provides mV averages.\r\nValues used in calibration of A, B, C.\r\nContact Morvek with values.\r\n"
           "\r\n1) Have nothing on dipole\r\n2) Click Run\r\n3) Wait for first beep (10sec)\r\n"
           "4) During pause (7sec) place 25 mS/s\r\n5) Wait for beep (10sec)\r\n6) During pause, position 266 mS/s\r\n"
           "7) Wait for beep (10sec)\r\n8) During pause, position 560 mS/s\r\n9) Wait for beep (10sec)";
}

std::string ecRowLabels() { return "0 mS/s\r\n25 mS/s\r\n266 mS/s\r\n560 mS/s"; }

EcCal::EcCal(Services services, core::Desktop& desktop) : services_(std::move(services)), desktop_(desktop) {}

void EcCal::unload() {
    readings_ = {};
    sum_ = 0;
    count_ = 0;
    step_ = 0;
    avg_ = run_ = pause_ = false;
    runButton_ = true;
    status_ = kEcReady;
    statusColour_ = kEcStatusBlack;
    results_ = "0.0\r\n0.0\r\n0.0\r\n0.0";
}

void EcCal::cmdRun_Click() {
    if (!runButton_) return;  // disabled from the start to Complete
    // Clears the numbers only: the results text of the previous run stays until the first reading
    // closes.
    readings_ = {};
    runButton_ = false;
    sum_ = 0;
    count_ = 0;
    step_ = 0;
    statusColour_ = kEcStatusRed;
    status_ = kReading[0];
    avg_ = true;
    run_ = true;
    beep();
}

void EcCal::tmrAvg_Timer() {
    if (!avg_) return;
    // Without a voltage source the tick still counts, as a sample of 0 V.
    sum_ += services_.condRaw ? services_.condRaw() : 0.0f;
    count_ += 1;
}

void EcCal::tmrRun_Timer() {
    if (!run_) return;
    avg_ = false;
    run_ = false;
    beep();
    // Stores the mean in mV: samples of 0.5 V and 0.7 V give 1.2 / 2 * 1000 = 600. A reading with
    // no samples gives 0 instead of a division by zero.
    if (step_ >= 0 && step_ < 4)
        readings_[static_cast<std::size_t>(step_)] = count_ > 0 ? sum_ / count_ * 1000.0f : 0.0f;
    sum_ = 0;
    count_ = 0;
    ++step_;
    results_.clear();
    // Rebuilds all four lines each time; standards not yet read show as 0.0.
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) results_ += "\r\n";
        results_ += core::regional::formatNumber(readings_[i], "#0.0");
    }
    if (step_ >= 4) {
        status_ = "Complete";
        statusColour_ = kEcStatusBlack;
        runButton_ = true;
    } else {
        pause_ = true;
        status_ = kPosition[step_];
        statusColour_ = kEcStatusBlue;
    }
}

void EcCal::tmrPause_Timer() {
    if (!pause_) return;
    pause_ = false;
    avg_ = true;
    run_ = true;
    if (step_ >= 1 && step_ < 4) status_ = kReading[step_];
    statusColour_ = kEcStatusRed;
}

void EcCal::cmdCopy_Click() {
    const core::DateTime d = services_.today ? services_.today() : core::localNow();
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", d.year, d.month, d.day);
    const std::string name = services_.scopeName ? services_.scopeName() : std::string();
    desktop_.setClipboardText("EC Test Values\r\n" + name + "\r\n" + day + "\r\n\r\n" + results_);
}

}  // namespace acq
