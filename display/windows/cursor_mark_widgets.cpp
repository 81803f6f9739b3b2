#include "display/windows/cursor_mark_widgets.h"

#include "display/draw/canvas.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

int px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

}  // namespace

CursorMarkWidgets::CursorMarkWidgets(QWidget* first, QWidget* second) {
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(11);
    for (int i = 0; i < 4; ++i) {
        QWidget* parent = i < 2 ? first : second;
        auto* line = new QFrame(parent);
        line->setObjectName(QStringLiteral("lineXY"));
        line->setProperty("index", i);
        line->setStyleSheet(QStringLiteral("background: #000080;"));
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->hide();
        auto* frame = new QFrame(parent);
        frame->setObjectName(QStringLiteral("sqXY"));
        frame->setProperty("index", i);
        frame->setStyleSheet(QStringLiteral("border: 1px solid #000080; background: transparent;"));
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->hide();
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("lblXY"));
        label->setProperty("index", i);
        label->setFont(courier);
        label->setAutoFillBackground(true);
        label->setStyleSheet(QStringLiteral("background: #FFFFE1; color: black;"));
        label->hide();
        lines_[static_cast<size_t>(i)] = line;
        frames_[static_cast<size_t>(i)] = frame;
        labels_[static_cast<size_t>(i)] = label;
    }
}

void CursorMarkWidgets::apply(const CursorMarks& marks) {
    for (size_t i = 0; i < 4; ++i) {
        const CursorMark& m = marks.mark[i];
        lines_[i]->setGeometry(px(m.lineX1), px(m.lineY), std::max(1, px(m.lineX2 - m.lineX1)), 1);
        lines_[i]->setVisible(m.lineVisible);
        QLabel* label = labels_[i];
        label->setText(QString::fromStdString(m.text));
        // The label is at least as wide as its text needs in its own font, and it is moved left
        // where it would run past the picture's right edge (a range label on a narrow main plot).
        const int width = std::max(px(m.labelWidth), label->sizeHint().width());
        int left = px(m.labelLeft);
        if (const QWidget* picture = label->parentWidget()) {
            const int lastLeft = picture->width() - 1 - width;  // one pixel left for the frame
            if (left > lastLeft) left = std::max(lastLeft, std::min(left, 1));
        }
        label->setGeometry(left, px(m.labelTop), width, px(m.labelHeight));
        label->setVisible(m.labelVisible);
        // The frame keeps its margins around the label as placed.
        frames_[i]->setGeometry(left - px(m.labelLeft - m.frameLeft), px(m.frameTop),
                                std::max(0, width + px(m.frameWidth - m.labelWidth)), px(m.frameHeight));
        frames_[i]->setVisible(m.frameVisible);
        if (m.frameVisible) frames_[i]->raise();
        if (m.labelVisible) labels_[i]->raise();
    }
}

}  // namespace display
