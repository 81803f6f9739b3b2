#pragma once
// What a log open needs, wired as the program wires it with decay fitting
// available: the opening benchmarks and the one-open program share it.
#include "analysis/channel_fits.h"
#include "analysis/decay_fit_service.h"
#include "tests/support/log_session.h"

struct OpenSession : testsupport::LogSession<> {
    modFitting::ChannelFits fits;
    analysis::ChannelDecayFitService fitService{fits, wave, modes};
    OpenSession() { svc.fits = &fitService; }
};
