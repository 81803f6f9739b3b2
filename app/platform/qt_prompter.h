#pragma once
// The program's message boxes and input box on Qt's dialogs, and its file questions on its own
// dialog (FileQuestion), which never asks a disk anything on the window thread.
// A box belongs to the window the operator works in: the active window of the
// program when that is the window given (the main window once it exists) or one
// of its tool windows, else the window given. So it opens over that window, and when it
// closes the window manager hands the keyboard back to it.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "core/prompter.h"

namespace app {

class QtPrompter : public core::Prompter {
  public:
    explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
    ~QtPrompter() override;
    QtPrompter(const QtPrompter&) = delete;
    QtPrompter& operator=(const QtPrompter&) = delete;
    void setOwner(QWidget* owner) { owner_ = owner; }

    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override;
    bool okCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override;
    bool yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) override;
    bool yesNoDefaultNo(const std::string& text, const std::string& title, core::MessageIcon icon) override;
    bool retryCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override;
    std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText) override;
    std::optional<std::string> openPath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override;
    std::vector<std::string> openPaths(const std::string& title, const std::string& initialPath,
                                       const std::string& filter) override;
    std::optional<std::string> savePath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override;
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initialPath) override;
    void withdraw() override;

    // The window a box opened now belongs to.
    QWidget* parentWindow();

  private:
    int box(const std::string& text, const std::string& title, core::MessageIcon icon, int buttons, int defaultButton);
    // Asks the program's own file dialog (mode: a FileQuestion::Mode), which is gone afterwards:
    // the paths chosen (none: cancelled or taken back).
    std::vector<std::string> askQuestion(const std::string& title, const std::string& initialPath,
                                         const std::string& filter, int mode);
    QPointer<QDialog> standing_;        // the box or dialog that asks now (the innermost)
    bool withdrawn_ = false;            // standing_ was taken back
    std::string lastFolder_;            // where the last of the program's own dialogs ended
    QPointer<QWidget> owner_;
    QPointer<QWidget> recent_;  // the tool window the last box belonged to
};

// The box text as Qt shows it: carriage returns become line ends.
QString boxText(const std::string& text);
// The default box title ("RYN") when none is given.
QString boxTitle(const std::string& title);

// The window that a box or small window opened now belongs to: the program's
// active window when it is the fallback or a window the fallback owns (a tool
// window of the main window, a box over one); else, when there is no such active
// window, recent when it is one; else the fallback.
QWidget* activeOwner(QWidget* fallback, QWidget* recent = nullptr);

}  // namespace app
