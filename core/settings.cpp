/*
 * Keeps option values as text in values_, over a table of declarations in decls_, both sorted by a
 * lower-case section, name and index. Reads look in values_ first and fall back to the declared
 * default; the typed views parse that text anew on each call. The typed setters and select() go
 * through setText(), which stores, raises revision_ and then tells the listeners. copyValuesOf()
 * and clearSection() change values without telling them, so a reader that caches must watch
 * revision_.
 */
#include "core/settings.h"
#include "core/ascii_text.h"
#include "core/number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

namespace core {
namespace {


std::optional<double> parseNumber(std::string text) {
    auto first = text.find_first_not_of(" \t");
    // Text of blanks alone must leave here, because substr() throws when given npos.
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // Makes "1,5" read as "1.5"; text is a by-value copy, so the stored value keeps its comma.
    std::replace(text.begin(), text.end(), ',', '.');
    return numberPrefix(text);
}

// A number's whole part as an int; nullopt when it is not a number, or not
// finite or outside an int's range ("99999999999", "1e999", "nan").
std::optional<int> wholeNumber(const std::string& text, bool& outOfRange) {
    // Stays false for text that is no number, which lets integer() tell "abc" from a number too
    // large.
    outOfRange = false;
    const auto v = parseNumber(text);
    if (!v) return std::nullopt;
    const double t = std::trunc(*v);
    // The test must come before the cast, since converting a double outside int's range is
    // undefined. Truncating first lets "2147483647.9" pass as 2147483647. NaN fails both
    // comparisons, so isfinite() has to catch it.
    if (!std::isfinite(t) || t < static_cast<double>(std::numeric_limits<int>::min()) ||
        t > static_cast<double>(std::numeric_limits<int>::max())) {
        outOfRange = true;
        return std::nullopt;
    }
    return static_cast<int>(t);
}

}  // namespace

std::string controlKey(std::string_view name, int index) {
    std::string key(name);
    // A negative index gives the plain name; index 2 of "opt" gives "opt,2".
    if (index >= 0) key += "," + std::to_string(index);
    return key;
}

bool Settings::Key::operator<(const Key& o) const {
    return std::tie(section, name, index) < std::tie(o.section, o.name, o.index);
}

// Lookups ignore ASCII case only because keys are built here; a Key made from unlowered text would
// miss its entry.
Settings::Key Settings::makeKey(std::string_view section, std::string_view name, int index) {
    return Key{asciiLower(section), asciiLower(name), index};
}

Settings::Settings() = default;

void Settings::copyValuesOf(const Settings& other) {
    decls_ = other.decls_;
    values_ = other.values_;
    // Raises this store's own count instead of taking the other's, which could equal a number a
    // reader already holds.
    ++revision_;
}

void Settings::declare(const ControlDecl& decl) {
    // The key is lower case while the declaration keeps its spelling, which controls(), sections()
    // and notify() hand out. A value already set stays in force.
    decls_[makeKey(decl.section, decl.name, decl.index)] = decl;
    ++revision_;
}

void Settings::declare(std::string section, int position, std::string name, int index, std::string defaultValue) {
    declare(ControlDecl{std::move(section), position, std::move(name), index, std::move(defaultValue)});
}

bool Settings::declareDefault(std::string section, int position, std::string name, int index,
                              std::string defaultValue) {
    if (decls_.count(makeKey(section, name, index)) > 0) return false;
    declare(std::move(section), position, std::move(name), index, std::move(defaultValue));
    return true;
}

std::vector<ControlDecl> Settings::controls(std::string_view section) const {
    std::vector<ControlDecl> out;
    const std::string s = asciiLower(section);
    for (const auto& [key, decl] : decls_)
        if (key.section == s) out.push_back(decl);
    // Entries arrive in key order, and the stable sort keeps them by name where position and index
    // are equal.
    std::stable_sort(out.begin(), out.end(), [](const ControlDecl& a, const ControlDecl& b) {
        return std::tie(a.position, a.index) < std::tie(b.position, b.index);
    });
    return out;
}

std::vector<std::string> Settings::sections() const {
    std::vector<std::string> out;
    for (const auto& entry : decls_) {
        const std::string& section = entry.first.section;
        // out holds declared spellings, so they are lowered before comparing with the key. The
        // first declaration in key order decides the spelling returned.
        if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return asciiLower(s) == section; }))
            out.push_back(entry.second.section);
    }
    return out;
}

std::optional<ControlDecl> Settings::declaration(std::string_view section, std::string_view name, int index) const {
    auto it = decls_.find(makeKey(section, name, index));
    if (it == decls_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::text(std::string_view section, std::string_view name, int index) const {
    const Key key = makeKey(section, name, index);
    // A value set to the empty string still counts as set and hides the default.
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = decls_.find(key); it != decls_.end()) return it->second.defaultValue;
    return {};
}

bool Settings::has(std::string_view section, std::string_view name, int index) const {
    const Key key = makeKey(section, name, index);
    return values_.count(key) > 0 || decls_.count(key) > 0;
}

void Settings::setText(std::string_view section, std::string_view name, const std::string& value) {
    setText(section, name, -1, value);
}

void Settings::setText(std::string_view section, std::string_view name, int index, const std::string& value) {
    const Key key = makeKey(section, name, index);
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    if (it == values_.end()) {
        auto d = decls_.find(key);
        const std::string current = d != decls_.end() ? d->second.defaultValue : std::string();
        values_[key] = value;
        ++revision_;
        // The first set of a declared control to its default is stored, so values() lists it, but
        // listeners are not called because the readable text stays the same. With default "0",
        // setting "0" is silent and a following "1" is reported.
        if (current == value && d != decls_.end()) return;
    } else {
        it->second = value;
        ++revision_;
    }
    // Report the names as declared when known, else as given.
    auto d = decls_.find(key);
    // Comes after the store is updated, so a listener that reads the control back finds the new
    // text.
    notify(d != decls_.end() ? d->second.section : std::string(section),
           d != decls_.end() ? d->second.name : std::string(name), index, value);
}

int Settings::checkState(std::string_view section, std::string_view name, int index) const {
    return integer(section, name, 0, index);
}

bool Settings::checked(std::string_view section, std::string_view name, int index) const {
    // State 2 does not count as checked.
    return checkState(section, name, index) == 1;
}

void Settings::setChecked(std::string_view section, std::string_view name, bool on, int index) {
    setText(section, name, index, on ? "1" : "0");
}

void Settings::setCheckState(std::string_view section, std::string_view name, int state, int index) {
    setText(section, name, index, std::to_string(state));
}

bool Settings::selected(std::string_view section, std::string_view name, int index) const {
    return asciiLower(text(section, name, index)) == "true";
}

void Settings::select(std::string_view section, std::string_view name, int index) {
    const std::string s = asciiLower(section), n = asciiLower(name);
    // Indices are collected before any write, because setText() can insert into values_ and run
    // listeners that change the maps being walked.
    std::vector<int> others;
    for (const auto& [key, decl] : decls_)
        if (key.section == s && key.name == n && key.index != index) others.push_back(key.index);
    for (const auto& [key, value] : values_)
        if (key.section == s && key.name == n && key.index != index) others.push_back(key.index);
    std::sort(others.begin(), others.end());
    // An index both declared and set was collected twice; unique() drops only neighbours, hence
    // the sort.
    others.erase(std::unique(others.begin(), others.end()), others.end());
    // The others are cleared before the chosen one is set, so a listener called in between may
    // find none selected.
    for (int i : others) setText(section, name, i, "False");
    setText(section, name, index, "True");
}

int Settings::selectedIndex(std::string_view section, std::string_view name) const {
    const std::string s = asciiLower(section), n = asciiLower(name);
    std::vector<int> indices;
    for (const auto& [key, decl] : decls_)
        if (key.section == s && key.name == n) indices.push_back(key.index);
    for (const auto& [key, value] : values_)
        if (key.section == s && key.name == n) indices.push_back(key.index);
    std::sort(indices.begin(), indices.end());
    // If several elements read "True", the lowest index wins.
    for (int i : indices)
        if (selected(section, name, i)) return i;
    return -1;
}

double Settings::number(std::string_view section, std::string_view name, double fallback, int index) const {
    const auto v = parseNumber(text(section, name, index));
    // Text that is no number gives the caller's fallback, not the declared default; only a
    // non-finite number goes on to the default.
    if (!v) return fallback;
    if (std::isfinite(*v)) return *v;
    // "1e999", "inf", "nan": the control's default.
    if (const auto d = declaration(section, name, index))
        if (const auto dv = parseNumber(d->defaultValue); dv && std::isfinite(*dv)) return *dv;
    return fallback;
}

int Settings::integer(std::string_view section, std::string_view name, int fallback, int index) const {
    bool outOfRange = false;
    if (const auto v = wholeNumber(text(section, name, index), outOfRange)) return *v;
    // With a declared default of "5" and a fallback of 0, a stored "99999999999" gives 5 but "abc"
    // gives 0.
    if (!outOfRange) return fallback;
    // A stored number no int holds reads as the control's default.
    bool defaultOutOfRange = false;
    if (const auto d = declaration(section, name, index))
        if (const auto v = wholeNumber(d->defaultValue, defaultOutOfRange)) return *v;
    return fallback;
}

int Settings::subscribe(Listener listener) {
    // Ids are not reused, so unsubscribing an old id cannot remove a later listener.
    const int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void Settings::unsubscribe(int id) { listeners_.erase(id); }

void Settings::notify(const std::string& section, const std::string& name, int index, const std::string& value) {
    // Copy so a listener may subscribe or unsubscribe while being called.
    auto listeners = listeners_;
    // Because the copy is walked, a listener removed during this round is still called in it, and
    // one added waits for the next change.
    for (auto& [id, fn] : listeners) fn(section, name, index, value);
}

std::map<std::string, std::string> Settings::values(std::string_view section) const {
    std::map<std::string, std::string> out;
    const std::string s = asciiLower(section);
    for (const auto& [key, value] : values_) {
        if (key.section != s) continue;
        auto d = decls_.find(key);
        // Without a declaration the name comes out in lower case, as the key holds it.
        out[controlKey(d != decls_.end() ? d->second.name : key.name, key.index)] = value;
    }
    return out;
}

void Settings::clearSection(std::string_view section) {
    const std::string s = asciiLower(section);
    for (auto it = values_.begin(); it != values_.end();) {
        if (it->first.section == s) {
            // erase() returns the next entry, as the erased iterator is no longer valid.
            // Declarations stay, so the cleared controls read as their defaults again.
            it = values_.erase(it);
            ++revision_;
        } else {
            ++it;
        }
    }
}

}  // namespace core
