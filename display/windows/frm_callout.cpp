/*
 * Builds the callout window and carries changes both ways between its widgets and the callouts
 * model. Buttons, ticks and drops call into Callouts; its onSlotChanged callback then comes back
 * to drawSlot and syncTexts, so the widgets follow the model's state. Typed labels and notes go
 * straight to the settings store, and syncTexts reads them back from there. Drawing goes through
 * one shared draw layer that has a current target, so drawSlot picks the target before each use.
 * Positions come in twips in some places and in pixels in others, and are converted at 15 twips to
 * the pixel.
 */
#include "display/windows/frm_callout.h"

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/settings.h"
#include "display/callouts/callouts.h"
#include "display/cursor/display_host.h"
#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/plots/waveform_plot.h"
#include "display/windows/drag_formats.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

namespace display {

namespace {

// All three bytes are equal, so the value means the same grey whether it is read as a canvas
// colour or passed through css().
constexpr int32_t kPictureBack = 0xF8F8F8;
// Design geometry (pixels at 15 twips each) within a slot frame.
constexpr int kFrameLeft = 4, kFrameWidth = 172, kFrameHeight = 117;
// The scale picture starts 4 pixels above the plot and is 83 high against 75, which leaves 4
// pixels above and below for the end labels. drawSlot takes the difference of these two tops as
// the axis offset.
constexpr int kScaleTop = 12, kWaveTop = 16;

// Red is in the lowest byte of the input, so the bytes are written out from low to high: 0x0080FF
// gives #ff8000. Each byte is padded to two digits, since a shorter string would be another colour
// or none.
QString css(int32_t gdi) {
    return QStringLiteral("#%1%2%3")
        .arg(gdi & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((gdi >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((gdi >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

}  // namespace

// Looks at the formats alone and not at the index inside, so it can be asked repeatedly while a
// drag is still moving. It must list the same formats that dropOnSlot decodes, or a drag would be
// accepted and its drop then refused.
bool isSlotDrop(const QMimeData* data) {
    return data->hasFormat(kCursorLabelMime) || data->hasFormat(kWavePlotMime) || data->hasFormat(kSlotPlotMime);
}

// The first matching format wins. Label and slot drags carry the index of their source as decimal
// text; the waveform plot has no index to choose from, so 0 is passed for it.
bool dropOnSlot(Callouts& callouts, int slot, const QMimeData* data) {
    if (data->hasFormat(kCursorLabelMime))
        callouts.picWave_DragDrop(slot, DropSource::CursorLabel, data->data(kCursorLabelMime).toInt());
    else if (data->hasFormat(kWavePlotMime))
        callouts.picWave_DragDrop(slot, DropSource::WaveformPlot, 0);
    else if (data->hasFormat(kSlotPlotMime))
        callouts.picWave_DragDrop(slot, DropSource::SlotPlot, data->data(kSlotPlotMime).toInt());
    else
        return false;
    // True means that the format was one of ours, not that the callouts changed anything.
    return true;
}

SlotPlotPicture::SlotPlotPicture(int slot, Callouts& callouts, QWidget* parent)
    : PlotPicture(parent), slot_(slot), callouts_(callouts) {
    setObjectName(QStringLiteral("picWave"));
    setProperty("index", slot);
    // Without this Qt delivers no drag events here and the two handlers below would not run.
    setAcceptDrops(true);
}

// The drag starts on the press itself, with no minimum distance, and exec does not return until it
// has ended. Slot 3 travels as the text "3", which dropOnSlot on the receiving slot turns back
// into a number.
void SlotPlotPicture::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kSlotPlotMime, QByteArray::number(slot_));
    drag->setMimeData(data);
    // The drag picture is the plot as shown at half size: 100 by 75 pixels become 50 by 38.
    drag->setPixmap(grab().scaled(50, 38));
    drag->exec(Qt::MoveAction);
}

void SlotPlotPicture::dragEnterEvent(QDragEnterEvent* e) {
    if (isSlotDrop(e->mimeData())) e->acceptProposedAction();
}

// The action is accepted after dropOnSlot has recognised the data, so a foreign drop stays
// unaccepted.
void SlotPlotPicture::dropEvent(QDropEvent* e) {
    if (dropOnSlot(callouts_, slot_, e->mimeData())) e->acceptProposedAction();
}

SlotNote::SlotNote(int slot, Callouts& callouts, QWidget* parent)
    : QPlainTextEdit(parent), slot_(slot), callouts_(callouts) {
    setObjectName(QStringLiteral("txtNote"));
    setProperty("index", slot);
}

// Slot formats are taken first and the rest goes to the editor, so that ordinary text can still be
// dragged into a note.
void SlotNote::dragEnterEvent(QDragEnterEvent* e) {
    if (isSlotDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(e);
}

// The editor's own move handler judges a drag by whether it can insert it as text and would turn
// the slot formats down, so they are answered before it is asked.
void SlotNote::dragMoveEvent(QDragMoveEvent* e) {
    if (isSlotDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(e);
}

void SlotNote::dropEvent(QDropEvent* e) {
    if (dropOnSlot(callouts_, slot_, e->mimeData()))
        e->acceptProposedAction();
    else
        QPlainTextEdit::dropEvent(e);
}

// The model objects are held by reference and must outlive the window. Widgets are created with a
// parent and are deleted by Qt along with it.
frmCallout::frmCallout(Callouts& callouts, const core::LogArrays& log, const core::Modes& modes,
                       core::Settings& settings, PickState& pick, PlotScale& scale, DrawLayer& layer, DisplayHost& host,
                       QWidget* parent)
    : QWidget(parent), callouts_(callouts), log_(log), modes_(modes), settings_(settings), pick_(pick), scale_(scale),
      layer_(layer), host_(host) {
    setObjectName(QStringLiteral("frmCallout"));
    setWindowTitle(QStringLiteral("Callouts"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);
    resize(kFrameWidth + 2 * kFrameLeft, 680);

    imgBanner_ = new QLabel(QStringLiteral("Callouts"), this);
    imgBanner_->setObjectName(QStringLiteral("imgBanner"));
    imgBanner_->setGeometry(kFrameLeft, 2, kFrameWidth, 18);
    imgBanner_->setStyleSheet(QStringLiteral("font-weight: bold; color: #404040;"));
    // In the byte order css() reads, these are blue, green, orange and red.
    static const int32_t barColours[4] = {0xFF0000, 0x008000, 0x0080FF, 0x0000FF};
    // All parts of a slot are children of its group box, so the layout moves one box and the rest
    // follows. Creation order is also stacking order: a later sibling lies over an earlier one.
    for (int k = 0; k < 5; ++k) {
        const size_t s = static_cast<size_t>(k);
        auto* fra = new QGroupBox(QString::fromStdString(calloutFrameCaption(k)), this);
        fra->setObjectName(QStringLiteral("fraCallout"));
        fra->setProperty("index", k);
        fraCallout_[s] = fra;

        auto* clr = new QPushButton(QStringLiteral("C\nL\nR"), fra);
        clr->setObjectName(QStringLiteral("cmdClearWave"));
        clr->setProperty("index", k);
        clr->setGeometry(4, 16, 19, 75);
        clr->setToolTip(QStringLiteral("Click here to clear waveform"));
        // The index is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(clr, &QPushButton::clicked, this, [this, k] { callouts_.Callout_ClearOne(0, k); });
        cmdClearWave_[s] = clr;

        auto* sc = new PlotPicture(fra);
        sc->setObjectName(QStringLiteral("picScale"));
        sc->setProperty("index", k);
        sc->setGeometry(24, kScaleTop, 20, 83);
        picScale_[s] = sc;

        auto* wave = new SlotPlotPicture(k, callouts, fra);
        wave->setGeometry(44, kWaveTop, 100, 75);
        wave->canvas().setBackColor(kPictureBack);
        // A resize clears the picture: the slot is drawn again.
        connect(wave, &PlotPicture::resized, this, [this, k] { drawSlot(k); });
        // drawSlot paints plot and scale together, so a resize of either one calls for the same
        // redraw.
        connect(sc, &PlotPicture::resized, this, [this, k] { drawSlot(k); });
        picWave_[s] = wave;

        auto* hd = new QWidget(fra);
        hd->setObjectName(QStringLiteral("picHD"));
        hd->setProperty("index", k);
        // The HD panel covers exactly the plot's area; HDBoard_Panels_Set shows one of the two at
        // a time.
        hd->setGeometry(wave->geometry());
        hd->setAutoFillBackground(true);
        // The selector limits the background to the panel itself. A bare rule would be passed on
        // to its child widgets.
        hd->setStyleSheet(QStringLiteral("QWidget#picHD { background: %1; }").arg(css(kPictureBack)));
        for (int c = 0; c < 4; ++c) {
            auto* bar = new QFrame(hd);
            bar->setObjectName(QStringLiteral("shpSig"));
            // Bars are numbered through all slots, four to a slot: bar 3 of slot 2 is 4 * 2 + 3 =
            // 11, and the last of the 20 is 19.
            bar->setProperty("index", 4 * k + c);
            bar->setStyleSheet(QStringLiteral("background: %1;").arg(css(barColours[c])));
            // Left edges in twips; divided by 15 they give 0, 25, 49 and 73 pixels. At 22 pixels
            // wide the bars stay apart and end within the panel's 100.
            static const int lefts[4] = {10, 375, 735, 1095};
            bar->setGeometry(lefts[c] / 15, kCalloutBarClearedTop / 15, 22, 1);
            shpSig_[static_cast<size_t>(4 * k + c)] = bar;
        }
        hd->hide();
        picHD_[s] = hd;

        auto* label = new QLineEdit(fra);
        label->setObjectName(QStringLiteral("txtWave"));
        label->setProperty("index", k);
        label->setGeometry(24, 96, 120, 16);
        QFont small(QStringLiteral("Small Fonts"));
        small.setPixelSize(10);
        label->setFont(small);
        label->setStyleSheet(QStringLiteral("background: %1;").arg(css(kPictureBack)));
        // textEdited is sent for the user's typing and not for setText, so syncTexts can fill the
        // box without writing the same text back to the settings.
        connect(label, &QLineEdit::textEdited, this,
                [this, k](const QString& t) { settings_.setText("Callout", "txtWave", k, t.toStdString()); });
        txtWave_[s] = label;

        auto* load = new QPushButton(QStringLiteral("<"), fra);
        load->setObjectName(QStringLiteral("cmdLoadCurrWave"));
        load->setProperty("index", k);
        load->setGeometry(148, 20, 19, 75);
        load->setToolTip(QStringLiteral("[Ctrl] = max within range"));
        // The filter sees the press before the button does, so the modifiers are stored by the
        // time the click handler runs.
        load->installEventFilter(this);
        connect(load, &QPushButton::clicked, this, [this, k] { callouts_.cmdLoadCurrWave_Click(k); });
        cmdLoadCurrWave_[s] = load;

        auto* note = new SlotNote(k, callouts, fra);
        // When shown, the note covers scale, plot, label line and load button, but not the clear
        // button at the left. It starts at 15, just below the check box, which therefore stays
        // within reach to hide it again.
        note->setGeometry(24, 15, 145, 97);
        note->hide();
        // Unlike textEdited, textChanged is also sent when the program sets the text, so syncTexts
        // has to block this signal.
        connect(note, &QPlainTextEdit::textChanged, this, [this, k, note] {
            settings_.setText("Callout", "txtNote", k, note->toPlainText().toStdString());
        });
        txtNote_[s] = note;

        auto* chk = new QCheckBox(QStringLiteral("Note"), fra);
        chk->setObjectName(QStringLiteral("chkTxt"));
        chk->setProperty("index", k);
        chk->setGeometry(124, 0, 45, 14);
        // clicked is not sent by setChecked, so syncTexts can set the tick without calling the
        // callouts again.
        connect(chk, &QCheckBox::clicked, this, [this, k](bool on) {
            callouts_.chkTxt_Click(k, on);
            txtNote_[static_cast<size_t>(k)]->setVisible(on);
        });
        chkTxt_[s] = chk;
    }
    // The top of 0 is a placeholder until Layout_CalloutWindow moves the buttons. Their lefts, 44
    // apart at a width of 40, make the row end at 176, flush with the slot frames.
    auto formButton = [&](const char* name, const char* text, const char* tip, int left) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(tip));
        b->setStyleSheet(QStringLiteral("background: %1;").arg(css(0xF1E6E4)));
        b->setGeometry(left, 0, 40, 21);
        return b;
    };
    cmdClearAll_ = formButton("cmdClearAll", "Clr Wv", "Click here to clear all waveforms", 4);
    cmdAllText_ = formButton("cmdAllText", "Clr Tx", "Click here to clear all comments", 48);
    cmdPlotM_ = formButton("cmdPlotM", "Plt Mx", "", 92);
    cmdPlotR_ = formButton("cmdPlotR", "Plt Rg", "", 136);
    // Here and in the next handler syncTexts follows the clear, so that boxes, ticks and captions
    // show what the clear left behind.
    connect(cmdClearAll_, &QPushButton::clicked, this, [this] {
        callouts_.Callouts_Clear(0);
        syncTexts();
    });
    connect(cmdAllText_, &QPushButton::clicked, this, [this] {
        callouts_.Callouts_Clear(1);
        syncTexts();
    });
    connect(cmdPlotM_, &QPushButton::clicked, this, [this] { host_.showPlotMax(); });
    connect(cmdPlotR_, &QPushButton::clicked, this, [this] { host_.showPlotRange(); });

    // The redraw is for slot k alone, while syncTexts goes over all five slots.
    callouts_.onSlotChanged = [this](int k) {
        drawSlot(k);
        syncTexts();
    };
    syncTexts();
    Layout_CalloutWindow();
}

bool frmCallout::eventFilter(QObject* watched, QEvent* event) {
    // The press decides the shift state of the click that follows.
    if (event->type() == QEvent::MouseButtonPress)
        for (auto* b : cmdLoadCurrWave_)
            if (watched == b) callouts_.MyShift(shiftState(static_cast<QMouseEvent*>(event)->modifiers()));
    // The press is observed and not consumed. The base filter returns false, so the button still
    // gets it and sends its click.
    return QWidget::eventFilter(watched, event);
}

void frmCallout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout_CalloutWindow();
}

// Spaces the frames by a fifth of the height less 800 twips; their own size is fixed, so only the
// gaps change. At 680 pixels, or 10200 twips, the step is 9400 / 5 = 1880, and the last frame
// starts at 360 + 4 * 1880 = 7880 twips, pixel 525. The buttons land at 9800 twips, pixel 653,
// below its end at 642.
void frmCallout::Layout_CalloutWindow() {
    const double h = height() * kTwipsPerPixel;
    const long step = static_cast<long>(std::nearbyint(h - 800)) / 5;
    for (int k = 0; k < 5; ++k) {
        const double top = 24 * kTwipsPerPixel + k * static_cast<double>(step);
        fraCallout_[static_cast<size_t>(k)]->setGeometry(kFrameLeft, static_cast<int>(std::lround(top / kTwipsPerPixel)),
                                                         kFrameWidth, kFrameHeight);
    }
    const int top = static_cast<int>(std::lround((h - 400) / kTwipsPerPixel));
    for (QPushButton* b : {cmdClearAll_, cmdAllText_, cmdPlotM_, cmdPlotR_}) b->move(b->x(), top);
}

// The value scale is left visible in both modes.
void frmCallout::HDBoard_Panels_Set(bool hdMode) {
    for (size_t k = 0; k < 5; ++k) {
        picHD_[k]->setVisible(hdMode);
        picWave_[k]->setVisible(!hdMode);
    }
}

// Each box is written only if its text differs. Setting the same text again would move the cursor
// and, in the note, drop the undo history while the user is typing.
void frmCallout::syncTexts() {
    for (int k = 0; k < 5; ++k) {
        const size_t s = static_cast<size_t>(k);
        const QString label = QString::fromStdString(settings_.text("Callout", "txtWave", k));
        if (txtWave_[s]->text() != label) {
            txtWave_[s]->setText(label);
            // Shows the start of a label that is longer than the box.
            txtWave_[s]->setCursorPosition(0);
        }
        const QString note = QString::fromStdString(settings_.text("Callout", "txtNote", k));
        if (txtNote_[s]->toPlainText() != note) {
            // Without the block, textChanged would store the text that has just been read from the
            // settings.
            const QSignalBlocker block(txtNote_[s]);
            txtNote_[s]->setPlainText(note);
        }
        // Only the value 1 counts as ticked; the note's visibility follows it.
        const bool ticked = settings_.checkState("Callout", "chkTxt", k) == 1;
        chkTxt_[s]->setChecked(ticked);
        txtNote_[s]->setVisible(ticked);
        fraCallout_[s]->setTitle(QString::fromStdString(callouts_.slotViews[s].caption));
    }
}

// Fills one band per pair of neighbouring table points, coloured by item 2 of the first point.
// Each slot owns two scale entries, so slot 3 reads 6 as its top and 7 as its bottom. Item 0 is
// expected to rise from point to point.
void frmCallout::drawStrip(int k, Canvas& pic) {
    const float top = scale_.gCalloutScale[static_cast<size_t>(2 * k)];
    const float bottom = scale_.gCalloutScale[static_cast<size_t>(2 * k + 1)];
    const auto& t = log_.gDataTable;
    // An empty range would divide by zero below, and with fewer than three items there is no
    // colour to read.
    if (bottom == top || t.itemCount() < 3) return;
    const double h = pic.scaleHeight(), w = pic.scaleWidth();
    // Stops one short because each band needs a following point; a table of one point draws
    // nothing.
    for (int32_t i = 0; i + 1 < t.pointCount(); ++i) {
        const float d0 = t(0, i), d1 = t(0, i + 1);
        if (d1 < top || d0 > bottom) continue;
        // Both ends are clipped to the range. With a range of 100 to 110 and h at 1000, a band
        // from 98 to 102 runs from 0 to 200.
        const double y0 = (std::max(d0, top) - top) / (bottom - top) * h;
        const double y1 = (std::min(d1, bottom) - top) / (bottom - top) * h;
        pic.box(0, y0, w, y1, static_cast<int32_t>(t(2, i)), true);
    }
}

void frmCallout::drawSlot(int k) {
    const size_t s = static_cast<size_t>(k);
    const SlotView& v = callouts_.slotViews[s];
    fraCallout_[s]->setTitle(QString::fromStdString(v.caption));
    // The bars are set before the blank test and in either mode, so the HD panel is up to date
    // whenever it is shown. Heights that come to less than a pixel, such as 10 / 15 = 0, are kept
    // at one pixel.
    for (int c = 0; c < 4; ++c)
        shpSig_[static_cast<size_t>(4 * k + c)]->setGeometry(shpSig_[static_cast<size_t>(4 * k + c)]->x(),
                                                              v.barTop[static_cast<size_t>(c)] / 15, 22,
                                                              std::max(1, v.barHeight[static_cast<size_t>(c)] / 15));
    Canvas& pic = picWave_[s]->canvas();
    Canvas& sc = picScale_[s]->canvas();
    // Both pictures are cleared before the blank test, so a blank slot loses its old plot and its
    // old labels. The layer is left aimed at the scale, and the waveform branch must aim it back
    // at the plot.
    layer_.SetTargetAndClear(pic);
    layer_.SetTargetAndClear(sc);
    if (v.blank) {
        pic.refresh();
        sc.refresh();
        return;
    }
    const float H = static_cast<float>(pic.scaleHeight()), W = static_cast<float>(pic.scaleWidth());
    // Copies taken before anything is drawn: the axis labels use them, and the upper one restores
    // the slot's scale after the waveform.
    float mn = scale_.gCalloutScale[2 * s], mx = scale_.gCalloutScale[2 * s + 1];
    AxisSpec a;
    // A strip has its first scale value at the top, a waveform has its lowest at the bottom.
    a.orientation = v.strip ? AxisOrientation::VerticalDown : AxisOrientation::VerticalUp;
    a.labelSize = 4;
    a.top = static_cast<float>((kWaveTop - kScaleTop) * kTwipsPerPixel);
    // The axis stands at the right edge of the scale picture, where the plot begins.
    a.left = static_cast<float>(sc.scaleWidth());
    a.height = H;
    a.width = W;
    a.intervals = 4;
    // A strip is drawn in either mode. A waveform is skipped in HD mode, where the bars stand in
    // for it, but the axis labels below are still drawn.
    if (v.strip) {
        drawStrip(k, pic);
    } else if (!modes_.gHDMode) {
        layer_.SetTarget(pic);
        int r = 0;
        if (modes_.gLifetimeOn) r = callouts_.Fit_ShowTau(&layer_, k, scale_, 0, 0, H, W);
        // A result of 1 from the fit drawing suppresses the waveform, unless gFitNoDisplay is set.
        // With lifetime mode off, r stays 0 and the waveform is drawn.
        if (r != 1 || pick_.gFitNoDisplay) {
            const auto& cw = log_.gCalloutWaves;
            // Slot k's waveform is point k of the table, so the table must reach past k before it
            // is read.
            if (!cw.empty() && cw.pointCount() > k) {
                // A range of no height is drawn as min ... min + 1, as the axis labels take it.
                if (mx == mn) scale_.gCalloutScale[2 * s + 1] = mn + 1;
                DrawWaveformInset(layer_, k, cw.point(k), 0, 0, H, W, scale_, false, callouts_.boundaries());
                // Puts the real upper value back: a slot at 5 to 5 is drawn as 5 to 6 but keeps 5
                // in the shared scale.
                scale_.gCalloutScale[2 * s + 1] = mx;
            }
        }
    }
    layer_.SetTarget(sc);
    DrawAxisLabels(layer_, a, mn, mx);
    pic.refresh();
    sc.refresh();
}

}  // namespace display
