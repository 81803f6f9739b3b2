#pragma once
// The one-time set-up of the user interface at start, as steps: after each the
// splash window is brought to the front (when there is one) and pending events
// run; a step that fails is skipped and the next one runs.

#include <functional>
#include <optional>
#include <string>

namespace app {

class SetupSteps {
  public:
    SetupSteps(std::function<void()> front, std::function<void()> yield)
        : front_(std::move(front)), yield_(std::move(yield)) {}
    // Runs one statement of the set-up; a failure is counted and passed over.
    void run(const std::function<void()>& statement);
    void front() {
        if (front_) front_();
    }
    void yield() {
        if (yield_) yield_();
    }
    int failures() const { return failures_; }

  private:
    std::function<void()> front_, yield_;
    int failures_ = 0;
};

// The oscilloscope delay of the delay box: "," read as ".", nothing for 0.
std::optional<float> setupDelay(const std::string& text);

// The RE channel's vertical scale (V) at start: with the RE scale box ticked gREVScale / 1000,
// else 0.05 for ZANTO and 0.02 for Dravlin (the later test wins); nothing in colour mode.
std::optional<float> setupReScale(bool reScaleTicked, bool zanto, bool dravlin, int gREVScale);

}  // namespace app
