// The program started where no window system can be reached: a line that says so on the error
// output and the exit code 1, not Qt's abort; and the words of that line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <thread>

#include <QLibraryInfo>

#include "app/platform/platform_choice.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

TEST(PlatformStart, TheMessageNamesTheDisplaysItLookedFor) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        bool waylandPluginMissing;
        std::vector<std::string> said;
    };
    const std::string missing = "Qt's Wayland plugin is missing (Debian's package qt6-wayland installs it)";
    const std::vector<Case> cases = {
        {"a dead X display, no Wayland",
         {{"DISPLAY", ":93"}},
         false,
         {"the X display \":93\" could not be opened", "no Wayland desktop is named"}},
        {"a dead X display and Wayland", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-1"}}, false,
         {"the X display \":1\" could not be opened", "the Wayland desktop \"wayland-1\" could not be opened either"}},
        {"a dead X display and Wayland without Qt's plugin", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         true, {"the X display \":1\" could not be opened", "the Wayland desktop \"wayland-1\" could not be used either: " + missing}},
        {"a Wayland session without its socket's name", {{"XDG_SESSION_TYPE", "wayland"}}, false,
         {"DISPLAY is not set", "the Wayland desktop \"wayland-0\""}},
        {"a Wayland session without Qt's plugin", {{"XDG_SESSION_TYPE", "wayland"}}, true,
         {"DISPLAY is not set", "the Wayland desktop \"wayland-0\" could not be used either: " + missing}},
        {"nothing", {}, false, {"DISPLAY is not set", "WAYLAND_DISPLAY is not set"}},
        // No Wayland desktop to use the plugin on: its absence is no reason.
        {"nothing, and no Wayland plugin either", {}, true, {"DISPLAY is not set", "WAYLAND_DISPLAY is not set"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto env = [&c](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        const std::string message = app::noWindowSystemMessage(env, c.waylandPluginMissing);
        for (const std::string& s : c.said) EXPECT_NE(message.find(s), std::string::npos) << message;
        EXPECT_NE(message.find("set DISPLAY"), std::string::npos) << message;
        if (!c.waylandPluginMissing) {
            EXPECT_EQ(message.find("missing"), std::string::npos) << message;
        }
    }
}

// Qt's words as it gives up: the platform plugins it found are listed; Qt asks for "wayland".
TEST(PlatformStart, TheWaylandPluginIsMissingWhereQtDoesNotListIt) {
    const std::string failed = "This application failed to start because no Qt platform plugin could be initialized. "
                               "Reinstalling the application may fix this problem.\n\n";
    const std::vector<std::pair<std::string, bool>> cases = {
        {failed + "Available platform plugins are: eglfs, linuxfb, minimal, minimalegl, offscreen, vkkhrdisplay, vnc, xcb.\n",
         true},
        {failed + "Available platform plugins are: wayland-egl, minimal, linuxfb, offscreen, xcb, eglfs, vnc, "
                  "vkkhrdisplay, minimalegl, wayland.\n",
         false},
        {failed + "Available platform plugins are: wayland.\n", false},
        {failed + "Available platform plugins are: wayland-egl, xcb.\n", true},
        {failed + "Available platform plugins are: xcb, waylandish.", true},
        // Nothing listed: no word on the plugin.
        {failed, false},
        {"Could not find the Qt platform plugin \"wayland\" in \"\"", false},
    };
    for (const auto& [message, missing] : cases) EXPECT_EQ(app::waylandPluginMissing(message), missing) << message;
}

// An X display number no server on this machine listens on.
std::string deadDisplay() {
    for (int n = 4093;; ++n)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
}

TEST(PlatformStart, NoReachableWindowSystemIsSaidNotAborted) {
    const std::string program = RYN_PROGRAM_DATA_DIR "/../ryn";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    testsupport::TempDir dir;
    const std::string display = deadDisplay();
    struct Case {
        const char* what;
        std::map<std::string, std::optional<std::string>> env;
        std::string said;
    };
    // The desktop's Wayland socket is not there either; the line says whether Qt's Wayland plugin
    // was there to try it.
    const bool waylandPluginHere = std::filesystem::exists(
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/libqwayland-generic.so");
    const std::vector<Case> cases = {
        {"a dead X display", {}, "no Wayland desktop is named"},
        {"a dead X display on a Wayland desktop that is gone", {{"WAYLAND_DISPLAY", "ryn-gone"}},
         waylandPluginHere ? "the Wayland desktop \"ryn-gone\" could not be opened either"
                           : "the Wayland desktop \"ryn-gone\" could not be used either: Qt's Wayland plugin is "
                             "missing (Debian's package qt6-wayland installs it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::optional<std::string>> env;
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"})
            env[name] = std::nullopt;
        env["DISPLAY"] = display;
        env["RYN_DATA_ROOT"] = dir.path().string();
        env["XDG_RUNTIME_DIR"] = dir.path().string();
        for (const auto& [name, value] : c.env) env[name] = value;
        const std::filesystem::path errors = dir.path() / "stderr.txt";
        testsupport::ChildProcess run;  // ended and reaped however this ends
        run.errorTo(errors);
        ASSERT_TRUE(run.start({program, "/F"}, env));
        const std::optional<int> code = run.waitForExit(60000);
        std::ifstream in(errors);
        const std::string err{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_TRUE(code.has_value()) << "still running after 60 s; " << err;
        // -1 stands for an end by a signal (Qt's abort).
        EXPECT_EQ(*code, 1) << err;
        EXPECT_NE(err.find("RYN: No window system to show the program on: the X display \"" + display +
                           "\" could not be opened"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Natively on Wayland: a compositor without a screen (weston's headless back end, which
// install-deps installs) and the program with QT_QPA_PLATFORM=wayland and no X display. The
// program's side of the Wayland protocol (WAYLAND_DEBUG) shows its main window made, titled,
// configured by the compositor and drawn into a buffer, and the program still runs.
TEST(PlatformStart, TheProgramShowsItsWindowUnderAWaylandCompositor) {
    const std::string program = RYN_PROGRAM_DATA_DIR "/../ryn";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    testsupport::TempDir dir;
    // The compositor's socket lives in a runtime folder of this test's own, which only its user may open.
    const std::filesystem::path runtime = dir.path() / "run";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    const std::string socket = "ryn-wayland";
    const std::map<std::string, std::optional<std::string>> common = {
        {"XDG_RUNTIME_DIR", runtime.string()}, {"DISPLAY", std::nullopt}, {"WAYLAND_SOCKET", std::nullopt},
        {"XDG_SESSION_TYPE", std::nullopt}};

    testsupport::ChildProcess compositor;
    auto env = common;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    compositor.errorTo(dir.path() / "weston.txt");
    ASSERT_TRUE(compositor.start({"weston", "--no-config", "--backend=headless-backend.so", "--socket=" + socket,
                                  "--idle-time=0", "--width=1280", "--height=1024"},
                                 env))
        << "weston (install-deps installs it) could not be started";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(runtime / socket) && compositor.running() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(runtime / socket)) << fileText(dir.path() / "weston.txt");

    env = common;
    env["WAYLAND_DISPLAY"] = socket;
    env["QT_QPA_PLATFORM"] = "wayland";
    env["WAYLAND_DEBUG"] = "1";
    env["RYN_DATA_ROOT"] = (dir.path() / "data").string();
    const std::filesystem::path said = dir.path() / "ryn.txt";
    testsupport::ChildProcess ryn;
    ryn.errorTo(said);
    ASSERT_TRUE(ryn.start({program, "/F"}, env));

    // The window's title is set, the compositor configures the window, and the program then
    // attaches a buffer it has drawn to the window's surface.
    const std::regex titled(R"(-> xdg_toplevel@\d+\.set_title\("RYN[^"]*"\))");
    const std::regex configured(R"(\] xdg_surface@\d+\.configure\(\d+\))");
    const std::regex drawn(R"(-> wl_surface@\d+\.attach\(wl_buffer@\d+, 0, 0\))");
    std::string text;
    bool shown = false;
    while (!shown && ryn.running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = fileText(said);
        std::smatch title;
        std::smatch configure;
        if (!std::regex_search(text, title, titled)) continue;
        const std::string afterTitle = title.suffix();
        if (!std::regex_search(afterTitle, configure, configured)) continue;
        const std::string afterConfigure = configure.suffix();
        shown = std::regex_search(afterConfigure, drawn);
    }
    EXPECT_TRUE(shown) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    EXPECT_TRUE(ryn.running()) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    EXPECT_EQ(text.find("RYN: No window system"), std::string::npos);
    EXPECT_EQ(text.find("Could not load the Qt platform plugin"), std::string::npos);
}

}  // namespace
