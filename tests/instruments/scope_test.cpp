// Oscilloscope driver against the simulator on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "core/scripted_prompter.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/scope/scope_clock.h"
#include "sim/scope_sim.h"
#include "support/scoped_locale.h"

using instruments::cRYN_Scope;

namespace {

// A clock that only moves when the driver pauses.
class FakeClock : public instruments::ScopeClock {
  public:
    explicit FakeClock(QDateTime start) : t(std::move(start)) {}
    QDateTime now() override { return t; }
    // Time jumps by the full pause without any real waiting, so a fifteen-second time-out passes
    // quickly. The pending Qt events must still be handled here, or timers and socket traffic in
    // this thread would stand still while the driver polls.
    void pause(int ms) override {
        t = t.addMSecs(ms);
        QCoreApplication::processEvents();
    }
    // Public so that a test can move the start time, for example to just before midnight.
    QDateTime t;
};

// The order of the members matters: scope holds on to prompter and clock, so it is declared last,
// built after them and destroyed before them.
struct ScopeFixture {
    sim::ScopeSim sim;
    core::ScriptedPrompter prompter;
    // This fixed start shows up in the setup commands as :DATE "2026-12-13" and :TIME "18:59:07",
    // which makes the whole command list comparable.
    FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(18, 59, 7))};
    cRYN_Scope scope{prompter, &clock};

    // Brings the link up and then forgets what that produced, so a test sees just its own commands
    // and messages. settle comes before clearLog so that late setup commands do not land in the
    // emptied log. A failed ASSERT_TRUE leaves this function but not the calling test.
    void init() {
        std::string resource = sim.resource();
        scope.Init(resource);
        ASSERT_TRUE(scope.StatusOK());
        sim.settle();
        sim.clearLog();
        prompter.clear();
    }
    std::vector<std::string> commandsAfter(const std::string& first) const {
        const auto all = sim.commands();
        auto it = std::find(all.begin(), all.end(), first);
        return it == all.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, all.end());
    }
};

// Keeps the commands that set the channel 2 scale. rfind with position 0 is a prefix test, and the
// blank at the end of the prefix keeps a query such as ":CH2:SCA?" out.
std::vector<std::string> scaleCommands(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (c.rfind(":CH2:SCA ", 0) == 0) out.push_back(c);
    return out;
}

}  // namespace

TEST(Scope, InitSendsIdentityNameAndStandardSetupInOrder) {
    ScopeFixture f;
    // Init takes the resource by reference and may replace it, so it needs a variable of its own.
    std::string resource = f.sim.resource();
    f.scope.Init(resource);

    EXPECT_TRUE(f.scope.StatusOK());
    EXPECT_EQ(f.scope.ScopeAddress(), resource);
    EXPECT_EQ(f.scope.ScopeName(), "LIFUNIT42");
    EXPECT_TRUE(f.prompter.records().empty());
    const std::vector<std::string> golden = {
        ":DESE 0",
        "*ESE 0",
        "*SRE 0",
        "*CLS",
        "CLEARM",
        ":MESS:BOX 50,200,500,250;SHOW \"RYN comm established, loading default settings...\";STATE ON",
        "*IDN?",
        ":ETHER:NAME?",
        ":DATE \"2026-12-13\"",
        ":TIME \"18:59:07\"",
        ":SELECT:CH1 OFF;CH2 ON;REF1 OFF; REF2 OFF; REF3 OFF; REF4 OFF; MATH OFF",
        ":SELECT:CONTROL CH2",
        ":CH1:BAN FUL;COUP DC;DESK 0;IMP MEG;INV OFF;OFFS 0;POS -3.5;SCA 0.05;YUNIT \"V\"",
        ":CH2:BAN FUL;COUP DC;DESK 0;IMP FIF;INV ON;OFFS 0;POS -3.5;YUNIT \"V\"",
        ":CH2:SCA 0.05",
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
        ":MEASUREMENT:GATING OFF;METHOD HISTOGRAM;REFLEVEL:METHOD PERCENT;ABSOLUTE:HIGH 0.0E0;LOW 0.0E0;MID "
        "0.0E0",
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
        "LOC NON",
        ":ACQ:MOD AVE;NUMAV 64",
        ":TRIG:A:SETL",
        ":TRIG:A:LEV?",
        ":ACQ:STOPA RUNST",
        ":ACQ:STATE RUN",
    };
    f.sim.settle();
    const auto sent = f.sim.commands();
    EXPECT_EQ(sent.size(), golden.size());
    // The loop stops at the shorter list, so when the lengths differ the common part is still
    // compared and the first differing index is printed.
    for (std::size_t i = 0; i < std::min(sent.size(), golden.size()); ++i) EXPECT_EQ(sent[i], golden[i]) << i;
    // Every command goes out with its zero byte.
    for (const auto& m : f.sim.messages()) EXPECT_EQ(m.back(), '\0') << m;
}

TEST(Scope, UnitNameIsDerivedFromTheNetworkNameAndMadeSafe) {
    struct Case {
        std::string reply;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"\"UNIT42\"\n", "UNIT42"},
        {"AB12CD\n", "B12"},
        {"\"LIFSCOPE\"\n", "LIFSCOPE"},  // no digit: whole reply, trailing bytes dropped
        {"\"../a b;c\\7\"\n", "abc7"},   // path and separator characters never reach the unit name
    };
    // The expected names follow one pattern: the first character, normally the opening quote, is
    // dropped, and the name ends at the last digit. "AB12CD" therefore loses its A as well as the
    // CD and gives "B12". The characters that are unfit for a name are then left out, so ../a
    // b;c\7 becomes abc7.
    for (const auto& c : cases) {
        ScopeFixture f;
        f.sim.etherNameReply = c.reply;
        std::string resource = f.sim.resource();
        f.scope.Init(resource);
        EXPECT_EQ(f.scope.ScopeName(), c.name) << c.reply;
        EXPECT_TRUE(f.prompter.records().empty());
    }

    ScopeFixture f;
    f.sim.answerEtherName = false;
    // The name query gets no answer in this part, so the time-out is cut to 200 ms to keep the
    // wait short.
    f.scope.setIoTimeoutMs(200);
    std::string resource = f.sim.resource();
    f.scope.Init(resource);
    // A missing name is not fatal: a fallback name is used, the user is told where to set one, and
    // the link stays up. A useless identity, in the next test, does end Init.
    EXPECT_EQ(f.scope.ScopeName(), "RYN0000");
    EXPECT_TRUE(f.prompter.saw("Set scope name on scope (utility > system i/o > ethernet setting"));
    EXPECT_TRUE(f.scope.StatusOK());
}

TEST(Scope, IdentityWithoutFieldsEndsInitWithoutLink) {
    ScopeFixture f;
    // The identity does arrive, so this is no link failure. It has no comma to split at, and Init
    // ends through its error report with the status not OK.
    f.sim.identity = "NOBODY";
    std::string resource = f.sim.resource();
    f.scope.Init(resource);
    EXPECT_FALSE(f.scope.StatusOK());
    EXPECT_EQ(f.prompter.lastMessage(), "Err: 9  Line: 0 of cRYN_Scope:Init)");
}

TEST(Scope, UnreachableResourceIsReportedAndRetried) {
    // Listening on port 0 lets the system choose a free port. Once the probe is closed, that port
    // has no listener and the connection is refused at once instead of running into a time-out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const std::string socketResource = "TCPIP::127.0.0.1::" + std::to_string(probe.serverPort()) + "::SOCKET";
    probe.close();

    core::ScriptedPrompter prompter;
    cRYN_Scope scope(prompter);
    std::string resource = socketResource;
    scope.Init(resource);
    EXPECT_FALSE(scope.StatusOK());
    EXPECT_EQ(resource, socketResource);  // any other resource is retried unchanged
    EXPECT_EQ(scope.ScopeAddress(), socketResource);
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().rfind("Scope not found.\r\nScope err: BFFF0011\r\n", 0), 0u);

    // With no link every guarded operation stays silent and leaves its arguments alone.
    std::int32_t averages = 100;
    // With a link, 100 would be rounded to 128 and written back. Finding 100 unchanged shows that
    // the call returned before the rounding.
    scope.Tek_Average(averages);
    EXPECT_EQ(averages, 100);
    EXPECT_EQ(scope.Tek_Wave_Acq(true, true), cRYN_Scope::kNoCurve);
    EXPECT_FALSE(scope.Tek_Wave_Transfer(false, false));
    EXPECT_EQ(prompter.records().size(), 1u);
}

TEST(Scope, AveragingCountIsRoundedToAPowerOfTwoAndWrittenBack) {
    ScopeFixture f;
    f.init();
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
        {0, 2}, {1, 2}, {2, 2}, {3, 4}, {100, 128}, {256, 256}, {512, 512}, {513, 512}, {1000, 512}};
    // The count is both input and result. Powers of two from 2 to 512 stay as they are, 3 becomes
    // 4 and 100 becomes 128; 0 and 1 are raised to 2, and 513 and 1000 are cut to 512. The single
    // command sent must carry the same number that the caller gets back.
    for (const auto& [in, out] : cases) {
        std::int32_t count = in;
        f.sim.clearLog();
        f.scope.Tek_Average(count);
        f.sim.settle();
        EXPECT_EQ(count, out) << in;
        EXPECT_EQ(f.sim.commands(), std::vector<std::string>{":ACQ:MOD AVE;NUMAV " + std::to_string(out)});
    }
}

TEST(Scope, TriggerLevelBelowThirtyMillivoltsIsForced) {
    ScopeFixture f;
    f.init();
    // Just under the limit of 0.03 V. The driver first lets the scope set the level, then asks for
    // the result, and writes 0.03 because 0.0299 is too low.
    f.sim.triggerLevel = "2.99E-2";
    f.scope.Tek_Trig50Percent(false);
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(),
              (std::vector<std::string>{":TRIG:A:SETL", ":TRIG:A:LEV?", ":TRIG:A:LEV 0.03"}));
    EXPECT_EQ(f.prompter.lastMessage(),
              "Trigger level is very low or not present. Forced to 30mV. Investigate problem.");

    f.sim.clearLog();
    f.prompter.clear();
    // Exactly 30 mV is still accepted, so the comparison must be a strict "less than": no third
    // command and no message follow.
    f.sim.triggerLevel = "3.0E-2";
    f.scope.Tek_Trig50Percent(false);
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(), (std::vector<std::string>{":TRIG:A:SETL", ":TRIG:A:LEV?"}));
    EXPECT_TRUE(f.prompter.records().empty());
}

// Commands and their replies compare in any letter case, also under a Turkish locale
// (where "i" is not "I"), on both sides of the link.
TEST(Scope, SetupCommandsCarryPlainNumbers) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        // The locale is set before the fixture is built, so that driver and simulator both run
        // under it from the first command. The ASSERT on the next line makes a system without the
        // Turkish locale fail here rather than repeat the "C" case unnoticed.
        testsupport::ScopedCaseLocale ctype(locale);
        ASSERT_TRUE(ctype.active()) << locale;
        ScopeFixture f;
        f.init();
        float delay = 0.0f;
        f.scope.Tek_DelayTime(delay, true);  // reads 6.0E-7 and writes it back
        EXPECT_FLOAT_EQ(delay, 6.0e-7f);
        EXPECT_FLOAT_EQ(f.scope.HorizontalDelay(), 6.0e-7f);
        f.scope.Tek_VertScale("CH1", 0.1f);
        EXPECT_FLOAT_EQ(f.scope.VertScale(), 0.1f);
        f.scope.PhosphMode(true);
        // Leaving this mode undoes what entering it changed: channel 2 goes from MEG back to FIF,
        // the time base from 200E-6 back to 40E-9 and the delay from 792E-6 back to 6E-07. The
        // delay is the same value as the 600E-9 of the standard setup, written in the driver's own
        // number form.
        f.scope.PhosphMode(false);
        f.scope.Tek_SaveWaveInternal("CH2", "REF3");
        f.sim.settle();
        EXPECT_EQ(f.sim.commands(),
                  (std::vector<std::string>{"HORizontal:DELay:TIMe?", ":HOR:DEL:TIM 6E-07", ":CH1:SCA 0.1",
                                            ":CH2:IMP MEG", ":HOR:MAI:SCA 200E-6", ":HOR:DEL:TIM 792E-6",
                                            ":CH2:IMP FIF", ":HOR:MAI:SCA 40E-9", ":HOR:DEL:TIM 6E-07",
                                            ":SAV:WAVE CH2,REF3"}));
    }
}

TEST(Scope, CannedCurveConvertsToGoldenMillivolts) {
    std::ifstream in(std::string(RYN_TEST_DATA_DIR) + "/scope_curve_golden.txt");
    ASSERT_TRUE(in.good());
    ScopeFixture f;
    in >> f.sim.yZero >> f.sim.yOff >> f.sim.yMult;
    std::vector<std::int16_t> raw;
    std::vector<float> golden;
    int r;
    double mv;
    // After the three scaling values the file holds pairs of raw reading and expected millivolts.
    // Reading stops at the end or at the first malformed pair; the size check after the loop
    // catches a file that broke off early.
    while (in >> r >> mv) {
        raw.push_back(static_cast<std::int16_t>(r));
        golden.push_back(static_cast<float>(mv));
    }
    ASSERT_EQ(raw.size(), 400u);
    f.sim.curve = raw;
    f.init();
    f.scope.Tek_Wave_Info();
    // The record length is stop minus start, here 400 - 1 = 399, while the waveform has one point
    // more: both ends count.
    EXPECT_EQ(f.scope.RecordLength(), 399);
    EXPECT_FLOAT_EQ(f.scope.Wave_DeltaX(), 4.0e-10f);
    f.sim.clearLog();

    ASSERT_TRUE(f.scope.Tek_Wave_Transfer(true, false));
    f.sim.settle();
    // The three scaling values are asked for after the curve, within the same transfer, so they
    // are not left over from an earlier vertical scale.
    EXPECT_EQ(f.sim.commands(), (std::vector<std::string>{"Curve?", "WFMPRE:YZERO?", "WFMPRE:YOFF?",
                                                          "WFMPRE:YMULT?", ":ACQ:STATE RUN"}));
    EXPECT_EQ(f.sim.messages().front(), "Curve?");  // the curve query goes without the zero byte
    const std::vector<float> w = f.scope.Waveform();
    ASSERT_EQ(w.size(), 400u);
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_FLOAT_EQ(w[i], golden[i]) << "point " << i;
    // The tail falls off geometrically from point 395.
    EXPECT_EQ(w[396], static_cast<float>(w[395] * 0.8));
    // EXPECT_EQ demands the exact float: the product is formed in double and rounded once. Four
    // steps of 0.8 lead from point 395 to the last one, which ends at about 0.41 of point 395.
    EXPECT_EQ(w[399], static_cast<float>(w[398] * 0.8));
}

TEST(Scope, AutomaticRangingStepsTheVerticalScale) {
    struct Case {
        std::string scale;  // CH2 scale before the transfer
        std::int16_t peak;
        std::int32_t floorMv;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"5.0E-2", -20000, 5, {":CH2:SCA 0.01"}},   // under one division above the line: two finer
        {"5.0E-2", -12000, 5, {":CH2:SCA 0.02"}},   // between one and two divisions: one finer
        {"5.0E-2", 30000, 5, {":CH2:SCA 0.5"}},     // near the top: three coarser, nothing more
        {"5.0E-2", 20000, 5, {":CH2:SCA 0.2"}},     // two coarser
        {"5.0E-1", 30000, 5, {":CH2:SCA 1"}},       // stops at 1 V/div
        {"5.0E-3", -20000, 5, {}},                  // already at the floor
        {"5.0E-3", -20000, 3, {":CH2:SCA 0.001"}},  // a floor matching no step is passed
        {"5.0E-2", 0, 5, {}},                       // well placed: nothing
    };
    // The scales run 1, 2, 5 per decade. The flat line lies at -22938, so the peaks stand 2938,
    // 10938, 52938, 42938 and 22938 counts above it. Two steps finer from 0.05 is 0.01, and three
    // steps coarser is 0.5. The floor stops the descent only where it equals a step: 5 mV holds
    // 0.005, but 3 mV is no step, so the scale goes through 0.002 to 0.001.
    for (const auto& c : cases) {
        ScopeFixture f;
        f.scope.setWaveYScaleSource([&c] { return c.floorMv; });
        // A flat record with one raised point makes the height of the signal exactly the peak of
        // the case.
        f.sim.curve.assign(400, -22938);
        f.sim.curve[200] = c.peak;
        f.init();
        // Init sends :CH2:SCA 0.05 itself, so the starting scale of the case has to be set after
        // it.
        f.sim.ch2Scale = c.scale;
        f.scope.Tek_Wave_Info();
        f.sim.clearLog();
        ASSERT_TRUE(f.scope.Tek_Wave_Transfer(false, true));
        f.sim.settle();
        // One command leads straight to the final scale; the steps passed on the way are not sent.
        EXPECT_EQ(scaleCommands(f.sim.commands()), c.commands) << c.scale << " peak " << c.peak;
    }
}

TEST(Scope, WaitTransfersOnceTheOperationCompletes) {
    ScopeFixture f;
    f.init();
    f.scope.Tek_Wave_Info();
    // The third status query is the first to report completion. That is why exactly three "*ESR?"
    // follow the one "*OPC", and why "*CLS" and the curve query come only after them.
    f.sim.completeAfterPolls = 3;
    f.sim.clearLog();
    EXPECT_EQ(f.scope.Tek_Wave_Acq(true, false), cRYN_Scope::kNewCurve);
    const auto cmds = f.sim.commands();
    const std::vector<std::string> head(cmds.begin(), cmds.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"*OPC", "*ESR?", "*ESR?", "*ESR?", "*CLS", "Curve?"}));
    EXPECT_EQ(f.scope.Waveform().size(), 400u);
}

TEST(Scope, WaitGivesUpAfterFifteenSeconds) {
    struct Case {
        QTime start;
        int completeAfterPolls;  // 0 = never
        std::int32_t result;
    };
    const std::vector<Case> cases = {
        {QTime(12, 0, 0), 0, cRYN_Scope::kNoCurve},
        {QTime(12, 0, 0), 16000 / 50 + 1, cRYN_Scope::kNoCurve},  // completion 16 s after "*OPC"
        {QTime(23, 59, 55), 8000 / 50, cRYN_Scope::kNewCurve},    // completes after midnight
        {QTime(23, 59, 55), 0, cRYN_Scope::kNoCurve},             // time-out across midnight
    };
    // The polls are 50 ms apart on the fake clock. Poll 321 falls 320 * 50 = 16000 ms after the
    // first, past the limit. Poll 160 falls at 7950 ms, which from 23:59:55 is about 00:00:03 on
    // the next day. Elapsed time must therefore include the date: by time of day alone it would
    // turn negative at midnight.
    for (const auto& c : cases) {
        ScopeFixture f;
        f.clock.t = QDateTime(QDate(2026, 12, 13), c.start);
        f.init();
        f.scope.Tek_Wave_Info();
        f.sim.completeAfterPolls = c.completeAfterPolls;
        f.sim.clearLog();
        // Taken after the setup, so that pauses made there do not count as waiting.
        const QDateTime before = f.clock.t;
        EXPECT_EQ(f.scope.Tek_Wave_Acq(false, false), c.result) << c.start.toString().toStdString();
        const auto cmds = f.sim.commands();
        const bool transferred = std::find(cmds.begin(), cmds.end(), "Curve?") != cmds.end();
        EXPECT_EQ(transferred, c.result == cRYN_Scope::kNewCurve);
        if (c.result == cRYN_Scope::kNoCurve) {
            // "*CLS" belongs to a completed operation, as the test before shows. After a time-out
            // neither it nor the curve query may go out.
            EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "*CLS"), 0);
            const qint64 waited = before.msecsTo(f.clock.t);
            // The limit of 15 s is checked with a margin of 500 ms below and 550 ms above, the
            // latter leaving room for a poll that begins just before the limit.
            EXPECT_GE(waited, 14500);
            EXPECT_LE(waited, 15550);
        }
    }
}

TEST(Scope, RecordRangeOutsideWhatTheLinkCarriesFailsTheAcquisition) {
    struct Case {
        std::int32_t start, stop;
        std::int32_t length;  // 0: refused
    };
    const std::int32_t longest = cRYN_Scope::kMaxRecordLength;
    // The length is stop minus start, and 26 is the smallest one accepted: 27 - 1 passes, 26 - 1 =
    // 25 does not. The last two differences are 4000000000 either way, beyond the 32-bit limit of
    // 2147483647. Wrapped around they would become -294967296 and 294967296, so the difference has
    // to be formed in a wider type or checked first.
    const std::vector<Case> cases = {
        {1, 400, 399},
        {1, 27, 26},
        {0, longest, longest},
        {1, 26, 0},                    // too short for the baseline window
        {400, 1, 0},                   // reversed
        {0, longest + 1, 0},           // more than one curve block holds
        {1, 2000000000, 0},            // would size an 8 GB waveform
        {-2000000000, 2000000000, 0},  // difference overflows 32 bits
        {2000000000, -2000000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " .. " + std::to_string(c.stop));
        ScopeFixture f;
        f.init();
        f.scope.Tek_Wave_Info();  // a sound record first: a bad range must not keep it
        ASSERT_EQ(f.scope.RecordLength(), 399);
        f.sim.dataStart = c.start;
        f.sim.dataStop = c.stop;
        f.prompter.clear();
        f.scope.Tek_Wave_Info();
        // A refused range sets the length to 0 rather than keeping the 399 of the sound record
        // before it.
        EXPECT_EQ(f.scope.RecordLength(), c.length);
        if (c.length > 0) {
            EXPECT_TRUE(f.prompter.records().empty());
            // Tek_Wave_Info already sizes the waveform, before any curve has been transferred.
            EXPECT_EQ(f.scope.Waveform().size(), static_cast<std::size_t>(c.length) + 1);
            continue;
        }
        ASSERT_EQ(f.prompter.records().size(), 1u);
        const std::string shown = f.prompter.records().front().text;
        EXPECT_NE(shown.find(std::to_string(c.stop)), std::string::npos) << shown;
        EXPECT_TRUE(f.scope.Waveform().empty());
        // With the length at 0 the acquisition reports no curve, and the waveform stays empty.
        EXPECT_EQ(f.scope.Tek_Wave_Acq(false, false), cRYN_Scope::kNoCurve);
        EXPECT_TRUE(f.scope.Waveform().empty());
    }
}

TEST(Scope, FailedTransferIsNoNewCurve) {
    struct Case {
        sim::ScopeSim::CurveMode mode;
        std::string message;  // start of the message shown, empty for none
    };
    const std::vector<Case> cases = {
        {sim::ScopeSim::CurveMode::Drop, "Scope err: BFFF00A6\r\n"},
        {sim::ScopeSim::CurveMode::Truncated, "Scope err: BFFF0015\r\n"},
        {sim::ScopeSim::CurveMode::Garbage, ""},
    };
    for (const auto& c : cases) {
        ScopeFixture f;
        f.scope.setIoTimeoutMs(300);
        f.init();
        f.scope.Tek_Wave_Info();
        // A good curve first, so that there is something a failed transfer could damage.
        ASSERT_EQ(f.scope.Tek_Wave_Acq(false, false), cRYN_Scope::kNewCurve);
        const std::vector<float> previous = f.scope.Waveform();

        f.sim.curveMode = c.mode;
        f.prompter.clear();
        EXPECT_EQ(f.scope.Tek_Wave_Acq(false, true), cRYN_Scope::kNoCurve);
        // The old curve survives whole, which means that the driver may not overwrite its points
        // before the new block has proved complete and valid.
        EXPECT_EQ(f.scope.Waveform(), previous);
        // A garbled reply is refused without a message, while a link error is shown with its code
        // and the place where it happened.
        if (c.message.empty()) {
            EXPECT_TRUE(f.prompter.records().empty());
        } else {
            ASSERT_FALSE(f.prompter.records().empty());
            const std::string shown = f.prompter.records().front().text;
            EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
            EXPECT_NE(shown.find(" in Wave_Transfer"), std::string::npos) << shown;
        }
    }
}

// Numbers use a decimal point and as few digits as the float needs: 0.05f gives "0.05", not the
// longer digits of its binary value. Small values such as 6e-7 switch to an exponent of two
// digits, while 7.92e-4 is still written out.
TEST(Scope, NumbersInCommands) {
    EXPECT_EQ(instruments::scopeNumber(0.05f), "0.05");
    EXPECT_EQ(instruments::scopeNumber(6e-7f), "6E-07");
    EXPECT_EQ(instruments::scopeNumber(1.0f), "1");
    EXPECT_EQ(instruments::scopeNumber(0.001f), "0.001");
    EXPECT_EQ(instruments::scopeNumber(7.92e-4f), "0.000792");
}

TEST(Scope, LanAndGatewayResourcesStandInForEachOther) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TCPIP::127.0.0.1::INSTR", "TCPIP::127.0.0.1::gpib0,2::INSTR"},
        {"TCPIP::127.0.0.1::gpib0,2::INSTR", "TCPIP::127.0.0.1::INSTR"},
    };
    for (const auto& [first, second] : cases) {
        core::ScriptedPrompter prompter;
        cRYN_Scope scope(prompter);
        scope.setIoTimeoutMs(200);
        std::string resource = first;
        scope.Init(resource);  // nothing answers VXI-11 on the loopback address
        EXPECT_FALSE(scope.StatusOK());
        // The caller's variable now holds the other form of the same address, so a further Init
        // with it uses that one. A raw socket resource, in contrast, comes back unchanged.
        EXPECT_EQ(resource, second);
        EXPECT_EQ(scope.ScopeAddress(), second);
        EXPECT_EQ(prompter.records().size(), 1u);
    }
}

TEST(Scope, HandlerRunningDuringAReadCannotStealTheReply) {
    ScopeFixture f;
    f.init();
    f.sim.acquisitions = 7;
    f.sim.replyDelayMs = 100;
    // -1 tells a timer that never fired from a nested call that was turned away with 0.
    std::int32_t nested = -1;
    // The reply takes 100 ms and the timer fires after 20 ms, so the nested call arrives while the
    // outer one is waiting in the event loop. It must return 0 without sending; otherwise the two
    // calls could take each other's replies. The log at the end shows a single query.
    QTimer::singleShot(20, [&] { nested = f.scope.Tek_NumAcq_Get(); });  // a timer firing inside the wait
    EXPECT_EQ(f.scope.Tek_NumAcq_Get(), 7);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(f.prompter.records().empty());
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(), std::vector<std::string>{"ACQ:NUMAC?"});
}

TEST(Scope, MalformedCurveBlocksAreRefusedAndTheLinkStaysUsable) {
    // A block is "#", one digit giving the length of the count, the count of bytes, then the data.
    // "#3100" announces 100 bytes, which at two bytes a point is 50 points, while the record needs
    // 400 points or 800 bytes.
    const std::vector<std::string> replies = {
        "#0\n",                                  // no digit count
        "#3abc\n",                               // count that is not a number
        "#9999999999\n",                         // a block far larger than any curve
        "#3100" + std::string(100, 'x') + "\n",  // fewer points than the record length
        "4,5,6\n",                               // not a block at all
    };
    for (const auto& reply : replies) {
        ScopeFixture f;
        f.scope.setIoTimeoutMs(300);
        f.init();
        f.scope.Tek_Wave_Info();
        ASSERT_TRUE(f.scope.Tek_Wave_Transfer(false, false));
        const std::vector<float> previous = f.scope.Waveform();
        f.sim.curveMode = sim::ScopeSim::CurveMode::Custom;
        f.sim.customCurveReply = reply;
        EXPECT_FALSE(f.scope.Tek_Wave_Transfer(false, true)) << reply;
        EXPECT_EQ(f.scope.Waveform(), previous);
        EXPECT_TRUE(f.prompter.records().empty());
        // A fresh number is set so that an old reply cannot pass for the new one. Bytes left from
        // the bad block would be read as the answer here and give something other than 12.
        f.sim.acquisitions = 12;
        EXPECT_EQ(f.scope.Tek_NumAcq_Get(), 12) << reply;  // nothing of the bad reply is left on the link
    }
}

TEST(Scope, ResourceStringsAsVisaSpellsThem) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCaseLocale ctype(locale);
        ASSERT_TRUE(ctype.active()) << locale;
        using instruments::io::VisaResource;
        struct Case {
            std::string text;
            bool valid;
            VisaResource::Kind kind;
            std::string host, device;
            int port;
        };
        // An INSTR resource without a device name gets "inst0" and has port 0, and a board digit
        // after TCPIP is allowed. For a SOCKET the port must be a whole number above 0, so "0" and
        // "50x" are refused. The lower-case entry is the one that a Turkish locale would break,
        // through the "i" in "tcpip".
        const std::vector<Case> cases = {
            {"TCPIP::192.168.250.252::INSTR", true, VisaResource::Kind::Instr, "192.168.250.252", "inst0", 0},
            {"TCPIP0::192.168.250.252::gpib0,2::INSTR", true, VisaResource::Kind::Instr, "192.168.250.252",
             "gpib0,2", 0},
            {"tcpip::127.0.0.1::5025::socket", true, VisaResource::Kind::Socket, "127.0.0.1", "", 5025},
            {"GPIB0::2::INSTR", false, {}, "", "", 0},
            {"TCPIP::::INSTR", false, {}, "", "", 0},
            {"TCPIP::127.0.0.1::0::SOCKET", false, {}, "", "", 0},
            {"TCPIP::127.0.0.1::50x::SOCKET", false, {}, "", "", 0},
            {"TCPIPX::127.0.0.1::INSTR", false, {}, "", "", 0},
        };
        for (const auto& c : cases) {
            const auto r = VisaResource::parse(c.text);
            ASSERT_EQ(r.has_value(), c.valid) << c.text;
            // A refused text yields no resource, so there are no parts to compare.
            if (!r) continue;
            EXPECT_EQ(r->kind, c.kind) << c.text;
            EXPECT_EQ(r->host, c.host) << c.text;
            EXPECT_EQ(r->device, c.device) << c.text;
            EXPECT_EQ(r->port, c.port) << c.text;
        }
        instruments::io::VisaSession session;
        // A name that cannot be parsed has its own error, distinct from that of a well-formed
        // resource nobody answers on. The session stays unopened, so the read below is refused as
        // well.
        EXPECT_EQ(session.open("GPIB0::2::INSTR"), instruments::io::visa::kErrorInvalidResourceName);
        std::string out;
        EXPECT_EQ(session.read(10, out), instruments::io::visa::kErrorInvalidObject);
    }
}
