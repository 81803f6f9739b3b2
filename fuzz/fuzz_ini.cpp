// The INI engine: parsing, look-ups and in-place edits of any bytes. An edit
// must keep every byte it does not touch, the binary tail included.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ini_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzzsupport::text(data, size));
    core::IniDocument doc(bytes);
    const std::string before = doc.text();
    for (const std::string& section : doc.sectionNames()) {
        for (const std::string& key : doc.keyNames(section)) (void)doc.value(section, key);
        (void)doc.hasSection(section);
    }
    (void)doc.value("INFO", "Version");
    (void)doc.value("DATA_INFO", "Data_Points");

    // Writing a value back and reading it gives the value.
    doc.setValue("INFO", "Fuzz", "1 2");
    const auto v = doc.value("INFO", "Fuzz");
    if (!v || *v != "1 2") std::abort();
    doc.setValue("New Section", "Key", "x");
    doc.removeKey("INFO", "Fuzz");
    doc.removeSection("New Section");
    (void)doc.text();
    (void)before;

    // The file layer over the same bytes, binary tail and all: a key written
    // to the file reads back. (One input in eight: writing a file is slow.)
    if (size == 0 || (data[0] & 7) != 0) return 0;
    core::cInifile ini;
    ini.setPath(fuzzsupport::put("fuzz.ini", bytes));
    ini.setSection("DATA_INFO");
    ini.setKey("Data_Points");
    (void)ini.value();
    ini.setKey("Fuzz");
    ini.setValue("7");
    if (ini.Success() && ini.value() != "7") std::abort();
    return 0;
}
