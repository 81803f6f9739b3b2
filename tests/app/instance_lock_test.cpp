// One running program per data root: the lock file "ryn.lock". A live program on this computer
// keeps it; a lock left behind is taken over, also one that names this very process (process
// numbers repeat at boot and in containers); a folder that cannot be written and a lock written
// on another computer are said as what they are. What a crash or a power cut leaves (an empty or
// garbled lock, a link to nothing) is taken over; what is no file at all is refused, never opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "app/platform/qt_prompter.h"
#include "app/start/start_sequence.h"
#include "core/file_system.h"
#include "core/scripted_prompter.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A lock file as the lock of a run of the program writes it: process, program, computer.
void writeLock(const std::string& path, qint64 pid, const std::string& program, const std::string& host) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << pid << "\n" << program << "\n" << host << "\n";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

qint64 holderOf(const std::string& path) {
    QLockFile probe(QString::fromStdString(path));
    qint64 pid = 0;
    QString host, program;
    return probe.getLockInfo(&pid, &host, &program) ? pid : 0;
}

TEST(InstanceLock, ASecondInstanceIsRefused) {
    fs::create_directories(core::modTools::GetDataRoot());
    core::ScriptedPrompter prompter;
    QLockFile first(QString::fromStdString(app::instanceLockPath()));
    ASSERT_TRUE(app::holdInstanceLock(first, prompter));
    EXPECT_TRUE(prompter.records().empty());
    // The second lock names this process too: the first one's lock on the file keeps it.
    QLockFile second(QString::fromStdString(app::instanceLockPath()));
    EXPECT_FALSE(app::holdInstanceLock(second, prompter));
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{app::kSecondInstance});
    EXPECT_TRUE(first.isLocked());
    first.unlock();
    EXPECT_TRUE(app::holdInstanceLock(second, prompter));
    EXPECT_EQ(prompter.records().size(), 1u);
}

// A run that ended without removing its lock, in a container or at boot where this run got the
// same process number.
TEST(InstanceLock, ALockLeftUnderThisProcessNumberIsTakenOver) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ryn.lock");
    writeLock(path, QCoreApplication::applicationPid(),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(),
              QSysInfo::machineHostName().toStdString());
    core::ScriptedPrompter prompter;
    QLockFile lock(QString::fromStdString(path));
    EXPECT_TRUE(app::holdInstanceLock(lock, prompter));
    EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
    EXPECT_TRUE(lock.isLocked());
}

// What the process has read from files, pipes and sockets so far ("rchar" of its I/O counts); -1
// when the system does not say.
std::int64_t bytesReadBy(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::int64_t value = 0;
    while (in >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// Starts the program in viewer mode on the data root `root` after `prepare` ran in the shell that
// becomes the program (exec keeps its process number). True when the program came to hold the
// lock file with its own information within a minute; the program is ended either way. `read`:
// what the program had read by then.
bool programTakesTheLock(const std::string& root, const std::string& prepare, std::string* seen = nullptr,
                         std::int64_t* read = nullptr) {
    const QString program = QStringLiteral(RYN_PROGRAM_DATA_DIR "/../ryn");
    EXPECT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    const std::string path = root + "/ryn.lock";
    testsupport::ChildProcess run;  // ended and reaped however this ends
    if (!run.start({"sh", "-c", prepare + "; exec \"$0\" /F", program.toStdString()},
                   {{"RYN_DATA_ROOT", root}, {"QT_QPA_PLATFORM", "offscreen"}}))
        return false;
    const qint64 pid = run.pid();
    const std::string own = std::to_string(pid) + "\n";
    // Taken over: the program writes its own lock (with this computer's and boot's identities).
    // Refused: it shows its message and waits for OK, the lock as it was.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string now;
    bool taken = false;
    while (std::chrono::steady_clock::now() < until && run.running()) {
        now = fs::is_regular_file(path) && fs::file_size(path) < 4096 ? slurp(path) : std::string();
        if (now.rfind(own, 0) == 0 && now.size() > own.size() + 5 + QSysInfo::machineHostName().size() + 1) {
            if (read) *read = bytesReadBy(pid);
            taken = holderOf(path) == pid;
            break;
        }
        QThread::msleep(50);
    }
    const bool running = run.running();
    run.kill();
    EXPECT_TRUE(running) << "the program ended; its messages are above";
    if (seen) *seen = now;
    return taken;
}

// What a run killed (or a power cut) right after it made its lock leaves, and what a damaged disk
// holds in its place: the program starts over each.
TEST(InstanceLock, TheProgramStartsOverADamagedLockThatNoOneHolds) {
    struct Case {
        const char* what;
        const char* prepare;  // shell lines, in the data root
    };
    const Case cases[] = {
        {"empty", ": > ryn.lock"},
        {"garbled text", "printf 'ry\\n\\n#x\\n%s' 'n0t a pid' > ryn.lock"},
        {"4 KiB of binary", "head -c 4096 /dev/urandom > ryn.lock"},
        {"64 MiB", "head -c 67108864 /dev/zero > ryn.lock"},
        {"a process that is gone", "printf '999999999\\nryn\\n%s\\n' \"$(uname -n)\" > ryn.lock"},
        {"a link to a missing file", "ln -s gone.lock ryn.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        std::string seen;
        EXPECT_TRUE(programTakesTheLock(dir.path().string(),
                                        std::string("cd \"$RYN_DATA_ROOT\" && ") + c.prepare, &seen))
            << seen;
        EXPECT_FALSE(fs::is_symlink(dir.path() / "ryn.lock"));
    }
}

// A damaged disk's garbage of 64 MiB at the lock's name: taken over without its content read, as
// no lock can hold more than a few hundred bytes (read line by line, several times over, it held
// the first window up for 16 to 55 s).
TEST(InstanceLock, AHugeDamagedLockIsTakenOverUnread) {
    testsupport::TempDir dir;
    constexpr std::int64_t kLockBytes = std::int64_t{64} << 20;
    {
        std::ofstream garbage(dir.file("ryn.lock"), std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) garbage << block;
    }
    ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(dir.file("ryn.lock"))), kLockBytes);
    std::string seen;
    std::int64_t read = -1;
    ASSERT_TRUE(programTakesTheLock(dir.path().string(), ":", &seen, &read)) << seen;
    ASSERT_GE(read, 0) << "the system tells no process's reads";
    // All the program had read by then (its options, fonts, ...): less than the garbage.
    EXPECT_LT(read, kLockBytes / 4) << read / (1 << 20) << " MiB read";
}

// A lock that is not a file: refused at once with the name to remove, never opened (a FIFO would
// wait for a writer for good, a folder can hold no lock).
TEST(InstanceLock, ALockThatIsNoFileIsNamedAndNeverOpened) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link", [](const std::string& p) { fs::create_directory_symlink(fs::path(p).parent_path(), p); }},
        {"a socket",
         [](const std::string& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(p.size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, p.c_str());
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
    };
    // The child: a reader stuck on the FIFO would never come back, so it ends itself.
    if (const char* path = std::getenv("RYN_TEST_LOCK")) {
        ::alarm(20);
        core::ScriptedPrompter prompter;
        QLockFile lock(QString::fromUtf8(path));
        const bool held = app::holdInstanceLock(lock, prompter);
        const std::string expected = "The lock file of the data folder is not a file but " +
                                     std::string(std::getenv("RYN_TEST_LOCK_WHAT")) +
                                     ", load cancelled:\r\n" + path +
                                     "\r\nRemove or rename it, then start RYN again.";
        ::_exit(held ? 1 : prompter.messages() != std::vector<std::string>{expected} ? 2 : 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("ryn.lock");
        c.make(path);
        const auto status = testsupport::runThisTestInAChild(
            {{"RYN_TEST_LOCK", path}, {"RYN_TEST_LOCK_WHAT", c.what}}, 120000);
        ASSERT_TRUE(status.has_value()) << "the child did not end";
        ASSERT_NE(*status, -1) << "the start hung on the lock";
        EXPECT_EQ(*status, 0) << "1: the lock was taken, 2: another message";
        EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
    }
}

// A starting program holds its lock before it has written its information into it: the empty
// file it holds keeps a second start out.
TEST(InstanceLock, AnEmptyLockThatIsHeldIsAnInstanceStarting) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ryn.lock");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    core::ScriptedPrompter prompter;
    QLockFile lock(QString::fromStdString(path));
    EXPECT_FALSE(app::holdInstanceLock(lock, prompter));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{app::kSecondInstance});
    EXPECT_EQ(fs::file_size(path), 0u);
    ::close(fd);
}

// The same through the program's own start: the lock names the process the program then runs in.
TEST(InstanceLock, TheProgramStartsOverALockNamingItsOwnProcess) {
    const QString program = QStringLiteral(RYN_PROGRAM_DATA_DIR "/../ryn");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    testsupport::TempDir dir;
    const std::string path = dir.file("ryn.lock");
    // Ended (and reaped) however the test ends.
    testsupport::ChildProcess run;
    // The shell's process becomes the program's (exec keeps the number).
    ASSERT_TRUE(run.start(
        {"sh", "-c",
         "printf '%s\\nryn\\n%s\\n' \"$$\" \"$(uname -n)\" > \"$RYN_DATA_ROOT/ryn.lock\"; exec \"$0\" /F",
         program.toStdString()},
        {{"RYN_DATA_ROOT", dir.path().string()}, {"QT_QPA_PLATFORM", "offscreen"}}));
    const qint64 pid = run.pid();
    const std::string left = std::to_string(pid) + "\nryn\n";
    // Taken over: the program writes its own lock (with this computer's and boot's identities).
    // Refused: it shows its message and waits for OK, the hand-written lock unchanged.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string now;
    while (std::chrono::steady_clock::now() < until && run.running()) {
        now = slurp(path);
        if (!now.empty() && now.rfind(left, 0) == 0 && now.size() > left.size() + QSysInfo::machineHostName().size() + 1)
            break;
        QThread::msleep(50);
    }
    const bool running = run.running();
    run.kill();
    EXPECT_TRUE(running) << "the program ended; its messages are above";
    EXPECT_EQ(holderOf(path), pid);
    EXPECT_GT(now.size(), left.size() + QSysInfo::machineHostName().size() + 1) << now;
}

// A data root the user may not write (a read-only disk says the same with its own reason). Run
// in a child that is not the superuser, who may write anywhere.
TEST(InstanceLock, AFolderThatCannotBeWrittenIsNamedWithTheReason) {
    // The child: what the lock says in a folder it may not write, on its standard output.
    if (const char* folder = std::getenv("RYN_TEST_UNWRITABLE_ROOT")) {
        ::alarm(30);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        core::ScriptedPrompter prompter;
        QLockFile lock(QString::fromUtf8(folder) + QStringLiteral("/ryn.lock"));
        const bool held = app::holdInstanceLock(lock, prompter);
        std::string report =
            "REPORT:" + (prompter.messages().empty() ? std::string() : prompter.messages()[0]);
        report += "\n#" + std::to_string(prompter.records().size()) + "\n";
        if (::write(STDOUT_FILENO, report.data(), report.size()) < 0) ::_exit(4);
        ::_exit(held ? 1 : 0);
    }
    std::string report;
    testsupport::TempDir dir;
    const fs::path root = dir.path() / "RYN";
    fs::create_directories(root);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto status =
        testsupport::runThisTestInAChild({{"RYN_TEST_UNWRITABLE_ROOT", root.string()}}, 120000, &report);
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    ASSERT_EQ(*status, 0) << "the lock was taken or the child failed: " << *status << "\n" << report;
    report = report.substr(report.find("REPORT:") == std::string::npos ? 0 : report.find("REPORT:") + 7);
    report =
        report.substr(0, report.find("\n#1") == std::string::npos ? report.size() : report.find("\n#1") + 3);
    EXPECT_EQ(report, "The data folder cannot be written, load cancelled:\r\n" + root.string() +
                          "\r\nPermission denied: this user may not create files in it.\n#1");
    EXPECT_FALSE(fs::exists(root / "ryn.lock"));
}

// A data disk moved to this computer after a crash on another: the operator decides.
TEST(InstanceLock, ALockFromAnotherComputerIsTakenOverWhenTheOperatorSaysSo) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ryn.lock");
    writeLock(path, 4242, "ryn", "field-laptop-7");
    const std::string written = slurp(path);
    const std::string question = "The data folder is in use by RYN on another computer:\r\n" + path +
                                 "\r\nheld by process 4242 (ryn) on computer \"field-laptop-7\".\r\n\r\n"
                                 "If RYN no longer runs there (the disk was moved after a crash), take the lock "
                                 "over and go on?\r\nTwo programs writing one data folder can spoil its logs.";
    {
        core::ScriptedPrompter prompter;
        prompter.answerBool(false);
        QLockFile lock(QString::fromStdString(path));
        EXPECT_FALSE(app::holdInstanceLock(lock, prompter));
        ASSERT_EQ(prompter.records().size(), 1u);
        EXPECT_EQ(prompter.records()[0].kind, core::ScriptedPrompter::Kind::YesNo);
        EXPECT_EQ(prompter.records()[0].text, question);
        EXPECT_EQ(slurp(path), written);
    }
    core::ScriptedPrompter prompter;
    prompter.answerBool(true);
    QLockFile lock(QString::fromStdString(path));
    EXPECT_TRUE(app::holdInstanceLock(lock, prompter));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{question});
    EXPECT_EQ(holderOf(path), QCoreApplication::applicationPid());
}

// Yes takes a lock that may be in use: the box's Enter answers No.
TEST(InstanceLock, TheQuestionForAnotherComputersLockDefaultsToNo) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ryn.lock");
    writeLock(path, 4242, "ryn", "field-laptop-7");
    const std::string written = slurp(path);
    app::QtPrompter prompter;
    bool defaultNo = false;
    QTimer press;
    press.setInterval(20);
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        press.stop();
        defaultNo = box->defaultButton() == box->button(QMessageBox::No);
        QTest::keyClick(box, Qt::Key_Return);
    });
    press.start();
    QLockFile lock(QString::fromStdString(path));
    EXPECT_FALSE(app::holdInstanceLock(lock, prompter));
    EXPECT_TRUE(defaultNo);
    EXPECT_EQ(slurp(path), written);
}

}  // namespace
