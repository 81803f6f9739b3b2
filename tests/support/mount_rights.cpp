/*
 * Gives a test process the right to mount in two stages. takeMountRights() settles at start
 * whether the process has the needed capabilities already or enters a user and mount namespace of
 * its own, and a MountRights object then puts them in effect for its scope. The stages share
 * ownNamespace, which tells the constructor whether there is anything to raise, and the reason
 * text, which is empty only once mounts can be had. A namespace entered but not set up ends the
 * process, as unshare() cannot be undone.
 */
#include "mount_rights.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {
namespace {

std::string why = "takeMountRights() was not called";
bool ownNamespace = false;

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
};

bool get(Capabilities& c) {
    return ::syscall(SYS_capget, &c.header, c.data) == 0;
}
bool set(Capabilities& c) {
    return ::syscall(SYS_capset, &c.header, c.data) == 0;
}

constexpr unsigned kNeeded = (1u << CAP_SYS_ADMIN) | (1u << CAP_SYS_CHROOT);  // both below 32

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A short write is a failure and not continued: the kernel takes an id map in a single write.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Why the kernel gave no user namespace, as far as a process can tell: a switch of the kernel's set
// to 0, else what the answer leaves possible.
std::string refusal(int error) {
    for (const char* name : {"kernel.unprivileged_userns_clone", "user.max_user_namespaces"}) {
        std::string file = std::string("/proc/sys/") + name;
        // "user.max_user_namespaces" becomes /proc/sys/user/max_user_namespaces.
        std::replace(file.begin(), file.end(), '.', '/');
        char value[32] = {};
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t n = ::read(fd, value, sizeof value - 1);
        ::close(fd);
        if (n > 0 && value[0] == '0' && (value[1] == '\n' || value[1] == '\0')) return std::string(name) + " is 0";
    }
    if (error == ENOSPC) return "user.max_user_namespaces is reached";
    return "the kernel gives none to a process in a chroot, nor where kernel.unprivileged_userns_clone or "
           "user.max_user_namespaces is 0; a container's filter may refuse one too";
}

}  // namespace

void takeMountRights() {
    Capabilities c;
    if (get(c) && (c.data[0].effective & kNeeded) == kNeeded) {
        why.clear();
        return;
    }
    // Read before unshare(): in the new namespace both calls give the overflow id until the maps
    // are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        // Saved first, since the file calls in refusal() may change errno.
        const int error = errno;
        why = std::string("no user namespace: ") + std::strerror(error) + " (" + refusal(error) + ")";
        return;
    }
    // "deny" must come first: without privilege outside, the kernel refuses gid_map until
    // setgroups is denied. A map line is inside id, outside id, count: user 1000 writes "1000 1000
    // 1".
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
        // A process in a namespace without its ids could not own a file: no test could hold.
        std::fprintf(stderr, "test program: the user namespace's ids could not be mapped: %s\n",
                     std::strerror(errno));
        std::exit(1);
    }
    // Held, not in effect: permissions are checked as for the user.
    Capabilities held;
    held.data[0].permitted = kNeeded;
    if (!set(held)) {
        std::fprintf(stderr, "test program: the namespace's capabilities could not be set aside: %s\n",
                     std::strerror(errno));
        std::exit(1);
    }
    ownNamespace = true;
    why.clear();
}

const std::string& noMountRights() {
    return why;
}

MountRights::MountRights() {
    if (!ownNamespace) return;
    Capabilities c;
    if (!get(c)) return;
    // Raising works because takeMountRights() kept these two in the permitted set.
    c.data[0].effective |= kNeeded;
    raised_ = set(c);
}

MountRights::~MountRights() {
    if (!raised_) return;
    Capabilities c;
    if (!get(c)) return;
    c.data[0].effective &= ~kNeeded;
    set(c);
}

}  // namespace testsupport
