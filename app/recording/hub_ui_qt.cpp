#include "app/recording/hub_ui_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/main_procedures.h"
#include "app/platform/platform_choice.h"
#include "app/recording/frm_emulate.h"
#include "app/recording/recording_notice_panel.h"
#include "app/recording/saving_log_box.h"
#include "core/number_text.h"
#include "core/waveform.h"
#include "display/cursor/wave_view.h"
#include "display/plots/secondary_plot_window.h"
#include "display/plots/secondary_plots.h"
#include "display/windows/busy_pointer.h"
#include "display/windows/frm_wave.h"

namespace app {

QtHubUi::QtHubUi(Application& app)
    : app_(app), nativeWayland_(windowsCannotBePlaced(QGuiApplication::platformName().toStdString())) {}

void QtHubUi::setButtonEnabled(const std::string& name, bool enabled) {
    auto* b = app_.commandWindow().findChild<QAbstractButton*>(QString::fromStdString(name));
    if (b != nullptr) b->setEnabled(enabled);
}

void QtHubUi::setRecordEnabled(bool enabled) {
    setButtonEnabled("cmdRecordLog(0)", enabled);
}

void QtHubUi::setTabControlEnabled(const char* name, bool enabled) {
    if (auto* w = app_.tabWindow().findChild<QWidget*>(QLatin1String(name))) w->setEnabled(enabled);
}

void QtHubUi::waveStateShown() {
    if (app_.waveView().onPlotted) app_.waveView().onPlotted();
}

// The count of logs recorded in continuous-log mode: one more at each start, hidden otherwise.
void QtHubUi::setContinuousCounter(bool visible) {
    auto* counter = app_.commandWindow().findChild<QLabel*>(QStringLiteral("lblContinuous"));
    if (counter == nullptr) return;
    if (visible) {
        const auto logs = static_cast<long long>(core::leadingNumber(counter->text().toStdString()));
        counter->setText(QString::number(logs + 1));
    }
    counter->setVisible(visible);
}

void QtHubUi::resetContinuousCounter() {
    if (auto* counter = app_.commandWindow().findChild<QLabel*>(QStringLiteral("lblContinuous")))
        counter->setText(QStringLiteral("0"));
}

namespace {
// Until the display states are bound: only the Record and End pair changes.
void recordEndPair(QWidget& command, bool recording) {
    auto* rec = command.findChild<QAbstractButton*>(QStringLiteral("cmdRecordLog(0)"));
    auto* end = command.findChild<QAbstractButton*>(QStringLiteral("cmdRecordLog(1)"));
    if (rec == nullptr || end == nullptr) return;
    rec->setVisible(!recording);
    end->setVisible(recording);
    end->setEnabled(recording);
}
}  // namespace

void QtHubUi::displayRecordStart() {
    if (app_.windows.displayRecordStart)
        app_.windows.displayRecordStart();
    else
        recordEndPair(app_.commandWindow(), true);
}

void QtHubUi::displayRecordStop() {
    if (app_.windows.displayRecordStop)
        app_.windows.displayRecordStop();
    else
        recordEndPair(app_.commandWindow(), false);
}

namespace {

// A window that never holds the keyboard: where the platform activates it all the same (on showing
// it, say), the keyboard goes back to the window that had it.
class KeyboardStays : public QObject {
  public:
    KeyboardStays(QWidget* window, QWidget* keyboard) : QObject(window), keyboard_(keyboard) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && keyboard_ != nullptr && keyboard_ != watched) {
            QPointer<QWidget> back = keyboard_;
            QMetaObject::invokeMethod(
                this,
                [back] {
                    if (back != nullptr && back->isVisible()) back->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPointer<QWidget> keyboard_;
};

// Where a window stands on the screen, with its frame once it has one.
QRect onScreen(const QWidget& w) {
    return w.isWindow() ? w.frameGeometry() : QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

}  // namespace

namespace {
// What a notice shown now says.
QString noticeText(const QWidget* notice) {
    if (const auto* box = qobject_cast<const QMessageBox*>(notice)) return box->text();
    if (const auto* panel = dynamic_cast<const RecordingNoticePanel*>(notice)) return panel->text();
    return {};
}
}  // namespace

void QtHubUi::recordingNotice(const std::string& text) {
    // One notice at a time, none lost: what another part of the push told (and the operator has not
    // closed yet) stays in the new one, above it.
    QString told = QString::fromStdString(text);
    if (notice_ != nullptr && notice_->isVisible()) told = noticeText(notice_) + QStringLiteral("\r\n\r\n") + told;
    closeRecordingNotice();
    QWidget& main = app_.window();
    frmEmulate* emulate = emulationWindow(app_);
    QWidget* client = app_.window().client();
    if (nativeWayland_ && client != nullptr) {
        // A window shown there takes the keyboard whatever it asks (the desktop decides): the notice
        // lies inside the main window, over its middle, clear of what the push needs in sight.
        auto* panel = new RecordingNoticePanel(told, client);
        panel->adjustSize();
        const auto inClient = [client](const QWidget& w) {
            return QRect(client->mapFromGlobal(w.mapToGlobal(QPoint(0, 0))), w.size());
        };
        std::vector<QRect> keepClear;
        if (emulate != nullptr && emulate->isVisible()) keepClear.push_back(inClient(*emulate));
        for (QWidget* w : app_.commandWindow().findChildren<QWidget*>())
            if (w->isVisibleTo(&main) &&
                (w->objectName().startsWith(QLatin1String("cmdRecordLog(")) ||
                 (qobject_cast<QLineEdit*>(w) != nullptr && w->objectName().startsWith("txt"))))
                keepClear.push_back(inClient(*w));
        const QRect room = client->rect();
        const QRect anchor(room.center() - QPoint(panel->width() / 2, panel->height() / 2), panel->size());
        panel->move(emulateFramePlace(panel->size(), anchor, room, keepClear).topLeft());
        panel->show();
        panel->raise();
        if (emulate != nullptr && emulate->isVisible()) emulate->raise();
        notice_ = panel;
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(core::cRYN_Waveform::kProgramTitle), told,
                                QMessageBox::Ok, &main);
    box->setObjectName(QStringLiteral("msgRecordingNotice"));
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Space pauses the push and F3 ends it, wherever the notice stands: it is shown without being
    // activated, takes no focus (its OK is for the mouse), and gives back any activation.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    for (QAbstractButton* b : box->buttons()) b->setFocusPolicy(Qt::NoFocus);
    new KeyboardStays(box, QApplication::activeWindow());
    // Over the main window, clear of what the push needs in sight: the Emulate window with its
    // buttons and count, Record and End, the live read-outs.
    std::vector<QRect> keepClear;
    if (emulate != nullptr && emulate->isVisible()) keepClear.push_back(onScreen(*emulate));
    for (QWidget* w : app_.commandWindow().findChildren<QWidget*>())
        if (w->isVisibleTo(&main) &&
            (w->objectName().startsWith(QLatin1String("cmdRecordLog(")) ||
             (qobject_cast<QLineEdit*>(w) != nullptr && w->objectName().startsWith("txt"))))
            keepClear.push_back(onScreen(*w));
    const auto place = [&] {
        const QMargins m(main.geometry().left() - main.frameGeometry().left(),
                         main.geometry().top() - main.frameGeometry().top(),
                         main.frameGeometry().right() - main.geometry().right(),
                         main.frameGeometry().bottom() - main.geometry().bottom());
        const QSize frame = box->size().grownBy(m);
        QRect room = main.frameGeometry();
        if (QScreen* screen = main.screen(); screen != nullptr) room &= screen->availableGeometry();
        const QRect anchor(room.center() - QPoint(frame.width() / 2, frame.height() / 2), frame);
        const QRect r = emulateFramePlace(frame, anchor, room, keepClear);
        box->move(r.topLeft());  // a window's position is its frame's
    };
    box->adjustSize();
    place();
    box->show();
    place();  // with the size the box took on showing
    if (emulate != nullptr && emulate->isVisible() && emulate->isWindow()) emulate->raise();
    notice_ = box;
}

void QtHubUi::closeRecordingNotice() {
    if (notice_ != nullptr) notice_->close();
    notice_ = nullptr;
}

void QtHubUi::savingLog(bool on) {
    if (saving_ != nullptr) {
        const bool hadKeys = saving_->isActiveWindow();
        saving_->hide();
        saving_->deleteLater();
        saving_ = nullptr;
        // The keys go back to the main window (F1, Space, F3 next), to the window itself rather than
        // the button or box that had them before: a Space or Return the operator meant for the box
        // and pressed as it went opens nothing ("Load raw log data..." behind the Open button).
        app_.window().setFocus(Qt::OtherFocusReason);
        if (hadKeys) app_.window().activateWindow();
    }
    if (!on) return;
    auto* box = new SavingLogBox(&app_.window());
    saving_ = box;
    box->showOver(app_.window());
}

void QtHubUi::secondaryPlotsInit() {
    app_.secondaryPlots().SecondaryPlots_Init();
    app_.syncSecondaryWindows();
}

void QtHubUi::showInfoTab() {
    app_.tab().setCurrentTab(2);
}

void QtHubUi::setAcquireDateTime(const std::string& date, const std::string& time) {
    app_.settings.setText("Tab", "txtInfo_AcquireDate", date);
    app_.settings.setText("Tab", "txtInfo_AcquireTime", time);
}

void QtHubUi::clearPosition() {
    for (const char* field :
         {"txtInfo_Latitude", "txtInfo_Longitude", "txtInfo_Elevation", "txtInfo_CoordSystem"})
        app_.settings.setText("Tab", field, "");
}

void QtHubUi::setPhosphEnabled(bool enabled) {
    setTabControlEnabled("chkPhosph", enabled);
}

void QtHubUi::busy(bool on) {
    if (on)
        QApplication::setOverrideCursor(nativeWayland_ ? display::stillHourglass() : display::busyPointer());
    else
        while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

void QtHubUi::depthUnitsApply() {
    int units = 3;
    bool quiet = true;
    app_.tab().DepthUnits_Apply(units, quiet);
}

void QtHubUi::beep() {
    QApplication::beep();
}

void QtHubUi::askZeroDepth(bool showPresFlow, std::function<void(acq::ZeroAnswer)> answer) {
    closeZeroDepth();
    question_ = new frmZeroDepth(showPresFlow, std::move(answer), &app_.window());
    question_->setAttribute(Qt::WA_DeleteOnClose, false);
    // Over the main window, in its middle.
    question_->adjustSize();
    const QRect owner = app_.window().frameGeometry();
    question_->move(owner.center() - QPoint(question_->width() / 2, question_->height() / 2));
    question_->show();
    question_->raise();
    question_->activateWindow();
}

void QtHubUi::closeZeroDepth() {
    if (question_ == nullptr) return;
    question_->hide();
    question_->deleteLater();
    question_ = nullptr;
    // The keys of the running log (F3, F4) act at once, without a click on the main window first.
    app_.window().activateWindow();
}

void QtHubUi::showEmulation() {
    if (app_.windows.showEmulation) app_.windows.showEmulation();
}

void QtHubUi::emulationLabels(const std::string& fixed, const std::string& count) {
    if (app_.windows.emulationLabels) app_.windows.emulationLabels(fixed, count);
}

void QtHubUi::emulationCount(const std::string& count) {
    if (app_.windows.emulationCount) app_.windows.emulationCount(count);
}

void QtHubUi::pressEmulatePause(const std::function<void()>& toggle) {
    if (app_.windows.pressEmulatePause)
        app_.windows.pressEmulatePause(toggle);
    else
        toggle();
}

void QtHubUi::gpsTransferToHeader() {
    // What the log's header got: without "Log GPS" the receiver's port is closed for the push.
    app_.tab().GPS_TransferToHeader(app_.hub().cData());
}
void QtHubUi::gpsShowStatus() {
    app_.tab().GPS_ShowStatus();
}

void QtHubUi::totalFlowCaption(const std::string& caption) {
    if (auto* rate = app_.secondary_[display::kRateWindow]) rate->showPresFlowFrames(true, caption);
}

void QtHubUi::readoutDataRate(float rate) {
    if (app_.windows.readoutDataRate) app_.windows.readoutDataRate(rate);
}

void QtHubUi::updateStepDisplays(float depth, float signal, float rate, bool condOn, float conductivity,
                                 float blows) {
    app_.UpdateStepDisplays(depth, signal, rate, condOn, conductivity, blows);
}

void QtHubUi::displayRefresh() {
    app_.Display_Refresh(false);
}

void QtHubUi::enablePlotREorBlank(int index, bool enabled) {
    auto* b =
        app_.waveWindow().findChild<QAbstractButton*>(QStringLiteral("cmdPlotREorBlank(%1)").arg(index));
    if (b != nullptr) b->setEnabled(enabled);
}

void QtHubUi::enableRecord() {
    setRecordEnabled(true);
}

void QtHubUi::channelLabelsSet(std::int32_t processMode) {
    int mode = processMode;
    modGUI::ChannelLabels_Set(app_, mode);
}

void QtHubUi::showRatioFields(bool visible) {
    app_.waveView().state.txtRatioVisible = visible;
    waveStateShown();
}

void QtHubUi::setRatioText(const std::string& text) {
    app_.waveView().state.txtRatio = text;
    waveStateShown();
}

void QtHubUi::enableTestButtons(bool hdAcquire) {
    setTabControlEnabled("cmdWave_Acq", true);
    setTabControlEnabled("cmdWave_Save", true);
    if (hdAcquire) setTabControlEnabled("cmdHD_Acq1", true);
}

void QtHubUi::acquisitionCounter(bool on) {
    if (on)
        app_.waveWindow().startCounter();
    else
        app_.waveWindow().stopCounter();
}

void QtHubUi::setAcquireWaveEnabled(int index, bool enabled) {
    setButtonEnabled("cmdAcquireWave(" + std::to_string(index) + ")", enabled);
}

bool QtHubUi::acquireWaveEnabled(int index) const {
    auto* b =
        app_.commandWindow().findChild<QAbstractButton*>(QStringLiteral("cmdAcquireWave(%1)").arg(index));
    return b == nullptr || b->isEnabled();
}

void QtHubUi::wavePlot(bool flag) {
    app_.Wave_Plot(flag);
}

void QtHubUi::readoutSignal(float signal) {
    if (app_.windows.readoutSignal) app_.windows.readoutSignal(signal);
}

void QtHubUi::wavePlotColorRef(std::int16_t index) {
    app_.waveView().Wave_PlotColorRef(index);
}

void QtHubUi::maxCountsRaw(const std::string& caption) {
    app_.waveView().state.lblMaxCounts_Raw = caption;
    waveStateShown();
}

std::unique_ptr<acq::HubUi> Application::makeHubUi() {
    auto ui = std::make_unique<QtHubUi>(*this);
    qtHubUi_ = ui.get();
    hub_->services.zeroDepthQuestionOpen = [this] { return qtHubUi_->zeroDepthOpen(); };
    hub_->services.zeroDepthYes = [this] {
        if (qtHubUi_->zeroDepthOpen()) qtHubUi_->zeroDepth()->cmdYes_Click();
    };
    return ui;
}

}  // namespace app
