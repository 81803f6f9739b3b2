#pragma once
// Whether the kernel grants a read lease on this file to this process (a local file system of the
// process's own user grants one; NFS, some overlays and a disabled fs.leases-enable do not). Asked
// of the kernel directly, so that a file watch that stops taking its lease fails its tests rather
// than skipping them.
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace testsupport {

inline bool leasesGranted(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool granted = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (granted) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return granted;
}

}  // namespace testsupport
