#include "display/plots/secondary_plot_window.h"

#include "core/settings.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace display {

namespace {

// Margins of the plot picture on the form, in pixels: room for the value axis below it.
constexpr int kTop = 30;
constexpr int kLeft = 8;
constexpr int kBottom = 40;
constexpr int kGap = 20;

}  // namespace

SecondaryPlotWindow::SecondaryPlotWindow(int own, SecondaryPlots& plots, core::Settings& settings, QWidget* parent)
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
        imgArrow_[static_cast<size_t>(i)]->setFocusPolicy(Qt::NoFocus);
        connect(imgArrow_[static_cast<size_t>(i)], &QToolButton::clicked, this, [this, i] {
            plots_.imgArrow_Click(own_, i);
            syncFromModel();
            watchOpenList();
        });
    }
    lstSecondaryPlot_ = new QListWidget(this);
    lstSecondaryPlot_->setObjectName(QStringLiteral("lstSecondaryPlot"));
    lstSecondaryPlot_->installEventFilter(this);
    connect(lstSecondaryPlot_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        plots_.windows[static_cast<size_t>(own_)].listIndex = lstSecondaryPlot_->row(item);
        plots_.lstSecondaryPlot_MouseUp(own_);
    });
    if (own == kRateWindow) {
        static const char* const captions[] = {"Rate", "P Up", "P Dn", "Flow"};
        static const char* const tips[] = {"", "Relative PSI", "Absolute PSI", "mL/min"};
        for (int i = 0; i < 4; ++i) {
            auto* opt = new QRadioButton(QString::fromLatin1(captions[i]), this);
            opt->setObjectName(QStringLiteral("optSecondaryPlot_%1").arg(i));
            opt->setToolTip(QString::fromLatin1(tips[i]));
            opt->setChecked(settings_.selected("Rate", "optSecondaryPlot", i));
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
        for (auto* opt : optSecondaryPlot_) opt->setParent(fraPresFlow_);
        fraTotalFlow_ = new QFrame(this);
        fraTotalFlow_->setObjectName(QStringLiteral("fraTotalFlow"));
        fraTotalFlow_->setAutoFillBackground(true);
        fraTotalFlow_->setFont(small);
        auto* caption = new QLabel(QStringLiteral("Total Flow"), fraTotalFlow_);
        caption->setGeometry(2, 0, 50, 16);
        lblTotalFlow_ = new QLabel(QStringLiteral("0.000 L"), fraTotalFlow_);
        lblTotalFlow_->setObjectName(QStringLiteral("lblTotalFlow"));
        lblTotalFlow_->setGeometry(54, 0, 66, 16);
        fraPresFlow_->hide();
        fraTotalFlow_->hide();
    }
    Line1_ = new QFrame(this);
    Line1_->setObjectName(QStringLiteral("Line1"));
    Line1_->setFrameShape(QFrame::VLine);
    Line1_->setFrameShadow(QFrame::Plain);
    marks_ = std::make_unique<CursorMarkWidgets>(pictures_.front(), pictures_.back());
    syncFromModel();
}

PlotPane SecondaryPlotWindow::pane(int index) {
    PlotPicture& pic = picPlot(index);
    return {&pic.canvas(), &canvas(), static_cast<float>(pic.y() * kTwipsPerPixel),
            static_cast<float>(pic.x() * kTwipsPerPixel)};
}

void SecondaryPlotWindow::resizeEvent(QResizeEvent* event) {
    PlotPicture::resizeEvent(event);
    const int n = static_cast<int>(pictures_.size());
    const int width = std::max(1, (event->size().width() - 2 * kLeft - (n - 1) * kGap) / n);
    const int height = std::max(1, event->size().height() - kTop - kBottom);
    for (int i = 0; i < n; ++i) pictures_[static_cast<size_t>(i)]->setGeometry(kLeft + i * (width + kGap), kTop, width, height);
    if (own_ == kRateWindow) {
        fraPresFlow_->setGeometry(kLeft - 4, 4, 4 * 38, 20);
        for (int i = 0; i < 4; ++i) optSecondaryPlot_[static_cast<size_t>(i)]->setGeometry(i * 38, 0, 38, 20);
        lblBanner_->setGeometry(kLeft + 4 * 48, 4, 80, 20);
        // At the bottom right of the plot, 2 px above its lower edge.
        const QRect plot = pictures_.front()->geometry();
        constexpr int w = 120, h = 16;
        fraTotalFlow_->setGeometry(plot.left() + std::max(0, plot.width() - w), plot.top() + plot.height() - h - 2, w, h);
        fraTotalFlow_->raise();
    }
    Line1_->setGeometry(0, 0, 1, event->size().height());
    updateMarkGeometry();
    placeArrow();
}

void SecondaryPlotWindow::setCursorMarks(CursorMarks* marks) {
    cursorMarks_ = marks;
    updateMarkGeometry();
}

void SecondaryPlotWindow::updateMarkGeometry() {
    if (cursorMarks_ == nullptr) return;
    const PlotPicture& pic = *pictures_.front();
    cursorMarks_->plotHeight = pic.height() * kTwipsPerPixel;
    cursorMarks_->twipsPerPixel = kTwipsPerPixel;
    if (cursorMarks_->lineLength < pic.width() * kTwipsPerPixel) cursorMarks_->lineLength = pic.width() * kTwipsPerPixel;
}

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

void SecondaryPlotWindow::closeList() {
    if (watching_) qApp->removeEventFilter(this);
    watching_ = false;
    if (!lstSecondaryPlot_->isVisible()) return;
    plots_.Form_Deactivate(own_);
    syncFromModel();
}

bool SecondaryPlotWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstSecondaryPlot_ && event->type() == QEvent::FocusOut && lstSecondaryPlot_->isVisible()) {
        closeList();
    } else if (watching_ && event->type() == QEvent::MouseButtonPress) {
        auto* target = qobject_cast<QWidget*>(watched);
        const bool inside = target != nullptr &&
                            (target == lstSecondaryPlot_ || lstSecondaryPlot_->isAncestorOf(target) ||
                             target == imgArrow_[0] || target == imgArrow_[1]);
        if (!inside) closeList();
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

void SecondaryPlotWindow::placeArrow() {
    plots_.SecondaryPlot_PlaceArrow(own_, width() * kTwipsPerPixel);
    syncFromModel();
}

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
    lstSecondaryPlot_->setCurrentRow(s.listIndex);
    const int arrowLeft = static_cast<int>(s.arrowLeft / kTwipsPerPixel);
    const int arrowWidth = static_cast<int>(s.arrowWidth / kTwipsPerPixel);
    for (int i = 0; i < 2; ++i) {
        imgArrow_[static_cast<size_t>(i)]->setGeometry(arrowLeft, 2, arrowWidth, arrowWidth);
        imgArrow_[static_cast<size_t>(i)]->setVisible(s.arrowVisible[static_cast<size_t>(i)]);
    }
    lstSecondaryPlot_->setGeometry(static_cast<int>(s.listLeft / kTwipsPerPixel), 2 + arrowWidth,
                                   static_cast<int>(s.listWidth / kTwipsPerPixel),
                                   std::max(1, static_cast<int>(s.listHeight / kTwipsPerPixel)));
    lstSecondaryPlot_->setVisible(s.listVisible);
    if (!s.listVisible && watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    if (own_ == kRateWindow) {
        lblBanner_->setText(QString::fromStdString(plots_.lblBanner));
        lblBanner_->setVisible(plots_.lblBannerVisible);
        for (int i = 0; i < 4; ++i)
            optSecondaryPlot_[static_cast<size_t>(i)]->setChecked(settings_.selected("Rate", "optSecondaryPlot", i));
    }
}

void SecondaryPlotWindow::showPresFlowFrames(bool show, const std::string& totalFlowCaption) {
    if (own_ != kRateWindow) return;
    fraPresFlow_->setVisible(show);
    fraTotalFlow_->setVisible(show);
    lblTotalFlow_->setText(QString::fromStdString(totalFlowCaption));
}

}  // namespace display
