/*
 * Copies the settings of an INI-form text into a set of raw logs, and turns a list of raw logs
 * into text exports. The rewrite reads its source once into a list of section, key and value
 * writes, then applies that same list to each target through RawLog_EditInPlace. The conversion
 * gets its exports by loading each path into one shared CurrentLog. Both loops go on after a
 * target fails, collect the reasons in a ToolOutcome and show one message after the loop.
 */
#include "utilities/text_tools.h"

#include <cctype>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "logfiles/file_io.h"
#include "utilities/current_log.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace {
// Whether key = value, written into a header, would read as the line that ends
// a log's text part, to any of its readers: the key DATA with the value
// "Binary Appended", whatever the case, blanks and quotes.
bool readsAsTextEnd(const std::string& key, const std::string& value) {
    // Blanks are dropped wherever they stand, not only at the ends, and quotes only from the
    // value: key "Da ta" with value "'binary  appended'" becomes DATA and BINARYAPPENDED, a match.
    std::string k, v;
    for (char c : key)
        if (c != ' ' && c != '\t') k += c;
    for (char c : value)
        if (c != ' ' && c != '\t' && c != '"' && c != '\'') v += c;
    return core::asciiUpper(k) == "DATA" && core::asciiUpper(v) == "BINARYAPPENDED";
}
}  // namespace

// IniRewrite_Apply does not ask this itself, so the caller has to ask first and stop on false.
bool IniRewrite_Confirm(core::Prompter& prompter) {
    return prompter.okCancel("You must backup data before running this. Do you wish to continue?", {},
                             core::MessageIcon::Question);
}

ToolOutcome IniRewrite_Apply(const std::string& source, const std::vector<std::string>& targets,
                             core::Prompter& prompter, core::Desktop& desktop) {
    ToolOutcome out;
    std::string bytes, error;
    if (!modFileIO::ReadRegularFile(source, std::size_t{64} << 20, bytes, error)) {
        prompter.info("The source file cannot be read: " + source + "\r\n" + error, {},
                      core::MessageIcon::Exclamation);
        // Both lists are still empty here, so an unreadable source shows only in the message, not
        // in the outcome.
        return out;
    }
    const core::IniDocument doc(bytes, true);
    std::vector<KeyWrite> writes;
    std::vector<std::string> skipped;
    for (const auto& section : doc.sectionNames())
        for (const auto& key : doc.keyNames(section)) {
            if (key.empty()) continue;
            // A key without a value is still copied, as an empty one.
            const std::string value = doc.value(section, key).value_or("");
            // The marker line that ends a log's text part is never rewritten,
            // and no other line that would read as it is ever written.
            if (core::asciiUpper(section) == "DATA" && core::asciiUpper(key) == "DATA") continue;
            // Reached only by pairs outside the marker's own place, since [DATA] DATA was passed
            // over silently above. The same pair under another section is reported to the user.
            if (readsAsTextEnd(key, value)) {
                skipped.push_back("[" + section + "] " + key + "=" + value);
                continue;
            }
            writes.push_back({section, key, value});
        }

    std::vector<std::pair<std::string, std::string>> partly;
    for (const auto& target : targets) {
        // Tells apart two kinds of failure: a reason with changed set means the target was altered
        // all the same, a reason without it that the target goes under "Not changed".
        bool changed = false;
        const std::string why = RawLog_EditInPlace(target, writes, prompter, desktop, {}, &changed);
        if (why.empty())
            out.done.push_back(target);
        else if (changed)
            partly.emplace_back(target, why);
        else
            out.failed.emplace_back(target, why);
    }
    std::string msg = "complete, when you load data, it will try and repair";
    if (!out.done.empty()) {
        msg += "\r\n\r\nWritten:";
        for (const auto& p : out.done) msg += "\r\n" + p;
    }
    if (!partly.empty()) {
        msg += "\r\n\r\nWritten, but:";
        for (const auto& [p, why] : partly) msg += "\r\n" + p + ": " + why;
        // Added only after the "Written:" list is built, so these logs are not named twice. The
        // caller sees them as done, and their reasons appear only in the message.
        for (const auto& p : partly) out.done.push_back(p.first);
    }
    if (!skipped.empty()) {
        msg += "\r\n\r\nNot copied (the line would end the log's text part):";
        for (const auto& line : skipped) msg += "\r\n" + line;
    }
    if (!out.failed.empty()) {
        msg += "\r\n\r\nNot changed:";
        for (const auto& [p, why] : out.failed) msg += "\r\n" + p + ": " + why;
    }
    const bool clean = out.failed.empty() && partly.empty() && skipped.empty();
    prompter.info(msg, {}, clean ? core::MessageIcon::None : core::MessageIcon::Exclamation);
    return out;
}

std::string ConvertOutputFolder(const std::vector<std::string>& logs, bool newDirectory, const std::string& chosen) {
    if (newDirectory) return chosen;
    // ConvertToText takes an empty folder as beside each log.
    if (logs.empty()) return {};
    std::string name, folder;
    core::modTools::SplitPath(logs.front(), name, folder);
    return folder;
}

ToolOutcome ConvertToText(const std::vector<std::string>& logs, const std::string& folder, CurrentLog& log,
                          core::Prompter& prompter, const std::function<void()>& yield) {
    ToolOutcome out;
    for (const auto& path : logs) {
        if (log.load(path, true, folder, false)) {
            out.done.push_back(path);
        } else {
            // A reference into the shared log's context, so the text is copied into the outcome
            // before the next load.
            const std::string& why = log.context().lastError;
            out.failed.emplace_back(path, why.empty() ? std::string("cannot be opened") : why);
        }
        // Runs after failed logs too. The test is needed because calling an empty std::function
        // throws.
        if (yield) yield();
    }
    if (!out.failed.empty()) {
        std::string msg = "These logs were not converted:";
        for (const auto& [p, why] : out.failed) msg += "\r\n" + p + ": " + why;
        prompter.info(msg, {}, core::MessageIcon::Exclamation);
    }
    return out;
}

}  // namespace utilities
