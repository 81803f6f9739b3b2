#pragma once
// frmFTP, the transfer window: server and account, the automatic-upload options,
// the bulk list and the transfer log. Made hidden at start; closing it by the
// user only hides it. Its controls are bound to the settings store (section
// "FTP"); the work is done by ftp::Session, which the outputs use as their uploader.

#include <QWidget>
#include <functional>
#include <memory>

#include "utilities/ftp_password.h"
#include "utilities/ftp_session.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace display {
class StoreBinder;
}

namespace utilities {

// The connection indicator: a small circle, empty, green or red.
class FtpIndicator : public QWidget {
public:
    explicit FtpIndicator(QWidget* parent = nullptr);
    void setLight(ftp::Session::Light light);
    ftp::Session::Light light() const { return light_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ftp::Session::Light light_ = ftp::Session::Light::Off;
};

class frmFTP : public QWidget {
    Q_OBJECT
public:
    // services.passwords may be null; store, when given, is kept by the window and used.
    frmFTP(ftp::SessionServices services, std::unique_ptr<ftp::PasswordStore> store, QWidget* parent = nullptr);
    ~frmFTP() override;

    ftp::Session& session() { return *session_; }
    // The command window's transfer status: caption and whether it is shown.
    std::function<void(const QString& caption, bool shown)> commandStatus;

    QLineEdit* txtHost = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtPort = nullptr;
    FtpIndicator* shpHarware = nullptr;
    QPushButton* cmdFTP_MVK = nullptr;
    QPushButton* cmdTest = nullptr;
    QCheckBox* chkFTP = nullptr;
    QCheckBox* chkAuto_RAW = nullptr;
    QCheckBox* chkAuto_DAT = nullptr;
    QCheckBox* chkAuto_JPG = nullptr;
    QCheckBox* chkAuto_PDF = nullptr;
    QLineEdit* lab_txtFolder = nullptr;
    QPushButton* cmdOutput_Multiple = nullptr;
    QPushButton* cmdOutput_Multiple_Clear = nullptr;
    QPushButton* cmdUpload_Bulk = nullptr;
    QPlainTextEdit* txtFilelist = nullptr;
    QPlainTextEdit* txtResults = nullptr;
    QTimer* Timer1 = nullptr;
    // The window's title while no transfer runs.
    static constexpr const char* kCaption = "FTP";

    void cmdTest_Click();
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    core::Settings& settings_;
    std::unique_ptr<ftp::PasswordStore> store_;
    std::unique_ptr<ftp::Session> session_;
    std::unique_ptr<display::StoreBinder> binder_;
};

// The window as the program makes it at start: hidden, with the keyring and a
// masked password box for the one question per run.
frmFTP* makeFtpWindow(core::Settings& settings, core::Prompter& prompter, QWidget* owner);

}  // namespace utilities
