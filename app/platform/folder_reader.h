#pragma once
// Reads folders for the windows without the window thread ever touching them: each listing runs on
// a thread of its own, and its result comes back to the thread that asked as a queued call. A folder
// whose disk does not answer holds only the thread of its own listing: the windows go on, and other
// folders are listed meanwhile. A folder asked for again while its listing is out is not read a
// second time: that listing's result answers both. Entries are told apart (folder or file) by what
// the folder's own list says of them, or where it says nothing by a look at the entry on the same
// thread; no file is opened or read.
#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class FolderReader : public QObject {
    Q_OBJECT
  public:
    struct Entry {
        std::string name;
        bool folder = false;
    };
    struct Listing {
        std::string folder;
        int err = 0;  // 0, or why the folder could not be read (ETIMEDOUT: too many folders not answering)
        std::vector<Entry> entries;  // in the folder's own order
        int watch = -1;  // the folder's watch in the instance asked for (-1: none)
    };
    // Listings out at most (each on a thread of its own, held by a folder that does not answer):
    // beyond, a folder asked for is told at once as not answering.
    static constexpr std::size_t kMostOut = 128;

    explicit FolderReader(QObject* parent = nullptr);
    ~FolderReader() override;
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Lists folder; `listed` runs with the result on this object's thread, in a later event. With
    // an inotify instance (watchFd), the folder is first watched there for entries made, removed or
    // renamed, on the listing's thread too (the watch looks the folder up).
    void read(const std::string& folder, int watchFd = -1);
    // Whether a listing of folder is out now.
    bool reading(const std::string& folder) const;
    // Listings out now.
    std::size_t out() const;

    // Called with each listing that comes back.
    std::function<void(const Listing&)> listed;

    // Reads a folder on the calling thread (what each listing's thread runs).
    static Listing readHere(const std::string& folder);
    // The changes of a folder's entries that its watch tells.
    static const unsigned kWatchedChanges;

    struct Shared;

  private slots:
    // Takes the listings the threads handed over (on this object's thread).
    void deliverListings();

  private:
    void arrived(const Listing& listing);
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> out_;  // folders whose listing is out
};

}  // namespace app
