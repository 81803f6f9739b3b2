#pragma once
// Serial-port lock files left by a test program of another user that was killed (root's, say):
// told at the start, by their real owner, before the program takes a user namespace of its own,
// inside which such a file's owner can no longer be named. A test given that terminal cannot open
// it until the owner or root deletes the file.
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace testsupport {

inline void tellStaleSerialLocks() {
    for (const char* folder : {"/var/lock"}) {
        DIR* dir = ::opendir(folder);
        if (dir == nullptr) continue;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (!name.starts_with("LCK..")) continue;
            const std::string path = std::string(folder) + "/" + name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) continue;
            long pid = 0;
            std::ifstream(path) >> pid;
            if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;  // held
            const passwd* pw = ::getpwuid(st.st_uid);
            const std::string owner = pw ? "user \"" + std::string(pw->pw_name) + "\"" : "user " + std::to_string(st.st_uid);
            std::fprintf(stderr,
                         "test program: %s is a stale serial-port lock of %s (process %ld has ended); a test "
                         "given that terminal cannot open it until that user or root deletes the file\n",
                         path.c_str(), owner.c_str(), pid);
        }
        ::closedir(dir);
    }
}

}  // namespace testsupport
