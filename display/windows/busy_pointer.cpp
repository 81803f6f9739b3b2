#include "display/windows/busy_pointer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace display {

bool pointerAnimatedByClient(const QString& platformName) {
    return platformName.startsWith(QLatin1String("wayland"));
}

QCursor stillHourglass() {
    // Drawn at twice its size, so that a screen at 200 % gets it sharp; Qt shows it at 24 points.
    constexpr int kSize = 24;
    constexpr qreal kRatio = 2.0;
    QPixmap picture(static_cast<int>(kSize * kRatio), static_cast<int>(kSize * kRatio));
    picture.setDevicePixelRatio(kRatio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Glass: two triangles meeting at the waist, between a top and a bottom plate.
    QPainterPath glass;
    glass.moveTo(6.5, 3.5);
    glass.lineTo(17.5, 3.5);
    glass.lineTo(12.8, 12.0);
    glass.lineTo(17.5, 20.5);
    glass.lineTo(6.5, 20.5);
    glass.lineTo(11.2, 12.0);
    glass.closeSubpath();
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::white);
    p.drawPath(glass);
    // Sand: what is left above and the heap below.
    QPainterPath sand;
    sand.moveTo(9.0, 7.0);
    sand.lineTo(15.0, 7.0);
    sand.lineTo(12.0, 11.5);
    sand.closeSubpath();
    sand.moveTo(12.0, 15.0);
    sand.lineTo(15.6, 19.6);
    sand.lineTo(8.4, 19.6);
    sand.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0x8a, 0x1e));
    p.drawPath(sand);
    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 2.5), QPointF(19.5, 2.5));
    p.drawLine(QPointF(4.5, 21.5), QPointF(19.5, 21.5));
    p.end();
    return QCursor(picture, kSize / 2, kSize / 2);
}

QCursor busyPointerFor(const QString& platformName, Qt::CursorShape themed) {
    return pointerAnimatedByClient(platformName) ? stillHourglass() : QCursor(themed);
}

QCursor busyPointer(Qt::CursorShape themed) {
    return busyPointerFor(QGuiApplication::platformName(), themed);
}

}  // namespace display
