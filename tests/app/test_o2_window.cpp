// The oxygen window: placement over the command window, the one-shot generic
// flag of Shift-clicks, the mirrored oxygen read-out, Open through the loader
// and the Record/End switch of a recording.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "app/field_checks/frm_o2.h"
#include "core/regional.h"
#include "instruments/o2/cryn_o2.h"

namespace {

// Drives the oxygen window with every outside service replaced by a recorder. A click or text
// change in the window ends in one of the lambdas, which notes it in a log, an output list or the
// last text sent, and the tests compare those with what they expect. The lambdas hold the
// recorder's address, so it has to outlive the window and must not be moved while the window
// exists.
struct Calls {
    std::vector<std::string> log;
    std::vector<std::pair<int, bool>> outputs;
    std::string commandO2;
    app::O2Window::Services services() {
        app::O2Window::Services s;
        s.recordStart = [this] { log.push_back("start"); };
        s.requestStop = [this] { log.push_back("stop"); };
        s.clearLoadedFromBrowse = [this] { log.push_back("clear browse"); };
        s.loadLog = [this] { log.push_back("load"); };
        s.outputLog = [this](int kind, bool generic) { outputs.emplace_back(kind, generic); };
        s.commandO2 = [this](const std::string& t) { commandO2 = t; };
        s.wtmMenuOff = [this] { log.push_back("wtm menu off"); };
        return s;
    }
};

TEST(O2Window, PlacedOverTheCommandWindowFromTheTopOfItsLifFrame) {
    // Left and width are the rectangle's own, the top is the second argument, and the height is
    // 700 - 240 = 460.
    EXPECT_EQ(app::o2WindowPlacement(QRect(10, 20, 300, 700), 240), QRect(10, 240, 300, 460));
    Calls calls;
    app::frmO2 w(calls.services());
    w.place(QRect(0, 0, 280, 640), 200);
    EXPECT_EQ(w.geometry(), QRect(0, 200, 280, 440));
    EXPECT_EQ(w.windowTitle(), "O2");
    EXPECT_EQ(calls.log, std::vector<std::string>{"wtm menu off"});
}

TEST(O2Window, ShiftAloneSetsTheGenericFlagForOneOutput) {
    Calls calls;
    app::frmO2 w(calls.services());
    EXPECT_FALSE(w.cmdPrint(0)->isEnabled());  // no log in memory yet
    w.logic().setLogInMemory(true);
    ASSERT_TRUE(w.cmdPrint(0)->isEnabled());
    QTest::mouseClick(w.cmdPrint(0), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(w.cmdPrint(0), Qt::LeftButton);
    // Control held together with Shift does not count as Shift alone, so this output gets false;
    // the plain click before it shows that the flag does not stick.
    QTest::mouseClick(w.cmdPrint(1), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    const std::vector<std::pair<int, bool>> want{{0, true}, {0, false}, {1, false}};
    EXPECT_EQ(calls.outputs, want);
}

TEST(O2Window, TheOxygenReadOutIsMirroredAndEachCaptureShown) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Calls calls;
    app::frmO2 w(calls.services());
    w.txtO2()->setText("12.34");  // typed
    EXPECT_EQ(calls.commandO2, "12.34");
    cRYN_O2 o2;
    o2.setWavePoints(100);
    // Pressure, temperature and oxygen arrive in hundredths, so O2095 reads 20.95 and P2350 reads
    // 23.50, while the amplitude is shown as sent.
    ASSERT_TRUE(o2.O2_Parse("A1234;P2350;T2150;O2095;E0"));
    o2.O2_Capture();
    w.logic().readingCaptured(o2);  // by code
    EXPECT_EQ(w.txtO2()->text(), "20.95");
    EXPECT_EQ(calls.commandO2, "20.95");
    EXPECT_EQ(w.findChild<QLineEdit*>("txtAmplitude")->text(), "1234");
    EXPECT_EQ(w.findChild<QLineEdit*>("txtPhase")->text(), "23.50");
    EXPECT_EQ(w.findChild<QLineEdit*>("txtTemperature")->text(), "21.50");
}

TEST(O2Window, RecordEndAndOpen) {
    Calls calls;
    QPointer<app::frmO2> holder;
    app::frmO2& w = app::openO2Window(holder, calls.services(), nullptr);
    EXPECT_TRUE(w.cmdRecordLog(0)->isEnabled());  // the start-up of oxygen mode makes Record available
    EXPECT_FALSE(w.cmdRecordLog(1)->isVisible());
    QTest::mouseClick(w.cmdRecordLog(0), Qt::LeftButton);
    // The click only reached the recorder, so the test itself makes the state changes of a running
    // recording.
    w.logic().setRecordEnabled(false);
    w.logic().showRecording(true);
    EXPECT_TRUE(w.cmdRecordLog(1)->isVisible());
    EXPECT_FALSE(w.cmdRecordLog(0)->isVisible());
    EXPECT_EQ(w.cmdRecordLog(1)->geometry(), w.cmdRecordLog(0)->geometry());
    QTest::mouseClick(w.cmdRecordLog(1), Qt::LeftButton);
    w.logic().showRecording(false);
    w.logic().setRecordEnabled(true);
    EXPECT_TRUE(w.cmdRecordLog(0)->isVisible());
    QTest::mouseClick(w.cmdLoadLog(), Qt::LeftButton);
    // One click on Open gives the last two entries, and the browse state has to be cleared before
    // the load.
    const std::vector<std::string> want{"wtm menu off", "start", "stop", "clear browse", "load"};
    EXPECT_EQ(calls.log, want);
    // The window was made without a parent, so it is deleted here, while the recorder its services
    // point to is still alive.
    delete holder.data();
}

}  // namespace
