/*
 * Draws the classification chart as a scatter picture and turns mouse actions on it into log
 * navigation or cutoff settings. Plotted dots are painted permanently into the chart_ canvas and
 * recorded in points_, while the marker, cutoff areas and guide lines are member state that
 * paintOverlays draws on top at each repaint. ChartView passes mouse positions on in chart units,
 * and the armed_ flag decides whether a release stores a cutoff or opens the nearest point.
 * Widgets are created first and then tied to the settings store by object name, so the names and
 * the order matter. ClassificationHost creates the window on demand and forwards the reprocessing
 * calls to it through a short-lived classifier.
 */
#include "analysis/frm_classification.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string_view>

#include "analysis/decay_fit_service.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "display/windows/store_binder.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"
#include "output/jpeg/dib_section.h"
#include "output/jpeg/jpeg_writer.h"

namespace analysis {

namespace {

constexpr const char* S = kClassificationSection;
// Colours are held with red in the lowest byte, the order gdi() unpacks. White and grey have equal
// bytes, but any other value must follow that order.
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kLockedGrey = 0xE0E0E0;

// Gives the object name of one member of a control group: arrayName("optCutX", 1) is "optCutX(1)".
// build() names widgets with it and bindStore() looks them up with it, so both must go through
// this function.
QString arrayName(const char* name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

// Unpacks red from the low byte, then green, then blue: 0x0000FF becomes pure red, not blue.
QColor gdi(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// The chart picture box: shows the chart's picture with its overlays and hands
// mouse events to the window in chart units.
class frmClassification::ChartView : public QWidget {
public:
    explicit ChartView(frmClassification& owner) : QWidget(&owner), owner_(owner) {
        setObjectName(QStringLiteral("picClass"));
        setFixedSize(kChartPx, kChartPx);
        // Without tracking, Qt sends move events only while a button is held, and the depth tip
        // and guide lines could not follow a free cursor.
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
    }

protected:
    // Overlays are painted on the widget after the picture and never into it, so moving a line or
    // the marker needs a repaint but no replotting of dots.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, owner_.chart_.image());
        owner_.paintOverlays(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        owner_.chartMouseDown(e->button() == Qt::LeftButton, units(e->position().x()), units(e->position().y()));
    }
    // Reads buttons(), the buttons held down, because button() carries no button in a move event.
    // chartMouseMove sets the tool tip first; it is then shown or hidden at once instead of
    // waiting for Qt's hover delay.
    void mouseMoveEvent(QMouseEvent* e) override {
        const double x = units(e->position().x()), y = units(e->position().y());
        owner_.chartMouseMove((e->buttons() & Qt::LeftButton) != 0, x, y);
        if (!toolTip().isEmpty())
            QToolTip::showText(e->globalPosition().toPoint(), toolTip(), this);
        else
            QToolTip::hideText();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        owner_.chartMouseUp(e->button() == Qt::LeftButton, units(e->position().x()), units(e->position().y()));
    }

private:
    // Converts widget pixels to chart units: pixel 334 of 668 is 334 * 10000 / 668 = 5000.
    // Multiplying the double first keeps the fraction. paintOverlays uses the inverse factor.
    static double units(double px) { return px * kChartUnits / kChartPx; }
    frmClassification& owner_;
};

// The order of the body matters: the controls are declared in the store, build() creates the
// widgets, bindStore() finds them by name, and MyClear() needs the canvas scale already set.
frmClassification::frmClassification(core::Settings& settings, ClassChartServices services, QWidget* parent)
    : QWidget(parent, display::kToolWindow),
      settings_(settings),
      services_(std::move(services)),
      classification_(settings, this),
      chart_(display::SurfaceKind::Picture, kChartPx, kChartPx) {
    setObjectName(QStringLiteral("frmClassification"));
    setWindowTitle(QStringLiteral("XY Plot"));
    // The presence of txtCutoff stands for the whole group, so a window made again later does not
    // declare the controls a second time.
    if (!settings_.has(S, "txtCutoff")) declareClassificationControls(settings_);
    chart_.setUserScale(kChartUnits, kChartUnits);
    // The canvas may ask for a refresh before build() has made the view, hence the null test.
    chart_.setRefreshHook([this] {
        if (picClass_ != nullptr) picClass_->update();
    });
    build();
    bindStore();
    display::fitToScreen(this);
    // Load: the chart emptied, the presets written (by the classification), the guide lines hidden.
    MyClear();
}

// Members are destroyed in reverse order of declaration, so classification_ outlives chart_ and
// points_. Detaching the chart first leaves it no pointer to a half-destroyed window.
frmClassification::~frmClassification() { classification_.setChart(nullptr); }

// Creates the widgets and gives them the object names bindStore() searches for; renaming one here
// breaks its binding. The admin frames start hidden and are revealed by showAdminFrames.
void frmClassification::build() {
    // On a small screen the window keeps to the screen and scrolls.
    auto* top = new QHBoxLayout(display::scrolledContent(this));
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(8);

    auto* left = new QVBoxLayout;
    picClass_ = new ChartView(*this);
    // The title is a child of the picture, not part of a layout, so its position is in chart
    // pixels. renderChart and cmdPrint_Click rely on that to put the title in the same place.
    lblFile_ = new QLabel(QStringLiteral("Filename"), picClass_);
    lblFile_->setObjectName(QStringLiteral("lblFile"));
    lblFile_->setAutoFillBackground(true);
    QPalette pal = lblFile_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    lblFile_->setPalette(pal);
    lblFile_->setFont(QFont(QStringLiteral("Tahoma"), 10));
    // 60 units are 60 * 668 / 10000 = 4.008 pixels, rounded to 4.
    lblFile_->move(static_cast<int>(std::lround(60.0 * kChartPx / kChartUnits)), 4);
    lblFile_->hide();
    left->addWidget(picClass_);
    auto* note = new QLabel(QStringLiteral("Click on data point to see waveform on main screen"));
    left->addWidget(note);
    left->addStretch(1);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    // Automatic exclusion is turned off because Qt applies it to all radio buttons with the same
    // parent. The cutoff frame holds three separate pairs, Logic, X side and Y side, and Qt would
    // allow just one checked button among the six.
    auto radio = [](const char* name, int index, const QString& caption) {
        auto* r = new QRadioButton(caption);
        r->setObjectName(arrayName(name, index));
        r->setAutoExclusive(false);
        return r;
    };
    auto box = [](const char* name) {
        auto* b = new QLineEdit;
        b->setObjectName(QLatin1String(name));
        b->setFont(QFont(QStringLiteral("Courier New"), 9));
        b->setMaximumWidth(80);
        return b;
    };

    // RE and lifetime cutoffs.
    auto* fraOptions = new QGroupBox(QStringLiteral("Cutoff: %RE"));
    fraOptions->setObjectName(QStringLiteral("fraOptions"));
    auto* g1 = new QGridLayout(fraOptions);
    g1->addWidget(box("txtCutoff"), 0, 0);
    g1->addWidget(new QLabel(QStringLiteral("Signal %RE")), 0, 1);
    g1->addWidget(radio("optCutoff_RE", 0, QStringLiteral("No color fill")), 1, 0, 1, 2);
    g1->addWidget(radio("optCutoff_RE", 1, QStringLiteral("No plot && No fill")), 2, 0, 1, 2);
    right->addWidget(fraOptions);

    auto* fraTau = new QGroupBox(QStringLiteral("Cutoff: Tau Avg"));
    fraTau->setObjectName(QStringLiteral("Frame"));
    auto* g2 = new QGridLayout(fraTau);
    g2->addWidget(box("txtCutoffTau"), 0, 0);
    g2->addWidget(new QLabel(QStringLiteral("Tau Avg")), 0, 1);
    g2->addWidget(radio("optCutoff_Tau", 0, QStringLiteral("No color fill")), 1, 0, 1, 2);
    g2->addWidget(radio("optCutoff_Tau", 1, QStringLiteral("No plot && No fill")), 2, 0, 1, 2);
    right->addWidget(fraTau);

    // Coefficients.
    fraAdmin_ = new QGroupBox(QStringLiteral("Coefficients (Admin)"));
    fraAdmin_->setObjectName(QStringLiteral("fraAdmin"));
    auto* g3 = new QGridLayout(fraAdmin_);
    auto* modes = new QVBoxLayout;
    modes->addWidget(radio("optMode", 3, QStringLiteral("As Acquired")));
    modes->addWidget(radio("optMode", 0, QStringLiteral("ZANTO")));
    modes->addWidget(radio("optMode", 1, QStringLiteral("Dravlin")));
    modes->addWidget(radio("optMode", 2, QStringLiteral("Custom")));
    modes->addStretch(1);
    g3->addLayout(modes, 0, 0, 7, 1);
    g3->addWidget(new QLabel(QStringLiteral("X")), 0, 2, Qt::AlignHCenter);
    g3->addWidget(new QLabel(QStringLiteral("Y")), 0, 3, Qt::AlignHCenter);
    // Row k edits element k of a coefficient set: 0 to 3 are the channels and 4 is the offset. The
    // boxes are not bound to the store; cmdApplyValues_Click(0) reads them.
    static const char* const rows[5] = {"Ch1", "Ch2", "Ch3", "Ch4", "Offset"};
    for (int k = 0; k < 5; ++k) {
        g3->addWidget(new QLabel(QLatin1String(rows[k])), k + 1, 1);
        auto* cx = new QLineEdit;
        cx->setObjectName(arrayName("txtCx", k));
        cx->setMaximumWidth(64);
        auto* cy = new QLineEdit;
        cy->setObjectName(arrayName("txtCy", k));
        cy->setMaximumWidth(64);
        txtCx_[static_cast<std::size_t>(k)] = cx;
        txtCy_[static_cast<std::size_t>(k)] = cy;
        g3->addWidget(cx, k + 1, 2);
        g3->addWidget(cy, k + 1, 3);
    }
    static const char* const applyCaptions[2] = {"Apply New", "Defaults"};
    auto* applyRow = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(QLatin1String(applyCaptions[i]));
        b->setObjectName(arrayName("cmdApplyValues", i));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdApplyValues_Click(i); });
        cmdApplyValues_[static_cast<std::size_t>(i)] = b;
        applyRow->addWidget(b);
    }
    auto* cmdRefresh = new QPushButton(QStringLiteral("Reload Data"));
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    applyRow->addWidget(cmdRefresh);
    g3->addLayout(applyRow, 6, 1, 1, 3);
    right->addWidget(fraAdmin_);

    // Chart cutoffs.
    fraCutoffXY_ = new QGroupBox(QStringLiteral("Cutoff: X / Y (Admin)"));
    fraCutoffXY_->setObjectName(QStringLiteral("fraCutoff_XY"));
    auto* g4 = new QGridLayout(fraCutoffXY_);
    g4->addWidget(new QLabel(QStringLiteral("Logic")), 0, 0);
    g4->addWidget(radio("optCutXYLogic", 0, QStringLiteral("And")), 0, 1);
    g4->addWidget(radio("optCutXYLogic", 1, QStringLiteral("Or")), 0, 2);
    auto* chkX = new QCheckBox(QStringLiteral("Cut: X"));
    chkX->setObjectName(QStringLiteral("chkCutoffX"));
    g4->addWidget(chkX, 1, 0);
    g4->addWidget(box("txtCutoff_X"), 1, 1);
    g4->addWidget(radio("optCutX", 0, QStringLiteral("Left")), 1, 2);
    g4->addWidget(radio("optCutX", 1, QStringLiteral("Right")), 1, 3);
    auto* chkY = new QCheckBox(QStringLiteral("Cut: Y"));
    chkY->setObjectName(QStringLiteral("chkCutoffY"));
    g4->addWidget(chkY, 2, 0);
    g4->addWidget(box("txtCutoff_Y"), 2, 1);
    g4->addWidget(radio("optCutY", 0, QStringLiteral("Below")), 2, 2);
    g4->addWidget(radio("optCutY", 1, QStringLiteral("Above")), 2, 3);
    // The position in these arrays is the index given to cmdCutoff_XY_Click: 0 arms both lines, 1
    // the X line, 2 the Y line. Reordering the captions would change what the buttons do.
    static const char* const cutCaptions[3] = {"XY", "X", "Y"};
    static const char* const cutNotes[3] = {"Left/Right X and Below Y", "Left/Right X", "Below/Above Y"};
    g4->addWidget(new QLabel(QStringLiteral("Cursor: Left/Right click")), 3, 0, 1, 4);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QLatin1String(cutCaptions[i]));
        b->setObjectName(arrayName("cmdCutoff_XY", i));
        b->setMaximumWidth(48);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdCutoff_XY_Click(i); });
        g4->addWidget(b, 4 + i, 0);
        g4->addWidget(new QLabel(QLatin1String(cutNotes[i])), 4 + i, 1, 1, 3);
    }
    g4->addWidget(new QLabel(QStringLiteral("Result: No color fill")), 7, 0, 1, 4);
    right->addWidget(fraCutoffXY_);

    // The background choice selects nothing and stays hidden.
    auto* fraBackground = new QGroupBox(QStringLiteral("Background"));
    fraBackground->setObjectName(QStringLiteral("fraBackground"));
    auto* gb = new QHBoxLayout(fraBackground);
    auto* blank = new QRadioButton(QStringLiteral("Blank"));
    blank->setObjectName(arrayName("optBack", 1));
    blank->setChecked(true);
    auto* labeled = new QRadioButton(QStringLiteral("Labeled"));
    labeled->setObjectName(arrayName("optBack", 0));
    gb->addWidget(blank);
    gb->addWidget(labeled);
    fraBackground->hide();
    right->addWidget(fraBackground);

    // Output.
    auto* out = new QHBoxLayout;
    auto* jpg = new QPushButton(QStringLiteral("JPG"));
    jpg->setObjectName(arrayName("cmdPrint", 0));
    connect(jpg, &QPushButton::clicked, this, [this] { cmdPrint_Click(0); });
    auto* jpgPdf = new QPushButton(QStringLiteral("JPG for PDF"));
    jpgPdf->setObjectName(arrayName("cmdPrint", 9));
    connect(jpgPdf, &QPushButton::clicked, this, [this] { cmdPrint_Click(9); });
    jpgPdf->hide();
    out->addWidget(jpg);
    auto* notes = new QLabel(QStringLiteral("Filename.lif.cls.jpg\nSaved to data directory"));
    out->addWidget(notes);
    out->addWidget(jpgPdf);
    out->addStretch(1);
    right->addLayout(out);
    right->addStretch(1);
    top->addLayout(right);

    fraAdmin_->hide();
    fraCutoffXY_->hide();
    // lockState_ is still -1 here, so this first call passes the early return and really sets the
    // boxes and buttons.
    LockCoefficientBoxes(true);
}

// Ties the named widgets to the settings section. It must run after build(), since findChild
// returns null for a widget that does not exist yet.
void frmClassification::bindStore() {
    binder_ = std::make_unique<display::StoreBinder>(settings_, S);
    using Writes = display::StoreBinder::LineWrites;
    for (const char* name : {"txtCutoff", "txtCutoffTau", "txtCutoff_X", "txtCutoff_Y"})
        binder_->bind(findChild<QLineEdit*>(QLatin1String(name)), name, -1, Writes::OnUserEdit);
    for (const char* name : {"chkCutoffX", "chkCutoffY"}) binder_->bind(findChild<QCheckBox*>(QLatin1String(name)), name);
    // Each count must equal the number of radio buttons build() creates under that name, numbered
    // from 0; a larger count would hand a null button to the binder.
    const std::pair<const char*, int> options[] = {{"optCutoff_RE", 2}, {"optCutoff_Tau", 2}, {"optMode", 4},
                                                   {"optCutXYLogic", 2}, {"optCutX", 2}, {"optCutY", 2}};
    for (const auto& [name, count] : options) {
        for (int i = 0; i < count; ++i) {
            auto* r = findChild<QRadioButton*>(arrayName(name, i));
            binder_->bind(r, name, i);
            // After the binder's own connection: the store holds the new mode when the boxes follow it.
            if (std::string_view(name) == "optMode")
                connect(r, &QRadioButton::clicked, this, [this, i] { optMode_Click(i); });
        }
    }
}

// Paints the background anew. The white fill comes first, so an unset path or a picture that fails
// to load leaves a plain white chart; a loaded picture is stretched over the full chart area.
void frmClassification::loadBlank() {
    QImage blank;
    if (!services_.blankPicture.empty()) blank.load(QString::fromStdString(services_.blankPicture));
    chart_.setBackColor(kWhite);  // clears
    if (!blank.isNull())
        chart_.paintPicture(blank, 0, 0, kChartUnits, kChartUnits);
}

// Drops the dots from the picture and from the lookup table together, so that hover and click
// cannot find points no longer drawn. The marker goes too, as its point is gone. An armed cutoff
// and the title are left as they are.
void frmClassification::MyClear() {
    loadBlank();
    points_.clear();
    targetShown_ = false;
    chart_.refresh();
}

// Also brings up the window itself, not just the label. The label is outside any layout, so it
// must be resized by hand for each new text.
void frmClassification::showLogTitle(const std::string& title) {
    lblFile_->setText(QString::fromStdString(title));
    lblFile_->adjustSize();
    lblFile_->show();
    show();
}

// Plots one dot and records it for hover, click and marker. A cut point gets a white fill instead
// of its colour, but it keeps its outline and is still recorded, so it can still be clicked.
void frmClassification::PlotClassPoint(float x, float y, std::int32_t index, std::int32_t pointColor, bool cut) {
    ToChartUnits(x, y);
    {
        // A filled circle of 50 units' radius (3.3 pixels) with a black outline, written straight
        // into the picture: the outline's 7-pixel disc, then the fill's 5-pixel disc inside it.
        // Every dot has the same shape, centred on its nearest pixel.
        static constexpr std::array<QPoint, 12> outer{{{-1, -3}, {1, -3}, {2, -2}, {3, -1}, {3, 1}, {2, 2},
                                                      {1, 3}, {-1, 3}, {-2, 2}, {-3, 1}, {-3, -1}, {-2, -2}}};
        // Some corners are repeated so that this smaller shape also has twelve points and fillDisc
        // can take either array.
        static constexpr std::array<QPoint, 12> inner{{{-1, -2}, {1, -2}, {1, -2}, {2, -1}, {2, 1}, {1, 2},
                                                      {1, 2}, {-1, 2}, {-1, 2}, {-2, 1}, {-2, -1}, {-1, -2}}};
        constexpr std::size_t kSides = 12;
        display::SavedAttributes keep(chart_);
        const QPoint centre(display::devicePixel(chart_.toPxX(x)), display::devicePixel(chart_.toPxY(y)));
        QPoint disc[kSides];
        auto fillDisc = [&](const std::array<QPoint, kSides>& s, std::int32_t colour) {
            // The offsets are whole pixels around the rounded centre: with the centre at (100,
            // 200), the first outer corner is (99, 197).
            for (std::size_t k = 0; k < kSides; ++k) disc[k] = centre + s[k];
            chart_.fillColor = colour;
            chart_.fillRowConvexPx(disc, kSides);
        };
        // The black disc must come first: the smaller disc then covers its middle and leaves the
        // rim as the outline.
        fillDisc(outer, 0);
        fillDisc(inner, cut ? kWhite : pointColor);
    }
    // Stored after the conversion, so the table holds the same chart units the mouse handlers pass
    // to nearSlot.
    points_.add(x, y, index);
    if (picClass_ != nullptr) picClass_->update();
}

// Fills the ten boxes from preset 0 or 1, or from the custom set for 2. Any other mode returns
// early and leaves the boxes with their present text.
void frmClassification::ShowCoefficients(int mode) {
    const CoefficientSet* xs = nullptr;
    const CoefficientSet* ys = nullptr;
    if (mode == 0 || mode == 1) {
        xs = &classification_.PresetX[static_cast<std::size_t>(mode)];
        ys = &classification_.PresetY[static_cast<std::size_t>(mode)];
    } else if (mode == 2) {
        xs = &classification_.CustomX;
        ys = &classification_.CustomY;
    } else {
        return;
    }
    for (std::size_t k = 0; k < 5; ++k) {
        // Only changed texts are written: the reprocessing runs this for every point.
        const QString x = QString::fromStdString(CoefficientText((*xs)[k]));
        const QString y = QString::fromStdString(CoefficientText((*ys)[k]));
        if (txtCx_[k]->text() != x) txtCx_[k]->setText(x);
        if (txtCy_[k]->text() != y) txtCy_[k]->setText(y);
    }
}

// Locks or frees the coefficient boxes and the two apply buttons together. lockState_ is -1 before
// the first call, then 0 or 1, and a repeated request returns at once. Code that changes these
// widgets directly would leave lockState_ out of step.
void frmClassification::LockCoefficientBoxes(bool lock) {
    if (lockState_ == (lock ? 1 : 0)) return;  // run for every point of a reprocessing
    lockState_ = lock ? 1 : 0;
    const int32_t back = lock ? kLockedGrey : kWhite;
    for (std::size_t k = 0; k < 5; ++k) {
        for (QLineEdit* b : {txtCx_[k], txtCy_[k]}) {
            b->setReadOnly(lock);
            QPalette p = b->palette();
            p.setColor(QPalette::Base, gdi(back));
            b->setPalette(p);
        }
    }
    for (QPushButton* b : cmdApplyValues_) b->setEnabled(!lock);
}

// Makes the boxes follow the chosen mode. Just mode 2, Custom, can be edited; the other known
// modes show their values locked, and an unknown index changes nothing.
void frmClassification::optMode_Click(int index) {
    switch (index) {
    case 0:
    case 1:
        ShowCoefficients(index);
        LockCoefficientBoxes(true);
        break;
    case 2:
        ShowCoefficients(2);
        LockCoefficientBoxes(false);
        break;
    // As Acquired has no set of its own: it shows the set named by LogMode. If LogMode is not 0, 1
    // or 2, ShowCoefficients leaves the old text in place, and the boxes are locked either way.
    case 3:
        ShowCoefficients(classification_.LogMode);
        LockCoefficientBoxes(true);
        break;
    default: break;
    }
}

// Index 0 copies the boxes into the custom set; index 1 resets that set and then rewrites the
// boxes from it. Neither calls the reload service, which is left to cmdRefresh_Click.
void frmClassification::cmdApplyValues_Click(int index) {
    if (index == 0) {
        for (std::size_t k = 0; k < 5; ++k) {
            classification_.CustomX[k] = core::modTools::TextBoxToSingle(txtCx_[k]->text().toStdString());
            classification_.CustomY[k] = core::modTools::TextBoxToSingle(txtCy_[k]->text().toStdString());
        }
    } else if (index == 1) {
        classification_.ResetCustomCoefficients();
        ShowCoefficients(2);
    }
}

// The boxes are taken over before the reload, so that edits not yet applied are already in the
// custom set when the log is processed again. With no reload service, just that copy happens.
void frmClassification::cmdRefresh_Click() {
    cmdApplyValues_Click(0);
    if (services_.reload) services_.reload();
}

// Starts drawing a cutoff with the mouse. Arming lasts until the next button release on the chart,
// which stores the result. An index that yields no line returns before anything is changed.
void frmClassification::cmdCutoff_XY_Click(int index) {
    const CutoffLines lines = LinesOfCutoffButton(index);
    if (!lines.vertical && !lines.horizontal) return;
    armed_ = true;
    // Button 0 switches on both checks, 1 only X and 2 only Y, so the cutoff about to be drawn is
    // already enabled in the store.
    if (index == 0 || index == 1) settings_.setChecked(S, "chkCutoffX", true);
    if (index == 0 || index == 2) settings_.setChecked(S, "chkCutoffY", true);
    lines_ = lines;
    picClass_->update();
}

void frmClassification::showAdminFrames(bool show) {
    fraAdmin_->setVisible(show);
    fraCutoffXY_->setVisible(show);
}

// Slot 0 means that the index has no dot on the chart, and the marker is then hidden. The point is
// copied into target_, so painting does not go back to the table.
void frmClassification::TargetBox(std::int32_t index) {
    const std::int32_t s = points_.slotOfIndex(index);
    targetShown_ = s != 0;
    if (targetShown_) target_ = points_.slot(s);
    picClass_->update();
}

// Shows the cutoff area from the press onward, and only while armed; an ordinary click is handled
// on release. The last argument tells whether the Or button, optCutXYLogic(1), is selected.
void frmClassification::chartMouseDown(bool left, double x, double y) {
    if (!armed_) return;
    preview_ = DrawCutoffs(left, x, y, lines_, settings_.selected(S, "optCutXYLogic", 1));
    cutoffShown_ = true;
    picClass_->update();
}

// Keeps the cursor position for the guide lines and recomputes the cutoff areas, which are painted
// only once a press has set cutoffShown_. Here left means the left button is held, so a right drag
// and a free move both pass false.
void frmClassification::chartMouseMove(bool left, double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    preview_ = DrawCutoffs(left, x, y, lines_, settings_.selected(S, "optCutXYLogic", 1));
    QString tip;
    // No depth tip while a cutoff is being drawn. The tip stays empty, which hides it, when no dot
    // is near, the service is unset or the point has no depth.
    if (!armed_) {
        if (const std::int32_t s = points_.nearSlot(x, y); s != 0 && services_.depthOf) {
            if (const auto depth = services_.depthOf(points_.slot(s).index))
                tip = QString::fromStdString(core::formatNumber(*depth, "#0.0"));
        }
    }
    picClass_->setToolTip(tip);
    // Plain hovering changes nothing that is painted, so the repaint is skipped unless a cutoff is
    // being drawn.
    if (armed_ || lines_.vertical || lines_.horizontal) picClass_->update();
}

// Any button ends an armed cutoff, and left is passed on to ReleaseCutoffs. An axis without a
// result keeps its stored value and side.
void frmClassification::chartMouseUp(bool left, double x, double y) {
    if (armed_) {
        const CutoffRelease r = ReleaseCutoffs(left, x, y, lines_);
        if (r.cutX) {
            settings_.setText(S, "txtCutoff_X", *r.cutX);
            settings_.select(S, "optCutX", r.sideX);
        }
        if (r.cutY) {
            settings_.setText(S, "txtCutoff_Y", *r.cutY);
            settings_.select(S, "optCutY", r.sideY);
        }
        // Reset after ReleaseCutoffs has read lines_. Clearing it removes the guide lines, and the
        // return below keeps this same release from also moving the log cursor.
        lines_ = {};
        cutoffShown_ = false;
        armed_ = false;
        picClass_->update();
        return;
    }
    if (const std::int32_t s = points_.nearSlot(x, y); s != 0 && services_.showIndex)
        services_.showIndex(points_.slot(s).index);
}

// Shared by the screen and renderChart, so both show the same overlays. Positions are kept in
// chart units and scaled here.
void frmClassification::paintOverlays(QPainter& p) {
    // 668 / 10000 = 0.0668 pixels per unit; the cast keeps the division from being done in
    // integers.
    const double k = static_cast<double>(kChartPx) / kChartUnits;
    if (targetShown_) {
        p.setPen(QPen(Qt::red, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF((target_.x - kTargetHalf) * k, (target_.y - kTargetHalf) * k, 2 * kTargetHalf * k,
                          2 * kTargetHalf * k));
    }
    if (cutoffShown_) {
        p.setPen(QPen(gdi(0xC0C0C0), 1));
        p.setBrush(QBrush(gdi(0xC0C0C0), Qt::DiagCrossPattern));
        auto draw = [&](const ChartRect& r) {
            p.drawRect(QRectF(r.left * k, r.top * k, (r.right - r.left) * k, (r.bottom - r.top) * k));
        };
        draw(preview_.first);
        // The second area is optional, and one rectangle is enough when it is unset.
        if (preview_.second) draw(*preview_.second);
    }
    // Guide lines come last so that they stay on top of the hatched area.
    p.setPen(QPen(Qt::red, 2));
    if (lines_.vertical) p.drawLine(QPointF(mouseX_ * k, 0), QPointF(mouseX_ * k, kChartPx));
    if (lines_.horizontal) p.drawLine(QPointF(0, mouseY_ * k), QPointF(kChartPx, mouseY_ * k));
}

QImage frmClassification::renderChart() {
    // Works on a copy, so the title and overlays do not become part of the chart's own picture.
    QImage img = chart_.image().copy();
    QPainter p(&img);
    // isHidden() reports whether the label itself was hidden, not whether the window is on screen,
    // so the title is also rendered for a window that is not shown.
    if (!lblFile_->isHidden()) lblFile_->render(&p, lblFile_->pos());
    paintOverlays(p);
    return img;
}

// Returns the path only after a successful write; an empty name from ChartJpgName ends it before
// the picture is touched. The file is made from the chart's picture, so marker, guide lines and
// cutoff areas are not in it.
std::string frmClassification::cmdPrint_Click(int index) {
    const std::string path = services_.logPath ? services_.logPath() : std::string();
    const std::string file = ChartJpgName(path, index);
    if (file.empty()) return {};
    // The title goes into the chart's picture, so that dots and title are one bitmap.
    chart_.setFont({QStringLiteral("Tahoma"), 9.75, false, false});
    // The label's pixel position is converted to the canvas's units, so the printed title lands
    // where the label sits on screen.
    chart_.currentX = chart_.fromPxX(lblFile_->x());
    chart_.currentY = chart_.fromPxY(lblFile_->y());
    chart_.foreColor = 0;
    chart_.print(lblFile_->text(), false);
    output::cDIBSection dib;
    dib.CreateFromPicture(chart_.image());
    std::error_code ec;
    // The error code overload does not throw, so having no earlier file to remove is not a
    // failure.
    std::filesystem::remove(file, ec);
    // With a prompter the save can go through it; without one the file is written directly and the
    // result code decides.
    if (services_.prompter != nullptr) {
        if (!output::SaveJPG(dib, file, 80, *services_.prompter)) return {};
    } else if (output::writeJpegFile(dib, file, 80) != output::kJpegOk) {
        return {};
    }
    picClass_->update();
    return file;
}

// Places the window on its first showing only, so later shows leave it where the user has moved
// it.
void frmClassification::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Low in the main window: its height less our own less 100 twips, not above its top.
    if (QWidget* main = parentWidget()) {
        const QRect g = main->geometry();
        // 100 twips at 15 per pixel are about 7 pixels. With a main window 900 high and a frame of
        // 600 the offset is 900 - 600 - 7 = 293; a frame of 900 would give -7, which is raised to
        // 0. frameGeometry() counts the title bar and borders.
        const int topPx = std::max(0, g.height() - frameGeometry().height() - 7);
        move(g.x(), g.y() + topPx);
    }
}

void frmClassification::closeEvent(QCloseEvent* event) {
    // Unload: the controls go back to their defaults; the coefficient sets go with the window.
    for (const core::ControlDecl& d : settings_.controls(S)) settings_.setText(S, d.name, d.index, d.defaultValue);
    // Set here rather than in the constructor: closing deletes the window, while hide() keeps it
    // with its dots and coefficients.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

// ---------------------------------------------------------------------------

ClassificationHost::ClassificationHost(core::Settings& settings, ClassChartServices services, QWidget* owner)
    : settings_(settings), services_(std::move(services)), owner_(owner) {}

ClassificationHost::~ClassificationHost() = default;

// window_ turns null by itself when a closed window is deleted, and the next call makes a fresh
// one. services_ is copied each time so that it remains available for that. Do not keep the
// returned reference, as closing the window ends its life.
frmClassification& ClassificationHost::window() {
    if (window_.isNull()) window_ = new frmClassification(settings_, services_, owner_.data());
    return *window_;
}

// Hiding never creates a window. Any value other than 2 shows it, and 1 also reveals the admin
// frames, which a later open(0) does not hide again.
void ClassificationHost::open(int how) {
    if (how == 2) {
        if (!window_.isNull()) window_->hide();
        return;
    }
    frmClassification& w = window();
    if (how == 1) w.showAdminFrames(true);
    w.show();
    w.raise();
}

// Does nothing unless the chart is on screen, so moving the log cursor does not create a window.
void ClassificationHost::TargetBox(std::int32_t index) {
    if (visible()) window_->TargetBox(index);
}

bool ClassificationHost::visible() const { return !window_.isNull() && window_->isVisible(); }

// Built anew for each call from the current window, so no classifier holds on to a window that has
// since been closed. The calls below may therefore create the window, which stays hidden until
// something shows it.
ChartPointClassifier ClassificationHost::classifier() {
    frmClassification& w = window();
    return {w.classification(), w};
}

void ClassificationHost::MyClear(const std::string& title) { classifier().MyClear(title); }

void ClassificationHost::MyMode(std::int32_t processMode) { classifier().MyMode(processMode); }

void ClassificationHost::MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T, float tauAvg,
                                    float signalRE, std::int32_t index, std::int32_t pointColor,
                                    std::vector<bool>& pointCut) {
    classifier().MyClassify(A, T, tauAvg, signalRE, index, pointColor, pointCut);
}

}  // namespace analysis
