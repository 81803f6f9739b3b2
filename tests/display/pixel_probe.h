#pragma once
// Pixel probes on canvas images for the display tests.
#include <QColor>
#include <QImage>
#include <QRect>

namespace testsupport {

inline QRgb rgbOf(int r, int g, int b) { return qRgb(r, g, b); }

// Number of pixels of the colour inside the rectangle.
inline int countColour(const QImage& img, QRgb colour, QRect area = {}) {
    if (area.isNull()) area = img.rect();
    area = area.intersected(img.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

inline bool isColour(const QImage& img, int x, int y, QRgb colour) {
    return (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
}

// Leftmost and rightmost x in row y with the colour, or -1.
inline int firstX(const QImage& img, int y, QRgb colour) {
    for (int x = 0; x < img.width(); ++x)
        if (isColour(img, x, y, colour)) return x;
    return -1;
}
inline int lastX(const QImage& img, int y, QRgb colour) {
    for (int x = img.width() - 1; x >= 0; --x)
        if (isColour(img, x, y, colour)) return x;
    return -1;
}

}  // namespace testsupport
