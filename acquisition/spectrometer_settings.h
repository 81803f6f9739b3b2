#pragma once
// Colour mode between logs: the spectrometer settings of the control panel
// ("Manual Save", "Auto Calculate") and the colour references (Spectralon,
// Cal White, Black, White, one spectrum, Mid). A reference is measured on the
// hub's spectrometer, kept in memory and in "ColorReference.clr.ref.txt"
// with the spectrometer's serial number, processed into a colour and shown.
// Each of these finds an unplugged spectrometer again (its first settings
// call does), and the first call to a spectrometer newly opened warns when
// references on file were taken with another one.
//
// The panel's boxes are read and written through the settings store
// (section "Tab"); the waveform window through HubUi.

#include <cstdint>
#include <string>

class fCH;
namespace core {
class Prompter;
class Settings;
}  // namespace core
namespace modFileIO {
struct Context;
}

namespace acq {

class HubUi;

// Declares the control-panel boxes of the spectrometer where no window did.
void declareSpecControls(core::Settings& settings);

inline constexpr const char* kOverwriteCalibration = "You are about to overwrite a calibration spectrum. Continue?";
inline constexpr const char* kAutoAsk =
    "Place Spectralon on window and hit the OK button to auto calculate the proper integration time. Do not "
    "remove Spectralon till process is complete. Current Spectralon waveform will be overwritten.";
inline constexpr const char* kAutoTitle = "Auto Calculate";
inline constexpr const char* kAutoAbove1000 =
    "Auto calculate failed. New integration time above 1000ms. Check for problems.";
inline constexpr const char* kAutoDone = "Auto calculate completed successfully.";
inline constexpr const char* kAutoFailed = "Auto calculate failed. Attempts made: ";
// Refusals where a reference would otherwise be taken from nothing.
inline constexpr const char* kSpecNotReady =
    "The spectrometer is not initialized: no spectrum can be taken. The color references are unchanged.";
inline constexpr const char* kSpecNoSpectrum =
    "The spectrometer gave no spectrum. The color references are unchanged.";
inline constexpr const char* kSpecSettingsNotSent =
    "The spectrometer did not take the settings; those in effect on it may differ from the panel's.";
inline constexpr const char* kSpecBusy =
    "A color reference or an automatic integration run is in progress. Wait for it to finish.";
// The reference is kept in memory but the reference file could not take it.
inline constexpr const char* kRefNotSaved = "The color reference could not be saved in ";
// The references on file were taken with another spectrometer than the one in use.
inline constexpr const char* kRefOtherUnit =
    "The color references on file were taken with another spectrometer:";
inline constexpr const char* kRefOtherUnitTail =
    "Take these references again with the spectrometer in use before recording a log.";
inline constexpr const char* kAutoNoLight =
    "Auto calculate stopped: the Spectralon gave no light (maximum 0 counts). Check the lamp, fiber and mirror.";

class SpecSettings {
  public:
    SpecSettings(fCH& hub, modFileIO::Context& files, core::Settings& settings, core::Prompter& prompter, HubUi& ui);

    // "Manual Save": applies the requested integration time (rounded to 10 ms) with 1 average,
    // boxcar 10 and a 2-ms strobe, and shows the values in effect on the panel. False (with a
    // message) when the spectrometer's driver refused them.
    bool SpecSettings_Refresh(std::int16_t requestedMs);
    // The button's click: the request is the integer value of txtColor_IntTime(0).
    void cmdSpecSettings_Refresh_Click();
    // "Auto Calculate": brings the Spectralon's raw maximum between 42000 and 48000 counts.
    void SpecSettings_AutoIntegration();
    // Measures reference index 0 to 5; false (with a message) when it was refused, no spectrum
    // came or the spectrometer failed, memory and reference file then unchanged.
    bool AcquireColorReference(std::int16_t index);
    // The reference buttons and the "Acquire" menu items: asks before overwriting a calibration
    // spectrum (indices 0 and 1).
    bool cmdAcquireColorRef_Click(std::int16_t index);
    // "Acquire" menu item (0 "Cal Spectralon", 1 "Cal White", 2 "Field White", 3 "Field Black",
    // 4 "One Spectrum") to the reference index.
    static std::int16_t menuReferenceIndex(int item);

    // A reference or automatic run is under way.
    bool running() const { return running_; }

  private:
    bool acquire(std::int16_t index);
    bool refuseWhileRunning();
    // Once per spectrometer opened (at the start, or found again after an unplug): warns when
    // references on file come from another unit.
    void checkReferenceUnit();

    fCH& hub_;
    modFileIO::Context& files_;
    core::Settings& settings_;
    core::Prompter& prompter_;
    HubUi& ui_;
    bool running_ = false;
    std::string checkedSerial_;  // the spectrometer the references on file were last checked against
};

}  // namespace acq
