/*
 * Shows a canvas's image in a widget; the canvas's refresh hook requests the repaint, and a new
 * size or scale is passed to the canvas before resized() is emitted.
 */
#include "display/draw/plot_picture.h"

#include <QPainter>
#include <QEvent>
#include <QResizeEvent>

namespace display {

PlotPicture::PlotPicture(QWidget* parent, SurfaceKind kind) : QWidget(parent), canvas_(kind, 1, 1) {
    // Qt no longer clears the background, so paintEvent has to cover the widget with the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.setRefreshHook([this] { update(); });
}

void PlotPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), canvas_.image());
}

void PlotPicture::resizeEvent(QResizeEvent* event) {
    canvas_.setPixelRatio(devicePixelRatioF());
    canvas_.resizePixels(event->size().width(), event->size().height());
    emit resized();
}

bool PlotPicture::event(QEvent* event) {
    // Moved to a screen of another scale: the picture is kept (rescaled) and drawn anew.
    if (event->type() == QEvent::ScreenChangeInternal && canvas_.pixelRatio() != devicePixelRatioF()) {
        canvas_.setPixelRatio(devicePixelRatioF());
        update();
        emit resized();
    }
    // The base class must still get the event, because it dispatches paintEvent and resizeEvent.
    return QWidget::event(event);
}

}  // namespace display
