#include "app/control_panel/folder_listing.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace app {

FolderListing::FolderListing() {
    settle_.setSingleShot(true);
    QObject::connect(&settle_, &QTimer::timeout, &settle_, [this] { listNow(); });
    reader_.listed = [this](const FolderReader::Listing& l) { arrived(l); };
    wait_.setSingleShot(true);
    QObject::connect(&wait_, &QTimer::timeout, &wait_, [this] {
        if (!quiet_ && reader_.reading(folder_)) tellNotAnswering();
    });
}

void FolderListing::tellNotAnswering() {
    quiet_ = true;
    if (notAnswering) notAnswering();
}

FolderListing::~FolderListing() {
    notifier_.reset();
    if (inotify_ >= 0) ::close(inotify_);
}

void FolderListing::show(const std::string& folder, const QString& pattern) {
    settle_.stop();
    if (inotify_ < 0) {
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, &settle_, [this] { notified(); });
        }
    }
    if (folder != folder_) {
        forgetWatch();
        subfolders_.clear();
        files_.clear();
        listed_ = false;
        wait_.stop();
        quiet_ = false;
    }
    folder_ = folder;
    pattern_ = pattern;
    shown_ = true;
    listNow();
}

void FolderListing::forgetWatch() {
    // Removing a watch names no folder: the system drops it by its number.
    if (watch_ >= 0 && inotify_ >= 0) ::inotify_rm_watch(inotify_, watch_);
    watch_ = -1;
}

void FolderListing::listNow() {
    if (reader_.reading(folder_)) {
        again_ = true;
        return;
    }
    ++listings_;
    sinceListing_.start();
    // A folder not watched yet (or removed and made again) is watched by the listing's thread.
    reader_.read(folder_, watch_ < 0 ? inotify_ : -1);
    if (!reader_.reading(folder_) || quiet_) return;
    wait_.start(lookLimitMs_);
}

void FolderListing::notified() {
    // What the system tells of the folder watched: read from the instance, not from the folder.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool ours = false;
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->wd != watch_ || watch_ < 0) continue;
            if ((e->mask & IN_IGNORED) != 0) watch_ = -1;  // the folder went: watched again when listed
            ours = true;
        }
    }
    if (!ours || !shown_) return;
    ++changes_;
    if (settle_.isActive()) return;
    const qint64 since = sinceListing_.isValid() ? sinceListing_.elapsed() : kListEveryMs;
    settle_.start(static_cast<int>(std::max<qint64>(0, kListEveryMs - since)));
}

void FolderListing::arrived(const FolderReader::Listing& listing) {
    if (listing.folder != folder_) {
        // A folder left meanwhile: its watch goes with it.
        if (listing.watch >= 0 && inotify_ >= 0 && listing.watch != watch_) ::inotify_rm_watch(inotify_, listing.watch);
        return;
    }
    wait_.stop();
    if (listing.err == ETIMEDOUT) {
        // Too many folders hold their listings: this one was not read, and its lists stay.
        tellNotAnswering();
        return;
    }
    quiet_ = false;
    if (listing.watch >= 0) watch_ = listing.watch;
    listed_ = true;
    subfolders_.clear();
    files_.clear();
    std::vector<QString> folders, names;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern_),
                                   QRegularExpression::CaseInsensitiveOption);
    for (const auto& e : listing.entries) {
        // Hidden entries (a page being written under a temporary name) are not shown.
        if (e.name.starts_with('.')) continue;
        const QString name = QString::fromStdString(e.name);
        if (e.folder)
            folders.push_back(name);
        else if (match.match(name).hasMatch())
            names.push_back(name);
    }
    const auto byName = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(names.begin(), names.end(), byName);
    const std::string base = folder_.ends_with('/') ? folder_ : folder_ + "/";
    for (const QString& f : folders) subfolders_.push_back(base + f.toStdString());
    for (const QString& n : names) files_.push_back(n.toStdString());
    if (changed) changed();
    if (std::exchange(again_, false) && !settle_.isActive()) {
        const qint64 since = sinceListing_.elapsed();
        settle_.start(static_cast<int>(std::max<qint64>(0, kListEveryMs - since)));
    }
}

}  // namespace app
