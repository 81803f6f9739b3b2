// The power goes while the side files of a push are written (the GPS track, the oxygen readings,
// the dissipation test log): every line written a second or more before the cut is on disk, as
// whole lines, and the oxygen readings continued by the next push go on from a whole line. The
// files are written onto a file system on a loop device (ext4, XFS) that the test shuts down as a
// power cut would and mounts again, and under the in-process cut (what no sync recorded is lost),
// which is all a normal user's run has.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/kept_text_file.h"
#include "rawlog_fixture.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace {

using testsupport::PowerCutFolder;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lets the worker's results in for ms, as the window thread's event loop does.
void runFor(core::SyncWorker& worker, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        worker.deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.deliver();
}

TEST(SideFilesPowerCut, LinesWrittenASecondBeforeTheCutAreOnDiskWhole) {
    for (const auto& [fs, way] : {std::pair{PowerCutFolder::Fs::Ext4, PowerCutFolder::Way::Disk},
                                 std::pair{PowerCutFolder::Fs::Xfs, PowerCutFolder::Way::Disk},
                                 std::pair{PowerCutFolder::Fs::Ext4, PowerCutFolder::Way::InProcess},
                                 std::pair{PowerCutFolder::Fs::Xfs, PowerCutFolder::Way::InProcess}}) {
        testsupport::TempDir dir;
        PowerCutFolder disk(dir.file("disk"), fs, way);
        SCOPED_TRACE(disk.name() + (way == PowerCutFolder::Way::InProcess ? " (in-process cut)" : ""));
        const std::string folder = disk.folder();
        rawlogtest::Session s;
        std::string kept[3];
        std::string paths[3];
        {
            core::SyncWorker worker;
            s.ctx.syncWorker = &worker;
            s.data.File_FullPath(folder + "/SIDE.lif.raw.bin");
            modFileIO::KeptTextFile* files[3] = {&s.ctx.gpsTrack, &s.ctx.o2Readings, &s.ctx.ppdtLog};
            ASSERT_TRUE(modFileIO::GpsTxt_Open(s.ctx));
            ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "12.35"));
            // Lines for a second and a half, as a push and a test write them; then the probe stands.
            auto writeLines = [&](int from, int count) {
                for (int i = from; i < from + count; ++i) {
                    modFileIO::GpsTxt_AppendLine(s.ctx, 0.1f * static_cast<float>(i), 12.5f, 45.5f, -73.25f);
                    ASSERT_TRUE(modFileIO::AppendO2RealTimeText(s.ctx, i, 20.95f, 1234.0f, 45.67f));
                    if (i % 5 == 0) {
                        ASSERT_TRUE(modFileIO::PPDT_AppendLine(s.ctx, i, 3.25f));
                    }
                    runFor(worker, 50);
                }
            };
            writeLines(0, 30);
            for (int f = 0; f < 3; ++f) {
                kept[f] = files[f]->text();
                paths[f] = files[f]->path();
            }
            // With no further line, every line goes on disk about a second after the last one.
            auto allOnDisk = [&] {
                for (int f = 0; f < 3; ++f)
                    if (files[f]->bytesOnDisk() != kept[f].size() || files[f]->syncPending()) return false;
                return true;
            };
            for (int waited = 0; waited < 10000 && !allOnDisk(); waited += 100) runFor(worker, 100);
            for (int f = 0; f < 3; ++f) {
                EXPECT_EQ(files[f]->bytesOnDisk(), kept[f].size()) << paths[f];
                EXPECT_FALSE(files[f]->syncPending()) << paths[f];
            }
            // Lines of the last second before the cut may go with it.
            writeLines(30, 5);
            ASSERT_TRUE(disk.cut()) << disk.why();
            for (modFileIO::KeptTextFile* file : files) file->forget();  // the machine went down
            s.ctx.syncWorker = nullptr;
        }
        ASSERT_TRUE(disk.remount()) << disk.why();
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(paths[f]);
            ASSERT_TRUE(std::filesystem::exists(paths[f]));
            const std::string back = readAll(paths[f]);
            const std::string whole(modFileIO::wholeLinesOf(back));
            EXPECT_EQ(whole.substr(0, kept[f].size()), kept[f]);
        }
        // The next oxygen push of this log goes on after the last whole line.
        ASSERT_TRUE(modFileIO::AppendO2RealTimeText(s.ctx, 99, 20.5f, 1000.0f, 40.0f));
        EXPECT_TRUE(modFileIO::O2RealTimeText_Close(s.ctx).empty());
        const std::string continued = readAll(paths[1]);
        EXPECT_EQ(continued.substr(0, kept[1].size()), kept[1]);
        EXPECT_EQ(continued.find('\0'), std::string::npos);
        EXPECT_TRUE(continued.ends_with("\r\n\"99\",\"20.50\",\"1000\",\"40.00\",\"0.000\"\r\n") ||
                    continued.ends_with("\r\n\"99\",\"20,50\",\"1000\",\"40,00\",\"0,000\"\r\n"))
            << continued.substr(continued.size() > 200 ? continued.size() - 200 : 0);
    }
}

}  // namespace
