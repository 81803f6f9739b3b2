#pragma once
// Message boxes, the input box and the common file dialogs, as one interface.
// The program wires a Qt implementation at start; tests use ScriptedPrompter.

#include <optional>
#include <string>
#include <vector>

namespace core {

enum class MessageIcon { None, Information, Exclamation, Critical, Question };

class Prompter {
public:
    virtual ~Prompter() = default;

    // OK-only box.
    virtual void info(const std::string& text, const std::string& title = {},
                      MessageIcon icon = MessageIcon::Information) = 0;
    // OK/Cancel question: true for OK.
    virtual bool okCancel(const std::string& text, const std::string& title = {},
                          MessageIcon icon = MessageIcon::Question) = 0;
    // Yes/No question whose default button is No, so that Enter answers No: for a Yes that
    // throws away data. A prompter without its own box asks yesNo.
    virtual bool yesNoDefaultNo(const std::string& text, const std::string& title = {},
                                MessageIcon icon = MessageIcon::Question) {
        return yesNo(text, title, icon);
    }
    // Yes/No question: true for Yes.
    virtual bool yesNo(const std::string& text, const std::string& title = {},
                       MessageIcon icon = MessageIcon::Question) = 0;
    // Retry/Cancel question: true for Retry. A prompter without its own box asks OK/Cancel.
    virtual bool retryCancel(const std::string& text, const std::string& title = {},
                             MessageIcon icon = MessageIcon::None) {
        return okCancel(text, title, icon);
    }
    // Input box: the text typed, or nullopt on Cancel.
    virtual std::optional<std::string> input(const std::string& prompt, const std::string& title = {},
                                             const std::string& defaultText = {}) = 0;

    // File dialogs. filter is in the "Description (*.ext);;..." form. nullopt / empty on Cancel.
    virtual std::optional<std::string> openPath(const std::string& title, const std::string& initialPath,
                                                const std::string& filter) = 0;
    virtual std::vector<std::string> openPaths(const std::string& title, const std::string& initialPath,
                                               const std::string& filter) = 0;
    virtual std::optional<std::string> savePath(const std::string& title, const std::string& initialPath,
                                                const std::string& filter) = 0;
    virtual std::optional<std::string> pickFolder(const std::string& title, const std::string& initialPath) = 0;

    // Takes back the question standing now (a box or file dialog of this thread not yet answered,
    // when what it asked for has come about by itself): it returns as cancelled (a dialog with
    // nothing, a box with No or Cancel). Nothing happens where no question stands.
    virtual void withdraw() = 0;
};

}  // namespace core
