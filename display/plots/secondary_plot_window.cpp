/*
 * Shows a secondary plot in a Qt window, with one or two pictures, an arrow that opens a list of
 * plots and, for the rate window, option buttons and a total flow line. User actions are handed to
 * the shared SecondaryPlots model, and syncFromModel then copies the model's state back into the
 * widgets. The model measures in twips and the widgets in pixels, so values are converted on each
 * crossing. While the list is open, a filter on the whole application watches for presses
 * elsewhere that should close it. The log plots reach the canvases through pane.
 */
#include "display/plots/secondary_plot_window.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

#include "core/settings.h"

namespace display {

namespace {

// Margins of the plot picture on the form, in pixels: room for the value axis below it.
constexpr int kTop = 30;
// Serves as the right margin too.
constexpr int kLeft = 8;
constexpr int kBottom = 40;
// Space between the two pictures of the combined window.
constexpr int kGap = 20;

}  // namespace

// The widgets are children of this window or of its frames, so Qt deletes them with it. The first
// syncFromModel comes at the end because it touches the arrows, the list and, in the rate window,
// the heading and options.
SecondaryPlotWindow::SecondaryPlotWindow(int own, SecondaryPlots& plots, core::Settings& settings,
                                         QWidget* parent)
    : PlotPicture(parent), own_(own), plots_(plots), settings_(settings) {
    setObjectName(QStringLiteral("frmSecondaryPlot%1").arg(own));
    const int pictures = own == kScatterFluorWindow ? 2 : 1;
    for (int i = 0; i < pictures; ++i) {
        auto* pic = new PlotPicture(this);
        pic->setObjectName(QStringLiteral("picPlot"));
        pictures_.push_back(pic);
    }
    for (int i = 0; i < 2; ++i) {
        imgArrow_[static_cast<size_t>(i)] = new QToolButton(this);
        imgArrow_[static_cast<size_t>(i)]->setArrowType(i == 0 ? Qt::DownArrow : Qt::UpArrow);
        imgArrow_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("imgArrow_%1").arg(i));
        // An arrow that took the focus would take it from the open list, and the list closes when
        // it loses focus, before the click had been handled.
        imgArrow_[static_cast<size_t>(i)]->setFocusPolicy(Qt::NoFocus);
        connect(imgArrow_[static_cast<size_t>(i)], &QToolButton::clicked, this, [this, i] {
            // The order matters: the model changes first, the widgets follow, and watchOpenList
            // then goes by whether the list is now visible.
            plots_.imgArrow_Click(own_, i);
            syncFromModel();
            watchOpenList();
        });
    }
    lstSecondaryPlot_ = new QListWidget(this);
    lstSecondaryPlot_->setObjectName(QStringLiteral("lstSecondaryPlot"));
    // This filter is for the list's own focus and key events. It stays in place, unlike the
    // application filter, which is there only while the list is open.
    lstSecondaryPlot_->installEventFilter(this);
    lstSecondaryPlot_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstSecondaryPlot_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // sized to show every entry
    // A click on an entry picks it, and so does Return (or Enter) on the marked one.
    const auto pick = [this](QListWidgetItem* item) {
        if (item == nullptr) return;
        // The row goes into the model before the handler is called, because the handler is passed
        // nothing but the window's number.
        plots_.windows[static_cast<size_t>(own_)].listIndex = lstSecondaryPlot_->row(item);
        plots_.lstSecondaryPlot_MouseUp(own_);
    };
    connect(lstSecondaryPlot_, &QListWidget::itemClicked, this, pick);
    connect(lstSecondaryPlot_, &QListWidget::itemActivated, this, pick);
    if (own == kRateWindow) {
        static const char* const captions[] = {"Rate", "P Up", "P Dn", "Flow"};
        static const char* const tips[] = {"", "Relative PSI", "Absolute PSI", "mL/min"};
        for (int i = 0; i < 4; ++i) {
            auto* opt = new QRadioButton(QString::fromLatin1(captions[i]), this);
            opt->setObjectName(QStringLiteral("optSecondaryPlot_%1").arg(i));
            opt->setToolTip(QString::fromLatin1(tips[i]));
            opt->setChecked(settings_.selected("Rate", "optSecondaryPlot", i));
            // The clicked signal comes from the user and not from setChecked, so syncFromModel can
            // set the buttons without running this handler again.
            connect(opt, &QRadioButton::clicked, this, [this, i] {
                settings_.select("Rate", "optSecondaryPlot", i);
                plots_.optSecondaryPlot_Click(i);
                syncFromModel();
            });
            optSecondaryPlot_[static_cast<size_t>(i)] = opt;
        }
        lblBanner_ = new QLabel(this);
        lblBanner_->setObjectName(QStringLiteral("lblBanner"));
        // The options sit in the pressure and flow frame; the total flow below the plot.
        fraPresFlow_ = new QFrame(this);
        fraPresFlow_->setObjectName(QStringLiteral("fraPresFlow"));
        QFont small = fraPresFlow_->font();
        small.setPointSizeF(7.0);
        fraPresFlow_->setFont(small);
        // From here the buttons are placed relative to the frame. They still exclude each other,
        // because Qt groups radio buttons by their common parent.
        for (auto* opt : optSecondaryPlot_) opt->setParent(fraPresFlow_);
        // The frame lies over the plot, and without a filled background the curve would show
        // through it.
        fraPresFlow_->setAutoFillBackground(true);
        fraTotalFlow_ = new QFrame(this);
        fraTotalFlow_->setObjectName(QStringLiteral("fraTotalFlow"));
        fraTotalFlow_->setAutoFillBackground(true);
        fraTotalFlow_->setFont(small);
        lblTotalFlowCaption_ = new QLabel(QStringLiteral("Total Flow"), fraTotalFlow_);
        lblTotalFlow_ = new QLabel(QStringLiteral("0.000 L"), fraTotalFlow_);
        lblTotalFlow_->setObjectName(QStringLiteral("lblTotalFlow"));
        // Both frames stay hidden until showPresFlowFrames is told to show them.
        fraPresFlow_->hide();
        fraTotalFlow_->hide();
    }
    Line1_ = new QFrame(this);
    Line1_->setObjectName(QStringLiteral("Line1"));
    Line1_->setFrameShape(QFrame::VLine);
    Line1_->setFrameShadow(QFrame::Plain);
    // In a window with one picture, front and back are the same picture.
    marks_ = std::make_unique<CursorMarkWidgets>(pictures_.front(), pictures_.back());
    syncFromModel();
}

// Pairs a picture with this window's own canvas, which carries the axis labels around it. The
// position is read at the time of the call, so a pane fetched before a resize no longer fits
// afterwards.
PlotPane SecondaryPlotWindow::pane(int index) {
    PlotPicture& pic = picPlot(index);
    return {&pic.canvas(), &canvas(), static_cast<float>(pic.y() * kTwipsPerPixel),
            static_cast<float>(pic.x() * kTwipsPerPixel)};
}

void SecondaryPlotWindow::resizeEvent(QResizeEvent* event) {
    PlotPicture::resizeEvent(event);
    const int n = static_cast<int>(pictures_.size());
    // Two pictures in a window 536 wide get (536 - 16 - 20) / 2 = 250 each, at 8 and 278, which
    // leaves 8 free on the right. The lower limit of 1 keeps a tiny window from giving a zero or
    // negative size.
    const int width = std::max(1, (event->size().width() - 2 * kLeft - (n - 1) * kGap) / n);
    const int height = std::max(1, event->size().height() - kTop - kBottom);
    for (int i = 0; i < n; ++i)
        pictures_[static_cast<size_t>(i)]->setGeometry(kLeft + i * (width + kGap), kTop, width, height);
    Line1_->setGeometry(0, 0, 1, event->size().height());
    // The pictures must have their new size by now, since the marks are measured from the first
    // one. The arrow comes before the rate controls because the heading is fitted to the space
    // left of it.
    updateMarkGeometry();
    placeArrow();
    if (own_ == kRateWindow) placeRateControls();
}

// Works only in the rate window, where these widgets exist. It measures the captions in the
// current fonts, so it has to run again when the plot's size or the total flow text changes.
void SecondaryPlotWindow::placeRateControls() {
    const QRect plot = pictures_.front()->geometry();
    // The options at the top right of the plot, each as wide as its caption needs: in one row when the
    // four fit across the plot, else in two rows of two.
    QSize cell;
    for (const QRadioButton* opt : optSecondaryPlot_) cell = cell.expandedTo(opt->sizeHint());
    // With cells 50 wide, four fit a plot of 200 or more. On a plot of 180 there are two columns,
    // and option 3 goes to the second column of the second row.
    const int columns = 4 * cell.width() <= plot.width() ? 4 : 2;
    for (int i = 0; i < 4; ++i)
        optSecondaryPlot_[static_cast<size_t>(i)]->setGeometry(
            1 + (i % columns) * cell.width(), 1 + (i / columns) * cell.height(), cell.width(), cell.height());
    // One pixel of border on each side, matching the offset of 1 given to the buttons.
    const QSize frame(columns * cell.width() + 2, (4 / columns) * cell.height() + 2);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 when aligning the right
    // edges. On a plot narrower than the frame, the frame starts at the plot's left edge.
    fraPresFlow_->setGeometry(std::max(plot.left(), plot.right() + 1 - frame.width()), plot.top() + 2,
                              frame.width(), frame.height());
    fraPresFlow_->raise();

    // The heading ("Pres Up", "Pres Dwn", "Flow") in the strip above the plot, left of the arrow.
    const QFontMetrics heading(lblBanner_->font());
    // Measured over the possible headings and not the current one, so the label keeps its width
    // when the text changes. It is cut off where the arrow begins.
    int bannerWidth = 0;
    for (const char* text : {"Pres Up", "Pres Dwn", "Flow"})
        bannerWidth = std::max(bannerWidth, heading.horizontalAdvance(QString::fromLatin1(text)));
    bannerWidth += heading.averageCharWidth();
    const int arrowLeft = imgArrow_[0]->x();
    lblBanner_->setGeometry(kLeft, std::max(0, (kTop - heading.height()) / 2),
                            std::min(bannerWidth, arrowLeft - kLeft), heading.height());

    // The total flow at the bottom right of the plot, 2 px above its lower edge.
    const QFontMetrics small(fraTotalFlow_->font());
    const int gap = small.averageCharWidth();
    const int captionWidth = small.horizontalAdvance(lblTotalFlowCaption_->text());
    // Space for five digits before the point is reserved, so the frame does not change its width
    // as the total grows; a longer text widens it.
    const int valueWidth = std::max(small.horizontalAdvance(lblTotalFlow_->text()),
                                    small.horizontalAdvance(QStringLiteral("00000.000 L")));
    const int h = small.height() + 2;
    const int w = gap + captionWidth + gap + valueWidth + gap;
    lblTotalFlowCaption_->setGeometry(gap, 1, captionWidth, h - 2);
    lblTotalFlow_->setGeometry(2 * gap + captionWidth, 1, valueWidth, h - 2);
    // On a plot too narrow for the line, the frame starts at the left edge and is cut to the
    // plot's width.
    fraTotalFlow_->setGeometry(plot.left() + std::max(0, plot.width() - w),
                               plot.top() + plot.height() - h - 2, std::min(w, plot.width()), h);
    fraTotalFlow_->raise();
}

// The pointer is kept without taking ownership, so the marks must outlive their use here or be
// replaced with null first. Their sizes are filled in at once, without waiting for a resize.
void SecondaryPlotWindow::setCursorMarks(CursorMarks* marks) {
    cursorMarks_ = marks;
    updateMarkGeometry();
}

void SecondaryPlotWindow::updateMarkGeometry() {
    if (cursorMarks_ == nullptr) return;
    const PlotPicture& pic = *pictures_.front();
    cursorMarks_->plotHeight = pic.height() * kTwipsPerPixel;
    cursorMarks_->twipsPerPixel = kTwipsPerPixel;
    // The line length only grows: a wider picture extends it, while a narrower one leaves it as it
    // was.
    if (cursorMarks_->lineLength < pic.width() * kTwipsPerPixel)
        cursorMarks_->lineLength = pic.width() * kTwipsPerPixel;
}

// Brings the application filter in line with the list's visibility. The flag records whether the
// filter is installed, so it goes in once and comes out once. The list needs the focus for Escape
// to reach it and for a later loss of focus to be noticed.
void SecondaryPlotWindow::watchOpenList() {
    if (!lstSecondaryPlot_->isVisible()) {
        if (watching_) qApp->removeEventFilter(this);
        watching_ = false;
        return;
    }
    lstSecondaryPlot_->setFocus(Qt::PopupFocusReason);
    if (!watching_) qApp->installEventFilter(this);
    watching_ = true;
}

// Several events can ask for the list to close in quick succession. The filter goes first, and
// once the list is hidden a further call ends there without telling the model again.
void SecondaryPlotWindow::closeList() {
    if (watching_) qApp->removeEventFilter(this);
    watching_ = false;
    if (!lstSecondaryPlot_->isVisible()) return;
    plots_.Form_Deactivate(own_);
    syncFromModel();
}

bool SecondaryPlotWindow::pressOnChooser(QObject* receiver, const QPointF& globalPos) const {
    // The system hands a press to the top-level window first, which passes it on to the widget under
    // the pointer; both deliveries pass the application's filter. What counts is where the press is.
    const QWidget* top = window();
    // A press in another window of the application counts as outside, even where that window lies
    // over the list.
    if (const auto* w = qobject_cast<const QWidget*>(receiver)) {
        if (w->window() != top) return false;
    } else if (const auto* win = qobject_cast<const QWindow*>(receiver)) {
        if (win != top->windowHandle()) return false;
    } else {
        return false;
    }
    for (const QWidget* part :
         {static_cast<const QWidget*>(lstSecondaryPlot_), static_cast<const QWidget*>(imgArrow_[0]),
          static_cast<const QWidget*>(imgArrow_[1])}) {
        // The position is converted to each part's own coordinates. A hidden arrow or list does
        // not count, although it still has a rectangle.
        if (part->isVisible() && part->rect().contains(part->mapFromGlobal(globalPos).toPoint())) return true;
    }
    return false;
}

// Receives events from two sources: the list, and the whole application while the list is open. A
// press outside closes the list but is passed on, so it still acts on whatever was pressed.
bool SecondaryPlotWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstSecondaryPlot_ && event->type() == QEvent::FocusOut && lstSecondaryPlot_->isVisible()) {
        closeList();
    } else if (watched == lstSecondaryPlot_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && lstSecondaryPlot_->isVisible()) {
        closeList();
        // Escape is used up here, so it does not go on to have a second effect in the list or the
        // window.
        return true;
    } else if (watching_ && event->type() == QEvent::MouseButtonPress) {
        if (!pressOnChooser(watched, static_cast<QMouseEvent*>(event)->globalPosition())) closeList();
    }
    return PlotPicture::eventFilter(watched, event);
}

void SecondaryPlotWindow::changeEvent(QEvent* event) {
    // Losing activation closes the chooser.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        closeList();
    }
    PlotPicture::changeEvent(event);
}

// The model works out the arrow and list positions from the window's width, given in twips; the
// result is then copied to the widgets.
void SecondaryPlotWindow::placeArrow() {
    plots_.SecondaryPlot_PlaceArrow(own_, width() * kTwipsPerPixel);
    syncFromModel();
}

// Copies in one direction, from the model to the widgets, and may be called at any time after
// construction. The entries are rebuilt when their number or the first text differs, so an
// unchanged list is not refilled on each resize.
void SecondaryPlotWindow::syncFromModel() {
    const SecondaryWindowState& s = plots_.windows[static_cast<size_t>(own_)];
    if (lstSecondaryPlot_->count() != static_cast<int>(s.list.size()) ||
        (!s.list.empty() && lstSecondaryPlot_->item(0)->text().toStdString() != s.list[0].text)) {
        lstSecondaryPlot_->clear();
        for (const ChoiceEntry& e : s.list) {
            auto* item = new QListWidgetItem(QString::fromStdString(e.text), lstSecondaryPlot_);
            item->setData(Qt::UserRole, e.itemData);
        }
    }
    // Marking a row in code sends neither a click nor an activation, so it does not count as a
    // pick. An index outside the list leaves no row marked.
    lstSecondaryPlot_->setCurrentRow(s.listIndex);
    const int arrowLeft = static_cast<int>(s.arrowLeft / kTwipsPerPixel);
    const int arrowWidth = static_cast<int>(s.arrowWidth / kTwipsPerPixel);
    for (int i = 0; i < 2; ++i) {
        // Both arrows share the same square, and the model's flags decide which of them is seen.
        imgArrow_[static_cast<size_t>(i)]->setGeometry(arrowLeft, 2, arrowWidth, arrowWidth);
        imgArrow_[static_cast<size_t>(i)]->setVisible(s.arrowVisible[static_cast<size_t>(i)]);
    }
    // The list ends with the arrow at the right edge; it is at least its design width and as wide and
    // high as its entries need in the list's font.
    const QSize need = listSize();
    // Extra width is added on the left, since the right edge is fixed. A list at 300 with a design
    // width of 100 ends at 400; if its entries need 130, it starts at 270.
    const int listWidth = std::max(static_cast<int>(s.listWidth / kTwipsPerPixel), need.width());
    const int listRight = static_cast<int>((s.listLeft + s.listWidth) / kTwipsPerPixel);
    lstSecondaryPlot_->setGeometry(std::max(0, listRight - listWidth), 2 + arrowWidth, listWidth,
                                   std::max(static_cast<int>(s.listHeight / kTwipsPerPixel), need.height()));
    lstSecondaryPlot_->setVisible(s.listVisible);
    if (s.listVisible) lstSecondaryPlot_->raise();
    // Covers the case where the model closed the list by itself, for which closeList was not
    // called.
    if (!s.listVisible && watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    if (own_ == kRateWindow) {
        lblBanner_->setText(QString::fromStdString(plots_.lblBanner));
        lblBanner_->setVisible(plots_.lblBannerVisible);
        // Qt ignores the unchecking of the checked button in an exclusive group. The change comes
        // about when the newly selected button is checked, which releases the old one.
        for (int i = 0; i < 4; ++i)
            optSecondaryPlot_[static_cast<size_t>(i)]->setChecked(
                settings_.selected("Rate", "optSecondaryPlot", i));
    }
}

QSize SecondaryPlotWindow::listSize() const {
    const QFontMetrics fm(lstSecondaryPlot_->font());
    int width = 0, height = 0;
    for (int i = 0; i < lstSecondaryPlot_->count(); ++i) {
        width = std::max(width, fm.horizontalAdvance(lstSecondaryPlot_->item(i)->text()));
        // The font's height is the least a row may take, in case the list gives a smaller hint.
        height += std::max(lstSecondaryPlot_->sizeHintForRow(i), fm.height());
    }
    // The frame on both sides, and the item's own margins (as wide as the average character).
    const int frame = 2 * lstSecondaryPlot_->frameWidth();
    // A widest text of 60, an average character of 6 and a frame of 1 give 60 + 12 + 2 = 74. An
    // empty list still gets a height of 1 plus the frame.
    return {width + 2 * fm.averageCharWidth() + frame, std::max(1, height) + frame};
}

void SecondaryPlotWindow::showPresFlowFrames(bool show, const std::string& totalFlowCaption) {
    if (own_ != kRateWindow) return;
    // The text is set before the frames are placed, because the placement measures it.
    lblTotalFlow_->setText(QString::fromStdString(totalFlowCaption));
    showPresFlowFrames(show);
}

void SecondaryPlotWindow::showPresFlowFrames(bool show) {
    // The other windows have no such frames, and their pointers must not be followed.
    if (own_ != kRateWindow) return;
    fraPresFlow_->setVisible(show);
    fraTotalFlow_->setVisible(show);
    placeRateControls();
}

}  // namespace display
