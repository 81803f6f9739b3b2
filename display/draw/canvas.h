#pragma once
// The drawing target: one surface with the drawing model every plot of the
// program uses (scale units, fore and fill colour, fill style, pen width and
// style, a text cursor and a font), drawn with QPainter.
//
// Two back-ends share this class: an image owned by the canvas (screen plot
// pictures, which a widget shows, the preview page and the JPG page picture),
// or an outside paint device such as a printer. Screen-like surfaces use the
// fixed 15 twips per pixel (96 pixels per inch) whatever the screen's dpi, so
// one drawing comes out the same on every machine; a printer uses its own dpi.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace display {

enum class SurfaceKind {
    Picture,      // a picture box or form plot area on screen
    PreviewForm,  // the page preview window
    PagePicture,  // the off-screen page picture (JPG image)
    Printer,      // a printer page (outside paint device)
};

// Coordinate unit of the surface.
enum class ScaleMode { User = 0, Twips = 1, Pixels = 3, Inches = 5 };

inline constexpr double kTwipsPerPixel = 15.0;
inline constexpr double kTwipsPerInch = 1440.0;

class Canvas {
public:
    // Image-backed surface of the given size in pixels (white, twips scale).
    Canvas(SurfaceKind kind, int widthPx, int heightPx);
    // Surface on an outside device (printer). dpi is the device's resolution.
    Canvas(SurfaceKind kind, QPaintDevice* device, double dpi);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SurfaceKind kind() const { return kind_; }
    bool isPrinter() const { return kind_ == SurfaceKind::Printer; }
    bool ownsImage() const { return device_ == nullptr; }

    // Device resolution: pixels per inch (96 on screen-like surfaces).
    double dpi() const { return dpi_; }
    int widthPx() const;
    int heightPx() const;
    // Outer size in twips (Width, Height). Resizing is possible on image-backed surfaces only;
    // it clears the picture to the back colour.
    double widthTwips() const { return widthPx() * kTwipsPerInch / dpi_; }
    double heightTwips() const { return heightPx() * kTwipsPerInch / dpi_; }
    void resizeTwips(double widthTwips, double heightTwips);
    void resizePixels(int widthPx, int heightPx);

    // Screen pictures on a scaled screen (125 %, 150 %, 200 %): the picture holds ratio image pixels
    // per pixel of the drawing (QImage::devicePixelRatio), so that lines, fills and texts are drawn
    // at the screen's own resolution while every size and place of the drawing stays in pixels of
    // the unscaled screen (widthPx(), the twips scale, text metrics). A pen of n pixels is drawn
    // n x ratio image pixels wide, rounded, so that every line of one width is alike. Pages and the
    // page pictures stay at ratio 1. Keeps the picture, rescaled.
    double pixelRatio() const { return ratio_; }
    void setPixelRatio(double ratio);

    // Coordinate system.
    ScaleMode scaleMode() const { return scaleMode_; }
    void setScaleMode(ScaleMode mode);
    // User-defined scale with the origin at the top left: the drawing area is w x h units.
    void setUserScale(double scaleWidth, double scaleHeight);
    double scaleWidth() const;
    double scaleHeight() const;
    // Length conversions between the surface's unit and device pixels (scaleX/scaleY).
    double pxPerUnitX() const;
    double pxPerUnitY() const;
    double toPxX(double units) const { return units * pxPerUnitX(); }
    double toPxY(double units) const { return units * pxPerUnitY(); }
    double fromPxX(double px) const { return px / pxPerUnitX(); }
    double fromPxY(double px) const { return px / pxPerUnitY(); }
    // Inches to pixels on this surface.
    double inchesToPx(double inches) const { return inches * dpi_; }

    // Drawing attributes (GDI colour integers).
    int32_t foreColor = 0;
    int32_t fillColor = 0;
    int fillStyle = 1;  // 0 solid, 1 transparent
    int drawWidth = 1;  // pixels
    int drawStyle = 0;  // 0 solid, 1 dash, 2 dot
    int32_t backColor() const { return backColor_; }
    void setBackColor(int32_t colour);  // also clears, as a picture box does
    // The back colour for the next clear or resize, leaving the picture as it is (for a caller
    // that clears it next anyway: a page is megabytes).
    void setBackColorOnly(int32_t colour) { backColor_ = colour; }
    double currentX = 0;
    double currentY = 0;
    bool autoRedraw = true;

    struct FontSpec {
        QString name = QStringLiteral("Arial");
        double size = 8.25;  // points
        bool bold = false;
        bool italic = false;
        bool operator==(const FontSpec&) const = default;
    };
    const FontSpec& font() const { return font_; }
    // The face a text asks for by its Windows name ("Arial", "Times New Roman", "Courier New"),
    // as the installed face of the same metrics, named by its own name: asked for a face it
    // lacks, the font configuration answers by the user's language (under Japanese a wide CJK
    // face for "Arial"), and plots and pages would change with the language they are made in.
    // Other names are kept; so is a name when no alike face is installed.
    static QString installedFace(const QString& family);
    void setFont(const FontSpec& font);

    // Operations in the surface's units.
    void cls();
    void line(double x1, double y1, double x2, double y2, int32_t colour);
    // The lines one after the other as line() draws each, x1 y1 x2 y2 for each in the surface's
    // units; the cursor ends at the last one's end. A thin solid pen on the picture strokes them all
    // in one call (the same pixels: each line is stroked on its own).
    void lines(const std::vector<std::array<double, 4>>& ends, int32_t colour);
    void box(double x1, double y1, double x2, double y2, int32_t colour, bool filled);
    // Filled boxes one after the other, each as box(x1, y1, x2, y2, colour, true) draws it; the
    // cursor ends at the last one's second corner. On the picture itself, boxes that all share
    // their left (or all their right) pixel column are written from the last to the first, each
    // pixel once: what a later box covers is left out of an earlier one.
    struct FilledBox {
        double x1, y1, x2, y2;
        int32_t colour;
    };
    void fillBoxes(const std::vector<FilledBox>& boxes);
    void pset(double x, double y);
    // Prints at (currentX, currentY), the top of the text line; with a line end the cursor moves
    // to the left edge of the next line, otherwise right of the text.
    void print(const QString& text, bool lineEnd);
    double textWidth(const QString& text) const;
    double textHeight() const;
    void paintPicture(const QImage& picture, double x, double y, std::optional<double> width,
                      std::optional<double> height);
    // A font rotated by the given angle (tenths of a degree, counter-clockwise) for the next
    // print only; pixel height as a GDI LOGFONT height (negative: character height).
    void printRotated(const QString& text, int escapementTenths, int logfontHeightPx);

    // Direct device-pixel calls (the GDI polygon and polyline of the plotters): the outline is
    // drawn in foreColor with drawWidth, the inside in fillColor when fillStyle is 0.
    void polygonPx(const QPoint* points, int count);
    void polylinePx(const QPoint* points, int count);
    // Solid polygon in fillColor, outline included, whose every pixel row meets it in one run (the
    // plotters' slices between an edge and a curve). Written straight into the picture's pixels;
    // on an outside device it is an ordinary polygon.
    void fillRowConvexPx(const QPoint* points, int count);

    // Translucent fill of a rectangle given in device pixels: colour blended over what is drawn
    // with alpha 0 (clear) to 255 (opaque). Image and outside devices alike.
    void fillAlphaPx(double left, double top, double right, double bottom, int32_t colour, int alpha);

    // The picture (image-backed surfaces). Finishes pending drawing first.
    const QImage& image();
    // Refresh: tells a showing widget to repaint.
    void refresh();
    void setRefreshHook(std::function<void()> hook) { refreshHook_ = std::move(hook); }

    // Where a text in the current font puts ink, measured down from the top of its line (where
    // print starts it): its first and its last row, in target units.
    struct Ink {
        double top = 0, bottom = 0;
        double left = 0, right = 0;  // measured from where print starts it
    };
    Ink textInk(const QString& text) const;

    // Every text print puts where its glyphs' ink lies (device pixels) into the list while one is
    // set; with texts off nothing of a print is drawn (the cursor still moves). For checking a
    // page's layout: where its texts are and what else is drawn under them.
    struct PrintedText {
        QString text;
        QFont font;
        QPointF baseline;  // where the text starts on its baseline
        QRect ink;         // the glyphs' outline box, rounded outwards
    };
    std::vector<PrintedText>* printedTexts = nullptr;
    bool textsOn = true;

    // Ends the painter, e.g. before the device is handed to someone else.
    void flush();
    // Starts painting on the surface now; false when its device cannot be painted on (a printer
    // that cannot be started), and then nothing is left open.
    bool beginPaint();

private:
    QPainter& painter();
    void applyPen(int32_t colour, int width, int style);
    QPointF toPx(double x, double y) const;
    QFont qfont(const FontSpec& spec) const;
    // Direct pixel access to the owned picture (for one-pixel solid drawing).
    bool directPixels() const { return device_ == nullptr && ratio_ == 1.0; }
    QImage blankImage(int widthPx, int heightPx) const;
    uint32_t* pixelRow(int y);
    void prepareDirect();
    void spanPx(int y, double x0, double x1, uint32_t argb);
    // Pixel runs of a one-pixel line, row by row, clipped to the picture.
    template <typename Span>
    void edgeRuns(QPoint a, QPoint b, Span&& span) const;

    SurfaceKind kind_;
    QPaintDevice* device_ = nullptr;
    double dpi_ = 96.0;
    QImage image_;
    double ratio_ = 1.0;
    int logicalWidth_ = 1, logicalHeight_ = 1;
    std::unique_ptr<QPainter> painter_;
    ScaleMode scaleMode_ = ScaleMode::Twips;
    double userWidth_ = 1.0;
    double userHeight_ = 1.0;
    int32_t backColor_ = 0xFFFFFF;
    FontSpec font_;
    QFont qfont_;
    std::function<void()> refreshHook_;
    std::vector<int> runMin_, runMax_;
    std::vector<QLineF> linesPx_;
    // Widths and ink boxes of texts in the current font (device pixels), measured once: a page
    // measures its labels several times over, and the same labels page after page.
    double advancePx(const QString& text) const;
    QRectF tightPx(const QString& text) const;
    QString fontKey_;  // the current font's name, size and style, before each text of the lists
    mutable QHash<QString, double> advances_;
    mutable QHash<QString, QRectF> tightRects_;
    struct PixelBox {
        int left, top, right, bottom;  // inclusive, device pixels
        uint32_t argb;
    };
    // The pixels a filled box covers (both corners included; its colour is left as it was), at
    // the given pixels per unit; false when a corner lies too far off or is no number, for the
    // painter to settle.
    static bool boxPixels(double x1, double y1, double x2, double y2, double pxPerX, double pxPerY, PixelBox& out);
    std::vector<PixelBox> boxesPx_;
    std::vector<int> reach_;
};

// Rounds a device-pixel coordinate (halves to even), keeping far-away values within the device's
// coordinate range; a value that is no number (a damaged table or sample) lands on 0.
inline int devicePixel(double v) {
    if (!(v == v)) v = 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e6, 1.0e6)));
}

// Keeps a surface's drawing attributes (fore and fill colour, fill style, pen width and style)
// and puts them back when it goes out of scope.
class SavedAttributes {
public:
    explicit SavedAttributes(Canvas& c)
        : c_(c), fore_(c.foreColor), fill_(c.fillColor), fillStyle_(c.fillStyle), width_(c.drawWidth),
          style_(c.drawStyle) {}
    ~SavedAttributes() {
        c_.foreColor = fore_;
        c_.fillColor = fill_;
        c_.fillStyle = fillStyle_;
        c_.drawWidth = width_;
        c_.drawStyle = style_;
    }
    SavedAttributes(const SavedAttributes&) = delete;
    SavedAttributes& operator=(const SavedAttributes&) = delete;

private:
    Canvas& c_;
    int32_t fore_, fill_;
    int fillStyle_, width_, style_;
};

}  // namespace display
