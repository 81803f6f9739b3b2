#include "app/control_panel/browse_looker.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStorageInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <istream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

namespace app {

// What a look's thread shares with the looker: the looker, while it lives, and the answers that
// came back and wait for it. The thread hands its answer over under the lock, so it never posts to
// a looker that has gone; the looker takes the answers under the same lock.
struct BrowseLooker::Shared {
    std::mutex m;
    BrowseLooker* looker = nullptr;
    std::vector<Answer> arrived;
};

BrowseLooker::BrowseLooker(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->looker = this;
}

BrowseLooker::~BrowseLooker() {
    std::lock_guard lock(shared_->m);
    shared_->looker = nullptr;
}

int BrowseLooker::look(Work work, std::function<void(const Answer&)> done) {
    const int id = ++next_;
    out_[id] = std::move(done);
    if (out_.size() > kMostOut) {
        // Too many looks held by disks that do not answer: this one is not waited for either.
        std::lock_guard lock(shared_->m);
        Answer a;
        a.id = id;
        a.err = ETIMEDOUT;
        shared_->arrived.push_back(std::move(a));
        QMetaObject::invokeMethod(this, "deliverAnswers", Qt::QueuedConnection);
        return id;
    }
    // Detached: a disk that never answers keeps only this thread, which ends whenever it does.
    std::thread([shared = shared_, id, work = std::move(work)] {
        Answer a;
        a.id = id;
        work(a);
        std::lock_guard lock(shared->m);
        if (BrowseLooker* l = shared->looker) {
            shared->arrived.push_back(std::move(a));
            QMetaObject::invokeMethod(l, "deliverAnswers", Qt::QueuedConnection);
        }
    }).detach();
    return id;
}

void BrowseLooker::drop(int id) {
    const auto it = out_.find(id);
    if (it != out_.end()) it->second = nullptr;
}

void BrowseLooker::deliverAnswers() {
    std::vector<Answer> answers;
    {
        std::lock_guard lock(shared_->m);
        answers.swap(shared_->arrived);
    }
    for (const Answer& a : answers) {
        const auto it = out_.find(a.id);
        if (it == out_.end()) continue;
        const auto done = std::move(it->second);
        out_.erase(it);
        ++answered_;
        if (done) done(a);
    }
}

bool BrowseLooker::readableFolder(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.isDir() && info.isReadable();
}

std::string BrowseLooker::volumeRoot(const std::string& path) {
    return QStorageInfo(QString::fromStdString(path)).rootPath().toStdString();
}

QImage BrowseLooker::pageImage(const std::string& folder, const std::string& log) {
    const QString dir = QString::fromStdString(folder);
    const QString name = QString::fromStdString(log);
    QString candidate = dir + "/" + name.left(name.size() - 7) + "jpg";
    if (!QFileInfo::exists(candidate) && name.size() > 8) {
        const QStringList listed =
            QDir(dir).entryList({name.left(name.size() - 8) + "_*.lif.jpg"}, QDir::Files, QDir::Name);
        if (!listed.isEmpty()) candidate = dir + "/" + listed.first();
    }
    // A picture that cannot be read leaves the box cleared.
    QImage image;
    if (QFileInfo::exists(candidate)) image.load(candidate);
    return image;
}

std::vector<std::string> BrowseLooker::drivesAnswering() {
    std::vector<std::string> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady()) out.push_back(v.rootPath().toStdString());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// A field of the mount table, its blanks and backslashes written as octal escapes ("\040").
std::string unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view oct(field.data() + i + 1, 3);
            if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>((oct[0] - '0') * 64 + (oct[1] - '0') * 8 + (oct[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool underSystemFolder(const std::string& mountPoint) {
    for (std::string_view system : {"/proc", "/sys", "/dev", "/run", "/var/run", "/var/lock"})
        if (mountPoint.starts_with(system) &&
            (mountPoint.size() == system.size() || mountPoint[system.size()] == '/'))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> BrowseLooker::mountTable() {
    // The system's own list of what is mounted where: read from the kernel, no volume asked.
    std::ifstream table("/proc/self/mountinfo");
    return mountPoints(table);
}

std::vector<std::string> BrowseLooker::mountPoints(std::istream& table) {
    static constexpr std::array<std::string_view, 20> kNoDisk = {
        "proc",    "sysfs",  "devtmpfs",    "devpts",     "cgroup", "cgroup2",   "securityfs",
        "pstore",  "bpf",    "tracefs",     "debugfs",    "mqueue", "hugetlbfs", "configfs",
        "fusectl", "autofs", "binfmt_misc", "rpc_pipefs", "nsfs",   "efivarfs"};
    std::vector<std::string> out;
    std::string line;
    while (std::getline(table, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
        std::string type;
        while (fields >> field)
            if (field == "-") {
                fields >> type;
                break;
            }
        if (type.empty() || std::find(kNoDisk.begin(), kNoDisk.end(), type) != kNoDisk.end()) continue;
        const std::string point = unescaped(mountPoint);
        if (underSystemFolder(point)) continue;
        out.push_back(point);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace app
