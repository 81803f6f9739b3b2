// The hand-over of syncs between the window thread and the sync worker, as the program makes it:
// the worker's own locked queue, and an empty event that wakes the window thread to take the
// results. Run as "clean", the owner's count that the worker reads when a sync begins is an atomic
// (as in the program) and ThreadSanitizer must find nothing. Run as "planted", that count is a
// plain variable written on the window thread while syncs are out: a race of the program's own,
// which the hand-over orders nothing against, and which ThreadSanitizer must report (naming this
// file) under the suppressions of make tsan.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "acquisition/event_sync_worker.h"

namespace {

long plainCount = 0;                  // planted: written by the window thread, read by the worker
std::atomic<long> atomicCount{0};     // clean
std::atomic<long> seen{0};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool planted = argc > 1 && std::strcmp(argv[1], "planted") == 0;
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    int results = 0;
    {
        acq::EventSyncWorker syncs;
        syncs.worker().setSyncFunction([](int, core::SyncKind) {
            QThread::msleep(5);  // a disk slower than the appends: each read meets the next write
            return 0;
        });
        QTimer appends;
        QObject::connect(&appends, &QTimer::timeout, [&] {
            if (planted)
                ++plainCount;
            else
                atomicCount.fetch_add(1);
            syncs.worker().submit(
                fd, core::SyncKind::Data,
                [&](int err) {
                    if (err == 0 && ++results == 200) app.quit();
                },
                0, [planted] { seen.store(planted ? plainCount : atomicCount.load()); });
        });
        appends.start(1);
        // Results that never come end the run as a failure.
        QTimer::singleShot(60000, &app, [&] { app.exit(1); });
        if (app.exec() != 0) return 1;
    }
    ::close(fd);
    std::printf("%d results, last count seen %ld\n", results, seen.load());
    return 0;
}
