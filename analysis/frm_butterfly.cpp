/*
 * Shows two logs side by side, the left one mirrored, with depth labels at the outer edges and
 * value labels below. A side goes through the service callbacks in a fixed order: load makes a log
 * the current one, current hands back its title, path and elevations, and draw returns a picture
 * with its ranges. Since draw works on whichever log is current, a side has to be loaded right
 * before it is drawn. Each frame keeps its labels in a canvas and its plot as a separate image
 * painted over them. Layout is computed in twips and becomes pixels only at the Qt widgets and
 * images.
 */
#include "analysis/frm_butterfly.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "display/draw/axis.h"
#include "display/plots/log_plot.h"
#include "display/windows/tool_window.h"

namespace analysis {

namespace {

constexpr int kTwips = 15;             // twips per pixel
// Room around each plot box for its labels (twips): the depth labels beside it
// (A's on the left, B's on the right), half a label line above it, and the
// value labels below it.
constexpr int kLabelRoom = 480;
constexpr int kTopRoom = 150;
constexpr int kBottomRoom = 400;
constexpr int32_t kButtonFace = 0xF0F0F0;

// Rounds to the nearest pixel: 120 twips give 8, 100 twips (6.67) give 7.
int px(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwips)); }
// Position and size are rounded separately, and the size never drops below one pixel, so canvases
// and pictures made from the result are never empty.
QRect pxRect(const QRect& t) { return QRect(px(t.x()), px(t.y()), std::max(1, px(t.width())), std::max(1, px(t.height()))); }

QString arrayName(const char* name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

}  // namespace

ButterflyPicture DrawButterflySide(core::Settings& settings, const core::LogArrays& log, const core::Modes& modes,
                                   const core::cRYN_Data& record, const display::LogPlotState& state, int choice,
                                   int widthPx, int heightPx) {
    ButterflyPicture out;
    out.colorMode = modes.gColorMode;
    // A Canvas is made at least 1 x 1 even if the caller passes a zero or negative size.
    display::Canvas pic(display::SurfaceKind::Picture, std::max(1, widthPx), std::max(1, heightPx));
    display::DrawLayer layer(&settings);
    // The plotter works on this copy, and the ranges returned below are read from it after the
    // pass, so they belong to this picture and not to the caller's plot.
    display::LogPlotState own = state;
    display::LogPlotter plotter(layer, settings, own);
    display::LogPlotSurfaces sf;
    const bool dravlin = modes.gProcessMode == 1;
    // Exactly one surface gets the picture. Outside process mode 1 a choice of 1 or 2 falls
    // through to the main surface, and the same tests below pick the matching value range; the two
    // chains must stay in step or the labels would not fit the curve.
    if (dravlin && choice == 1)
        sf.fluor.picture = &pic;
    else if (dravlin && choice == 2)
        sf.scatter.picture = &pic;
    else
        sf.main.picture = &pic;
    plotter.Log_PlotAll(log, modes, record, sf);
    out.picture = pic.image();
    out.depthTop = own.gPlotScale.gDepthTop;
    out.depthBottom = own.gPlotScale.gDepthBottom;
    if (dravlin && choice == 1) {
        out.valueMin = own.gFluorRange[0];
        out.valueMax = own.gFluorRange[1];
    } else if (dravlin && choice == 2) {
        out.valueMin = own.gScatterRange[0];
        out.valueMax = own.gScatterRange[1];
    } else {
        out.valueMin = own.gPlotScale.gValueMin;
        out.valueMax = own.gPlotScale.gValueMax;
    }
    return out;
}

// Splits the room right of the setup column into two equal frames with a gap of 10 twips. For 1000
// x 700 pixels (15000 x 10500 twips): left0 is 2520, w is (15000 - 2530) / 2 = 6235, h is 10500 -
// 140 = 10360; the second frame starts at 8765 and ends at 15000. Each plot box is then 5755 x
// 9810.
ButterflyLayout ButterflyLayoutFor(int W, int H) {
    ButterflyLayout l;
    const int left0 = frmButterfly::kSetupLeft + frmButterfly::kSetupWidth;
    // The lower limits, here and for the height, leave the plot box 15 twips, one pixel, after the
    // label room is taken off, so a very small window cannot give it a negative size.
    const int w = std::max(kLabelRoom + 15,
                           static_cast<int>(std::lround((W - frmButterfly::kSetupLeft - frmButterfly::kSetupWidth - 10) / 2.0)));
    const int h = std::max(kTopRoom + kBottomRoom + 15, H - frmButterfly::kFrameTop - 20);
    l.frame[0] = QRect(left0, frmButterfly::kFrameTop, w, h);
    l.frame[1] = QRect(left0 + w + 10, frmButterfly::kFrameTop, w, h);
    l.plot[0] = QRect(kLabelRoom, kTopRoom, w - kLabelRoom, h - kTopRoom - kBottomRoom);
    // The right plot starts at 0 and leaves its label room on the right, so the two plots meet in
    // the middle with only the frame gap between them.
    l.plot[1] = QRect(0, kTopRoom, w - kLabelRoom, h - kTopRoom - kBottomRoom);
    return l;
}

// A plot frame: its labels, and the side's picture in the plot box.
class frmButterfly::FrameView : public QWidget {
public:
    FrameView(frmButterfly& owner, int side) : QWidget(&owner), owner_(owner), side_(side) {
        setObjectName(arrayName("picFrame", side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The labels go down first; paintFrame then covers the plot box with the picture.
        p.drawImage(0, 0, owner_.frameCanvas_[static_cast<std::size_t>(side_)]->image());
        owner_.paintFrame(p, side_);
    }

private:
    frmButterfly& owner_;
    int side_;
};

frmButterfly::frmButterfly(core::Settings& settings, ButterflyServices services, QWidget* parent)
    : QWidget(parent, display::kToolWindow),
      settings_(settings),
      services_(std::move(services)),
      layer_(&settings) {
    setObjectName(QStringLiteral("frmButterfly"));
    setWindowTitle(QStringLiteral("Butterfly Plot"));
    // The canvases must exist before the first layout or paint, both of which dereference them.
    // The size is a placeholder until applyLayout sets the real one.
    for (auto& c : frameCanvas_) {
        c = std::make_unique<display::Canvas>(display::SurfaceKind::Picture, 1, 1);
        c->setBackColor(kButtonFace);
    }
    build();
    resize(1000, 700);
}

frmButterfly::~frmButterfly() = default;

void frmButterfly::build() {
    // Takes twips relative to the widget's parent, so children of a group box are placed inside
    // that box.
    auto place = [](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(px(left), px(top), px(width), px(height));
    };
    const int L = kSetupLeft, W = kSetupWidth;

    fraSetup_ = new QGroupBox(QStringLiteral("Files"), this);
    fraSetup_->setObjectName(QStringLiteral("fraSetup"));
    place(fraSetup_, L, 60, W, 1500);
    static const char* const sideLabels[2] = {"Left File", "Right File"};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(QLatin1String(sideLabels[i]), fraSetup_);
        place(label, 120, 300 + i * 600, 2000, 240);
        auto* box = new QLineEdit(fraSetup_);
        box->setObjectName(arrayName("txtFile", i));
        box->setReadOnly(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
        box->setPalette(pal);
        place(box, 120, 540 + i * 600, 1700, 300);
        txtFile_[static_cast<std::size_t>(i)] = box;
        auto* get = new QPushButton(QStringLiteral("..."), fraSetup_);
        get->setObjectName(arrayName("cmdGetFile", i));
        get->setToolTip(QStringLiteral("Open a log for this side"));
        place(get, 1860, 540 + i * 600, 420, 300);
        connect(get, &QPushButton::clicked, this, [this, i] {
            cmdGetFile_Click(i);
            // The log loaded on the way (its progress window closing) hands the keyboard to the
            // main window; this window takes it back.
            display::bringToFront(this);
        });
    }

    fraPlotChoice_ = new QGroupBox(QStringLiteral("Options"), this);
    fraPlotChoice_->setObjectName(QStringLiteral("fraPlotChoice"));
    place(fraPlotChoice_, L, 1680, W, 1260);
    static const char* const choices[3] = {"Signal", "Fluor.", "Scat."};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QLatin1String(choices[i]), fraPlotChoice_);
        r->setObjectName(arrayName("optPlot", i));
        r->setChecked(i == 0);
        place(r, 120, 300 + i * 300, 2000, 280);
        // Connected to clicked, which setChecked does not emit, so optPlot_Click can check the
        // button itself without being called again.
        connect(r, &QRadioButton::clicked, this, [this, i] { optPlot_Click(i); });
    }
    // Read once here, so services_ has to be filled in before build runs.
    fraPlotChoice_->setVisible(services_.dravlin);

    auto* frame3 = new QGroupBox(QStringLiteral("Ouput"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    place(frame3, L, 3060, W, 780);
    auto* jpg = new QPushButton(QStringLiteral("JPG"), frame3);
    jpg->setObjectName(arrayName("cmdPrint", 0));
    place(jpg, 120, 300, 1000, 360);
    connect(jpg, &QPushButton::clicked, this, [this] {
        cmdPrint_Click();
        display::bringToFront(this);  // after the logs loaded for the picture
    });

    auto* frame2 = new QGroupBox(QStringLiteral("Notes"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    place(frame2, L, 3960, W, 660);
    auto* note = new QLabel(QStringLiteral("Depth scale must be fixed"), frame2);
    note->setWordWrap(true);
    place(note, 120, 260, 2200, 360);

    // The offset of B to A: hidden and disabled; nothing shows it, so the offset stays "0".
    auto* frame1 = new QGroupBox(QStringLiteral("Offset"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    place(frame1, L, 4740, W, 2280);
    static const char* const elevLabels[3] = {"Elevation A", "Elevation B", "Elev. Difference"};
    // These fields are needed even while the frame is hidden: ButterflyLoad writes the elevations
    // and their difference into them, and ButterflyDrawSide reads the offset from its text on
    // every drawing.
    for (int i = 0; i < 3; ++i) {
        place(new QLabel(QLatin1String(elevLabels[i]), frame1), 120, 300 + i * 360, 1300, 300);
        auto* e = new QLineEdit(frame1);
        e->setObjectName(arrayName("txtElev", i));
        if (i < 2) e->setToolTip(QStringLiteral("Value taken from raw data file"));
        if (i == 2) e->setText(QStringLiteral("0"));
        place(e, 1440, 300 + i * 360, 840, 300);
        txtElev_[static_cast<std::size_t>(i)] = e;
    }
    place(new QLabel(QStringLiteral("Offset of B to A"), frame1), 120, 1380, 1300, 300);
    txtOffset_ = new QLineEdit(QStringLiteral("0"), frame1);
    txtOffset_->setObjectName(QStringLiteral("txtOffset"));
    txtOffset_->setToolTip(QStringLiteral("+ B starts above A; - B starts below A"));
    txtOffset_->installEventFilter(this);
    place(txtOffset_, 1440, 1380, 840, 300);
    static const char* const elevButtons[2] = {"Zero", "Elv Dif"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(QLatin1String(elevButtons[i]), frame1);
        b->setObjectName(arrayName("cmdElev", i));
        place(b, 120 + i * 1140, 1800, 1000, 360);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdElev_Click(i); });
    }
    frame1->hide();
    frame1->setEnabled(false);

    for (int i = 0; i < 2; ++i) picFrame_[static_cast<std::size_t>(i)] = new FrameView(*this, i);
}

QString frmButterfly::txtFile(int side) const { return txtFile_.at(static_cast<std::size_t>(side))->text(); }
QString frmButterfly::txtElev(int index) const { return txtElev_.at(static_cast<std::size_t>(index))->text(); }

// Fits frames and label canvases to the window's present size. The plot pictures are not drawn
// again here, as that would need each log loaded again; paintFrame stretches the old ones into the
// new boxes.
void frmButterfly::applyLayout() {
    layout_ = ButterflyLayoutFor(width() * kTwips, height() * kTwips);
    for (std::size_t i = 0; i < 2; ++i) {
        const QRect f = pxRect(layout_.frame[i]);
        picFrame_[i]->setGeometry(f);
        frameCanvas_[i]->resizePixels(f.width(), f.height());
        // A side without a log has no ranges yet, so its frame stays without labels.
        if (!sidePath_[i].empty()) DrawFrame(static_cast<int>(i));
        picFrame_[i]->update();
    }
}

void frmButterfly::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void frmButterfly::ButterflyShow() {
    if (services_.showScalingTab) services_.showScalingTab();
    ButterflyArrange();
    display::bringToFront(this);
}

// Does nothing when there is no service or it returns an empty rectangle, which leaves the window
// where it is.
void frmButterfly::ButterflyArrange() {
    if (!services_.arrangeRect) return;
    const QRect r = services_.arrangeRect();
    if (r.width() > 0 && r.height() > 0) setGeometry(r);
}

void frmButterfly::ButterflyReload() {
    // A reload asked for while a side is loading or drawing, for instance from inside a service
    // callback, is dropped; otherwise it would start loading again in the middle of the first
    // load.
    if (sideLoading_) return;
    // A copy, because ButterflyLoad takes the path by reference and assigns sidePath_ on the way.
    const std::array<std::string, 2> paths = sidePath_;
    // Empty sides are skipped, since an empty path would make the loader open its dialog.
    if (!paths[0].empty()) ButterflyLoad(0, paths[0]);
    if (!paths[1].empty()) ButterflyLoad(1, paths[1]);
    if (paths[0].empty() && paths[1].empty()) ButterflyArrange();
}

void frmButterfly::ButterflyLoad(int side, const std::string& path) {
    if (side < 0 || side > 1) return;
    const auto s = static_cast<std::size_t>(side);
    // Stays set until the side is drawn; each way out below has to clear it, or ButterflyReload
    // would be blocked for good.
    sideLoading_ = true;
    // A cancelled dialog or a log that cannot be read leaves the side as it was.
    const bool loaded = services_.load && services_.load(path);
    if (!loaded || !services_.current) {
        sideLoading_ = false;
        return;
    }
    const ButterflyLog log = services_.current();
    txtFile_[s]->setText(QString::fromStdString(log.title));
    // Taken from the loaded log and not from the argument, which is empty when the user picked the
    // file in the dialog.
    sidePath_[s] = log.path;
    txtElev_[s]->setText(QString::fromStdString(core::formatGeneral(log.metric ? log.altitudeM : log.altitudeFt)));
    // B minus A, taken from the texts in the fields: 100 on the left and 112.5 on the right give
    // 12.5.
    const double difference = core::leadingNumber(txtElev_[1]->text().toStdString()) -
                              core::leadingNumber(txtElev_[0]->text().toStdString());
    txtElev_[2]->setText(QString::fromStdString(core::formatGeneral(difference)));
    ButterflyDrawSide(side);
    sideLoading_ = false;
}

// Draws the current log as the given side. The depth minimum travels to the pipeline through the
// settings store, so it is changed there for the drawing and put back afterwards.
void frmButterfly::ButterflyDrawSide(int side) {
    const auto s = static_cast<std::size_t>(side);
    const double offset = core::leadingNumber(txtOffset_->text().toStdString());
    const std::string depthMin = settings_.text("Tab", "txtDepthMin");
    // At most one side gets the offset as its depth minimum. With 5 the left side is drawn from 5
    // and the right from the user's value; with -3 the right side is drawn from -3; with 0 neither
    // changes.
    if ((side == 1 && offset < 0) || (side == 0 && offset > 0))
        settings_.setText("Tab", "txtDepthMin", core::formatGeneral(offset));
    // Both sides on the fixed depth window of the control panel.
    settings_.setChecked("Tab", "chkManualScaleLog", true, 0);
    // A window that has not been shown has had no resize event, so layout_ may still be empty or
    // old. The picture size below depends on it.
    if (ButterflyLayoutFor(width() * kTwips, height() * kTwips).frame != layout_.frame) applyLayout();
    const QRect box = pxRect(layout_.plot[s]);
    ButterflyPicture drawn;
    if (services_.draw) drawn = services_.draw(plotChoice_, box.width(), box.height());
    // Only the pixels are flipped here; DrawFrame mirrors the value labels of the left side to
    // match.
    plotImage_[s] = side == 0 ? drawn.picture.mirrored(true, false) : drawn.picture;
    // The image now lives in plotImage_, so drawn_ keeps just the ranges and the colour mode.
    drawn.picture = QImage();
    drawn_[s] = drawn;
    // Must follow the draw call, which is to see the temporary minimum. DrawFrame below works from
    // drawn_ and does not need it.
    settings_.setText("Tab", "txtDepthMin", depthMin);
    DrawFrame(side);
    picFrame_[s]->update();
}

// Redraws the labels of one side from the ranges in drawn_, so it has to run after they are
// stored, and again whenever the canvas changes size. The coordinates given to the axes are twips.
void frmButterfly::DrawFrame(int side) {
    const auto s = static_cast<std::size_t>(side);
    display::Canvas& frame = *frameCanvas_[s];
    frame.setBackColor(kButtonFace);
    // Both sides share layer_, so it has to be pointed at this side's canvas before each drawing.
    layer_.SetTargetAndClear(frame);
    const QRect plot = layout_.plot[s];
    ButterflyPicture& d = drawn_[s];
    display::AxisSpec depth;
    depth.orientation = display::AxisOrientation::VerticalDown;
    // Three-digit depths switch to the smaller label size: a bottom of 99 gives 7, one of 100
    // gives 4.
    depth.labelSize = d.depthBottom >= 100 ? 4 : 7;
    depth.top = static_cast<float>(plot.y());
    depth.left = static_cast<float>(plot.x());
    depth.height = static_cast<float>(plot.height());
    depth.width = static_cast<float>(plot.width());
    depth.intervals = 10;
    depth.rightSide = side == 1;
    display::DrawAxisLabels(layer_, depth, d.depthTop, d.depthBottom);
    if (!d.colorMode) {
        // Starts as a copy to keep the same plot box; rightSide has to be reset because the right
        // side's depth axis sets it.
        display::AxisSpec value = depth;
        value.orientation = display::AxisOrientation::Horizontal;
        value.labelSize = 7;
        value.intervals = 5;
        value.rightSide = false;
        value.mirroredHorizontal = side == 0;
        display::DrawAxisLabels(layer_, value, d.valueMin, d.valueMax);
    }
}

QImage frmButterfly::renderFrame(int side) {
    // A deep copy, so the plot box is not painted into the label canvas.
    QImage out = frameCanvas_[static_cast<std::size_t>(side)]->image().copy();
    QPainter p(&out);
    paintFrame(p, side);
    return out;
}

// Expects a painter whose origin is the frame's top left corner, in pixels. FrameView and
// renderFrame both use it, so the screen and the rendered image agree.
void frmButterfly::paintFrame(QPainter& p, int side) {
    const auto s = static_cast<std::size_t>(side);
    const QRect box = pxRect(layout_.plot[s]);
    const QImage& plot = plotImage_[s];
    if (!plot.isNull()) {
        // Sizes differ after a resize, until the side is drawn again; the picture is then scaled
        // to the box. A side with no picture gets a white box.
        if (plot.size() == box.size())
            p.drawImage(box.topLeft(), plot);
        else
            p.drawImage(box, plot);
    } else {
        p.fillRect(box, Qt::white);
    }
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel pen draws the right and bottom edges one pixel outside the given rectangle, so
    // it is shrunk to keep the border on the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
}

void frmButterfly::optPlot_Click(int index) {
    plotChoice_ = index;
    settings_.select("Butterfly", "optPlot", index);
    // Needed when the call does not come from a click on the button.
    if (auto* r = findChild<QRadioButton*>(arrayName("optPlot", index))) r->setChecked(true);
    // Both logs are loaded again, because only the current log can be drawn.
    ButterflyReload();
}

void frmButterfly::cmdPrint_Click() {
    // The output needs both sides; with one missing it beeps and writes nothing.
    if (txtFile_[0]->text().isEmpty() || txtFile_[1]->text().isEmpty()) {
        if (services_.beep) services_.beep();
        return;
    }
    if (services_.outputJpg) services_.outputJpg(sidePath_[0], sidePath_[1]);
}

// Index 0 clears the offset and index 1 takes over the elevation difference. The text has to be
// set before the reload, which reads it.
void frmButterfly::cmdElev_Click(int index) {
    if (index == 0) txtOffset_->setText(QStringLiteral("0"));
    if (index == 1) txtOffset_->setText(txtElev_[2]->text());
    ButterflyReload();
}

// Return, Enter or Tab in the offset field applies its text to both sides. The key is not
// consumed, so the field still handles it.
bool frmButterfly::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtOffset_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_9)
            ButterflyReload();
    }
    return QWidget::eventFilter(watched, event);
}

void frmButterfly::closeEvent(QCloseEvent* event) {
    // Refusing the close keeps the window object with its paths and pictures, so showing it again
    // needs no loading.
    event->ignore();
    hide();
    if (services_.displayRefresh) services_.displayRefresh();
}

}  // namespace analysis
