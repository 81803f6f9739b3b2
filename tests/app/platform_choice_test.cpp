// The window-system plugin the program asks for at its start.
#include "app/platform/font_language.h"
#include "app/platform/platform_choice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/app_rig.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_window/frm_a.h"
#include "app/recording/frm_emulate.h"
#include "display/windows/frm_callout.h"

#include <map>
#include <string>
#include <vector>

namespace {

// One table row for both the platform and the font language tests; the latter leaves arguments
// empty. A name absent from env means an unset variable, while an empty value means one that is
// set but empty, a difference some rows depend on.
struct PlatformCase {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<std::string> arguments;
    const char* expected;
};

// X11 where the desktop offers it, Wayland where its X display cannot be opened (Qt tries the list in turn).
TEST(PlatformChoice, X11WhereAWaylandDesktopOffersItAndTheUsersChoiceStands) {
    // "xcb;wayland" is expected only when three things hold: a sign of Wayland (WAYLAND_DISPLAY or
    // a session type of wayland), a DISPLAY that is not empty, and no choice by the user through
    // QT_QPA_PLATFORM or a platform option. In the other rows an empty result leaves the choice to
    // Qt. The last row holds a path that merely contains "-platform", so searching for the word
    // inside arguments would fail it.
    const std::vector<PlatformCase> cases = {
        {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, {"ryn"}, "xcb;wayland"},
        {"Wayland session named only by its type",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, {"ryn", "/F"}, "xcb;wayland"},
        {"Wayland without X11", {{"WAYLAND_DISPLAY", "wayland-0"}}, {"ryn"}, ""},
        {"Wayland with an empty DISPLAY", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, {"ryn"}, ""},
        {"X11 desktop", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, {"ryn"}, ""},
        {"no desktop", {}, {"ryn"}, ""},
        {"the user's platform",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, {"ryn"}, ""},
        {"an empty QT_QPA_PLATFORM is no choice",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}}, {"ryn"}, "xcb;wayland"},
        {"-platform on the command line",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, {"ryn", "-platform", "wayland"}, ""},
        {"--platform on the command line",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, {"ryn", "--platform", "wayland"}, ""},
        {"a log named like an option is a log",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, {"ryn", "/home/x/-platform.lif.raw.bin"}, "xcb;wayland"},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Behaves like getenv, giving null for an unset name and a pointer to "" for an empty one,
        // but answers from the row instead of the test machine's environment. The pointers stay
        // valid because the table outlives the call.
        const auto env = [&c](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(app::chosenPlatform(env, c.arguments), c.expected);
    }
}

TEST(PlatformChoice, OnlyNativeWaylandWindowsCannotBePlaced) {
    EXPECT_TRUE(app::windowsCannotBePlaced("wayland"));
    EXPECT_TRUE(app::windowsCannotBePlaced("wayland-egl"));
    // The empty name, meaning no platform is known, counts as one where windows can be placed.
    for (const char* placed : {"xcb", "offscreen", "minimal", ""}) EXPECT_FALSE(app::windowsCannotBePlaced(placed)) << placed;
}

TEST(FacesLanguage, EnglishFacesUnderARightToLeftLanguageAndTheUsersChoiceStands) {
    // The rows follow the locale order, in which LC_ALL goes before LC_CTYPE and LANG: German in
    // LC_ALL with Arabic in LANG gives an empty result. The language code has to be compared
    // whole, since "arn" begins with "ar", and what follows it (territory, encoding, modifier)
    // does not count. FC_LANG, when set, leaves the choice to the user even under Arabic.
    const std::vector<PlatformCase> cases = {
        {"Arabic", {{"LANG", "ar_EG.UTF-8"}}, {}, "en"},
        {"Persian through LC_ALL", {{"LC_ALL", "fa_IR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {}, "en"},
        {"Hebrew through LC_CTYPE", {{"LC_CTYPE", "he_IL.UTF-8"}}, {}, "en"},
        {"Urdu with a modifier", {{"LANG", "ur_PK@latin"}}, {}, "en"},
        {"LC_ALL wins over LANG", {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "ar_EG.UTF-8"}}, {}, ""},
        {"Japanese keeps the desktop's", {{"LANG", "ja_JP.UTF-8"}}, {}, ""},
        {"Thai keeps the desktop's", {{"LANG", "th_TH.UTF-8"}}, {}, ""},
        {"C", {{"LANG", "C"}}, {}, ""},
        {"nothing set", {}, {}, ""},
        {"Mapudungun (arn) is not Arabic", {{"LANG", "arn_CL.UTF-8"}}, {}, ""},
        {"the user's FC_LANG", {{"LANG", "ar_EG.UTF-8"}, {"FC_LANG", "ar"}}, {}, ""},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto env = [&c](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(app::facesLanguage(env), c.expected);
    }
}

// Where the desktop places windows itself, the emulation panel lies inside the main window over the
// JPG button, clear of the live read-outs, and keeps working there.
TEST(PlatformChoice, EmulationPanelInsideTheMainWindowLeavesTheReadoutsClear) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    app::frmEmulate* w = app::emulationWindow(r.ryn);
    ASSERT_NE(w, nullptr);
    QWidget& command = r.ryn.commandWindow();
    QWidget* client = command.parentWidget();
    ASSERT_NE(client, nullptr);
    // Loading and showing are separate steps: this call gives the panel its place but must leave
    // it hidden until showEmulation().
    w->loadAndPlace(command, true);
    EXPECT_FALSE(w->isVisible()) << "loaded hidden";
    w->showEmulation();
    r.settle();
    EXPECT_FALSE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), client);
    EXPECT_TRUE(w->isVisible());
    QWidget* jpg = command.findChild<QWidget*>("cmdPrint(0)");
    ASSERT_NE(jpg, nullptr);
    // pos() is relative to the parent, so the button's corner is mapped into the same parent
    // before the two are compared.
    EXPECT_EQ(w->pos(), jpg->mapTo(client, QPoint(0, 0)));
    const QRect panel = w->geometry();
    for (const char* name : {"txtRate", "lblUnit_Rate", "txtCurrDepth", "txtFluorPercentRE"}) {
        QWidget* readout = command.findChild<QWidget*>(name);
        ASSERT_NE(readout, nullptr) << name;
        // The read-outs sit deeper in the command window, so each rectangle is rebuilt in the
        // client's coordinates; intersecting their raw geometry would compare different origins.
        EXPECT_FALSE(panel.intersects(QRect(readout->mapTo(client, QPoint(0, 0)), readout->size()))) << name;
    }
    // Qt clips a child widget to its parent, so a panel reaching past the client area would lose
    // part of its controls.
    EXPECT_TRUE(client->rect().contains(panel));
    EXPECT_TRUE(w->autoFillBackground()) << "it hides what lies under it";
    // Qt keeps child widgets in stacking order with the topmost last, so a higher index means the
    // panel is drawn over the callout window.
    const QList<QObject*>& order = client->children();
    EXPECT_GT(order.indexOf(w), order.indexOf(&r.ryn.calloutWindow())) << "above the callout window";
    // Placed again at the next log start, it stays where it is, one panel.
    w->loadAndPlace(command, true);
    EXPECT_EQ(w->parentWidget(), client);
    EXPECT_EQ(w->pos(), jpg->mapTo(client, QPoint(0, 0)));
}

}  // namespace
