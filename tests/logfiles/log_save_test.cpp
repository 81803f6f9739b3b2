// The save of a raw log: the file it leaves, byte for byte, for each kind of log, and what it leaves
// beside it (the pressure and flow table, the streams gone).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/file_writer.h"
#include "core/regional.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/raw_log_file.h"
#include "rawlog_fixture.h"
#include "support/held_io.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Kind;
using rawlogtest::Session;
using rawlogtest::slurp;

struct SaveCase {
    const char* name;
    Kind kind;
    bool presFlow;
    bool baseline;
};

// Logs as the recording leaves them at its end: every kind, with the pressure and flow module and
// with a stored baseline.
const SaveCase kCases[] = {
    {"Standard", Kind::Standard, false, false}, {"DravlinCond", Kind::DravlinCond, false, false},
    {"O2", Kind::O2, false, false},             {"Color", Kind::Color, false, false},
    {"HD", Kind::HD, false, false},             {"PresFlow", Kind::Standard, true, false},
    {"Baseline", Kind::Standard, false, true},
};

// The header records the computer and the user that wrote the log: the files of the earlier releases
// were written on "vm" by a user the environment did not name.
void asTheEarlierReleasesWrote(testsupport::ScopedEnv& env) {
    env.set("COMPUTERNAME", "vm").set("USERNAME", std::nullopt).set("USER", std::nullopt);
}

std::string savedLog(const SaveCase& c, const std::string& folder) {
    Session w;
    rawlogtest::fillLog(w, c.kind, 9, 12);
    std::string path = folder + "/SV_" + c.name;
    const std::string ext = c.kind == Kind::Color ? ".clr.raw.bin" : c.kind == Kind::O2 ? ".o2.raw.bin" : ".lif.raw.bin";
    modFileIO::SetLogPath(w.ctx, path + ext, ext);
    if (c.presFlow) {
        w.modes.gPresFlowOn = w.modes.gLogPresFlow = true;
        w.arrays.gPresFlowTable.assign(5, 9);
        for (std::int32_t i = 0; i < 9; ++i)
            for (std::int32_t r = 0; r < 5; ++r) w.arrays.gPresFlowTable(r, i) = static_cast<float>(i * 5 + r) * 0.5f;
    }
    if (c.baseline) {
        w.settings.setChecked("WaveMath", "chkBaseline", true);
        w.modes.gBaselineOn = true;
        w.arrays.gBaselineWave.assign(12, 0.25f);
    }
    if (c.kind == Kind::HD) {
        w.data.File_FullPath(path + ".lif.raw.bin");
        EXPECT_TRUE(modFileIO::HDStream_Open(w.ctx));
        for (std::int32_t p = 0; p < 9; ++p) {
            w.arrays.gHDRecords.assign(11, 1);
            auto rec = w.arrays.gHDRecords.point(0);
            for (std::size_t f = 0; f < 11; ++f) rec[f] = static_cast<float>(p * 11 + static_cast<std::int32_t>(f));
            EXPECT_TRUE(modFileIO::HDStream_PutRecord(w.ctx));
        }
    }
    const bool ok = c.kind == Kind::Color ? modFileIO::SaveRaw_Color(w.ctx, path) : modFileIO::SaveRaw_LIF(w.ctx, path);
    EXPECT_TRUE(ok) << w.ctx.lastError << w.prompter.lastMessage();
    EXPECT_TRUE(w.prompter.records().empty()) << w.prompter.lastMessage();
    return path;
}

// The files the writer of the earlier releases left for these logs are kept in tests/data: a save
// leaves the same bytes.
TEST(LogSave, EachKindOfLogIsWrittenByteForByteAsBefore) {
    testsupport::ScopedEnv env;
    asTheEarlierReleasesWrote(env);
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    for (const SaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = savedLog(c, dir.path().string());
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string expected = std::string(RYN_TEST_DATA_DIR) + "/saved_logs/" + name;
        EXPECT_EQ(slurp(path), slurp(expected));
    }
    // Beside the logs only their pressure and flow tables (the same bytes as before too): no
    // temporary file, no stream.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.ends_with(".raw.bin") || name.ends_with(".PresFlow.txt"));
        if (name.ends_with(".PresFlow.txt")) {
            EXPECT_EQ(slurp(entry.path().string()), slurp(std::string(RYN_TEST_DATA_DIR) + "/saved_logs/" + name));
        }
    }
}

// An HD log whose records kept in memory do not hold (the board's layout changed during the push)
// takes its block from the record stream, read where the log is written (on the sync worker), so
// the thread that saves never reads or writes the disk: the stream, made, written and closed on the
// push's writer, is out of the way until the saver has handed its save over, and the log comes out
// byte for byte as one built from memory. A stream that is gone by then fails the save with the
// reason, and nothing of that name is written.
TEST(LogSave, AnHdLogTakesItsBlockFromTheStreamWhereTheLogIsWritten) {
    testsupport::ScopedEnv env;
    asTheEarlierReleasesWrote(env);
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    const auto saver = std::this_thread::get_id();
    constexpr auto kDiskCalls = testsupport::IoCall::Open | testsupport::IoCall::Write | testsupport::IoCall::Sync |
                                testsupport::IoCall::Rename | testsupport::IoCall::Unlink |
                                testsupport::IoCall::Truncate;
    for (const bool streamThere : {true, false}) {
        SCOPED_TRACE(streamThere ? "the stream there" : "the stream gone");
        testsupport::TempDir dir;
        testsupport::HeldIo disk(dir.path().string());
        core::SyncWorker worker;
        Session w;
        rawlogtest::fillLog(w, Kind::HD, 9, 12);
        std::string path = dir.file("SV_HD.lif.raw.bin");
        modFileIO::SetLogPath(w.ctx, path, ".lif.raw.bin");
        const std::string stream = modFileIO::HDStreamPath(path);
        auto writer = std::make_shared<core::FileWriter>();
        w.ctx.writer = writer;
        w.ctx.syncWorker = &worker;
        // The saver's wait: results run here; once the save is handed over, the worker may go on.
        std::promise<void> handedOver;
        bool saving = false;
        int savingWaits = 0;
        w.ctx.syncWait = [&](const std::function<bool()>& done) {
            if (saving && savingWaits++ == 0) handedOver.set_value();
            while (!done()) {
                worker.deliver();
                writer->deliver();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };

        ASSERT_TRUE(modFileIO::HDStream_Open(w.ctx)) << w.prompter.lastMessage();
        for (std::int32_t p = 0; p < 9; ++p) {
            w.arrays.gHDRecords.assign(11, 1);
            auto rec = w.arrays.gHDRecords.point(0);
            for (std::size_t f = 0; f < 11; ++f) rec[f] = static_cast<float>(p * 11 + static_cast<std::int32_t>(f));
            ASSERT_TRUE(modFileIO::HDStream_PutRecord(w.ctx));
        }
        modFileIO::HDStream_Close(w.ctx);
        w.ctx.hdKeptValid = false;
        // The stream is moved out of the way by the writer, and back (or not) by the worker only
        // once the save is handed over to it.
        const std::string aside = stream + ".away";
        writer->submit(stream, [=](const core::FileWriter::Sync&) { return std::rename(stream.c_str(), aside.c_str()); });
        ASSERT_EQ(writer->waitIdle(), 0);
        ASSERT_FALSE(std::filesystem::exists(stream));
        std::shared_future<void> go = handedOver.get_future().share();
        worker.post([=] {
            go.wait();
            if (streamThere) std::rename(aside.c_str(), stream.c_str());
        });

        bool ok;
        {
            core::SyncWaitScope scope(worker, w.ctx.syncWait);
            saving = true;
            ok = modFileIO::SaveRaw_LIF(w.ctx, path);
        }
        if (savingWaits == 0) handedOver.set_value();  // the worker is never left waiting
        EXPECT_GT(savingWaits, 0);
        EXPECT_TRUE(disk.callsOn(saver, kDiskCalls).empty())
            << disk.callsOn(saver, kDiskCalls).front().function << " " << disk.callsOn(saver, kDiskCalls).front().path;
        if (streamThere) {
            ASSERT_TRUE(ok) << w.prompter.lastMessage();
            EXPECT_TRUE(w.prompter.records().empty()) << w.prompter.lastMessage();
            EXPECT_EQ(slurp(path), slurp(std::string(RYN_TEST_DATA_DIR) + "/saved_logs/SV_HD.lif.raw.bin"));
            EXPECT_FALSE(std::filesystem::exists(stream)) << "the stream goes once the log holding it is saved";
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(w.ctx.lastError, "the HD record stream " + stream + " is missing or empty");
            EXPECT_EQ(w.prompter.lastMessage(), "The log could not be saved:\r\n" + path + "\r\n" + w.ctx.lastError +
                                                    "\r\nNo file of that name is on disk.");
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

}  // namespace
