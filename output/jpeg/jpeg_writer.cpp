#include "output/jpeg/jpeg_writer.h"

#include "core/file_system.h"
#include "core/prompter.h"
#include "core/sync_worker.h"
#include "core/waveform.h"
#include "output/jpeg/dib_section.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace output {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void onJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(err->jump, 1);
}

extern "C" void quietJpegMessage(j_common_ptr) {}

// The encoded file, in memory until it is complete: it then goes to the file in one write, not
// in the encoder's 4 KiB pieces. The memory is kept for the next picture of this thread.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    std::vector<JOCTET>* bytes;
    std::size_t used;
};

std::vector<JOCTET>& encodedBytes() {
    thread_local std::vector<JOCTET> bytes;
    return bytes;
}

extern "C" void startMemory(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (d->bytes->size() < (std::size_t{64} << 10)) d->bytes->resize(std::size_t{64} << 10);
    d->pub.next_output_byte = d->bytes->data();
    d->pub.free_in_buffer = d->bytes->size();
}

// The memory is full: twice as much, the bytes so far kept.
extern "C" boolean growMemory(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const std::size_t full = d->bytes->size();
    d->bytes->resize(2 * full);
    d->pub.next_output_byte = d->bytes->data() + full;
    d->pub.free_in_buffer = d->bytes->size() - full;
    return TRUE;
}

extern "C" void endMemory(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    d->used = d->bytes->size() - d->pub.free_in_buffer;
}

// Encodes the pixels into `out`; used receives how many of its bytes make the file.
// Holds no object with a destructor across the jump.
int32_t encode(const JpegPixels& pixels, std::vector<JOCTET>& out, std::size_t& used, int32_t quality) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    MemoryDestination dest{};
    dest.bytes = &out;
    dest.pub.init_destination = startMemory;
    dest.pub.empty_output_buffer = growMemory;
    dest.pub.term_destination = endMemory;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.output_message = quietJpegMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return kJpegEncodeFailed;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest.pub;
    cinfo.image_width = static_cast<JDIMENSION>(pixels.width);
    cinfo.image_height = static_cast<JDIMENSION>(pixels.height);
    cinfo.input_components = pixels.bytesPerPixel;
    cinfo.in_color_space = static_cast<J_COLOR_SPACE>(pixels.colourSpace);
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Rows top to bottom, as they lie (an image buffer's bottom-up: its step is negative).
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.top + static_cast<std::ptrdiff_t>(cinfo.next_scanline) * pixels.step);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    used = dest.used;
    return kJpegOk;
}

}  // namespace

JpegPixels::JpegPixels(const cDIBSection& buffer) {
    if (!buffer.DIBSectionBitsPtr() || buffer.WIDTH() <= 0 || buffer.Height() <= 0) return;
    // The buffer is stored bottom-up: the top row of the picture is the last row in memory.
    step = -static_cast<std::ptrdiff_t>(buffer.BytesPerScanLine());
    top = buffer.DIBSectionBitsPtr() - step * (buffer.Height() - 1);
    width = buffer.WIDTH();
    height = buffer.Height();
    bytesPerPixel = 3;
    colourSpace = JCS_EXT_BGR;
}

JpegPixels::JpegPixels(const QImage& picture) {
    if (picture.isNull() || picture.format() != QImage::Format_RGB32) return;
    // 0xffRRGGBB as a 32-bit word: blue first in memory on a little-endian machine.
    top = picture.constBits();
    step = static_cast<std::ptrdiff_t>(picture.bytesPerLine());
    width = picture.width();
    height = picture.height();
    bytesPerPixel = 4;
    colourSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
}

std::string jpegFailureCode(int32_t status) {
    return "IJL Error: " + std::to_string(status);
}

std::string jpegFailureReason(int32_t status, int err) {
    if (err != 0) return core::modTools::SystemErrorText(err);
    switch (status) {
        case kJpegNoImage:
            return "the picture is empty";
        case kJpegBadName:
            return "the name is not a file's";
        case kJpegEncodeFailed:
            return "the encoder stopped";
        default:
            return "the file could not be written";
    }
}

std::string jpegFailureMessage(int32_t status, const std::string& file, const std::string& reason) {
    return "Failed to save to JPG: " + reason + "\r\n" + (file.empty() ? std::string() : file + "\r\n") +
           jpegFailureCode(status);
}

std::string jpegFailureMessage(int32_t status, const std::string& file, int err) {
    return jpegFailureMessage(status, file, jpegFailureReason(status, err));
}

int32_t encodeJpeg(const JpegPixels& buffer, int32_t quality, std::vector<unsigned char>& bytes) {
    errno = 0;
    bytes.clear();
    if (!buffer.top || buffer.width <= 0 || buffer.height <= 0) return kJpegNoImage;
    std::size_t used = 0;
    const int32_t status = encode(buffer, bytes, used, quality);
    bytes.resize(status == kJpegOk ? used : 0);
    return status;
}

int32_t putJpegFile(const unsigned char* bytes, std::size_t size, const std::string& file,
                    JpegDurability durability, core::cInifile::WriteGate* gate) {
    const bool sync = durability == JpegDurability::Kept;
    errno = 0;
    if (file.empty() || file.back() == '/') return kJpegBadName;

    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        errno = 0;
        return kJpegBadName;
    }

    // A hidden temporary beside the target, created new (never through a link at its name);
    // what an earlier run left behind when it was stopped half-way is cleared first.
    namespace tools = core::modTools;
    tools::RemoveStaleTempFiles(file);
    std::string tempName;
    int fd = -1;
    for (unsigned n = 0; fd < 0 && n < 100; ++n) {
        tempName = tools::HiddenTempName(file, static_cast<long>(::getpid()), n);
        fd = tools::CreateNewFile(tempName, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return kJpegCreateFailed;

    // The first failure's reason is kept: what follows it (closing, removing) may set errno anew.
    errno = 0;
    int32_t status = kJpegOk;
    int err = 0;
    auto failed = [&](int32_t why) {
        if (status != kJpegOk) return;
        status = why;
        err = errno != 0 ? errno : EIO;
    };
    if (!core::modTools::WriteAll(fd, bytes, size) ||
        (sync && (errno = core::SyncFile(fd, core::SyncKind::Full)) != 0))
        failed(kJpegWriteFailed);
    if (status == kJpegOk) {
        // A new file has the usual permissions already; a replaced one keeps its own.
        if (replacing) ::fchmod(fd, old.st_mode & 07777);
    }
    if (::close(fd) != 0) failed(kJpegWriteFailed);
    if (status == kJpegOk && replacing) {
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ::utimensat(AT_FDCWD, tempName.c_str(), times, 0);
    }
    // A save its owner stopped waiting for (its disk did not answer) puts nothing in place.
    const bool claimed = status == kJpegOk && (gate == nullptr || gate->claim());
    if (status == kJpegOk && !claimed) {
        status = kJpegNotAnswering;
        err = ECANCELED;
    }
    if (claimed && std::rename(tempName.c_str(), file.c_str()) != 0) failed(kJpegRenameFailed);
    if (claimed && gate != nullptr) gate->release();
    if (status != kJpegOk) {
        ::unlink(tempName.c_str());
        errno = err;
        return status;
    }
    // The new name on disk: a power cut may otherwise take the picture with it.
    if (sync && !tools::SyncFolder(std::filesystem::path(file).parent_path().string())) {
        failed(kJpegSyncFailed);
        errno = err;
        return status;
    }
    return status;
}

int32_t writeJpegFile(const JpegPixels& buffer, const std::string& file, int32_t quality,
                      JpegDurability durability) {
    errno = 0;
    if (file.empty() || file.back() == '/') return kJpegBadName;
    if (!buffer.top || buffer.width <= 0 || buffer.height <= 0) return kJpegNoImage;
    // The memory is kept for the next picture of this thread.
    std::vector<JOCTET>& bytes = encodedBytes();
    std::size_t size = 0;
    if (encode(buffer, bytes, size, quality) != kJpegOk) {
        errno = 0;
        return kJpegEncodeFailed;
    }
    return putJpegFile(bytes.data(), size, file, durability);
}

bool SaveJPG(const JpegPixels& buffer, const std::string& file, int32_t quality, core::Prompter& prompter,
             JpegDurability durability) {
    const int32_t status = writeJpegFile(buffer, file, quality, durability);
    if (status == kJpegOk) return true;
    const int err = errno;
    prompter.info(jpegFailureMessage(status, file, err), core::cRYN_Waveform::kProgramTitle,
                  core::MessageIcon::None);
    return false;
}

}  // namespace output
