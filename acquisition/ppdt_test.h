#pragma once
// The pore-pressure dissipation test without its widgets. The down pressure of
// the pressure and flow module arrives once a second (UpdatePres, from the
// control panel's update timer); every 5 seconds the samples since the last
// tick are averaged, written as a line of the ".ppdt.txt" test file and drawn
// as a pressure-against-time curve, until the operator ends the test.
//
// The window's timers call the handlers below; tests call them directly.
// Seconds, tick and sample counts are 32-bit; the pressure table holds the start
// value and 10000 interval averages, and a test that fills it ends by itself.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class FileWriter;
class Prompter;
enum class SyncKind;
}
namespace modFileIO {
struct Context;
}

namespace acq {

class EventFileWriter;

inline constexpr const char* kPpdtCaption = "Pore Pressure Dissipation Test";
inline constexpr std::int32_t kPpdtIntervalMs = 5000;  // tmrPPDT
inline constexpr std::int32_t kPpdtMaxTicks = 10000;   // gPPDTPressure holds 0 to 10000
inline constexpr int kPpdtKeyEnter = 13;
inline constexpr int kPpdtKeyRedraw = 57;  // the digit 9 key redraws as Enter does

// The drawing scales: time in minutes, pressure in PSI.
struct PpdtScales {
    float timeMin = 0, timeMax = 10, presMin = 0, presMax = 60;
};

// One segment of the curve in minutes and PSI.
struct PpdtSegment {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A point of the curve in the plot area's own units (width x height, y downwards).
struct PpdtXY {
    float x = 0, y = 0;
};
PpdtXY ppdtPlotPosition(float minutes, float psi, const PpdtScales& scales, float plotWidth, float plotHeight);

class PpdtTest {
  public:
    // currentDepthText: the command window's current-depth read-out (part of the file name).
    PpdtTest(modFileIO::Context& files, core::Prompter& prompter, std::function<std::string()> currentDepthText);
    ~PpdtTest();
    PpdtTest(const PpdtTest&) = delete;
    PpdtTest& operator=(const PpdtTest&) = delete;

    // What the window draws and the waveform window's "Run PPDT" button. Each may be empty.
    std::function<void()> onPlot;       // PPDT_Plot: axes and curve with scales()
    std::function<void()> onPlotClear;  // PPDT_PlotClear
    std::function<void(bool)> runPpdtEnabled;
    // Says, without holding the test up, that the test file cannot take a line (the test goes on and
    // the file is written whole at its end). Unset: the prompter's message.
    std::function<void(const std::string&)> notice;
    // For the writer the test keeps outside a push (tests give them): how it puts its file on disk
    // (null: the system's sync), and how far a disk has got (null: the system's figures), as
    // core::FileWriter takes them.
    std::function<int(int fd, core::SyncKind kind)> diskSync;
    std::function<std::optional<std::uint64_t>(std::uint64_t device)> diskProgress;

    // Form_Load: default scales, sum and count cleared, the average read-outs at their design texts.
    void Form_Load();
    // One sample of the down pressure (PSI), with or without a test.
    void UpdatePres(float pressure);
    // The test start of "Run PPDT" (the window is shown first): opens the test file and writes the
    // start pressure as the line for time 0. A file that cannot be created is reported and no test
    // starts ("Run PPDT" enabled again); false then.
    bool start(float startPressure);
    // tmrPPDT: the end of one 5-second interval.
    void tmrPPDT_Timer();
    // cmdEnd: End Test.
    void cmdEnd_Click();
    // Form_QueryUnload: true when the close is refused (a test runs).
    bool refuseClose() const { return running_; }
    // txtScale_KeyDown: Enter or the 9 key redraws (with the texts as they are before the key).
    void txtScale_KeyDown(int keyCode);
    // PPDT_Plot: reads the scale texts and redraws.
    void PPDT_Plot();

    // The scales the curve is drawn on: the texts as numbers, a pair whose minimum is not below
    // its maximum replaced by its default pair (the texts keep what was typed).
    PpdtScales scales() const;
    // The curve: one segment per interval from the previous value; an interval without
    // samples leaves a gap.
    std::vector<PpdtSegment> curve() const;

    std::array<std::string, 4> txtScale{"0", "10", "0", "60"};
    bool running() const { return running_; }        // tmrPPDT enabled
    bool endEnabled() const { return endEnabled_; }  // cmdEnd
    const std::string& presAvgText() const { return presAvg_; }      // txtPresAvg
    const std::string& presCountText() const { return presCount_; }  // lblPresCount
    std::int32_t ticks() const { return ticks_; }                    // gPPDTTicks
    std::int32_t sampleCount() const { return count_; }
    float sampleSum() const { return sum_; }
    // gPPDTPressure (an interval without samples holds NaN).
    const std::vector<float>& pressures() const;
    const std::string& filePath() const;

  private:
    void endTest();
    void appendLine(std::int32_t seconds, float pressure);
    // Where the test file is written: the push's writer while a push runs, else a writer of the
    // test's own (null where the files' context has no wait that keeps the windows going: written
    // where asked).
    std::shared_ptr<core::FileWriter> testWriter();

    modFileIO::Context& files_;
    core::Prompter& prompter_;
    std::function<std::string()> currentDepthText_;
    float sum_ = 0;
    std::int32_t count_ = 0;
    std::int32_t ticks_ = 0;
    bool running_ = false;
    bool endEnabled_ = false;
    bool writeFailureTold_ = false;
    std::unique_ptr<EventFileWriter> ownWriter_;  // the test's own, from its start to its end
    std::string presAvg_ = "0.00";
    std::string presCount_ = "0";
};

}  // namespace acq
