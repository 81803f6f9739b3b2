// Writes the synthetic example log: ryn_example_log <path ending in .lif.raw.bin>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/file_io.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ryn_example_log <file.lif.raw.bin>\n");
        return 2;
    }
    std::string path = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // The writer records each log it saves in the data root's catalogue. The example is a file
    // of the program folder, written while building, and no one's log: it is saved with a
    // private data root of its own, removed afterwards, never the building user's.
    std::string root = (std::filesystem::temp_directory_path() / "ryn-example-log-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        std::fprintf(stderr, "ryn_example_log: cannot create a temporary folder: %s\n", std::strerror(errno));
        return 1;
    }
    ::setenv("RYN_DATA_ROOT", root.c_str(), 1);
    struct RemoveRoot {
        std::string path;
        ~RemoveRoot() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeRoot{root};

    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::declareWaveformControls(settings);
    modFileIO::declareFileIOControls(settings);
    core::cRYN_Waveform wave(modes, arrays, settings, prompter);
    modFileIO::ProcessorHooks hooks(wave);
    modFileIO::Context ctx(data, arrays, modes, settings, prompter, hooks);

    modFileIO::FillExampleLog(ctx, wave, 400, 500);
    if (!modFileIO::SaveRaw_LIF(ctx, path)) {
        std::fprintf(stderr, "ryn_example_log: %s\n", ctx.lastError.c_str());
        return 1;
    }
    return 0;
}
