/*
 * Shows an output page in a scrollable window. Drawing goes to the window's canvas, whose refresh
 * hook schedules a repaint of the pane, which paints the canvas image. showPreview takes its sizes
 * from that image, so the canvas needs its page size first.
 */
#include "output/print/frm_print_page.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "display/windows/tool_window.h"

namespace output {

namespace {

// The page picture, at its own size.
class PagePane : public QWidget {
public:
    explicit PagePane(display::Canvas& canvas) : canvas_(canvas) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, canvas_.image());
    }

private:
    display::Canvas& canvas_;
};

}  // namespace

bool previewClosesOn(int qtKey) {
    return qtKey == Qt::Key_Escape || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Space;
}

frmPrintPage::frmPrintPage(QWidget* mainWindow)
    : QScrollArea(mainWindow), mainWindow_(mainWindow), page_(new PagePane(canvas_)) {
    setObjectName(QStringLiteral("frmPrintPage"));
    setWindowFlags(display::kToolWindow);
    setWindowTitle(QStringLiteral("Output (Press Esc, Return, Spacebar to Close)"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(page_);
    canvas_.setRefreshHook([this] { page_->update(); });
}

frmPrintPage::~frmPrintPage() = default;

void frmPrintPage::showPreview() {
    const QImage& picture = canvas_.image();
    // The scroll area does not resize its widget by default, so the pane must follow the picture
    // here.
    page_->resize(picture.size());
    // Frame on both sides plus 2 spare pixels: with frame width 1, an 800 x 600 picture asks for
    // 804 x 604.
    QSize want = picture.size() + QSize(frameWidth() * 2 + 2, frameWidth() * 2 + 2);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        want = want.boundedTo(screen->availableSize() * 0.9);
    // A preview already open keeps the size the user gave it.
    if (!isVisible()) resize(want);
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    raise();
    page_->update();
}

void frmPrintPage::keyPressEvent(QKeyEvent* event) {
    if (previewClosesOn(event->key())) {
        close();
        return;
    }
    event->ignore();
}

// Runs on close() but not on hide(), so hidePreview leaves the picture intact.
void frmPrintPage::closeEvent(QCloseEvent* event) {
    // Closing discards the page; the main window takes the focus.
    canvas_.resizePixels(10, 10);
    event->accept();
    if (mainWindow_) {
        mainWindow_->activateWindow();
        mainWindow_->setFocus();
    }
}

}  // namespace output
