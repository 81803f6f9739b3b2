#pragma once
// Where a printed text's glyphs put ink (device pixels, rounded outwards): the
// canvas's record of a print measures its leading blanks as well.
#include <QFontMetricsF>
#include <QRect>

#include "display/draw/canvas.h"

namespace testsupport {

inline QRect glyphInk(const display::Canvas::PrintedText& t) {
    qsizetype lead = 0;
    while (lead < t.text.size() && t.text.at(lead) == QChar(' ')) ++lead;
    const QFontMetricsF fm(t.font);
    return fm.tightBoundingRect(t.text.mid(lead))
        .translated(t.baseline.x() + fm.horizontalAdvance(t.text.left(lead)), t.baseline.y())
        .toAlignedRect();
}

}  // namespace testsupport
