// The rig checks' windows over the command window: the oxygen and wavelength-series
// windows, and the pore-pressure test started from the waveform window.
#include "app/application.h"

#include <QLineEdit>
#include <QMenu>

#include "acquisition/reference.h"
#include "app/field_checks/frm_ppdt.h"
#include "core/regional.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "output/dispatch/output_dispatcher.h"

namespace app {

// The command window's geometry in its parent and the top of its LIF frame inside it.
std::pair<QRect, int> Application::commandWindowPlace(QWidget* command) {
    // With no command window a 200 by 400 rectangle at the origin stands in, and without the LIF
    // frame the top is 0, so callers can place a window in either case.
    if (command == nullptr) return {QRect(0, 0, 200, 400), 0};
    const QWidget* lif = command->findChild<QWidget*>(QStringLiteral("fraLIF"));
    return {command->geometry(), lif != nullptr ? lif->geometry().top() : 0};
}

void Application::startPPDT(float startPressure) {
    frmPPDT& w = ppdtWindow(
        frmPPDT_, *files_, prompter,
        [this] {
            // The depth is read when the callback runs, not when the window is made, so it follows
            // both the probe and a change of units.
            auto& d = hub_->cDepth();
            return core::regional::formatNumber(hub_->modes.gMetric ? d.Depth_Current_M() : d.Depth_Current_Ft(),
                                                "#0.00");
        },
        frmA_);
    w.setRunPpdtEnabled([this](bool on) {
        // The waveform window can be absent when the test changes state, so it is looked up at
        // each call. The hook goes in before runPPDT so that the run can already use it.
        if (frmWave_ != nullptr) frmWave_->cmdDtest()->setEnabled(on);
    });
    w.runPPDT(startPressure);
}

void Application::showO2Window() {
    // Must be read before openO2Window, which fills the holder and would make every opening look
    // like a reuse.
    const bool made = frmO2_.isNull();
    O2Window::Services s;
    s.recordStart = [this] { recorder_->RecordLogO2_Start(); };
    s.requestStop = [this] { recorder_->RequestStop(); };
    s.clearLoadedFromBrowse = [this] { state.gLoadedFromBrowse = false; };
    s.loadLog = [this] {
        loadLog("");
        // Loading may leave the window gone or the table empty, so both are looked at afterwards;
        // printing is allowed only with points in memory.
        if (frmO2_) frmO2_->logic().setLogInMemory(hub_->arrays.gDataTable.pointCount() > 0);
    };
    s.outputLog = [this](int kind, bool generic) { dispatcher_->Output_Log(kind, generic); };
    s.commandO2 = [this](const std::string& text) {
        // The box is found by name on each call, and the text is dropped if the command window or
        // the box is absent.
        if (auto* box = frmCommand_ ? frmCommand_->findChild<QLineEdit*>(QStringLiteral("txtO2")) : nullptr)
            box->setText(QString::fromStdString(text));
    };
    s.wtmMenuOff = [this] {
        if (QMenu* m = window().menu("mnuWTM")) {
            m->setEnabled(false);
            m->menuAction()->setEnabled(false);
            m->menuAction()->setVisible(false);
        }
    };
    // Sharing the command window's parent puts both in the same coordinates, so its rectangle can
    // be used for placement without mapping.
    QWidget* parent = frmCommand_ ? frmCommand_->parentWidget() : nullptr;
    frmO2& w = openO2Window(frmO2_, std::move(s), parent);
    if (made) {
        // The recorder holds a plain pointer to the window's logic. It is linked once, for a new
        // window, and cleared when that window is destroyed, or it would dangle. The inner test
        // covers a recorder that went first.
        recorder_->setOxygenButtons(&w.logic());
        connect(&w, &QObject::destroyed, this, [this] {
            if (recorder_) recorder_->setOxygenButtons(nullptr);
        });
    }
    const auto [rect, top] = commandWindowPlace(frmCommand_);
    w.place(rect, top);
    w.logic().setLogInMemory(hub_->arrays.gDataTable.pointCount() > 0);
}

// The callbacks are built only when there is no window yet; a later call raises the existing one.
// Both paths end by placing it again over the command window.
void Application::showWtmWindow() {
    if (frmWTM_.isNull()) {
        WtmWindow::Services s;
        s.recordStart = [this] { recorder_->RecordLogWTM_Start(); };
        s.requestStop = [this] { recorder_->RequestStop(); };
        s.acquireReference = [this](int index) { references().AcquireReference(index); };
        s.clearLoadedFromBrowse = [this] { state.gLoadedFromBrowse = false; };
        s.loadLog = [this] {
            loadLog("");
            return hub_->arrays.gDataTable.pointCount() > 0;
        };
        s.logDepthRange = [this](float& first, float& last) {
            const auto& t = hub_->arrays.gDataTable;
            // An empty table returns false and leaves first and last untouched.
            if (t.pointCount() <= 0 || t.itemCount() <= 0) return false;
            first = t(0, 0);
            // Item 0 holds the depths and points count from 0, so with 500 points the last depth
            // is at 499.
            last = t(0, t.pointCount() - 1);
            return true;
        };
        s.outputLog = [this](int kind, bool generic) { dispatcher_->Output_Log(kind, generic); };
        s.wtmMenu = [this](bool shown) {
            if (QMenu* m = window().menu("mnuWTM")) {
                m->setEnabled(shown);
                m->menuAction()->setEnabled(shown);
                m->menuAction()->setVisible(shown);
            }
        };
        QWidget* parent = frmCommand_ ? frmCommand_->parentWidget() : nullptr;
        frmWTM& w = openWtmWindow(frmWTM_, hub_->cActon(), settings, std::move(s), parent);
        // Same pairing as for the oxygen window: the pointer given to the recorder is withdrawn on
        // destruction.
        recorder_->setWtmButtons(&w.logic());
        connect(&w, &QObject::destroyed, this, [this] {
            if (recorder_) recorder_->setWtmButtons(nullptr);
        });
    } else {
        frmWTM_->show();
        frmWTM_->raise();
    }
    const auto [rect, top] = commandWindowPlace(frmCommand_);
    frmWTM_->place(rect, top);
}

}  // namespace app
