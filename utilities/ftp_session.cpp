/*
 * Runs uploads and connection tests one at a time over a single Transfer, and keeps the stored
 * texts, the indicator and the bulk list in step with them. A request becomes a Job, which run()
 * queues and then waits for in a local event loop until end() marks it finished. A job goes
 * through begin() and afterCd(); a test stops there, while an upload goes on through makeDir() for
 * the remote folders and put() for the file. The steps are chained by Transfer's callbacks, and
 * each path has to reach end(), which frees current_ and starts the next job.
 */
#include "utilities/ftp_session.h"

#include <QEventLoop>

#include "core/file_pick.h"
#include "core/file_system.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "utilities/ftp_password.h"

namespace utilities::ftp {

namespace {
constexpr const char* kSection = "FTP";
// Seconds of silence allowed for the first command of a job, so a server that does not answer
// shows quickly; the later commands get kDefaultLimit.
constexpr int kCdLimit = 3;
constexpr int kDefaultLimit = 600;

std::string fileNameOf(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    return name;
}
}  // namespace

void declareFtpControls(core::Settings& s) {
    // The window's control list; the password box is not stored.
    int p = 0;
    // p is the control's position in the section, counted in the order of the calls, so a line
    // inserted here moves those after it.
    s.declare(kSection, p++, "txtHost", -1, "");
    s.declare(kSection, p++, "txtUserName", -1, "");
    s.declare(kSection, p++, "txtPort", -1, "21");
    s.declare(kSection, p++, "chkFTP", -1, "0");
    s.declare(kSection, p++, "chkAuto_RAW", -1, "0");
    s.declare(kSection, p++, "chkAuto_DAT", -1, "0");
    s.declare(kSection, p++, "chkAuto_JPG", -1, "1");
    s.declare(kSection, p++, "chkAuto_PDF", -1, "1");
    s.declare(kSection, p++, "lab_txtFolder", -1, "");
    s.declare(kSection, p++, "txtFilelist", -1, "");
    s.declare(kSection, p++, "txtResults", -1, "");
    s.declare(kSection, p++, "txtLocalFile", -1, "C:\\test.txt");
    s.declare(kSection, p++, "txtRemoteFile", -1, "test.txt");
    // The maker's account, as shipped; the server name is left for the site to set.
    s.declare("FTPPreset", 0, "Host", -1, "");
    s.declare("FTPPreset", 1, "UserName", -1, "uuv_ona");
    s.declare("FTPPreset", 2, "Password", -1, "wq#8k5");
    s.declare("FTPPreset", 3, "Port", -1, "21");
}

// One request, held jointly by the waiting run() call and by queue_ or current_. loop points into
// run()'s stack frame and is set only while that call waits.
struct Session::Job {
    bool test = false;
    std::string local, remote;
    bool finished = false;
    bool ok = false;
    QEventLoop* loop = nullptr;
};

Session::Session(SessionServices services, QObject* parent) : QObject(parent), s_(std::move(services)) {
    // The folder is worked out once, so a session keeps the same folder even when it runs past
    // midnight.
    folder_ = UploadFolder(s_.now, s_.computerName);
    if (s_.settings != nullptr) s_.settings->setText(kSection, "lab_txtFolder", folder_);
    transfer_.setStateListener([this](int state, long code, const std::string& text) {
        log(StateLine(state, code, text));
    });
}

Session::~Session() = default;

bool Session::autoUpload() const {
    return s_.settings != nullptr && s_.settings->checked(kSection, "chkFTP");
}

void Session::FTP_Upload(const std::string& path) {
    s_.settings->setText(kSection, "txtLocalFile", path);
    s_.settings->setText(kSection, "txtRemoteFile", folder_ + "/" + fileNameOf(path));
    Upload();
}

bool Session::Upload() {
    auto job = std::make_shared<Job>();
    // Both paths are copied when the job is made: while it waits in the queue, another
    // FTP_Upload() may overwrite the two text boxes.
    job->local = s_.settings->text(kSection, "txtLocalFile");
    job->remote = s_.settings->text(kSection, "txtRemoteFile");
    return run(job);
}

bool Session::cmdTest_Click() {
    auto job = std::make_shared<Job>();
    job->test = true;
    return run(job);
}

void Session::cmdFTP_MVK_Click() {
    core::Settings& s = *s_.settings;
    s.setText(kSection, "txtHost", s.text("FTPPreset", "Host"));
    s.setText(kSection, "txtUserName", s.text("FTPPreset", "UserName"));
    s.setText(kSection, "txtPort", s.text("FTPPreset", "Port"));
    // Comes last because setPassword() builds the account key from the host, user and port stored
    // just above.
    setPassword(s.text("FTPPreset", "Password"));
}

// Files the password under the account the boxes show now. A port that cannot be read counts as 0
// in the key, so a password can be typed before the port is right. An empty password is kept in
// memory but not written to the keyring.
void Session::setPassword(const std::string& password) {
    const core::Settings& s = *s_.settings;
    const auto port = Port(s.text(kSection, "txtPort")).value_or(0);
    passwordKey_ = AccountKey(HostUrl(s.text(kSection, "txtHost")), s.text(kSection, "txtUserName"), port);
    password_ = password;
    typed_ = password;
    if (s_.passwords != nullptr && !password.empty()) s_.passwords->write(passwordKey_, password);
}

// Looks for the password in a fixed order: typed this run, remembered for this key, keyring, then
// a single question to the user. An empty result is possible and is passed on to the server as it
// is.
std::string Session::password(const std::string& key) {
    // The box as it stands: a password typed this run belongs to the account as it is when the
    // connection is made, whatever host, user or port were when it was typed.
    if (typed_ && !typed_->empty()) {
        // If the password was typed with port 21 and the port is then changed to 2121, the keys
        // differ, so it is filed again under the new one.
        if (passwordKey_ != key) {
            passwordKey_ = key;
            password_ = *typed_;
            if (s_.passwords != nullptr) s_.passwords->write(key, *typed_);
        }
        return *typed_;
    }
    if (password_ && passwordKey_ == key) return *password_;
    if (s_.passwords != nullptr)
        if (auto p = s_.passwords->read(key)) {
            password_ = *p;
            passwordKey_ = key;
            return *p;
        }
    if (password_ && passwordKey_.empty()) return *password_;
    if (!asked_ && s_.askPassword) {
        // Set before the question, so a cancelled prompt also counts and is not repeated for the
        // next file.
        asked_ = true;
        if (auto p = s_.askPassword()) {
            password_ = *p;
            passwordKey_ = key;
            if (s_.passwords != nullptr && !p->empty()) s_.passwords->write(key, *p);
            return *p;
        }
    }
    return password_.value_or("");
}

void Session::cmdOutput_Multiple_Click() {
    core::FilePickRequest r;
    r.open = true;
    r.single = false;
    r.filter = "Any file (*.*)|*.*";
    r.title = "Choose files...";
    const auto picked = core::FileDialog(*s_.prompter, r);
    if (picked.size() < 2) return;  // cancelled: the list stays as it is
    bulk_.add(picked);
    bulkEnabled_ = true;
    s_.settings->setText(kSection, "txtFilelist", bulk_.text());
    notify();
}

void Session::cmdOutput_Multiple_Clear_Click() {
    // The running bulk loop takes entries from the front of this list, so it must not be emptied
    // underneath it.
    if (bulkRunning_) return;
    bulk_.clear();
    bulkEnabled_ = false;
    s_.settings->setText(kSection, "txtFilelist", "");
    notify();
}

// Sends the list from the front until it is empty. The result of an upload is not looked at: a
// file that fails has shown its message and leaves the list like the others.
void Session::cmdUpload_Bulk_Click() {
    if (bulkRunning_ || !bulkEnabled_) return;
    bulkRunning_ = true;
    notify();
    while (!bulk_.empty()) {
        const std::string local = bulk_.localPath(0);
        s_.settings->setText(kSection, "txtLocalFile", local);
        s_.settings->setText(kSection, "txtRemoteFile", folder_ + "/" + fileNameOf(local));
        if (bulkLine) bulkLine(local);
        Upload();
        // Removed only after the transfer, so the file being sent stays in the list meanwhile.
        // Upload() runs the event loop, so files picked during it are met by the loop's next test.
        bulk_.popFront();
        s_.settings->setText(kSection, "txtFilelist", bulk_.text());
    }
    bulk_.clear();
    bulkRunning_ = false;
    bulkEnabled_ = false;
    s_.settings->setText(kSection, "txtFilelist", "");
    notify();
}

// Turns the callback chain into a blocking call. Since events are handled meanwhile, other
// requests can arrive here, nested in this one; they only join the queue.
bool Session::run(std::shared_ptr<Job> job) {
    queue_.push_back(job);
    next();
    // A job may already be over when next() returns, for instance with an unreadable port. end()
    // then found no loop to quit, and waiting now would never stop.
    if (!job->finished) {
        QEventLoop loop;
        job->loop = &loop;
        loop.exec();
        job->loop = nullptr;
    }
    return job->ok;
}

void Session::next() {
    // current_ stays set through message boxes and password prompts too, so nothing else starts
    // during them.
    if (current_ != nullptr || queue_.empty()) return;
    current_ = queue_.front();
    queue_.pop_front();
    begin();
}

void Session::begin() {
    const Job& job = *current_;
    done_ = false;
    setResults("Working");
    if (busyPointer) busyPointer(true);
    if (!job.test && uploadStarted) uploadStarted();
    if (job.test) connected_ = false;
    notify();

    const core::Settings& s = *s_.settings;
    const auto port = Port(s.text(kSection, "txtPort"));
    if (!port) {
        fail({Outcome::Failed, 6, "Overflow"});
        end(false);
        return;
    }
    // The account is read when the job starts, not when it was queued, and server_ then serves
    // each command of the job.
    server_.url = HostUrl(s.text(kSection, "txtHost"));
    server_.user = s.text(kSection, "txtUserName");
    server_.port = *port;
    server_.password = password(AccountKey(server_.url, server_.user, *port));
    // Changing to the root doubles as the log-in check, before any folder is made.
    transfer_.start(server_, Command::ChangeDir, "/", {}, kCdLimit, [this](const Outcome& o) { afterCd(o); });
}

void Session::afterCd(const Outcome& o) {
    if (o.kind != Outcome::Done) {
        connected_ = false;
        if (o.kind == Outcome::TimedOut) {
            light_ = Light::Red;
            notify();
            s_.prompter->info("FTP Timeout: " + std::to_string(kCdLimit), {}, core::MessageIcon::Exclamation);
        } else {
            fail(o);
        }
        end(false);
        return;
    }
    connected_ = true;
    light_ = Light::Green;
    notify();
    if (current_->test) {
        s_.prompter->info("Connection OK", {}, core::MessageIcon::Information);
        end(true);
        return;
    }
    // Each command logs in anew, so folders are made by the paths in levels_, not by stepping into
    // them.
    levels_ = RemoteDirLevels(current_->remote);
    makeDir(0);
}

// Makes one folder per call and calls itself for the next level from the callback; past the last
// level the file is sent.
void Session::makeDir(std::size_t level) {
    if (level >= levels_.size()) {
        put();
        return;
    }
    const std::string path = levels_[level];
    transfer_.start(server_, Command::MakeDir, path, {}, kDefaultLimit, [this, level, path](const Outcome& o) {
        switch (o.kind) {
        case Outcome::Done:
            makeDir(level + 1);
            return;
        case Outcome::TimedOut:
            s_.prompter->info("FTP Timeout: " + std::to_string(kDefaultLimit), {}, core::MessageIcon::Exclamation);
            // A timeout here is reported but does not end the job: the remaining folders and the
            // file are still tried.
            makeDir(level + 1);
            return;
        case Outcome::Failed:
            fail(o);
            end(false);
            return;
        case Outcome::Refused:
            // Refused: fine when the folder is already there, which changing into it shows.
            transfer_.start(server_, Command::ChangeDir, path, {}, kDefaultLimit,
                            [this, level, refusal = o](const Outcome& check) {
                                if (check.kind == Outcome::Done) {
                                    makeDir(level + 1);
                                    return;
                                }
                                // Shows the server's answer to MKD, not that of the check, since
                                // the first one says why the folder could not be made.
                                fail(refusal);
                                end(false);
                            });
            return;
        }
    });
}

void Session::put() {
    transfer_.start(server_, Command::Put, current_->remote, current_->local, kDefaultLimit, [this](const Outcome& o) {
        if (o.kind == Outcome::Done) {
            end(true);
            return;
        }
        if (o.kind == Outcome::TimedOut) {
            light_ = Light::Red;
            notify();
            s_.prompter->info("FTP Timeout: " + std::to_string(kDefaultLimit), {}, core::MessageIcon::Exclamation);
        } else {
            fail(o);
        }
        end(false);
    });
}

// Turns the indicator red and shows the message, but does not finish the job: callers must follow
// it with end(false).
void Session::fail(const Outcome& o) {
    light_ = Light::Red;
    notify();
    s_.prompter->info("Error with FTP\r\n" + std::to_string(o.code) + ": " + o.text, {},
                      core::MessageIcon::Exclamation);
}

void Session::end(bool ok) {
    auto job = current_;
    // Cleared before the callbacks and before next(), which does nothing while a job is current;
    // the local copy keeps the job alive.
    current_.reset();
    done_ = true;
    job->finished = true;
    job->ok = ok;
    if (busyPointer) busyPointer(false);
    notify();
    // quit() only marks the loop, so the next job is begun below before the waiting run() gets
    // control back.
    if (job->loop != nullptr) job->loop->quit();
    next();
}

void Session::log(const std::string& line) {
    setResults(results_ + "\r\n" + line);
}

void Session::setResults(const std::string& text) {
    results_ = text;
    if (s_.settings != nullptr) s_.settings->setText(kSection, "txtResults", results_);
}

void Session::notify() {
    if (changed) changed();
}

}  // namespace utilities::ftp
