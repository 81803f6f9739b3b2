#pragma once
// What the FTP window does, without the window: uploads of single files (the
// outputs' automatic uploads and the bulk list), the connection test, the
// transfer log, the indicator and the caption animation. Settings live in the
// store (section "FTP"); the password never does: it is kept in memory, taken from
// the keyring, or asked once per run.
//
// Uploads and tests run one at a time, in the order they are asked for; each call
// returns when its own transfer has ended, the event loop running meanwhile.

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/regional.h"
#include "output/dispatch/output_dispatcher.h"
#include "utilities/ftp_logic.h"
#include "utilities/ftp_transfer.h"

class QEventLoop;

namespace core {
class Prompter;
class Settings;
}  // namespace core

namespace utilities::ftp {

class PasswordStore;

// The window's stored controls (section "FTP") and the preset account that "MVK
// Default" fills in (section "FTPPreset": Host, UserName, Password, Port; never
// written to the options file).
void declareFtpControls(core::Settings& settings);

struct SessionServices {
    core::Settings* settings = nullptr;
    core::Prompter* prompter = nullptr;
    PasswordStore* passwords = nullptr;  // null: no keyring
    // Asks for the password (masked); nullopt when cancelled. Called at most once per run.
    std::function<std::optional<std::string>()> askPassword;
    std::string computerName;
    core::DateTime now;  // the upload folder's day
};

class Session : public QObject, public output::Uploader {
    Q_OBJECT
public:
    enum class Light { Off, Green, Red };

    explicit Session(SessionServices services, QObject* parent = nullptr);
    ~Session() override;

    // output::Uploader
    bool autoUpload() const override;  // "Enable Auto-FTP" ticked
    void FTP_Upload(const std::string& path) override;

    // One upload of txtLocalFile to txtRemoteFile; true when the file was stored.
    bool Upload();
    // "Test Connection": logs in and changes to "/"; true when that succeeded.
    bool cmdTest_Click();
    void cmdFTP_MVK_Click();
    void cmdOutput_Multiple_Click();
    void cmdOutput_Multiple_Clear_Click();
    void cmdUpload_Bulk_Click();
    // The password typed into the window (stored in the keyring when there is one).
    void setPassword(const std::string& password);

    bool connected() const { return connected_; }
    Light light() const { return light_; }
    bool done() const { return done_; }
    bool busy() const { return current_ != nullptr; }
    const std::string& results() const { return results_; }
    const std::string& uploadFolder() const { return folder_; }
    const BulkList& bulk() const { return bulk_; }
    bool bulkEnabled() const { return bulkEnabled_ && !bulkRunning_; }
    // One tick of the caption animation (every 200 ms while it runs).
    CaptionAnimation::Tick tick() { return animation_.tick(done_); }

    // Told to the window.
    std::function<void()> changed;                 // log, indicator, list or buttons changed
    std::function<void()> uploadStarted;           // animation and command-window indicator start
    std::function<void(bool)> busyPointer;         // hourglass on / off
    std::function<void(const std::string&)> bulkLine;  // the bulk line being sent

private:
    struct Job;
    bool run(std::shared_ptr<Job> job);
    void next();
    void begin();
    void afterCd(const Outcome& o);
    void makeDir(std::size_t level);
    void put();
    void end(bool ok);
    void fail(const Outcome& o);
    void log(const std::string& line);
    void setResults(const std::string& text);
    void notify();
    std::string password(const std::string& key);

    SessionServices s_;
    Transfer transfer_;
    std::string folder_;
    bool connected_ = false;
    bool done_ = true;
    Light light_ = Light::Off;
    std::string results_;
    BulkList bulk_;
    bool bulkEnabled_ = false;
    bool bulkRunning_ = false;
    CaptionAnimation animation_;

    std::optional<std::string> password_;
    std::optional<std::string> typed_;  // what the window's password box holds, once typed
    std::string passwordKey_;
    bool asked_ = false;

    std::deque<std::shared_ptr<Job>> queue_;
    std::shared_ptr<Job> current_;
    Server server_;
    std::vector<std::string> levels_;
};

}  // namespace utilities::ftp
