#pragma once
// The program's one JPEG encoder: writes the picture of an image buffer as a
// baseline JPEG file (libjpeg-turbo). The file is encoded to a temporary name in
// the same folder and renamed over the target once complete, so a failed save
// keeps the file that was there; a replaced file's permissions and access and
// modification times are given to the new one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ini_file.h"

class QImage;

namespace core {
class Prompter;
}

namespace output {

class cDIBSection;

// The pixels a JPEG is made of, read where they lie: those of an image buffer
// (24 bits, rows bottom-up), or those of a drawn picture of the 32-bit format
// 0xffRRGGBB (QImage::Format_RGB32, rows top-down; the page picture), which
// then needs no copy into an image buffer first. A picture of another format,
// or an empty one, holds no image.
struct JpegPixels {
    JpegPixels(const cDIBSection& buffer);  // NOLINT(google-explicit-constructor): every buffer is a source
    JpegPixels(const QImage& picture);      // NOLINT(google-explicit-constructor)

    const std::uint8_t* top = nullptr;  // the first byte of the picture's top row
    std::ptrdiff_t step = 0;            // bytes from a row to the one below it
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 3;
    int colourSpace = 0;                // libjpeg's name of the byte order
};

// Status values of a failed save, shown in its message.
enum JpegStatus : int32_t {
    kJpegOk = 0,
    kJpegNoImage = -1,       // the buffer holds no picture
    kJpegBadName = -2,       // empty file name, or one naming a folder
    kJpegCreateFailed = -3,  // the temporary file could not be created (folder missing, no rights)
    kJpegEncodeFailed = -4,  // the encoder stopped
    kJpegWriteFailed = -5,   // writing or closing the file failed (disk full)
    kJpegRenameFailed = -6,  // the finished file could not replace the target
    kJpegSyncFailed = -7,    // the finished file has its name, but its folder could not be put on disk
    kJpegNotAnswering = -8,  // the disk did not answer in time: nothing was put at the target
};

// Whether a written file is synced to the disk (file and folder) before the save
// returns: every file the user keeps is; a temporary that is read back and
// deleted at once (a PDF page's picture) needs not be.
enum class JpegDurability { Kept, Scratch };

// The code of a failed save: "IJL Error: " status.
std::string jpegFailureCode(int32_t status);
// Why a save failed: the system's text of errno when there is one ("No space left on
// device"), else what the status says.
std::string jpegFailureReason(int32_t status, int err);
// The message of a failed save, what the operator reads first: "Failed to save to JPG: " and the
// reason, then the file and the code, a line each.
std::string jpegFailureMessage(int32_t status, const std::string& file, const std::string& reason);
std::string jpegFailureMessage(int32_t status, const std::string& file, int err);

// Writes the buffer to file at the quality (every caller passes 80). On failure shows the
// message with the file and the reason through the prompter and returns false; the target
// is then as it was.
bool SaveJPG(const JpegPixels& buffer, const std::string& file, int32_t quality, core::Prompter& prompter,
             JpegDurability durability = JpegDurability::Kept);

// The encoder alone, without the message: kJpegOk or a status above. On failure errno holds
// the system's reason, or 0 where the status says it all (no picture, no name, the encoder).
int32_t writeJpegFile(const JpegPixels& buffer, const std::string& file, int32_t quality,
                      JpegDurability durability = JpegDurability::Kept);

// The two halves of writeJpegFile, for a caller that puts the file on disk elsewhere than where
// the picture lies (the window thread draws and encodes; a disk's work writes).
// The file's bytes, in memory only: kJpegOk, kJpegNoImage or kJpegEncodeFailed.
int32_t encodeJpeg(const JpegPixels& buffer, int32_t quality, std::vector<unsigned char>& bytes);
// Every file-system call of a save: the temporary made, written, synced, renamed over the target,
// the folder synced. Status and errno as writeJpegFile's. Where a gate is given, it is claimed for
// the rename: one its owner has given up (it stopped waiting for this disk) leaves the target as it
// is, the temporary removed (kJpegNotAnswering, errno ECANCELED).
int32_t putJpegFile(const unsigned char* bytes, std::size_t size, const std::string& file,
                    JpegDurability durability, core::cInifile::WriteGate* gate = nullptr);

}  // namespace output
