#include "output/jpeg/jpeg_writer.h"

#include "core/file_system.h"
#include "core/prompter.h"
#include "core/waveform.h"
#include "output/jpeg/dib_section.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <filesystem>
#include <cstdio>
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

// Encodes the buffer into the open stream. Holds no object with a destructor across the jump.
int32_t encode(const cDIBSection& buffer, std::FILE* out, int32_t quality) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.output_message = quietJpegMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return kJpegEncodeFailed;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(buffer.WIDTH());
    cinfo.image_height = static_cast<JDIMENSION>(buffer.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const uint8_t* bits = buffer.DIBSectionBitsPtr();
    const size_t stride = static_cast<size_t>(buffer.BytesPerScanLine());
    // The buffer is stored bottom-up: the top row of the picture is the last row in memory.
    while (cinfo.next_scanline < cinfo.image_height) {
        const size_t memoryRow = static_cast<size_t>(buffer.Height()) - 1 - cinfo.next_scanline;
        JSAMPROW row = const_cast<JSAMPROW>(bits + memoryRow * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return kJpegOk;
}

}  // namespace

std::string jpegFailureMessage(int32_t status) {
    return "IJL Error: " + std::to_string(status) + "\r\nFailed to save to JPG";
}

int32_t writeJpegFile(const cDIBSection& buffer, const std::string& file, int32_t quality,
                      JpegDurability durability) {
    const bool sync = durability == JpegDurability::Kept;
    if (file.empty() || file.back() == '/') return kJpegBadName;
    if (!buffer.DIBSectionBitsPtr() || buffer.WIDTH() <= 0 || buffer.Height() <= 0) return kJpegNoImage;

    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return kJpegBadName;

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
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        ::unlink(tempName.c_str());
        return kJpegCreateFailed;
    }

    int32_t status = encode(buffer, out, quality);
    if (status == kJpegOk && (std::fflush(out) != 0 || std::ferror(out) || (sync && ::fsync(fd) != 0)))
        status = kJpegWriteFailed;
    if (status == kJpegOk) {
        // A new file has the usual permissions already; a replaced one keeps its own.
        if (replacing) ::fchmod(fd, old.st_mode & 07777);
    }
    if (std::fclose(out) != 0 && status == kJpegOk) status = kJpegWriteFailed;
    if (status == kJpegOk && replacing) {
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ::utimensat(AT_FDCWD, tempName.c_str(), times, 0);
    }
    if (status == kJpegOk && std::rename(tempName.c_str(), file.c_str()) != 0) status = kJpegRenameFailed;
    if (status != kJpegOk) {
        ::unlink(tempName.c_str());
        return status;
    }
    if (sync) tools::SyncFolder(std::filesystem::path(file).parent_path().string());
    return status;
}

bool SaveJPG(const cDIBSection& buffer, const std::string& file, int32_t quality, core::Prompter& prompter,
             JpegDurability durability) {
    const int32_t status = writeJpegFile(buffer, file, quality, durability);
    if (status == kJpegOk) return true;
    prompter.info(jpegFailureMessage(status), core::cRYN_Waveform::kProgramTitle, core::MessageIcon::None);
    return false;
}

}  // namespace output
