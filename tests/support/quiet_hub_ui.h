#pragma once
// The recording's view of the windows with nothing shown: the zero-depth question answers Yes at
// once, the emulation pause toggles the depth itself. The start of the tests' doubles (the
// program's own binding has no such defaults).
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/hub_ui.h"

namespace testsupport {

struct QuietHubUi : acq::HubUi {
    using ZeroAnswer = acq::ZeroAnswer;
    void setRecordEnabled(bool /*enabled*/) override {}
    void setContinuousCounter(bool /*visible*/) override {}
    void displayRecordStart() override {}
    void displayRecordStop() override {}
    void secondaryPlotsInit() override {}
    void showInfoTab() override {}
    void setAcquireDateTime(const std::string& /*date*/, const std::string& /*time*/) override {}
    void clearPosition() override {}
    void setPhosphEnabled(bool /*enabled*/) override {}
    void busy(bool /*on*/) override {}
    void depthUnitsApply() override {}
    void beep() override {}
    void recordingNotice(const std::string& /*text*/) override {}
    void closeRecordingNotice() override {}
    void savingLog(bool /*on*/) override {}
    void askZeroDepth(bool /*showPresFlow*/, std::function<void(ZeroAnswer)> answer) override {
        answer(ZeroAnswer::Yes);
    }
    void closeZeroDepth() override {}
    void showEmulation() override {}
    void emulationLabels(const std::string& /*fixed*/, const std::string& /*count*/) override {}
    void emulationCount(const std::string& /*count*/) override {}
    void pressEmulatePause(const std::function<void()>& toggle) override { toggle(); }
    void gpsTransferToHeader() override {}
    void gpsShowStatus() override {}
    void totalFlowCaption(const std::string& /*caption*/) override {}
    void readoutDataRate(float /*rate*/) override {}
    void updateStepDisplays(float /*depth*/, float /*signal*/, float /*rate*/, bool /*condOn*/, float /*conductivity*/, float /*blows*/) override {}
    void displayRefresh() override {}
    void enablePlotREorBlank(int /*index*/, bool /*enabled*/) override {}
    void enableRecord() override {}
    void channelLabelsSet(std::int32_t /*processMode*/) override {}
    void showRatioFields(bool /*visible*/) override {}
    void setRatioText(const std::string& /*text*/) override {}
    void acquisitionCounter(bool /*on*/) override {}
    void setAcquireWaveEnabled(int /*index*/, bool /*enabled*/) override {}
    bool acquireWaveEnabled(int /*index*/) const override { return true; }
    void resetContinuousCounter() override {}
    void enableTestButtons(bool /*hdAcquire*/) override {}
    void wavePlot(bool /*flag*/) override {}
    void readoutSignal(float /*signal*/) override {}
    void wavePlotColorRef(std::int16_t /*index*/) override {}
    void maxCountsRaw(const std::string& /*caption*/) override {}
};

}  // namespace testsupport
