#pragma once
// The program's message boxes, input box and file dialogs on Qt's dialogs.
// Every box is owned by the window given (the main window once it exists).

#include <QPointer>
#include <QWidget>

#include "core/prompter.h"

namespace app {

class QtPrompter : public core::Prompter {
  public:
    explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override;
    bool okCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override;
    bool yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) override;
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

  private:
    int box(const std::string& text, const std::string& title, core::MessageIcon icon, int buttons, int defaultButton);
    QPointer<QWidget> owner_;
};

// The box text as Qt shows it: carriage returns become line ends.
QString boxText(const std::string& text);
// The default box title ("RYN") when none is given.
QString boxTitle(const std::string& title);

}  // namespace app
