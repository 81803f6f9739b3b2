// kqzPDF: JPEG files placed on pages without decoding; their bytes become the
// data of DCT image objects.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "output/pdf/kqz_pdf.h"
#include "output/pdf/pdf_format.h"

namespace output {

namespace fs = std::filesystem;

namespace {

// Places JPEG images without decoding them: the marker segments are read for size and colour
// space, and the file's bytes are kept unchanged. PDFImage() and PDFImageData() both end in
// placeImage(), which spools the bytes to memory or a scratch file, records the image and writes
// the drawing operators to the page. PutImage() later reads the bytes back and writes them as an
// image object, so the spool must last until then. The image number links the two steps through
// the name /ImgJPEG.
std::string bytesToHex(const std::vector<unsigned char>& b, std::size_t pos0) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = pos0; i < pos0 + 2; ++i) {
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0xF]);
    }
    return out;
}

// JPEG stores words with the high byte first: 0x01 0x2C is 300. The caller makes sure that pos0 +
// 1 lies inside the data.
long bytesToWord(const std::vector<unsigned char>& b, std::size_t pos0) {
    return (static_cast<long>(b[pos0]) << 8) | b[pos0 + 1];
}

// The comparison is case-sensitive, so a name ending in "JPG" does not match "jpg".
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Looks at the name only; the contents are checked when the file is parsed.
bool kqzPDF::checkImageName(const std::string& file) {
    if (file.find('.') == std::string::npos) {
        message("File " + file + " does not have an extension\r\nInvalid filename specified.", "Image File - ");
        return false;
    }
    if (!endsWith(file, "jpg") && !endsWith(file, "jpeg")) {
        message("Image format not supported.\r\nOnly JPEG images are supported.\r\n"
                "Impossible to include image in PDF file.",
                "Image File - ");
        return false;
    }
    return true;
}

// Reads the whole file and leaves the checks of its contents to parseJpegBytes(). The caller's
// buffer is filled only when the image is accepted, and it may be null when just the size is
// wanted.
std::optional<kqzPDF::ImageRecord> kqzPDF::ParseJpeg(const std::string& file, std::vector<unsigned char>* dataOut) {
    const std::string topic = "File Image - ";
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const auto fileSize = in ? fs::file_size(file, ec) : 0;
    // The error code has to be tested too: on failure fs::file_size() returns the largest possible
    // value, which would pass the size test.
    if (!in || ec || fileSize < 250) {
        message("File Image is non JPEG\r\nCannot add image to PDF file.", topic);
        return std::nullopt;
    }
    std::vector<unsigned char> b(static_cast<std::size_t>(fileSize));
    if (!in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()))) {
        message("File Image is non JPEG\r\nCannot add image to PDF file.", topic);
        return std::nullopt;
    }
    std::optional<ImageRecord> rec = parseJpegBytes(b);
    // The bytes can be moved out now because the record holds values of its own and does not refer
    // to them.
    if (rec && dataOut) *dataOut = std::move(b);
    return rec;
}

std::optional<kqzPDF::ImageRecord> kqzPDF::parseJpegBytes(const std::vector<unsigned char>& b) {
    const std::string topic = "File Image - ";
    if (b.size() < 250) {
        message("File Image is non JPEG\r\nCannot add image to PDF file.", topic);
        return std::nullopt;
    }
    const std::size_t size = b.size();
    ImageRecord rec;
    rec.fileSize = static_cast<long long>(size);
    // A JPEG starts with the marker FFD8 and has to end with FFD9; data with extra bytes after the
    // end marker are refused.
    if (!(b[0] == 0xFF && b[1] == 0xD8 && b[size - 2] == 0xFF && b[size - 1] == 0xD9)) {
        message("Invalid JPEG marker\r\nCannot add iamge to PDF file.", topic);
        return std::nullopt;
    }
    // Positions below count from 1, as the markers' documentation does.
    auto at = [&](std::size_t pos) { return b[pos - 1]; };
    // Position 3 is the first marker after the two opening bytes. The loop ends on reaching the
    // closing marker at size - 1.
    std::size_t pos = 3;
    bool bitsSet = false;
    while (pos < size - 1) {
        if (pos + 3 > size) break;  // the length field would lie beyond the last byte
        const std::string m = bytesToHex(b, pos - 1);
        // The argument of bytesToWord() counts from zero, so pos + 1 is the third byte of the
        // segment, right after the two marker bytes.
        long len = bytesToWord(b, pos + 1);
        if (m == "FFFF") {
            while (pos + 1 <= size && at(pos + 1) == 0xFF) ++pos;
            if (pos + 3 > size) break;
            len = bytesToWord(b, pos + 1);
        } else if (m == "FFE0") {
            // In a JFIF segment the unit follows the marker (2 bytes), length (2), identifier (5)
            // and version (2), which puts it at pos + 11.
            if (pos + 11 > size) break;
            switch (at(pos + 11)) {
                case 0: rec.resolutionUnit = "Dots"; break;
                case 1: rec.resolutionUnit = "Dots/inch (DPI)"; break;
                case 2: rec.resolutionUnit = "Dots/cm"; break;
                default:
                    message("Invalid image resolution" + std::to_string(at(pos + 11)) +
                                "Valid resolution is: 0, 1, 2.\r\nCannot add image to PDF file.",
                            topic);
                    return std::nullopt;
            }
        } else if (m == "FFEE") {
            // Adobe's APP14 segment: "Adobe", version, two flag words and the transform.
            if (len >= 12 && pos + 8 <= size && at(pos + 4) == 'A' && at(pos + 5) == 'd' &&
                at(pos + 6) == 'o' && at(pos + 7) == 'b' && at(pos + 8) == 'e')
                rec.adobe = true;
        } else if (m == "FFC0" || m == "FFC1" || m == "FFC2" || m == "FFC3" || m == "FFC5" || m == "FFC6" ||
                   m == "FFC7") {
            // These are frame headers. FFC4 is left out of the list because it carries Huffman
            // tables, not dimensions. After marker, length and one precision byte come height,
            // width and the component count, the last at pos + 9.
            if (pos + 9 > size) break;
            rec.width = static_cast<int>(bytesToWord(b, pos + 6));
            rec.height = static_cast<int>(bytesToWord(b, pos + 4));
            const int components = at(pos + 9);
            // A later frame header replaces what an earlier one set.
            rec.colorSpace.clear();
            bitsSet = false;
            if (components == 1)
                rec.colorSpace = "DeviceGray";
            else if (components == 3)
                rec.colorSpace = "DeviceRGB";
            else if (components == 4)
                rec.colorSpace = "DeviceCMYK";
            else {
                // The colour space stays empty for such a count, so the check after the loop
                // refuses the image unless a later frame header supplies one.
                rec.bits = components * 8;
                bitsSet = true;
            }
        }
        // The length counts its own two bytes but not the marker, hence the 2: a segment at 3 with
        // length 16 is followed by one at 21. Even a zero length moves forward, so the loop ends.
        pos += static_cast<std::size_t>(len) + 2;
    }
    if (!bitsSet) rec.bits = 8;
    rec.filter = "DCTDecode";
    if (rec.colorSpace.empty() || rec.width <= 0 || rec.height <= 0) {
        // No PDF colour space fits such a file (or it has no frame header):
        // refused rather than written as an image no reader can show.
        message("Image colour space not supported.\r\nCannot add image to PDF file.", topic);
        return std::nullopt;
    }
    return rec;
}

// Appends the bytes to the spool and notes in the record where they start and how long they are;
// PutImage() depends on both values.
void kqzPDF::spoolImage(ImageRecord& rec, const std::vector<unsigned char>& data) {
    if (inMemory_) {
        rec.spoolOffset = static_cast<long long>(memorySpool_.size());
        rec.length = static_cast<long long>(data.size());
        memorySpool_.append(reinterpret_cast<const char*>(data.data()), data.size());
        return;
    }
    if (!spool_) {
        // The scratch file goes beside the temporary output file when there is one, otherwise into
        // the system's temporary folder. A bare file name has an empty parent, which stands for
        // the current folder.
        fs::path folder = tempPath_.empty() ? fs::temp_directory_path() : fs::path(tempPath_).parent_path();
        if (folder.empty()) folder = ".";
        // The string must be writable, since mkstemp() replaces the X characters in place. The
        // name is removed straight after creation, so the file lives only as long as it is open
        // and leaves nothing behind.
        std::string pattern = (folder / ".kqzpdf-images.XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error(std::string("Cannot create a scratch file: ") + std::strerror(errno));
        ::unlink(pattern.c_str());
        spool_ = ::fdopen(fd, "w+b");
        if (!spool_) {
            ::close(fd);
            throw std::runtime_error(std::string("Cannot open a scratch file: ") + std::strerror(errno));
        }
        spoolSize_ = 0;
    }
    // Reading an image back moves the file position, and C streams need a seek between reading and
    // writing, so each append first goes to the end.
    if (::fseeko(spool_, 0, SEEK_END) != 0 ||
        std::fwrite(data.data(), 1, data.size(), spool_) != data.size())
        throw std::runtime_error(std::string("Cannot write a scratch file: ") + std::strerror(errno));
    // The offset is taken before spoolSize_ grows, and both change only after a complete write.
    rec.spoolOffset = spoolSize_;
    rec.length = static_cast<long long>(data.size());
    spoolSize_ += rec.length;
}

// A refused file leaves the page and the four references untouched. On success w and h receive the
// size actually used when they came in as zero.
void kqzPDF::PDFImage(const std::string& file, double& x, double& y, double& w, double& h,
                      const std::string& link) {
    if (!checkImageName(file)) return;
    std::vector<unsigned char> data;
    std::optional<ImageRecord> rec = ParseJpeg(file, &data);
    if (!rec) return;
    placeImage(*rec, data, x, y, w, h, link);
}

// Does the same for a JPEG already in memory, where there is no file name to check.
void kqzPDF::PDFImageData(const std::vector<unsigned char>& jpeg, double& x, double& y, double& w, double& h,
                          const std::string& link) {
    std::optional<ImageRecord> rec = parseJpegBytes(jpeg);
    if (!rec) return;
    placeImage(*rec, jpeg, x, y, w, h, link);
}

void kqzPDF::placeImage(ImageRecord rec, const std::vector<unsigned char>& data, double& x, double& y,
                        double& w, double& h, const std::string& link) {
    const double k = mScale;
    // With no size given, one pixel becomes one point: 640 by 480 pixels at scale 2 are 320 by 240
    // units. With one side given, the other keeps the proportions, so a height of 120 gives a
    // width of 160. The parser has already refused zero dimensions, so the divisions hold.
    if (w == 0 && h == 0) {
        w = rec.width / k;
        h = rec.height / k;
    } else if (w == 0) {
        w = rec.width * h / rec.height;
    } else if (h == 0) {
        h = rec.height * w / rec.width;
    }
    // Spooling comes before counting, so a failed write throws without leaving a numbered image
    // that has no data.
    spoolImage(rec, data);
    ++mImageCount;
    const int i = mImageCount;
    if (static_cast<int>(mImages.size()) < i) mImages.resize(static_cast<std::size_t>(i));
    mImages[idx(i)] = rec;
    OutLine(mPageBuffer, "q");
    // PDF draws an image into a unit square, which this matrix stretches to the wanted size and
    // moves to its lower left corner; that is why y + h is used. The surrounding q and Q keep the
    // matrix from affecting later elements.
    OutLine(mPageBuffer, FormatNum(w * k, 2) + " 0 0 " + FormatNum(h * k, 2) + " " + FormatNum(x * k, 2) + " " +
                             FormatNum(pageHeightPt() - (y + h) * k, 2) + " cm /ImgJPEG" + std::to_string(i) +
                             " Do Q");
    mImageW = w;
    mImageH = h;
    LinkDispatch(link, "IMAGE", x, y);
    mX = x + w;
    mY = y + h;
}

// Returns pixels, not user units, and 0 when the file is refused. The whole file is read on each
// call and nothing is spooled.
double kqzPDF::PDFImageWidth(const std::string& file) {
    if (!checkImageName(file)) return 0;
    const std::optional<ImageRecord> rec = ParseJpeg(file, nullptr);
    return rec ? rec->width : 0;
}

double kqzPDF::PDFImageHeight(const std::string& file) {
    if (!checkImageName(file)) return 0;
    const std::optional<ImageRecord> rec = ParseJpeg(file, nullptr);
    return rec ? rec->height : 0;
}

// Writes the dictionary from mObjectBuffer and then the data directly to the output, so a large
// image never has to fit in that buffer.
void kqzPDF::PutImage(int i) {
    const ImageRecord& rec = mImages[idx(i)];
    beginObject();
    OutLine(mObjectBuffer, "<</Type /XObject");
    OutLine(mObjectBuffer, "/Subtype /Image");
    OutLine(mObjectBuffer, "/Filter [/" + rec.filter + " ]");
    OutLine(mObjectBuffer, "/Width " + std::to_string(rec.width));
    OutLine(mObjectBuffer, "/Height " + std::to_string(rec.height));
    OutLine(mObjectBuffer, "/ColorSpace /" + rec.colorSpace);
    OutLine(mObjectBuffer, "/BitsPerComponent " + std::to_string(rec.bits));
    // Adobe's tools write CMYK JPEGs with every sample inverted; the Decode
    // array turns them back.
    if (rec.adobe && rec.colorSpace == "DeviceCMYK") OutLine(mObjectBuffer, "/Decode [1 0 1 0 1 0 1 0]");
    OutLine(mObjectBuffer, "/Length " + std::to_string(rec.length));
    OutLine(mObjectBuffer, "/Name /ImgJPEG" + std::to_string(i) + ">>");
    OutLine(mObjectBuffer, "stream");
    // The dictionary must be written before the data because both form one object.
    writeBytes(mObjectBuffer.data(), mObjectBuffer.size());
    if (inMemory_) {
        if (rec.spoolOffset < 0 || rec.spoolOffset + rec.length > static_cast<long long>(memorySpool_.size()))
            throw std::runtime_error("Cannot read back the image data");
        writeBytes(memorySpool_.data() + rec.spoolOffset, static_cast<std::size_t>(rec.length));
    } else {
        // The data come back from the scratch file in chunks.
        if (!spool_ || ::fseeko(spool_, static_cast<off_t>(rec.spoolOffset), SEEK_SET) != 0)
            throw std::runtime_error("Cannot read back the image data");
        // Chunks of 65536 bytes bound the memory used; an image of 100000 bytes takes two reads,
        // the second of 34464.
        std::vector<char> chunk(1 << 16);
        long long left = rec.length;
        while (left > 0) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(chunk.size())));
            if (std::fread(chunk.data(), 1, want, spool_) != want)
                throw std::runtime_error("Cannot read back the image data");
            writeBytes(chunk.data(), want);
            left -= static_cast<long long>(want);
        }
    }
    // The line break before endstream is not part of the stream, so /Length counts only the image
    // bytes.
    static const std::string tail = "\r\nendstream\r\nendobj\r\n\r\n";
    writeBytes(tail.data(), tail.size());
    // The size passed on covers dictionary, data and tail. It is computed before the buffer is
    // cleared, as the dictionary's size would be lost otherwise.
    NewObject(static_cast<long long>(mObjectBuffer.size()) + rec.length + static_cast<long long>(tail.size()));
    mObjectBuffer.clear();
}

}  // namespace output
