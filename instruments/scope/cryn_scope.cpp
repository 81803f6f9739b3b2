/*
 * Drives an oscilloscope by text commands over a VISA session. Init opens the link, checks the
 * identity, derives the unit name, sets StatusOK_ and then runs Tek_Default for the standard
 * set-up. The small set-up operations send nothing while StatusOK_ is false, whereas Tek_Default
 * and PhosphMode write without that check. Commands pass through WriteCmd and queries through
 * QueryString, which both hand a failed status to ReportError for display. The last vertical scale
 * and horizontal delay are remembered here for later use.
 */
#include "instruments/scope/cryn_scope.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/number_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "instruments/scope/scope_clock.h"

namespace instruments {

using io::ViStatus;
namespace visa = io::visa;

namespace {

constexpr const char* kCrLf = "\r\n";

// Strips spaces only; NULs, tabs and line ends stay. A text of nothing but spaces gives an empty
// string.
std::string trimSpaces(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string hexStatus(ViStatus status) {
    char buf[16];
    // The cast prints a negative status as its 32-bit pattern, at most eight digits, so VISA's
    // "resource not found" reads BFFF0011.
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(status));
    return buf;
}

}  // namespace

void declareScopeControls(core::Settings& settings) {
    settings.declare(kScopeSettingsSection, 0, kScopeResourceName, -1, kScopeDefaultResource);
}

std::string scopeNumber(float value) {
    return core::formatGeneral(value);
}

std::string safeUnitName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // isalnum is undefined for negative char values, hence the unsigned copy; the test against
        // 128 keeps locale letters out of the name.
        const auto u = static_cast<unsigned char>(c);
        if (u < 128 && (std::isalnum(u) || c == '-' || c == '_')) out += c;
        // Caps the name at 64 characters, counting only those that were kept.
        if (out.size() == 64) break;
    }
    return out.empty() ? std::string("RYN0000") : out;
}

cRYN_Scope::cRYN_Scope(core::Prompter& prompter, DeviceClock* clock)
    : prompter_(prompter), clock_(clock), waveYScale_([] { return 5; }) {
    // Without a clock from the caller the object makes and owns one, so clock_ is never null after
    // construction.
    if (!clock_) {
        ownClock_ = std::make_unique<SystemDeviceClock>();
        clock_ = ownClock_.get();
    }
}

cRYN_Scope::~cRYN_Scope() = default;

void cRYN_Scope::setClock(DeviceClock* clock) {
    if (clock) {
        clock_ = clock;
        return;
    }
    // An own clock made earlier is kept while an outside one is in use, and is taken up again
    // here.
    if (!ownClock_) ownClock_ = std::make_unique<SystemDeviceClock>();
    clock_ = ownClock_.get();
}

// ---------------------------------------------------------------- private I/O

void cRYN_Scope::ReportError(ViStatus status, const std::string& procedure, int position) {
    // A timer or socket handler that ran while this link waited for a reply was
    // refused the link so the replies could not interleave; it gets no value, and no message.
    if (status == visa::kErrorResourceLocked) return;
    const std::string description = trimSpaces(io::VisaSession::statusDescription(status));
    std::string text;
    if (status == visa::kErrorResourceNotFound) {
        text =
            std::string("Scope not found.") + kCrLf + "Scope err: " + hexStatus(status) + kCrLf + description;
    } else {
        text = "Scope err: " + hexStatus(status) + kCrLf + description;
        if (!procedure.empty()) text += " in " + procedure;
        // Position 0 stands for "not given" and is left out of the message.
        if (position != 0) text += "-" + std::to_string(position);
    }
    prompter_.info(text, {}, core::MessageIcon::None);
}

bool cRYN_Scope::WriteCmd(const std::string& command) {
    std::string bytes = command;
    // The terminating NUL is part of the string's length, so it is handed to the session with the
    // command.
    bytes.push_back('\0');
    const ViStatus status = session_.write(bytes);
    if (status < 0) {
        ReportError(status);
        return false;
    }
    return true;
}

// Sends the command and reads up to 256 bytes of reply. The reply is laid over a field of NULs and
// only spaces are trimmed, so padding can follow a short reply; callers search or parse the text
// from the front. A failed read is reported and gives an empty string.
std::string cRYN_Scope::QueryString(const std::string& command) {
    WriteCmd(command);
    std::string reply;
    const ViStatus status = session_.read(256, reply);
    if (status < 0) {
        ReportError(status);
        return {};
    }
    std::string buffer(256, '\0');
    buffer.replace(0, std::min<std::size_t>(reply.size(), 256), reply.substr(0, 256));
    return trimSpaces(buffer);
}

std::int32_t cRYN_Scope::QueryLong(const std::string& command) {
    const double v = core::leadingNumber(QueryString(command));
    // Written as a negated comparison so that NaN fails it too. NaN and values beyond the 32-bit
    // range give 0 instead of an undefined conversion.
    if (!(std::fabs(v) < 2147483647.0)) return 0;
    return static_cast<std::int32_t>(std::nearbyint(v));
}

float cRYN_Scope::QuerySingle(const std::string& command) {
    return static_cast<float>(core::leadingNumber(QueryString(command)));
}

void cRYN_Scope::FlushWriteDiscardRead() {
    const ViStatus status = session_.flush(visa::kWriteBuf | visa::kReadBufDiscard);
    if (status < 0) ReportError(status);
}

void cRYN_Scope::FlushRead() {
    const ViStatus status = session_.flush(visa::kReadBuf);
    if (status < 0) ReportError(status);
}

// ---------------------------------------------------------------- link

void cRYN_Scope::Init(std::string& resource) {
    // Vertical scales in V per division, in 1-2-5 steps from 1 mV to 1 V.
    VertScaleTable_ = {0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f};
    session_.close();

    ViStatus status = session_.open(resource);
    if (status < 0) {
        // The LAN resource and the GPIB-gateway resource of one host stand in for each other.
        const std::optional<io::VisaResource> r = io::VisaResource::parse(resource);
        if (r && r->kind == io::VisaResource::Kind::Instr) {
            // An address that parses to device inst0 without spelling it out is retried as
            // gpib0,2, and gpib0,2 is retried as the plain form. Any other resource is simply
            // opened a second time unchanged.
            if (r->device == "inst0" && resource.find("::inst0::") == std::string::npos)
                resource = "TCPIP::" + r->host + "::gpib0,2::INSTR";
            else if (r->device == "gpib0,2")
                resource = "TCPIP::" + r->host + "::INSTR";
        }
        status = session_.open(resource);
    }
    ScopeAddress_ = resource;
    if (status < 0) {
        ReportError(status);
        return;
    }

    // Clears the status and masks its events during set-up; Tek_Default enables them again at the
    // end of its command list.
    for (const char* cmd : {":DESE 0", "*ESE 0", "*SRE 0", "*CLS", "CLEARM"}) WriteCmd(cmd);
    WriteCmd(":MESS:BOX 50,200,500,250;SHOW \"RYN comm established, loading default settings...\";STATE ON");
    // Pushes out pending commands and drops unread input, so that the identity query below does
    // not pick up an older reply.
    FlushWriteDiscardRead();
    FlushRead();

    const std::string identity = QueryString("*IDN?");
    // An identity reply consists of comma-separated fields, so a text without a comma is not a
    // valid answer.
    if (identity.find(',') == std::string::npos) {
        prompter_.info("Err: 9  Line: 0 of cRYN_Scope:Init)", {}, core::MessageIcon::None);
        return;
    }

    std::string name = QueryString(":ETHER:NAME?");
    if (name.size() < 5) {
        name = ":RYN0000:*";
        prompter_.info("Set scope name on scope (utility > system i/o > ethernet setting", {},
                       core::MessageIcon::None);
    }
    const std::size_t lastDigit = name.find_last_of("0123456789");
    // Drops the first character and everything after the last digit: in ":RYN0000:*" the last
    // digit is at index 7, and substr(1, 7) gives "RYN0000". A name without digits goes on whole.
    if (lastDigit != std::string::npos) name = lastDigit >= 1 ? name.substr(1, lastDigit) : std::string();
    // The name becomes the unit name of every log header and names the catalogue file.
    ScopeName_ = safeUnitName(name);

    // Must come before Tek_Default, whose calls to Tek_VertScale, Tek_Average and the like do
    // nothing while this is false.
    StatusOK_ = true;
    Tek_Default();
}

void cRYN_Scope::Tek_Default() {
    const QDateTime now = clock_->now();
    WriteCmd(":DATE \"" + now.date().toString("yyyy-MM-dd").toStdString() + "\"");
    WriteCmd(":TIME \"" + now.time().toString("HH:mm:ss").toStdString() + "\"");
    WriteCmd(":SELECT:CH1 OFF;CH2 ON;REF1 OFF; REF2 OFF; REF3 OFF; REF4 OFF; MATH OFF");
    WriteCmd(":SELECT:CONTROL CH2");
    WriteCmd(":CH1:BAN FUL;COUP DC;DESK 0;IMP MEG;INV OFF;OFFS 0;POS -3.5;SCA 0.05;YUNIT \"V\"");
    WriteCmd(":CH2:BAN FUL;COUP DC;DESK 0;IMP FIF;INV ON;OFFS 0;POS -3.5;YUNIT \"V\"");
    VertPos_ = -3.5f;
    VertScale_ = 0.05f;
    // The CH2 line above carries no scale; it is sent here, which also keeps VertScale_ in step.
    Tek_VertScale("CH2", VertScale_);
    // Sent in this order, one write per entry. Of the 500-point record, points 1 to 400 are
    // selected for transfer at two bytes each. The last three entries enable event reporting, with
    // *ESE 1 letting operation-complete through.
    for (const char* cmd : {
             ":CURS:FUNC OFF;",
             ":DATA:ENC RIB;SOU CH2;STAR 1;STOP 400;WID 2",
             ":DIS:FORM YT;GRA GRI;PERS 0.05;CLOCK 1",
             ":DIS:INTENSIT:BACKL HIGH;WAVE 100",
             ":DIS:STY:DOT OFF",
             ":DIS:COL:PALE:REG NORM",
             ":DISPLAY:XY:MODE OFF;YCHANNEL CH2;YREF OFF",
             ":HEAD OFF",
             ":HORIZONTAL:RESOLUTION LOW;TRIGGER:POSITION 0.0E0",
             ":HOR:DEL:STATE ON",
             ":HOR:MAI:SCA 40E-9",
             ":HOR:RECORDL 500",
             ":HOR:DEL:TIM 600E-9",
             ":MEASUREMENT:MEAS1:TYPE FREQUENCY;SOURCE1 CH1;STATE 0",
             ":MEASUREMENT:MEAS2:TYPE PK2PK;SOURCE1 CH1;STATE 0",
             ":MEASUREMENT:MEAS3:TYPE FREQUENCY;SOURCE1 CH1;STATE 0",
             ":MEASUREMENT:MEAS4:TYPE FREQUENCY;SOURCE1 CH1;STATE 0",
             ":MEASUREMENT:IMMED:TYPE PERIOD;SOURCE1 CH1",
             ":MEASUREMENT:GATING OFF;METHOD HISTOGRAM;REFLEVEL:METHOD PERCENT;ABSOLUTE:HIGH 0.0E0;LOW "
             "0.0E0;MID 0.0E0",
             ":MEASUREMENT:REFLEVEL:PERCENT:HIGH 9.0E1;LOW 1.0E1;MID 5.0E1",
             ":CURSOR:FUNCTION OFF",
             ":CURSOR: mode TRACK",
             ":CURSOR:VBARS:UNITS \"s\";POSITION1 5.336E-7;POSITION2 6.536E-7;SELECT CURSOR1",
             ":CURSOR:HBARS:POSITION1 2.35E-1;POSITION2 3.48E-1;SELECT CURSOR1;UNITS \"V\"",
             ":ZOOm:STATE 0;HORIZONTAL:SCALE 2.0E-7;POSITION 5.0E1",
             ":TRIGGER:A:MODE NORMAL;TYPE EDGE;HOLDOFF:TIME 2.508E-7",
             ":TRIGGER:A:EDGE:SOURCE CH1;COUPLING DC;SLOPE RISE",
             ":TRIGGER:A:COMMUNICATION:STANDARD DS0SINGLE",
             ":TRIGGER:A:VIDEO:STANDARD NTSC;SOURCE CH1;FIELD ALLLINES",
             ":TRIGGER:A:LEVEL 6.75E-2",
             ":TRIGGER:B:STATE 0;BY TIME;EVENTS:COUNT 1",
             ":TRIGGER:B:TIME 1.32E-8;LEVEL 1.0E-3;EDGE:SOURCE CH2;COUPLING DC;SLOPE RISE",
             ":DESE 1",
             "*ESE 1",
             "*SRE 255",
         })
        WriteCmd(cmd);
    Tek_Lock(false);
    // A variable is needed because Tek_Average writes the rounded count back; 64 is a power of two
    // and stays as it is.
    std::int32_t averages = 64;
    Tek_Average(averages);
    Tek_Trig50Percent(true);
    Tek_StopAfter(false);
    Tek_State_Run();
}

void cRYN_Scope::Tek_Close() {
    session_.close();
}

// ---------------------------------------------------------------- set-up operations

void cRYN_Scope::Tek_Average(std::int32_t& count) {
    if (!StatusOK_) return;
    std::int32_t rounded = 512;
    for (int k = 1; k <= 9; ++k) {
        if ((1 << k) >= count) {
            rounded = 1 << k;
            break;
        }
    }
    count = rounded;
    WriteCmd(":ACQ:MOD AVE;NUMAV " + std::to_string(count));
}

void cRYN_Scope::Tek_Trig50Percent(bool quiet) {
    if (!StatusOK_) return;
    WriteCmd(":TRIG:A:SETL");
    // The level is read back after the instrument has set it, and anything under 0.03 V is raised
    // to 0.03 V. quiet suppresses only the message, not the correction.
    const float level = QuerySingle(":TRIG:A:LEV?");
    if (level < 0.03f) {
        WriteCmd(":TRIG:A:LEV 0.03");
        if (!quiet)
            prompter_.info("Trigger level is very low or not present. Forced to 30mV. Investigate problem.",
                           {}, core::MessageIcon::None);
    }
}

void cRYN_Scope::Tek_State_Run() {
    if (StatusOK_) WriteCmd(":ACQ:STATE RUN");
}

std::int32_t cRYN_Scope::Tek_NumAcq_Get() {
    return StatusOK_ ? QueryLong("ACQ:NUMAC?") : 0;
}

void cRYN_Scope::Tek_StopAfter(bool single) {
    if (StatusOK_) WriteCmd(single ? ":ACQ:STOPA SEQ" : ":ACQ:STOPA RUNST");
}

void cRYN_Scope::Tek_DelayTime(float& time, bool query) {
    if (!StatusOK_) return;
    // With query set, the instrument's own delay replaces the argument and is then written back;
    // either way HorizontalDelay_ ends up equal to time.
    if (query) time = QuerySingle("HORizontal:DELay:TIMe?");
    WriteCmd(":HOR:DEL:TIM " + scopeNumber(time));
    HorizontalDelay_ = time;
}

void cRYN_Scope::Tek_SaveWaveInternal(const std::string& source, const std::string& reference) {
    if (StatusOK_) WriteCmd(":SAV:WAVE " + source + "," + reference);
}

void cRYN_Scope::Tek_MessageClear() {
    if (StatusOK_) WriteCmd(":MESS:CLEAR;STATE OFF");
}

void cRYN_Scope::Tek_Lock(bool lock) {
    if (StatusOK_) WriteCmd(lock ? "LOC ALL" : "LOC NON");
}

void cRYN_Scope::Tek_DataSource(const std::string& channel) {
    if (StatusOK_) WriteCmd(":DATA:SOU " + channel);
}

void cRYN_Scope::Tek_VertScale(const std::string& channel, float value) {
    if (!StatusOK_) return;
    WriteCmd(":" + channel + ":SCA " + scopeNumber(value));
    VertScale_ = value;
}

void cRYN_Scope::Tek_ChOn(const std::string& channel, bool on) {
    if (StatusOK_) WriteCmd(":SELECT:" + channel + (on ? " ON" : " OFF"));
}

void cRYN_Scope::Tek_ChControl(const std::string& channel) {
    if (!StatusOK_) return;
    Tek_ChOn(channel, true);
    WriteCmd(":SELECT:CONTRO " + channel);
}

void cRYN_Scope::Tek_TriggerView() {
    if (!StatusOK_) return;
    // Read from the instrument before anything changes, so that the last step can put the same
    // delay back.
    float saved = QuerySingle("HORizontal:DELay:TIMe?");
    Tek_ChControl("CH1");
    Tek_VertScale("CH1", 0.1f);
    float zero = 0.0f;
    Tek_DelayTime(zero, false);
    prompter_.info("Displaying trigger channel. Ok to exit this mode", {}, core::MessageIcon::None);
    // CH2 gets control again before CH1 is switched off.
    Tek_ChControl("CH2");
    Tek_ChOn("CH1", false);
    Tek_DelayTime(saved, false);
}

// Switches CH2 impedance, time base and delay between a slow setting (200 us per division) and the
// fast one (40 ns per division). HorizontalDelay_ is left alone on the way in, so leaving the mode
// can send the delay that Tek_DelayTime remembered.
void cRYN_Scope::PhosphMode(bool on) {
    if (on) {
        WriteCmd(":CH2:IMP MEG");
        WriteCmd(":HOR:MAI:SCA 200E-6");
        WriteCmd(":HOR:DEL:TIM 792E-6");
    } else {
        WriteCmd(":CH2:IMP FIF");
        WriteCmd(":HOR:MAI:SCA 40E-9");
        WriteCmd(":HOR:DEL:TIM " + scopeNumber(HorizontalDelay_));
    }
}

// Replaces the curve with a flat line of zeros, without using the link.
void cRYN_Scope::FakeWave() {
    resizeWaveform();
}

void cRYN_Scope::resizeWaveform() {
    // One element more than the record length makes RecordLength_ itself a valid index: 500 points
    // give indices 0 to 500. A negative length gives an empty curve.
    Waveform_.assign(RecordLength_ >= 0 ? static_cast<std::size_t>(RecordLength_) + 1 : 0, 0.0f);
}

}  // namespace instruments
