#pragma once
// What a log open needs, wired as the program wires it with decay fitting
// available: the opening benchmarks and the one-open program share it.
#include "analysis/channel_fits.h"
#include "analysis/decay_fit_service.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/log_open.h"

struct OpenSession {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    modFileIO::ProcessorHooks hooks{wave};
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    modFileIO::OpenDisplay display;
    modFileIO::OpenServices svc{wave, display};
    modFitting::ChannelFits fits;
    analysis::ChannelDecayFitService fitService{fits, wave, modes};
    OpenSession() {
        core::declareWaveformControls(settings);
        modFileIO::declareFileIOControls(settings);
        modFileIO::declareOpenLogControls(settings);
        svc.fits = &fitService;
    }
};
