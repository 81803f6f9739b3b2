// An INI value set and read back: over any document, a section, key and value
// that the file can hold read back as the reading rules give them (blanks
// around and one pair of quotes dropped), under one section of that name, and
// every other key reads as before. Names it cannot hold are refused and change
// nothing.
// Input: section, key and value, each ended by a zero byte, then the document.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/ascii_text.h"
#include "core/codepage.h"
#include "core/ini_file.h"
#include "fuzz_support.h"

namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The value a read gives for the bytes written after "=".
std::string readsAs(std::string_view written) {
    std::string_view v = trimBlanks(written);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return core::cp1252ToUtf8(v);
}

std::string nameKey(std::string_view name) { return core::asciiLower(core::utf8ToCp1252(trimBlanks(name))); }

using Values = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

Values everyValue(const core::IniDocument& doc) {
    Values out;
    for (const std::string& section : doc.sectionNames())
        for (const std::string& key : doc.keyNames(section)) out[{section, key}] = doc.value(section, key);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = fuzzsupport::text(data, size);
    std::string parts[3];
    for (std::string& part : parts) {
        const size_t nul = bytes.find('\0');
        if (nul == std::string_view::npos) return 0;
        part = std::string(bytes.substr(0, nul));
        bytes.remove_prefix(nul + 1);
    }
    const std::string& section = parts[0];
    const std::string& key = parts[1];
    std::string value = parts[2];
    const std::string document(bytes);

    // The document layer (every line text, so a key "DATA" ends nothing).
    core::IniDocument doc(document, true);
    const Values before = everyValue(doc);
    const std::string textBefore = doc.text();
    const bool holds = core::IniDocument::canHold(section, key);
    const bool lineFeed = value.find('\n') != std::string::npos;
    doc.setValue(section, key, value);
    if (!holds || lineFeed) {
        if (doc.text() != textBefore) std::abort();
    } else {
        // Read back from the text as written.
        const core::IniDocument again(doc.text(), true);
        if (again.value(section, key) != readsAs(core::utf8ToCp1252(value))) std::abort();
        int named = 0;
        for (const std::string& s : again.sectionNames()) named += nameKey(s) == nameKey(section);
        if (named != 1) std::abort();
        const Values after = everyValue(again);
        for (const auto& [where, v] : before) {
            if (nameKey(where.first) == nameKey(section) && nameKey(where.second) == nameKey(key)) continue;
            const auto it = after.find(where);
            if (it == after.end() || it->second != v) std::abort();
        }
    }

    // The file layer (one input in eight: writing a file is slow), with its encoding of
    // line breaks: a value reads back with CR LF for each CR, without LF and NUL.
    if (size == 0 || (data[0] & 7) != 0) return 0;
    if (document.find("Binary Appended") != std::string::npos) return 0;  // a raw log's text ends there
    core::cInifile ini;
    ini.setPath(fuzzsupport::put("roundtrip.ini", document));
    ini.setSection(section);
    ini.setKey(key);
    ini.setValue(value);
    if (ini.Success() != (holds && !section.empty() && !key.empty())) std::abort();
    if (!ini.Success()) return 0;
    std::string stored;
    for (char c : value) {
        if (c == '\0' || c == '\n') continue;
        stored.push_back(c == '\r' ? '\x03' : c);
    }
    if (stored.empty()) stored = " ";
    std::string expected;
    for (char c : readsAs(core::utf8ToCp1252(stored))) {
        if (c == '\x03')
            expected += "\r\n";
        else
            expected.push_back(c);
    }
    if (ini.value() != expected) std::abort();
    return 0;
}
