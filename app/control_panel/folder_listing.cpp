#include "app/control_panel/folder_listing.h"

#include <QDir>
#include <QFileInfo>

namespace app {

FolderListing::FolderListing() {
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    QObject::connect(&settle_, &QTimer::timeout, &settle_, [this] {
        list();
        // A folder removed and made again is watched again.
        watch();
        if (changed) changed();
    });
}

FolderListing::~FolderListing() = default;

void FolderListing::show(const std::string& folder, const QString& pattern) {
    settle_.stop();
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, &settle_,
                         [this](const QString& path) {
                             if (path.toStdString() == folder_ && !settle_.isActive()) settle_.start();
                         });
    }
    if (folder != folder_ && !watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    folder_ = folder;
    pattern_ = pattern;
    shown_ = true;
    watch();
    list();
}

void FolderListing::watch() {
    const QString path = QString::fromStdString(folder_);
    if (watcher_ && !watcher_->directories().contains(path) && QFileInfo(path).isDir())
        watcher_->addPath(path);
}

void FolderListing::list() {
    ++listings_;
    const QDir dir(QString::fromStdString(folder_));
    subfolders_.clear();
    files_.clear();
    for (const QFileInfo& f :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        subfolders_.push_back(f.absoluteFilePath().toStdString());
    for (const QString& n : dir.entryList({pattern_}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files_.push_back(n.toStdString());
}

}  // namespace app
