// What the log loader asks of the display: redraws, read-outs, the display state
// after a load, the progress window, replay and the plot-scheme files.
#include "app/application.h"

#include <QPointer>
#include <optional>

#include "app/main_window/main_procedures.h"
#include "app/options/frm_progress.h"
#include "app/recording/frm_replay.h"
#include "core/options_file.h"
#include "core/regional.h"
#include "logfiles/extra_plot.h"
#include "logfiles/plot_scheme.h"
#include "utilities/fvdconvert/fvd_convert.h"

namespace app {

class Application::OpenDisplayImpl : public modFileIO::OpenDisplay {
  public:
    explicit OpenDisplayImpl(Application& app) : app_(app) {}
    void wait(std::int32_t ms) override {
        const NestedWait nested(app_);
        runEventsFor(ms);
    }
    void readingOffThread(bool out) override {
        if (out)
            reading_.emplace(app_);
        else
            reading_.reset();
    }
    void Log_PlotAll() override { app_.Log_PlotAll(); }
    void Wave_Plot(bool flag) override { app_.Wave_Plot(flag); }
    void Readout_Depth(float depth) override {
        if (app_.windows.readoutDepth) app_.windows.readoutDepth(depth);
    }
    void Readout_Signal(float signal) override {
        if (app_.windows.readoutSignal) app_.windows.readoutSignal(signal);
    }
    void SecondaryPlots_Init() override {
        app_.secondaryPlots().SecondaryPlots_Init();
        app_.syncSecondaryWindows();
    }
    void Display_AfterLoad() override {
        // The read-outs show the log's last point, as they do when its recording or replay ends.
        const auto& table = app_.hub().arrays.gDataTable;
        if (table.pointCount() > 0 && table.itemCount() >= 2) {
            const std::int32_t last = table.pointCount() - 1;
            Readout_Depth(table(0, last));
            Readout_Signal(table(1, last));
        }
        if (app_.windows.displayAfterLoad) {
            app_.windows.displayAfterLoad();
            return;
        }
        // Until the display states are there: the caption, the chooser lists and one redraw.
        std::string none;
        modGUI::Caption_Set(app_, none);
        SecondaryPlots_Init();
        app_.Display_Refresh(false);
    }
    void Wave_PlotREorBlank(int index) override { app_.waveView().Wave_PlotREorBlank(index); }
    void Callouts_Clear(int mode) override { app_.callouts().Callouts_Clear(mode); }
    void Crosshair_HideAll() override { app_.cursor().Crosshair_HideAll(); }
    void FileBrowser_ShowFile(const std::string& path) override { app_.tab().FileBrowser_ShowFile(path); }
    void defaultPointer() override { app_.hubUi().busy(false); }
    void busyPointer() override { app_.hubUi().busy(true); }
    // The progress window, owned by the main window, made on first use.
    void progressShow() override { progress().progressShow(); }
    void progressInfo(const std::string& caption) override { progress().progressInfo(caption); }
    void progressText(const std::string& caption) override { progress().progressText(caption); }
    void progressHide() override {
        if (progress_ != nullptr) progress_->progressHide();
    }
    void replayShow() override {
        if (app_.windows.replayShow) app_.windows.replayShow();
    }
    void Replay_End() override {
        if (app_.windows.replayEnd) app_.windows.replayEnd();
    }
    void setInitDir(const std::string& folder) override {
        app_.openServices().gInitDir = folder;
        modIni::SetInitDir(app_.gOptionsIni, folder);
    }
    void LoadPlotFile_LIF(bool& planFlag) override {
        modFileIO::LoadPlotFile_LIF(app_.files(), *app_.schemeHooks_, planFlag);
    }
    void LoadPlotFile_Color(bool& planFlag) override {
        modFileIO::LoadPlotFile_Color(app_.files(), *app_.schemeHooks_, planFlag);
    }
    void ExtraPlot_Reset() override { modFileIO::ExtraPlot_Reset(app_.files()); }
    // A first-generation ".fvd" log: read into the current log, nothing written.
    void convertFvd(const std::string& path) override {
        utilities::fvdconvert::FvdConvert convert(app_.files(), app_.openServices(), *app_.schemeHooks_);
        convert.Convert(1, path, true);
    }

  private:
    frmProgress& progress() {
        if (progress_ == nullptr) progress_ = new frmProgress(&app_.window());
        return *progress_;
    }
    Application& app_;
    QPointer<frmProgress> progress_;
    std::optional<NestedWait> reading_;  // while a log's read is out on its thread
};

std::unique_ptr<modFileIO::OpenDisplay> Application::makeOpenDisplay() { return std::make_unique<OpenDisplayImpl>(*this); }

}  // namespace app
