#include "utilities/text_tools.h"

#include <cctype>

#include "core/file_system.h"
#include "core/ini_file.h"
#include "logfiles/file_io.h"
#include "utilities/current_log.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace {
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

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
        return out;
    }
    const core::IniDocument doc(bytes, true);
    std::vector<KeyWrite> writes;
    for (const auto& section : doc.sectionNames())
        for (const auto& key : doc.keyNames(section))
            // The marker line that ends a log's text part is never rewritten.
            if (!key.empty() && !(upper(section) == "DATA" && upper(key) == "DATA"))
                writes.push_back({section, key, doc.value(section, key).value_or("")});

    for (const auto& target : targets) {
        const std::string why = RawLog_EditInPlace(target, writes, prompter, desktop);
        if (why.empty())
            out.done.push_back(target);
        else
            out.failed.emplace_back(target, why);
    }
    std::string msg = "complete, when you load data, it will try and repair";
    if (!out.done.empty()) {
        msg += "\r\n\r\nWritten:";
        for (const auto& p : out.done) msg += "\r\n" + p;
    }
    if (!out.failed.empty()) {
        msg += "\r\n\r\nNot changed:";
        for (const auto& [p, why] : out.failed) msg += "\r\n" + p + ": " + why;
    }
    prompter.info(msg, {}, out.failed.empty() ? core::MessageIcon::None : core::MessageIcon::Exclamation);
    return out;
}

std::string ConvertOutputFolder(const std::vector<std::string>& logs, bool newDirectory, const std::string& chosen) {
    if (newDirectory) return chosen;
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
            const std::string& why = log.context().lastError;
            out.failed.emplace_back(path, why.empty() ? std::string("cannot be opened") : why);
        }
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
