/*
 * Carries a file choice from request to full paths. FileDialog has PromptFilter rewrite the
 * filter, asks the prompter, and folds the answer into a folder followed by names; PickedPaths
 * later unfolds that list. The two must agree on its form: element 0 is the folder, and full paths
 * may stand among the names.
 */
#include "core/file_pick.h"

#include "core/file_system.h"

namespace core {

namespace {

// Empty pieces are kept, because PromptFilter pairs descriptions and patterns by position: "a||b"
// gives three parts.
std::vector<std::string> splitAt(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto pos = text.find(sep, start);
        parts.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return parts;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string PromptFilter(const std::string& filter) {
    if (filter.empty()) return {};
    const auto parts = splitAt(filter, '|');
    std::string out;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        std::string description = trim(parts[i]);
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string();
        std::string qtPatterns;
        for (const auto& p : splitAt(patterns, ';')) {
            const auto t = trim(p);
            if (t.empty()) continue;
            if (!qtPatterns.empty()) qtPatterns += ' ';
            qtPatterns += t;
        }
        // A description without patterns, such as a last part with no partner, matches every file.
        if (qtPatterns.empty()) qtPatterns = "*";
        // A description that carries its own "(...)" at the end: drop it, the
        // pattern list is what the dialog filters by.
        if (!description.empty() && description.back() == ')') {
            // Only the last bracket goes: "Logs (old) (*.lif)" becomes "Logs (old)". If nothing is
            // left, the patterns serve as the description.
            const auto open = description.rfind('(');
            if (open != std::string::npos) description = trim(description.substr(0, open));
        }
        if (description.empty()) description = qtPatterns;
        if (!out.empty()) out += ";;";
        out += description + " (" + qtPatterns + ")";
    }
    return out;
}

std::vector<std::string> FileDialog(Prompter& prompter, const FilePickRequest& request) {
    const std::string title = request.title.empty() ? std::string("Load LIF Log...") : request.title;
    std::string initial;
    if (!request.folder.empty()) initial = request.folder;
    if (!request.fileName.empty()) initial = initial.empty() ? request.fileName : initial + "/" + request.fileName;
    const std::string filter = PromptFilter(request.filter);

    std::vector<std::string> paths;
    if (!request.open) {
        if (auto p = prompter.savePath(title, initial, filter)) paths.push_back(*p);
    } else if (request.single) {
        if (auto p = prompter.openPath(title, initial, filter)) paths.push_back(*p);
    } else {
        paths = prompter.openPaths(title, initial, filter);
    }
    std::vector<std::string> result;
    for (const auto& path : paths) {
        if (path.empty()) continue;
        std::string name, folder;
        modTools::SplitPath(path, name, folder);
        // Dropped before it could set the folder in element 0.
        if (name.empty()) continue;
        // The first usable path fixes the folder: /a/x, /a/y, /b/z gives [/a, x, y, /b/z].
        if (result.empty()) {
            result.push_back(folder);
            result.push_back(name);
        } else if (folder == result[0]) {
            result.push_back(name);
        } else {
            result.push_back(path);
        }
    }
    return result;
}

std::vector<std::string> PickedPaths(const std::vector<std::string>& picked) {
    std::vector<std::string> out;
    // A folder without names holds no pick.
    if (picked.size() < 2) return out;
    for (std::size_t i = 1; i < picked.size(); ++i) {
        const auto& name = picked[i];
        // A leading "/" marks a full path from another folder, which must not get the first folder
        // put in front.
        if (!name.empty() && name.front() == '/')
            out.push_back(name);
        else
            out.push_back(picked[0].empty() ? name : picked[0] + "/" + name);
    }
    return out;
}

}  // namespace core
