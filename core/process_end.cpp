#include "core/process_end.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/sync_worker.h"

namespace core {

void EndProcess(int code) {
    // Only the program's own outputs: flushing every stream would wait on a file of a dead disk.
    std::fflush(stdout);
    std::fflush(stderr);
    if (diskWorkOut() > 0) ::_exit(code);
    std::exit(code);
}

}  // namespace core
