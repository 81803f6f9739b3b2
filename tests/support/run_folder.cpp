#include "run_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace testsupport {

RunFolder::RunFolder() {
    std::string base = std::filesystem::temp_directory_path().string();
    std::vector<char> name(base.begin(), base.end());
    for (const char c : std::string("/ryn-run-XXXXXX")) name.push_back(c);
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        std::perror("test program: no temporary folder of its own");
        std::exit(1);
    }
    path_ = name.data();
    ::setenv("TMPDIR", path_.c_str(), 1);

    // The watcher reads the pipe until every holder of its other end has gone, then removes the
    // folder. The end this program holds is closed on exec, so the programs the tests start do not
    // hold it; forked children (death tests) do, until they end. The watcher runs in a session of
    // its own and is no child of this program (the shell that starts it ends at once), so that
    // what ends this program and its children (a signal to the process group, ctest's time-out,
    // which kills the tree) leaves it.
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string script = "exec 3<&0; { cat <&3 >/dev/null; exec rm -rf -- \"$0\"; } &";
    std::string sh = "/bin/sh", dashC = "-c";
    std::vector<char*> argv{sh.data(), dashC.data(), script.data(), path_.data(), nullptr};
    pid_t starter = -1;
    if (::posix_spawn(&starter, "/bin/sh", &actions, &attributes, argv.data(), environ) == 0) {
        holding_ = ends[1];
        int status = 0;
        while (::waitpid(starter, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        ::close(ends[1]);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
}

RunFolder::~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (holding_ >= 0) ::close(holding_);
}

}  // namespace testsupport
