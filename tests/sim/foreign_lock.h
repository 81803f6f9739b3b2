#pragma once
// Another program holding a serial device by its lock file, as the serial port library
// writes it ("/var/lock/LCK..pts_5": process id, program name, host name) or, with
// Style::Padded, as terminal programs do (the process id alone, ten characters wide),
// for a live "sleep" process. age() sets the file's time back; end() lets the holder
// finish, which leaves a stale lock behind; the destructor also removes the file.
//
//   sim::PtyDevice dev;
//   sim::ForeignLock lock(dev.slaveName());
//   if (!lock.ok()) GTEST_SKIP() << "cannot write " << lock.path().toStdString();

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include "support/child_process.h"

namespace sim {

class ForeignLock {
public:
  enum class Style { Library, Padded };

  explicit ForeignLock(const QString& device, Style style = Style::Library) {
      QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
      name.replace(QLatin1Char('/'), QLatin1Char('_'));
      path_ = QStringLiteral("/var/lock/LCK..") + name;
      if (!holder_.start({"sleep", "60"})) return;
      QFile f(path_);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
      const QByteArray pid = QByteArray::number(holder_.pid());
      if (style == Style::Padded)
          f.write(pid.rightJustified(10, ' ') + "\n");
      else
          f.write(pid + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n");
      ok_ = true;
  }
    ~ForeignLock() {
        end();
        if (ok_) QFile::remove(path_);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool ok() const { return ok_; }
    const QString& path() const { return path_; }
    qint64 pid() const { return pid_ ? pid_ : holder_.pid(); }

    // Sets the file's modification time the given number of seconds back.
    bool age(int seconds) const {
        QFile f(path_);
        if (!f.open(QIODevice::ReadWrite)) return false;
        return f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                             QFileDevice::FileModificationTime);
    }

    QByteArray content() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The holder ends; its lock file stays behind.
    void end() {
        if (!holder_.running()) return;
        pid_ = holder_.pid();
        holder_.kill();
    }

private:
    QString path_;
    testsupport::ChildProcess holder_;
    qint64 pid_ = 0;
    bool ok_ = false;
};

}  // namespace sim
