// Every fuzz target writes its files into a scratch folder that is thrown away
// at exit, so nothing needs to reach the disk: putting each write on disk only
// made the targets that save logs wait on the disk for most of their time. The
// calls the program makes are kept (with their success), so the code around
// them runs as before.
#include <unistd.h>

extern "C" int fsync(int) {
    return 0;
}

extern "C" int fdatasync(int) {
    return 0;
}
