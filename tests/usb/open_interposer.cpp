// The kernel refusing to open the emulated device nodes, as it refuses a user
// whom no udev rule gave access (file modes would not stop root, under whom
// the tests may run). The program's own open() comes before the C library's
// and umockdev's, so libusb's opens pass through here.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "usb_testbed.h"

namespace usbemu {
std::atomic<bool> gDenyNodes{false};
}

namespace {

bool denied(const char* path) {
    const char* folder = usbemu::UsbTestbed::kNodeFolder;
    return usbemu::gDenyNodes.load() && path != nullptr &&
           std::strncmp(path, folder, std::strlen(folder)) == 0;
}

}  // namespace

extern "C" int __open_2(const char* path, int flags);

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (denied(path)) {
        errno = EACCES;
        return -1;
    }
    using Open = int (*)(const char*, int, ...);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}

extern "C" int __open_2(const char* path, int flags) {
    if (denied(path)) {
        errno = EACCES;
        return -1;
    }
    using Open2 = int (*)(const char*, int);
    static const auto next = reinterpret_cast<Open2>(dlsym(RTLD_NEXT, "__open_2"));
    return next(path, flags);
}
