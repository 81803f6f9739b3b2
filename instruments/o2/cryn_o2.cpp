/*
 * Receives an oxygen sensor's replies over a serial line and turns them into readings, a decay
 * curve and a display colour. O2_Init() opens the port; from then on each arrival runs through
 * onComm() and feed(), which cuts the bytes into lines, and O2_Parse(), which stores the values in
 * the _Temp_ members and leads to NewReading. O2_Capture() copies those members into the current
 * reading and derives the waveform and colour from it. Replies that come in between therefore do
 * not alter a captured reading.
 */
#include "instruments/o2/cryn_o2.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "core/settings.h"
#include "instruments/io/serial_port.h"

namespace {

// The rest of a field as a single-precision number: optional spaces, an optional sign, digits with
// an optional point and exponent. Anything else (hexadecimal, "inf", "nan", a bare sign, trailing
// text) or a value beyond the single range is not a number.
std::optional<float> FieldValue(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sign is already removed, so a second sign or a space after it is refused here. The test
    // also keeps out "inf" and "nan", which from_chars would accept.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::general);
    // "0x10" is read as 0 up to the "x"; the unread rest makes it fail.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(negative ? -value : value);
}

// Rounded half to even; nullopt when the result lies outside [lo, hi].
std::optional<double> roundedIn(float value, double lo, double hi) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limits are compared as doubles
    // before any cast: a field of 2147483647 becomes 2147483648 as a float and is refused instead
    // of overflowing the int32.
    const double r = std::nearbyint(static_cast<double>(value));
    if (r < lo || r > hi) return std::nullopt;
    return r;
}

}  // namespace

cRYN_O2::cRYN_O2(core::Settings* settings, QObject* parent)
    : QObject(parent), settings_(settings), port_(std::make_unique<io::SerialPort>()) {
    // settings may be null; O2_Init() then uses the built-in port number and line settings.
    if (settings_ != nullptr) declareControls(*settings_);
    // With the threshold at 0 the port would raise no receive events and onComm() would not run.
    port_->setRThreshold(1);
    connect(port_.get(), &io::SerialPort::comm, this, &cRYN_O2::onComm);
}

cRYN_O2::~cRYN_O2() = default;

void cRYN_O2::declareControls(core::Settings& settings) {
    settings.declareDefault(kSection, 1, kPortKey, -1, kDefaultPort);
    settings.declareDefault(kSection, 2, kSettingsKey, -1, kDefaultLineSettings);
}

bool cRYN_O2::O2_Init() {
    lastError_.clear();
    // A part of a line left from an earlier connection would otherwise be joined to the first
    // reply of the new one.
    line_.clear();
    dropping_ = false;
    int number = std::stoi(kDefaultPort);
    QString lineSettings = QString::fromLatin1(kDefaultLineSettings);
    if (settings_ != nullptr) {
        number = settings_->integer(kSection, kPortKey, number);
        const std::string text = settings_->text(kSection, kSettingsKey);
        if (!text.empty()) lineSettings = QString::fromStdString(text);
    }
    // Must come first, because setCommPort() refuses a change while the port is open. A refused
    // number or settings text therefore leaves the port closed.
    port_->setPortOpen(false);
    if (!port_->setCommPort(number)) {
        lastError_ = "the oxygen sensor's port number " + std::to_string(number) + " is not valid";
        return false;
    }
    if (!port_->setSettings(lineSettings)) {
        lastError_ = "the oxygen sensor's line settings \"" + lineSettings.toStdString() + "\" are not valid";
        return false;
    }
    if (!port_->setPortOpen(true)) {
        lastError_ = "the oxygen sensor's port " + port_->deviceName().toStdString() +
                     " cannot be opened: " + port_->lastError().toStdString();
        return false;
    }
    port_->clearInput();
    return true;
}

void cRYN_O2::onComm() {
    if (port_->commEvent() != io::SerialPort::comEvReceive) return;
    feed(port_->input());
}

// line_ and dropping_ persist between calls, so a reply may be split anywhere: "A10;P2" followed
// by "50\r\n" gives the one reply "A10;P250". The "\n" after "\r" then ends an empty line, which
// is skipped.
void cRYN_O2::feed(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            if (!dropping_ && !line_.isEmpty()) {
                const std::string reply = line_.toStdString();
                // The reply is copied and line_ emptied before the signal, so a slot that leads
                // back into feed() starts with an empty line.
                line_.clear();
                if (O2_Parse(reply)) {
                    gO2NewReading = true;
                    emit NewReading();
                }
            }
            line_.clear();
            dropping_ = false;
            continue;
        }
        if (dropping_) continue;
        if (line_.size() >= kMaxReplyLength) {
            // No line end in sight: what came so far is not a reply.
            line_.clear();
            // Skips the rest of the overlong line up to its end, so that its tail is not parsed as
            // a reply of its own.
            dropping_ = true;
            continue;
        }
        line_.append(c);
    }
}

// Fields are separated by ";" and begin with a letter; P, T and O arrive in hundredths.
// "A1200;P350;T2512;O2095;E0" gives amplitude 1200, phase 3.5, temperature 25.12, oxygen 20.95 and
// error 0. Empty fields and other letters are skipped, and a repeated letter keeps its last value.
bool cRYN_O2::O2_Parse(const std::string& reply) {
    // Everything is checked before anything is stored, so a bad field leaves the last reply whole.
    std::optional<std::int32_t> amplitude;
    std::optional<float> phase, temperature, oxygen;
    std::optional<std::int16_t> error;
    std::string_view rest(reply);
    for (;;) {
        const std::size_t cut = rest.find(';');
        const std::string_view field = rest.substr(0, cut);
        if (!field.empty()) {
            const char letter = field.front();
            if (letter == 'A' || letter == 'P' || letter == 'T' || letter == 'O' || letter == 'E') {
                const std::optional<float> v = FieldValue(field.substr(1));
                if (!v) return false;
                switch (letter) {
                    case 'A': {
                        const auto r = roundedIn(*v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max());
                        if (!r) return false;
                        amplitude = static_cast<std::int32_t>(*r);
                        break;
                    }
                    case 'E': {
                        const auto r = roundedIn(*v, std::numeric_limits<std::int16_t>::min(),
                                                 std::numeric_limits<std::int16_t>::max());
                        if (!r) return false;
                        error = static_cast<std::int16_t>(*r);
                        break;
                    }
                    case 'P':
                        phase = static_cast<float>(static_cast<double>(*v) / 100.0);
                        break;
                    case 'T':
                        temperature = static_cast<float>(static_cast<double>(*v) / 100.0);
                        break;
                    default:
                        oxygen = static_cast<float>(static_cast<double>(*v) / 100.0);
                        break;
                }
            }
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    // A line without a single known field is not a reading. With at least one, the fields that are
    // absent keep their values from earlier replies.
    if (!amplitude && !phase && !temperature && !oxygen && !error) return false;
    if (amplitude) Amplitude_Temp_ = *amplitude;
    if (phase) Phase_Temp_ = *phase;
    if (temperature) Temperature_Temp_ = *temperature;
    if (oxygen) Oxygen_Temp_ = *oxygen;
    if (error) Error_Temp_ = *error;
    return true;
}

void cRYN_O2::O2_Capture() {
    Amplitude_ = Amplitude_Temp_;
    Phase_ = Phase_Temp_;
    Temperature_ = Temperature_Temp_;
    Oxygen_ = Oxygen_Temp_;
    Error_ = Error_Temp_;
    // Must follow the copies, as the curve is computed from Amplitude_ and Phase_.
    O2_MakeWaveform();
    WaveColor_ = O2toColor(Oxygen_);
}

void cRYN_O2::O2_MakeWaveform() {
    // A phase of 0 (no reply yet, or "P0") would divide by zero: it traces like a negative phase.
    float p = Phase_;
    // Written as a negated comparison so that a NaN is replaced as well.
    if (!(p > 0.0f)) p = 1.0f;
    const int points = WavePoints_ < 0 ? 0 : WavePoints_;
    // One sample more than WavePoints_, so index 0 exists even for a count of 0 or less. Sample 0
    // is the amplitude itself; with amplitude 1000 and phase 3.5, sample 7 is 1000 * exp(-2),
    // about 135.3.
    Waveform_.assign(static_cast<std::size_t>(points) + 1, 0.0f);
    for (int i = 0; i <= points; ++i)
        Waveform_[static_cast<std::size_t>(i)] =
            static_cast<float>(static_cast<double>(Amplitude_) * std::exp(-static_cast<double>(i) / p));
}

// Each component rises in steps of 1/16, stays at 1 and falls again, with the ranges shifted
// against each other. Component 0 is 1/16 at row 24, 1 from row 39 to 55 and 0.5 at row 63.
float cRYN_O2::colorTable(int component, int row) {
    const float i = static_cast<float>(row);
    float v = 0.0f;
    switch (component) {
        case 0:
            if (row <= 23) v = 0.0f;
            else if (row <= 38) v = (i - 23.0f) / 16.0f;
            else if (row <= 55) v = 1.0f;
            else v = 1.0f - (i - 55.0f) / 16.0f;
            break;
        case 1:
            if (row <= 7) v = 0.0f;
            else if (row <= 22) v = (i - 7.0f) / 16.0f;
            else if (row <= 39) v = 1.0f;
            else v = 1.0f - (i - 39.0f) / 16.0f;
            break;
        default:
            if (row <= 6) v = (i + 9.0f) / 16.0f;
            else if (row <= 23) v = 1.0f;
            else v = 1.0f - (i - 23.0f) / 16.0f;
            break;
    }
    // The falling ramps run below zero: component 2 at row 63 is 1 - 40/16 = -1.5 and becomes 0.
    return v < 0.0f ? 0.0f : v;
}

void cRYN_O2::BuildColorTable() {
    ColorTable_.assign(3, {});
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 64; ++row) ColorTable_[static_cast<std::size_t>(c)][static_cast<std::size_t>(row)] =
            colorTable(c, row);
}

std::int32_t cRYN_O2::O2toColor(float oxygen) {
    // The table is built on first use and then kept.
    if (ColorTable_.empty()) BuildColorTable();
    float r = oxygen / 25.0f;
    // Catches NaN as well as negative values; with the upper limit below it keeps the row within
    // 0..63.
    if (!(r >= 0.0f)) r = 0.0f;
    if (r > 1.0f) r = 1.0f;
    const auto row = static_cast<std::size_t>(std::nearbyint(63.0 * static_cast<double>(r)));
    auto component = [&](int c) {
        return static_cast<std::int32_t>(
            std::nearbyint(static_cast<double>(ColorTable_[static_cast<std::size_t>(c)][row]) * 255.0));
    };
    // Component 0 goes into the lowest byte. Oxygen 20.95 gives row 53 with components 255, 32 and
    // 0, so the result is 255 + 256 * 32 = 8447.
    return component(0) + 256 * component(1) + 65536 * component(2);
}
