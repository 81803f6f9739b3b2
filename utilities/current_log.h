#pragma once
// The program's current log as the file tools use it: opening a stored log
// through the loader (it becomes the log on screen) and the context that the
// writer and the exports work on. The application hands the hub's context and
// open services; tests hand their own.

#include <string>

#include "logfiles/log_open.h"

namespace utilities {

class CurrentLog {
public:
    CurrentLog(modFileIO::Context& ctx, modFileIO::OpenServices& svc) : ctx_(ctx), svc_(svc) {}

    // modFileIO::LoadRawLog: true when the log was opened. A quiet load writes
    // the text export into exportFolder (empty: beside the log). It reads no plot
    // scheme, so nothing would replace the callouts of the log shown before: they
    // are cleared, as a load that reads the scheme clears them first.
    bool load(const std::string& path, bool quiet, const std::string& exportFolder, bool planFlag) {
        std::string p = path;
        bool q = quiet;
        std::string folder = exportFolder;
        bool plan = planFlag;
        const bool done = modFileIO::LoadRawLog(ctx_, svc_, p, q, folder, plan) == modFileIO::kLoadDone;
        if (done && quiet) svc_.display.Callouts_Clear(2);
        return done;
    }

    modFileIO::Context& context() { return ctx_; }
    modFileIO::OpenServices& services() { return svc_; }

private:
    modFileIO::Context& ctx_;
    modFileIO::OpenServices& svc_;
};

}  // namespace utilities
