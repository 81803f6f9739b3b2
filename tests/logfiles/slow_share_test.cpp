// The files a log's save and its output write beside it or in the data root (its plot scheme, its
// catalogue entry, its data export), on a share that takes them slowly and shows no counters of its
// own (a FUSE stick, a network folder): each is waited for however long it takes, judged by what
// its work's own thread moves, and written where it was asked for; none is told as not answering.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/regional.h"
#include "core/sync_worker.h"
#include "core/waveform.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "logfiles/plot_scheme.h"
#include "rawlog_fixture.h"
#include "support/held_io.h"
#include "support/state_wait.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Session;
using testsupport::HeldIo;

TEST(SlowShare, ASchemeACatalogueEntryAndAnExportAreWaitedForAndLand) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    const std::string root = std::getenv("RYN_DATA_ROOT");
    struct Case {
        const char* what;
        // The folder its file goes to, and the write: the file written and a text it must hold.
        std::function<std::string(const std::string& share)> folder;
        std::function<std::pair<std::string, std::string>(Session& s, const std::string& share)> write;
    };
    const Case cases[] = {
        {"plot scheme", [](const std::string& share) { return share; },
         [](Session& s, const std::string& share) {
             s.data.Callout_Index(0, 0, 3);
             s.data.Callout_Index(0, 1, 5);
             s.data.Callout_Caption(0, "Sand");
             bool quiet = true;
             EXPECT_EQ(modFileIO::SavePlotScheme(s.ctx, quiet), "PLOT_1");
             return std::make_pair(share + "/ZN_001.lif.plt", std::string("[PLOT_1]\r\n"));
         }},
        {"catalogue entry", [root](const std::string&) { return root + "/log"; },
         [](Session& s, const std::string&) {
             s.data.RYN_Unit("SlowShareUnit");
             modFileIO::WriteLogCatalog_LIF(s.ctx);
             return std::make_pair(modFileIO::LogCatalogPath("SlowShareUnit", core::localNow(), false),
                                   std::string("[ZN_001]\r\n"));
         }},
        {"data export", [](const std::string& share) { return share; },
         [](Session& s, const std::string& share) {
             core::cRYN_Waveform wave(s.modes, s.arrays, s.settings, s.prompter);
             EXPECT_TRUE(modFileIO::Export_DatTxt_LIF(s.ctx, wave, "")) << s.ctx.lastError;
             return std::make_pair(share + "/ZN_001.lif.dat.txt", std::string("\r\n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string share = dir.file("share");
        const std::string folder = c.folder(share);
        std::filesystem::create_directories(share);
        std::filesystem::create_directories(folder);
        Session s;
        rawlogtest::fillLog(s, rawlogtest::Kind::Standard, 6, 20);
        s.data.File_FullPath(share + "/ZN_001.lif.raw.bin");
        s.data.File_Title_NoExt("ZN_001.lif.raw.bin");
        HeldIo disk(folder);
        disk.setCounters(HeldIo::Counters::None);
        core::SyncWorker worker;
        worker.setProgressFunction(core::SyncWorker::progressOf(disk.deviceStatsFunction()));
        worker.setThreadStatsFunction(disk.threadStatsFunction());
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        int asked = 0;
        disk.slow(testsupport::IoCalls::all());
        std::pair<std::string, std::string> written;
        {
            // The share answers once the work has waited for it several limits; the real disk then
            // takes the rest, with no limit (its syncs show no progress where it has no counters).
            core::SyncWaitScope scope(
                worker,
                [&](const std::function<bool()>& done) {
                    for (int i = 0; !done(); ++i) {
                        if (worker.held(std::chrono::milliseconds(500)) || i == 30000) {
                            worker.setNotAnsweringAfter(std::chrono::milliseconds(testsupport::kStateWaitMs));
                            disk.answer();
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                },
                [&](const core::SyncWorker::Held& held, const std::string&) {
                    ++asked;
                    ADD_FAILURE() << "asked to wait for " << held.path << " (" << held.heldFor.count() << " ms out, "
                                  << held.quietFor.count() << " ms quiet, progress "
                                  << (held.progressKnown ? "known" : "unknown") << ")";
                    return true;
                });
            written = c.write(s, share);
        }
        disk.answer();
        EXPECT_GT(disk.letGo(), 0);
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(s.prompter.records().empty()) << s.prompter.lastMessage();
        EXPECT_NE(rawlogtest::slurp(written.first).find(written.second), std::string::npos) << written.first;
        std::error_code ec;
        if (folder != share) std::filesystem::remove(written.first, ec);
    }
}

}  // namespace
