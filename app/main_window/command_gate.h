#pragma once
// Which commands run while the window thread waits on a disk or on a log being opened: the log's
// save at the end of a push, the start's naming and room check, a log being opened, an output or a
// recovery waiting for its disk. Such a wait runs the thread's events, so every click, key and
// timer is delivered inside it; a command that reached into the log being saved or opened, started
// or ended a push, opened, saved, printed or exported, or opened a tool would run in the middle of
// it. While a wait is out only the quit, the view (tabs and panels, the graph screen, the plot's
// scroll keys, scroll bars and the wheel), the questions the wait itself asks and the controls of
// the work that waits (a replay's Play, Pause and Stop) are taken; every other command is refused
// with one short message.
#include <functional>
#include <string>

namespace app {

class CommandGate {
  public:
    struct Waits {
        std::function<bool()> saving;    // the end of a push saves its log
        std::function<bool()> loading;   // a log is being opened (or replayed)
        std::function<bool()> starting;  // a push is starting
        std::function<bool()> diskWait;  // a wait on a disk is out on the window thread
    };
    static constexpr const char* kSaving = "The log is being saved. Wait until it is saved.";
    static constexpr const char* kLoading = "The log is being opened. Wait until it is open.";
    static constexpr const char* kStarting = "The push is starting. Wait until it has started.";
    static constexpr const char* kDisk = "The program is waiting for the disk. Wait until it has answered.";
    // The name of the property a window sets to true to take the operator's input during a wait (the
    // replay's buttons).
    static constexpr const char* kTakesInput = "rynTakesInputWhileWaiting";

    explicit CommandGate(Waits waits) : waits_(std::move(waits)) {}

    // What the operator is told of a command now: "" when commands run.
    std::string refusal() const;
    bool closed() const { return !refusal().empty(); }
    // The main menu's items (and their keys) that run during a wait: the quit and the view.
    static bool menuItemRuns(const std::string& name);

  private:
    static bool holds(const std::function<bool()>& f) { return f && f(); }
    Waits waits_;
};

}  // namespace app
