#pragma once
// The drawing layer: one current target and the state every drawing applies
// (page origin, inverse colours, page size, the two depth clips), the target
// set-up for screen plots, page surfaces and the printed page, and the drawing
// primitives. Every plot, printed page, page image and preview draws through it.
#include "display/draw/canvas.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace core {
class Settings;
}

namespace display {

// What the print job needs of the printing side (the output subsystem provides it).
class PrinterHost {
public:
    virtual ~PrinterHost() = default;
    // The system print dialog; true when the user confirmed (the chosen printer becomes current).
    virtual bool showPrinter(bool landscape) = 0;
    // Makes the system default printer current; false when there is none.
    virtual bool useDefaultPrinter() = 0;
    // Device name of the current printer ("" when none).
    virtual std::string deviceName() const = 0;
    // The printer page surface (inches).
    virtual Canvas& printerCanvas() = 0;
    virtual void setOrientation(int orientation) = 0;  // 1 portrait, 2 landscape
    virtual void setPaperLetter() = 0;
    virtual void endDoc() = 0;
    // The name under which the print system lists the next job (a printer that prints to
    // files names the file after it).
    virtual void setJobName(const std::string& /*name*/) {}
};

class DrawLayer {
public:
    explicit DrawLayer(const core::Settings* settings = nullptr) : settings_(settings) {}

    // Module state.
    Canvas* gTarget = nullptr;
    float gOriginX = 0;
    float gOriginY = 0;
    bool gInverseColors = false;
    float gTargetWidth = 0;
    float gTargetHeight = 0;
    bool gPlotMaxFixed1 = false;
    float gPlotMax1 = 0;
    bool gPlotMaxFixed2 = false;
    float gPlotMax2 = 0;
    bool gPagePanel = false;

    // Target selection and page preparation.
    void SetTarget(Canvas& surface) { gTarget = &surface; }
    void SetTargetAndClear(Canvas& surface);
    void SetTargetForm(Canvas& form, bool keep);
    void ClearTarget();
    void SetInverseColors(bool flag) { gInverseColors = flag; }
    // Preview page of 1000 twips per page inch.
    void PrepareTargetForm(Canvas& form, bool& landscape, float& longSide, float& shortSide);
    // Page picture of 2500 twips per page inch (the JPG image).
    void PreparePictureTarget(Canvas& picture, bool& landscape, float& longSide, float& shortSide, bool keep);
    // False when the dialog was cancelled, there is no default printer, or the chosen printer
    // could not be started (then printerNotStarted is set and nothing was sent to it).
    bool BeginPrintJob(PrinterHost& host, bool& landscape, bool useDefaultPrinter, float& longSide,
                       float& shortSide);
    bool printerNotStarted = false;
    void EndPrintJob(PrinterHost& host) { host.endDoc(); }
    void SetPlotMaxFixed1(bool flag, float depth) {
        gPlotMaxFixed1 = flag;
        gPlotMax1 = depth;
    }
    void SetPlotMaxFixed2(bool flag, float depth) {
        gPlotMaxFixed2 = flag;
        gPlotMax2 = depth;
    }

    // Primitives. Coordinates are page coordinates; the origin is added here.
    // The diagonal watermark text.
    void DrawText(const std::string& text, float x, float y, std::string& fontName, int32_t& size,
                  int32_t colour);
    // All other text. text is consumed by wrapping and shortened by truncation.
    void DrawTextBlock(std::string& text, float x, float y, std::string& fontName, int32_t size, bool bold,
                       bool italic, float maxWidth, bool wrap, int32_t maxLines, bool rightAlign, int32_t colour);
    // Convenience form for labels (copies its arguments).
    void DrawLabel(const std::string& text, float x, float y, int32_t size, bool rightAlign = false,
                   int32_t colour = 0, bool bold = false);
    // Width of a label and the height of its line (the font's ascent plus descent) as DrawLabel
    // prints them on the current target, in target units; 0 without a target.
    float LabelWidth(const std::string& text, int32_t size, bool bold = false);
    float LabelHeight(int32_t size, bool bold = false);
    // Where a text printed by DrawTextBlock (default font) at y puts ink: its first and last row as
    // distances below y, in target units; {0, 0} without a target or text.
    struct LabelInk {
        float top = 0, bottom = 0;
        float left = 0, right = 0;  // from the x it is printed at
    };
    // The size of one device pixel of the current target, in target units (0 without a target).
    float PixelWidth() const;
    LabelInk InkOf(const std::string& text, int32_t size, bool bold = false, bool italic = false);
    void DrawBox(float x, float width, float y, float height, int32_t colour, bool filled, bool outline,
                 bool keepColours);
    void DrawLine(float x1, float y1, float x2, float y2, int32_t colour, int32_t width = 0, bool dashed = false,
                  float widthInches = 0);
    // Solid lines of one colour and width, each as DrawLine draws it (x1, y1, x2, y2), in one call
    // to the target.
    void DrawLines(const std::vector<std::array<float, 4>>& lines, int32_t colour, int32_t width = 0,
                   float widthInches = 0);
    // Filled boxes, each as DrawBox(x, width, y, height, colour, true, false, false) draws it, in
    // one call to the target.
    struct FilledBox {
        float x, width, y, height;
        int32_t colour;
    };
    void DrawFilledBoxes(const std::vector<FilledBox>& boxes);
    void DrawPoint(float x, float y, int32_t colour, int32_t width, bool absolute);
    // Loads the picture from its file at each call; false when it cannot be loaded.
    bool DrawPicture(const std::string& fileName, float x, float y, float width, float height);

    // Shared vertex buffer of the plotters (device pixels).
    std::vector<QPoint> gPolyPoints = std::vector<QPoint>(8);
    // Shared buffers of the page's colour column (its boxes, outline and values a step), kept from
    // page to page.
    std::vector<FilledBox> gStepBoxes;
    std::vector<std::array<float, 4>> gStepLines;
    std::vector<double> gStepValues;

private:
    const core::Settings* settings_;
    std::vector<std::array<double, 4>> linesUnits_;  // DrawLines' lines in the target's units, kept
    std::vector<Canvas::FilledBox> boxesUnits_;      // DrawFilledBoxes' boxes in the target's units, kept
};

}  // namespace display
