// One running program per data root: the lock file "ryn.lock". A live program on this computer
// keeps it; a lock left behind is taken over, also one that names this very process (process
// numbers repeat at boot and in containers); a folder that cannot be written and a lock written
// on another computer are said as what they are.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/start/start_sequence.h"
#include "core/file_system.h"
#include "core/scripted_prompter.h"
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

// The same through the program's own start: the lock names the process the program then runs in.
TEST(InstanceLock, TheProgramStartsOverALockNamingItsOwnProcess) {
    const QString program = QStringLiteral(RYN_PROGRAM_DATA_DIR "/../ryn");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    testsupport::TempDir dir;
    const std::string path = dir.file("ryn.lock");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RYN_DATA_ROOT", QString::fromStdString(dir.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    // The shell's process becomes the program's (exec keeps the number).
    run.start("sh", {"-c", "printf '%s\\nryn\\n%s\\n' \"$$\" \"$(uname -n)\" > \"$RYN_DATA_ROOT/ryn.lock\"; exec \"$0\" /F",
                     program});
    ASSERT_TRUE(run.waitForStarted());
    const qint64 pid = run.processId();
    const std::string left = std::to_string(pid) + "\nryn\n";
    // Taken over: the program writes its own lock (with this computer's and boot's identities).
    // Refused: it shows its message and waits for OK, the hand-written lock unchanged.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string now;
    while (std::chrono::steady_clock::now() < until && run.state() == QProcess::Running) {
        now = slurp(path);
        if (!now.empty() && now.rfind(left, 0) == 0 && now.size() > left.size() + QSysInfo::machineHostName().size() + 1)
            break;
        QThread::msleep(50);
    }
    const bool running = run.state() == QProcess::Running;
    run.kill();
    run.waitForFinished();
    EXPECT_TRUE(running) << run.readAllStandardError().toStdString();
    EXPECT_EQ(holderOf(path), pid);
    EXPECT_GT(now.size(), left.size() + QSysInfo::machineHostName().size() + 1) << now;
}

// A data root the user may not write (a read-only disk says the same with its own reason). Run
// in a child that is not the superuser, who may write anywhere.
TEST(InstanceLock, AFolderThatCannotBeWrittenIsNamedWithTheReason) {
    testsupport::TempDir dir;
    const fs::path root = dir.path() / "RYN";
    fs::create_directories(root);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(30);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
        core::ScriptedPrompter prompter;
        QLockFile lock(QString::fromStdString((root / "ryn.lock").string()));
        const bool held = app::holdInstanceLock(lock, prompter);
        std::string report = prompter.messages().empty() ? std::string() : prompter.messages()[0];
        report += "\n#" + std::to_string(prompter.records().size());
        if (::write(pipeEnds[1], report.data(), report.size()) < 0) _exit(4);
        _exit(held ? 1 : 0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the lock was taken or the child failed: " << WEXITSTATUS(status);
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

}  // namespace
