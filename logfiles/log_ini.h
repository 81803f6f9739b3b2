#pragma once
// Small helpers over the log-file INI object, so the section procedures read
// as "select the section, then one line per key".

#include <string>

#include "core/ini_file.h"

namespace modFileIO::ini {

inline void setPath(core::cInifile& ini, const std::string& path) {
    ini.setPath(path);
}
inline std::string path(const core::cInifile& ini) {
    return ini.path();
}
inline void select(core::cInifile& ini, const std::string& section) {
    ini.setSection(section);
}
inline std::string section(const core::cInifile& ini) {
    return ini.Section();
}
inline bool bigMode(const core::cInifile& ini) {
    return ini.BigGetString();
}
inline void setBigMode(core::cInifile& ini, bool on) {
    ini.setBigGetString(on);
}

// Writes one key of the current section; false when the write failed.
inline bool put(core::cInifile& ini, const std::string& key, const std::string& value) {
    ini.setKey(key);
    ini.setValue(value);
    return ini.Success();
}
inline std::string get(core::cInifile& ini, const std::string& key) {
    ini.setKey(key);
    return ini.value();
}
inline bool deleteSection(core::cInifile& ini) {
    ini.DeleteSection();
    return ini.Success();
}
inline bool deleteKey(core::cInifile& ini, const std::string& key) {
    ini.setKey(key);
    ini.DeleteKey();
    return ini.Success();
}

}  // namespace modFileIO::ini
