#pragma once
// frmAbout, the About box: the program's version and a button that starts the
// desktop's system information program. OK, Enter and Esc close it.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace core {
class Prompter;
}

namespace app {

// "&System Info...": finds the first information program of a fixed list on the
// PATH and starts it detached with its own argument vector; when none is found
// or it does not start, the message below.
class SysInfoLauncher {
  public:
    static constexpr const char* kUnavailable = "System Information Is Unavailable At This Time";

    struct Program {
        std::string name;
        std::vector<std::string> arguments;
    };
    // The programs looked for, in order.
    static const std::vector<Program>& candidates();

    // findExecutable: the full path of a program name, "" when absent;
    // start: starts the path with the arguments, false when it could not.
    using Finder = std::function<std::string(const std::string&)>;
    using Starter = std::function<bool(const std::string& path, const std::vector<std::string>& arguments)>;
    SysInfoLauncher(core::Prompter& prompter, Finder finder = {}, Starter starter = {});

    // True when a program was started.
    bool StartSysInfo();

  private:
    core::Prompter& prompter_;
    Finder finder_;
    Starter starter_;
};

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    frmAbout(SysInfoLauncher launcher, QWidget* owner);

    QLabel* label(const char* name) const;
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdSysInfo() const { return cmdSysInfo_; }

  private:
    SysInfoLauncher launcher_;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdSysInfo_ = nullptr;
};

}  // namespace app
