// The plot schemes' and callouts' hooks into the windows: the waits of the import
// and the loader, the external-data window the import waits on and the plot history
// after a load.
#include <QApplication>
#include <QPointer>
#include <optional>

#include "app/application.h"
#include "app/control_panel/frm_tab.h"
#include "app/options/frm_extra_plot.h"
#include "app/options/frm_plot_choice.h"
#include "app/platform/qt_prompter.h"
#include "display/windows/tool_window.h"
#include "logfiles/plot_scheme.h"

namespace app {

class Application::SchemeHooksImpl : public display::CalloutSchemeHooks {
  public:
    SchemeHooksImpl(Application& app)
        : display::CalloutSchemeHooks(app.callouts(), app.cursor(), app.waveView()), app_(app) {}
    void beep() override { QApplication::beep(); }
    std::string openDialogFolder() override {
        auto& svc = app_.openServices();
        if (svc.gInitFile.empty()) svc.gInitFile = svc.gInitDir;
        return svc.gInitFile;
    }
    void wait(int ms) override {
        const NestedWait nested(app_);
        runEventsFor(ms);
    }
    // The external-data window the import waits on; it closes once the fields are read.
    std::optional<ExtraPlotChoice> askExtraPlot(const std::string& file, int fields, int headers) override {
        if (app_.extraPlot_.isNull()) return std::nullopt;
        const NestedWait nested(app_);
        auto choice = app_.extraPlot_->wait(file, fields, headers);
        closeExtraPlotWindow();
        return choice;
    }
    void closeExtraPlotWindow() override {
        if (app_.extraPlot_.isNull()) return;
        app_.extraPlot_->hide();
        app_.extraPlot_->deleteLater();
        app_.extraPlot_ = nullptr;
    }

    // The plot history after a load: the newest scheme selected; OK applies the chosen one. It
    // belongs to the window the load was asked from (a tool window that opens logs, or the main
    // window), so it opens in front of it.
    void showPlotChoice(const std::vector<std::string>& entries, int selected) override {
        if (!app_.plotChoice_.isNull()) app_.plotChoice_->deleteLater();
        auto* w = new frmPlotChoice(
            [this](int n) {
                std::int32_t scheme = n;
                if (app_.hub().modes.gColorMode)
                    modFileIO::LoadPlotScheme_Color(app_.files(), *this, scheme);
                else
                    modFileIO::LoadPlotScheme(app_.files(), *this, scheme);
            },
            [this] {
                if (!app_.state.gLoadedFromBrowse) return;
                if (QWidget* list = app_.tabWindow().control("FilList")) list->setFocus();
                app_.state.gLoadedFromBrowse = false;
            },
            owner());
        w->fill(entries, selected);
        app_.plotChoice_ = w;
        // It opens to be answered: it takes the keyboard, so Down and Return choose in it.
        display::bringToFront(w);
    }

  private:
    // The window the program's boxes go to now (the tool window a log was opened from, also
    // right after its file dialog closed), else the main window.
    QWidget* owner() const {
        if (auto* boxes = dynamic_cast<QtPrompter*>(&app_.prompter)) return boxes->parentWindow();
        return activeOwner(&app_.window());
    }
    Application& app_;
};

std::unique_ptr<display::CalloutSchemeHooks> Application::makeSchemeHooks() { return std::make_unique<SchemeHooksImpl>(*this); }

}  // namespace app
