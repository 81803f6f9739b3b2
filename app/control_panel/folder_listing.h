#pragma once
// The Browse tab's view of one folder: its subfolders and the files that match
// a pattern, each list sorted by name ignoring letter case. The folder is
// listed when it (or the pattern) is set, and again only when its entries
// change (the system's file notifications: a file made, removed or renamed
// there, a log written whole, a page kept), never on a timer: a folder of
// hundreds of logs is not read while nothing happens in it. Writes into a
// file that stays (the recovery stream of a push) change no entry and cause
// no listing. However often its entries change, the folder is listed at most
// about once a second (a change after a quiet second is listed at once).
//
// The folder is watched and listed on threads of their own (FolderReader): the
// window thread never waits on its disk. Its lists change when a listing comes
// back, and `changed` says so; until the first one, a folder shows nothing. A listing out longer
// than the look limit is told by `notAnswering` (the lists stay as they were; the listing still
// lands when its disk answers).

#include <QSocketNotifier>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/folder_reader.h"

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
    // Whether the folder shown has been listed since it was set.
    bool listed() const { return listed_; }
    // Listed, with no listing out or waiting: the lists are the folder's as last told.
    bool settled() const { return listed_ && !reader_.reading(folder_) && !settle_.isActive(); }
    // Full paths of the subfolders, in list order.
    const std::vector<std::string>& subfolders() const { return subfolders_; }
    // Names of the files that match the pattern, in list order.
    const std::vector<std::string>& files() const { return files_; }
    // How many times the folder has been listed (listings asked of the disk).
    int listings() const { return listings_; }
    // How many changes of its entries the system has told.
    int changes() const { return changes_; }
    // The shortest time between two listings of a folder that keeps changing.
    static constexpr int kListEveryMs = 1000;

    // How long a listing is waited for before the folder is told as not answering.
    void setLookLimit(int ms) { lookLimitMs_ = ms; }
    // Whether the folder shown answers (no listing of it out longer than the look limit).
    bool answering() const { return !quiet_; }

    // Called after a listing of the folder has come back (its lists are then the folder's).
    std::function<void()> changed;
    // Called when a listing of the folder shown has been out for the look limit.
    std::function<void()> notAnswering;

  private:
    void listNow();
    void arrived(const FolderReader::Listing& listing);
    void notified();
    void forgetWatch();
    void tellNotAnswering();

    FolderReader reader_;
    int inotify_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    int watch_ = -1;
    // The notifications of one moment (a file made and renamed) make one listing, and a folder
    // changing all the time is listed once a second.
    QTimer settle_;
    QElapsedTimer sinceListing_;
    QTimer wait_;  // a listing out: the folder is told as not answering when it runs out
    int lookLimitMs_ = 5000;
    bool quiet_ = false;
    bool again_ = false;  // changed while a listing was out: listed again after it
    std::string folder_;
    QString pattern_;
    bool shown_ = false;
    bool listed_ = false;
    std::vector<std::string> subfolders_;
    std::vector<std::string> files_;
    int listings_ = 0;
    int changes_ = 0;
};

}  // namespace app
