/*
 * Drives the Acton monochromator and the record, load and output buttons, split into a headless
 * half, WtmWindow, and a widget half, frmWTM. Clicks and keys go from the widgets into WtmWindow,
 * which acts on the device, the settings or a caller's service, skipping services that are unset.
 * Results return by two routes: public flags, which sync shows when the changed callback fires,
 * and texts in the settings, to which StoreBinder ties the boxes. changed has to be hooked up
 * before Form_Load, which already moves the device.
 */
#include "app/field_checks/frm_wtm.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "acquisition/acquire.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "instruments/acton/cryn_acton.h"
#include "display/windows/drag_formats.h"
#include "display/windows/store_binder.h"

namespace app {

namespace {
// Text written back as the number it was read as ("540.0" as "540").
std::string numberText(float v) {
    // Three decimals guarantee a point for the trimming to stop at: 600 gives "600.000", then
    // "600.", then "600", and the zeros of the whole part stay. 532.25 becomes "532.25"; finer
    // decimals are rounded away.
    std::string t = core::formatFixed(v, 3);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}
}  // namespace

WtmWindow::WtmWindow(cRYN_Acton& acton, core::Settings& settings, Services services)
    : acton_(acton), settings_(settings), s_(std::move(services)) {
    // Runs while the logic is constructed, so the settings are declared before frmWTM's
    // constructor body binds its boxes to them.
    acq::declareWtmControls(settings_);
}

// Turns the typed text into a wavelength from 250 to 1200. Text that is no number gives 250, the
// lower limit, so the caller always gets a value in range: "1500" gives 1200 and "100" gives 250.
float WtmWindow::goToValue(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    double v = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so the end test is what rejects
    // "540nm" or "540,5". It also reads "inf" and "nan", which isfinite turns into 250 before the
    // limits are applied.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) v = 250.0;
    if (v < 250.0) v = 250.0;
    if (v > 1200.0) v = 1200.0;
    return static_cast<float>(v);
}

// The menu is switched on before the device is tried, because WTM_Init returns early when the
// device is not ready.
void WtmWindow::Form_Load() {
    if (s_.wtmMenu) s_.wtmMenu(true);
    WTM_Init();
}

void WtmWindow::WTM_Init() {
    const double port = std::trunc(settings_.number("WTM", "txtWTM_Comm", 0.0));
    // The range is checked before the cast, as converting a double that does not fit an int32 is
    // undefined. 3.7 has already been cut to 3; 0.9 and 300 both give 0, and Init is still called
    // with that.
    std::int32_t number = (port >= 1.0 && port <= 255.0) ? static_cast<std::int32_t>(port) : 0;
    acton_.Init(number);
    // Nothing has changed at this point, so the flags stay as they were and no notify is needed.
    if (!acton_.StatusOK()) return;
    if (s_.busy) s_.busy(true);
    float nm = 600.0f;
    std::int16_t result = 0;
    acton_.Acton_Goto(nm, result);
    // A result of 1 from the move to 600 fills the indicator and enables Record. With any other
    // result both flags keep their values, and busy is still switched off below.
    if (result == 1) {
        indicatorFilled = true;
        recordEnabled = true;
    }
    if (s_.busy) s_.busy(false);
    notify();
}

// Acts only on key code 13. The value used is written back, so an entry of "100" moves the device
// to 250 and then reads "250"; notify makes the box show it.
void WtmWindow::txtWTM_GoTo_KeyUp(int keyCode) {
    float value = goToValue(settings_.text("WTM", "txtWTM_GoTo"));
    if (keyCode != 13) return;
    std::int16_t result = 0;
    acton_.Acton_Goto(value, result);
    settings_.setText("WTM", "txtWTM_GoTo", numberText(value));
    notify();
}

void WtmWindow::cmdAcquireWave_Click(int index) {
    if (s_.acquireReference) s_.acquireReference(index);
}

void WtmWindow::cmdLoadLog_Click() {
    if (s_.clearLoadedFromBrowse) s_.clearLoadedFromBrowse();
    const bool loaded = s_.loadLog ? s_.loadLog() : false;
    // Without a log in memory there is no series to fix the axis to: the axis stays as it was.
    float first = 0.0f, last = 0.0f;
    // The tests run left to right, so the range is asked for only after a successful load. first
    // and last are used only when logDepthRange returns true.
    if (!loaded || !s_.logDepthRange || !s_.logDepthRange(first, last)) return;
    settings_.setText("Tab", "txtDepthMin", numberText(first));
    settings_.setText("Tab", "txtDepthMax", numberText(last));
    // Set after both limits, so whoever reads this check box finds the new range already stored.
    settings_.setChecked("Tab", "chkManualScaleLog", true, 0);
}

void WtmWindow::cmdPrint_MouseDown(int /*index*/, int /*button*/, int shift) {
    // The comparison is exact: Shift held together with another modifier does not count. The flag
    // is kept for the click that follows, which carries no key state of its own.
    if (shift == 1) generic = true;
}

void WtmWindow::cmdPrint_Click(int index) {
    const bool g = generic;
    if (s_.outputLog) s_.outputLog(index, g);
    // The flag serves one output only; left set, it would make the next click generic without
    // Shift.
    generic = false;
}

void WtmWindow::cmdRecordLog_Click(int index) {
    if (index == 0) {
        // The log plot's depth axis fixed to the series; boxes that are not numbers are the start's to refuse.
        const acq::WtmSeries series = acq::wtmSeriesFrom(settings_);
        if (series.error.empty()) {
            settings_.setText("Tab", "txtDepthMin", numberText(series.start));
            settings_.setText("Tab", "txtDepthMax", numberText(series.end));
            settings_.setChecked("Tab", "chkManualScaleLog", true, 0);
        }
        if (s_.recordStart) s_.recordStart();
    } else if (index == 1) {
        if (s_.requestStop) s_.requestStop();
    }
}

void WtmWindow::setRecordEnabled(bool enabled) {
    recordEnabled = enabled;
    notify();
}

// The two flags are always opposites here, because Record and End share one grid cell and must not
// show together.
void WtmWindow::showRecording(bool recording) {
    endVisible = recording;
    recordVisible = !recording;
    notify();
}

namespace {
QPushButton* button(const char* name, const char* caption, const char* tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (tip != nullptr) b->setToolTip(tip);
    return b;
}
}  // namespace

frmWTM::frmWTM(cRYN_Acton& acton, core::Settings& settings, WtmWindow::Services services, QWidget* parent)
    : QWidget(parent),
      logic_(acton, settings, std::move(services)),
      binder_(std::make_unique<display::StoreBinder>(settings, "WTM")) {
    setObjectName("frmWTM");
    setWindowTitle("WTM - Acton");
    // It stands over the command window: nothing of that window shows through.
    setAutoFillBackground(true);
    QFont f("Tahoma");
    f.setPointSizeF(8.0);
    setFont(f);
    // Two columns, so that the window fits the command window below its LIF frame (about 130
    // pixels): the buttons on the left, the series boxes on the right.
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(6);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    cmdRecordLog_[0] = button("cmdRecordLog(0)", "Record (F3)",
                              "Logging function enabled only after valid RE is acquired", this);
    cmdRecordLog_[1] = button("cmdRecordLog(1)", "End (F3)", nullptr, this);
    auto* re = button("cmdAcquireWave(0)", "Acq RE (F1)", "Click here to acquire Reference Emitter", this);
    auto* bg = button("cmdAcquireWave(1)", "Acq BckG (F2)", "Click here to acquireBackground", this);
    auto* open = button("cmdLoadLog", "Open (^O)", "Load logs from file for graphing/examination", this);
    cmdPrint_[0] = button("cmdPrint(0)", "JPG (^J)", "Hold [Shift] key to use generic info on log", this);
    cmdPrint_[1] = button("cmdPrint(1)", "Print (^P)", "Hold [Shift] key to use generic info on log", this);
    buttons->addWidget(re, 0, 0);
    buttons->addWidget(bg, 1, 0);
    buttons->addWidget(cmdRecordLog_[0], 2, 0);
    buttons->addWidget(cmdRecordLog_[1], 2, 0);  // End stands at Record's place
    buttons->addWidget(open, 0, 1);
    buttons->addWidget(cmdPrint_[0], 1, 1);
    buttons->addWidget(cmdPrint_[1], 2, 1);
    buttons->setRowStretch(3, 1);
    h->addLayout(buttons);

    auto* boxes = new QGridLayout;
    boxes->setHorizontalSpacing(4);
    boxes->setVerticalSpacing(2);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    auto box = [&](const char* name, const char* label, int row) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(mono);
        e->setAlignment(Qt::AlignRight);
        e->setFixedHeight(20);
        e->setMinimumWidth(40);
        boxes->addWidget(new QLabel(label, this), row, 0);
        boxes->addWidget(e, row, 1);
        // The name serves both as object name and as key in the "WTM" settings, so renaming a box
        // also changes which setting it shows.
        binder_->bind(e, name);
        return e;
    };
    box("txtWTM_Start", "Start (nm)", 0);
    box("txtWTM_Stop", "End (nm)", 1);
    box("txtWTM_Step", "Step (nm)", 2);
    box("txtWTM_Comm", "Comm", 3);
    goTo_ = box("txtWTM_GoTo", "Go To", 4);
    goTo_->setToolTip("Hit enter key after entering wavelength");
    auto* f9 = new QLabel("(F9)", this);
    QFont small = font();
    small.setPointSizeF(7.0);
    f9->setFont(small);
    boxes->addWidget(f9, 4, 2);
    indicator_ = new QLabel(this);
    indicator_->setObjectName("shpStatus");
    indicator_->setFixedSize(14, 14);
    indicator_->setToolTip("Monochromator at 600 nm");
    boxes->addWidget(indicator_, 3, 2);
    boxes->setColumnStretch(1, 1);
    boxes->setRowStretch(5, 1);
    h->addLayout(boxes, 1);

    connect(cmdRecordLog_[0], &QPushButton::clicked, this, [this] { logic_.cmdRecordLog_Click(0); });
    connect(cmdRecordLog_[1], &QPushButton::clicked, this, [this] { logic_.cmdRecordLog_Click(1); });
    connect(re, &QPushButton::clicked, this, [this] { logic_.cmdAcquireWave_Click(0); });
    connect(bg, &QPushButton::clicked, this, [this] { logic_.cmdAcquireWave_Click(1); });
    connect(open, &QPushButton::clicked, this, [this] { logic_.cmdLoadLog_Click(); });
    for (int i = 0; i < 2; ++i) {
        // The filter catches the mouse press for its modifier keys, since clicked() does not
        // report them.
        cmdPrint_[i]->installEventFilter(this);
        connect(cmdPrint_[i], &QPushButton::clicked, this, [this, i] { logic_.cmdPrint_Click(i); });
    }
    goTo_->installEventFilter(this);
    // First the callback, then a sync for the starting state, then the load. With Form_Load
    // earlier, its notify would reach nobody and the indicator and Record would not show the
    // result of the move.
    logic_.changed = [this] { sync(); };
    sync();
    logic_.Form_Load();
}

frmWTM::~frmWTM() {
    // The callback captures this window. Clearing it first keeps a late notify from running sync
    // on widgets that are being destroyed.
    logic_.changed = nullptr;
}

bool frmWTM::eventFilter(QObject* watched, QEvent* event) {
    if (watched == goTo_ && event->type() == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Qt's codes for Return and Enter are not 13, so both are translated to the value the
        // logic compares with; other keys pass unchanged and move nothing.
        logic_.txtWTM_GoTo_KeyUp(enter ? 13 : k->key());
    } else if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 2; ++i) {
            if (watched != cmdPrint_[i]) continue;
            const auto* m = static_cast<QMouseEvent*>(event);
            // The left button is given as 1 and any other as 2. The event still goes on to the
            // button below, so the press leads to its normal click.
            logic_.cmdPrint_MouseDown(i, m->button() == Qt::LeftButton ? 1 : 2, display::shiftState(m->modifiers()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmWTM::place(const QRect& commandWindow, int lifFrameTop) {
    // From the top of the LIF frame to the command window's foot; lower than its controls need,
    // it reaches further down rather than squeeze them.
    const int height = std::max(commandWindow.height() - lifFrameTop, minimumSizeHint().height());
    setGeometry(commandWindow.left(), commandWindow.top() + lifFrameTop, commandWindow.width(), height);
}

void frmWTM::sync() {
    cmdRecordLog_[0]->setEnabled(logic_.recordEnabled);
    cmdRecordLog_[0]->setVisible(logic_.recordVisible);
    cmdRecordLog_[1]->setVisible(logic_.endVisible);
    indicator_->setStyleSheet(logic_.indicatorFilled ? "background: #00c000; border: 1px solid black;"
                                                     : "background: transparent; border: 1px solid black;");
    // Brings texts written by code, such as a limited go-to value, from the settings back into the
    // boxes.
    binder_->refreshAll();
}

frmWTM& openWtmWindow(QPointer<frmWTM>& holder, cRYN_Acton& acton, core::Settings& settings,
                      WtmWindow::Services services, QWidget* parent) {
    // An existing window keeps the device, settings and services it was made with; those passed in
    // later calls are dropped. A window deleted by its parent leaves holder null and is made
    // again.
    if (holder.isNull()) holder = new frmWTM(acton, settings, std::move(services), parent);
    holder->show();
    holder->raise();
    return *holder;
}

}  // namespace app
