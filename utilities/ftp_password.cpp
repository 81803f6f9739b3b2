/*
 * Keeps FTP passwords in the system keyring, making its asynchronous jobs look like plain calls.
 * The first time-out or keyring error sets unavailable_, after which read and write return at once
 * instead of waiting again.
 */
#include "utilities/ftp_password.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace utilities::ftp {

namespace {

const QString kService = QStringLiteral("RYN FTP");

// Runs a keyring job to its end (or a time-out) with the event loop running.
bool runJob(QKeychain::Job& job) {
    // The job lives on the caller's stack, so it must not delete itself.
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.start();
    // A job that finished inside start() has already called quit, which a loop not yet running
    // ignores; exec would then wait for the timer.
    if (!finished) loop.exec();
    return finished;
}

}  // namespace

std::optional<std::string> KeychainPasswordStore::read(const std::string& key) {
    if (unavailable_) return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(QString::fromStdString(key));
    if (!runJob(job)) {
        unavailable_ = true;
        return std::nullopt;
    }
    // A missing entry is a normal answer and leaves the keyring in use.
    if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
    if (job.error() != QKeychain::NoError) {
        unavailable_ = true;
        return std::nullopt;
    }
    return job.textData().toStdString();
}

bool KeychainPasswordStore::write(const std::string& key, const std::string& password) {
    if (unavailable_) return false;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(password));
    if (!runJob(job) || job.error() != QKeychain::NoError) {
        unavailable_ = true;
        return false;
    }
    return true;
}

std::string AccountKey(const std::string& hostUrl, const std::string& user, int port) {
    return user + "@" + hostUrl + ":" + std::to_string(port);
}

}  // namespace utilities::ftp
