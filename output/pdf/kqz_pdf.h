#pragma once
// kqzPDF: the program's own PDF 1.3 writer. One writer writes one document:
// pages of JPEG images, text, cells, vector drawing, links and bookmarks, with
// the standard Type 1 fonts (metrics from ".afm" files, nothing embedded).
//
// Positions are given in user units from the top-left corner of the page; the
// writer turns them into points from the bottom-left corner. Every number it
// writes has "." as decimal point.
//
// The document goes to a temporary file beside the target and is renamed over
// it by PDFEndDoc; a writer released earlier, or a failed write, leaves the
// target as it was. Placed JPEG data wait in a scratch file until the end, so
// memory stays small however many pages the document has.
//
// A writer may instead build its document in memory (PDFBuildInMemory): nothing
// of the target's folder is touched until PDFEndDoc, which puts the whole file on
// disk as one work of that disk (core::RunOnDisk), so that where a wait for the
// disk is in force the calling thread keeps its events going and gives the work
// up once the disk has shown no progress for the limit.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/prompter.h"
#include "output/pdf/afm_metrics.h"

namespace output {

// A colour argument: a GDI colour number (red in the low byte), a triple of
// red, green and blue, or an HTML text "#RRGGBB".
class PdfColor {
public:
    PdfColor(int value) : value_(static_cast<double>(value)) {}
    PdfColor(long value) : value_(static_cast<double>(value)) {}
    PdfColor(long long value) : value_(static_cast<double>(value)) {}
    PdfColor(double value) : value_(value) {}
    PdfColor(std::array<double, 3> rgb) : value_(rgb) {}
    PdfColor(std::string html) : value_(std::move(html)) {}
    PdfColor(const char* html) : value_(std::string(html)) {}

    const std::variant<double, std::array<double, 3>, std::string>& value() const { return value_; }

private:
    std::variant<double, std::array<double, 3>, std::string> value_;
};

class kqzPDF {
public:
    struct Rgb {
        int16_t red = 0;
        int16_t green = 0;
        int16_t blue = 0;
    };

    // programFolder: the program's own folder, where the font table is first
    // looked for. Messages go through prompter.
    explicit kqzPDF(core::Prompter& prompter, std::string programFolder = {});
    ~kqzPDF();
    kqzPDF(const kqzPDF&) = delete;
    kqzPDF& operator=(const kqzPDF&) = delete;

    // ---- Document life cycle ----
    void PDFInit();
    void PDFBeginDoc();
    void PDFEndPage();
    void PDFNewPage();
    // Finishes the document and renames it over the target. Throws
    // std::runtime_error when the file cannot be written; the target is then
    // left as it was.
    void PDFEndDoc();

    // Set before PDFFileName: the document and its images are kept in memory and PDFEndDoc writes
    // the file in one work of its disk (through core::RunOnDisk), temporary and rename included. A
    // disk that does not answer within the wait's limit fails it with "the disk of the folder
    // <folder> is not answering"; the work left to that disk then never puts its file at the target.
    void PDFBuildInMemory(bool on) { inMemory_ = on; }
    // A document built in memory: asked in the disk work before anything is written, with the
    // target's path. A text stops the write: PDFEndDoc throws Refused with it, the target untouched.
    void setWriteCheck(std::function<std::string(const std::string& path)> check) {
        writeCheck_ = std::move(check);
    }
    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Opens a finished file (the shell's "open"); the program wires the desktop.
    void setOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

    // ---- Small helpers ----
    static void OutLine(std::string& buffer, const std::string& line);
    static std::string FormatNum(double value, int decimals);
    static std::string PadOffset10(const std::string& text);
    // Throws std::overflow_error for a colour outside 0..16777215.
    static Rgb LongToRGB(long long colour);

    // ---- Document settings ----
    void PDFSetZoomMode(int32_t zoom) { mZoomMode = zoom; }
    std::optional<int32_t> PDFGetZoomMode() const { return mZoomMode; }
    void PDFSetLayoutMode(int32_t layout);
    std::optional<int32_t> PDFGetLayoutMode() const { return mLayoutMode; }
    void PDFUseThumbs(bool on) { mUseThumbs = on; }
    void PDFUseOutlines(bool on) { mUseOutlines = on; }
    void PDFSetViewerPreferences(int32_t prefs) {
        mViewerPrefs = prefs;
        mViewerPrefsSet = true;
    }
    void PDFSetUnit(int32_t unit);
    std::string PDFGetUnit() const;
    void PDFFormatPage(int32_t format);
    void PDFFormatPage(std::array<double, 2> size);
    void PDFFormatPage(const std::string& notAFormat);
    void PDFOrientation(int32_t orientation);
    void PDFPageWidth(double points) { mPageWidths[idx(mFormatIndex)] = points; }
    void PDFPageHeight(double points) { mPageHeights[idx(mFormatIndex)] = points; }
    double PDFGetPageWidth() const { return mPageWidths[idx(mFormatIndex)]; }
    double PDFGetPageHeight() const { return mPageHeights[idx(mFormatIndex)]; }
    std::string PDFGetOrientation() const { return mPageOrientations[idx(mFormatIndex)]; }
    void PDFSetLeftMargin(double v) { mLeftMargin = roundWhole(v); }
    void PDFSetTopMargin(double v) { mTopMargin = roundWhole(v); }
    void PDFSetRightMargin(double v) { mRightMargin = roundWhole(v); }
    void PDFSetBottomMargin(double v) { mBottomMargin = roundWhole(v); }
    void PDFSetCellMargin(double v) { mCellMargin = roundWhole(v); }
    double PDFGetLeftMargin() const { return mLeftMargin; }
    double PDFGetTopMargin() const { return mTopMargin; }
    double PDFGetRightMargin() const { return mRightMargin; }
    double PDFGetBottomMargin() const { return mBottomMargin; }
    double PDFGetCellMargin() const { return mCellMargin; }
    void PDFSetMargins(int16_t left, int16_t top, int16_t right = -1, int16_t bottom = -1);
    int16_t PDFGetX() const { return roundWhole(mX); }
    int16_t PDFGetY() const { return roundWhole(mY); }
    void PDFTitle(const std::string& t) { mTitle = t; }
    void PDFAuthor(const std::string& t) { mAuthor = t; }
    void PDFCreator(const std::string& t) { mCreator = t; }
    void PDFKeywords(const std::string& t) { mKeywords = t; }
    void PDFSubject(const std::string& t) { mSubject = t; }
    void PDFProducer(const std::string& t) { mProducer = t; }
    // Names the output file. The document is written beside it under a
    // temporary name and takes this name at PDFEndDoc. An empty path names
    // nothing; a folder that cannot be written leaves no file open, and the
    // next write then throws.
    void PDFFileName(const std::string& path);
    std::string PDFGetFileName() const { return mFileName; }
    void PDFConfirm(bool on) { mConfirm = on; }
    void PDFView(bool on) { mView = on; }
    void PDFPathConfiguration(const std::string& folder) { mAfmFolder = folder; }
    int16_t PDFPageNumber() const { return static_cast<int16_t>(mPage); }
    int16_t PDFNbPage() const { return static_cast<int16_t>(mPageContents.size()); }

    // ---- JPEG images ----
    // Places a JPEG file with its top-left corner at (x, y); a w or h of 0 is
    // computed from the file's aspect ratio and returned.
    void PDFImage(const std::string& file, double& x, double& y, double& w, double& h,
                  const std::string& link = {});
    // The same for a JPEG file's bytes held in memory.
    void PDFImageData(const std::vector<unsigned char>& jpeg, double& x, double& y, double& w, double& h,
                      const std::string& link = {});
    double PDFImageWidth(const std::string& file);
    double PDFImageHeight(const std::string& file);

    // ---- Fonts ----
    // Fills the font table from the ".afm" files of folder (sorted by name).
    // Throws std::runtime_error when the folder does not exist.
    void PDFLoadAfm(const std::string& folder);
    const std::vector<std::string>& PDFFontTable() const { return mFonts; }
    std::string PDFAfmFolder() const { return mAfmFolder; }
    // Width of a text in points; an empty font means the current one. Throws
    // std::runtime_error when the font has no metric file.
    double PDFGetStringWidth(const std::string& text, const std::string& font, int size);
    void PDFSetFont(int32_t font, int16_t size, int32_t style);
    std::string PDFGetFontName() const { return mFontName; }
    std::string PDFGetFontFamily() const { return mFontFamily; }
    int16_t PDFGetFontSize() const { return static_cast<int16_t>(mFontSize); }
    bool PDFGetUnderline() const { return mUnderline; }
    bool PDFGetBold() const { return mBold; }
    bool PDFGetItalic() const { return mItalic; }
    void PDFWatermark(const std::string& text) {
        mWatermarkText = text;
        mWatermarkOn = true;
    }
    void TextOutRotated(double x, double y, const std::string& text, int16_t angle);

    // ---- Outlines ----
    // Records a bookmark on the page being built; y = -1 takes the current position.
    void PDFSetBookmark(const std::string& title, int16_t level, double y = -1);

    // ---- Vector drawing and colours ----
    void PDFSetLineStyle(int32_t style);
    std::string PDFGetLineStyle() const { return mDashPattern; }
    void PDFSetLineWidth(double width) { mLineWidth = width; }
    void PDFSetDrawMode(int32_t mode);
    void PDFDrawLine(double x1, double y1, double x2, double y2);
    void PDFDrawLineHor(double x, double y, double length);
    void PDFDrawLineVer(double x, double y, double length);
    void PDFDrawRectangle(double x, double y, double w, double h, const std::string& link = {});
    // points: x0, y0, x1, y1, ...; throws std::invalid_argument for an odd count.
    void PDFDrawPolygon(const std::vector<double>& points);
    void PDFDrawEllipse(double x, double y, double w, double h, const std::string& link = {});
    // Colour setters: a text without "#" shows a message and gives black; an
    // unreadable "#" text or a number outside 0..16777215 throws and keeps the colour.
    void PDFSetTextColor(const PdfColor& colour);
    void PDFSetLineColor(const PdfColor& colour);
    void PDFSetDrawColor(const PdfColor& colour);
    std::string PDFGetTextColor() const { return mTextColorOp; }
    std::string PDFGetLineColor() const { return mLineColorOp; }
    std::string PDFGetDrawColor() const { return mDrawColorOp; }

    // ---- Text, links and cells ----
    void PDFSetAlignement(int32_t value);
    std::string PDFGetAlignement() const;
    void PDFSetBorder(int32_t value);
    std::string PDFGetBorder() const { return mBorder; }
    void PDFSetFill(bool on) { mFill = on; }
    void PDFSetRotation(double degrees) { mRotation = -degrees; }
    double PDFTextHeight() const { return mFontSize * mScale; }
    void PDFTextOut(const std::string& text, double& x, double& y);
    void PDFLink(double& x, double& y, const std::string& text, const std::string& url);
    void PDFCell(const std::string& text, double x, double y, double w, double h);

    // ---- Read-outs for callers and tests ----
    const std::string& pageContent() const { return mPageBuffer; }
    double currentX() const { return mX; }
    double currentY() const { return mY; }
    double scale() const { return mScale; }
    double wordSpacing() const { return mWordSpacing; }
    int imageCount() const { return mImageCount; }

private:
    struct ImageRecord {
        int width = 0;
        int height = 0;
        std::string colorSpace;
        int bits = 0;
        std::string filter;
        std::string resolutionUnit;
        long long fileSize = 0;
        // An Adobe APP14 segment is present: CMYK samples are stored inverted.
        bool adobe = false;
        long long spoolOffset = 0;
        long long length = 0;
    };
    struct OutlineRecord {
        std::string title;
        int level = 0;
        double y = 0;
        int page = 1;
        bool hasPrev = false, hasNext = false, hasFirst = false, hasLast = false;
        int first = 0, next = 0, prev = 0, last = 0, parent = 0;
    };
    struct LinkRecord {
        double x = 0, y = 0, w = 0, h = 0;
        std::string target;
    };

    static std::size_t idx(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }
    static int16_t roundWhole(double v);
    void message(const std::string& body, const std::string& topic);

    // File assembly
    void writeLine(const std::string& text, bool recordOffset);
    void writeBytes(const char* data, std::size_t size);
    void NewObject(long long length);
    int beginObject();
    void PutHeader();
    void PutInfo();
    void BeginContentStream();
    void EndContentStream();
    void PutPages();
    void PutResources();
    void PutPage(int page);
    void PutCatalog();
    void PutXrefTrailer();
    void PutFonts();
    void PutFontObject(const std::string& subtype, const std::string& base, const std::string& encoding);
    void PutImage(int image);
    void PutOutlines();
    void PutWatermark();
    void discardFiles();
    void extendFormats(int count);
    double pageHeightPt() const { return mPageHeights[idx(mFormatIndex)]; }

    // Images
    std::optional<ImageRecord> ParseJpeg(const std::string& file, std::vector<unsigned char>* data);
    std::optional<ImageRecord> parseJpegBytes(const std::vector<unsigned char>& b);
    void placeImage(ImageRecord rec, const std::vector<unsigned char>& data, double& x, double& y, double& w,
                    double& h, const std::string& link);
    void endDocInMemory();
    bool checkImageName(const std::string& file);
    void spoolImage(ImageRecord& rec, const std::vector<unsigned char>& data);

    // Drawing helpers
    std::string point(double x, double y) const;
    std::string LineStyleDash(int32_t style) const;
    void putPaintColours();
    std::optional<std::string> colourOperator(const PdfColor& colour, const std::string& kind,
                                              const std::string& firstText, const std::string& secondText,
                                              const std::string& topic);
    std::string lineColourTwin() const;

    // Text helpers
    int fontResourceNumber() const;
    // The widths of the current font (the first of the table when none is chosen yet).
    const output::pdf::AfmWidths& currentWidths();
    double widthOf(const std::string& winAnsiText);
    std::string PutUnderline(bool inCell, const std::string& winAnsiText, double x, double y);
    void LinkDispatch(const std::string& link, const std::string& kind, double x, double y);
    void AddLinkAnnot(double x, double y, int w, int h, const std::string& text, const std::string& url);
    void textOutWinAnsi(const std::string& winAnsiText, double& x, double& y);
    void linkWinAnsi(double& x, double& y, const std::string& winAnsiText, const std::string& url);
    void CellWrite(const std::string& line, double x, double y, double w, double h, const std::string& link);

    core::Prompter& prompter_;
    std::string programFolder_;
    std::function<void(const std::string&)> opener_;
    output::pdf::AfmCache afmCache_;

    // Output file and the scratch file of placed image data.
    std::FILE* mFile = nullptr;
    std::string tempPath_;
    std::FILE* spool_ = nullptr;
    long long spoolSize_ = 0;
    bool finished_ = false;
    // The document built in memory (PDFBuildInMemory): its bytes and its placed image data.
    bool inMemory_ = false;
    bool memoryNamed_ = false;
    std::string memoryDoc_;
    std::string memorySpool_;
    std::function<std::string(const std::string&)> writeCheck_;

    std::string mAfmFolder;
    std::vector<OutlineRecord> mOutlines;
    int mOutlineRoot = 0;
    std::vector<int> mPageObjects;
    std::string mFullPath;
    std::vector<std::string> mFonts;
    int mOffsetIndex = 1;
    int mFontObjIndex = 1;
    int mPageIndex = 1;
    double mScale = 72.0 / 2.54;
    int mFormatIndex = 1;
    double mWordSpacing = 0;
    double mX = 0;
    double mY = 0;
    double mImageW = 0;
    double mImageH = 0;
    double mCellPosX = 0;
    double mCellPosY = 0;
    std::string mLinkText;
    std::string mLinkKind;
    int32_t mLinkSize = 0;
    std::string mFontFamily;
    std::string mTextColorOp = "0 g";
    std::string mLineColorOp = "0 G";
    std::string mDrawColorOp = "0 g";
    std::string mAlignment;
    std::string mBorder;
    bool mFill = false;
    std::string mDashPattern;
    double mLineWidth = 0.567;
    std::string mDrawMode;
    std::optional<int32_t> mZoomMode;
    std::optional<int32_t> mLayoutMode;
    std::optional<int32_t> mViewerPrefs;
    bool mViewerPrefsSet = false;
    bool mWatermarkOn = false;
    std::string mWatermarkText;
    double mRotation = 0;
    std::string mFontName;
    int mFontSize = 0;
    bool mUnderline = false;
    bool mItalic = false;
    bool mBold = false;
    bool mConfirm = false;
    bool mView = false;
    bool mUseThumbs = false;
    bool mUseOutlines = false;
    bool mImageLink = false;
    int16_t mLeftMargin = 1;
    int16_t mTopMargin = 1;
    int16_t mRightMargin = 1;
    int16_t mBottomMargin = 1;
    int16_t mCellMargin = 3;
    std::string mFileName;
    std::string mTitle, mAuthor, mCreator, mKeywords, mSubject, mProducer;
    int mPage = 1;
    int mPageLinkCount = 0;
    int mPagesObject = 0;
    int mResourcesObject = 0;
    int mCatalogObject = 0;
    int mFontObjectCount = 0;
    int mPagesWritten = 0;
    int mImageCount = 0;
    std::vector<double> mPageWidths{595.28};
    std::vector<double> mPageHeights{841.89};
    std::vector<std::string> mPageOrientations{"p"};
    int mObjectNumber = 0;
    long long mOffset = 0;
    std::vector<long long> mOffsets;
    std::vector<int> mPageContents;
    std::vector<std::vector<LinkRecord>> mLinks;  // by page (index page - 1)
    std::vector<double> mPageWidthsOut;
    std::vector<double> mPageHeightsOut;
    std::vector<int> mFontObjects;
    std::vector<ImageRecord> mImages;
    std::vector<bool> mPageHasLinks;
    std::vector<int> mPageLinkCounts;
    std::string mObjectBuffer;
    std::string mPageBuffer;
    long long mStreamHeaderLength = 0;
};

}  // namespace output
