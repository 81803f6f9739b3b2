// HD board driver and its window logic against the simulator on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <functional>

#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/hd/hd_clock.h"
#include "instruments/hd/hd_window_logic.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/tcp_link.h"
#include "io_fake_host.h"
#include "logfiles/hd_record_layout.h"
#include "sim/hd_sim.h"

using instruments::clsHD;

namespace {

// A clock that moves only when the driver waits; each wait also lets real events run.
class FakeClock : public instruments::HdClock {
  public:
    QDateTime now() override { return t; }
    void pause(int ms) override {
        t = t.addMSecs(ms);
        io::pauseMs(1);
    }
    QDateTime t{QDate(2026, 12, 13), QTime(10, 0, 0, 100), Qt::UTC};
};

struct HdFixture {
    sim::HdSim sim;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    FakeClock clock;
    std::array<io::TcpLink, 4> links;
    core::PointTable<float> records;
    clsHD hd{{&links[0], &links[1], &links[2], &links[3]}, prompter, &clock};
    int newData = 0, newDisplay = 0, newGps = 0, newComm = 0;

    HdFixture() {
        instruments::declareHdControls(settings);
        settings.setText("Network", "HDHost", "127.0.0.1");
        settings.setText("Network", "HDPortData", std::to_string(sim.port(0)));
        settings.setText("Network", "HDPortDisplay", std::to_string(sim.port(1)));
        settings.setText("Network", "HDPortGPS", std::to_string(sim.port(2)));
        settings.setText("Network", "HDPortCommand", std::to_string(sim.port(3)));
        hd.setSettings(&settings);
        hd.setRecordsTarget(&records);
        // What the hub does: every arrival goes to the driver with its link's index.
        for (int i = 0; i < 4; ++i)
            QObject::connect(&links[static_cast<std::size_t>(i)], &io::TcpLink::dataArrival, &hd,
                             [this, i](qint64 n) { hd.DataArrival(i, n); });
        QObject::connect(&hd, &clsHD::NewData, [this] { ++newData; });
        QObject::connect(&hd, &clsHD::NewDisplay, [this] { ++newDisplay; });
        QObject::connect(&hd, &clsHD::NewGPS, [this] { ++newGps; });
        QObject::connect(&hd, &clsHD::NewComm, [this] { ++newComm; });
    }
    void init() {
        ASSERT_TRUE(hd.Init());
        sim.settle();
        sim.clearCommands();
        prompter.clear();
    }
};

QByteArray record1439(std::int32_t time, std::int32_t integrator, std::int16_t analog1) {
    QByteArray r;
    sim::HdSim::putY4L(r, time);
    for (int i = 0; i < 4; ++i) {
        sim::HdSim::putY4L(r, integrator * (i + 1));
        sim::HdSim::putY4L(r, 0);
    }
    sim::HdSim::putY2L(r, 0);
    sim::HdSim::putY2L(r, analog1);
    sim::HdSim::putY2L(r, 0);
    return r;
}

}  // namespace

TEST(HdBoard, InitConnectsAndSendsTheDefaults) {
    HdFixture f;
    int nested = -1;
    QTimer::singleShot(0, [&] { nested = f.hd.Init() ? 1 : 0; });  // runs inside Init's waits
    ASSERT_TRUE(f.hd.Init());
    EXPECT_EQ(nested, 0);
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(),
              (std::vector<std::string>{"Stop", "SetDS 1439", "Stat 6", "SetDS 1439", "SetICF 2563",
                                        "IntTime 1", "CV1 1", "CV2 1", "CV3 1", "CV4 1"}));
    EXPECT_TRUE(f.sim.connected(1));
    EXPECT_TRUE(f.sim.connected(2));
    EXPECT_TRUE(f.sim.connected(3));
    EXPECT_FALSE(f.sim.connected(0));  // the data link waits for the stream
    EXPECT_TRUE(f.prompter.records().empty());
    EXPECT_TRUE(f.hd.StatusOK());
    EXPECT_EQ(f.hd.DataStream(), 1439);
    EXPECT_EQ(f.hd.Stat(), 6);
    EXPECT_EQ(f.hd.Average(), 64);
    EXPECT_EQ(f.hd.IntMS(), 1);
    EXPECT_EQ(f.hd.RecordLength(), 42);
    EXPECT_EQ(f.hd.Data_Comm(), "CV4 1\tOK\r\n");
}

TEST(HdBoard, ConnectTimeOutIsReportedAndInitGoesOn) {
    HdFixture f;
    f.sim.closePort(1);
    EXPECT_TRUE(f.hd.Init());
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"Timeout (3) - Connect to Port: 1"});
    f.sim.settle();
    EXPECT_EQ(f.sim.commands().size(), 10u);
}

TEST(HdBoard, SettingCommandsLimitTheirArguments) {
    HdFixture f;
    f.init();
    std::int16_t ds = 5000;
    EXPECT_TRUE(f.hd.Set_DS(ds));
    EXPECT_EQ(ds, 4095);
    std::int16_t none = -3;
    EXPECT_FALSE(f.hd.Set_DS(none));  // no field: refused, layout kept
    EXPECT_EQ(f.hd.DataStream(), 4095);
    std::int16_t t0 = 0, t1 = 2000;
    f.hd.Set_IntTime(t0);
    f.hd.Set_IntTime(t1);
    EXPECT_EQ(t1, 1000);
    EXPECT_EQ(f.hd.IntMS(), 1000);
    float v600 = 600, v0 = 0, v900 = 900;
    f.hd.Set_HV(0, v600);
    f.hd.Set_HV(2, v0);
    f.hd.Set_HV(1, v900);
    EXPECT_EQ(v600, 153.0f);
    EXPECT_EQ(v0, 1.0f);
    EXPECT_EQ(v900, 204.0f);
    f.hd.Set_Stat(0);
    EXPECT_EQ(f.hd.Average(), 1);
    EXPECT_EQ(f.hd.RecordLength(), 38);
    f.hd.Send_Command("ReadCounter");
    f.hd.Send_Display("\x1b[2Jhello");
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(), (std::vector<std::string>{"SetDS 4095", "IntTime 1", "IntTime 1000",
                                                          "CV1 153", "CV2 153", "CV3 153", "CV4 153", "CV2 1",
                                                          "CV1 204", "Stat 0", "SetDS 4095", "ReadCounter"}));
    EXPECT_EQ(f.sim.displayBytes(), QByteArray("\x1b[2Jhello"));
}

TEST(HdBoard, SendsArePacedWithinOneClockSecond) {
    HdFixture f;
    f.init();
    f.clock.t = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 20, 100), Qt::UTC);
    f.hd.ClearCounter();
    QDateTime before = f.clock.t;
    f.hd.ClearCounter();  // same second: waits 500 ms
    EXPECT_EQ(before.msecsTo(f.clock.t), 500);

    f.clock.t = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 30, 900), Qt::UTC);
    f.hd.ClearCounter();
    f.clock.t = f.clock.t.addMSecs(200);  // 0.2 s later but in the next second
    before = f.clock.t;
    f.hd.ClearCounter();
    EXPECT_EQ(before.msecsTo(f.clock.t), 0);
}

TEST(HdBoard, CommandRepliesAreNormalised) {
    EXPECT_EQ(clsHD::normaliseReply("A\rOK\r"), "A\tOK\r\n");
    EXPECT_EQ(clsHD::normaliseReply("A\r?\r"), "A\r\n");
    EXPECT_EQ(clsHD::normaliseReply("A\r\r?\r"), "A\r\n");
    EXPECT_EQ(clsHD::normaliseReply("A\r\rB"), "A\tB");
}

TEST(HdBoard, StreamRaisesNewDataOnlyForWholeRecords) {
    HdFixture f;
    f.init();
    f.hd.Stream_Go();
    f.sim.settle();
    EXPECT_TRUE(f.sim.connected(0));
    EXPECT_EQ(f.sim.commands(), std::vector<std::string>{"Go"});

    // A stream's first records are taken once those after them show where records begin.
    const QByteArray bytes = record1439(1000, 10000, 4096) + record1439(2000, 20000, 2048) +
                             record1439(3000, 30000, 0) + record1439(4000, 40000, 0);
    f.sim.send(0, bytes.left(30));  // part of the first record
    f.sim.settle();
    EXPECT_EQ(f.newData, 0);
    EXPECT_FALSE(f.hd.DataNew());
    EXPECT_TRUE(f.hd.IntG(false).empty());

    f.sim.send(0, bytes.mid(30));
    f.sim.settle();
    EXPECT_EQ(f.newData, 1);
    EXPECT_TRUE(f.hd.DataNew());
    ASSERT_EQ(f.records.pointCount(), 4);
    EXPECT_FLOAT_EQ(f.records(0, 1), 2.0f);
    EXPECT_FLOAT_EQ(f.records(10, 0), 3.0f);
    EXPECT_EQ(f.hd.DepthLoc(), 10);
    EXPECT_FLOAT_EQ(f.hd.DepthV(), 3.0f);
    const std::vector<float> integrators = f.hd.IntG(false);
    EXPECT_EQ(integrators, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_FALSE(f.hd.DataNew());
    EXPECT_EQ(f.hd.IntG(true).size(), 8u);

    f.hd.Stream_Stop();
    f.sim.settle();
    EXPECT_FALSE(f.sim.connected(0));
}

TEST(HdBoard, SingleShotTakesOneArrivalAndRestoresStat) {
    HdFixture f;
    f.init();
    f.sim.streamOnGo = record1439(5000, 30000, 100) + record1439(6000, 1, 0) + record1439(7000, 2, 0) +
                       record1439(8000, 3, 0);
    EXPECT_TRUE(f.hd.Stream_One(9));
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(),
              (std::vector<std::string>{"Stat 9", "SetDS 1439", "Go", "Stop", "Stat 6", "SetDS 1439"}));
    EXPECT_EQ(f.newData, 0);
    EXPECT_FALSE(f.hd.DataNew());
    EXPECT_FALSE(f.hd.SingleShot());
    EXPECT_EQ(f.hd.Stat(), 6);
    EXPECT_EQ(f.hd.IntG(false).front(), 3.0f);
}

TEST(HdBoard, SingleShotTimeOutStopsTheStreamAndRestoresStat) {
    HdFixture f;
    f.init();
    EXPECT_FALSE(f.hd.Stream_One(9));
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"Timeout 30"});
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(),
              (std::vector<std::string>{"Stat 9", "SetDS 1439", "Go", "Stop", "Stat 6", "SetDS 1439"}));
    EXPECT_FALSE(f.hd.SingleShot());
    EXPECT_EQ(f.hd.Stat(), 6);
    EXPECT_FALSE(f.sim.connected(0));

    // A record arriving late is an ordinary arrival of a later stream, not the end of the old shot.
    f.hd.Stream_Go();
    f.sim.settle();
    f.sim.send(0, record1439(1, 1, 1) + record1439(2, 1, 1) + record1439(3, 1, 1) + record1439(4, 1, 1));
    f.sim.settle();
    EXPECT_EQ(f.newData, 1);
}

// The shot is the first record of its stream, whatever comes with it in the same arrival or while its
// stream is being stopped (the board streams until told to stop): its integrators are the waveform
// and, for a background, the background; the later records are taken for neither.
TEST(HdBoard, SingleShotTakesTheFirstRecordWhateverComesWithIt) {
    HdFixture f;
    f.init();
    sim::HdSim::Record shot;
    shot.time = 9000;  // the board's pace: a record each second
    shot.integrator = {5000, 10000, 15000, 20000};
    f.sim.streamOnGo = sim::HdSim::encodeRecord(1439, true, shot);
    f.sim.recordValues = [](int n) {
        sim::HdSim::Record r;
        r.time = 10000 + 1000 * n;
        for (int k = 0; k < 4; ++k) r.integrator[static_cast<std::size_t>(k)] = (k + 1) * 490000 + n;
        return r;
    };
    f.sim.streamIntervalMs = 2;
    f.hd.setHD_background(true);
    ASSERT_TRUE(f.hd.Stream_One(9));
    const std::vector<float> waveform = f.hd.IntG(false);
    f.hd.setHD_background(false);
    f.sim.settle();
    EXPECT_EQ(waveform, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(f.hd.Background(), (std::array<float, 4>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(f.sim.commands(),
              (std::vector<std::string>{"Stat 9", "SetDS 1439", "Go", "Stop", "Stat 6", "SetDS 1439"}));
    EXPECT_TRUE(f.prompter.records().empty()) << f.prompter.lastMessage();
}

// A link that still holds a byte of the connection before sends it first on each new data connection:
// before "Go" it is no record of the stream; after it the records are found in step again. Either
// way every record taken is one the board sent, in order, and a byte left out after "Go" is said.
TEST(HdBoard, AStrayByteAtEachNewConnectionShiftsNoRecord) {
    for (const std::int32_t word : {1439, 1438}) {
        SCOPED_TRACE(word);
        HdFixture f;
        f.init();
        std::int16_t w = static_cast<std::int16_t>(word);
        ASSERT_TRUE(f.hd.Set_DS(w));
        f.sim.settle();
        f.sim.recordValues = [](int n) {
            sim::HdSim::Record r;
            r.time = 1000 * n;
            for (int k = 0; k < 4; ++k) r.integrator[static_cast<std::size_t>(k)] = (k + 1) * (n + 1) * 10000;
            r.counter = static_cast<std::int16_t>(n);
            r.analog = {static_cast<std::int16_t>(n), 0, 7, 0};
            return r;
        };
        f.sim.streamIntervalMs = 2;
        f.sim.strayOnConnect = QByteArray(1, '\xA5');
        const int counterColumn = logfiles::HdRecordLayout::of(word, true).at(logfiles::kHdCounter);
        std::vector<int> numbers;
        bool wrong = false;
        QObject::connect(&f.hd, &clsHD::NewData, [&] {
            for (std::int32_t r = 0; r < f.records.pointCount(); ++r) {
                const int n = static_cast<int>(f.records(counterColumn, r));
                for (int k = 0; k < 4; ++k)
                    if (f.records((word & 1) + k, r) != static_cast<float>((k + 1) * (n + 1))) wrong = true;
                numbers.push_back(n);
            }
        });
        for (int connection = 1; connection <= 2; ++connection) {
            SCOPED_TRACE("connection " + std::to_string(connection));
            numbers.clear();
            f.prompter.clear();
            const std::int64_t before = f.hd.bytesBeforeGo();
            f.hd.Stream_Go();
            ASSERT_TRUE(io::waitUntil([&] { return numbers.size() >= 30; }, 30000));
            f.hd.Stream_Stop();
            f.sim.settle();
            EXPECT_FALSE(wrong) << "a record not as the board sent it";
            for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
            if (f.hd.bytesBeforeGo() == before + 1) {
                EXPECT_TRUE(f.prompter.records().empty()) << f.prompter.lastMessage();
            } else {
                EXPECT_EQ(f.hd.bytesBeforeGo(), before);
                ASSERT_EQ(f.prompter.messages().size(), 1u);
                EXPECT_EQ(f.prompter.messages()[0].rfind(std::string(clsHD::kStreamOutOfStep) + "at its start: 1 byte ", 0), 0u)
                    << f.prompter.messages()[0];
            }
        }
    }
}

namespace {

// Record n of the simulated board: time n s, integrator k (k + 1)(n + 1), second words 0.01 (k + 1),
// counter n, analog 1 n / 4096 x 3 V.
sim::HdSim::Record valuesOf(int n) {
    sim::HdSim::Record r;
    r.time = n * 1000;
    for (int k = 0; k < 4; ++k) {
        r.integrator[static_cast<std::size_t>(k)] = (k + 1) * (n + 1) * 10000;
        r.second[static_cast<std::size_t>(k)] = (k + 1) * 100;
    }
    r.counter = static_cast<std::int16_t>(n);
    r.analog = {static_cast<std::int16_t>(n), 0, 0, 0};
    return r;
}

// The number of the board's record that decoded record r of a table of the default word or of 1471
// (time, then the integrators) holds; -1 when it holds none the board sent.
int recordNumber(const core::PointTable<float>& t, std::int32_t r) {
    const float n = t(0, r);
    if (n < 0 || n != std::floor(n)) return -1;
    for (int k = 0; k < 4; ++k)
        if (t(1 + k, r) != static_cast<float>((k + 1) * (static_cast<int>(n) + 1))) return -1;
    return static_cast<int>(n);
}

}  // namespace

// A change of the layout while the board streams: the stream is stopped (its connection and the old
// layout's records on their way go with it), the board set, and a new stream started, whose records
// are read from its first byte: every record after the change decodes as the board sent it.
TEST(HdBoard, ChangeOfLayoutWhileStreamingStartsTheStreamAfresh) {
    HdFixture f;
    f.init();
    f.sim.recordValues = valuesOf;
    f.sim.streamIntervalMs = 2;
    std::vector<core::PointTable<float>> arrivals;
    QObject::connect(&f.hd, &clsHD::NewData, [&] { arrivals.push_back(f.records); });
    f.hd.Stream_Go();
    ASSERT_TRUE(io::waitUntil([&] { return arrivals.size() >= 5; }, 30000));

    struct Change {
        const char* what;
        std::function<bool()> act;
        std::vector<std::string> sent;
        std::int32_t columns;
    };
    const Change changes[] = {
        {"Quad 1 on", [&] { std::int16_t w = 1471; return f.hd.Set_DS(w); }, {"Stop", "SetDS 1471", "Go"}, 13},
        {"stat off", [&] { return f.hd.Set_Stat(0); }, {"Stop", "Stat 0", "SetDS 1471", "Go"}, 9},
        {"default word", [&] { std::int16_t w = 1439; return f.hd.Set_DS(w); }, {"Stop", "SetDS 1439", "Go"}, 8},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        f.sim.settle();
        f.sim.clearCommands();
        const int connections = f.sim.connections(0);
        ASSERT_TRUE(c.act());
        const std::size_t after = arrivals.size();
        ASSERT_TRUE(io::waitUntil(
            [&] {
                std::int64_t records = 0;
                for (std::size_t a = after; a < arrivals.size(); ++a) records += arrivals[a].pointCount();
                return records >= 40;
            },
            30000));
        EXPECT_EQ(f.sim.commands(), c.sent);
        EXPECT_EQ(f.sim.connections(0), connections + 1) << "a new stream";
        EXPECT_TRUE(f.prompter.records().empty()) << f.prompter.lastMessage();
        int right = 0;
        for (std::size_t a = after; a < arrivals.size(); ++a) {
            ASSERT_EQ(arrivals[a].itemCount(), c.columns);
            for (std::int32_t r = 0; r < arrivals[a].pointCount(); ++r) {
                EXPECT_GE(recordNumber(arrivals[a], r), 0) << "arrival " << a << " record " << r;
                ++right;
            }
        }
        EXPECT_GE(right, 40);
    }
    f.hd.Stream_Stop();
}

// While a log records, its stream and layout are the log's: the driver sends nothing for a change
// of the layout, a single shot or a new set-up, says why, and the stream goes on as it was.
TEST(HdBoard, WhileALogRecordsTheBoardIsNeitherSetNorShot) {
    HdFixture f;
    f.init();
    bool recording = true;
    f.hd.setRecordingCheck([&] { return recording; });
    f.sim.recordValues = valuesOf;
    f.sim.streamIntervalMs = 2;
    f.hd.Stream_Go();  // the log's stream
    ASSERT_TRUE(io::waitUntil([&] { return f.newData >= 3; }, 30000));
    f.sim.settle();
    f.sim.clearCommands();

    struct Refused {
        const char* what;
        std::function<bool()> act;
        const char* message;
    };
    const Refused refused[] = {
        {"Set_DS", [&] { std::int16_t w = 415; return f.hd.Set_DS(w); }, clsHD::kLayoutWhileRecording},
        {"Set_Stat", [&] { return f.hd.Set_Stat(0); }, clsHD::kLayoutWhileRecording},
        {"Stream_One", [&] { return f.hd.Stream_One(9); }, clsHD::kShotWhileRecording},
        {"Init", [&] { return f.hd.Init(); }, clsHD::kInitWhileRecording},
    };
    for (const Refused& r : refused) {
        f.prompter.clear();
        EXPECT_FALSE(r.act()) << r.what;
        EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{r.message}) << r.what;
    }
    EXPECT_FALSE(f.hd.SingleShot());
    const int before = f.newData;
    ASSERT_TRUE(io::waitUntil([&] { return f.newData >= before + 3; }, 30000)) << "the stream goes on";
    EXPECT_TRUE(f.sim.commands().empty()) << f.sim.commands().front();
    EXPECT_EQ(f.sim.connections(0), 1);
    EXPECT_EQ(f.hd.DataStream(), 1439);
    EXPECT_EQ(f.hd.Stat(), 6);
    EXPECT_EQ(f.records.itemCount(), 12);
    EXPECT_GE(recordNumber(f.records, 0), 0);

    // The log ended: the board is set again.
    f.hd.Stream_Stop();
    recording = false;
    f.sim.settle();
    f.sim.clearCommands();
    EXPECT_TRUE(f.hd.Set_Stat(0));
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(), (std::vector<std::string>{"Stat 0", "SetDS 1439"}));
}

// The integrators the recording, the references and the live display take (IntG) are the four
// integrators wherever the word puts them, 0 for one it leaves out, never another field; "Set DS"
// with a word holding none says that it carries no signal.
TEST(HdBoard, IntegratorsAreTakenWhereTheWordPutsThem) {
    using L = instruments::HdWindowLogic;
    struct Case {
        std::int32_t word;
        int stat;
        std::vector<float> plain;     // IntG(false)
        std::vector<float> withStat;  // IntG(true)
        bool said;                    // Set DS says the word carries no signal
    };
    // Record 4 of the board: integrators 5, 10, 15, 20, second words 0.01 to 0.04.
    const Case cases[] = {
        {1439, 6, {5, 10, 15, 20}, {5, 10, 15, 20, 0.01f, 0.02f, 0.03f, 0.04f}, false},
        {1438, 6, {5, 10, 15, 20}, {5, 10, 15, 20, 0.01f, 0.02f, 0.03f, 0.04f}, false},  // no time
        {1438, 0, {5, 10, 15, 20}, {5, 10, 15, 20}, false},
        {138, 6, {5, 0, 15, 0}, {5, 0, 15, 0, 0.01f, 0, 0.03f, 0}, false},  // integrators 1 and 3, counter
        {2017, 6, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, true},  // time, quads, counter, analogs 1-3
        {1792, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, true},              // analogs 1-3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.word) + " stat " + std::to_string(c.stat));
        HdFixture f;
        f.init();
        L w(f.hd, f.prompter);
        if (c.stat != 6) {
            ASSERT_TRUE(w.setStatMode(c.stat));
        }
        std::array<int, 12> boxes{};
        for (int i = 0; i < 12; ++i) boxes[static_cast<std::size_t>(i)] = (c.word >> i) & 1;
        ASSERT_TRUE(w.setDataStream(boxes));
        EXPECT_EQ(f.prompter.messages(), c.said ? std::vector<std::string>{std::string(L::kNoIntegrators)}
                                                : std::vector<std::string>{});
        f.hd.Stream_Go();
        f.sim.settle();
        // Record 4, and those after it that confirm where records begin.
        QByteArray stream;
        for (int n = 4; n < 14; ++n) stream += sim::HdSim::encodeRecord(c.word, c.stat > 0, valuesOf(n));
        f.sim.send(0, stream);
        ASSERT_TRUE(io::waitUntil([&] { return f.newData == 1; }, 30000));
        EXPECT_EQ(f.hd.IntG(true), c.withStat);
        EXPECT_EQ(f.hd.IntG(false), c.plain);
        f.hd.Stream_Stop();
    }
}

TEST(HdBoard, DisplayAndGpsTextIsHandedOn) {
    HdFixture f;
    f.init();
    f.sim.send(1, "a");
    f.sim.settle();
    f.sim.send(2, "$GPGGA,1*00\r\n");
    f.sim.settle();
    EXPECT_EQ(f.newDisplay, 1);
    EXPECT_EQ(f.hd.Data_Display(), "a");
    EXPECT_EQ(f.newGps, 1);
    EXPECT_EQ(f.hd.Data_GPS(), "$GPGGA,1*00\r\n");
}

TEST(HdBoard, PushRateFromSuccessiveArrivals) {
    testsupport::FakeHost host;
    cRYN_Depth depth(host);
    HdFixture f;
    f.hd.setDepth(&depth);
    f.init();
    f.hd.Stream_Go();
    f.sim.settle();
    // The board's time moves 1 s a record; the first three are taken together.
    for (int i = 1; i <= 14; ++i) {
        f.clock.t = f.clock.t.addSecs(1);
        depth.setDepth_Current_Ft(0.1f * static_cast<float>(i));
        f.sim.send(0, record1439(i * 1000, 1, 0));
        f.sim.settle();
        if (i == 1) {
            EXPECT_FLOAT_EQ(depth.Rate_In(), 0.0f);
        }
    }
    EXPECT_EQ(f.newData, 12);
    EXPECT_NEAR(depth.Rate_In(), 1.2f, 1e-4f);
}

// Records held on the way (a link that stalls) and then come together are not a fast push: the rate
// is taken from the records' own times where the word has them, otherwise from the board's pace
// before the stall. The depth of each record is its own (the hub's conversion of analog 1).
TEST(HdBoard, RecordsThatComeTogetherAfterAStallKeepThePushRate) {
    for (const std::int32_t word : {1439, 1438}) {
        SCOPED_TRACE(word);
        testsupport::FakeHost host;
        cRYN_Depth depth(host);
        HdFixture f;
        f.hd.setDepth(&depth);
        f.init();
        std::int16_t w = static_cast<std::int16_t>(word);
        ASSERT_TRUE(f.hd.Set_DS(w));
        const int analog1 = logfiles::HdRecordLayout::of(word, true).at(logfiles::kHdAnalog1);
        // What the hub does: each record's depth in ft (here its analog 1 volts x 10).
        QObject::connect(&f.hd, &clsHD::NewData, [&] {
            std::vector<float> ft;
            for (std::int32_t r = 0; r < f.records.pointCount(); ++r) ft.push_back(f.records(analog1, r) * 10.0f);
            f.hd.setRecordDepthsFt(ft);
        });
        f.hd.Stream_Go();
        f.sim.settle();
        // A record each second, the probe 0.06 ft deeper each (0.72 in/s): analog 1 up 0.006 V.
        auto record = [word](int n) {
            sim::HdSim::Record r;
            r.time = 1000 * n;
            r.counter = static_cast<std::int16_t>(n);
            r.integrator = {10000 + n, 20000 + 7 * n, 3 * n, 40000};
            r.analog = {static_cast<std::int16_t>(std::lround(n * 0.006 / 3.0 * 4096.0)), 0, 0, 0};
            return sim::HdSim::encodeRecord(word, true, r);
        };
        int n = 0;
        for (; n < 20; ++n) {
            f.clock.t = f.clock.t.addSecs(1);
            f.sim.send(0, record(n));
            f.sim.settle();
        }
        const float before = depth.Rate_In();
        EXPECT_NEAR(before, 0.72f, 0.03f);
        // 25 s without a record, then the 25 held come at once.
        f.clock.t = f.clock.t.addSecs(25);
        QByteArray held;
        for (; n < 45; ++n) held += record(n);
        f.sim.send(0, held);
        f.sim.settle();
        EXPECT_NEAR(depth.Rate_In(), 0.72f, 0.03f) << "the held records read as a fast push";
        f.hd.Stream_Stop();
    }
}

TEST(HdWindow, WordsAndTemplates) {
    EXPECT_EQ(instruments::HdWindowLogic::dataStreamWord({1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0}), 1439);
    EXPECT_EQ(instruments::HdWindowLogic::dataStreamWord({}), 0);
    EXPECT_EQ(instruments::HdWindowLogic::icfWord(0, 8), 2563);
    EXPECT_EQ(instruments::HdWindowLogic::icfWord(4, 4), 2323);
    EXPECT_EQ(instruments::HdWindowLogic::icfWord(4, 5), std::nullopt);
    EXPECT_EQ(instruments::HdWindowLogic::applyTemplate("old", 3), "IntTime");
    EXPECT_EQ(instruments::HdWindowLogic::applyTemplate("IntTime", 9), "IntTime?");
    EXPECT_EQ(instruments::HdWindowLogic::applyTemplate("?", 9), "??");
    EXPECT_FLOAT_EQ(instruments::HdWindowLogic::depthControlVoltage("3.18"), 3.18f);
    EXPECT_FLOAT_EQ(instruments::HdWindowLogic::depthControlVoltage("abc"), 0.0f);
}

TEST(HdWindow, ButtonsSendThroughTheDriver) {
    HdFixture f;
    f.init();
    instruments::HdWindowLogic w(f.hd, f.prompter);
    EXPECT_FALSE(w.setIcf(4, 5));
    EXPECT_EQ(f.prompter.lastMessage(), "Integrations per Cycle * OverSampling Points must be 256 or less");
    EXPECT_TRUE(w.setIcf(4, 4));
    w.toggleHighVoltage();
    EXPECT_EQ(w.highVoltageCaption(), "HV Off");
    w.toggleHighVoltage();
    EXPECT_EQ(w.highVoltageCaption(), "HV On (600V)");
    EXPECT_FALSE(w.setDataStream({}));  // nothing ticked: refused, and said
    EXPECT_EQ(f.prompter.lastMessage(), instruments::HdWindowLogic::kNoField);
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(), (std::vector<std::string>{"SetICF 2323", "CV1 153", "CV2 153", "CV3 153",
                                                          "CV4 153", "CV1 1", "CV2 1", "CV3 1", "CV4 1"}));
}

// A "SetDS" or "Stat" typed in the command line changes the board's layout as the buttons do: the
// driver decodes in the new layout; a query goes as typed; a number out of range is refused and said.
// While a log records, every change of the layout is refused, said, and nothing is sent.
TEST(HdWindow, LayoutChangesGoThroughTheDriverAndWaitForTheLogsEnd) {
    using L = instruments::HdWindowLogic;
    HdFixture f;
    f.init();
    L w(f.hd, f.prompter);
    bool recording = false;
    w.setRecordingCheck([&] { return recording; });

    EXPECT_TRUE(w.send("setds 1471"));
    EXPECT_EQ(f.hd.DataStream(), 1471);
    EXPECT_EQ(f.hd.RecordLength(), 46);
    EXPECT_TRUE(w.send("  Stat 0"));
    EXPECT_EQ(f.hd.Stat(), 0);
    EXPECT_EQ(f.hd.RecordLength(), 30);
    EXPECT_TRUE(w.send("SetDS ?"));
    EXPECT_TRUE(w.send("Stat?"));
    EXPECT_TRUE(w.send("Statistics 3"));  // not the stat command
    EXPECT_TRUE(f.prompter.records().empty());
    for (const char* bad : {"SetDS 0", "SetDS 5000", "SetDS 14x", "Stat 15", "Stat -1"}) {
        f.prompter.clear();
        EXPECT_FALSE(w.send(bad)) << bad;
        EXPECT_EQ(f.prompter.lastMessage(), std::string(bad).starts_with("SetDS") ? L::kBadDataStream : L::kBadStat)
            << bad;
    }
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(), (std::vector<std::string>{"SetDS 1471", "Stat 0", "SetDS 1471", "SetDS ?",
                                                          "Stat?", "Statistics 3"}));

    recording = true;
    f.sim.clearCommands();
    struct Refused {
        const char* what;
        std::function<bool()> act;
    };
    const Refused refused[] = {{"Set DS", [&] { return w.setDataStream({1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0}); }},
                               {"Stat option", [&] { return w.setStatMode(6); }},
                               {"typed SetDS", [&] { return w.send("SetDS 1439"); }},
                               {"typed Stat", [&] { return w.send("Stat 6"); }}};
    for (const Refused& r : refused) {
        f.prompter.clear();
        EXPECT_FALSE(r.act()) << r.what;
        EXPECT_EQ(f.prompter.lastMessage(), L::kLayoutLocked) << r.what;
    }
    EXPECT_TRUE(w.send("IntTime 5"));  // other commands go on
    EXPECT_TRUE(w.send("SetDS ?"));
    f.sim.settle();
    EXPECT_EQ(f.sim.commands(), (std::vector<std::string>{"IntTime 5", "SetDS ?"}));
    EXPECT_EQ(f.hd.DataStream(), 1471);
    EXPECT_EQ(f.hd.Stat(), 0);
}
