/*
 * Builds the colour conversion window and carries text between its boxes and core::ColorConvLogic,
 * which holds the state and does the conversions. A convert button copies only its own three boxes
 * into the logic and calls cmdConvert there; on success showState writes the whole logic state
 * back to the boxes, arrows, warnings and swatch. The widgets are thus a view of logic_, and the
 * constructor must have created all of them before showState first runs. The arrow, warning and
 * spectrum pictures are painted in code, so the window loads no image files.
 */
#include "app/options/frm_color_conv.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform/fixed_font.h"
#include "core/prompter.h"

namespace {

enum class Way { Right, Left, Down, Up };

// An arrow picture pointing one way.
QPixmap arrowPicture(Way way) {
    const bool across = way == Way::Right || way == Way::Left;
    const QSize size = across ? QSize(44, 24) : QSize(24, 34);
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 90, 170));
    QPainterPath path;
    if (across) {
        const qreal y = size.height() / 2.0;
        // At 44 by 24 the shaft runs from x = 4 to 30 and the head from 28 to its tip at (42, 12).
        path.addRect(QRectF(4, y - 3, size.width() - 18, 6));
        path.moveTo(size.width() - 16, y - 10);
        path.lineTo(size.width() - 2, y);
        path.lineTo(size.width() - 16, y + 10);
        path.closeSubpath();
    } else {
        const qreal x = size.width() / 2.0;
        path.addRect(QRectF(x - 3, 2, 6, size.height() - 16));
        path.moveTo(x - 10, size.height() - 16);
        path.lineTo(x, size.height() - 2);
        path.lineTo(x + 10, size.height() - 16);
        path.closeSubpath();
    }
    path.setFillRule(Qt::WindingFill);
    // The half turn followed by the shift sends (x, y) to (width - x, height - y), so the arrow
    // stays inside its pixmap: the right arrow's tip at (42, 12) lands at (2, 12) for the left
    // arrow.
    if (way == Way::Left || way == Way::Up) {
        QTransform t;
        t.translate(size.width(), size.height());
        t.rotate(180);
        path = t.map(path);
    }
    p.drawPath(path);
    return pm;
}

// The yellow warning triangle shown when a notation is not in the table.
QPixmap warningPicture() {
    QPixmap pm(22, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(11, 1);
    tri.lineTo(21, 19);
    tri.lineTo(1, 19);
    tri.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 200, 0));
    p.drawPath(tri);
    // The thicker pen draws the exclamation mark, a stroke and a dot, over the filled triangle.
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(11, 7), QPointF(11, 13));
    p.drawPoint(QPointF(11, 16.5));
    return pm;
}

// The visible spectrum, 380 nm to 780 nm, as a strip.
QPixmap spectrumPicture() {
    QPixmap pm(200, 18);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    // Each stop is a position along the strip from 0 to 1 with a fixed colour; Qt blends between
    // neighbours. The strip is a picture only and takes nothing from the conversion tables.
    const std::pair<qreal, QColor> stops[] = {{0.0, QColor(60, 0, 90)},   {0.12, QColor(90, 0, 200)},
                                              {0.25, QColor(0, 60, 255)}, {0.35, QColor(0, 200, 255)},
                                              {0.45, QColor(0, 220, 60)}, {0.55, QColor(200, 240, 0)},
                                              {0.62, QColor(255, 200, 0)}, {0.70, QColor(255, 90, 0)},
                                              {0.82, QColor(230, 0, 0)},  {1.0, QColor(70, 0, 0)}};
    for (const auto& [at, colour] : stops) g.setColorAt(at, colour);
    p.fillRect(pm.rect(), g);
    return pm;
}

// A picture keeps its place in the layout while hidden.
void keepPlace(QWidget* w) {
    // sizePolicy() returns a copy, so the changed policy has to be set on the widget again to take
    // effect.
    QSizePolicy sp = w->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    w->setSizePolicy(sp);
}

// Splits a packed colour with red in the low byte, then green, then blue: 0x00FF8000 gives red 0,
// green 128, blue 255. This is the reverse of the QRgb order, so the number can't be passed to
// QColor directly. Bits above the third byte are dropped.
QColor gdiColour(std::int32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

frmColorConv::frmColorConv(core::Prompter& prompter, const std::string& libFolder, QWidget* parent)
    : QWidget(parent), prompter_(prompter), logic_(std::make_unique<core::ColorConvLogic>(libFolder)) {
    setObjectName(QStringLiteral("frmColorConv"));
    setWindowTitle(QStringLiteral("Color Conversion"));
    const QFont fixed = app::fixedPitchFont();

    // These four arrays share one order, and the position f also becomes the index given to
    // cmdConvert_Click. It must therefore agree with the kFrom constants of core::ColorConvLogic,
    // or a button would convert from another notation's boxes.
    const char* frames[4] = {"XYZ", "xyY", "Munsell", "RGB"};
    const char* labels[4][3] = {{"X", "Y", "Z"}, {"x", "y", "Y"}, {"Hue", "Value", "Chroma"}, {"R", "G", "B"}};
    const char* names[4] = {"txtXYZ", "txtxyY", "txtMunsell", "txtRGB"};
    const char* buttons[4] = {"Convert From XYZ", "Convert From xyY", "Convert From Munsell", "Convert From RGB"};
    // Pointers to the member arrays let the loop fill txtXYZ, txtxyY, txtMunsell and txtRGB
    // directly; showState later uses all twelve boxes without a null test.
    std::array<std::array<QLineEdit*, 3>*, 4> boxes = {&txtXYZ, &txtxyY, &txtMunsell, &txtRGB};
    std::array<QGroupBox*, 4> frame{};
    for (int f = 0; f < 4; ++f) {
        frame[static_cast<std::size_t>(f)] = new QGroupBox(QString::fromLatin1(frames[f]), this);
        auto* grid = new QGridLayout(frame[static_cast<std::size_t>(f)]);
        for (int k = 0; k < 3; ++k) {
            auto* label = new QLabel(QString::fromLatin1(labels[f][k]), frame[static_cast<std::size_t>(f)]);
            auto* edit = new QLineEdit(frame[static_cast<std::size_t>(f)]);
            // Object names join the array name and the position, so f = 2 and k = 1 gives
            // txtMunsell_1.
            edit->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(names[f])).arg(k));
            edit->setFont(fixed);
            edit->setMinimumWidth(90);
            (*boxes[static_cast<std::size_t>(f)])[static_cast<std::size_t>(k)] = edit;
            grid->addWidget(label, k, 0);
            grid->addWidget(edit, k, 1);
        }
        auto* button = new QPushButton(QString::fromLatin1(buttons[f]), frame[static_cast<std::size_t>(f)]);
        button->setObjectName(QStringLiteral("cmdConvert_%1").arg(f));
        cmdConvert[static_cast<std::size_t>(f)] = button;
        // f is captured by value because the loop variable is gone by the time a click arrives.
        connect(button, &QPushButton::clicked, this, [this, f] { cmdConvert_Click(f); });
        if (f == 2) {
            // The two warning pictures beside the Munsell boxes.
            for (int w = 0; w < 2; ++w) {
                auto* warn = new QLabel(frame[2]);
                warn->setObjectName(QStringLiteral("imgMun_Warning_%1").arg(w));
                warn->setPixmap(warningPicture());
                warn->setToolTip(QStringLiteral("Not in the Munsell table"));
                keepPlace(warn);
                imgMun_Warning[static_cast<std::size_t>(w)] = warn;
                // The warnings go in a third column at rows 0 and 2, beside Hue and Chroma. Only
                // this frame has that column, which is why its button below spans three columns
                // and the others span two.
                grid->addWidget(warn, w == 0 ? 0 : 2, 2);
            }
        }
        grid->addWidget(button, 3, 0, 1, f == 2 ? 3 : 2);
    }

    // Fills one arrow pair and returns the widget that holds it. Element 0 points forward and
    // element 1 back, the same order as the logic's flags that showState reads.
    auto arrows = [this](std::array<QLabel*, 2>& pair, const char* name, Way forward, Way back) {
        auto* holder = new QWidget(this);
        auto* stack = new QGridLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        for (int e = 0; e < 2; ++e) {
            auto* pic = new QLabel(holder);
            pic->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(e));
            pic->setPixmap(arrowPicture(e == 0 ? forward : back));
            pic->setAlignment(Qt::AlignCenter);
            keepPlace(pic);
            stack->addWidget(pic, 0, 0);  // both in one place: one is shown
            pair[static_cast<std::size_t>(e)] = pic;
        }
        return holder;
    };

    // "Visual (RGB)": the swatch.
    auto* visual = new QGroupBox(QStringLiteral("Visual (RGB)"), this);
    auto* visualLayout = new QVBoxLayout(visual);
    shpWaveColor = new QFrame(visual);
    shpWaveColor->setObjectName(QStringLiteral("shpWaveColor"));
    shpWaveColor->setFrameShape(QFrame::Box);
    shpWaveColor->setMinimumSize(110, 90);
    // Without this the frame would not paint its own background, and the Window colour that
    // showState sets would not show as the swatch.
    shpWaveColor->setAutoFillBackground(true);
    visualLayout->addWidget(shpWaveColor);

    auto* notes = new QGroupBox(QStringLiteral("Munsell Notes"), this);
    auto* notesLayout = new QVBoxLayout(notes);
    for (const char* t : {"Hue = GY, G, BG, B, PB, P, RP, R, YR, Y", "Hue = 2.5, 5, 7.5, 10",
                          "Value = 0.2, 0.4, 0.6, 0.8, 1, 2, ... 9, 10", "Chroma = 2, 4, 6, ... 18, 20"})
        notesLayout->addWidget(new QLabel(QString::fromLatin1(t), notes));

    auto* wave = new QGroupBox(QStringLiteral("Waveform"), this);
    auto* waveLayout = new QVBoxLayout(wave);
    auto* strip = new QLabel(wave);
    strip->setPixmap(spectrumPicture());
    waveLayout->addWidget(strip);
    waveLayout->addWidget(new QLabel(QStringLiteral("380 nm to 780 nm"), wave), 0, Qt::AlignHCenter);

    // XYZ, xyY and Munsell stand in columns 0, 2 and 4 with arrows in columns 1 and 3. RGB stands
    // under XYZ with its arrows in row 1, so each pair lies between the two notations it joins.
    auto* grid = new QGridLayout(this);
    grid->addWidget(frame[0], 0, 0);
    grid->addWidget(arrows(img_XYZ_xyY, "img_XYZ_xyY", Way::Right, Way::Left), 0, 1);
    grid->addWidget(frame[1], 0, 2);
    grid->addWidget(arrows(img_xyY_Mun, "img_xyY_Mun", Way::Right, Way::Left), 0, 3);
    grid->addWidget(frame[2], 0, 4);
    grid->addWidget(arrows(img_XYZ_RGB, "img_XYZ_RGB", Way::Down, Way::Up), 1, 0);
    grid->addWidget(frame[3], 2, 0);
    grid->addWidget(visual, 2, 2);
    grid->addWidget(notes, 2, 4);
    grid->addWidget(wave, 3, 2, 1, 3, Qt::AlignLeft);

    // Tables that could not be read are reported, but the window is still built and filled from
    // the logic's state.
    if (!logic_->tablesReady()) prompter_.info(logic_->initError(), "Color Conversion");
    showState();  // the colour of X = 8, Y = 7, Z = 5, converted at load
}

frmColorConv::~frmColorConv() = default;

// Converts from the notation whose button was pressed. Text typed in the other three groups is not
// read and is replaced when the result is shown. On failure the method returns before showState,
// so the boxes keep what was typed and the arrows and swatch keep their last state.
void frmColorConv::cmdConvert_Click(int index) {
    auto take = [](const std::array<QLineEdit*, 3>& edits, std::array<std::string, 3>& texts) {
        for (std::size_t k = 0; k < 3; ++k) texts[k] = edits[k]->text().toStdString();
    };
    auto& l = *logic_;
    switch (index) {
        case core::ColorConvLogic::kFromXYZ: take(txtXYZ, l.txtXYZ); break;
        case core::ColorConvLogic::kFromxyY: take(txtxyY, l.txtxyY); break;
        case core::ColorConvLogic::kFromMunsell: take(txtMunsell, l.txtMunsell); break;
        // RGB is the default case, so any index without a case of its own reads the RGB boxes; the
        // buttons send 0 to 3.
        default: take(txtRGB, l.txtRGB); break;
    }
    std::string error;
    if (!l.cmdConvert(index, error)) {
        // A failure without a text ends silently.
        if (!error.empty()) prompter_.info(error, "Color Conversion");
        return;
    }
    // The beep belongs to a conversion that succeeded: the sound is given and the result is still
    // shown.
    if (l.beep) QApplication::beep();
    showState();
}

// Copies the complete logic state to the widgets, including the boxes just read, so their text
// becomes whatever the logic now holds. This class connects nothing to the boxes' text changes, so
// filling them starts no new conversion.
void frmColorConv::showState() {
    const auto& l = *logic_;
    auto put = [](const std::array<QLineEdit*, 3>& edits, const std::array<std::string, 3>& texts) {
        for (std::size_t k = 0; k < 3; ++k) edits[k]->setText(QString::fromStdString(texts[k]));
    };
    put(txtXYZ, l.txtXYZ);
    put(txtxyY, l.txtxyY);
    put(txtMunsell, l.txtMunsell);
    put(txtRGB, l.txtRGB);
    // Each arrow has its own flag, while both warning pictures follow the single imgMun_Warning
    // flag and appear or vanish together.
    for (std::size_t e = 0; e < 2; ++e) {
        img_XYZ_xyY[e]->setVisible(l.img_XYZ_xyY[e]);
        img_xyY_Mun[e]->setVisible(l.img_xyY_Mun[e]);
        img_XYZ_RGB[e]->setVisible(l.img_XYZ_RGB[e]);
        imgMun_Warning[e]->setVisible(l.imgMun_Warning);
    }
    // The palette is a copy: only its Window colour is changed, and it must be set again for the
    // swatch to repaint.
    QPalette pal = shpWaveColor->palette();
    pal.setColor(QPalette::Window, gdiColour(l.swatchColor));
    shpWaveColor->setPalette(pal);
}
