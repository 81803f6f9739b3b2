/*
 * Checks the FTP upload code at three levels: helper functions by value, a session and its window
 * against a pyftpdlib server run as a child process on the loopback, and a session against a mute
 * listener or a host name off the loopback. The server must be running before a session is set up,
 * because the port it prints goes into the settings. It logs the commands it receives and stores
 * files under a temporary root, so a test can compare both what the client sent and what arrived.
 * A scripted prompter, an in-memory keyring and a fixed date take the place of the user, the
 * password store and the clock, which makes messages and folder names predictable.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/ini_file.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "support/child_process.h"
#include "support/click_indicator.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/frm_ftp.h"
#include "utilities/ftp_logic.h"
#include "utilities/ftp_password.h"
#include "utilities/ftp_session.h"

namespace {

namespace ftp = utilities::ftp;

using utiltest::slurp;

// The end of the text also ends a line, so "a\nb" and "a\nb\n" both give {"a", "b"}. Blank lines
// inside the text are kept as empty strings, and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The plain parts.

TEST(FtpLogic, HostPortAndFolders) {
    EXPECT_EQ(ftp::HostUrl("127.0.0.1"), "ftp://127.0.0.1");
    EXPECT_EQ(ftp::HostUrl("ftp://127.0.0.1"), "ftp://127.0.0.1");
    EXPECT_EQ(ftp::HostUrl("FTP://127.0.0.1"), "FTP://127.0.0.1");  // as typed
    // An empty box gives 0, which is a value, while a number that cannot be a port gives no value
    // at all. Text after the leading digits is dropped, so "2121 (test)" is 2121.
    EXPECT_EQ(ftp::Port(""), 0);
    EXPECT_EQ(ftp::Port("2121 (test)"), 2121);
    EXPECT_EQ(ftp::Port("40021"), 40021);  // above a signed 16-bit number, still a port
    // 65535 is the largest port number, so 70000 is out of range just as a negative one is.
    EXPECT_FALSE(ftp::Port("70000").has_value());
    EXPECT_FALSE(ftp::Port("-5").has_value());

    // The levels are the folders to make, parents first, each as a full path from the root. The
    // last part is the file name and is not a level, so a bare file name needs no folder.
    struct Case {
        const char* remote;
        std::vector<std::string> levels;
    };
    // The last row is a/b\c/d.txt once the escape is read. The cut at "\" leaves a/b in one piece,
    // so "/a" is not listed as a level of its own.
    const Case cases[] = {
        {"Data/DAY-FIELDPC/LOG_01.lif.jpg", {"/Data", "/Data/DAY-FIELDPC"}},
        {"LOG_01.lif.jpg", {}},
        {"/Data/x.pdf", {"/", "//Data"}},            // a leading "/" makes an empty first level
        {"a/b\\c/d.txt", {"/a/b", "/a/b/c"}},       // a "\" is cut at first
    };
    for (const Case& c : cases) EXPECT_EQ(ftp::RemoteDirLevels(c.remote), c.levels) << c.remote;
    // Month and day are padded to two digits, so 7 March gives 0307, and the time of day does not
    // show in the name.
    EXPECT_EQ(ftp::UploadFolder({2026, 3, 7, 18, 5, 0}, "FIELDPC"), "Data/20260307-FIELDPC");
    // A non-zero code is written as an error with its text on the next line, a text with code 0 is
    // passed through unchanged, and a state with neither falls back to its number.
    EXPECT_EQ(ftp::StateLine(11, 530, "Login incorrect."), "Error:     530\r\n    Login incorrect.");
    EXPECT_EQ(ftp::StateLine(12, 0, "250 ok"), "250 ok");
    EXPECT_EQ(ftp::StateLine(13), "State = 13");
}

TEST(FtpLogic, BulkListIsOneListAndTheBoxShowsIt) {
    ftp::BulkList list;
    // The first entry is the folder and the rest are names inside it. Sorting by character code
    // puts "C" (67) before "a" (97).
    list.add({"/d", "b.pdf", "a.pdf", "C.jpg"});
    EXPECT_EQ(list.text(), "/d/C.jpg\r\n/d/a.pdf\r\n/d/b.pdf\r\n");  // sorted with case
    list.add({"/e", "z.txt"});  // a second choice replaces the list and the box
    EXPECT_EQ(list.text(), "/e/z.txt\r\n");
    list.add({});  // cancelled: kept
    EXPECT_EQ(list.text(), "/e/z.txt\r\n");
    // The list holds one entry here, so taking the front one leaves it empty.
    list.popFront();
    EXPECT_TRUE(list.empty());
}

TEST(FtpLogic, CaptionAnimationRunsAtLeastElevenTicks) {
    ftp::CaptionAnimation a;
    std::vector<std::string> captions;
    int ticks = 0;
    while (true) {
        const auto t = a.tick(true);
        captions.push_back(t.caption);
        ++ticks;
        if (t.stop) break;
    }
    // Index 4 is the fifth tick with five dots, and index 5 starts again at one. Carried on, that
    // cycle would give the twelfth tick two dots, so its single dot is the caption put back as the
    // animation stops.
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(captions[0], "FTP.");
    EXPECT_EQ(captions[4], "FTP.....");
    EXPECT_EQ(captions[5], "FTP.");
    EXPECT_EQ(captions.back(), "FTP.");
}

// ---------------------------------------------------------------------------
// Against a real server on 127.0.0.1.

const char* kServerScript = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, logpath = sys.argv[1], sys.argv[2]
auth = DummyAuthorizer()
auth.add_user("writer", "s3cret", root, perm="elradfmwMT")
auth.add_user("reader", "r3ad", root, perm="elr")
class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(logpath, "a") as f:
            f.write(("PASS ***" if cmd == "PASS" else line) + "\n")
        return FTPHandler.pre_process_command(self, line, cmd, arg)
Handler.authorizer = auth
Handler.auth_failed_timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 0.1
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)PY";

// The first of the two fixed paths that exists is used. Otherwise the bare name is passed on, and
// start() reports it if nothing can be run under it.
std::string python() {
    for (const char* p : {"/usr/bin/python3", "/usr/local/bin/python3"})
        if (std::filesystem::exists(p)) return p;
    return "python3";
}

// One server process with its own root folder and command log. The script knows two accounts:
// "writer" may create folders and store files, "reader" may only change folder, list and fetch.
struct FtpServer {
    // Declared before process, so it is destroyed after it: the folder the server writes to
    // outlasts the process object.
    testsupport::TempDir dir;
    std::string root, log;
    testsupport::ChildProcess process;
    int port = 0;
    // Passed to the script as its third argument, so a new value counts only if it is set before
    // start().
    std::string refusalDelay = "0.1";  // seconds the server holds back a refused log-in

    // Starts the server and waits for it to say its port, as long as it takes (a loaded machine
    // starts Python slowly); empty when it listens, else why it does not.
    std::string start() {
        root = dir.file("root");
        log = dir.file("commands.log");
        // The root has to exist before the script runs, because pyftpdlib refuses to add a user
        // whose home folder is missing.
        std::filesystem::create_directories(root);
        // The temporary stream is closed at the end of this statement, so the whole script is on
        // disk before Python opens it.
        std::ofstream(dir.file("server.py")) << kServerScript;
        // Python's error output goes to a file so that the failure text below can quote it.
        process.errorTo(dir.file("server.err"));
        if (!process.start({python(), dir.file("server.py"), root, log, refusalDelay}, {},
                           /*readOutput=*/true))
            return "python3 could not be started";
        // An empty read while the process still runs means "not yet", and the loop reads again. If
        // the process ends first, the line stays empty and the port becomes 0.
        std::string line;
        while (line.empty() && process.running()) line = process.readLine(1000);
        // Text that is not a number converts to 0, so an unexpected first line is treated as a
        // failed start and quoted in the message.
        port = QString::fromStdString(line).trimmed().toInt();
        if (port > 0) return {};
        const auto status = process.waitForExit(10000);
        return "the FTP server did not start (exit status " + (status ? std::to_string(*status) : "none") +
               ", said \"" + line + "\"): " + slurp(dir.file("server.err"));
    }
    // Reads the log afresh on each call. The server writes a command down before it handles it, so
    // once the client has the reply the command is in here. A PASS line is logged with its
    // argument masked.
    std::vector<std::string> commands() const { return linesOf(slurp(log)); }
};

// Keeps passwords in memory under the account key. An account without an entry gives no value,
// which differs from a stored empty password.
struct FakeKeyring : ftp::PasswordStore {
    std::map<std::string, std::string> entries;
    int reads = 0;
    std::optional<std::string> read(const std::string& key) override {
        ++reads;
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    bool write(const std::string& key, const std::string& password) override {
        entries[key] = password;
        return true;
    }
};

// A session together with everything it is given. The services hold pointers into this object and
// a lambda that captures it, so a Rig must stay where it was made. The session is declared last
// and is therefore destroyed first, while the services still exist.
struct Rig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    FakeKeyring keyring;
    int asked = 0;
    // What the password question returns. No value stands for a user who cancels, and asked counts
    // how often the question was put.
    std::optional<std::string> answer;
    std::unique_ptr<ftp::Session> session;

    explicit Rig(int port, const std::string& user = "writer", bool withKeyring = true) {
        ftp::declareFtpControls(settings);
        settings.setText("FTP", "txtHost", "127.0.0.1");
        settings.setText("FTP", "txtUserName", user);
        settings.setText("FTP", "txtPort", std::to_string(port));
        ftp::SessionServices s;
        s.settings = &settings;
        s.prompter = &prompter;
        // A null store stands for a machine without a keyring, where the session has to ask for
        // the password.
        s.passwords = withKeyring ? &keyring : nullptr;
        s.askPassword = [this] {
            ++asked;
            return answer;
        };
        s.computerName = "TESTPC";
        // The fixed date and computer name give the folder Data/20261214-TESTPC that the tests
        // look for.
        s.now = {2026, 12, 14, 9, 0, 0};
        session = std::make_unique<ftp::Session>(s);
    }
    // Built from the settings as they are at the moment of the call, so it has to be called again
    // after the user or port changes. A password put under an older key would not belong to the
    // account the session connects with.
    std::string key() const {
        return ftp::AccountKey(ftp::HostUrl("127.0.0.1"), settings.text("FTP", "txtUserName"),
                               settings.integer("FTP", "txtPort"));
    }
};

// Written in binary mode so the uploaded bytes can be compared exactly, and closed before the path
// is returned, so an upload finds the complete file.
std::string localFile(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
    const std::string p = dir.file(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// A new fixture object is made for each test, so no test sees files or logged commands of another.
class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = server.start();
        // A fatal failure here makes gtest skip the test body, so no session is pointed at port 0.
        ASSERT_TRUE(why.empty()) << why;
    }
    FtpServer server;
    testsupport::TempDir local;
};

TEST_F(FtpServerTest, UploadLandsInTheDayFolderAfterTheFolderSequence) {
    Rig rig(server.port);
    rig.keyring.entries[rig.key()] = "s3cret";
    // 9 + 5000 = 5009 bytes, under a name with a space, which must reach the server as it is and
    // not escaped.
    const std::string pdf = localFile(local, "LOG 01.lif.pdf", std::string("%PDF-1.4\n") + std::string(5000, 'x'));
    rig.session->FTP_Upload(pdf);

    EXPECT_TRUE(rig.prompter.messages().empty()) << rig.prompter.lastMessage();
    EXPECT_EQ(rig.session->light(), ftp::Session::Light::Green);
    EXPECT_TRUE(rig.session->connected());
    EXPECT_EQ(slurp(server.root + "/Data/20261214-TESTPC/LOG 01.lif.pdf"), slurp(pdf));
    EXPECT_EQ(rig.settings.text("FTP", "txtRemoteFile"), "Data/20261214-TESTPC/LOG 01.lif.pdf");

    // CD /, MKD per level, then the file sent by its path from the root, unquoted.
    std::vector<std::string> wanted = {"CWD /", "MKD /Data", "MKD /Data/20261214-TESTPC", "CWD /",
                                       "STOR Data/20261214-TESTPC/LOG 01.lif.pdf"};
    // Only the folder and store commands are kept. The log-in and transfer set-up commands are
    // left out, so the comparison does not depend on them.
    std::vector<std::string> seen;
    for (const std::string& c : server.commands())
        if (c.rfind("CWD", 0) == 0 || c.rfind("MKD", 0) == 0 || c.rfind("STOR", 0) == 0) seen.push_back(c);
    // The order counts: MKD makes one level at a time, so the parent has to come before the day
    // folder.
    EXPECT_EQ(seen, wanted);

    // The log: the states of each command, the replies, and never the password.
    const std::string log = rig.session->results();
    // rfind with position 0 matches only at the very start, so this is a "begins with" test; the
    // same form is used for the messages below.
    EXPECT_EQ(log.rfind("Working\r\nResolving Host\r\nHost Resolved\r\nConnecting\r\nConnected", 0), 0u) << log;
    for (const char* line : {"Request Sent", "Response Received", "Disconnecting", "Disconnected", "\r\n226 "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("s3cret"), std::string::npos);

    // Again: the folders exist now (the refused MKD is no failure), the file is replaced.
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\nsecond";
    // Drops the messages so far, so the next check speaks for the second upload alone.
    rig.prompter.clear();
    rig.session->FTP_Upload(pdf);
    EXPECT_TRUE(rig.prompter.messages().empty()) << rig.prompter.lastMessage();
    EXPECT_EQ(rig.session->light(), ftp::Session::Light::Green);
    EXPECT_EQ(slurp(server.root + "/Data/20261214-TESTPC/LOG 01.lif.pdf"), "%PDF-1.4\nsecond");
    // The refusal of the existing folder is still written to the log, although the light is green
    // and no message was shown.
    EXPECT_NE(rig.session->results().find("Error:     550"), std::string::npos);
}

// Each block has a new Rig but shares the server, its root and its log. The checks that "/Data"
// does not exist therefore hold only while no earlier block has uploaded anything.
TEST_F(FtpServerTest, RefusalsAreReportedAndTurnTheIndicatorRed) {
    const std::string pdf = localFile(local, "a.pdf", "%PDF");
    {
        SCOPED_TRACE("wrong password");
        Rig rig(server.port);
        rig.keyring.entries[rig.key()] = "wrong";
        EXPECT_FALSE(rig.session->cmdTest_Click());
        EXPECT_FALSE(rig.prompter.saw("Connection OK"));
        // The number after the heading is the server's own reply code; 530 means not logged in.
        EXPECT_EQ(rig.prompter.lastMessage().rfind("Error with FTP\r\n530: ", 0), 0u) << rig.prompter.lastMessage();
        EXPECT_EQ(rig.session->light(), ftp::Session::Light::Red);
        EXPECT_FALSE(rig.session->connected());
        EXPECT_NE(rig.session->results().find("Error:     530"), std::string::npos);

        rig.prompter.clear();
        rig.session->FTP_Upload(pdf);
        // An upload takes several commands, yet a refused log-in is reported once and not once for
        // each of them.
        EXPECT_EQ(rig.prompter.messages().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(server.root + "/Data"));
    }
    {
        SCOPED_TRACE("read-only account");
        Rig rig(server.port, "reader");
        rig.keyring.entries[rig.key()] = "r3ad";
        // Logging in and changing folder are within the reader's rights, so the test button
        // succeeds and only the upload shows that the account cannot write.
        EXPECT_TRUE(rig.session->cmdTest_Click());
        EXPECT_EQ(rig.prompter.lastMessage(), "Connection OK");
        EXPECT_EQ(rig.session->light(), ftp::Session::Light::Green);
        rig.prompter.clear();
        rig.session->FTP_Upload(pdf);
        ASSERT_EQ(rig.prompter.messages().size(), 1u);
        EXPECT_EQ(rig.prompter.lastMessage().rfind("Error with FTP\r\n550: ", 0), 0u) << rig.prompter.lastMessage();
        EXPECT_EQ(rig.session->light(), ftp::Session::Light::Red);
        EXPECT_FALSE(std::filesystem::exists(server.root + "/Data"));
        const auto cmds = server.commands();
        // Counts over the whole log, so it covers the refused log-in above as well. The upload
        // ended in the folder sequence, before any file was offered.
        EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(), [](const std::string& c) { return c.rfind("STOR", 0) == 0; }), 0);
    }
    {
        SCOPED_TRACE("missing local file");
        Rig rig(server.port);
        rig.keyring.entries[rig.key()] = "s3cret";
        rig.session->FTP_Upload(local.file("gone.pdf"));
        ASSERT_EQ(rig.prompter.messages().size(), 1u);
        // FTP replies have three digits, so a code of 26 comes from the client's side: the local
        // file could not be read.
        EXPECT_EQ(rig.prompter.lastMessage().rfind("Error with FTP\r\n26: ", 0), 0u) << rig.prompter.lastMessage();
        EXPECT_EQ(rig.session->light(), ftp::Session::Light::Red);
    }
}

// A server that holds back its refusal of a wrong password for 3 s (pyftpdlib's and many others'
// default) is answering, not silent: the refusal is reported, and there is no time-out.
TEST(FtpSession, ARefusalThatTakesTheWholeLimitIsReportedNotTimedOut) {
    FtpServer slow;
    // Set before start(), which is why this test makes its own server and does not use the
    // fixture.
    slow.refusalDelay = "3";
    const std::string why = slow.start();
    ASSERT_TRUE(why.empty()) << why;
    Rig rig(slow.port);
    rig.keyring.entries[rig.key()] = "wrong";
    EXPECT_FALSE(rig.session->cmdTest_Click());
    ASSERT_EQ(rig.prompter.messages().size(), 1u);
    EXPECT_EQ(rig.prompter.lastMessage().rfind("Error with FTP\r\n530: ", 0), 0u) << rig.prompter.lastMessage();
    EXPECT_NE(rig.session->results().find("Error:     530"), std::string::npos) << rig.session->results();
    EXPECT_EQ(rig.session->light(), ftp::Session::Light::Red);
}

TEST_F(FtpServerTest, UploadsRunOneAfterAnother) {
    Rig rig(server.port);
    rig.keyring.entries[rig.key()] = "s3cret";
    const std::string a = localFile(local, "a.pdf", "first");
    const std::string b = localFile(local, "b.pdf", "second");
    // A second upload asked for while the first runs (as an output written meanwhile would).
    bool nested = false;
    // A zero timer fires when the event loop next runs, and that happens inside the upload of a
    // while it waits for the server. busy() is noted there to prove that the second request really
    // came in the middle of the first.
    QTimer::singleShot(0, [&] {
        nested = rig.session->busy();
        rig.session->FTP_Upload(b);
    });
    rig.session->FTP_Upload(a);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(rig.prompter.messages().empty()) << rig.prompter.lastMessage();
    EXPECT_EQ(slurp(server.root + "/Data/20261214-TESTPC/a.pdf"), "first");
    // b is already on the server when the outer call returns, so a request made during an upload
    // is finished before that call ends.
    EXPECT_EQ(slurp(server.root + "/Data/20261214-TESTPC/b.pdf"), "second");
    const auto cmds = server.commands();
    // The stretch of the log between the two STOR commands must hold b's own "MKD /Data". If the
    // two sequences were mixed, that command could come before a was stored.
    const auto storA = std::find(cmds.begin(), cmds.end(), "STOR Data/20261214-TESTPC/a.pdf");
    const auto storB = std::find(cmds.begin(), cmds.end(), "STOR Data/20261214-TESTPC/b.pdf");
    ASSERT_NE(storA, cmds.end());
    ASSERT_NE(storB, cmds.end());
    // b's folder sequence starts only after a was stored.
    EXPECT_NE(std::find(storA, storB, "MKD /Data"), storB);
}

TEST_F(FtpServerTest, PasswordFromTheKeyringOrAskedOncePerRun) {
    const std::string pdf = localFile(local, "a.pdf", "x");
    {
        Rig rig(server.port);
        rig.keyring.entries[rig.key()] = "s3cret";
        EXPECT_TRUE(rig.session->cmdTest_Click());
        EXPECT_EQ(rig.asked, 0);
    }
    {
        Rig rig(server.port, "writer", false);  // no keyring
        rig.answer = "s3cret";
        EXPECT_TRUE(rig.session->cmdTest_Click());
        rig.session->FTP_Upload(pdf);
        EXPECT_TRUE(rig.session->cmdTest_Click());
        // Three connections and one question: without a keyring the session itself remembers the
        // answer for the run.
        EXPECT_EQ(rig.asked, 1);
    }
    {
        Rig rig(server.port, "writer", false);
        rig.answer = std::nullopt;  // cancelled: not asked again, the log-in is refused
        EXPECT_FALSE(rig.session->cmdTest_Click());
        EXPECT_FALSE(rig.session->cmdTest_Click());
        // The cancel is remembered just as an answer is, so the second attempt is refused without
        // a new question.
        EXPECT_EQ(rig.asked, 1);
    }
    {
        // A typed password goes to the keyring.
        Rig rig(server.port);
        rig.session->setPassword("s3cret");
        EXPECT_EQ(rig.keyring.entries[rig.key()], "s3cret");
        EXPECT_TRUE(rig.session->cmdTest_Click());
    }
    {
        // Typed, then the port changed: the box's password is the account's as it stands when
        // the connection is made; nothing is asked while the box is filled.
        Rig rig(server.port, "writer", false);
        // A port no server was started on, changed back after the password is typed. A password
        // tied to the account at typing time would be lost here.
        rig.settings.setText("FTP", "txtPort", "2121");
        rig.session->setPassword("s3cret");
        rig.settings.setText("FTP", "txtPort", std::to_string(server.port));
        EXPECT_TRUE(rig.session->cmdTest_Click());
        EXPECT_EQ(rig.asked, 0);
        Rig withKeyring(server.port);
        withKeyring.settings.setText("FTP", "txtUserName", "someone");
        withKeyring.session->setPassword("s3cret");
        withKeyring.settings.setText("FTP", "txtUserName", "writer");
        EXPECT_TRUE(withKeyring.session->cmdTest_Click());
        EXPECT_EQ(withKeyring.asked, 0);
        // key() is worked out again for "writer", so this shows the password stored under the
        // account that was connected and not only under "someone".
        EXPECT_EQ(withKeyring.keyring.entries[withKeyring.key()], "s3cret");
    }
}

// Drives the real window with key strokes and clicks. It builds the services by hand because the
// window takes ownership of its password store and makes its own session.
TEST_F(FtpServerTest, WindowBoxesBulkUploadAndAnimation) {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    ftp::declareFtpControls(settings);
    ftp::SessionServices s;
    s.settings = &settings;
    s.prompter = &prompter;
    s.computerName = "TESTPC";
    s.now = {2026, 12, 14, 9, 0, 0};
    auto keyring = std::make_unique<FakeKeyring>();
    // Taken before the store is moved into the window, and valid only as long as the window lives.
    FakeKeyring* ring = keyring.get();
    utilities::frmFTP w(s, std::move(keyring));
    std::vector<std::pair<QString, bool>> status;
    w.commandStatus = [&](const QString& caption, bool shown) { status.emplace_back(caption, shown); };
    w.show();
    EXPECT_EQ(w.lab_txtFolder->text(), "Data/20261214-TESTPC");
    EXPECT_TRUE(w.chkAuto_JPG->isChecked());
    EXPECT_FALSE(w.chkFTP->isChecked());

    // Typed boxes go to the store, the password to the keyring only.
    QTest::keyClicks(w.txtHost, "127.0.0.1");
    QTest::keyClicks(w.txtUserName, "writer");
    // Selects what the box holds so the typed digits replace it and are not added to it.
    w.txtPort->selectAll();
    QTest::keyClicks(w.txtPort, QString::number(server.port));
    QTest::keyClicks(w.txtPassword, "s3cret");
    QTest::keyClick(w.txtPassword, Qt::Key_Return);
    EXPECT_EQ(settings.text("FTP", "txtHost"), "127.0.0.1");
    EXPECT_EQ(settings.integer("FTP", "txtPort"), server.port);
    // One entry means nothing was stored under a half-typed account, which would have had a
    // different key.
    EXPECT_EQ(ring->entries.size(), 1u);
    testsupport::clickIndicator(w.chkFTP);
    EXPECT_TRUE(w.session().autoUpload());

    // The names are crossed on purpose: a is the path of b.pdf and b that of a.pdf. They are
    // chosen in the order a, b and must be listed as b, a, which shows the sorting.
    const std::string a = localFile(local, "b.pdf", "bee"), b = localFile(local, "a.pdf", "ay");
    prompter.answerPaths({a, b});
    QTest::mouseClick(w.cmdOutput_Multiple, Qt::LeftButton);
    EXPECT_EQ(w.txtFilelist->toPlainText().toStdString(), b + "\n" + a + "\n");
    EXPECT_TRUE(w.cmdUpload_Bulk->isEnabled());
    QTest::mouseClick(w.cmdUpload_Bulk, Qt::LeftButton);
    EXPECT_EQ(prompter.lastMessage(), "Choose files...");  // the dialog, and no message after it
    EXPECT_EQ(slurp(server.root + "/Data/20261214-TESTPC/a.pdf"), "ay");
    EXPECT_EQ(slurp(server.root + "/Data/20261214-TESTPC/b.pdf"), "bee");
    // Uploaded files are taken off the list, and the empty list disables the button again.
    EXPECT_TRUE(w.txtFilelist->toPlainText().isEmpty());
    EXPECT_FALSE(w.cmdUpload_Bulk->isEnabled());
    EXPECT_EQ(w.shpHarware->light(), ftp::Session::Light::Green);
    EXPECT_TRUE(w.txtResults->toPlainText().endsWith("Disconnected"));

    // The caption animation runs on and stops at "FTP.", the command window's status hidden; the
    // window then has its own title again, without the dots.
    QElapsedTimer t;
    // The limit of 10 s makes a timer that does not stop fail the test and not hang it.
    t.start();
    while (w.Timer1->isActive() && t.elapsed() < 10000) QTest::qWait(50);
    EXPECT_FALSE(w.Timer1->isActive());
    // Fatal, because front() and back() below need entries to look at.
    ASSERT_GE(status.size(), 3u);
    EXPECT_TRUE(status.front().second);
    EXPECT_EQ(status.back(), std::make_pair(QString("FTP."), false));
    EXPECT_TRUE(std::any_of(status.begin(), status.end(), [](const auto& s) { return s.first == "FTP....."; }));
    EXPECT_EQ(w.windowTitle(), "FTP");

    // "MVK Default" fills the preset account.
    QTest::mouseClick(w.cmdFTP_MVK, Qt::LeftButton);
    EXPECT_EQ(w.txtUserName->text(), "uuv_ona");
    EXPECT_EQ(w.txtHost->text(), "");
    EXPECT_EQ(w.txtPort->text(), "21");
}

// A listener that takes connections (the kernel completes them) and never says a word.
struct SilentListener {
    int fd = -1;
    int port = 0;
    // Binds port 0, so the kernel picks a free one and getsockname reads it back. The steps are
    // chained, so if one fails port stays 0, which the test checks first. Nothing calls accept:
    // the connection is completed from the backlog and no greeting follows.
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(fd); }
};

TEST(FtpSession, SilentListenerTimesOutAfterThreeSeconds) {
    SilentListener silent;
    ASSERT_GT(silent.port, 0);
    Rig rig(silent.port);
    // The password is there so that no question is asked; with no greeting from the listener the
    // log-in does not get as far as using it.
    rig.keyring.entries[rig.key()] = "pw";
    EXPECT_FALSE(rig.session->cmdTest_Click());
    // The change of folder is what the silence ends, after its 3 s limit.
    EXPECT_EQ(rig.prompter.messages(), std::vector<std::string>{"FTP Timeout: 3"});
    EXPECT_EQ(rig.session->light(), ftp::Session::Light::Red);
    // The TCP connection was made, but after the time-out the session no longer counts as
    // connected.
    EXPECT_FALSE(rig.session->connected());
    EXPECT_NE(rig.session->results().find("Connected"), std::string::npos);  // it got as far as that
}

TEST(FtpSession, NoHostButTheLoopbackIsContactedUnderTest) {
    Rig rig(21);
    rig.settings.setText("FTP", "txtHost", "ftp.example.com");
    EXPECT_FALSE(rig.session->cmdTest_Click());
    // A one-digit code is again the client's own and not a server's reply, so a failed connection
    // is reported like any other error.
    EXPECT_EQ(rig.prompter.lastMessage().rfind("Error with FTP\r\n7: ", 0), 0u) << rig.prompter.lastMessage();
    EXPECT_EQ(rig.session->light(), ftp::Session::Light::Red);
}

TEST(FtpSession, PasswordNeverInTheOptionsFileAndAutoFtpOffAfterRestart) {
    Rig rig(21);
    // Typed for the account "writer" and then replaced by the preset one, so the file can be
    // searched for both passwords.
    rig.session->setPassword("typed-pw");
    rig.session->cmdFTP_MVK_Click();  // the preset account, its password into the keyring
    EXPECT_EQ(rig.settings.text("FTP", "txtHost"), "");
    EXPECT_EQ(rig.settings.text("FTP", "txtUserName"), "uuv_ona");
    EXPECT_EQ(rig.settings.text("FTP", "txtPort"), "21");
    // The preset has no host, so its key is built from the empty host box.
    EXPECT_EQ(rig.keyring.entries[ftp::AccountKey(ftp::HostUrl(""), "uuv_ona", 21)], "wq#8k5");
    rig.settings.setChecked("FTP", "chkFTP", true);
    EXPECT_TRUE(rig.session->autoUpload());

    core::cInifile ini;
    modIni::SaveOptions(ini, rig.settings);
    const std::string bytes = slurp(modIni::OptionsPath());
    EXPECT_NE(bytes.find("chkFTP=1"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("txtUserName=uuv_ona"), std::string::npos);
    // The last word lacks its first letter so that it matches with a capital or a small "p". It
    // shows that not even a key for the password box is written.
    for (const char* secret : {"typed-pw", "wq#8k5", "assword"}) EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    // New settings filled from the saved file stand for a restart of the program.
    core::Settings next;
    ftp::declareFtpControls(next);
    modIni::FileDefaults defaults;
    modIni::OptionsHooks hooks;
    core::cInifile ini2;
    modIni::LoadOptions(ini2, next, false, defaults, hooks);
    EXPECT_EQ(next.text("FTP", "txtUserName"), "uuv_ona");
    // The file holds chkFTP=1, as checked above, so it is the loading that leaves the box off,
    // while the user name does come back.
    EXPECT_FALSE(next.checked("FTP", "chkFTP"));
}

}  // namespace
