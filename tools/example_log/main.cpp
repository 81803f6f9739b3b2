// Writes the synthetic example log: ryn_example_log <path ending in .lif.raw.bin>
#include <cstdio>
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
