// The small windows of the Help menu and the generic log information: the
// shortcut list by instrument mode (row by row, frames moved down, the window
// grown), the About box (labels, Enter and Esc, the information program), and
// the generic information (samples, reset, hide on close, kept in the options file).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTest>
#include <filesystem>

#include "app/application.h"
#include "app/options/frm_about.h"
#include "app/options/frm_generic.h"
#include "app/options/frm_shortcuts.h"
#include "core/desktop.h"
#include "core/ini_file.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"

namespace {

using app::ShortcutsLogic;

// The key column is 16 characters wide: "F5" gets 14 blanks, while "Ctrl+Shift+Alt+Page Up" keeps
// just its first 16 characters and loses "age Up", so the tab stands at the same place in either
// line.
TEST(Shortcuts, ListLineIsKeyPaddedOrCutTo16ThenTabAndAction) {
    EXPECT_EQ(ShortcutsLogic::line("F5", "Reload"), "F5              \tReload\r\n");
    EXPECT_EQ(ShortcutsLogic::line("Ctrl+Shift+Alt+Page Up", "x"), "Ctrl+Shift+Alt+P\tx\r\n");
    // With both parts empty the line still has its 16 blanks, tab and line end. The "General" list
    // closes with exactly this line.
    EXPECT_EQ(ShortcutsLogic::line("", ""), std::string(16, ' ') + "\t\r\n");
}

TEST(Shortcuts, DataAcquisitionFrameFollowsTheMode) {
    struct Case {
        bool colour;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {true, {"F6", "F7", "SpaceBar"}},
        {false, {"F1", "F2", "F3", "F4", "SpaceBar"}},
    };
    // The five-key list is the yardstick: each mode's frames are measured against it. In colour
    // mode less is 5 - 3 = 2, otherwise 0.
    ShortcutsLogic lif;
    lif.Form_Load(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour ? "colour" : "LIF");
        ShortcutsLogic l;
        l.Form_Load(c.colour);
        std::string want;
        for (const auto& k : c.keys) want += k;
        std::string got;
        const std::string& text = l.text(1);
        // Takes each line from its start to its first blank, which is the key alone, because the
        // keys of this frame hold no blank and are short enough to be padded. Colour mode gives
        // "F6F7SpaceBar". The list must end with "\r\n": the last step then lands on text.size()
        // and the loop stops, whereas npos + 2 would wrap round to 1.
        for (size_t at = 0; at < text.size(); at = text.find("\r\n", at) + 2) got += text.substr(at, text.find(' ', at) - at);
        EXPECT_EQ(got, want);
        // A frame takes one row more than it has keys: 4 in colour mode, 6 otherwise.
        EXPECT_EQ(l.rows(1), 1 + static_cast<int>(c.keys.size()));
        // The frames below move with it, the window grows with it, none overlaps the next.
        const int less = static_cast<int>(5 - c.keys.size());
        // Starts at 2 because frame 1 is the one that shrinks; it and frame 0 above it are held in
        // place by the adjacency check below.
        for (int f = 2; f < ShortcutsLogic::kFrames; ++f) EXPECT_EQ(l.frameTop(f), lif.frameTop(f) - less);
        EXPECT_EQ(l.windowRows(), lif.windowRows() - less);
        // Equality is stricter than no overlap: a gap left between two frames would fail as well.
        for (int f = 0; f + 1 < ShortcutsLogic::kFrames; ++f)
            EXPECT_EQ(l.frameTop(f) + l.frameHeight(f), l.frameTop(f + 1));
    }
    // "General" ends with an empty line; "Remote Display" ends the list.
    EXPECT_EQ(lif.rows(0), 1 + 14);
    const std::string& general = lif.text(0);
    EXPECT_TRUE(general.starts_with(ShortcutsLogic::line("Crtl+Q", "Quit") + ShortcutsLogic::line("Crtl+O", "Open")));
    EXPECT_TRUE(general.ends_with(ShortcutsLogic::line("F12", "Toggle Control Tab View") + ShortcutsLogic::line("", "")));
    EXPECT_TRUE(lif.text(4).ends_with(ShortcutsLogic::line("* (Asterix)", "Pause Depth")));
}

TEST(Shortcuts, WindowShowsTheFramesInOrderWithoutOverlap) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        // The window is not shown here, so the constructor itself must have placed the frames and
        // sized the window; a layout put off until the first show would fail the geometry checks.
        app::frmShortcuts w(colour, nullptr);
        EXPECT_EQ(w.windowTitle(), "RYN Shortcut Keys");
        EXPECT_EQ(w.fra(1)->title(), "Data Acquisition");
        // One block for each key. A line break left at the end of the text would open a further,
        // empty block and give 4 or 6.
        EXPECT_EQ(w.txt(1)->document()->blockCount(), colour ? 3 : 5);
        EXPECT_TRUE(w.txt(0)->isReadOnly());
        // The key column lines up: a narrow and a wide letter take the same room.
        const QFontMetricsF keys(w.txt(0)->font());
        EXPECT_EQ(keys.horizontalAdvance(QLatin1Char('i')), keys.horizontalAdvance(QLatin1Char('W')));
        for (int f = 0; f + 1 < ShortcutsLogic::kFrames; ++f)
            EXPECT_LE(w.fra(f)->geometry().bottom(), w.fra(f + 1)->geometry().top());
        // Every line of a list fits its frame.
        for (int f = 0; f < ShortcutsLogic::kFrames; ++f)
            EXPECT_LE(w.txt(f)->geometry().bottom(), w.fra(f)->height()) << f;
        EXPECT_LE(w.fra(4)->geometry().bottom(), w.height());
    }
    app::frmShortcuts lif(false, nullptr), colour(true, nullptr);
    EXPECT_GT(lif.height(), colour.height());
}

TEST(SysInfo, StartsTheFirstProgramFoundElseSaysItIsUnavailable) {
    struct Case {
        const char* name;
        std::vector<std::string> installed;
        bool starts;
        std::string started;  // path, "" when none
    };
    const auto& names = app::SysInfoLauncher::candidates();
    // The cases index names[0] and names[1], so the test has to stop here if the list is shorter.
    ASSERT_GE(names.size(), 2u);
    // The third case lists the installed programs in reverse, so it passes only if the order of
    // candidates() decides. In the last case a program is found but its start fails, which must
    // end in the same message as finding none.
    const Case cases[] = {
        {"none installed", {}, true, ""},
        {"the second one", {names[1].name}, true, "/usr/bin/" + names[1].name},
        {"first of two", {names[1].name, names[0].name}, true, "/usr/bin/" + names[0].name},
        {"found but will not start", {names[0].name}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::ScriptedPrompter prompter;
        std::vector<std::string> tried;
        std::string started;
        app::SysInfoLauncher l(
            prompter,
            [&](const std::string& n) {
                for (const auto& i : c.installed)
                    if (i == n) return "/usr/bin/" + n;
                // An empty path is the finder's answer for a program that is not installed.
                return std::string();
            },
            [&](const std::string& path, const std::vector<std::string>&) {
                tried.push_back(path);
                // Set only on a successful start, so a failed one shows up in tried but leaves
                // started empty.
                if (c.starts) started = path;
                return c.starts;
            });
        EXPECT_EQ(l.StartSysInfo(), !c.started.empty());
        EXPECT_EQ(started, c.started);
        if (c.started.empty())
            EXPECT_EQ(prompter.messages(), std::vector<std::string>{"System Information Is Unavailable At This Time"});
        else
            EXPECT_TRUE(prompter.messages().empty());
        // The start is attempted once at most; a failure is not followed by another try.
        EXPECT_LE(tried.size(), 1u);
    }
}

TEST(About, LabelsAndEnterOrEscCloses) {
    core::ScriptedPrompter prompter;
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // The window deletes itself on closing, so each key needs a new one, and the QPointer
        // turns null when it is gone. The finder given here finds nothing, so the test starts no
        // real program.
        QPointer<app::frmAbout> w = new app::frmAbout(
            app::SysInfoLauncher(prompter, [](const std::string&) { return std::string(); }), nullptr);
        EXPECT_EQ(w->windowTitle(), "About RYN");
        EXPECT_EQ(w->label("lblVersion")->text(), "Version 3.1.12");
        EXPECT_EQ(w->label("lblProductName")->text(), "RYN");
        EXPECT_EQ(w->cmdSysInfo()->text(), "&System Info...");
        w->show();
        // isVisible() is false for every child of a window that is not shown, so this check means
        // something only after show().
        for (const char* hidden : {"lblTitle", "lblDescription", "lblComment"}) EXPECT_FALSE(w->label(hidden)->isVisible());
        for (const char* shown : {"lblVersion", "Label1", "lblCopyright", "lblCompanyProduct"})
            EXPECT_TRUE(w->label(shown)->isVisible());
        if (key == Qt::Key_Return) {
            w->cmdSysInfo()->click();  // nothing found: the message, the box stays
            EXPECT_EQ(prompter.lastMessage(), "System Information Is Unavailable At This Time");
            EXPECT_TRUE(w->isVisible());
        }
        QTest::keyClick(w.data(), static_cast<Qt::Key>(key));
        // Closing only posts the deletion. No event loop runs here, so the posted delete must be
        // delivered by hand before the pointer is tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

// --------------------------------------------------------------- generic info

std::string genericText(const core::Settings& s, const char* name) { return s.text(app::kGeneric, name); }

TEST(Generic, SamplesResetAndHideOnClose) {
    // Declared before the window so that it outlives it, since the window writes its texts into
    // these settings. No options file is loaded, so the boxes start with the samples.
    core::Settings s;
    app::declareGenericControls(s);
    app::frmGeneric w(s, nullptr);
    EXPECT_EQ(w.windowTitle(), "Generic Info");
    auto box = [&](const char* n) { return w.findChild<QLineEdit*>(n); };
    EXPECT_EQ(box("txtFileTitle")->text(), "Sample Data");
    EXPECT_EQ(box("txtClientName")->text(), "ABC Consulting");
    EXPECT_EQ(box("txtOperator")->toolTip(), "Enter name or initials here");
    // The forms of the sample position and elevation.
    EXPECT_TRUE(QRegularExpression("^\\d{2} \\d+\\.\\d{6} N$").match(box("txtLatitude")->text()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^0\\d{2} \\d+\\.\\d{6} W$").match(box("txtLongitude")->text()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{2}$").match(box("txtElevation")->text()).hasMatch());
    EXPECT_LE(box("txtOperator")->text().size(), 15);

    box("txtSiteName")->setText("Yard 4");
    box("txtClientName")->setText("");
    // The text reaches the settings at once, without a button or a close. setText() emits
    // textChanged but not textEdited, so the window must not depend on the latter.
    EXPECT_EQ(genericText(s, "txtSiteName"), "Yard 4");
    w.show();
    w.close();  // hidden, not unloaded: the texts stay
    EXPECT_FALSE(w.isVisible());
    w.show();
    EXPECT_EQ(box("txtSiteName")->text(), "Yard 4");
    // An emptied box is not filled with its sample again when the window reappears.
    EXPECT_EQ(box("txtClientName")->text(), "");

    w.findChild<QPushButton*>("cmdDefault")->click();
    // Settings and boxes are compared separately, because a reset could reach one and miss the
    // other. The loop covers the changed site name and the emptied client name too.
    for (const auto& f : app::genericFields()) {
        EXPECT_EQ(genericText(s, f.name), f.sample);
        EXPECT_EQ(box(f.name)->text().toStdString(), f.sample);
    }
}

TEST(Generic, KeptInTheOptionsFileAnEmptyFieldStaysEmpty) {
    // Removed before and after, so that texts saved by another test do not replace the samples
    // here and these do not reach later tests.
    std::filesystem::remove(modIni::OptionsPath());
    const auto load = [](core::Settings& s) {
        // A new ini object for each load, so the texts can come back only through the file.
        core::cInifile ini;
        modIni::FileDefaults defaults;
        modIni::OptionsHooks hooks;
        modIni::LoadOptions(ini, s, false, defaults, hooks);
    };
    {
        core::Settings fresh;  // a start without saved texts: every field shows its sample
        app::declareGenericControls(fresh);
        load(fresh);
        for (const auto& f : app::genericFields()) EXPECT_EQ(genericText(fresh, f.name), f.sample);
        // The comma and the quotes check that such characters survive being written and read back
        // unchanged.
        fresh.setText(app::kGeneric, "txtSiteName", "Yard 4, bay \"B\"");
        fresh.setText(app::kGeneric, "txtOperator", "");
        core::cInifile ini;
        modIni::SaveOptions(ini, fresh);
    }
    core::Settings next;
    app::declareGenericControls(next);
    load(next);
    EXPECT_EQ(genericText(next, "txtSiteName"), "Yard 4, bay \"B\"");
    // A saved empty text differs from one never saved: the empty operator stays empty, while a
    // start without a file gives the sample.
    EXPECT_EQ(genericText(next, "txtOperator"), "");
    EXPECT_EQ(genericText(next, "txtFileTitle"), "Sample Data");
    std::filesystem::remove(modIni::OptionsPath());
}

TEST(SmallWindows, BoundToTheMainMenu) {
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));
    for (const char* name : {"frmStatus", "frmAbout", "frmShortcuts", "frmGeneric"}) EXPECT_TRUE(ryn.openers.has(name)) << name;
    ASSERT_TRUE(ryn.openers.open("frmGeneric"));
    // Looked up by object name below the main window, so the opener must create it as a descendant
    // of that window.
    auto* generic = ryn.window().findChild<app::frmGeneric*>("frmGeneric");
    ASSERT_NE(generic, nullptr);
    EXPECT_TRUE(generic->isVisible());
    generic->close();
    ASSERT_TRUE(ryn.openers.open("frmGeneric"));  // the same window again
    // close() merely hid the window, so the second open has to show the existing one; creating
    // another would make the count 2.
    EXPECT_EQ(ryn.window().findChildren<app::frmGeneric*>().size(), 1);
    ASSERT_TRUE(ryn.openers.open("frmShortcuts"));
    auto* keys = ryn.window().findChild<app::frmShortcuts*>("frmShortcuts");
    ASSERT_NE(keys, nullptr);
    // Five lines are F1 to F4 and SpaceBar, so the opener built the list for the mode without
    // colour.
    EXPECT_EQ(keys->txt(1)->document()->blockCount(), 5);
}

}  // namespace
