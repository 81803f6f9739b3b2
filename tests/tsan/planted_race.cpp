// A race in this program's own code where the program's threads meet the windows: a value written
// on a QThread and read in a QTimer's callback on the main thread, with nothing between them. Run
// under the suppressions of make tsan, ThreadSanitizer must report it (the test expects its report
// naming this file): a suppression that matched any frame of Qt on either stack would hide it.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

namespace {

int reading = 0;                   // written by the worker, read by the timer: no lock
std::atomic<bool> written{false};  // only so that the read comes after a write

void writeReadings() {
    for (int i = 1; i <= 100; ++i) {
        reading = i;
        written.store(true, std::memory_order_relaxed);
        QThread::msleep(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QThread* worker = QThread::create(writeReadings);
    worker->start();
    int seen = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!written.load(std::memory_order_relaxed)) return;
        seen = reading;
        poll.stop();
        app.quit();
    });
    poll.start(5);
    app.exec();
    worker->wait();
    delete worker;
    std::printf("read %d\n", seen);
    return 0;
}
