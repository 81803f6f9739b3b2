/*
 * Turns drawing calls given in scale units, fonts and colour integers into pixels, on the canvas's
 * own image or on an outside device. Scale units pass through toPx, and the result goes one of two
 * ways: through a QPainter opened at the first need and kept open, or, for solid work on an
 * unscaled own image, straight into the image rows. Both ways share one buffer, so the painter is
 * ended before the image is replaced and prepareDirect runs before rows are written. The cursor,
 * pen attributes and font carry over from call to call, and text measurements are cached per
 * canvas.
 */
#include "display/draw/canvas.h"

#include "display/draw/gdi_colour.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace display {

Canvas::Canvas(SurfaceKind kind, int widthPx, int heightPx)
    : kind_(kind), image_(std::max(1, widthPx), std::max(1, heightPx), QImage::Format_RGB32),
      logicalWidth_(std::max(1, widthPx)), logicalHeight_(std::max(1, heightPx)) {
    image_.fill(Qt::white);
    setFont(font_);
}

// The device is not owned and must outlive the canvas or at least the last flush, because the
// destructor still ends an open painter on it. image_ stays null here.
Canvas::Canvas(SurfaceKind kind, QPaintDevice* device, double dpi) : kind_(kind), device_(device), dpi_(dpi) {
    setFont(font_);
}

Canvas::~Canvas() { flush(); }

int Canvas::widthPx() const { return device_ ? device_->width() : logicalWidth_; }
int Canvas::heightPx() const { return device_ ? device_->height() : logicalHeight_; }

void Canvas::resizeTwips(double widthTwips, double heightTwips) {
    // At 96 dpi, 3000 twips give 3000 * 96 / 1440 = 200 pixels.
    resizePixels(static_cast<int>(std::lround(widthTwips * dpi_ / kTwipsPerInch)),
                 static_cast<int>(std::lround(heightTwips * dpi_ / kTwipsPerInch)));
}

void Canvas::resizePixels(int widthPx, int heightPx) {
    if (device_) return;
    widthPx = std::max(1, widthPx);
    heightPx = std::max(1, heightPx);
    // An unchanged size returns early, so in that case the picture keeps its content and is not
    // cleared.
    if (widthPx == logicalWidth_ && heightPx == logicalHeight_) return;
    // The painter is open on the old image, so it has to end before image_ is assigned a new one.
    flush();
    logicalWidth_ = widthPx;
    logicalHeight_ = heightPx;
    image_ = blankImage(widthPx, heightPx);
}

QImage Canvas::blankImage(int widthPx, int heightPx) const {
    // A fractional size is rounded up so that the last drawing pixel is fully held: 101 pixels at
    // ratio 1.25 are 126.25, so 127. Taking off 1e-9 first keeps floating-point noise from adding
    // a column: 100 * 1.1 comes out slightly above 110 and would otherwise become 111.
    QImage image(static_cast<int>(std::ceil(widthPx * ratio_ - 1e-9)),
                 static_cast<int>(std::ceil(heightPx * ratio_ - 1e-9)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio_);
    image.fill(toQColor(backColor_));
    return image;
}

void Canvas::setPixelRatio(double ratio) {
    // Written as a negated test so that a ratio that is not a number is turned away together with
    // zero and negative ones.
    if (device_ || !(ratio > 0) || ratio == ratio_) return;
    flush();
    // This copy shares the old pixels and keeps them alive while image_ is replaced; they are then
    // stretched over the same logical area.
    const QImage old = image_;
    ratio_ = ratio;
    image_ = blankImage(logicalWidth_, logicalHeight_);
    QPainter p(&image_);
    p.drawImage(QRectF(0, 0, logicalWidth_, logicalHeight_), old);
}

void Canvas::setScaleMode(ScaleMode mode) {
    // Switching to User freezes the present extent as the user extent, read before the mode
    // changes. A 200 pixel wide surface in twips becomes 3000 user units wide, so a unit keeps its
    // size for now, but a later resize stretches the units with the surface.
    if (mode == ScaleMode::User) {
        userWidth_ = scaleWidth();
        userHeight_ = scaleHeight();
    }
    scaleMode_ = mode;
}

void Canvas::setUserScale(double w, double h) {
    scaleMode_ = ScaleMode::User;
    userWidth_ = w;
    userHeight_ = h;
}

double Canvas::scaleWidth() const {
    switch (scaleMode_) {
        case ScaleMode::User: return userWidth_;
        case ScaleMode::Pixels: return widthPx();
        case ScaleMode::Twips: return widthPx() * kTwipsPerInch / dpi_;
        case ScaleMode::Inches: return widthPx() / dpi_;
    }
    return widthPx();
}

double Canvas::scaleHeight() const {
    switch (scaleMode_) {
        case ScaleMode::User: return userHeight_;
        case ScaleMode::Pixels: return heightPx();
        case ScaleMode::Twips: return heightPx() * kTwipsPerInch / dpi_;
        case ScaleMode::Inches: return heightPx() / dpi_;
    }
    return heightPx();
}

double Canvas::pxPerUnitX() const {
    switch (scaleMode_) {
        // A zero extent counts as one pixel per unit, which also keeps fromPxX from dividing by
        // zero.
        case ScaleMode::User: return userWidth_ != 0 ? widthPx() / userWidth_ : 1.0;
        case ScaleMode::Pixels: return 1.0;
        case ScaleMode::Twips: return dpi_ / kTwipsPerInch;
        case ScaleMode::Inches: return dpi_;
    }
    return 1.0;
}

double Canvas::pxPerUnitY() const {
    switch (scaleMode_) {
        case ScaleMode::User: return userHeight_ != 0 ? heightPx() / userHeight_ : 1.0;
        case ScaleMode::Pixels: return 1.0;
        case ScaleMode::Twips: return dpi_ / kTwipsPerInch;
        case ScaleMode::Inches: return dpi_;
    }
    return 1.0;
}

// Because it clears through cls, this also sends the cursor back to the origin. On a printer cls
// does nothing, so there only the colour is stored.
void Canvas::setBackColor(int32_t colour) {
    backColor_ = colour;
    cls();
}

// Looks the lower-cased name up in a fixed table and takes the first listed face that is
// installed: "Arial" on a system with only Liberation Sans gives "Liberation Sans". The table's
// keys must therefore be in lower case.
QString Canvas::installedFace(const QString& family) {
    // The faces with a Windows face's metrics, most alike first; DejaVu Sans and Noto Sans
    // last, as Latin faces that are at least not a wide one of another script.
    static const QHash<QString, QStringList> kAlike = {
        {QStringLiteral("arial"),
         {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
          QStringLiteral("Albany AMT"), QStringLiteral("Nimbus Sans"), QStringLiteral("Nimbus Sans L"),
          QStringLiteral("Helvetica"), QStringLiteral("TeX Gyre Heros"), QStringLiteral("FreeSans"),
          QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}},
        {QStringLiteral("times new roman"),
         {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
          QStringLiteral("Thorndale AMT"), QStringLiteral("Nimbus Roman"),
          QStringLiteral("Nimbus Roman No9 L"), QStringLiteral("Times"), QStringLiteral("TeX Gyre Termes"),
          QStringLiteral("FreeSerif"), QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif")}},
        {QStringLiteral("courier new"),
         {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
          QStringLiteral("Cumberland AMT"), QStringLiteral("Nimbus Mono PS"), QStringLiteral("Nimbus Mono L"),
          QStringLiteral("Courier"), QStringLiteral("TeX Gyre Cursor"), QStringLiteral("FreeMono"),
          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono")}},
    };
    // The mutex guards found, which all canvases share. An answer is kept for the life of the
    // process, even when no candidate was installed, so a font added later is not noticed for a
    // name already asked for.
    static std::mutex mutex;
    static QHash<QString, QString> found;
    const QString key = family.toLower();
    const auto alike = kAlike.constFind(key);
    if (alike == kAlike.constEnd()) return family;
    std::lock_guard lock(mutex);
    if (const auto it = found.constFind(key); it != found.constEnd()) return *it;
    QString face = family;
    for (const QString& candidate : *alike)
        if (QFontDatabase::hasFamily(candidate)) {
            face = candidate;
            break;
        }
    found.insert(key, face);
    return face;
}

QFont Canvas::qfont(const FontSpec& spec) const {
    QFont f(installedFace(spec.name.isEmpty() ? QStringLiteral("Arial") : spec.name));
    // Points become pixels by the canvas's own dpi: 8.25 points at 96 dpi are 11 pixels. Setting a
    // pixel size keeps Qt from applying a screen resolution of its own.
    const double px = spec.size * dpi_ / 72.0;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void Canvas::setFont(const FontSpec& font) {
    // The constructors pass font_ itself, so equality alone would skip the first set-up. A QFont
    // sized in points reports a pixel size of -1, which lets that first call through.
    if (font == font_ && qfont_.pixelSize() > 0) return;
    font_ = font;
    qfont_ = qfont(font_);
    // The default font gives "Arial|8.25--|". Seventeen digits tell any two different sizes apart,
    // so they cannot share cached measurements.
    fontKey_ = font_.name + QChar(u'|') + QString::number(font_.size, 'g', 17) + QChar(font_.bold ? u'b' : u'-') +
               QChar(font_.italic ? u'i' : u'-') + QChar(u'|');
    if (painter_) painter_->setFont(qfont_);
}

// Opens the painter on first use and again after each flush. A new painter has Qt's default pen
// and brush; only the font and the hints are put back here, so each drawing method sets the pen or
// brush it needs itself.
QPainter& Canvas::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        painter_->begin(device_ ? device_ : static_cast<QPaintDevice*>(&image_));
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, false);
        painter_->setFont(qfont_);
    }
    return *painter_;
}

bool Canvas::beginPaint() {
    // With a painter already open, its state is the answer and nothing is begun again.
    if (painter_) return painter_->isActive();
    QPaintDevice* device = device_ ? device_ : static_cast<QPaintDevice*>(&image_);
    if (device_ == nullptr && image_.isNull()) return false;
    // The new painter stays local until begin succeeds, so after a failure painter_ is still empty
    // and a later call can try again.
    auto p = std::make_unique<QPainter>();
    if (!p->begin(device)) return false;
    painter_ = std::move(p);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    painter_->setFont(qfont_);
    return true;
}

// Calling it with no painter open is harmless, and the next drawing call opens a new one through
// painter().
void Canvas::flush() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

// The reference is to the live image, which later drawing changes. A caller that needs a fixed
// state takes a copy; the copy shares the buffer until prepareDirect or a new painter separates
// the two.
const QImage& Canvas::image() {
    flush();
    return image_;
}

void Canvas::refresh() {
    if (refreshHook_) refreshHook_();
}

QPointF Canvas::toPx(double x, double y) const { return {x * pxPerUnitX(), y * pxPerUnitY()}; }

void Canvas::applyPen(int32_t colour, int width, int style) {
    QPen pen(toQColor(colour));
    pen.setWidth(std::max(1, width));
    if (ratio_ != 1.0) {
        // The width is scaled here by hand, so a one pixel pen at ratio 1.5 becomes lround(1.5) =
        // 2 image pixels. The pen must then be cosmetic, or the painter's own scaling for the
        // pixel ratio would widen it a second time.
        pen.setWidth(std::max(1, static_cast<int>(std::lround(std::max(1, width) * ratio_))));
        pen.setCosmetic(true);
    }
    // The cap goes by the unscaled width, so a thin line keeps its square ends at every ratio.
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::SquareCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setStyle(style == 1 ? Qt::DashLine : style == 2 ? Qt::DotLine : Qt::SolidLine);
    painter().setPen(pen);
}

void Canvas::cls() {
    // On a printer nothing happens at all: the cursor is not reset either.
    if (isPrinter()) return;
    QPainter& p = painter();
    // Source mode overwrites pixels instead of blending; the normal mode is restored below for the
    // calls that follow.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The area is taken from the image, not the logical size, because of the rounding up in
    // blankImage: 101 pixels at 1.25 are 127 image pixels, or 101.6 drawing pixels, and a fill of
    // 101 would miss part of the last column.
    if (ratio_ != 1.0)
        p.fillRect(QRectF(0, 0, image_.width() / ratio_, image_.height() / ratio_), toQColor(backColor_));
    else
        p.fillRect(QRect(0, 0, widthPx(), heightPx()), toQColor(backColor_));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    currentX = 0;
    currentY = 0;
}

void Canvas::line(double x1, double y1, double x2, double y2, int32_t colour) {
    applyPen(colour, drawWidth, drawStyle);
    QPainter& p = painter();
    const QPointF a = toPx(x1, y1);
    const QPointF b = toPx(x2, y2);
    p.drawLine(QLineF(a, b));
    currentX = x2;
    currentY = y2;
}

void Canvas::lines(const std::vector<std::array<double, 4>>& ends, int32_t colour) {
    if (ends.empty()) return;
    // Wide or patterned pens, scaled pictures and outside devices go through line() one by one,
    // which also moves the cursor.
    if (!directPixels() || drawWidth > 1 || drawStyle != 0) {
        for (const auto& e : ends) line(e[0], e[1], e[2], e[3], colour);
        return;
    }
    // A solid pen one pixel wide is stroked line by line whether the lines come one to a call or
    // all in one; the calls' own cost is what one call saves (thousands for a page's column).
    applyPen(colour, drawWidth, drawStyle);
    // linesPx_ is a member so that its memory is reused from one batch to the next.
    linesPx_.clear();
    linesPx_.reserve(ends.size());
    for (const auto& e : ends) linesPx_.emplace_back(toPx(e[0], e[1]), toPx(e[2], e[3]));
    painter().drawLines(linesPx_.data(), static_cast<int>(linesPx_.size()));
    currentX = ends.back()[2];
    currentY = ends.back()[3];
}

// Orders the corners and rounds each to its pixel. Both ends are inclusive: 30 to 60 twips at 15
// per pixel gives columns 2 to 4, three pixels wide.
bool Canvas::boxPixels(double x1, double y1, double x2, double y2, double pxPerX, double pxPerY, PixelBox& out) {
    const double ax = x1 * pxPerX, ay = y1 * pxPerY, bx = x2 * pxPerX, by = y2 * pxPerY;  // as toPx
    const double l = std::min(ax, bx), r = std::max(ax, bx);
    const double t = std::min(ay, by), bo = std::max(ay, by);
    constexpr double kFar = 1.0e6;
    // The limit of a million pixels keeps the rounded values well within int.
    if (!(l >= -kFar && r <= kFar && t >= -kFar && bo <= kFar)) return false;
    out.left = static_cast<int>(std::lround(l));
    out.top = static_cast<int>(std::lround(t));
    out.right = static_cast<int>(std::lround(r));
    out.bottom = static_cast<int>(std::lround(bo));
    return true;
}

void Canvas::box(double x1, double y1, double x2, double y2, int32_t colour, bool filled) {
    QPointF a = toPx(x1, y1);
    QPointF b = toPx(x2, y2);
    const double l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const double t = std::min(a.y(), b.y()), bo = std::max(a.y(), b.y());
    if (filled) {
        // The filled box covers both corner pixels, as the outline does. On the picture itself it
        // is written straight into the rows: the same pixels as the painter's fill of an opaque
        // colour, without its cost per call (a page's colour column is thousands of thin boxes).
        PixelBox px;
        if (directPixels() && boxPixels(x1, y1, x2, y2, pxPerUnitX(), pxPerUnitY(), px)) {
            // rgb() yields 0xffRRGGBB, which is exactly how a Format_RGB32 pixel is stored, so it
            // can be written as it is. It is set here because boxPixels leaves argb alone.
            px.argb = toQColor(colour).rgb();
            // Clipping is to inclusive bounds, hence the width and height less one here and the +
            // 1 on the end of the fill.
            const int x0 = std::max(px.left, 0), xe = std::min(px.right, image_.width() - 1);
            const int y0 = std::max(px.top, 0), ye = std::min(px.bottom, image_.height() - 1);
            if (x0 <= xe && y0 <= ye) {
                prepareDirect();
                for (int y = y0; y <= ye; ++y) {
                    uint32_t* row = pixelRow(y);
                    std::fill(row + x0, row + xe + 1, px.argb);
                }
            }
        } else {
            const int il = static_cast<int>(std::lround(l)), ir = static_cast<int>(std::lround(r));
            const int it = static_cast<int>(std::lround(t)), ib = static_cast<int>(std::lround(bo));
            // A QRect built from two points contains both of them, so this covers the same pixels
            // as the direct route.
            painter().fillRect(QRect(QPoint(il, it), QPoint(ir, ib)), toQColor(colour));
        }
    } else {
        QPainter& p = painter();
        applyPen(colour, drawWidth, drawStyle);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(l, t), QPointF(r, bo)));
    }
    currentX = x2;
    currentY = y2;
}

void Canvas::fillBoxes(const std::vector<FilledBox>& boxes) {
    if (boxes.empty()) return;
    bool direct = directPixels();
    boxesPx_.clear();
    if (direct) {
        boxesPx_.reserve(boxes.size());
        const double pxPerX = pxPerUnitX(), pxPerY = pxPerUnitY();
        // The colour is converted once and carried along in px; boxPixels changes only the four
        // edges.
        PixelBox px{0, 0, 0, 0, toQColor(boxes.front().colour).rgb()};
        int32_t colour = boxes.front().colour;
        for (const FilledBox& b : boxes) {
            // One box that boxPixels turns down sends the whole batch to the one-by-one route,
            // since the boxes must be drawn in order.
            if (!boxPixels(b.x1, b.y1, b.x2, b.y2, pxPerX, pxPerY, px)) {
                direct = false;
                break;
            }
            if (b.colour != colour) {  // neighbouring steps mostly share their colour
                colour = b.colour;
                px.argb = toQColor(colour).rgb();
            }
            boxesPx_.push_back(px);
        }
    }
    bool fromLeft = false;
    if (direct) {
        const PixelBox& first = boxesPx_.front();
        // The columns are compared before clipping, so boxes starting at different places left of
        // the picture do not count as sharing an edge.
        fromLeft = std::all_of(boxesPx_.begin(), boxesPx_.end(), [&](const PixelBox& p) { return p.left == first.left; });
        const bool fromRight = !fromLeft && std::all_of(boxesPx_.begin(), boxesPx_.end(),
                                                        [&](const PixelBox& p) { return p.right == first.right; });
        direct = fromLeft || fromRight;
    }
    if (!direct) {
        for (const FilledBox& b : boxes) box(b.x1, b.y1, b.x2, b.y2, b.colour, true);
        return;
    }
    // Every box of the batch starts (or ends) at the same column, so what the boxes drawn after a
    // box cover of its row is one run from that column: reach_ keeps, row by row, how far the
    // later boxes reach. An earlier box puts only the pixels beyond that reach.
    const int w = image_.width(), h = image_.height();
    const int edge = fromLeft ? std::max(boxesPx_.front().left, 0) : std::min(boxesPx_.front().right, w - 1);
    // The start value lies one column outside the shared edge and means that nothing in the row is
    // covered yet.
    reach_.assign(static_cast<size_t>(h), fromLeft ? edge - 1 : edge + 1);
    // This comes before bits(), so that the pointer fetched once for all the rows stays valid
    // through the loops.
    prepareDirect();
    uchar* const bits = image_.bits();
    const qsizetype bytesPerLine = image_.bytesPerLine();
    // Goes from the last box to the first. With left column 0 and right columns 10 then 6 in one
    // row, the later box fills 0 to 6 and sets reach to 6; the earlier one then fills only 7 to
    // 10. The result is the same as painting them in order.
    for (auto it = boxesPx_.rbegin(); it != boxesPx_.rend(); ++it) {
        const int x0 = std::max(it->left, 0), xe = std::min(it->right, w - 1);
        const int y0 = std::max(it->top, 0), ye = std::min(it->bottom, h - 1);
        if (x0 > xe) continue;
        for (int y = y0; y <= ye; ++y) {
            int& reach = reach_[static_cast<size_t>(y)];
            uint32_t* row = reinterpret_cast<uint32_t*>(bits + y * bytesPerLine);
            if (fromLeft) {
                if (xe <= reach) continue;
                std::fill(row + std::max(x0, reach + 1), row + xe + 1, it->argb);
                reach = xe;
            } else {
                // The mirror case: with right column 9 and left columns 2 then 5, the later box
                // fills 5 to 9 and the earlier one only 2 to 4.
                if (x0 >= reach) continue;
                std::fill(row + x0, row + std::min(xe, reach - 1) + 1, it->argb);
                reach = x0;
            }
        }
    }
    currentX = boxes.back().x2;
    currentY = boxes.back().y2;
}

// A thin point lands on the pixel that contains it, by rounding down, while box corners round to
// the nearest: 44 twips is 2.93 pixels, so pixel 2 here but 3 for a box. A wider pen gives a disc
// of that diameter centred on the exact place.
void Canvas::pset(double x, double y) {
    QPainter& p = painter();
    const QPointF c = toPx(x, y);
    if (drawWidth <= 1 && ratio_ != 1.0) {
        p.fillRect(QRectF(std::floor(c.x()), std::floor(c.y()), 1, 1), toQColor(foreColor));
    } else if (drawWidth <= 1) {
        p.setPen(QPen(toQColor(foreColor), 1));
        p.drawPoint(QPoint(static_cast<int>(std::floor(c.x())), static_cast<int>(std::floor(c.y()))));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(foreColor));
        const double r = drawWidth / 2.0;
        p.drawEllipse(c, r, r);
        p.setBrush(Qt::NoBrush);
    }
    currentX = x;
    currentY = y;
}

namespace {
// Texts measured in one font are kept up to this many before the lists start again.
constexpr qsizetype kMeasuredTexts = 4096;
}  // namespace

// Returns device pixels, not scale units, so a cached width stays right when the scale mode
// changes; callers convert it. When the list is full it is emptied as a whole rather than entry by
// entry.
double Canvas::advancePx(const QString& text) const {
    const QString key = fontKey_ + text;
    if (const auto it = advances_.constFind(key); it != advances_.constEnd()) return *it;
    if (advances_.size() >= kMeasuredTexts) advances_.clear();
    const double w = QFontMetricsF(qfont_).horizontalAdvance(text);
    advances_.insert(key, w);
    return w;
}

QRectF Canvas::tightPx(const QString& text) const {
    const QString key = fontKey_ + text;
    if (const auto it = tightRects_.constFind(key); it != tightRects_.constEnd()) return *it;
    if (tightRects_.size() >= kMeasuredTexts) tightRects_.clear();
    const QRectF r = QFontMetricsF(qfont_).tightBoundingRect(text);
    tightRects_.insert(key, r);
    return r;
}

double Canvas::textWidth(const QString& text) const {
    return fromPxX(advancePx(text));
}

// This is the font's line height, the same for every text, and equals the step print makes at a
// line end.
double Canvas::textHeight() const { return fromPxY(QFontMetricsF(qfont_).height()); }

Canvas::Ink Canvas::textInk(const QString& text) const {
    const QFontMetricsF fm(qfont_);
    if (text.isEmpty()) return {};
    // The rectangle is relative to the baseline, with negative values above it, so the ascent is
    // added to measure from the top of the line. With an ascent of 10 and ink from -8 to 0, the
    // result is rows 1 to 11 including the spare pixel.
    const QRectF r = tightPx(text);
    // A pixel either way: the glyphs are drawn without smoothing onto whole pixels.
    return {fromPxY(std::max(0.0, fm.ascent() + r.top() - 1)), fromPxY(fm.ascent() + r.bottom() + 1),
            fromPxX(r.left() - 1), fromPxX(r.right() + 1)};
}

// The cursor marks the top of the line while drawText wants the baseline, so the ascent is added
// wherever the text is placed.
void Canvas::print(const QString& text, bool lineEnd) {
    QPainter& p = painter();
    p.setPen(toQColor(foreColor));
    const QFontMetricsF fm(qfont_);
    const QPointF at = toPx(currentX, currentY);
    if (!text.isEmpty() && textsOn) p.drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
    // Texts are listed even with textsOn off, which allows a layout to be gathered without drawing
    // it. Texts of blanks only are left out.
    if (printedTexts && !text.trimmed().isEmpty())
        printedTexts->push_back({text, qfont_, QPointF(at.x(), at.y() + fm.ascent()),
                                 fm.tightBoundingRect(text).translated(at.x(), at.y() + fm.ascent()).toAlignedRect()});
    if (lineEnd) {
        currentX = 0;
        currentY += fromPxY(fm.height());
    } else {
        currentX += fromPxX(advancePx(text));
    }
}

void Canvas::printRotated(const QString& text, int escapementTenths, int logfontHeightPx) {
    QPainter& p = painter();
    QFont f = qfont_;
    // The sign of the height is dropped: 12 and -12 both give a 12 pixel font.
    f.setPixelSize(std::max(1, std::abs(logfontHeightPx)));
    p.save();
    p.setFont(f);
    p.setPen(toQColor(foreColor));
    const QPointF at = toPx(currentX, currentY);
    // Moving to the cursor before rotating makes the cursor the pivot. Qt turns clockwise for
    // positive angles, hence the minus sign: 900 tenths become -90 degrees and the text runs
    // upwards.
    p.translate(at);
    p.rotate(-escapementTenths / 10.0);
    p.drawText(QPointF(0, QFontMetricsF(f).ascent()), text);
    p.restore();
    // The cursor moves as after a line end in print, by the height of the unrotated line and
    // whatever the angle.
    currentX = 0;
    currentY += fromPxY(QFontMetricsF(f).height());
}

// A missing width or height falls back to the picture's own pixel count, taken as pixels of the
// surface and not as scale units.
void Canvas::paintPicture(const QImage& picture, double x, double y, std::optional<double> width,
                          std::optional<double> height) {
    const QPointF at = toPx(x, y);
    const double w = width ? toPxX(*width) : picture.width();
    const double h = height ? toPxY(*height) : picture.height();
    painter().drawImage(QRectF(at.x(), at.y(), w, h), picture);
}

void Canvas::fillAlphaPx(double left, double top, double right, double bottom, int32_t colour, int alpha) {
    QColor c = toQColor(colour);
    c.setAlpha(std::clamp(alpha, 0, 255));
    QPainter& p = painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(QRectF(QPointF(std::min(left, right), std::min(top, bottom)),
                      QPointF(std::max(left, right), std::max(top, bottom))),
               c);
}

// The outline is solid whatever drawStyle says, and any fillStyle other than 0 leaves the inside
// untouched. The cursor does not move.
void Canvas::polygonPx(const QPoint* points, int count) {
    QPainter& p = painter();
    applyPen(foreColor, drawWidth, 0);
    if (fillStyle == 0)
        p.setBrush(toQColor(fillColor));
    else
        p.setBrush(Qt::NoBrush);
    p.drawPolygon(points, count);
}

void Canvas::polylinePx(const QPoint* points, int count) {
    if (directPixels() && drawWidth <= 1 && drawStyle == 0) {
        prepareDirect();
        const uint32_t argb = toQColor(foreColor).rgb();
        // Each pair of neighbouring points is one edge, so fewer than two points draw nothing.
        // Shared corners are written twice, which does no harm with an opaque colour.
        for (int i = 0; i + 1 < count; ++i)
            edgeRuns(points[i], points[i + 1], [&](int y, int x0, int x1) { spanPx(y, x0, x1, argb); });
        return;
    }
    applyPen(foreColor, drawWidth, drawStyle);
    painter().drawPolyline(points, count);
}

void Canvas::prepareDirect() {
    // Direct writes go to the same buffer the painter draws into; a shared picture is first made
    // the canvas's own (ending the painter, which would otherwise keep the old buffer).
    if (!image_.isDetached()) {
        flush();
        image_.detach();
    }
}

uint32_t* Canvas::pixelRow(int y) { return reinterpret_cast<uint32_t*>(image_.scanLine(y)); }

// Both ends are inclusive and may lie outside the picture: the span is cut to the row, and rows
// outside or spans with nothing left are dropped.
void Canvas::spanPx(int y, double x0, double x1, uint32_t argb) {
    if (y < 0 || y >= image_.height()) return;
    const int w = image_.width();
    int a = static_cast<int>(std::max(0.0, x0));
    int b = static_cast<int>(std::min(static_cast<double>(w - 1), x1));
    if (a > b) return;
    uint32_t* row = pixelRow(y);
    std::fill(row + a, row + b + 1, argb);
}

// For each row y, takes the part of the line between y - 0.5 and y + 0.5, cut at the end points,
// and passes on the columns it crosses. From (0,0) to (10,2) the runs are 0 to 2, 2 to 8 and 8 to
// 10, so neighbouring rows touch and the line has no gaps.
template <typename Span>
void Canvas::edgeRuns(QPoint a, QPoint b, Span&& span) const {
    const int h = device_ ? device_->height() : image_.height();
    const int w = device_ ? device_->width() : image_.width();
    // A level edge is a single run, and handling it first keeps the slope below from dividing by
    // zero.
    if (a.y() == b.y()) {
        if (a.y() >= 0 && a.y() < h) span(a.y(), std::min(a.x(), b.x()), std::max(a.x(), b.x()));
        return;
    }
    if (a.y() > b.y()) std::swap(a, b);
    const double slope = static_cast<double>(b.x() - a.x()) / (b.y() - a.y());
    const int y0 = std::max(a.y(), 0), y1 = std::min(b.y(), h - 1);
    for (int y = y0; y <= y1; ++y) {
        const double lo = std::max(y - 0.5, static_cast<double>(a.y()));
        const double hi = std::min(y + 0.5, static_cast<double>(b.y()));
        double xa = a.x() + (lo - a.y()) * slope;
        double xb = a.x() + (hi - a.y()) * slope;
        if (xa > xb) std::swap(xa, xb);
        // Clamping to -1 and the width bounds the value before it becomes an int. Anything beyond
        // a side collapses to the column just outside, which spanPx then cuts off.
        const int ia = static_cast<int>(std::nearbyint(std::clamp(xa, -1.0, static_cast<double>(w))));
        const int ib = static_cast<int>(std::nearbyint(std::clamp(xb, -1.0, static_cast<double>(w))));
        span(y, ia, ib);
    }
}

void Canvas::fillRowConvexPx(const QPoint* points, int count) {
    if (!directPixels() || count < 2) {
        // polygonPx reads the canvas's attributes, so they are changed for this call and put back
        // on return. The outline takes the fill colour to match the direct route.
        const SavedAttributes saved(*this);
        foreColor = fillColor;
        drawWidth = 1;
        fillStyle = 0;
        polygonPx(points, count);
        return;
    }
    int ymin = points[0].y(), ymax = points[0].y();
    for (int i = 1; i < count; ++i) {
        ymin = std::min(ymin, points[i].y());
        ymax = std::max(ymax, points[i].y());
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, image_.height() - 1);
    if (ymin > ymax) return;
    prepareDirect();
    const int rows = ymax - ymin + 1;
    // These opposite extremes mark a row no edge has reached; its minimum stays above its maximum
    // and the row is skipped at the end.
    runMin_.assign(static_cast<size_t>(rows), std::numeric_limits<int>::max());
    runMax_.assign(static_cast<size_t>(rows), std::numeric_limits<int>::min());
    for (int i = 0; i < count; ++i) {
        // The remainder joins the last point back to the first, closing the outline.
        edgeRuns(points[i], points[(i + 1) % count], [&](int y, int x0, int x1) {
            if (y < ymin || y > ymax) return;
            const size_t r = static_cast<size_t>(y - ymin);
            runMin_[r] = std::min(runMin_[r], x0);
            runMax_[r] = std::max(runMax_[r], x1);
        });
    }
    const uint32_t argb = toQColor(fillColor).rgb();
    // Each row is filled from its lowest to its highest column, which is why a row may meet the
    // shape in one run only: edges at 3 to 5 and 9 to 12 fill all of 3 to 12, including any notch
    // between them.
    for (int r = 0; r < rows; ++r)
        if (runMin_[static_cast<size_t>(r)] <= runMax_[static_cast<size_t>(r)])
            spanPx(ymin + r, runMin_[static_cast<size_t>(r)], runMax_[static_cast<size_t>(r)], argb);
}

}  // namespace display
