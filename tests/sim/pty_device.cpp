#include "sim/pty_device.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace sim {

namespace {

// A terminal whose device end is gone while a serial port of this process may still
// hold its lock file.
struct Parked {
    int master;
    int slave;
    std::string lockFile;
};

std::vector<Parked>& parked() {
    static std::vector<Parked> list;
    return list;
}

// The lock file the serial port library keeps for the terminal ("/var/lock/LCK..pts_5").
std::string lockFileOf(const QString& slaveName) {
    QString name = slaveName.startsWith(QLatin1String("/dev/")) ? slaveName.mid(5) : slaveName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return "/var/lock/LCK.." + name.toStdString();
}

// Whether the lock file names this process.
bool lockedByThisProcess(const std::string& lockFile) {
    std::ifstream in(lockFile);
    long pid = 0;
    return in >> pid && pid == static_cast<long>(::getpid());
}

// Closes the parked terminals whose ports have let go.
void closeReleased() {
    auto& list = parked();
    for (auto it = list.begin(); it != list.end();) {
        if (lockedByThisProcess(it->lockFile)) {
            ++it;
            continue;
        }
        ::close(it->master);
        if (it->slave >= 0) ::close(it->slave);
        it = list.erase(it);
    }
}

}  // namespace

PtyDevice::PtyDevice(QObject* parent) : QObject(parent) {
    closeReleased();
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slaveName_ = QString::fromLocal8Bit(name);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyDevice::onReadable);
}

PtyDevice::~PtyDevice() {
    delete notifier_;
    closeReleased();
    if (master_ < 0) return;
    // A serial port of this process that still has the terminal open keeps its lock
    // file until it closes. Closing the terminal first would free its name for another
    // test process, which would then find the name locked by a live process: the
    // terminal stays open until the port has let go.
    const std::string lockFile = lockFileOf(slaveName_);
    if (lockedByThisProcess(lockFile)) {
        parked().push_back({master_, slave_, lockFile});
        return;
    }
    ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void PtyDevice::send(const QByteArray& bytes) {
    if (master_ < 0) return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        done += n;
    }
}

void PtyDevice::onReadable() {
    char buf[4096];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<qsizetype>(n));
            continue;
        }
        break;
    }
    if (got.isEmpty()) return;
    received_.append(got);
    emit bytesReceived(got);
}

}  // namespace sim
