#pragma once
// The image buffer every JPG of the program goes through: 24 bits a pixel in
// the order blue, green, red, rows padded to a multiple of 4 bytes and stored
// bottom-up (the first row in memory is the bottom row of the picture). A drawn
// picture is copied in, and the JPEG writer reads the memory as it lies.
#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace core {
class Prompter;
}

namespace display {
class Canvas;
}

namespace output {

class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection() { ClearUp(); }
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Puts a copy of the picture on the clipboard. The DIB form is refused with a message.
    bool CopyToClipboard(bool asDib, core::Prompter& prompter);
    // Allocates the pixel memory (zeroed) for the size; false when there is none to be had.
    bool CreateDIB(int32_t width, int32_t height);
    // A buffer of the picture's size holding a copy of it; stays empty when the picture is empty.
    void CreateFromPicture(const QImage& picture);
    void CreateFromPicture(display::Canvas& picture);
    // Clears, then creates a buffer of the size; false (and empty) for a size of 0 or less.
    bool Create(int32_t width, int32_t height);

    int32_t BytesPerScanLine() const { return (3 * width_ + 3) & ~3; }
    int32_t WIDTH() const { return width_; }
    int32_t Height() const { return height_; }

    // Copies a rectangle of the source (from left, top) into the buffer at 0, 0; a width or
    // height below 0 stands for the buffer's. Parts outside either picture are left alone.
    void LoadPictureBlt(const QImage& source, int32_t left, int32_t top, int32_t width, int32_t height);
    // The reverse copy, from the buffer at srcLeft, srcTop into the destination at left, top.
    void PaintPicture(QImage& destination, int32_t left, int32_t top, int32_t width, int32_t height,
                      int32_t srcLeft, int32_t srcTop) const;

    // The first byte of the pixel memory, or nullptr when there is none.
    uint8_t* DIBSectionBitsPtr() { return created_ ? bits_.data() : nullptr; }
    const uint8_t* DIBSectionBitsPtr() const { return created_ ? bits_.data() : nullptr; }

    // Frees the pixel memory; width and height keep the last size.
    void ClearUp();

    // Fills every pixel with noise (grey: one value for blue, green and red; otherwise blue 0
    // and green and red drawn separately). Row padding is left alone.
    void RandomiseBits(bool grey);
    // A new buffer of the size (note the order) holding this picture, copied when the size is
    // the same, else interpolated; nullptr when it cannot be created.
    std::unique_ptr<cDIBSection> Resample(int32_t newHeight, int32_t newWidth) const;
    // Bilinear interpolation of this picture into the destination's size.
    void ResampleDib(cDIBSection& destination) const;

    // Pixel (x, y) with y counted from the top of the picture; for tests and the clipboard.
    QRgb pixel(int32_t x, int32_t y) const;
    QImage toImage() const;

private:
    std::vector<uint8_t> bits_;
    bool created_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace output
