/*
 * Plays the user's part in a dialogue: each call first appends a Record to records_ and then takes
 * its reply from the front of a queue. Questions with two buttons share bools_, text input and
 * single-path dialogs share texts_, and openPaths() alone draws on paths_. Replies must therefore
 * be queued in call order within a queue, while the order between queues does not matter.
 */
#include "core/scripted_prompter.h"

#include <algorithm>

namespace core {

std::vector<std::string> ScriptedPrompter::messages() const {
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const auto& r : records_) out.push_back(r.text);
    return out;
}

// Compares the whole text, not a part of it; for the path dialogs that text is the title.
bool ScriptedPrompter::saw(const std::string& text) const {
    return std::any_of(records_.begin(), records_.end(), [&](const Record& r) { return r.text == text; });
}

bool ScriptedPrompter::nextBool() {
    // The default is not used up: it answers each question asked while the queue is empty.
    if (bools_.empty()) return defaultBool_;
    bool b = bools_.front();
    bools_.pop_front();
    return b;
}

// A queued nullopt is consumed like any answer, so a script can cancel in the middle: after "a",
// nullopt, "b" the second call cancels and the third returns "b".
std::optional<std::string> ScriptedPrompter::nextText() {
    if (texts_.empty()) return std::nullopt;
    auto t = texts_.front();
    texts_.pop_front();
    return t;
}

void ScriptedPrompter::info(const std::string& text, const std::string& title, MessageIcon) {
    records_.push_back({Kind::Info, text, title, {}});
}

bool ScriptedPrompter::okCancel(const std::string& text, const std::string& title, MessageIcon) {
    records_.push_back({Kind::OkCancel, text, title, {}});
    return nextBool();
}

bool ScriptedPrompter::yesNo(const std::string& text, const std::string& title, MessageIcon) {
    records_.push_back({Kind::YesNo, text, title, {}});
    return nextBool();
}

bool ScriptedPrompter::retryCancel(const std::string& text, const std::string& title, MessageIcon) {
    records_.push_back({Kind::RetryCancel, text, title, {}});
    return nextBool();
}

std::optional<std::string> ScriptedPrompter::input(const std::string& prompt, const std::string& title,
                                                   const std::string& defaultText) {
    records_.push_back({Kind::Input, prompt, title, defaultText});
    return nextText();
}

std::optional<std::string> ScriptedPrompter::openPath(const std::string& title, const std::string& initialPath,
                                                      const std::string&) {
    // The title fills both text and title, so messages() and saw() find path dialogs too. The
    // filter is not kept.
    records_.push_back({Kind::OpenPath, title, title, initialPath});
    return nextText();
}

std::vector<std::string> ScriptedPrompter::openPaths(const std::string& title, const std::string& initialPath,
                                                     const std::string&) {
    records_.push_back({Kind::OpenPaths, title, title, initialPath});
    if (paths_.empty()) return {};
    auto p = paths_.front();
    paths_.pop_front();
    return p;
}

std::optional<std::string> ScriptedPrompter::savePath(const std::string& title, const std::string& initialPath,
                                                      const std::string&) {
    records_.push_back({Kind::SavePath, title, title, initialPath});
    return nextText();
}

std::optional<std::string> ScriptedPrompter::pickFolder(const std::string& title, const std::string& initialPath) {
    records_.push_back({Kind::PickFolder, title, title, initialPath});
    return nextText();
}

}  // namespace core
