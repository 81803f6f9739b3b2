// A wavelength series on the monochromator (pseudo-terminal) and oscilloscope
// (127.0.0.1) simulators: the steps and moves, the ends by the end wavelength
// and by End, and the faults: a silent monochromator, failing acquisitions,
// boxes that are not numbers.
#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/log_record.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"
#include "record_rig.h"
#include "sim/acton_sim.h"

namespace {

using recordtest::Rig;

// Holds just the last state the recorder gave each button, so a test reads the state in force when
// it looks, not how often it changed. The defaults are those of an idle recorder: Record enabled,
// nothing recording.
struct Buttons : acq::RecordButtons {
    bool recordEnabled = true, recording = false;
    void setRecordEnabled(bool e) override { recordEnabled = e; }
    void showRecording(bool r) override { recording = r; }
};

// Adds the monochromator simulator and the three wavelength boxes to the recording rig. The
// constructor leaves the driver connected, so a test that wants a fault sets it afterwards and the
// fault meets the series, not the connection.
struct WtmRig : Rig {
    Buttons buttons;
    sim::ActonSim mono;
    std::int64_t fakeSeconds = 0;
    explicit WtmRig(const char* start = "540", const char* end = "800", const char* step = "5") {
        recFiles.path = dir.file("WTM1.lif.raw.bin");
        rec.setWtmButtons(&buttons);
        acq::declareWtmControls(settings);
        settings.setText("WTM", "txtWTM_Start", start);
        settings.setText("WTM", "txtWTM_Stop", end);
        settings.setText("WTM", "txtWTM_Step", step);
        const QString device = mono.slaveName();
        // The resolver ignores the port number it is given, so the port passed to Init below has
        // no influence on which device is opened.
        hub.setDeviceResolver([device](int) { return device; });
        auto& acton = hub.cActon();
        acton.setCommandPauseMs(0);
        // Each reading of the clock is a second later: a reply wait times out within milliseconds.
        acton.setSecondsClock([this] { return ++fakeSeconds; });
        std::int32_t port = 8;
        acton.Init(port);
        EXPECT_TRUE(acton.StatusOK()) << hub.Comm(5).lastError().toStdString();
    }
    // Gives the wavelengths of the move commands in the order sent: "540.00 <goto>" yields
    // "540.00". Commands with another ending are left out, so the size of the list is the number
    // of moves.
    QStringList moves() const {
        QStringList out;
        for (const QString& c : mono.commands)
            if (c.endsWith(" <goto>")) out << c.left(c.indexOf(' '));
        return out;
    }
};

TEST(RecordWtm, FiveFortyToEightHundredByFiveIsFiftyThreeStepsWithoutAMoveTo805) {
    WtmRig r;
    ASSERT_TRUE(r.rec.RecordLogWTM_Start());
    EXPECT_TRUE(r.buttons.recording);
    r.rec.waitForEnd();
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_TRUE(r.prompter.messages().empty()) << r.prompter.lastMessage();
    EXPECT_FALSE(r.buttons.recording);
    EXPECT_TRUE(r.buttons.recordEnabled);
    // The span of 260 nm holds 52 intervals of 5 nm, and both ends are recorded, which makes 53
    // steps.
    EXPECT_EQ(r.hub.arrays.gDataIndex, 53);
    const QStringList moves = r.moves();
    ASSERT_EQ(moves.size(), 53);
    EXPECT_EQ(moves.front(), "540.00");
    EXPECT_EQ(moves.back(), "800.00");
    EXPECT_FALSE(moves.contains("805.00"));

    Rig::Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    // DataPoints gives the index of the last point, so 53 stored steps read back as 52.
    ASSERT_EQ(back.data.DataPoints(), 52);
    // Row 0 of the data table holds the wavelength of each step; point 52 must be at 540 + 5 x 52
    // = 800.
    for (int p = 0; p < 53; ++p) EXPECT_NEAR(back.arrays.gDataTable(0, p), 540.0 + 5.0 * p, 1e-3) << p;
    // No temporary file may be left beside the finished log.
    EXPECT_FALSE(std::filesystem::exists(r.recFiles.path + ".temp"));
}

TEST(RecordWtm, EndBelowStartIsOneStepAndAStartAbove1400IsClampedByTheFirstMove) {
    {
        // The end is tested after a step, not before the first one, so a start already past the
        // end still records one point.
        WtmRig r("600", "550", "5");
        ASSERT_TRUE(r.rec.RecordLogWTM_Start());
        r.rec.waitForEnd();
        EXPECT_EQ(r.hub.arrays.gDataIndex, 1);
        EXPECT_EQ(r.moves(), QStringList{"600.00"});
    }
    {
        WtmRig r("1500", "1600", "50");
        ASSERT_TRUE(r.rec.RecordLogWTM_Start());
        r.rec.waitForEnd();
        ASSERT_TRUE(r.rec.lastWriteOk());
        EXPECT_EQ(r.hub.arrays.gDataIndex, 5);  // 1400, 1450, ... 1600 counted from the clamped start
        EXPECT_NEAR(r.hub.arrays.gDataTable(0, 0), 1400.0, 1e-3);
    }
}

TEST(RecordWtm, AZeroStepRunsUntilEndIsPressed) {
    WtmRig r("700", "800", "0");
    ASSERT_TRUE(r.hub.cActon().StatusOK());
    ASSERT_TRUE(r.rec.RecordLogWTM_Start());
    // With a step of 0 the wavelength stays at 700 and cannot pass 800. Four stored points show
    // that the series goes on, and RequestStop is then what ends it.
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.arrays.gDataIndex >= 4; }, 20000));
    r.rec.RequestStop();
    r.rec.waitForEnd();
    ASSERT_TRUE(r.rec.lastWriteOk());
    for (int p = 0; p < r.hub.arrays.gDataIndex; ++p) EXPECT_NEAR(r.hub.arrays.gDataTable(0, p), 700.0, 1e-3);
}

TEST(RecordWtm, AFullSeriesIsWrittenBeforeTheOperatorIsTold) {
    WtmRig r("700", "800", "0");
    recordtest::FullNotice notice;
    // The watch is set before the start so that it is in place when the message for a full log
    // comes.
    notice.watch(r.prompter, r.rec, r.recFiles.path);
    ASSERT_TRUE(r.rec.RecordLogWTM_Start());
    // Skip most of the series: after the second step it is one point short of full.
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.arrays.gDataIndex >= 2; }, 20000));
    // Moves the count while the series is running; the next stored step takes the last free place
    // and brings the count to kMaxLogPoints.
    r.hub.arrays.gDataIndex = core::kMaxLogPoints - 1;
    ASSERT_TRUE(r.rec.waitForEnd());
    EXPECT_EQ(r.hub.arrays.gDataIndex, core::kMaxLogPoints);
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_EQ(r.prompter.lastMessage(), acq::kLogFullMessage);
    // The operator is told once, and at that moment the log must already be written and the series
    // over.
    EXPECT_EQ(notice.told, 1);
    EXPECT_TRUE(notice.written);
    EXPECT_TRUE(notice.over);
}

TEST(RecordWtm, ASilentMonochromatorEndsTheSeriesWithAMessageNamingTheWavelength) {
    {  // Silent from the first move: nothing is stored, no log.
        WtmRig r;
        // Set after the rig has connected, so the driver's status is good and the start is
        // accepted; the first move is what fails.
        r.mono.silent = true;
        ASSERT_TRUE(r.rec.RecordLogWTM_Start());
        r.rec.waitForEnd();
        EXPECT_TRUE(r.prompter.saw("The monochromator did not reach 540 nm. The series has ended; the steps "
                                   "recorded so far are kept in the log."))
            << r.prompter.lastMessage();
        EXPECT_EQ(r.hub.arrays.gDataIndex, 0);
        EXPECT_FALSE(std::filesystem::exists(r.recFiles.path));
        EXPECT_TRUE(r.buttons.recordEnabled);
    }
    {  // Silent from the fourth move on: three steps, written, none at a wavelength not reached.
        WtmRig r;
        // Counts the move commands as they arrive. The third one, to 550, turns the simulator
        // silent but still counts as reached, so 540, 545 and 550 are stored and the move to 555
        // gets no answer.
        int replies = 0;
        QObject::connect(&r.mono, &sim::PtyDevice::bytesReceived, [&](const QByteArray& b) {
            if (b.contains("<goto>") && ++replies == 3) r.mono.silent = true;
        });
        ASSERT_TRUE(r.rec.RecordLogWTM_Start());
        r.rec.waitForEnd();
        EXPECT_TRUE(r.prompter.saw("The monochromator did not reach 555 nm. The series has ended; the steps "
                                   "recorded so far are kept in the log."))
            << r.prompter.lastMessage();
        ASSERT_TRUE(r.rec.lastWriteOk());
        Rig::Readback back;
        ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
        ASSERT_EQ(back.data.DataPoints(), 2);
        for (int p = 0; p < 3; ++p) EXPECT_NEAR(back.arrays.gDataTable(0, p), 540.0 + 5.0 * p, 1e-3);
    }
}

TEST(RecordWtm, AnAcquisitionThatFailsTwiceEndsTheSeriesWithoutStoringAnOldCurve) {
    WtmRig r;
    // Good curves: the start's, the priming one and two passes of two; then only garbage.
    r.sim.goodCurves = 6;
    // The six good curves are one for the start, one for priming and 2 x 2 for the steps at 540
    // and 545. The step at 550 then fails on both tries.
    ASSERT_TRUE(r.rec.RecordLogWTM_Start());
    r.rec.waitForEnd();
    EXPECT_TRUE(r.prompter.saw("The oscilloscope gave no waveform at 550 nm, twice. The series has ended; the "
                               "steps recorded so far are kept in the log."))
        << r.prompter.lastMessage();
    ASSERT_TRUE(r.rec.lastWriteOk());
    // The count stays at the two good steps; a third would mean that the curve of 545 had been
    // stored again under 550.
    EXPECT_EQ(r.hub.arrays.gDataIndex, 2);
}

TEST(RecordWtm, BoxesThatAreNotNumbersRefuseTheStart) {
    struct Case {
        const char *start, *end, *step, *message;
    };
    const Case cases[] = {
        {"abc", "800", "5", "The wavelength series cannot start: Start (nm) \"abc\" is not a number."},
        {"540", "", "5", "The wavelength series cannot start: End (nm) \"\" is not a number."},
        {"540", "800", "5nm", "The wavelength series cannot start: Step (nm) \"5nm\" is not a number."},
    };
    // A refused start must leave no trace: Record stays enabled, the recorder is not busy and no
    // move has been sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WtmRig r(c.start, c.end, c.step);
        EXPECT_FALSE(r.rec.RecordLogWTM_Start());
        EXPECT_EQ(r.prompter.lastMessage(), c.message);
        EXPECT_TRUE(r.buttons.recordEnabled);
        EXPECT_FALSE(r.rec.busy());
        EXPECT_TRUE(r.moves().isEmpty());
    }
    // Spaces and a decimal comma are numbers.
    WtmRig r(" 540,5 ", "541", "5");
    ASSERT_TRUE(r.rec.RecordLogWTM_Start());
    r.rec.waitForEnd();
    // The text " 540,5 " is read as 540.5. The next step would be 545.5, beyond the end at 541, so
    // there is one move.
    EXPECT_EQ(r.moves(), QStringList{"540.50"});
}

}  // namespace
