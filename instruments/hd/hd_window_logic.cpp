/*
 * Turns choices made in the HD board's set-up window, and commands typed there, into driver calls,
 * and answers with a message when one is refused. Ticked boxes and a typed "SetDS" meet in
 * sendDataStream, while the stat options and a typed "Stat" both end at Set_Stat. Each of these
 * paths asks the recording check before it reaches the driver, so a log keeps the layout it began
 * with. The word builders and text parsers are static and depend on their arguments alone.
 */
#include "instruments/hd/hd_window_logic.h"

#include "core/number_text.h"
#include "core/prompter.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "logfiles/hd_record_layout.h"

namespace instruments {

const std::array<std::string_view, 12> HdWindowLogic::kFieldCaptions = {
    "Time",   "Integrator 1/A", "Integrator 2/B", "Integrator 3/C", "Integrator 4/D", "Quad 1",
    "Quad 2", "Counter 16bit",  "Analog 1",       "Analog 2",       "Analog 3",       "Analog 4"};
const std::array<std::string_view, 9> HdWindowLogic::kIcfCaptions = {"1",  "2",  "4",   "8",  "16",
                                                                     "32", "64", "128", "256"};
const std::array<std::string_view, 13> HdWindowLogic::kStatCaptions = {
    "00 - Off", "01 - 2",   "02 - 4",   "03 - 8",    "04 - 16",   "05 - 32",  "06 - 64",
    "07 - 128", "08 - 256", "09 - 512", "10 - 1024", "11 - 2048", "12 - 4096"};
// The order matters: applyTemplate tests for index 9, the "?" entry, by number.
const std::array<std::string_view, 11> HdWindowLogic::kCommandCaptions = {
    "Go", "Stop", "SampleInterval", "IntTime", "ReadCounter", "ClearCounter", "SetDS", "SetICF", "CV",
    "?",  "Stat"};

// Boxes 0 and 5 ticked give 1 + 32 = 33. All twelve give 4095, so the word always fits a positive
// int16.
std::int16_t HdWindowLogic::dataStreamWord(const std::array<int, 12>& boxes) {
    int word = 0;
    for (int i = 0; i < 12; ++i)
        if (boxes[static_cast<std::size_t>(i)] >= 1) word += 1 << i;
    return static_cast<std::int16_t>(word);
}

bool HdWindowLogic::setDataStream(const std::array<int, 12>& boxes) {
    std::int16_t word = dataStreamWord(boxes);
    // Tested before the recording check, so an empty selection gets its own message even while a
    // log runs.
    if (word == 0) {
        prompter_.info(std::string(kNoField), {}, core::MessageIcon::Exclamation);
        return false;
    }
    if (recording()) {
        prompter_.info(std::string(kLayoutLocked), {}, core::MessageIcon::Exclamation);
        return false;
    }
    return sendDataStream(word);
}

bool HdWindowLogic::sendDataStream(std::int16_t word) {
    // A failed Set_DS returns before the notice below, whose text says that the board was set. The
    // notice itself does not turn the result into a failure.
    if (!hd_.Set_DS(word)) return false;
    if (!logfiles::hdWordHasIntegrators(word))
        prompter_.info(std::string(kNoIntegrators), {}, core::MessageIcon::Exclamation);
    return true;
}

std::int32_t HdWindowLogic::icfProduct(int lIndex, int mIndex) {
    // The indices are not checked here, and a negative shift is undefined, so icfWord tests the
    // range first.
    return (1 << lIndex) * (1 << mIndex);
}

std::optional<std::int32_t> HdWindowLogic::icfWord(int lIndex, int mIndex) {
    if (lIndex < 0 || lIndex > 8 || mIndex < 0 || mIndex > 8) return std::nullopt;
    // The product is 2^(lIndex + mIndex): indices 3 and 5 give 8 * 32 = 256 and pass, 4 and 5 give
    // 512 and fail.
    if (icfProduct(lIndex, mIndex) > 256) return std::nullopt;
    std::int32_t word = 3;
    const auto lBits = clsHD::LongToBin(lIndex);
    const auto mBits = clsHD::LongToBin(mIndex);
    // An index up to 8 needs four bits: L's land in bits 2 to 5, M's in bits 6 to 9, lowest first.
    // Indices 3 and 5 give 3 + 12 + 320 + 2048 = 2383.
    for (int b = 0; b < 4; ++b) {
        if (lBits[static_cast<std::size_t>(b)]) word += 1 << (b + 2);
        if (mBits[static_cast<std::size_t>(b)]) word += 1 << (b + 6);
    }
    return word + 2048;
}

bool HdWindowLogic::setIcf(int lIndex, int mIndex) {
    const std::optional<std::int32_t> word = icfWord(lIndex, mIndex);
    if (!word) {
        prompter_.info(std::string(kIcfTooLarge), {}, core::MessageIcon::None);
        return false;
    }
    hd_.Set_ICF(*word);
    return true;
}

bool HdWindowLogic::setStatMode(int index) {
    if (recording()) {
        prompter_.info(std::string(kLayoutLocked), {}, core::MessageIcon::Exclamation);
        return false;
    }
    // The option's index is itself the mode number, as the captions "00" to "12" show.
    return hd_.Set_Stat(static_cast<std::int16_t>(index));
}

std::string HdWindowLogic::applyTemplate(const std::string& current, int index) {
    if (index < 0 || index >= static_cast<int>(kCommandCaptions.size())) return current;
    const std::string caption(kCommandCaptions[static_cast<std::size_t>(index)]);
    return index == 9 ? current + caption : caption;
}

// Nullopt means the text is no layout change and send passes it on as typed. A result with valid
// false is a layout command with a bad number, which send refuses: "setds 33" gives 33, "Stat x"
// is invalid.
std::optional<HdWindowLogic::LayoutCommand> HdWindowLogic::layoutCommand(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    // The word ends at the first non-letter, so "SetDS33" without a space is recognised too.
    std::size_t end = i;
    while (end < text.size() && letter(text[end])) ++end;
    std::string word(text.substr(i, end - i));
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (word != "SETDS" && word != "STAT") return std::nullopt;
    std::string_view rest = text.substr(end);
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && (blank(rest.back()) || rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    // A query, or the word alone, asks the board and sets nothing.
    if (rest.empty() || rest.front() == '?') return std::nullopt;
    LayoutCommand c;
    c.dataStream = word == "SETDS";
    std::size_t digits = rest.front() == '-' || rest.front() == '+' ? 1 : 0;
    // A lone sign has no digits and is invalid. The limit of nine digits keeps std::stoll below
    // from throwing on overflow.
    c.valid = rest.size() > digits && rest.size() - digits <= 9;
    for (std::size_t k = digits; c.valid && k < rest.size(); ++k) c.valid = rest[k] >= '0' && rest[k] <= '9';
    if (c.valid) c.value = std::stoll(std::string(rest));
    return c;
}

// Whether the typed text is the board's "Go" or "Stop" (its first word, in any letter case).
bool HdWindowLogic::startsOrStopsStream(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z'))) ++end;
    // The whole run of letters is compared, so "go 5" matches and "Gone" does not.
    std::string word(text.substr(i, end - i));
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return word == "GO" || word == "STOP";
}

bool HdWindowLogic::send(const std::string& text) {
    // This must come before the layout parse, which returns nullopt for "Go" and "Stop" and would
    // let them through as plain commands.
    if (recording() && startsOrStopsStream(text)) {
        prompter_.info(std::string(kStreamLocked), {}, core::MessageIcon::Exclamation);
        return false;
    }
    const std::optional<LayoutCommand> layout = layoutCommand(text);
    if (!layout) {
        hd_.Send_Command(text);
        return true;
    }
    // 4095 is all twelve field bits set, and 0 would be a stream without fields. The range test
    // also makes the later cast to int16 lossless.
    const long long low = layout->dataStream ? 1 : 0;
    const long long high = layout->dataStream ? 4095 : 14;
    if (!layout->valid || layout->value < low || layout->value > high) {
        prompter_.info(std::string(layout->dataStream ? kBadDataStream : kBadStat), {},
                       core::MessageIcon::Exclamation);
        return false;
    }
    if (recording()) {
        prompter_.info(std::string(kLayoutLocked), {}, core::MessageIcon::Exclamation);
        return false;
    }
    auto n = static_cast<std::int16_t>(layout->value);
    // Going through sendDataStream gives a typed word the same no-integrator notice as the boxes.
    return layout->dataStream ? sendDataStream(n) : hd_.Set_Stat(n);
}

void HdWindowLogic::toggleHighVoltage() {
    float volts = hvOn_ ? 0.0f : 600.0f;
    hd_.Set_HV(0, volts);
    // The flag starts false, so the first call asks for 600 V. It follows the requests made here,
    // not a reading from the board.
    hvOn_ = !hvOn_;
}

float HdWindowLogic::depthControlVoltage(std::string_view text) {
    return static_cast<float>(core::leadingNumber(text));
}

void HdWindowLogic::applyDepthControlVoltage(::cRYN_Depth& depth, std::string_view text) {
    depth.setRefVolt_HD(depthControlVoltage(text));
}

}  // namespace instruments
