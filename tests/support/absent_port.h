#pragma once
// A serial device that is not there, for every port a test does not simulate: a path inside a
// temporary folder of this process's own. The serial port library takes a lock file named after
// the device ("/var/lock/LCK.._tmp_ryn-absent-Ab12Cd_ttyRYN") while it tries to open it, and that
// folder is the whole machine's: with a path that no other process uses, another test run trying
// its own absent port at the same moment cannot turn "no such device" into "the port is locked".
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

inline QString absentPort(const QString& name = QStringLiteral("ttyRYN")) {
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ryn-absent-XXXXXX"));
    return folder.path() + QLatin1Char('/') + name;
}

}  // namespace testsupport
