#pragma once
// The right to mount a small file system of a test's own (tests/support/small_disk.h), for root and
// for a normal user alike. Root has it. A normal user's test program gets it in a user namespace of
// its own (its user and group mapped to themselves, so files keep their owner) together with a
// mount namespace; entering one needs a process of one thread, so main() does it before anything
// starts a thread. The namespace's capabilities are held but not in effect: the program checks
// permissions as the user it runs as, and only MountRights raises the two a mount needs, on the
// calling thread, while it lives. Programs the tests start lose them at exec.
#include <string>

namespace testsupport {

// Called first in main(). Does nothing where the process may mount already.
void takeMountRights();
// Empty where mounts can be had; else why not (the kernel refused the namespace, ...).
const std::string& noMountRights();

// CAP_SYS_ADMIN and CAP_SYS_CHROOT in effect on this thread while it lives.
class MountRights {
  public:
    MountRights();
    ~MountRights();
    MountRights(const MountRights&) = delete;
    MountRights& operator=(const MountRights&) = delete;

  private:
    bool raised_ = false;
};

}  // namespace testsupport
