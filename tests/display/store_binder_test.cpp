// The binder between widgets and the settings store: both ways for each kind of
// control, line edits that write only what the user types, and the log box that
// shows a growing text by appending its new tail.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>

#include "core/settings.h"
#include "display/windows/store_binder.h"

namespace {

constexpr const char* kSection = "Binder";

struct BinderRig {
    core::Settings settings;
    BinderRig() {
        settings.declare(kSection, 1, "txtEdit", -1, "start");
        settings.declare(kSection, 2, "txtTyped", -1, "");
        settings.declare(kSection, 3, "chkBox", -1, "0");
        settings.declare(kSection, 4, "optPick", 0, "True");
        settings.declare(kSection, 5, "optPick", 1, "False");
        settings.declare(kSection, 6, "txtLog", -1, "");
    }
};

TEST(StoreBinder, ControlsAndTheStoreFollowEachOther) {
    BinderRig r;
    display::StoreBinder binder(r.settings, kSection);
    QLineEdit edit;
    QCheckBox check;
    QRadioButton first, second;
    binder.bind(&edit, "txtEdit");
    binder.bind(&check, "chkBox");
    binder.bind(&first, "optPick", 0);
    binder.bind(&second, "optPick", 1);
    binder.refreshAll();
    EXPECT_EQ(edit.text(), "start");
    EXPECT_TRUE(first.isChecked());

    // From the widgets into the store.
    edit.setText("12.5");
    EXPECT_EQ(r.settings.text(kSection, "txtEdit"), "12.5");
    check.click();
    EXPECT_EQ(r.settings.checkState(kSection, "chkBox"), 1);
    second.click();
    EXPECT_TRUE(r.settings.selected(kSection, "optPick", 1));
    EXPECT_FALSE(r.settings.selected(kSection, "optPick", 0));

    // From the store into the widgets, "2" as a partly ticked box.
    r.settings.setText(kSection, "txtEdit", "7");
    r.settings.setText(kSection, "chkBox", "2");
    r.settings.select(kSection, "optPick", 0);
    EXPECT_EQ(edit.text(), "7");
    EXPECT_EQ(check.checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(first.isChecked());
    EXPECT_FALSE(second.isChecked());
    EXPECT_EQ(binder.widget("TXTEDIT"), &edit);  // names without regard to case
}

TEST(StoreBinder, AUserEditOnlyBoxLeavesTheStoreAloneWhenTheProgramSetsIt) {
    BinderRig r;
    display::StoreBinder binder(r.settings, kSection);
    QLineEdit box;
    binder.bind(&box, "txtTyped", -1, display::StoreBinder::LineWrites::OnUserEdit);
    box.setText("set by the program");
    EXPECT_EQ(r.settings.text(kSection, "txtTyped"), "");
    box.setFocus();
    QTest::keyClicks(&box, "42");
    EXPECT_EQ(r.settings.text(kSection, "txtTyped"), "set by the program42");
}

TEST(StoreBinder, TheLogBoxAppendsTheNewTailAndReplacesAnythingElse) {
    BinderRig r;
    display::StoreBinder binder(r.settings, kSection);
    QPlainTextEdit log;
    binder.bindLog(&log, "txtLog");
    r.settings.setText(kSection, "txtLog", "Resolving Host\r\nConnected\r\n");
    EXPECT_EQ(log.toPlainText(), "Resolving Host\nConnected\n");

    // A value that extends what is shown: the lines already there stay as they are.
    log.document()->firstBlock().setUserState(7);
    r.settings.setText(kSection, "txtLog", "Resolving Host\r\nConnected\r\nDisconnected");
    EXPECT_EQ(log.toPlainText(), "Resolving Host\nConnected\nDisconnected");
    EXPECT_EQ(log.document()->firstBlock().userState(), 7);

    // Anything else is shown anew.
    r.settings.setText(kSection, "txtLog", "Cleared");
    EXPECT_EQ(log.toPlainText(), "Cleared");
    EXPECT_EQ(log.document()->firstBlock().userState(), -1);
    EXPECT_EQ(r.settings.text(kSection, "txtLog"), "Cleared");  // never written back
}

}  // namespace
