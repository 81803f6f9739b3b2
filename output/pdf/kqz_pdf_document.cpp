// kqzPDF: document life cycle, object numbering, byte accounting, the page
// tree, catalog and cross-reference table, and the document settings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/sync_worker.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf/pdf_format.h"

namespace output {

namespace fs = std::filesystem;

namespace {

// Closes the title of message boxes: message() puts it after the topic, so "Layout Mode - "
// becomes "Layout Mode - kqzPDF 1.0".
constexpr const char* kAppTitle = "kqzPDF 1.0";
// Highest object number handed out; beginObject throws rather than number an object 32768.
constexpr int kMaxObjects = 32767;

}  // namespace

// PDFInit runs last because it reads programFolder_: with no metric folder chosen yet, it takes
// that folder as the first place to look for fonts.
kqzPDF::kqzPDF(core::Prompter& prompter, std::string programFolder)
    : prompter_(prompter), programFolder_(std::move(programFolder)) {
    PDFInit();
}

// A writer released before PDFEndDoc has succeeded removes its temporary file here; the target is
// not touched.
kqzPDF::~kqzPDF() { discardFiles(); }

// Returns the writer to "no output open". It runs before a new name is taken, after success, after
// failure and on destruction, so each part must cope with there being nothing to release. Pointers
// and the path are reset so that a second call does nothing.
void kqzPDF::discardFiles() {
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    if (!tempPath_.empty()) {
        std::error_code ec;
        fs::remove(tempPath_, ec);
        tempPath_.clear();
    }
    if (spool_) {
        std::fclose(spool_);
        spool_ = nullptr;
    }
    spoolSize_ = 0;
    memoryNamed_ = false;
    // Swapping with an empty string gives the memory back; clear() could keep the capacity of a
    // whole document allocated.
    std::string().swap(memoryDoc_);
    std::string().swap(memorySpool_);
}

void kqzPDF::message(const std::string& body, const std::string& topic) {
    prompter_.info(body, topic + kAppTitle, core::MessageIcon::Critical);
}

// Rounds to the nearest whole number, with halves going to the even one in the default rounding
// mode: 2.5 gives 2, 3.5 gives 4. The range is tested before the cast, since converting an
// out-of-range double is undefined, and the negated test makes NaN throw as well.
int16_t kqzPDF::roundWhole(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= -32768.0 && r <= 32767.0)) throw std::overflow_error("Overflow");
    return static_cast<int16_t>(r);
}

// ---------------------------------------------------------------------------
// Small helpers

void kqzPDF::OutLine(std::string& buffer, const std::string& line) {
    buffer += line;
    // The line end is two bytes, and the byte accounting depends on it: the 27 in EndContentStream
    // includes three of them.
    buffer += "\r\n";
}

std::string kqzPDF::FormatNum(double value, int decimals) { return pdf::formatFixed(value, decimals); }

std::string kqzPDF::PadOffset10(const std::string& text) { return pdf::padOffset10(text); }

// Peels off blue, then green, and leaves red. 66051 gives blue 1 (65536), the remaining 515 gives
// green 2 (512), and red is 3. Rounding down makes a negative number yield a negative blue, so -1
// fails the byte test, just as 16777216 does with blue 256.
kqzPDF::Rgb kqzPDF::LongToRGB(long long c) {
    const long long blue = static_cast<long long>(std::floor(static_cast<double>(c) / 65536.0));
    const long long green = static_cast<long long>(std::floor(static_cast<double>(c - blue * 65536) / 256.0));
    const long long red = c - blue * 65536 - green * 256;
    auto inByte = [](long long v) { return v >= 0 && v <= 255; };
    if (!inByte(blue) || !inByte(green) || !inByte(red)) throw std::overflow_error("Overflow");
    return Rgb{static_cast<int16_t>(red), static_cast<int16_t>(green), static_cast<int16_t>(blue)};
}

// ---------------------------------------------------------------------------
// Creation

void kqzPDF::PDFInit() {
    // A folder chosen earlier with PDFPathConfiguration or kept from a previous start wins over
    // the program's folder.
    if (mAfmFolder.empty()) mAfmFolder = programFolder_;
    if (!mAfmFolder.empty()) {
        try {
            PDFLoadAfm(mAfmFolder);
        } catch (const std::exception&) {
            // A program folder that cannot be listed leaves the table empty.
        }
    }
    mOffsets.clear();
    mPageContents.clear();
    mPageWidthsOut.clear();
    mPageHeightsOut.clear();
    mFontObjects.clear();
    mPageHasLinks.clear();
    mPageLinkCounts.clear();
    mLinks.clear();

    // Points per user unit; the start unit is the centimetre, 72 / 2.54 = 28.35 points.
    mScale = 72.0 / 2.54;
    mOffsetIndex = 1;
    mFontObjIndex = 1;
    mPageIndex = 1;
    mFormatIndex = 1;
    mPageLinkCount = 0;
    mUnderline = false;
    mItalic = false;
    mBold = false;

    // 28.3465 / 28.35 is just under 1 and rounds to 1, so the margins start at one centimetre. The
    // cell margin below is a tenth of that turned into points: 0.1 * 28.3465 = 2.83, rounded to 3.
    const int16_t m = roundWhole(mScale / 28.35);
    PDFSetMargins(m, m, -1, -1);
    mCellMargin = roundWhole(m / 10.0 * mScale);
    // The position starts at the margins, so PDFSetMargins has to come first.
    mX = mLeftMargin;
    mY = mTopMargin;
    mLineWidth = 0.567;

    mObjectBuffer.clear();
    mPageBuffer.clear();
    mLineColorOp = "0 G";
    mDrawColorOp = "0 g";
    mTextColorOp = "0 g";

    // One A4 portrait entry in points for page 1. The format lists must never be empty, because
    // extendFormats copies their last entry.
    mPageWidths.assign(1, 595.28);
    mPageHeights.assign(1, 841.89);
    mPageOrientations.assign(1, "p");
    mProducer.clear();
    mAuthor.clear();
    mCreator.clear();
    mKeywords.clear();
    mSubject.clear();
}

// ---------------------------------------------------------------------------
// Writing and byte accounting

void kqzPDF::writeBytes(const char* data, std::size_t size) {
    if (inMemory_) {
        // In memory there is no file handle to test, so memoryNamed_ plays that part: writing
        // before PDFFileName fails just as it does for a file.
        if (!memoryNamed_) throw std::runtime_error("The PDF file is not open: " + mFileName);
        memoryDoc_.append(data, size);
        return;
    }
    if (!mFile) throw std::runtime_error("The PDF file is not open: " + mFileName);
    if (size != 0 && std::fwrite(data, 1, size, mFile) != size)
        throw std::runtime_error("Cannot write the PDF file " + mFileName + ": " + std::strerror(errno));
}

// Writes text and one more line end. Objects in mObjectBuffer already end in a line end, so a
// blank line follows them; the two extra bytes are counted too. With recordOffset the end of this
// text is noted as the start of the next object, so it must be true exactly where an object or the
// cross-reference table follows.
void kqzPDF::writeLine(const std::string& text, bool recordOffset) {
    writeBytes(text.data(), text.size());
    writeBytes("\r\n", 2);
    if (recordOffset) NewObject(static_cast<long long>(text.size()) + 2);
}

// Adds the bytes just written and stores the new position in the next slot. The header "%PDF-1.3"
// plus line end is 10 bytes, so slot 1 gets 10, the start of object 1; after object 1 is written,
// slot 2 gets the start of object 2. This holds only while objects are written in the order of
// their numbers and every byte is counted once.
void kqzPDF::NewObject(long long length) {
    mOffset += length;
    if (static_cast<int>(mOffsets.size()) < mOffsetIndex) mOffsets.resize(idx(mOffsetIndex) + 1, 0);
    mOffsets[idx(mOffsetIndex)] = mOffset;
    ++mOffsetIndex;
}

// Starts the next object in the shared buffer and returns its number. The buffer is emptied, so
// the object before must have been written by then.
int kqzPDF::beginObject() {
    if (mObjectNumber >= kMaxObjects) throw std::overflow_error("Overflow: too many PDF objects");
    mObjectBuffer.clear();
    ++mObjectNumber;
    OutLine(mObjectBuffer, std::to_string(mObjectNumber) + " 0 obj");
    return mObjectNumber;
}

void kqzPDF::PutHeader() { writeLine("%PDF-1.3", true); }

// Must be the first object after the header: the trailer names the document information as object
// 1 without looking it up.
void kqzPDF::PutInfo() {
    beginObject();
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Local time as 14 digits, for example 20300131094500, without a time zone.
    std::strftime(date, sizeof date, "%Y%m%d%H%M%S", &local);
    OutLine(mObjectBuffer, "<<");
    OutLine(mObjectBuffer, "/Producer " + pdf::pdfTextString(mProducer));
    OutLine(mObjectBuffer, "/Author " + pdf::pdfTextString(mAuthor));
    OutLine(mObjectBuffer, std::string("/CreationDate (D:") + date + ")");
    OutLine(mObjectBuffer, "/Creator " + pdf::pdfTextString(mCreator));
    OutLine(mObjectBuffer, "/Keywords " + pdf::pdfTextString(mKeywords));
    OutLine(mObjectBuffer, "/Subject " + pdf::pdfTextString(mSubject));
    OutLine(mObjectBuffer, "/Title " + pdf::pdfTextString(mTitle));
    OutLine(mObjectBuffer, "/ModDate ()");
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
}

// Opens a page's content stream. The length is unknown until the page is complete, so it is given
// as a reference to the object after this one. No other object may therefore be begun before
// EndContentStream, which writes that length object.
void kqzPDF::BeginContentStream() {
    const int n = beginObject();
    OutLine(mObjectBuffer, "<< /Length " + std::to_string(n + 1) + " 0 R");
    OutLine(mObjectBuffer, " >>");
    // Measured before the "stream" line, so EndContentStream can subtract everything in front of
    // it.
    mStreamHeaderLength = static_cast<long long>(mObjectBuffer.size());
    OutLine(mObjectBuffer, "stream");
    mPageBuffer.clear();
}

void kqzPDF::EndContentStream() {
    mObjectBuffer += mPageBuffer;
    mPageBuffer.clear();
    OutLine(mObjectBuffer, "endstream");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
    // The 27 bytes are "stream" (8 with its line end), "endstream" (11) and "endobj" (8). A page
    // of 100 bytes leaves 127 after the header is taken off, and so a length of 100. Changing any
    // of these lines means changing this number.
    const long long length = static_cast<long long>(mObjectBuffer.size()) - mStreamHeaderLength - 27;
    beginObject();
    OutLine(mObjectBuffer, std::to_string(length));
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
}

// ---------------------------------------------------------------------------
// Life cycle

void kqzPDF::PDFBeginDoc() {
    // Restarts all counters and at once writes the header, the information object and the opening
    // of page 1, so PDFFileName must have been called or the first write throws. The page formats
    // are left alone, which lets a format set beforehand hold for page 1.
    mPage = 1;
    mOffsetIndex = 1;
    mImageCount = 0;
    mObjectNumber = 0;
    mOffset = 0;
    mPagesWritten = 0;
    mFontObjectCount = 0;
    mOffsets.assign(1, 0);
    mPageContents.assign(1, 0);
    mPageWidthsOut.assign(1, 0);
    mPageHeightsOut.assign(1, 0);
    mPageHasLinks.assign(1, false);
    mPageLinkCounts.assign(1, 0);
    mFontObjects.assign(1, 0);
    mLinks.clear();
    mObjectBuffer.clear();
    PutHeader();
    PutInfo();
    BeginContentStream();
}

// Pages without a format of their own inherit the one of the last page that has an entry; the
// three lists grow together so that one index serves them all.
void kqzPDF::extendFormats(int count) {
    while (static_cast<int>(mPageWidths.size()) < count) {
        mPageWidths.push_back(mPageWidths.back());
        mPageHeights.push_back(mPageHeights.back());
        mPageOrientations.push_back(mPageOrientations.back());
    }
}

void kqzPDF::PDFEndPage() {
    // Steps to the next page's format entry, first filled with a copy of this page's.
    // PDFFormatPage or PDFOrientation called between PDFEndPage and PDFNewPage thus shapes the
    // coming page.
    ++mFormatIndex;
    extendFormats(mFormatIndex);
    PutWatermark();
}

void kqzPDF::PDFNewPage() {
    mX = mLeftMargin;
    mY = mTopMargin;
    mPageLinkCount = 0;
    ++mPage;
    // A page begun without PDFEndPage before it takes the format of the page before.
    if (mFormatIndex < mPage) {
        // After a PDFEndPage the index has already moved on, for example to 2 when page 2 begins,
        // and this is skipped.
        extendFormats(mPage);
        mFormatIndex = mPage;
    }
    // The finished page is written out here, so only the page being built stays in the buffer.
    // Each page takes two objects, content and length, which PutPages counts on.
    EndContentStream();
    BeginContentStream();
    PutWatermark();
}

// Closes the last page and writes the closing objects. The order from PutPages to PutPage is
// fixed, because PutPages and PutResources work out the numbers of later objects in advance: page
// tree, resources, one object per image, one per page. PutCatalog needs the page objects' numbers,
// and the cross-reference table comes last because it needs every offset.
void kqzPDF::PDFEndDoc() {
    try {
        PutWatermark();
        EndContentStream();
        PutFonts();
        PutPages();
        PutResources();
        // Each image must take exactly one object number, or the references to images and pages no
        // longer match.
        for (int i = 1; i <= mImageCount; ++i) PutImage(i);
        for (int p = 1; p <= mPage; ++p) PutPage(p);
        PutOutlines();
        PutCatalog();
        PutXrefTrailer();
        writeLine("%%EOF", false);
        if (inMemory_) {
            endDocInMemory();
            finished_ = true;
        }
    } catch (...) {
        discardFiles();
        throw;
    }
    if (inMemory_) {
        // The document is already on disk, so its memory is given back before the message box can
        // hold things up.
        discardFiles();
        if (mConfirm)
            prompter_.info("PDF file generated.", std::string("Generated PDF file - ") + kAppTitle,
                           core::MessageIcon::None);
        if (mView && opener_) opener_(PDFGetFileName());
        return;
    }
    try {
        if (!mFile) throw std::runtime_error("The PDF file is not open: " + mFileName);
        // fflush hands the stream's buffer to the system and SyncFile then puts it on the disk.
        // Both must succeed before the rename, or the target could come to name an incomplete
        // file. SyncFile returns an error number, stored in errno for the message below.
        const bool flushed =
            std::fflush(mFile) == 0 && (errno = core::SyncFile(fileno(mFile), core::SyncKind::Full)) == 0;
        const bool closed = std::fclose(mFile) == 0;
        // fclose ends the stream even when it fails, so the pointer is dropped before any throw;
        // discardFiles would otherwise close it twice.
        mFile = nullptr;
        if (!flushed || !closed)
            throw std::runtime_error("Cannot write the PDF file " + mFileName + ": " + std::strerror(errno));
        if (std::rename(tempPath_.c_str(), mFullPath.c_str()) != 0)
            throw std::runtime_error("Cannot replace the PDF file " + mFileName + ": " + std::strerror(errno));
        // The temporary name no longer exists; an empty path keeps discardFiles from trying to
        // remove it.
        tempPath_.clear();
        // The rename itself on disk: a power cut now keeps the new document.
        const fs::path target(mFullPath);
        // A bare file name such as "a.pdf" has no parent path, and its folder is then the current
        // one.
        if (!core::modTools::SyncFolder(target.has_parent_path() ? target.parent_path().string()
                                                                 : std::string(".")))
            throw std::runtime_error("The folder of the PDF file " + mFileName +
                                     " could not be put on disk: " + core::modTools::SystemErrorText(errno));
        finished_ = true;
    } catch (...) {
        discardFiles();
        throw;
    }
    // The temporary file is gone by now; this closes the scratch file of the images.
    discardFiles();
    if (mConfirm) prompter_.info("PDF file generated.", std::string("Generated PDF file - ") + kAppTitle,
                                 core::MessageIcon::None);
    if (mView && opener_) opener_(PDFGetFileName());
}

namespace {

// A document built in memory, on its way to the disk: what the disk work owns.
struct DocumentWrite {
    // Held by value rather than referenced from the writer, because the disk work can outlast both
    // the wait and the writer.
    std::string target, bytes;
    std::function<std::string(const std::string&)> check;
    // Decides between the two sides: the disk work claims it just before the rename, the waiting
    // thread gives it up after a timeout. A failed claim means the document must not be put in
    // place.
    core::cInifile::WriteGate gate;
    // Set last by the disk work. Whoever reads it as true may read the three fields below; before
    // that they belong to the disk work.
    std::atomic<bool> done{false};
    // Read once done.
    int result = 0;
    std::string refused;  // the check's reason not to write
    std::string error;    // the failure's text, as the writer throws it
};

// Every file-system call of the document: the check, the temporary made, written, synced, renamed
// over the target and the folder synced. 0, or an errno (nothing then left beside the target).
int putDocument(DocumentWrite& w) {
    const std::string& name = w.target;
    if (w.check) {
        w.refused = w.check(name);
        // EPERM only marks the write as not done. The caller looks at the refused text first, so
        // no error text is needed.
        if (!w.refused.empty()) return EPERM;
    }
    auto failed = [&](const std::string& what, int err) {
        w.error = what + name + ": " + core::modTools::SystemErrorText(err);
        return err;
    };
    core::modTools::RemoveStaleTempFiles(name);
    std::string temp;
    int fd = -1;
    // Tries up to 64 names. A name already taken leads to the next number; any other failure would
    // repeat for each name and ends the loop.
    for (unsigned n = 0; n < 64 && fd < 0; ++n) {
        temp = core::modTools::HiddenTempName(name, ::getpid(), n);
        fd = core::modTools::CreateNewFile(temp, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failed("Cannot write the PDF file ", errno != 0 ? errno : EIO);
    // The result must not be 0 after a failure, since 0 stands for success; EIO fills in when
    // errno was left at 0.
    int err = core::modTools::WriteAll(fd, w.bytes.data(), w.bytes.size()) ? 0 : (errno != 0 ? errno : EIO);
    if (err == 0) err = core::SyncFile(fd, core::SyncKind::Full);
    // Closed in every case so the descriptor does not leak; a close error counts only when nothing
    // failed before it, which keeps the first cause for the message.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return failed("Cannot write the PDF file ", err);
    }
    // Given up by its owner (the disk did not answer in time): the document is not put in place.
    if (!w.gate.claim()) {
        ::unlink(temp.c_str());
        return failed("Cannot replace the PDF file ", ECANCELED);
    }
    const bool renamed = std::rename(temp.c_str(), name.c_str()) == 0;
    // Saved at once, because release() and unlink may change errno before the message is made.
    err = errno;
    w.gate.release();
    if (!renamed) {
        ::unlink(temp.c_str());
        return failed("Cannot replace the PDF file ", err);
    }
    // The rename itself on disk: a power cut now keeps the new document.
    const fs::path target(name);
    if (!core::modTools::SyncFolder(target.has_parent_path() ? target.parent_path().string()
                                                             : std::string("."))) {
        const int e = errno != 0 ? errno : EIO;
        w.error = "The folder of the PDF file " + name + " could not be put on disk: " + core::modTools::SystemErrorText(e);
        return e;
    }
    return 0;
}

}  // namespace

void kqzPDF::endDocInMemory() {
    // Shared with the disk work through the copy the lambda holds, so the data live until the last
    // of the two sides lets go, even if this function has thrown.
    auto job = std::make_shared<DocumentWrite>();
    job->target = mFullPath;
    // Moves the document over without copying it; a large one would otherwise be in memory twice.
    // The image data are already part of it and can go before the write starts.
    job->bytes.swap(memoryDoc_);
    std::string().swap(memorySpool_);
    job->check = writeCheck_;
    const int rc = core::RunOnDisk(mFullPath, [job] {
        job->result = putDocument(*job);
        job->done.store(true, std::memory_order_release);
        return job->result;
    });
    // Giving up comes before the look at done. If the work finished in the meantime, done is true
    // and its real outcome is reported instead of a timeout.
    if (rc == ETIMEDOUT) job->gate.giveUp();
    // The acquire pairs with the release store in the disk work, making its results visible here.
    // While done is false, none of the job's result fields may be read.
    if (!job->done.load(std::memory_order_acquire)) {
        const fs::path target(mFullPath);
        throw std::runtime_error("Cannot write the PDF file " + mFileName + ": " +
                                 core::DiskNotAnsweringText(target.has_parent_path()
                                                                ? target.parent_path().string()
                                                                : std::string(".")));
    }
    // Asked before the result, because a refusal also has a non-zero result but leaves the error
    // text empty.
    if (!job->refused.empty()) throw Refused(job->refused);
    if (job->result != 0) throw std::runtime_error(job->error);
}

// ---------------------------------------------------------------------------
// Document objects written at the end

void kqzPDF::PutPages() {
    const int n = mPage;
    const int pagesObject = beginObject();
    mPagesObject = pagesObject;
    OutLine(mObjectBuffer, "<< /Type /Pages");
    OutLine(mObjectBuffer, "/Kids [");
    mPageContents.resize(static_cast<std::size_t>(n), 0);
    mPageWidthsOut.resize(static_cast<std::size_t>(n), 0);
    mPageHeightsOut.resize(static_cast<std::size_t>(n), 0);
    // Pages that were never given a format get an entry here, so the copy below finds one for each
    // page.
    extendFormats(n);
    for (mPageIndex = 1; mPageIndex <= n; ++mPageIndex) {
        const int p = mPageIndex;
        // The page objects come after this one, the resources and the images. With page tree 10
        // and two images, the resources are 11, the images 12 and 13, and page 1 is 10 + 1 + 2 + 1
        // = 14.
        OutLine(mObjectBuffer, std::to_string(pagesObject + 1 + mImageCount + p) + " 0 R");
        // Object 1 is the information, then each page has its content and its length: page 1 has 2
        // and 3, page 2 has 4 and 5. An extra object begun between the pages would break this.
        mPageContents[idx(p)] = 2 * p;
        mPageWidthsOut[idx(p)] = mPageWidths[idx(p)];
        mPageHeightsOut[idx(p)] = mPageHeights[idx(p)];
    }
    mPageHasLinks.resize(static_cast<std::size_t>(n), false);
    mPageLinkCounts.resize(static_cast<std::size_t>(n), 0);
    OutLine(mObjectBuffer, "]");
    OutLine(mObjectBuffer, "/Count " + std::to_string(n));
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
}

void kqzPDF::PutResources() {
    // Image i is referred to as this object's number plus i, so the images must be written
    // directly after it. The font numbers are read from mFontObjects, so the fonts must be written
    // before.
    const int resources = beginObject();
    mResourcesObject = resources;
    OutLine(mObjectBuffer, "<< /ProcSet [ /PDF /Text /ImageC]");
    OutLine(mObjectBuffer, "/XObject << ");
    for (int i = 1; i <= mImageCount; ++i)
        OutLine(mObjectBuffer, "/ImgJPEG" + std::to_string(i) + " " + std::to_string(resources + i) + " 0 R");
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, "/Font << ");
    for (int f = 1; f <= mFontObjectCount; ++f)
        OutLine(mObjectBuffer, "/F" + std::to_string(f) + " " + std::to_string(mFontObjects[idx(f)]) + " 0 R ");
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
}

void kqzPDF::PutPage(int p) {
    const int n = beginObject();
    if (static_cast<int>(mPageObjects.size()) < p) mPageObjects.resize(static_cast<std::size_t>(p), 0);
    // Kept for the catalog, whose opening action points at the first page's object.
    mPageObjects[idx(p)] = n;
    ++mPagesWritten;
    OutLine(mObjectBuffer, "<< /Type /Page");
    OutLine(mObjectBuffer, "/Parent " + std::to_string(mPagesObject) + " 0 R");
    OutLine(mObjectBuffer, "/MediaBox [ 0 0 " + pdf::formatReal(mPageWidthsOut[idx(p)]) + " " +
                               pdf::formatReal(mPageHeightsOut[idx(p)]) + "]");
    OutLine(mObjectBuffer, "/Resources " + std::to_string(mResourcesObject) + " 0 R");
    if (mPageHasLinks[idx(p)]) {
        std::string annots = "/Annots [";
        const std::vector<LinkRecord>& links = mLinks[idx(p)];
        // Bounded by both the page's counter and the list's real length, so a counter that is too
        // high cannot read past the records.
        for (int j = 1; j <= mPageLinkCounts[idx(p)] && j <= static_cast<int>(links.size()); ++j) {
            const LinkRecord& l = links[idx(j)];
            // The y axis of the page points upwards: a record's y is the top edge, and y - h the
            // bottom one. A record without a target still gets its rectangle, but no action.
            annots += "<</Type /Annot /Subtype /Link /Rect [" + pdf::formatReal(l.x) + " " + pdf::formatReal(l.y) +
                      " " + pdf::formatReal(l.x + l.w) + " " + pdf::formatReal(l.y - l.h) + "] /Border [0 0 0] ";
            if (!l.target.empty())
                annots += "/A <</S /URI /URI (" + pdf::escapeLiteral(l.target) + ")>>>>\r\n";
            else
                annots += ">>\r\n";
        }
        annots += "]";
        OutLine(mObjectBuffer, annots);
    }
    OutLine(mObjectBuffer, "/Contents " + std::to_string(mPageContents[idx(p)]) + " 0 R");
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
}

void kqzPDF::PutCatalog() {
    const int n = beginObject();
    mCatalogObject = n;
    OutLine(mObjectBuffer, "<<");
    OutLine(mObjectBuffer, "/Type /Catalog");
    OutLine(mObjectBuffer, "/Pages " + std::to_string(mPagesObject) + " 0 R");
    std::string dest;
    // An unset zoom counts as 0, the whole page in the window. Values other than 0, 1 and 2 are
    // percentages: 75 is written as the factor 0.75.
    const int32_t zoom = mZoomMode.value_or(0);
    if (zoom == 0)
        dest = "/Fit";
    else if (zoom == 1)
        dest = "/FitH null";
    else if (zoom == 2)
        dest = "/XYZ null null 1";
    else
        dest = "/XYZ null null " + FormatNum(zoom / 100.0, 2);
    OutLine(mObjectBuffer, "/OpenAction [" + std::to_string(mPageObjects[0]) + " 0 R " + dest + "]");
    switch (mLayoutMode.value_or(0)) {
        case 0: OutLine(mObjectBuffer, "/PageLayout /SinglePage"); break;
        case 1: OutLine(mObjectBuffer, "/PageLayout /OneColumn"); break;
        case 2: OutLine(mObjectBuffer, "/PageLayout /TwoColumnLeft"); break;
        // Layout 3 is accepted by PDFSetLayoutMode but writes no entry, which leaves the choice to
        // the viewer.
        default: break;
    }
    if (mUseThumbs) OutLine(mObjectBuffer, "/PageMode /UseThumbs");
    if (mUseOutlines) {
        // Without an outline root there is no object to refer to, so the reference is left out.
        if (mOutlineRoot > 0) OutLine(mObjectBuffer, "/Outlines " + std::to_string(mOutlineRoot) + " 0 R");
        OutLine(mObjectBuffer, "/PageMode /UseOutlines");
    }
    if (mViewerPrefsSet) {
        OutLine(mObjectBuffer, "/ViewerPreferences<<");
        // Each decimal digit of the number is a switch of its own: 14 contains 1 and 4, and so
        // hides the toolbar and fits the window. The order of the digits and repeated ones make no
        // difference.
        const std::string digits = mViewerPrefs ? std::to_string(*mViewerPrefs) : std::string();
        static const std::pair<char, const char*> kPrefs[] = {
            {'2', "/HideMenubar true"},    {'1', "/HideToolbar true"},  {'3', "/HideWindowUI true"},
            {'6', "/DisplayDocTitle true"}, {'5', "/CenterWindow true"}, {'4', "/FitWindow true"}};
        for (const auto& [digit, line] : kPrefs)
            if (digits.find(digit) != std::string::npos) OutLine(mObjectBuffer, line);
        OutLine(mObjectBuffer, ">>");
    }
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
}

void kqzPDF::PutXrefTrailer() {
    // The table also counts entry 0, the head of the free list, so three objects give a size of 4.
    const int size = mObjectNumber + 1;
    std::string t;
    OutLine(t, "xref");
    OutLine(t, "0 " + std::to_string(size));
    OutLine(t, "0000000000 65535 f");
    // Each entry must be exactly 20 bytes with its line end, as readers find entries by
    // multiplying: 10 digits, a space, 5 digits, a space, a letter and two bytes of line end.
    for (int k = 1; k <= size - 1; ++k) OutLine(t, PadOffset10(std::to_string(mOffsets[idx(k)])) + " 00000 n");
    OutLine(t, "trailer");
    OutLine(t, "<< /Size " + std::to_string(size));
    OutLine(t, "/Root " + std::to_string(mCatalogObject) + " 0 R");
    OutLine(t, "/Info 1 0 R");
    OutLine(t, ">>");
    OutLine(t, "startxref");
    // The slot after the last object holds the position where that object ended, which is where
    // this table begins. That is true only if nothing was written in between.
    OutLine(t, std::to_string(mOffsets[idx(size)]));
    writeLine(t, false);
}

// ---------------------------------------------------------------------------
// Settings

void kqzPDF::PDFSetLayoutMode(int32_t layout) {
    if (layout < 0 || layout > 3) {
        message("Layout incorrect : " + std::to_string(layout) + ".\r\nLayout will be set to simple single page.",
                "Layout Mode - ");
        layout = 0;
    }
    mLayoutMode = layout;
}

void kqzPDF::PDFSetUnit(int32_t unit) {
    // Sets how many points one user unit has; an inch is 72 points and 25.4 mm. Margins and the
    // position stored earlier keep their numbers and are not converted.
    switch (unit) {
        case 0: mScale = 1.0; break;
        case 1: mScale = 72.0 / 25.4; break;
        case 2: mScale = 72.0 / 2.54; break;
        case 3: mScale = 72.0; break;
        default:
            message("Incorrect Unit of Measure : " + std::to_string(unit) + ".\r\nUsing centimeter ",
                    "Error in measurement unit - ");
            mScale = 72.0 / 2.54;
            break;
    }
}

std::string kqzPDF::PDFGetUnit() const {
    // Comparing doubles exactly works because PDFSetUnit assigns the very same expressions. If one
    // of them is written differently in only one place, the unit is reported as an empty text.
    if (mScale == 1.0) return "pt";
    if (mScale == 72.0 / 25.4) return "mm";
    if (mScale == 72.0 / 2.54) return "cm";
    if (mScale == 72.0) return "in";
    return "";
}

void kqzPDF::PDFFormatPage(int32_t format) {
    // Portrait sizes in points: A4, A3, A5, Letter, Legal and 11 by 17 inches.
    static const double kFormats[6][2] = {{595.28, 841.89}, {841.89, 1190.55}, {420.94, 595.28},
                                          {612, 792},       {612, 1008},       {792, 1224}};
    if (format < 0 || format > 5) {
        message("Format page set incorrectly : " + std::to_string(format) + ".\r\nFormat page set to A4.",
                "Format Page - ");
        format = 0;
    }
    // Only the current page's entry changes. Later pages pick it up when extendFormats copies the
    // last entry.
    mPageWidths[idx(mFormatIndex)] = kFormats[format][0];
    mPageHeights[idx(mFormatIndex)] = kFormats[format][1];
}

void kqzPDF::PDFFormatPage(std::array<double, 2> size) {
    // Taken as points whatever the user unit is, and without a check.
    mPageWidths[idx(mFormatIndex)] = size[0];
    mPageHeights[idx(mFormatIndex)] = size[1];
}

void kqzPDF::PDFFormatPage(const std::string& notAFormat) {
    message("Format page set incorrectly : " + notAFormat + ".\r\nFormat page set to A4", "Format Page - ");
    mPageWidths[idx(mFormatIndex)] = 595.28;
    mPageHeights[idx(mFormatIndex)] = 841.89;
}

void kqzPDF::PDFOrientation(int32_t orientation) {
    if (orientation != 0 && orientation != 1) {
        message("Orientation set incorrectly: " + std::to_string(orientation) + ".\r\nOrientation set to portrait.",
                "Error in orientation - ");
        orientation = 1;
    }
    const std::size_t i = idx(mFormatIndex);
    // The sizes become whole points, so A4 turned to landscape is 842 by 595. A side above 32767
    // points throws. Choose the format first, since PDFFormatPage overwrites both sizes.
    const double w = roundWhole(mPageWidths[i]);
    const double h = roundWhole(mPageHeights[i]);
    if (orientation == 0) {
        mPageWidths[i] = h;
        mPageHeights[i] = w;
        mPageOrientations[i] = "l";
    } else {
        mPageWidths[i] = w;
        mPageHeights[i] = h;
        mPageOrientations[i] = "p";
    }
}

void kqzPDF::PDFSetMargins(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // -1 means "same as the opposite side": margins 2 and 3 alone give 2 on the right and 3 at the
    // bottom.
    if (right == -1) right = left;
    if (bottom == -1) bottom = top;
    mLeftMargin = left;
    mTopMargin = top;
    mRightMargin = right;
    mBottomMargin = bottom;
}

void kqzPDF::PDFFileName(const std::string& path) {
    mFileName = path;
    // Returns before discardFiles, so an output opened earlier stays open.
    if (path.empty()) return;
    // Naming a file drops whatever was written under the previous name, so the name belongs before
    // PDFBeginDoc.
    discardFiles();
    mFullPath = path;
    if (inMemory_) {
        // Nothing of the folder is asked before PDFEndDoc.
        memoryNamed_ = true;
        finished_ = false;
        return;
    }
    // The document is written under a hidden name of this process (".<name>.tmp<pid>_<n>", created
    // exclusively, never through a link) and renamed over the target when complete. What a killed
    // run left under such a name goes first.
    core::modTools::RemoveStaleTempFiles(path);
    std::string temp;
    int fd = -1;
    for (unsigned n = 0; n < 64 && fd < 0; ++n) {
        temp = core::modTools::HiddenTempName(path, ::getpid(), n);
        fd = core::modTools::CreateNewFile(temp, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    // mFile stays null, and writeBytes throws on it, at the latest when PDFBeginDoc writes the
    // header.
    if (fd < 0) return;  // the next write reports the failure
    mFile = ::fdopen(fd, "wb");
    if (!mFile) {
        ::close(fd);
        ::unlink(temp.c_str());
        return;
    }
    // Stored only once the stream is open; from here on discardFiles is responsible for removing
    // the file.
    tempPath_ = temp;
    finished_ = false;
}

}  // namespace output
