#pragma once
// A Prompter for tests and headless runs: records every message and answers
// from a script. With an empty script, questions answer the default
// (OK / Yes unless set otherwise) and dialogs answer Cancel.

#include <deque>
#include <string>
#include <vector>

#include "core/prompter.h"

namespace core {

class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Info, OkCancel, YesNo, Input, OpenPath, OpenPaths, SavePath, PickFolder, RetryCancel };

    struct Record {
        Kind kind;
        std::string text;  // message, prompt or dialog title
        std::string title;
        std::string initial;  // initial path or default text
    };

    // Answers, consumed in order by the calls that take them.
    void answerBool(bool answer) { bools_.push_back(answer); }
    void answerText(std::optional<std::string> answer) { texts_.push_back(std::move(answer)); }
    void answerPaths(std::vector<std::string> paths) { paths_.push_back(std::move(paths)); }
    void setDefaultBool(bool answer) { defaultBool_ = answer; }

    const std::vector<Record>& records() const { return records_; }
    // Just the message texts of every call, in order.
    std::vector<std::string> messages() const;
    std::string lastMessage() const { return records_.empty() ? std::string() : records_.back().text; }
    bool saw(const std::string& text) const;
    void clear() { records_.clear(); }

    void info(const std::string& text, const std::string& title, MessageIcon icon) override;
    bool okCancel(const std::string& text, const std::string& title, MessageIcon icon) override;
    bool yesNo(const std::string& text, const std::string& title, MessageIcon icon) override;
    // Answers from the same queue as the other questions: true is Retry.
    bool retryCancel(const std::string& text, const std::string& title, MessageIcon icon) override;
    std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText) override;
    std::optional<std::string> openPath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override;
    std::vector<std::string> openPaths(const std::string& title, const std::string& initialPath,
                                       const std::string& filter) override;
    std::optional<std::string> savePath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override;
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initialPath) override;
    // Every question is answered as it is asked: none stands to be taken back. Counted.
    void withdraw() override { ++withdrawals_; }
    int withdrawals() const { return withdrawals_; }

private:
    bool nextBool();
    std::optional<std::string> nextText();

    std::vector<Record> records_;
    std::deque<bool> bools_;
    std::deque<std::optional<std::string>> texts_;
    std::deque<std::vector<std::string>> paths_;
    bool defaultBool_ = true;
    int withdrawals_ = 0;
};

}  // namespace core
