#pragma once
// What the HD board's set-up window does, without the window: the data-stream
// word from its boxes, the integration-settings word, the command templates,
// the high-voltage toggle and the depth control voltage.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {
class Prompter;
}
class cRYN_Depth;

namespace instruments {

class clsHD;

class HdWindowLogic {
  public:
    // Captions of the data-stream boxes (bit i), the ICF options (index i is 2^i),
    // the stat-mode options and the command templates.
    static const std::array<std::string_view, 12> kFieldCaptions;
    static const std::array<std::string_view, 9> kIcfCaptions;
    static const std::array<std::string_view, 13> kStatCaptions;
    static const std::array<std::string_view, 11> kCommandCaptions;
    static constexpr std::string_view kHvOnCaption = "HV On (600V)";
    static constexpr std::string_view kHvOffCaption = "HV Off";
    static constexpr std::string_view kIcfTooLarge =
        "Integrations per Cycle * OverSampling Points must be 256 or less";
    // Why a change of the record layout was not sent.
    static constexpr std::string_view kLayoutLocked =
        "The data stream and the stat mode cannot be changed while a log is being recorded: the log keeps "
        "the record layout it started with. Nothing was sent to the board. End the log first.";
    // Why a typed "Go" or "Stop" was not sent: the log being recorded takes the board's stream.
    static constexpr std::string_view kStreamLocked =
        "\"Go\" and \"Stop\" start and stop the board's data stream, which the log being recorded takes. "
        "Nothing was sent to the board. End the log first.";
    static constexpr std::string_view kNoField =
        "No field of the data stream is ticked: nothing was sent to the board. Tick the fields the board is "
        "to send, then \"Set DS\".";
    static constexpr std::string_view kBadDataStream =
        "SetDS takes a data-stream word of 1 to 4095: nothing was sent to the board.";
    // Said once a word without any of the four integrators was sent.
    static constexpr std::string_view kNoIntegrators =
        "The data stream holds none of the four integrators (Integrator 1/A to 4/D): the board was set, "
        "but its records carry no signal, and a log recorded with this data stream shows none.";
    static constexpr std::string_view kBadStat = "Stat takes 0 to 14: nothing was sent to the board.";

    HdWindowLogic(clsHD& hd, core::Prompter& prompter) : hd_(hd), prompter_(prompter) {}

    // Whether a log is being recorded (started, running or being written): the record layout
    // (data-stream word and stat mode) then stays as the log's stream began.
    void setRecordingCheck(std::function<bool()> recording) { recording_ = std::move(recording); }
    bool recording() const { return recording_ && recording_(); }

    // Sum of 2^i over the boxes whose value is 1 or more.
    static std::int16_t dataStreamWord(const std::array<int, 12>& boxes);
    // "Set DS": sends the word of the boxes. Refused, with a message, without a ticked box and while
    // a log is being recorded.
    bool setDataStream(const std::array<int, 12>& boxes);

    // L x M of the selected option indices (L = 2^lIndex, M = 2^mIndex).
    static std::int32_t icfProduct(int lIndex, int mIndex);
    // The ICF word: 2048 + 64 log2(M) + 4 log2(L) + 3; nullopt when L x M exceeds 256.
    static std::optional<std::int32_t> icfWord(int lIndex, int mIndex);
    // "Set ICF": the message and nothing sent when L x M exceeds 256.
    bool setIcf(int lIndex, int mIndex);

    // "Stat Mode" option i; refused, with a message, while a log is being recorded (false).
    bool setStatMode(int index);

    // The send box's text after choosing template i (index 9 appends "?").
    static std::string applyTemplate(const std::string& current, int index);
    // "Send": the text goes to the command port with a carriage return. A "SetDS" or "Stat" with a
    // number changes the record layout: it goes through the driver, which then decodes the records
    // in the new layout, and is refused as "Set DS" and the stat options are. Queries ("SetDS ?")
    // go as typed. False when nothing was sent.
    bool send(const std::string& text);

    // A typed command that sets the data-stream word or the stat mode: which, and its number.
    struct LayoutCommand {
        bool dataStream = false;  // "SetDS"; else "Stat"
        bool valid = false;       // a whole number follows
        long long value = 0;
    };
    static std::optional<LayoutCommand> layoutCommand(std::string_view text);
    // Whether typed text is the board's "Go" or "Stop", which start and stop its data stream.
    static bool startsOrStopsStream(std::string_view text);

    // "HV Toggle": 600 V on all four channels, or back to the lowest code.
    void toggleHighVoltage();
    bool highVoltageOn() const { return hvOn_; }
    std::string_view highVoltageCaption() const { return hvOn_ ? kHvOffCaption : kHvOnCaption; }

    // "Apply": the depth control reference voltage from the text (its leading number, 0 without one).
    static float depthControlVoltage(std::string_view text);
    static void applyDepthControlVoltage(::cRYN_Depth& depth, std::string_view text);

  private:
    // Sends a word through the driver; says so when the word carries no signal.
    bool sendDataStream(std::int16_t word);

    clsHD& hd_;
    core::Prompter& prompter_;
    bool hvOn_ = false;
    std::function<bool()> recording_;
};

}  // namespace instruments
