#include "display/windows/cursor_mark_widgets.h"

#include "display/draw/canvas.h"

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
        frames_[i]->setGeometry(px(m.frameLeft), px(m.frameTop), px(m.frameWidth), px(m.frameHeight));
        frames_[i]->setVisible(m.frameVisible);
        labels_[i]->setText(QString::fromStdString(m.text));
        labels_[i]->setGeometry(px(m.labelLeft), px(m.labelTop), px(m.labelWidth), px(m.labelHeight));
        labels_[i]->setVisible(m.labelVisible);
        if (m.frameVisible) frames_[i]->raise();
        if (m.labelVisible) labels_[i]->raise();
    }
}

}  // namespace display
