// What the plots, the cursor and the callouts ask of the program: the redraw,
// the decay fits, the windows they open and the classification chart.
#include "app/application.h"

#include <QApplication>
#include <algorithm>

#include "analysis/frm_classification.h"
#include "app/options/frm_wave_math.h"
#include "core/color_waveform.h"
#include "core/regional.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_plot_tools.h"
#include "display/windows/frm_wave.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"

namespace app {

namespace {

// The fitter's curves (a column per channel and one for the fitted waveform) as the display's rows.
display::FitCurves displayCurves(const modFitting::FitCurves& fitted) {
    display::FitCurves out;
    if (fitted.empty()) return out;
    out.rows.reserve(5);
    for (int c = 0; c < 5; ++c) {
        const std::span<const float> column = fitted.column(c);
        out.rows.emplace_back(column.begin(), column.end());
    }
    return out;
}

}  // namespace

class Application::DisplayHostImpl : public display::DisplayHost {
  public:
    explicit DisplayHostImpl(Application& app) : app_(app) {}
    void Display_Refresh(bool skipCallouts) override { app_.Display_Refresh(skipCallouts); }
    void beep() override { QApplication::beep(); }
    // The count the oscilloscope reports while a reference is averaged.
    int32_t scopeAcquisitionCount() override { return app_.hub().cScope().Tek_NumAcq_Get(); }
    // The current waveform's decay fit: its curves for the waveform window's overlay, its figures
    // into the fit fields, then the window drawn again.
    void Fit_ProcessWave() override {
        fCH& hub = app_.hub();
        const analysis::ProcessWaveOutcome r =
            analysis::Fit_ProcessWave(app_.fits_, hub.cWave(), hub.modes, hub.arrays.gWave);
        if (r.ok) {
            app_.pick_.gFitCurves = displayCurves(app_.fits_.gFitCurves);
            if (app_.frmWave_ != nullptr) app_.frmWave_->showFitResults(r.texts.txtTau, r.texts.txtpVs_fit, r.color);
        }
        app_.Wave_Plot(false);
    }
    // A callout slot's fit: the normalisation switch is left as the last reprocessing set it.
    bool Fit_AllChannels(std::span<const float> wave, std::array<float, 4>& tau, display::FitCurves& curves) override {
        fCH& hub = app_.hub();
        modFitting::ChannelFitResult r;
        if (!app_.fits_.Fit_AllChannels(wave, app_.fits_.gFitCurves, r, false, false, false,
                                        analysis::waveInfoOf(hub.cWave(), hub.modes.gProcessMode)))
            return false;
        tau = r.Tau;
        curves = displayCurves(app_.fits_.gFitCurves);
        return true;
    }
    // The hub's colour processor: the one the recording, the references and the colour loader use.
    bool colourProcess(std::span<float> spectrum, ColourResult& out) override {
        core::cRYN_ColorWaveform& colour = app_.hub().cColorWave();
        if (!colour.ready()) {
            out = {};
            return false;
        }
        colour.Process_Wave(spectrum);
        return colourFigures(out);
    }
    bool colourFigures(ColourResult& out) override {
        const core::cRYN_ColorWaveform& colour = app_.hub().cColorWave();
        if (!colour.ready()) return false;
        out.rgb = colour.RGB_Color();
        out.xyz = {colour.XYZ_x(), colour.XYZ_y(), colour.XYZ_z()};
        out.rgbParts = {colour.RGB_R(), colour.RGB_G(), colour.RGB_B()};
        out.munsell = {colour.Munsell_Hue(), colour.Munsell_Value(), colour.Munsell_Chroma()};
        out.munsellError = colour.MunsellError();
        out.waveMax = colour.Wave_WaveMax();
        return true;
    }
    int32_t colourRecordLength() override { return app_.hub().cOcean().RecordLength(); }
    // A colour reference shown before any log: the arrays of a colour log with 3 data columns.
    void allocateColourLog(int32_t samples) override {
        app_.hub().arrays.allocateForRecording(3, std::max(samples, 0), false, true);
    }
    int32_t hdIntegrationMs() override { return app_.hub().cHD().IntMS(); }
    // The window only looks: a record that came in and that the recording has not taken yet stays
    // new for it.
    std::vector<float> hdIntegratorRecord() override {
        instruments::clsHD& hd = app_.hub().cHD();
        const bool fresh = hd.DataNew();
        std::vector<float> record = hd.IntG(true);
        hd.setDataNew(fresh);
        return record;
    }
    void showWaveMath() override { app_.openers.open("frmWaveMath"); }
    void openLog(const std::string& path, bool /*color*/) override { app_.loadLog(path); }
    void showPlotMax() override { app_.openers.open("frmPlotter_PlotMax"); }
    void showPlotRange() override { app_.openers.open("frmPlotter_PlotRange"); }
    void startPPDT(float pressure) override { app_.startPPDT(pressure); }
    void focusLogPlot() override {
        if (app_.frmFVD_ != nullptr) app_.frmFVD_->picPlot().setFocus();
    }
    bool classificationVisible() override { return app_.classification_ && app_.classification_->visible(); }
    void TargetBox(int32_t index) override {
        if (app_.classification_) app_.classification_->TargetBox(index);
    }

  private:
    Application& app_;
};

std::unique_ptr<display::DisplayHost> Application::makeDisplayHost() { return std::make_unique<DisplayHostImpl>(*this); }

}  // namespace app
