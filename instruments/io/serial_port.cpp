#include "instruments/io/serial_port.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStringList>
#include <QTimer>
#include <cerrno>
#include <cstdio>

namespace io {

namespace {

struct LineSettings {
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

bool parseSettings(const QString& text, LineSettings& out) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0) return false;
    out.baud = baud;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        out.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        out.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        out.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        out.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        out.parity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8) return false;
    out.dataBits = static_cast<QSerialPort::DataBits>(bits);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        out.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        out.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        out.stopBits = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

// The lock file by which another program holds the device, when there is one: the
// serial port library keeps "LCK..<name>" ("LCK..ttyUSB0", "LCK..pts_5") in the first of
// these folders that has it.
QString lockFileOf(const QString& device) {
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/"))) name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
                               "/var/lock/lockdev", "/run/lock"}) {
        const QString path = QLatin1String(folder) + QLatin1String("/LCK..") + name;
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

// The process named on the first line of a lock file (both "1234" and the padded
// "      1234" of other programs), 0 when it names none.
qint64 lockingProcess(const QString& lockFile) {
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    bool ok = false;
    const qint64 pid = QString::fromLatin1(file.readLine(32)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool processRunning(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether the user namespace this process runs in maps the user id. A sandbox's or container's
// namespace maps only some users; a file of any other (root's, say) shows the kernel's overflow id,
// which the user table calls "nobody": that name is not the file's owner.
bool userIdMapped(uid_t uid) {
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly)) return true;  // no namespaces: every id is itself
    for (const QByteArray& line : map.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() != 3) continue;
        bool ok1 = false, ok2 = false;
        const qulonglong first = f[0].toULongLong(&ok1), count = f[2].toULongLong(&ok2);
        if (ok1 && ok2 && uid >= first && uid - first < count) return true;
    }
    return false;
}

// Why a device cannot be had: the port and who holds its lock file, for the operator.
QString lockedMessage(const QString& device, const QString& lockFile) {
    QString owner = QStringLiteral("another user");
    struct stat st {};
    if (::stat(QFile::encodeName(lockFile).constData(), &st) == 0) {
        if (!userIdMapped(st.st_uid))
            owner = QStringLiteral("a user outside this program's user namespace (shown here as user %1)")
                        .arg(st.st_uid);
        else if (const passwd* pw = ::getpwuid(st.st_uid))
            owner = QStringLiteral("user \"%1\"").arg(QString::fromLocal8Bit(pw->pw_name));
        else
            owner = QStringLiteral("user %1").arg(st.st_uid);
    }
    QString process;
    if (const qint64 pid = lockingProcess(lockFile))
        process = processRunning(pid) ? QStringLiteral(", process %1").arg(pid)
                                      : QStringLiteral(", process %1, which has ended").arg(pid);
    return QStringLiteral("The serial port %1 is locked: its lock file %2 belongs to %3%4. Close the program "
                          "that uses the port, or have that user or an administrator delete the lock file.")
        .arg(device, lockFile, owner, process);
}

QSerialPort::FlowControl flowFor(int code) {
    switch (code) {
        case 1:
            return QSerialPort::SoftwareControl;
        case 2:
        case 3:
            return QSerialPort::HardwareControl;
        default:
            return QSerialPort::NoFlowControl;
    }
}

}  // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent), line_(new QSerialPort(this)) {
    connect(line_, &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
}

SerialPort::~SerialPort() {
    if (line_->isOpen()) line_->close();
}

QString SerialPort::defaultDeviceName(int portNumber) {
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

bool SerialPort::setCommPort(int portNumber) {
    if (line_->isOpen()) {
        lastError_ = QStringLiteral("Port already open");
        return false;
    }
    if (portNumber < 1) {
        lastError_ = QStringLiteral("Invalid port number");
        return false;
    }
    commPort_ = portNumber;
    return true;
}

bool SerialPort::setSettings(const QString& text) {
    LineSettings parsed;
    if (!parseSettings(text, parsed)) {
        lastError_ = QStringLiteral("Invalid property value");
        return false;
    }
    settings_ = text;
    if (line_->isOpen()) applySettings();
    return true;
}

bool SerialPort::setHandshaking(int code) {
    if (code < 0 || code > 3) {
        lastError_ = QStringLiteral("Invalid property value");
        return false;
    }
    handshaking_ = code;
    if (line_->isOpen()) line_->setFlowControl(flowFor(code));
    return true;
}

bool SerialPort::applySettings() {
    LineSettings s;
    parseSettings(settings_, s);
    bool ok = line_->setBaudRate(s.baud);
    ok = line_->setParity(s.parity) && ok;
    ok = line_->setDataBits(s.dataBits) && ok;
    ok = line_->setStopBits(s.stopBits) && ok;
    ok = line_->setFlowControl(flowFor(handshaking_)) && ok;
    return ok;
}

bool SerialPort::portOpen() const {
    return line_->isOpen();
}

bool SerialPort::setPortOpen(bool open) {
    if (!open) {
        if (line_->isOpen()) line_->close();
        return true;
    }
    if (line_->isOpen()) {
        lastError_ = QStringLiteral("Port already open");
        return false;
    }
    const QString device = deviceName();
    line_->setPortName(device);
    // A lock whose process still runs holds the port, however old it is: the serial
    // port library would take a lock file older than half a minute as stale and break
    // it, and two programs would then read one line. A lock is stale only when its
    // process has ended; the library removes it then.
    if (const QString held = lockFileOf(device); !held.isEmpty()) {
        const qint64 pid = lockingProcess(held);
        if (pid > 0 && processRunning(pid)) {
            lastError_ = lockedMessage(device, held);
            std::fprintf(stderr, "RYN: %s\n", lastError_.toLocal8Bit().constData());
            // Another of this program's own ports on the same device is no other program.
            if (pid != QCoreApplication::applicationPid()) emit refusedByLock(lastError_);
            return false;
        }
    }
    if (!line_->open(QIODevice::ReadWrite)) {
        const QString lockFile = line_->error() == QSerialPort::PermissionError ? lockFileOf(device) : QString();
        if (lockFile.isEmpty()) {
            lastError_ = line_->errorString();
        } else {
            // Drivers that only mark the device as not ready leave this as the one trace.
            lastError_ = lockedMessage(device, lockFile);
            std::fprintf(stderr, "RYN: %s\n", lastError_.toLocal8Bit().constData());
            if (lockingProcess(lockFile) != QCoreApplication::applicationPid()) emit refusedByLock(lastError_);
        }
        return false;
    }
    if (!applySettings()) {
        lastError_ = line_->errorString();
        line_->close();
        return false;
    }
    inbuf_.clear();
    return true;
}

void SerialPort::pullFromLine() {
    if (line_->isOpen() && line_->bytesAvailable() > 0) inbuf_.append(line_->readAll());
}

QByteArray SerialPort::input() {
    pullFromLine();
    QByteArray out;
    out.swap(inbuf_);
    return out;
}

int SerialPort::inBufferCount() {
    pullFromLine();
    return static_cast<int>(inbuf_.size());
}

void SerialPort::clearInput() {
    pullFromLine();
    inbuf_.clear();
    if (line_->isOpen()) line_->clear(QSerialPort::Input);
}

void SerialPort::clearOutput() {
    if (line_->isOpen()) line_->clear(QSerialPort::Output);
}

bool SerialPort::output(const QByteArray& bytes) {
    if (!line_->isOpen()) {
        lastError_ = QStringLiteral("Port is closed");
        return false;
    }
    if (line_->write(bytes) != bytes.size()) {
        lastError_ = line_->errorString();
        return false;
    }
    line_->flush();
    return true;
}

void SerialPort::setDeviceResolver(DeviceResolver resolver) {
    resolver_ = std::move(resolver);
}

QString SerialPort::deviceName() const {
    return resolver_ ? resolver_(commPort_) : defaultDeviceName(commPort_);
}

void SerialPort::onReadyRead() {
    pullFromLine();
    if (inEvent_) {
        // Bytes that arrive while a handler yields are announced once it returns.
        if (!recheckQueued_) {
            recheckQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                recheckQueued_ = false;
                onReadyRead();
            });
        }
        return;
    }
    if (rThreshold_ <= 0 || inbuf_.size() < rThreshold_) return;
    commEvent_ = comEvReceive;
    inEvent_ = true;
    emit comm();
    inEvent_ = false;
}

}  // namespace io
