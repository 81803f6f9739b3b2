#pragma once
// A folder its user may write but not read (mode 0300, as a drop-box share): files are made, renamed
// and removed in it, but the folder itself cannot be opened, so it cannot be put on disk. Root reads
// any folder: while this lives, the calling thread (and threads it starts) does without the two
// capabilities that allow that, so the folder holds for root as for a normal user. The folder is
// readable again, and the capabilities back, when it goes.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class WriteOnlyFolder {
  public:
    explicit WriteOnlyFolder(std::string folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        if (capget(caps_)) {
            dropped_ = caps_.data[0].effective & kReadAny;
            if (dropped_ != 0) {
                Caps fewer = caps_;
                fewer.data[0].effective &= ~kReadAny;
                if (!capset(fewer)) dropped_ = 0;
            }
        }
        ::chmod(folder_.c_str(), 0300);
    }
    ~WriteOnlyFolder() {
        ::chmod(folder_.c_str(), 0755);
        if (dropped_ != 0) {
            Caps back;
            if (capget(back)) {
                back.data[0].effective |= dropped_;
                capset(back);
            }
        }
    }
    WriteOnlyFolder(const WriteOnlyFolder&) = delete;
    WriteOnlyFolder& operator=(const WriteOnlyFolder&) = delete;

    // The folder cannot be opened here (else a test of it would prove nothing).
    bool holds() const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd < 0;
    }
    const std::string& folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

  private:
    struct Caps {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
    };
    static bool capget(Caps& c) { return ::syscall(SYS_capget, &c.header, c.data) == 0; }
    static bool capset(Caps& c) { return ::syscall(SYS_capset, &c.header, c.data) == 0; }
    static constexpr unsigned kReadAny = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

    std::string folder_;
    Caps caps_;
    unsigned dropped_ = 0;
};

}  // namespace testsupport
