#pragma once
// What "Advanced Waveform Control" (frmWaveMath) does, free of widgets: the options of waveform processing
// (channels, the Dravlin corrections, the oscilloscope's averaging and vertical
// scales for the next acquisition, the RE boundary rules, old colouring, decay
// fitting and the classification view, custom legend and units, interval
// averaging, baseline and valley corrections). Its controls live in the
// settings store (section "WaveMath"); WaveMathLogic runs the click handlers
// whenever a box or list changes there, from the window, the options file or
// the command line alike. The window is options/frm_wave_math; the baseline
// frame's buttons are BaselineLogic's.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core {
class Settings;
struct Modes;
class cRYN_Waveform;
}  // namespace core

namespace app {

inline constexpr const char* kWaveMath = "WaveMath";
inline constexpr const char* kWaveMathCaption = "Advanced Waveform Control";

// Declares every stored control of the window with its design value.
void declareWaveMathControls(core::Settings& settings);

// The item values of the three lists, in list order.
const std::vector<std::int32_t>& averageItems();  // 2 .. 256
const std::vector<std::int32_t>& scaleItems();    // 1, 2, 5 .. 500, 1000 (cboYScale and cboREy)

// What the handlers change outside the store; every hook may be empty.
struct WaveMathHooks {
    std::function<void(std::int32_t)> scopeAverages;  // gScopeAverages
    std::function<void(std::int32_t)> waveYScale;     // gWaveYScale (mV/div)
    std::function<void(std::int32_t)> reVScale;       // gREVScale (mV)
    std::function<void(bool)> scopeUnlock;            // gScopeUnlock
    std::function<void(bool)> fitNoDisplay;           // gFitNoDisplay
    // A marker of the waveform window ("shpFit", "shpCustom", "shpBC", "shpValley") filled or not.
    std::function<void(const std::string&, bool)> marker;
    // The waveform window's fit frame follows gLifetimeOn.
    std::function<void(bool)> fitFrame;
    // The classification window: shown modeless (with its admin and cut-off frames when asked), hidden.
    std::function<bool()> classificationVisible;
    std::function<void(bool withFrames)> showClassification;
    std::function<void()> hideClassification;
    // Colour presets: the "old school" question, and the stored colour indices back.
    std::function<void()> colorOldSchool;
    std::function<void()> colorSetupIndices;
};

class WaveMathLogic {
  public:
    // Declares the controls, listens to the store and applies the three list values (the lists
    // are filled and selected when the window loads).
    WaveMathLogic(core::Settings& settings, core::Modes& modes, core::cRYN_Waveform& wave, WaveMathHooks hooks = {});
    ~WaveMathLogic();
    WaveMathLogic(const WaveMathLogic&) = delete;
    WaveMathLogic& operator=(const WaveMathLogic&) = delete;

    void setHooks(WaveMathHooks hooks) { hooks_ = std::move(hooks); }
    WaveMathHooks& hooks() { return hooks_; }

    // The click handlers (run by a change of the control in the store).
    void chkChannel_Click(int index);
    void chkForceBackground_Click();
    void chkDVnoCorrect_Click();
    void chkDVnomin_Click();
    void chkDravlinMinScatter_Click();
    void chkDVred_Click();
    void chkReRules_Click();
    void chkUnlockScope_Click();
    void chkFit_NoDisplay_Click();
    void chkLifetime_Click();
    void chkClass_Click();
    void chkColor_Old_Click();
    void chkCustomLandU_Click();
    void Average_Apply();
    void YScale_Apply();
    void REy_Apply();

    // The value the selected entry of a list stands for; 0 with no entry selected.
    std::int32_t selectedItem(const char* list) const;

    // Marker fill of the waveform window, as last set (transparent until set).
    void setMarker(const std::string& name, bool solid);
    bool markerSolid(const std::string& name) const;

    core::Settings& settings() { return settings_; }
    core::cRYN_Waveform& wave() { return wave_; }

    // Whether "View XY plot" is shown (the main window's set-up shows every frame).
    bool chkClassVisible = true;

  private:
    bool ticked(const char* name, int index = -1) const;
    void onStoreChange(const std::string& section, const std::string& name, int index, const std::string& value);

    core::Settings& settings_;
    core::Modes& modes_;
    core::cRYN_Waveform& wave_;
    WaveMathHooks hooks_;
    std::map<std::string, bool> markers_;
    int listener_ = 0;
};

}  // namespace app
