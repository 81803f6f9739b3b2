#pragma once
// The Browse tab's view of one folder: its subfolders and the files that match
// a pattern, each list sorted by name ignoring letter case. The folder is
// listed when it (or the pattern) is set, and again only when its entries
// change (the system's file notifications: a file made, removed or renamed
// there, a log written whole, a page kept), never on a timer: a folder of
// hundreds of logs is not read while nothing happens in it. Writes into a
// file that stays (the recovery stream of a push) change no entry and cause
// no listing.

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class FolderListing {
  public:
    FolderListing();
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Lists folder (pattern: a wildcard pattern of the files listed) and watches it from now on.
    void show(const std::string& folder, const QString& pattern);
    const std::string& folder() const { return folder_; }
    bool shown() const { return shown_; }
    // Full paths of the subfolders, in list order.
    const std::vector<std::string>& subfolders() const { return subfolders_; }
    // Names of the files that match the pattern, in list order.
    const std::vector<std::string>& files() const { return files_; }
    // How many times the folder has been listed.
    int listings() const { return listings_; }

    // Called after the folder was listed again because its entries changed.
    std::function<void()> changed;

  private:
    void list();
    void watch();

    std::unique_ptr<QFileSystemWatcher> watcher_;  // made with the first folder shown
    // The notifications of one moment (a file made and renamed) make one listing.
    QTimer settle_;
    std::string folder_;
    QString pattern_;
    bool shown_ = false;
    std::vector<std::string> subfolders_;
    std::vector<std::string> files_;
    int listings_ = 0;
};

}  // namespace app
