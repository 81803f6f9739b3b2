// HD-board pushes through the program against a board simulator that sends its records in the
// layout last set, as a board does: a change of the data-stream word or the stat mode from "HD
// Control" while the board streams starts its stream afresh and every record decodes as sent; while a
// log records such changes are refused and said, and the log keeps its own records; a push with each
// of the words an operator meets reopens at the depths, waveforms and signals it recorded; the
// Summary lists HD logs beside LIF logs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "acquisition/acquire.h"
#include "acquisition/reference.h"
#include "app/app_rig.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_window/frm_command.h"
#include "app/recording/hub_ui_qt.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "logfiles/file_io.h"
#include "logfiles/hd_record_layout.h"
#include "logfiles/raw_log_file.h"
#include "sim/hd_sim.h"
#include "support/absent_port.h"
#include "utilities/summary.h"

namespace {

using apptest::MainRig;
using apptest::runUntil;
using instruments::HdWindowLogic;

// The HD block of a raw log: the header word and records after its text part.
logfiles::HdRecords logBlock(const std::string& path) {
    logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
    const auto textEnd = logfiles::findTextEnd(file);
    file.close();
    return textEnd ? logfiles::readHdRecords(path, *textEnd) : logfiles::HdRecords{};
}

// Record n as the simulated board sends it: time n s, integrator k (k+1)(n+1), counter n, analog 1
// rising with n.
sim::HdSim::Record recordOf(int n) {
    sim::HdSim::Record rec;
    rec.time = n * 1000;
    for (int k = 0; k < 4; ++k) {
        rec.integrator[static_cast<std::size_t>(k)] = (k + 1) * (n + 1) * 10000;
        rec.second[static_cast<std::size_t>(k)] = 100 * (k + 1);
    }
    rec.quad = {7 * n, -n};
    rec.counter = static_cast<std::int16_t>(n);
    rec.analog = {static_cast<std::int16_t>(1000 + n), 0, 1000, 0};
    return rec;
}

// The record number whose values a decoded record (time, then the four integrators) holds; -1 when
// it holds no record the board sent.
int recordNumber(const float* time, const float* integrators) {
    const float n = *time;
    if (n < 0 || n != std::floor(n)) return -1;
    for (int k = 0; k < 4; ++k)
        if (integrators[k] != static_cast<float>((k + 1) * (static_cast<int>(n) + 1))) return -1;
    return static_cast<int>(n);
}

// Runs the events until done() holds or timeoutMs have passed (waiting for events between looks):
// for what comes on the board's clock rather than the loop's.
bool runWithin(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct HdPush : MainRig {
    sim::HdSim board;
    QTemporaryDir folder;
    std::string dir = folder.path().toStdString();
    // Every arrival's records as the program holds them (depth converted), one table per arrival.
    std::vector<core::PointTable<float>> arrivals;

    HdPush() : MainRig({"/H"}) {
        ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
        instruments::declareHdControls(ryn.settings);
        ryn.settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
        const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
        for (int i = 0; i < 4; ++i)
            ryn.settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
        ryn.MyLoad("", false);
        settle();
        board.recordValues = recordOf;
        board.streamIntervalMs = 10;
        prompter.setDefaultBool(true);
        // After the hub's own handler: the records with their depth.
        QObject::connect(&ryn.hub().cHD(), &instruments::clsHD::NewData, [this] {
            arrivals.push_back(ryn.hub().arrays.gHDRecords);
        });
    }
    bool ready() {
        if (!ryn.hub().cHD().Init()) return false;
        ryn.hub().cWave().HD(true);  // as the board's reference left it
        ryn.hub().cDepth().Init_Emulate(false);
        ryn.hub().MyTimer(0).setInterval(100);  // a depth step each 100 ms rather than each second
        ryn.hub().cDepth().Emulate_Play();
        ryn.recorder().gFirstPushDone = true;
        ryn.recorder().gREFresh = true;
        return true;
    }
    std::int64_t points() { return ryn.hub().arrays.gDataIndex; }
    app::frmHD& hdControl() {
        ryn.tab().cmdCommHD_Click();  // the Hardware tab's "HD" button
        return ryn.hdWindow();
    }
    // Ticks the boxes of a word and presses "Set DS".
    void setWord(std::int32_t word) {
        app::frmHD& hd = hdControl();
        for (int i = 0; i < 12; ++i) hd.chkDS(i)->setChecked((word & (1 << i)) != 0);
        hd.cmdDS_Set()->click();
    }
    // A push of some steps saved as path; false when it did not end with its log written.
    bool push(const std::string& path, int steps) {
        ryn.recorder().gREFresh = true;  // a reference taken for each push
        prompter.answerText(path);
        if (!ryn.recorder().RecordLog_Start()) return why("not started");
        if (!runUntil([&] { return points() >= steps; })) return why("no steps");
        ryn.recorder().RequestStop();
        if (!runUntil([&] { return !ryn.recorder().busy(); })) return why("not ended");
        return ryn.recorder().lastWriteOk() || why("not written");
    }
    bool why(const char* what) {
        std::string all = what;
        for (const auto& m : prompter.messages()) all += " | " + m;
        ADD_FAILURE() << all;
        return false;
    }
};

// A stream file of an earlier log: 50 records of another layout, every value 7777.
void writeStaleStream(const std::string& path) {
    logfiles::HdStreamWriter w;
    ASSERT_TRUE(w.open(path, 31));  // time and the four integrators, no stat words
    std::vector<float> values(static_cast<std::size_t>(50 * logfiles::hdFieldCount(31)), 7777.0f);
    ASSERT_TRUE(w.append(values.data(), values.size()));
    ASSERT_TRUE(w.close());
}

// While the board streams (no log), "Set DS" with Quad 1 ticked, a "SetDS" typed in the command line
// and a Stat option each change the board's layout: the stream starts afresh in the new layout and
// every record is decoded as the board sent it, none of the old layout read in the new one.
TEST(HdPush, ChangesOfLayoutWhileStreamingAreDecodedFromTheNextArrival) {
    HdPush p;
    ASSERT_TRUE(p.ready());
    p.ryn.hub().cHD().Stream_Go();
    ASSERT_TRUE(runUntil([&] { return p.arrivals.size() >= 10; }));
    app::frmHD& hd = p.hdControl();
    ASSERT_TRUE(hd.isVisible());

    struct Change {
        const char* what;
        std::function<void()> act;
        std::int32_t word;
        int stat;
    };
    const Change changes[] = {
        {"Quad 1 ticked, Set DS", [&] { p.setWord(1471); }, 1471, 6},
        {"SetDS typed",
         [&] {
             hd.txtSend()->setText("SetDS 1023");
             hd.cmdSend()->click();
         },
         1023, 6},
        {"Stat 00 - Off", [&] { hd.optStatMode(0)->click(); }, 1023, 0},
        {"Stat 03 - 8", [&] { hd.optStatMode(3)->click(); }, 1023, 3},
        {"default word", [&] { p.setWord(1439); }, 1439, 3},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::size_t before = p.arrivals.size();
        c.act();
        ASSERT_TRUE(runUntil([&] {
            return p.board.dataStream() == c.word && p.board.stat() == c.stat &&
                   p.board.recordsSent() >= p.board.layoutChanges().back().recordsBefore + 20;
        }));
        EXPECT_EQ(p.ryn.hub().cHD().DataStream(), c.word);
        EXPECT_EQ(p.ryn.hub().cHD().Stat(), c.stat);
        EXPECT_TRUE(p.prompter.records().empty()) << p.prompter.lastMessage();
        // Every record is one the board sent: in the old layout until the stream stopped, then in the
        // new one.
        const int newColumns = logfiles::HdRecordLayout::of(c.word, c.stat > 0).columns;
        int wrong = 0, right = 0;
        bool inNewLayout = false;
        for (std::size_t a = before; a < p.arrivals.size(); ++a) {
            const core::PointTable<float>& t = p.arrivals[a];
            if (t.itemCount() == newColumns) inNewLayout = true;
            EXPECT_FALSE(inNewLayout && t.itemCount() != newColumns) << "an old-layout table after the change";
            for (std::int32_t r = 0; r < t.pointCount(); ++r) {
                if (recordNumber(&t(0, r), &t(1, r)) < 0)
                    ++wrong;
                else
                    ++right;
            }
        }
        EXPECT_EQ(wrong, 0) << "records not decoded as sent";
        EXPECT_GE(right, 15);
    }
    p.ryn.hub().cHD().Stream_Stop();
}

// The word changed from "HD Control" while a push records is refused and said (nothing goes to the
// board); the log, which cannot be written under its name and is saved in another folder, holds the
// push's own records (from the stream it wrote), whatever file of the new name's stream lies there,
// and the push's stream goes only once the log holding its records is on disk.
TEST(HdPush, LayoutChangeDuringALogIsRefusedAndTheLogKeepsItsOwnRecords) {
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "a stale stream at the new name" : "nothing at the new name");
        HdPush p;
        ASSERT_TRUE(p.ready());
        const std::string path = p.dir + "/PUSH1.lif.raw.bin";
        const std::string elsewhere = p.dir + "/other/PUSH1.lif.raw.bin";
        std::filesystem::create_directories(p.dir + "/other");
        if (stale) writeStaleStream(modFileIO::HDStreamPath(elsewhere));

        p.prompter.answerText(path);
        ASSERT_TRUE(p.ryn.recorder().RecordLog_Start()) << p.prompter.lastMessage();
        ASSERT_TRUE(runUntil([&] { return p.points() >= 3; }));
        const std::string own = p.ryn.files().gHDPath;
        ASSERT_EQ(own, modFileIO::HDStreamPath(path));

        // "Analog 3" off and "Set DS", a Stat option, a typed "SetDS", "Stat", "Stop" and "Go": each
        // refused.
        app::frmHD& hd = p.hdControl();
        ASSERT_TRUE(hd.isVisible());
        p.board.clearCommands();
        hd.chkDS(10)->click();
        hd.cmdDS_Set()->click();
        EXPECT_EQ(p.prompter.lastMessage(), HdWindowLogic::kLayoutLocked);
        p.prompter.clear();
        hd.optStatMode(0)->click();
        EXPECT_EQ(p.prompter.lastMessage(), HdWindowLogic::kLayoutLocked);
        EXPECT_TRUE(hd.optStatMode(6)->isChecked()) << "the option shows the stat the board keeps";
        for (const char* typed : {"SetDS 415", "stat 0"}) {
            p.prompter.clear();
            hd.txtSend()->setText(typed);
            hd.cmdSend()->click();
            EXPECT_EQ(p.prompter.lastMessage(), HdWindowLogic::kLayoutLocked) << typed;
        }
        // Nor may the board's stream, which the log takes, be stopped or started by hand.
        for (const char* typed : {"Stop", " go"}) {
            p.prompter.clear();
            hd.txtSend()->setText(typed);
            hd.cmdSend()->click();
            EXPECT_EQ(p.prompter.lastMessage(), HdWindowLogic::kStreamLocked) << typed;
        }
        hd.chkDS(10)->click();
        const std::int64_t changedAt = p.points();
        ASSERT_TRUE(runUntil([&] { return p.points() >= changedAt + 3; }));
        EXPECT_TRUE(p.board.commands().empty()) << p.board.commands().front();
        EXPECT_EQ(p.ryn.hub().cHD().DataStream(), 1439);
        EXPECT_EQ(p.ryn.hub().cHD().Stat(), 6);
        // What the push's stream holds by now: its start, whatever the end adds.
        const logfiles::HdRecords early = logfiles::readHdRecords(own, 0);
        ASSERT_EQ(early.status, logfiles::HdRecords::Status::Ok);

        // The log cannot take its name (a folder stands there): the operator names the other folder.
        std::filesystem::create_directories(path);
        p.prompter.answerText(elsewhere);
        p.ryn.recorder().RequestStop();
        ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
        ASSERT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();

        const logfiles::HdRecords saved = logBlock(elsewhere);
        ASSERT_EQ(saved.status, logfiles::HdRecords::Status::Ok);
        EXPECT_EQ(saved.header, 1439 + 16384);
        EXPECT_EQ(saved.header, early.header);
        EXPECT_EQ(saved.fields, early.fields);
        ASSERT_GE(saved.records, early.records);
        const std::vector<float> start(saved.values.begin(),
                                       saved.values.begin() + static_cast<std::ptrdiff_t>(early.values.size()));
        EXPECT_EQ(start, early.values) << "the log does not begin with the push's own records";
        for (float v : saved.values) ASSERT_NE(v, 7777.0f) << "a record of the earlier log's stream";
        for (std::int64_t r = 0; r < saved.records; ++r)
            EXPECT_GE(recordNumber(&saved.values[static_cast<std::size_t>(r * saved.fields)],
                                   &saved.values[static_cast<std::size_t>(r * saved.fields + 1)]),
                      0)
                << "record " << r << " is not one the board sent";
        // The push's stream went with the log saved; an earlier log's stream is not the push's to remove.
        EXPECT_FALSE(std::filesystem::exists(own));
        EXPECT_EQ(std::filesystem::exists(modFileIO::HDStreamPath(elsewhere)), stale);
        if (stale) {
            EXPECT_EQ(logfiles::readHdRecords(modFileIO::HDStreamPath(elsewhere), 0).records, 50);
        }
        EXPECT_TRUE(p.ryn.files().gHDPath.empty()) << "the push's stream outlives the push";
    }
}

// A push with each of a few words set from "HD Control" before it: the reopened log holds, point by
// point, the integrators the board sent for one of its records and the depth the program gave that
// record while it recorded; the blow counts are the steps of the board's counter. The Summary over
// a LIF log and these HD logs lists every one.
TEST(HdPush, EachWordsLogReopensAtItsOwnDepthsAndSignals) {
    QTemporaryDir pushes;
    const std::string dir = pushes.path().toStdString();
    struct Word {
        const char* name;
        std::int32_t word;
        int stat;
    };
    const Word words[] = {{"DEFAULT", 1439, 6},
                          {"QUAD1", 1471, 6},
                          {"ANALOG3OFF", 415, 6},
                          {"CHECKALL", 4095, 6},
                          {"STATOFF", 1439, 0}};
    std::vector<std::string> logs;
    std::vector<std::map<int, float>> depths;
    for (const Word& w : words) {
        SCOPED_TRACE(w.name);
        HdPush p;  // a program started for each push, the word set before it
        ASSERT_TRUE(p.ready());
        if (w.stat != p.ryn.hub().cHD().Stat()) p.hdControl().optStatMode(w.stat)->click();
        p.setWord(w.word);
        ASSERT_EQ(p.ryn.hub().cHD().DataStream(), w.word);
        ASSERT_EQ(p.ryn.hub().cHD().Stat(), w.stat);
        ASSERT_TRUE(runUntil([&] { return p.board.dataStream() == w.word && p.board.stat() == w.stat; }));
        p.arrivals.clear();
        const std::string path = dir + "/" + w.name + ".lif.raw.bin";
        ASSERT_TRUE(p.push(path, 12)) << p.prompter.lastMessage();
        logs.push_back(path);

        // The depth the program gave each record the board sent, as it recorded.
        const logfiles::HdRecordLayout layout = logfiles::HdRecordLayout::of(w.word, w.stat > 0);
        std::map<int, float> depthOf;
        for (const auto& t : p.arrivals) {
            ASSERT_EQ(t.itemCount(), layout.columns);
            for (std::int32_t r = 0; r < t.pointCount(); ++r) {
                const int n = recordNumber(&t(0, r), &t(1, r));
                ASSERT_GE(n, 0) << "an arrival decoded wrong";
                depthOf[n] = t(layout.at(logfiles::kHdAnalog1), r);
            }
        }

        depths.push_back(std::move(depthOf));
    }

    // Each log reopened, after every push.
    HdPush p;
    for (std::size_t l = 0; l < logs.size(); ++l) {
        SCOPED_TRACE(logs[l]);
        std::map<int, float>& depthOf = depths[l];
        p.prompter.clear();
        p.ryn.MyLoad(logs[l], false);
        // No reference was taken for these pushes: the load says so, and nothing else.
        for (const std::string& m : p.prompter.messages())
            EXPECT_EQ(m, "File is missing an RE waveform. Load is likely to fail, possibly crashing the program.");
        const auto& a = p.ryn.hub().arrays;
        const auto& d = p.ryn.hub().cData();
        ASSERT_GE(d.DataPoints(), 11);
        int last = -1;
        for (std::int32_t i = 0; i <= d.DataPoints(); ++i) {
            const float sample0 = a.gWaveMatrix(0, i);
            const int n = static_cast<int>(sample0) - 1;
            ASSERT_EQ(sample0, std::floor(sample0)) << "point " << i;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(a.gWaveMatrix(k, i), static_cast<float>((k + 1) * (n + 1))) << "point " << i;
            ASSERT_TRUE(depthOf.count(n)) << "point " << i << " holds no record the board sent";
            EXPECT_EQ(a.gDataTable(core::kColDepth, i), depthOf[n]) << "point " << i;
            ASSERT_GE(n, last) << "records out of order";
            if (i > 1) {
                EXPECT_EQ(a.gBlowTable(1, i), static_cast<float>(n - last)) << "point " << i;
            }
            last = n;
        }
        EXPECT_GT(a.gDataTable(core::kColDepth, d.DataPoints()), 0.0f);
    }

    // The Summary: the example LIF log and the five HD logs, each with its final depth.
    const std::string lif = dir + "/Example_001.lif.raw.bin";
    std::filesystem::copy_file(apptest::kExampleLog, lif);
    std::string list = lif;
    for (const auto& l : logs) list += "\r\n" + l;
    const std::string out = dir + "/Summary.lif.sum.txt";
    p.prompter.clear();
    const utilities::SummaryOutcome s = utilities::Summary_Write(list, {false, false, true}, out, p.prompter, {});
    EXPECT_TRUE(s.written) << s.error;
    EXPECT_TRUE(s.leftOut.empty()) << s.leftOut.front().first << ": " << s.leftOut.front().second;
    EXPECT_EQ(s.rows, 6);
    EXPECT_TRUE(p.prompter.records().empty()) << p.prompter.lastMessage();
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Word& w : words) EXPECT_NE(text.find(std::string("\r\n") + w.name + "\t"), std::string::npos) << w.name;
    EXPECT_NE(text.find("File Count=6"), std::string::npos);
}

// A push with each word an operator meets, with and without stat mode, including words without time
// and without any integrator, after a reference and a background shot: the waveform, the signal and
// the channels the program recorded live are the ones the reopened log shows, point by point; each
// point's waveform holds the four integrators of a record the board sent less the background (0 where
// the word leaves them out), never another field. A word without integrators is said at "Set DS", and
// records empty waveforms and channels.
struct PushedWord {
    const char* name;
    std::int32_t word;
    int stat;
};

void pushAndReopen(const std::vector<PushedWord>& words) {
    QTemporaryDir pushes;
    const std::string dir = pushes.path().toStdString();
    for (const PushedWord& w : words) {
        SCOPED_TRACE(w.name);
        HdPush p;
        ASSERT_TRUE(p.ready());
        if (w.stat != p.ryn.hub().cHD().Stat()) p.hdControl().optStatMode(w.stat)->click();
        p.prompter.clear();
        p.setWord(w.word);
        const bool integrators = logfiles::hdWordHasIntegrators(w.word);
        EXPECT_EQ(p.prompter.messages(), integrators ? std::vector<std::string>{}
                                                     : std::vector<std::string>{std::string(HdWindowLogic::kNoIntegrators)});
        ASSERT_TRUE(runUntil([&] { return p.board.dataStream() == w.word && p.board.stat() == w.stat; }));

        // The reference (integrators 10 to 40) and the background shot (0.5 to 2), as the board sends
        // them in its single-shot layout; the background then holds only what the word has of them.
        sim::HdSim::Record shot;
        shot.time = 123000;
        shot.quad = {555, 666};
        shot.counter = 777;
        shot.analog = {1500, 1600, 1700, 1800};
        std::array<float, 4> background{};
        for (const int index : {0, 1}) {
            for (int k = 0; k < 4; ++k)
                shot.integrator[static_cast<std::size_t>(k)] = (index == 0 ? 100000 : 5000) * (k + 1);
            // The board streams the shot's readings until it is told to stop, its time and counter
            // going on.
            p.board.recordValues = [shot](int n) {
                sim::HdSim::Record r = shot;
                r.time = n * 1000;
                r.counter = static_cast<std::int16_t>(n);
                return r;
            };
            p.ryn.references().AcquireReference(index);
            p.board.recordValues = recordOf;
        }
        ASSERT_TRUE(runUntil([&] { return p.board.stat() == w.stat && !p.board.streaming(); }));
        for (int k = 0; k < 4; ++k)
            if (logfiles::hdWordHas(w.word, logfiles::kHdIntegrator1 + k))
                background[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k + 1);
        EXPECT_EQ(p.ryn.hub().cHD().Background(), background);

        p.arrivals.clear();
        const std::string path = dir + "/" + w.name + ".lif.raw.bin";
        ASSERT_TRUE(p.push(path, 12)) << p.prompter.lastMessage();

        // The record each depth was given (analog 1 rises with the record's number).
        const logfiles::HdRecordLayout layout = logfiles::HdRecordLayout::of(w.word, w.stat > 0);
        std::map<float, int> recordAt;
        int n0 = -1;
        for (const auto& t : p.arrivals) {
            ASSERT_EQ(t.itemCount(), layout.columns);
            for (std::int32_t r = 0; r < t.pointCount(); ++r) {
                // The counter, where the word has it, says which record this is; else the order.
                const int n = layout.has(logfiles::kHdCounter)
                                  ? static_cast<int>(t(layout.at(logfiles::kHdCounter), r))
                                  : ++n0;
                n0 = n;
                recordAt[t(layout.at(logfiles::kHdAnalog1), r)] = n;
            }
        }

        // What the program recorded live.
        const core::LogArrays live = p.ryn.hub().arrays;
        const std::int32_t points = p.ryn.hub().cData().DataPoints();
        ASSERT_GE(points, 11);

        p.prompter.clear();
        p.ryn.MyLoad(path, false);
        const core::LogArrays& a = p.ryn.hub().arrays;
        ASSERT_EQ(p.ryn.hub().cData().DataPoints(), points);
        for (std::int32_t i = 0; i <= points; ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            const float depth = a.gDataTable(core::kColDepth, i);
            EXPECT_EQ(depth, live.gDataTable(core::kColDepth, i));
            ASSERT_TRUE(recordAt.count(depth)) << "a depth no record was given";
            const int n = recordAt[depth];
            for (int k = 0; k < 4; ++k) {
                const float sent = layout.integratorColumn(k) >= 0
                                       ? static_cast<float>((k + 1) * (n + 1)) - background[static_cast<std::size_t>(k)]
                                       : 0.0f;
                EXPECT_EQ(live.gWaveMatrix(k, i), sent) << "live sample " << k;
                EXPECT_EQ(a.gWaveMatrix(k, i), sent) << "reopened sample " << k;
                EXPECT_EQ(a.gChannelTable(k, i), live.gChannelTable(k, i)) << "channel " << k;
                if (!integrators) {
                    EXPECT_EQ(live.gChannelTable(k, i), 0.0f) << "channel " << k;
                }
            }
            EXPECT_EQ(a.gDataTable(core::kColSignal, i), live.gDataTable(core::kColSignal, i));
            if (!integrators) {
                // An empty waveform against the reference: the same at every point, whatever else the
                // records hold.
                EXPECT_EQ(live.gDataTable(core::kColSignal, i), live.gDataTable(core::kColSignal, 0))
                    << "a signal that follows fields other than integrators";
            }
        }
    }
}

TEST(HdPush, LiveValuesAndTheReopenedLogAgreeForEveryWordInStatMode) {
    pushAndReopen({{"W2047", 2047, 6}, {"W2017", 2017, 6}, {"W1438", 1438, 6}});
}

TEST(HdPush, LiveValuesAndTheReopenedLogAgreeForEveryWordWithoutStatMode) {
    pushAndReopen({{"W2047OFF", 2047, 0}, {"W1792OFF", 1792, 0}, {"W1438OFF", 1438, 0}});
}

// The control panel's "Acquire One Waveform" of the HD frame, enabled by a reference, is locked from
// the start of a push to its end with the frame: clicked throughout, it sends the board nothing and
// takes none of the push's records; the log keeps every record in its own layout. After the push it
// is usable again.
TEST(HdPush, ThePanelsSingleShotIsLockedThroughoutAPush) {
    HdPush p;
    ASSERT_TRUE(p.ready());
    p.ryn.qtHubUi().enableTestButtons(true);  // as a reference leaves it
    auto* shot = p.ryn.tabWindow().findChild<QPushButton*>("cmdHD_Acq1");
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(shot->isEnabled());
    const std::string path = p.dir + "/SHOT.lif.raw.bin";
    p.prompter.answerText(path);
    ASSERT_TRUE(p.ryn.recorder().RecordLog_Start()) << p.prompter.lastMessage();
    p.board.clearCommands();
    const std::size_t layouts = p.board.layoutChanges().size();
    int clicks = 0, enabledWhileRecording = 0;
    std::int64_t clickedAt = -1;
    ASSERT_TRUE(runUntil([&] {
        if (!p.ryn.recorder().busy()) return true;
        if (shot->isEnabled()) ++enabledWhileRecording;
        if (p.points() > clickedAt) {  // a click at each new point
            clickedAt = p.points();
            QTest::mouseClick(shot, Qt::LeftButton);
            ++clicks;
        }
        return p.points() >= 12;
    }));
    p.ryn.recorder().RequestStop();
    ASSERT_TRUE(runUntil([&] {
        if (p.ryn.recorder().busy() && shot->isEnabled()) ++enabledWhileRecording;
        return !p.ryn.recorder().busy();
    }));
    ASSERT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();
    EXPECT_GE(clicks, 10);
    EXPECT_EQ(enabledWhileRecording, 0);
    for (const std::string& c : p.board.commands()) EXPECT_NE(c.rfind("Stat", 0), 0u) << c;
    EXPECT_EQ(p.board.layoutChanges().size(), layouts);
    EXPECT_EQ(p.ryn.hub().cHD().Stat(), 6);

    const logfiles::HdRecords saved = logBlock(path);
    ASSERT_EQ(saved.status, logfiles::HdRecords::Status::Ok);
    EXPECT_EQ(saved.header, 1439 + 16384);
    ASSERT_GE(saved.records, 12);
    for (std::int64_t r = 0; r < saved.records; ++r)
        EXPECT_GE(recordNumber(&saved.values[static_cast<std::size_t>(r * saved.fields)],
                               &saved.values[static_cast<std::size_t>(r * saved.fields + 1)]),
                  0)
            << "record " << r << " is not one the board sent";
    EXPECT_TRUE(shot->isEnabled()) << "not usable again after the push";
}

// With the string pot the depth is each record's Analog 1: a word that leaves it out (1183) is told
// and nothing starts (no log, no stream beside it, the board not streaming, Record usable again).
// The same word with the emulated depth records, and the default word with the string pot goes on
// to the zero-depth question.
TEST(HdPush, AWordWithoutAnalog1IsNotStartedWhenTheDepthNeedsIt) {
    struct Case {
        const char* what;
        std::int32_t word;
        bool stringPot;
        bool refused;
    };
    const Case cases[] = {{"1183, string pot", 1183, true, true},
                          {"1439, string pot", 1439, true, false},
                          {"1183, emulated depth", 1183, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HdPush p;
        ASSERT_TRUE(p.ready());
        p.setWord(c.word);
        ASSERT_EQ(p.ryn.hub().cHD().DataStream(), c.word);
        if (c.stringPot) {
            p.ryn.hub().cDepth().setInt_CalVal(1.0f);
            p.ryn.hub().cDepth().Init(1, 0, false);
            ASSERT_EQ(p.ryn.hub().cDepth().DepthMode(), 1);
        }
        p.board.clearCommands();
        p.prompter.clear();
        const std::string path = p.dir + "/A1.lif.raw.bin";
        p.prompter.answerText(path);
        const bool started = p.ryn.recorder().RecordLog_Start();
        if (c.refused) {
            EXPECT_FALSE(started);
            EXPECT_EQ(p.prompter.messages(), std::vector<std::string>{acq::kHdNoAnalog1Message});
            EXPECT_FALSE(p.ryn.recorder().busy());
            EXPECT_FALSE(p.ryn.hub().modes.gAcquiring);
            p.board.settle();
            EXPECT_FALSE(p.board.streaming());
            for (const std::string& cmd : p.board.commands()) EXPECT_NE(cmd, "Go");
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_FALSE(std::filesystem::exists(modFileIO::HDStreamPath(path)));
            EXPECT_TRUE(p.commandButton("cmdRecordLog(0)")->isEnabled());
            EXPECT_EQ(p.points(), 0);
        } else if (c.stringPot) {
            ASSERT_TRUE(runUntil([&] { return p.ryn.qtHubUi().zeroDepthOpen(); })) << p.prompter.lastMessage();
            EXPECT_EQ(p.messages(acq::kHdNoAnalog1Message), 0);
            p.ryn.qtHubUi().zeroDepth()->cmdCancel()->click();
            ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
        } else {
            ASSERT_TRUE(started) << p.prompter.lastMessage();
            ASSERT_TRUE(runUntil([&] { return p.points() >= 5; }));
            p.ryn.recorder().RequestStop();
            ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
            EXPECT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();
            EXPECT_EQ(p.messages(acq::kHdNoAnalog1Message), 0);
        }
    }
}

// At 25 records a second the main window follows the push: the depth shown advances several times
// while the log records (a redraw at least every 0.8 s; 100 points take 4 s of records at least).
TEST(HdPush, TheReadoutsFollowAPushAt25RecordsASecond) {
    HdPush p;
    ASSERT_TRUE(p.ready());
    p.board.streamIntervalMs = 40;
    QLineEdit* depth = p.ryn.commandForm()->txtCurrDepth();
    std::vector<std::string> shown;  // the depth texts shown while the log records
    QObject::connect(depth, &QLineEdit::textChanged, [&](const QString& t) {
        if (p.ryn.hub().modes.gAcquiring) shown.push_back(t.toStdString());
    });
    const std::string path = p.dir + "/LIVE.lif.raw.bin";
    p.prompter.answerText(path);
    ASSERT_TRUE(p.ryn.recorder().RecordLog_Start()) << p.prompter.lastMessage();
    // Waits on the points stored; a minute is only the net for a push that stopped.
    ASSERT_TRUE(runWithin([&] { return p.points() >= 100; }, 60000)) << p.points() << " points";
    const std::vector<std::string> beforeEnd = shown;
    p.ryn.recorder().RequestStop();
    ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
    ASSERT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();

    ASSERT_GE(beforeEnd.size(), 3u) << "the depth shown did not follow the push";
    std::set<std::string> distinct(beforeEnd.begin(), beforeEnd.end());
    EXPECT_GE(distinct.size(), 3u);
    float previous = -1.0f;
    for (const std::string& t : beforeEnd) {
        const float d = std::stof(t);
        EXPECT_GE(d, previous) << t;
        previous = d;
    }
    EXPECT_GT(previous, 0.0f);
}

// The link stalls mid-push and then gives the held records at once: the operator is told when the
// records stop and when they come again, in that order, while the push goes on; the rates the log
// stores stay the probe's (6 in/s), the held records taken at the board's own times rather than read
// as a fast push. The depth comes from the string pot (Analog 1), the board's time moves 20 ms a record.
TEST(HdPush, AStallOfTheRecordsIsToldAndTheirBurstIsNotAFastPush) {
    HdPush p;
    ASSERT_TRUE(p.ready());
    // 0.0636 V an inch; the voltage falls 10.4 counts (0.12 in) a record, 6 in/s at 50 records a second.
    p.board.streamIntervalMs = 20;
    p.board.recordValues = [](int n) {
        sim::HdSim::Record rec = recordOf(n);
        rec.time = 20 * n;
        rec.analog[0] = static_cast<std::int16_t>(8330 - n * 52 / 5);
        return rec;
    };
    p.ryn.hub().cDepth().setInt_CalVal(20.0f);
    p.ryn.hub().cDepth().Init(1, 0, false);
    ASSERT_EQ(p.ryn.hub().cDepth().DepthMode(), 1);
    p.ryn.recorder().hdStallMs = 500;
    auto notice = [&]() -> std::string {
        auto* box = qobject_cast<QMessageBox*>(p.ryn.qtHubUi().recordingNoticeShown());
        return box != nullptr && box->isVisible() ? box->text().toStdString() : std::string();
    };

    const std::string path = p.dir + "/STALL.lif.raw.bin";
    p.prompter.answerText(path);
    ASSERT_TRUE(p.ryn.recorder().RecordLog_Start()) << p.prompter.lastMessage();
    ASSERT_TRUE(runUntil([&] { return p.ryn.qtHubUi().zeroDepthOpen(); })) << p.prompter.lastMessage();
    p.ryn.qtHubUi().zeroDepth()->cmdYes()->click();
    ASSERT_TRUE(runUntil([&] { return p.points() >= 30; }));
    EXPECT_EQ(notice().find(acq::kHdStalled), std::string::npos);

    // The link holds the records: the push is told, and stores nothing meanwhile.
    p.board.holdRecords(true);
    ASSERT_TRUE(runUntil([&] { return notice().find(acq::kHdStalled) != std::string::npos; }));
    const std::int64_t stalledAt = p.points();
    ASSERT_TRUE(runUntil([&] { return p.board.recordsHeld() >= 60; }));
    EXPECT_EQ(notice().find(acq::kHdBack), std::string::npos);
    EXPECT_LE(p.points(), stalledAt + 1);

    // They come at once; the push goes on.
    p.board.holdRecords(false);
    ASSERT_TRUE(runUntil([&] { return notice().find(acq::kHdBack) != std::string::npos; }));
    const std::string told = notice();
    EXPECT_LT(told.find(acq::kHdStalled), told.find(acq::kHdBack)) << told;
    EXPECT_NE(told.find(acq::kHdBackTimes), std::string::npos) << told;
    EXPECT_NE(told.find(" records came at once."), std::string::npos) << told;
    const std::int64_t backAt = p.points();
    ASSERT_TRUE(runUntil([&] { return p.points() >= backAt + 30; }));
    p.ryn.recorder().RequestStop();
    ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
    ASSERT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();

    // Every rate stored once ten records have come is the probe's.
    const core::LogArrays& a = p.ryn.hub().arrays;
    const std::int32_t last = p.ryn.hub().cData().DataPoints();
    ASSERT_GT(last, backAt + 20);
    for (std::int32_t i = 12; i <= last; ++i)
        EXPECT_NEAR(a.gDataTable(core::kColRate, i), 6.0f, 0.6f) << "point " << i << " of " << last;
    EXPECT_LT(p.ryn.hub().cData().Rate_Max(), 6.6f);
}

}  // namespace
