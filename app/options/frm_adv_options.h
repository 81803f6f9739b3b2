#pragma once
// frmAdvOptions, "Advanced Options": page size and margins, what a log page
// shows, how a log is treated on load, and replay. Its controls are the
// settings that output, display, file and replay code read from the settings
// store (section "AdvOptions"). AdvOptionsLogic keeps the few that depend on
// each other consistent (replay and loop, rate and hammer rate, the size
// estimate), runs "Set Defaults" and Replay_End, whatever changed the store.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;

namespace core {
class Prompter;
class Settings;
}  // namespace core

namespace display {
class StoreBinder;
}

namespace app {

inline constexpr const char* kAdvOptions = "AdvOptions";
inline constexpr const char* kAdvOptionsCaption = "Advanced Options";

// Declares every stored control of the window with its design value.
void declareAdvOptionsControls(core::Settings& settings);

class AdvOptionsLogic {
  public:
    static constexpr const char* kDefaultQuestion = "Set all options on this screen to default setting?";
    static constexpr const char* kClipboardFields = "Depth, %RE, StDev, (%Scat, %Fluor)";

    AdvOptionsLogic(core::Settings& settings, core::Prompter& prompter);
    ~AdvOptionsLogic();
    AdvOptionsLogic(const AdvOptionsLogic&) = delete;
    AdvOptionsLogic& operator=(const AdvOptionsLogic&) = delete;

    // The loader's end of a load: pause and cancel unticked, the replay window unloaded, the
    // loop box as the replay box.
    void Replay_End() { Replay_End(settings_, unloadReplay); }
    static void Replay_End(core::Settings& settings, const std::function<void()>& unloadReplay);
    void chkReplay_Click();
    void chk2nd_Plot_Rate_Click();
    void txtQuality_Change();
    // "Set Defaults": false when the question was not answered OK (nothing changed).
    bool cmdDefault_Click();
    void cmdGeneric_Click();

    // The size estimate of one log page in kB for a quality text (1..10, rounded, halves to even).
    static int QualityEstimateKB(const std::string& quality);

    std::string lblQuality = "Roughly 250 kB";
    std::string lblClipboard = kClipboardFields;
    // Whether the hammer-rate box may be changed; the value it had when the rate box was last unticked.
    bool blowEnabled = true;
    std::int16_t savedBlow = 0;

    std::function<void()> unloadReplay;  // unloads the replay window when it is loaded
    std::function<void()> showGeneric;   // shows the generic log information window
    std::function<void()> changed;       // lblQuality or blowEnabled changed

    core::Settings& settings() { return settings_; }

  private:
    void onStoreChange(const std::string& section, const std::string& name);
    void notify();

    core::Settings& settings_;
    core::Prompter& prompter_;
    int listener_ = 0;
};

class frmAdvOptions : public QWidget {
    Q_OBJECT
  public:
    explicit frmAdvOptions(AdvOptionsLogic& logic, QWidget* owner = nullptr);
    ~frmAdvOptions() override;

    QWidget* control(const std::string& name, int index = -1) const;
    QLabel* lblQuality() const { return lblQuality_; }
    // The reference-line and replay frames, which only fluorescence logs use.
    void showLifFrames(bool visible);

  protected:
    // The close box hides the window; it stays loaded.
    void closeEvent(QCloseEvent* event) override;

  private:
    void sync();

    AdvOptionsLogic& logic_;
    std::unique_ptr<display::StoreBinder> binder_;
    QLabel* lblQuality_ = nullptr;
    std::function<void()> previousChanged_;
};

}  // namespace app
