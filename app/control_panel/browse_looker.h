#pragma once
// Looks at the Browse tab's folders and files for the window thread, which never waits on their
// disks: each look (is this a folder, is this file there, the page image of a log, the drives that
// answer) runs on a thread of its own, and its answer comes back to the thread that asked through
// a queue under our lock and a queued call of deliverAnswers. A folder whose disk does not answer
// holds only the thread of its own look; the windows go on, and other folders are looked at
// meanwhile. At most kMostOut looks are out: beyond, a look is answered at once as not answering.
#include <QImage>
#include <QObject>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace app {

class BrowseLooker : public QObject {
    Q_OBJECT
  public:
    struct Answer {
        int id = 0;
        int err = 0;       // ETIMEDOUT: not looked at (too many looks held by disks that do not answer)
        bool yes = false;  // what was asked is there
        std::string text;  // a path found
        QImage image;      // a picture read
        std::vector<std::string> list;
    };
    // What a look does, on its own thread: fills in the answer. It touches no window and no setting.
    using Work = std::function<void(Answer&)>;
    static constexpr std::size_t kMostOut = 64;

    explicit BrowseLooker(QObject* parent = nullptr);
    ~BrowseLooker() override;
    BrowseLooker(const BrowseLooker&) = delete;
    BrowseLooker& operator=(const BrowseLooker&) = delete;

    // Starts a look; `done` runs with its answer on this object's thread in a later event, unless
    // the look is dropped first. Returns the look's number (never 0).
    int look(Work work, std::function<void(const Answer&)> done);
    // The answer of look id is not wanted any more (the selection moved on): it is dropped.
    void drop(int id);
    // Looks out now (those dropped too, until their threads end).
    std::size_t out() const { return out_.size(); }
    // Answers that came back so far (those dropped too).
    int answered() const { return answered_; }

    // The looks themselves, as each look's thread runs them.
    // Whether path is a folder that can be read.
    static bool readableFolder(const std::string& path);
    // The root of the volume holding path.
    static std::string volumeRoot(const std::string& path);
    // The page image of a log of folder: "<log less 'raw.bin'>jpg", else the first (by name) of
    // "<log less '.raw.bin'>_*.lif.jpg"; a null image where there is none or it cannot be read.
    static QImage pageImage(const std::string& folder, const std::string& log);
    // The mounted volumes whose disks answer (their root paths, sorted): a look at each.
    static std::vector<std::string> drivesAnswering();
    // The mount points the system's mount table lists, without a look at any of them (no volume is
    // asked anything): the drive list until the volumes have answered.
    static std::vector<std::string> mountTable();
    // The mount points of a table in the system's format (/proc/self/mountinfo), sorted, those of
    // the system's own file systems (proc, sysfs, devices, run-time folders) left out.
    static std::vector<std::string> mountPoints(std::istream& table);

    struct Shared;

  private slots:
    void deliverAnswers();

  private:
    std::shared_ptr<Shared> shared_;
    int next_ = 0;
    std::map<int, std::function<void(const Answer&)>> out_;  // looks out and what to do with them
    int answered_ = 0;
};

}  // namespace app
