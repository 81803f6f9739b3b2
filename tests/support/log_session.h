#pragma once
// A log session as the program wires one: the log record and tables, modes,
// settings, a scripted prompter, the waveform processor behind the file hooks,
// and a display (a quiet one unless a test brings its own), with the controls
// the readers and the loader use declared at their design defaults.
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "support/quiet_open_display.h"

namespace testsupport {

template <class Display = testsupport::QuietOpenDisplay>
struct LogSession {
    // In this order: each member refers to those above it.
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    modFileIO::ProcessorHooks hooks{wave};
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    Display display;
    modFileIO::OpenServices svc{wave, display};

    LogSession() {
        core::declareWaveformControls(settings);
        modFileIO::declareFileIOControls(settings);
        modFileIO::declareOpenLogControls(settings);
    }
};

}  // namespace testsupport
