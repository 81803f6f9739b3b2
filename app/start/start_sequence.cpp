#include "app/start/start_sequence.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QString>
#include <QSysInfo>
#include <QThread>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "app/start/address_check.h"
#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/prompter.h"

namespace app {

StartSequence::StartSequence(StartHost& host, core::Pinger& pinger, core::Prompter& prompter, StartPlan plan,
                             std::function<void(bool)> handOver)
    : host_(host),
      pinger_(pinger),
      prompter_(prompter),
      plan_(std::move(plan)),
      handOver_(std::move(handOver)) {}

void StartSequence::start() {
    if (started_) return;
    started_ = true;
    ticks_ = 0;
    if (plan_.acquisition) {
        next_ = 1;
        host_.status("Finding instrument...");
    } else {
        next_ = 6;
    }
}

void StartSequence::tick() {
    if (!started_ || handedOver_) return;
    ++ticks_;
    advance();
}

void StartSequence::escape() {
    if (!started_ || handedOver_) return;
    if (running_) {
        // A device's wait let the key through: the hand-over follows as soon as the stage returns.
        escapePending_ = true;
        return;
    }
    handOver(true);
}

void StartSequence::advance() {
    // A tick that arrives while a stage waits on a device only counts.
    if (running_) return;
    while (!handedOver_) {
        if (escapePending_) {
            handOver(true);
            return;
        }
        if (next_ <= 5) {
            if (ticks_ < next_) return;
            if (ticks_ > kTickLimit) {
                next_ = 6;
                continue;
            }
            const int stage = next_++;
            running_ = true;
            try {
                runStage(stage);
                ++stagesRun_;
            } catch (const std::exception& e) {
                failure_ = e.what();
                next_ = 6;
            } catch (...) {
                failure_ = "unknown error";
                next_ = 6;
            }
            running_ = false;
            continue;
        }
        if (ticks_ < kHandOverTick) return;
        handOver(false);
    }
}

void StartSequence::runStage(int stage) {
    switch (stage) {
        case 1:
            stage1();
            break;
        case 2:
            CheckIPAddress(prompter_, host_.addresses(), plan_.pcAddress);
            host_.status("Initializing depth...");
            break;
        case 3:
            host_.status("Initializing display...");
            host_.displayInit();
            break;
        case 4:
            host_.status("Initializing GPS...");
            host_.gpsInit();
            break;
        default:
            host_.status("Completing Program Load...");
            break;
    }
}

void StartSequence::stage1() {
    if (plan_.scope) {
        host_.status("Initializing scope...");
        if (core::modTools::PingHost(pinger_, plan_.scopeHost)) {
            std::string resource = plan_.scopeResource;
            host_.scopeInit(resource);
        } else {
            prompter_.info(kScopeNotFound + plan_.scopeHost, "", core::MessageIcon::None);
        }
        if (host_.scopeStatusOK()) {
            host_.enable("frmCommand", "cmdAcquireWave(0)");
            // The initialisation may have fallen back from one resource to the other. A resource
            // without a GPIB interface (a socket) has no gateway form: it is the direct link.
            const std::string address = host_.scopeAddress();
            const bool gpib =
                address.find("gpib") != std::string::npos || address.find("GPIB") != std::string::npos;
            if (gpib && address == scopeGatewayResource(plan_.scopeDirect))
                host_.scopeConnection("GPIB");
            else if (address == plan_.scopeDirect)
                host_.scopeConnection("LAN");
        }
    }
    if (plan_.colour) {
        host_.status("Initializing spectrometer...");
        if (host_.spectrometerInit()) {
            host_.enable("frmCommand", "cmdRecordLog(0)");
            host_.enable("frmCommand", "cmdAcquireColorRef");
            host_.enable("frmTab", "cmdAcquireColorRef");
            host_.enable("frmTab", "cmdSpecSettings_Refresh");
            host_.enable("frmTab", "cmdSpecSettings_Auto");
        }
        host_.colourReferences();
    }
    if (plan_.hd) {
        host_.status("Initializing HD board...");
        bool ok = false;
        if (core::modTools::PingHost(pinger_, plan_.hdHost)) {
            ok = host_.hdInit();
        } else {
            prompter_.info(kHdNotFound + plan_.hdHost, "", core::MessageIcon::None);
        }
        if (ok) {
            host_.enable("frmCommand", "cmdAcquireWave(0)");
            host_.enable("frmCommand", "cmdAcquireWave(1)");
        }
        host_.waveDeltaXOne();
    }
}

void StartSequence::handOver(bool escaped) {
    if (handedOver_) return;
    handedOver_ = true;
    ticks_ = kHandedOver;
    next_ = 7;
    escapePending_ = false;
    if (handOver_) handOver_(escaped);
}

std::string scopeGatewayResource(const std::string& direct) {
    const std::string tail = "::INSTR";
    if (direct.size() <= tail.size() || direct.compare(direct.size() - tail.size(), tail.size(), tail) != 0 ||
        direct.find("gpib") != std::string::npos)
        return direct;
    return direct.substr(0, direct.size() - tail.size()) + "::gpib0,2::INSTR";
}

std::string resourceHost(const std::string& resource) {
    const std::string head = "TCPIP::";
    if (!core::asciiStartsWithNoCase(resource, head)) return {};
    const size_t end = resource.find("::", head.size());
    return resource.substr(head.size(), end == std::string::npos ? std::string::npos : end - head.size());
}

std::string instanceLockPath() {
    return core::modTools::GetDataRoot() + "/ryn.lock";
}

namespace {

// Why the lock file could not be created in the folder, from the error of the attempt.
std::string notWritableReason(QLockFile::LockError error, int savedErrno) {
    if (savedErrno == EROFS) return "The disk is read-only (mounted read-only or write-protected).";
    if (savedErrno == EACCES || savedErrno == EPERM || error == QLockFile::PermissionError)
        return "Permission denied: this user may not create files in it.";
    if (savedErrno != 0) return std::strerror(savedErrno);
    return "The lock file ryn.lock could not be created in it.";
}

}  // namespace

namespace {

// What stands at the lock's name when it is not a file the lock can be kept in ("" when it is
// one, or nothing is there). Nothing is opened: a FIFO would hold the start up for good. A link
// to nothing (left by a copy of the folder) is removed, as the lock it stood for is gone.
std::string notALockFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0 && errno == ENOENT) {
            ::unlink(path.c_str());
            return {};
        }
        return "a link";
    }
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device";
}

// What a lock holds: a process number, the program's, computer's and boot's names, a line each
// (a few hundred bytes). A larger file was never written by a lock (a damaged disk's garbage); it
// is not read, as a lock's information would be: line by line, several times over.
constexpr off_t kLockBytesAtMost = 4096;

bool largerThanALock(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kLockBytesAtMost;
}

}  // namespace

bool holdInstanceLock(QLockFile& lock, core::Prompter& prompter) {
    lock.setStaleLockTime(0);  // a lock left by a crashed run is taken over (its process is gone)
    const std::string path = lock.fileName().toStdString();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string what = notALockFile(path);
    if (!what.empty()) {
        prompter.info("The lock file of the data folder is not a file but " + what + ", load cancelled:\r\n" +
                          path + "\r\nRemove or rename it, then start RYN again.",
                      "", core::MessageIcon::Exclamation);
        return false;
    }
    if (largerThanALock(path)) {
        // No process writes such a lock; it is taken over unless a process holds the file's lock.
        if (lock.removeStaleLockFile() && lock.tryLock(0)) return true;
        prompter.info(kSecondInstance, "", core::MessageIcon::None);
        return false;
    }
    errno = 0;
    if (lock.tryLock(0)) return true;
    const int savedErrno = errno;
    if (lock.error() != QLockFile::LockFailedError) {
        prompter.info("The data folder cannot be written, load cancelled:\r\n" + folder + "\r\n" +
                          notWritableReason(lock.error(), savedErrno),
                      "", core::MessageIcon::Exclamation);
        return false;
    }
    qint64 pid = 0;
    QString host, program;
    bool known = lock.getLockInfo(&pid, &host, &program);
    if (!known) {
        // A starting program writes its lock's information right after it made the file.
        QThread::msleep(200);
        known = lock.getLockInfo(&pid, &host, &program);
    }
    const bool thisComputer = !known || host.isEmpty() || host == QSysInfo::machineHostName();
    if (thisComputer) {
        // A lock whose holder is gone, or that tells no holder (cut short by a crash or a power
        // cut, garbled), is taken over unless a process holds the file's lock; this one's own
        // lock also counts. A lock naming a live RYN is held by it.
        if (lock.removeStaleLockFile() && lock.tryLock(0)) return true;
    } else {
        const std::string text =
            "The data folder is in use by RYN on another computer:\r\n" + path + "\r\nheld by process " +
            std::to_string(pid) + (program.isEmpty() ? "" : " (" + program.toStdString() + ")") + " on computer \"" +
            host.toStdString() +
            "\".\r\n\r\nIf RYN no longer runs there (the disk was moved after a crash), take the lock "
            "over and go on?\r\nTwo programs writing one data folder can spoil its logs.";
        // Yes takes a lock that may be in use: the program's box answers No to Enter.
        if (!prompter.yesNoDefaultNo(text, "", core::MessageIcon::Exclamation)) return false;
        if (lock.removeStaleLockFile() && lock.tryLock(0)) return true;
    }
    prompter.info(kSecondInstance, "", core::MessageIcon::None);
    return false;
}

std::string firstStartNotice(const std::string& dataRoot) {
    return "Your logo should have a 7x5 (WxH) ratio and must have the filename logo_zanto.bmp.\r\n"
           "Under the Help menu is a link that should take you to the approriate folder.\r\n"
           "\r\n"
           "The proper folder location:\r\n" +
           dataRoot +
           "/images/logo_zanto.bmp\r\n"
           "\r\n"
           "Note you may need to enable viewing of hidden folders to navigate to this location.";
}

bool showFirstStartNotice(core::cInifile& optionsIni, core::Prompter& prompter) {
    const std::string path = modIni::OptionsPath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    optionsIni.setPath(path);
    optionsIni.setSection("RYN");
    optionsIni.setKey(kFirstStartKey);
    optionsIni.setDefault("");
    const std::string stored = optionsIni.value();
    // The flag is the stored text's last character taken as a number ("" counts as 0).
    if (!stored.empty() && stored.back() == '1') return false;
    optionsIni.setValue("1");
    prompter.info(firstStartNotice(core::modTools::GetDataRoot()), "", core::MessageIcon::None);
    return true;
}

}  // namespace app
