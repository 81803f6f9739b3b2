// The control panel, Comm Setup and HD Control windows: every stored control is
// a named widget bound both ways to the store, only Enter applies a box, and
// the windows act through their logic.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "acquisition/comm_setup.h"
#include "app/control_panel/frm_comm.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "core/ini_file.h"
#include "core/options_file.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/serial_port.h"
#include "panel_rig.h"
#include "sim/pty_device.h"

namespace {

using apptest::PanelRig;

TEST(ControlPanelWindow, EveryStoredControlIsANamedWidgetBoundBothWays) {
    PanelRig r;
    app::frmTab panel(r.tab);
    for (const auto& c : r.settings.controls("Tab")) {
        // A negative index marks a control that is not part of an array. Otherwise the index
        // becomes part of the name, as in "chkManualScaleLog(0)".
        const std::string name = c.index < 0 ? c.name : c.name + "(" + std::to_string(c.index) + ")";
        QWidget* w = panel.control(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->objectName().toStdString(), name);
    }
    EXPECT_EQ(panel.SSTab1()->count(), 6);
    EXPECT_EQ(panel.SSTab1()->tabText(0), "Browse");
    EXPECT_EQ(panel.SSTab1()->tabText(5), "Hardware");
    EXPECT_EQ(panel.SSTab1()->currentIndex(), 4);  // Scaling first

    // Store to widget, and a click through the store to the handler.
    auto* fixDepth = qobject_cast<QCheckBox*>(panel.control("chkManualScaleLog(0)"));
    r.settings.setText("Tab", "chkManualScaleLog", 0, "1");
    EXPECT_TRUE(fixDepth->isChecked());
    auto* fixElev = qobject_cast<QCheckBox*>(panel.control("chkManualScaleLog(2)"));
    // Cleared here so that the count below holds the calls of this one click. The handler's own
    // unticking goes through the store as well and must not bring a second redraw.
    r.host.clear();
    fixElev->click();
    EXPECT_FALSE(fixElev->isChecked());  // unticked again by the handler
    EXPECT_FALSE(r.checked("chkManualScaleLog", 2));
    EXPECT_EQ(r.host.count("redraw-skip"), 1);

    auto* metric = qobject_cast<QRadioButton*>(panel.control("optDepthUnits(1)"));
    // One click has to reach four places: the store, the other option of the pair, the rod length
    // and the unit label.
    metric->click();
    EXPECT_TRUE(r.settings.selected("Tab", "optDepthUnits", 1));
    EXPECT_FALSE(qobject_cast<QRadioButton*>(panel.control("optDepthUnits(0)"))->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit*>(panel.control("txtRodLength"))->text(), "1.22");
    EXPECT_EQ(qobject_cast<QLabel*>(panel.control("lblUnit(0)"))->text(), "m");
}

TEST(ControlPanelWindow, OnlyEnterAppliesABox) {
    PanelRig r;
    app::frmTab panel(r.tab);
    panel.show();
    auto* max = qobject_cast<QLineEdit*>(panel.control("txtDepthMax"));
    max->setFocus();
    // With the old text selected, the typed digits replace it instead of being added to it.
    max->selectAll();
    QTest::keyClicks(max, "39");
    // The store follows the typing at once. What waits for Enter is the handler, which fixes the
    // depth axis and calls the host.
    EXPECT_EQ(r.text("txtDepthMax"), "39");
    EXPECT_FALSE(r.checked("chkManualScaleLog", 0));
    r.host.clear();
    QTest::keyClick(max, Qt::Key_Return);
    EXPECT_TRUE(r.checked("chkManualScaleLog", 0));
    EXPECT_EQ(r.host.calls, (std::vector<std::string>{"redraw-skip", "butterfly"}));

    auto* path = qobject_cast<QLineEdit*>(panel.control("txtBrowse_File"));
    path->setText("/logs/P9.lif.raw.bin");
    r.host.clear();
    // This key types a 9 at the end of the path, and the Backspace after it takes the 9 away
    // again, so Enter loads exactly the path that was set.
    QTest::keyClick(path, Qt::Key_9);
    EXPECT_TRUE(r.host.calls.empty());
    QTest::keyClick(path, Qt::Key_Backspace);
    // Key_Enter is the key of the numeric pad, a different code from the Key_Return used above;
    // both have to apply a box.
    QTest::keyClick(path, Qt::Key_Enter);
    EXPECT_EQ(r.host.calls, std::vector<std::string>{"load /logs/P9.lif.raw.bin"});
}

TEST(ControlPanelWindow, ArrowsAndTabStripCollapseAndExpand) {
    PanelRig r;
    app::frmTab panel(r.tab);
    // isVisible is false for every child of a window that is not shown, so the arrow checks below
    // need the panel on screen.
    panel.show();
    auto* collapse = qobject_cast<QToolButton*>(panel.control("imgLeftRight(0)"));
    collapse->click();
    // The logic gives its widths in twips and the widget counts pixels, hence the division.
    EXPECT_EQ(panel.width(), app::TabLogic::kWidthCollapsed / app::frmTab::kTwipsPerPixel);
    EXPECT_FALSE(collapse->isVisible());
    EXPECT_TRUE(panel.control("imgLeftRight(1)")->isVisible());
    QTest::mouseDClick(panel.SSTab1()->tabBar(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(panel.width(), app::TabLogic::kWidthExpanded / app::frmTab::kTwipsPerPixel);
    // The CAN-encoder frame follows the start switch.
    EXPECT_FALSE(panel.control("fraDepth_FCE")->isVisibleTo(&panel));
    panel.showFrame("fraDepth_FCE", true);
    EXPECT_TRUE(r.tab.fceFrameVisible());
}

// Adds the Comm Setup logic and its window to the panel rig. The order of the members matters: the
// base class provides hub, settings and prompter before setup is built on them, and window is
// built on setup. The port numbers that setup reports go on to the control panel's fields.
struct CommRig : PanelRig {
    sim::PtyDevice dev;
    acquisition::CommSetup setup{hub, settings, prompter};
    app::frmComm window{setup, settings};
    CommRig() {
        hub.setDeviceResolver([this](int) { return dev.slaveName(); });
        setup.setShowPorts([this](const std::array<int, 4>& ports) { tab.showPorts(ports); });
    }
    // Looks a widget up by its array name, such as "cmbCommPort(2)". findChild returns null for a
    // name that does not exist, and the tests use the result unchecked.
    QComboBox* combo(const char* name, int row) {
        return window.findChild<QComboBox*>(QString("%1(%2)").arg(name).arg(row));
    }
    QLineEdit* setting(int row) { return window.findChild<QLineEdit*>(QString("txtSetting(%1)").arg(row)); }
};

TEST(CommSetupWindow, ShowsTheHubPortsAndAppliesOnTheCloseBox) {
    CommRig r;
    r.window.showWindow();
    EXPECT_EQ(r.window.windowTitle(), "Comm Setup");
    EXPECT_EQ(r.combo("cmbCommPort", 0)->count(), 16);
    EXPECT_EQ(r.combo("cmbCommPort", 0)->itemText(15), "16");
    EXPECT_EQ(r.combo("cmbCommPort", 0)->itemData(15).toInt(), 16);
    EXPECT_EQ(r.combo("cmbCommPort", 2)->currentText(), "7");
    EXPECT_EQ(r.setting(2)->text(), "4800,n,8,1");  // the hub's GPS line, not the design text
    EXPECT_EQ(r.combo("cmbHandshaking", 1)->itemText(3), "3 - RTS/Xon-Xoff");

    // Opened beforehand so that the checks after each closing of the window can show that the port
    // is open then.
    ASSERT_TRUE(r.hub.Comm(1).setPortOpen(true)) << r.hub.Comm(1).lastError().toStdString();
    // The list starts at port 1, so index 8 is port 9, the number expected from the hub and in the
    // GPS field below.
    r.combo("cmbCommPort", 2)->setCurrentIndex(8);
    r.setting(2)->setText("9600,N,8,1");  // a change of letter case counts
    r.window.closeBox();
    EXPECT_FALSE(r.window.isVisible());
    EXPECT_FALSE(r.setup.loaded());
    EXPECT_EQ(r.hub.Comm(2).commPort(), 9);
    EXPECT_EQ(r.hub.Comm(2).settings(), "9600,N,8,1");
    EXPECT_TRUE(r.hub.Comm(1).portOpen());
    EXPECT_EQ(r.text("txtComm_GPS"), "9");
    EXPECT_EQ(r.text("txtComm_Depth"), "5");

    // Retry keeps the operator's entries for the next showing; the port fields are left as they were.
    r.window.showWindow();
    EXPECT_EQ(r.setting(2)->text(), "9600,N,8,1");  // shown afresh from the hub
    r.setting(0)->setText("fast");
    // The answer has to be queued before closeBox, since the question about the bad settings text
    // is asked inside that call. True stands for Retry: the setup stays loaded, and the next
    // showWindow keeps "fast" instead of reading the hub again.
    r.prompter.answerBool(true);
    r.window.closeBox();
    EXPECT_TRUE(r.setup.loaded());
    EXPECT_TRUE(r.hub.Comm(1).portOpen());
    r.window.showWindow();
    EXPECT_EQ(r.setting(0)->text(), "fast");
}

TEST(CommSetupWindow, LoadedBeforeTheOptionsAnUnsavedGpsRowKeepsTheHubSpeed) {
    core::cInifile ini;
    modIni::OptionsHooks hooks;
    modIni::FileDefaults defaults;
    CommRig r;
    // Load has to come before LoadOptions here: it brings the hub's line into the store, and the
    // options, read from an empty ini, then leave that line in place.
    r.setup.Load();
    modIni::LoadOptions(ini, r.settings, true, defaults, hooks);
    EXPECT_EQ(r.settings.text("Comm", "txtSetting", 2), "4800,n,8,1");
    // Neither Load nor LoadOptions runs on this rig, so its store still holds the design text.
    // Building the window is not enough to bring in the hub's line.
    CommRig late;  // loaded after the options: the design text would reach the port
    EXPECT_EQ(late.settings.text("Comm", "txtSetting", 2), "9600,n,8,1");
}

TEST(HdControlWindow, StartSelectionsTemplatesAndRepliesBox) {
    PanelRig r;
    app::frmHD hd(r.hub, r.prompter);
    EXPECT_EQ(hd.windowTitle(), "HD Control");
    int word = 0;
    // Packs the twelve boxes into one number, box i as bit i. 1439 is 1024 + 256 + 128 + 31, so
    // boxes 0 to 4, 7, 8 and 10 start ticked.
    for (int i = 0; i < 12; ++i) word += hd.chkDS(i)->isChecked() ? 1 << i : 0;
    EXPECT_EQ(word, 1439);
    EXPECT_TRUE(hd.optICF_MIC(0)->isChecked());
    EXPECT_TRUE(hd.optICF_OSC(8)->isChecked());
    EXPECT_TRUE(hd.optStatMode(6)->isChecked());
    EXPECT_EQ(hd.txtHDvoltage()->text(), "3.18");
    EXPECT_EQ(hd.cmdHVtoggle()->text(), "HV On (600V)");
    hd.optICF_MIC(4)->click();
    EXPECT_EQ(hd.txtICFx()->text(), "4096");
    // The selection before this one put 4096 in the box, far above the limit of 256, so Set
    // answers with the message.
    hd.cmdICF_Set()->click();
    EXPECT_EQ(r.prompter.lastMessage(), "Integrations per Cycle * OverSampling Points must be 256 or less");

    hd.optCommand(3)->click();
    // The second template replaces the first in the send box; it is not added after it.
    hd.optCommand(9)->click();
    EXPECT_EQ(hd.txtSend()->text(), "IntTime?");
    // Text that is not a number is applied as 0 and does not keep the earlier voltage.
    hd.txtHDvoltage()->setText("x1");
    hd.cmdApplyAnalog()->click();
    EXPECT_EQ(r.hub.cDepth().RefVolt_HD(), 0.0f);

    // A lone CR and a CR LF pair each become one line break in the box, so the pair must not show
    // as an empty line.
    r.hub.services.hdReplyAppend("Stat?\rOK\r\n", true);
    EXPECT_EQ(hd.txtRet()->toPlainText(), "Stat?\nOK\n");
    hd.close();
    EXPECT_FALSE(hd.isVisible());
}

}  // namespace
