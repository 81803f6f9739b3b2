#pragma once
// A temporary folder of the test program's own run: TMPDIR points into it for the whole process,
// so everything the tests and the libraries under them put in the temporary folder (TempDir,
// QTemporaryDir and QTemporaryFile, umockdev's test beds, what a death test's child made before it
// ended with _exit) lands there. It goes when the program ends, whatever way it ends: at a normal
// end at once, else (a crash, a kill) when the last process holding it has gone, removed by a
// watcher that waits for the end of a pipe this program and its forked children hold open, and
// that outlives a kill of this program's process group or tree.
#include <string>

namespace testsupport {

class RunFolder {
  public:
    // Made under the temporary folder the environment names (TMPDIR, else /tmp).
    RunFolder();
    // Removes the folder with all that is in it.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int holding_ = -1;
};

}  // namespace testsupport
