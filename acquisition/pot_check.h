#pragma once
// The string-pot check without its widgets: the operator pulls the pot's string
// out, presses Record and lowers it slowly; for 30 seconds the raw pot voltage
// is sampled every 100 ms and drawn in red over an example recording in black,
// so that spikes and dead spots of the pot show at a glance. Nothing is written
// to disk. The window's timer calls tick(); tests call it directly.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class cRYN_Depth;
namespace core {
class Prompter;
}

namespace acq {

inline constexpr const char* kPotCaption = "String Pot Check";
inline constexpr const char* kPotCannotRecord = "Cannot record, check depth status";
inline constexpr const char* kPotExampleFile = "lib/pot.csv";  // under the program folder

inline constexpr std::int32_t kPotExamplePoints = 300;
inline constexpr std::int32_t kPotIntervalMs = 100;
inline constexpr std::int32_t kPotSampleLimit = 1000 / kPotIntervalMs * 30;  // 300: the last sample's number
inline constexpr float kPotXMax = 30.0f;                                     // s
inline constexpr float kPotYMax = 5.5f;                                      // V
inline constexpr std::int32_t kPotExampleColour = 0;                        // black
inline constexpr std::int32_t kPotCaptureColour = 255;                      // red

// The instructions of the window (lines joined by CR LF).
std::string potInstructions();

struct PotPoint {
    float time = 0;   // s
    float volts = 0;  // V
};

// The example recording: up to 300 lines "time,volts". error is empty when all 300 points were
// read; otherwise it names the file and says what was wrong, and points holds those that could be read.
struct PotExample {
    std::vector<PotPoint> points;
    std::string error;
};
PotExample readPotExample(const std::string& path);

// A point of the plot in the plot area's own units (width x height, y downwards).
struct PotPlotXY {
    float x = 0;
    float y = 0;
};
PotPlotXY potPlotPosition(PotPoint p, float plotWidth, float plotHeight);

class PotCheck {
  public:
    // segment: draws one line of the plot from a to b in a colour (the window's plot area).
    using SegmentSink = std::function<void(PotPoint a, PotPoint b, std::int32_t colour)>;

    PotCheck(cRYN_Depth& depth, core::Prompter& prompter) : depth_(depth), prompter_(prompter) {}

    void setSegmentSink(SegmentSink sink) { sink_ = std::move(sink); }

    // The window loads: reads the example from the program folder; a missing, short or garbled
    // file shows a message naming it and keeps the points that could be read.
    void load(const std::string& programFolder);
    // Draws the example in black, point to point (after the frame is drawn).
    void plotExample() const;
    // Draws the capture so far in red, as its ticks did (for a picture that had to be redrawn).
    void plotCapture() const;

    // cmdRecord: starts a capture when the depth source is the string pot and answers; otherwise
    // shows "Cannot record, check depth status". True when a capture started.
    bool cmdRecord_Click();
    // The window is closed: a capture in progress stops where it is.
    void stop() { capturing_ = false; }
    // Timer1: one sample of the pot voltage.
    void Timer1_Timer();

    bool capturing() const { return capturing_; }        // Timer1 enabled
    bool recordEnabled() const { return !capturing_; }   // cmdRecord
    const std::vector<PotPoint>& example() const { return example_; }
    const std::vector<PotPoint>& capture() const { return capture_; }
    const std::string& rawDepthText() const { return rawDepthText_; }  // txtRawDepth
    const std::string& exampleError() const { return exampleError_; }

  private:
    void segment(PotPoint a, PotPoint b, std::int32_t colour) const {
        if (sink_) sink_(a, b, colour);
    }

    cRYN_Depth& depth_;
    core::Prompter& prompter_;
    SegmentSink sink_;
    std::vector<PotPoint> example_;
    std::string exampleError_;
    std::vector<PotPoint> capture_;
    std::int32_t sampleIndex_ = 0;
    bool capturing_ = false;
    std::string rawDepthText_;
};

}  // namespace acq
