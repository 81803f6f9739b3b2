/*
 * Holds a picture as a block of 24-bit blue, green, red pixels, with the bottom row first and rows
 * padded to 4 bytes, and converts between that layout and Qt images. Creating a buffer sets its
 * size and zeroes its memory; a loaded picture is then turned upside down into it, and the reading
 * side turns it back through pixel(). The created_ flag ties these steps together: it is set only
 * after a successful allocation, and the loading and reading methods do nothing or return an empty
 * result without it. Resampling builds a second buffer and leaves the source untouched.
 */
#include "output/jpeg/dib_section.h"

#include "core/prompter.h"
#include "core/waveform.h"
#include "display/draw/canvas.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <random>

namespace output {

namespace {

// The largest pixel memory the buffer takes on (a 17 x 11 in page at 250 dpi is about 35 MB).
constexpr int64_t kMaxBytes = int64_t{1} << 30;

uint8_t roundByte(float v) {
    const float r = std::nearbyint(v);
    return static_cast<uint8_t>(std::clamp(r, 0.0f, 255.0f));
}

// One row of 0xffRRGGBB pixels as blue, green, red bytes: four pixels at a time
// as three 32-bit words (little-endian), the rest one by one.
void rgb32RowToBgr(const uint32_t* in, int32_t width, uint8_t* out) {
    int32_t x = 0;
    // The word trick depends on byte order; elsewhere x stays 0 and the loop below handles the
    // whole row.
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4, in += 4, out += 12) {
            const uint32_t p0 = in[0], p1 = in[1], p2 = in[2], p3 = in[3];
            // In memory the words read B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3. The masks and shifts
            // drop the alpha byte of the four pixels, which would otherwise spill into a
            // neighbour's colour.
            const uint32_t words[3] = {(p0 & 0xFFFFFFu) | (p1 << 24), ((p1 >> 8) & 0xFFFFu) | (p2 << 16),
                                       ((p2 >> 16) & 0xFFu) | (p3 << 8)};
            // The copy avoids writing words through a byte pointer that need not be aligned for
            // them.
            std::memcpy(out, words, sizeof words);
        }
    }
    // Finishes what the groups of four leave: a width of 10 takes two groups and then 2 single
    // pixels.
    for (; x < width; ++x, ++in, out += 3) {
        out[0] = static_cast<uint8_t>(qBlue(*in));
        out[1] = static_cast<uint8_t>(qGreen(*in));
        out[2] = static_cast<uint8_t>(qRed(*in));
    }
}

}  // namespace

// Sets the size and allocates zeroed, thus black, pixels. The size fields are written even when it
// then fails, so they mean something only together with created_, which Create sets from the
// result.
bool cDIBSection::CreateDIB(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    if (width <= 0 || height <= 0) return false;
    // Multiplied in 64 bits: 30000 x 30000 pixels need 2.7 billion bytes, more than a 32-bit
    // integer holds, and must reach the limit check unwrapped.
    const int64_t bytes = int64_t{BytesPerScanLine()} * height;
    if (BytesPerScanLine() <= 0 || bytes > kMaxBytes) return false;
    try {
        bits_.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        bits_.clear();
        return false;
    }
    return true;
}

// Frees the old pixels before allocating, so two large buffers are not held at once. After a
// failure the object is empty; the earlier picture is gone.
bool cDIBSection::Create(int32_t width, int32_t height) {
    ClearUp();
    created_ = CreateDIB(width, height);
    return created_;
}

void cDIBSection::ClearUp() {
    created_ = false;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(bits_);
}

void cDIBSection::CreateFromPicture(const QImage& picture) {
    // A null picture is 0 x 0, which Create refuses, so the buffer ends up empty.
    if (!Create(picture.width(), picture.height())) return;
    LoadPictureBlt(picture, 0, 0, -1, -1);
}

void cDIBSection::CreateFromPicture(display::Canvas& picture) { CreateFromPicture(picture.image()); }

// Copies part of the source, starting at left and top, to the upper left corner of the buffer. A
// negative width or height means the full buffer size. Source row 0 goes to the last buffer row:
// with a height of 3, rows 0, 1, 2 land in 2, 1, 0.
void cDIBSection::LoadPictureBlt(const QImage& source, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (!created_ || source.isNull()) return;
    if (width < 0) width = width_;
    if (height < 0) height = height_;
    if (left == 0 && top == 0 && width == width_ && height == height_ && source.width() == width_ &&
        source.height() == height_) {
        if (source.format() == QImage::Format_RGB32) {
            // The page pictures: each row straight into its place, with no picture in between
            // (a page is several megabytes; a converted copy of it took fresh memory every page).
            const size_t stride = static_cast<size_t>(BytesPerScanLine());
            for (int32_t y = 0; y < height_; ++y)
                rgb32RowToBgr(reinterpret_cast<const uint32_t*>(source.constScanLine(y)), width_,
                              bits_.data() + static_cast<size_t>(height_ - 1 - y) * stride);
            return;
        }
        // Other formats: Qt converts the picture to blue-green-red rows padded to 4 bytes, the
        // layout of the buffer but for the row order.
        const QImage bgr = source.convertToFormat(QImage::Format_BGR888);
        const size_t stride = static_cast<size_t>(BytesPerScanLine());
        // Only the pixel bytes are copied; the padding keeps the zeros from the allocation.
        const size_t rowBytes = 3 * static_cast<size_t>(width_);
        for (int32_t y = 0; y < height_; ++y)
            std::memcpy(bits_.data() + static_cast<size_t>(height_ - 1 - y) * stride, bgr.constScanLine(y), rowBytes);
        return;
    }
    const QImage src = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
    // Limits the copy to the request, the buffer and what the source has below top. With a
    // negative top the loop starts later: for top = -2 the first row written is y = 2, read from
    // source row 0, and rows 0 and 1 keep their contents.
    const int32_t rows = std::min({height, height_, src.height() - top});
    const int32_t cols = std::min({width, width_, src.width() - left});
    const int32_t stride = BytesPerScanLine();
    for (int32_t y = std::max(0, -top); y < rows; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(top + y));
        uint8_t* out = bits_.data() + static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(stride);
        for (int32_t x = std::max(0, -left); x < cols; ++x) {
            const QRgb p = in[left + x];
            out[3 * x] = static_cast<uint8_t>(qBlue(p));
            out[3 * x + 1] = static_cast<uint8_t>(qGreen(p));
            out[3 * x + 2] = static_cast<uint8_t>(qRed(p));
        }
    }
}

// Draws the buffer into an image without scaling. Pixels that fall outside either picture are
// skipped one by one, so offsets may be negative or reach past the edges.
void cDIBSection::PaintPicture(QImage& destination, int32_t left, int32_t top, int32_t width, int32_t height,
                               int32_t srcLeft, int32_t srcTop) const {
    if (!created_ || destination.isNull()) return;
    if (width < 0) width = width_;
    if (height < 0) height = height_;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t sy = srcTop + y, dy = top + y;
        if (sy < 0 || sy >= height_ || dy < 0 || dy >= destination.height()) continue;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = srcLeft + x, dx = left + x;
            if (sx < 0 || sx >= width_ || dx < 0 || dx >= destination.width()) continue;
            destination.setPixel(dx, dy, pixel(sx, sy));
        }
    }
}

// Takes y from the top and undoes the bottom-up order. Positions outside and an empty buffer give
// black, which a caller cannot tell from a black pixel.
QRgb cDIBSection::pixel(int32_t x, int32_t y) const {
    if (!created_ || x < 0 || y < 0 || x >= width_ || y >= height_) return qRgb(0, 0, 0);
    const uint8_t* p = bits_.data() + static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(BytesPerScanLine()) +
                       3 * static_cast<size_t>(x);
    return qRgb(p[2], p[1], p[0]);
}

QImage cDIBSection::toImage() const {
    if (!created_) return {};
    QImage img(width_, height_, QImage::Format_RGB32);
    for (int32_t y = 0; y < height_; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int32_t x = 0; x < width_; ++x) row[x] = pixel(x, y);
    }
    return img;
}

bool cDIBSection::CopyToClipboard(bool asDib, core::Prompter& prompter) {
    if (asDib) {
        prompter.info("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!",
                      core::cRYN_Waveform::kProgramTitle, core::MessageIcon::None);
        return false;
    }
    // The clipboard needs a GUI application; under a plain QCoreApplication the cast yields null
    // and the copy is refused.
    if (!created_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setImage(toImage());
    return true;
}

// Fills the buffer with noise: equal bytes for grey, otherwise random green and red with blue held
// at 0. The seed comes from the clock, so runs differ.
void cDIBSection::RandomiseBits(bool grey) {
    if (!created_) return;
    std::mt19937 generator(static_cast<unsigned>(
        std::chrono::system_clock::now().time_since_epoch().count() & std::numeric_limits<unsigned>::max()));
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    auto next = [&] { return roundByte(uniform(generator) * 255.0f); };
    const size_t stride = static_cast<size_t>(BytesPerScanLine());
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* row = bits_.data() + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width_; ++x) {
            uint8_t* p = row + 3 * static_cast<size_t>(x);
            if (grey) {
                p[0] = p[1] = p[2] = next();
            } else {
                p[0] = 0;
                p[1] = next();
                p[2] = next();
            }
        }
    }
}

// Returns a new buffer, or null if it cannot be allocated. Height comes before width here, the
// reverse of Create. An empty source gives a black result.
std::unique_ptr<cDIBSection> cDIBSection::Resample(int32_t newHeight, int32_t newWidth) const {
    auto result = std::make_unique<cDIBSection>();
    if (!result->Create(newWidth, newHeight)) return nullptr;
    // An equal size is copied directly, because the interpolation below steps by slightly less
    // than one pixel and would blur it.
    if (newWidth == width_ && newHeight == height_) {
        if (created_) result->bits_ = bits_;
    } else {
        ResampleDib(*result);
    }
    return result;
}

// Bilinear scaling. Both buffers are bottom-up, so rows map straight across without a flip.
void cDIBSection::ResampleDib(cDIBSection& destination) const {
    if (!created_ || !destination.created_) return;
    const int32_t W = width_, H = height_, dW = destination.width_, dH = destination.height_;
    // Dividing W - 1 by dW keeps the last sample below the last column: W = 3 and dW = 4 give a
    // step of 0.5 and the positions 0, 0.5, 1 and 1.5.
    const float xs = static_cast<float>(W - 1) / static_cast<float>(dW);
    const float ys = static_cast<float>(H - 1) / static_cast<float>(dH);
    const size_t sStride = static_cast<size_t>(BytesPerScanLine());
    const size_t dStride = static_cast<size_t>(destination.BytesPerScanLine());
    for (int32_t y = 0; y < dH; ++y) {
        const float fy = ys * static_cast<float>(y);
        const int32_t yi = static_cast<int32_t>(std::floor(fy));
        const float dy = fy - static_cast<float>(yi);
        // A picture one pixel high has its upper partner outside; the row itself stands in.
        const int32_t yj = std::min(yi + 1, H - 1);
        const uint8_t* r0 = bits_.data() + static_cast<size_t>(yi) * sStride;
        const uint8_t* r1 = bits_.data() + static_cast<size_t>(yj) * sStride;
        uint8_t* out = destination.bits_.data() + static_cast<size_t>(y) * dStride;
        for (int32_t x = 0; x < dW; ++x) {
            const float fx = xs * static_cast<float>(x);
            const int32_t xi = static_cast<int32_t>(std::floor(fx));
            const float dx = fx - static_cast<float>(xi);
            const int32_t xj = std::min(xi + 1, W - 1);
            for (int c = 0; c < 3; ++c) {
                // Blends vertically first and rounds to whole values before the horizontal blend,
                // which affects the result: with both fractions 0.5, the pairs 10, 11 and 20, 21
                // become 10 and 20 and give 15, while unrounded they would give 16.
                const float left = std::nearbyint((1 - dy) * r0[3 * xi + c] + dy * r1[3 * xi + c]);
                const float right = std::nearbyint((1 - dy) * r0[3 * xj + c] + dy * r1[3 * xj + c]);
                out[3 * x + c] = roundByte((1 - dx) * left + dx * right);
            }
        }
    }
}

}  // namespace output
