// A disk that stops at the end of a push, once its streams are closed: every wait of the end has the
// one limit and judges the disk it waits on; the side files follow the log to the other folder; a
// disk whose progress cannot be seen is told as waited for, never as dead.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ini_file.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/kept_text_file.h"
#include "logfiles/raw_log_file.h"
#include "record_rig.h"
#include "support/held_io.h"

namespace {

// The tests' own limit for a disk that shows no progress: long enough that no disk that answers, on
// however busy a machine, is ever taken for one that does not.
constexpr int kLimitMs = 3000;

using recordtest::Rig;
using testsupport::HeldIo;
using testsupport::IoCall;

struct EndUi : recordtest::TestUi {
    std::vector<std::string> notices;
    std::function<void()> onBusy;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
    void busy(bool on) override {
        if (on && onBusy) std::exchange(onBusy, nullptr)();
    }
};

bool anyHas(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The oxygen readings written by the push's writer, whose disk stops at the end: the log is saved
// in the other folder and the readings follow it there whole; the old file's removal is left to the
// dead disk and no wait of the end is judged by the healthy one. The window thread asks the dead
// disk nothing.
TEST(RecordDeadDiskEnd, TheOxygenReadingsFollowTheLogToTheOtherFolderWhole) {
    Rig r;
    const std::string field = r.dir.file("field");
    const std::string stick = r.dir.file("stick");
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(stick);
    HeldIo disk(field);
    {
        recordtest::OwnStreamPush<EndUi> push(r, field + "/O2END.lif.raw.bin");
        push.rec.notAnsweringMs = kLimitMs;
        push.rec.setSyncFunction(core::syncDescriptor, disk.progressFunction());
        push.prompter.answerText(stick + "/O2END.lif.raw.bin");
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        push.files.o2Readings.setSyncWorker(&push.rec.syncWorker());
        push.files.o2Readings.setWriter(push.files.writer);
        ASSERT_TRUE(push.files.o2Readings.open(field + "/O2END.lif.raw.bin.rt.txt", true));
        const std::string lines = "\"1\",\"20.50\"\r\n\"2\",\"20.75\"\r\n";
        ASSERT_TRUE(push.files.o2Readings.append("\"1\",\"20.50\"\r\n"));
        ASSERT_TRUE(push.files.o2Readings.append("\"2\",\"20.75\"\r\n"));
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        const auto windowThread = std::this_thread::get_id();
        std::size_t before = 0;
        push.ui.onBusy = [&] {
            before = disk.callsOn(windowThread).size();
            disk.hold();
        };
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        EXPECT_TRUE(std::filesystem::exists(stick + "/O2END.lif.raw.bin"));
        EXPECT_EQ(textOf(stick + "/O2END.lif.raw.bin.rt.txt"), lines);
        const auto messages = push.prompter.messages();
        EXPECT_FALSE(anyHas(messages, "The oxygen readings")) << push.prompter.lastMessage();
        const auto mine = disk.callsOn(windowThread);
        for (std::size_t i = before; i < mine.size(); ++i)
            ADD_FAILURE() << "the window thread called " << mine[i].function << " on " << mine[i].path;
        EXPECT_GT(disk.heldNow(), 0);  // the dead disk still holds what it was given
        disk.answer();
        EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
    }
    // Once the disk answers, the readings' first copy goes (the saved log's copy holds them all).
    EXPECT_TRUE(io::waitUntil([&] { return !std::filesystem::exists(field + "/O2END.lif.raw.bin.rt.txt"); }, 30000));
}

// An HD push whose disk stops at the end: the log is saved whole in the other folder while that disk
// still holds what it was given (the end waits on it no longer than its limit, once for the stream
// and the save together), no call of that disk is made on the window thread, and the push's record
// stream is removed on the writer that wrote it, behind its writes: once the disk answers it is gone
// and nothing of it comes back.
TEST(RecordDeadDiskEnd, AnHdPushSavesElsewhereAndItsStreamGoesBehindItsOwnWrites) {
    Rig r(false);
    sim::HdSim board;
    recordtest::useBoard(r, board, 10);
    const std::string field = r.dir.file("field");
    const std::string stick = r.dir.file("stick");
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(stick);
    HeldIo disk(field);
    const std::string named = field + "/HDEND.lif.raw.bin";
    const std::string stream = modFileIO::HDStreamPath(named);
    std::int64_t points = 0;
    {
        recordtest::OwnStreamPush<EndUi> push(r, named);
        push.rec.notAnsweringMs = kLimitMs;
        push.rec.setSyncFunction(core::syncDescriptor, disk.progressFunction());
        push.prompter.answerText(stick + "/HDEND.lif.raw.bin");
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        ASSERT_TRUE(std::filesystem::exists(stream));
        const auto windowThread = std::this_thread::get_id();
        std::size_t before = 0;
        push.ui.onBusy = [&] {
            before = disk.callsOn(windowThread).size();
            disk.hold();
        };
        // As the operator is told: how long the stream's last sync and the save's first call there
        // have been held.
        bool asked = false;
        std::chrono::nanoseconds streamHeld{0}, saveHeld{0};
        push.prompter.onInfo = [&](const std::string& text) {
            if (asked || text.find("is not answering") == std::string::npos) return;
            asked = true;
            for (const auto& call : disk.calls()) {
                if (call.path == stream && call.kind == IoCall::Sync) streamHeld = std::max(streamHeld, call.held);
                if (call.path == named + ".part") saveHeld = std::max(saveHeld, call.held);
            }
        };
        // Should the end wait for the dead disk itself, the disk answers after a long while: the
        // checks below then tell.
        std::atomic<bool> ended{false};
        std::thread rescue([&] {
            for (int i = 0; i < 60000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!ended) disk.answer();
        });
        push.rec.RequestStop();
        const bool endedOk = push.rec.waitForEnd(120000);
        ended = true;
        rescue.join();
        ASSERT_TRUE(endedOk);
        points = r.hub.arrays.gDataIndex;
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        EXPECT_GT(disk.heldNow(), 0) << "the end waited for the dead disk";
        // The stream's close and the save there are one wait: the save was handed to the disk while
        // the stream's sync was held, not once that had been waited for until the limit.
        ASSERT_TRUE(asked) << push.prompter.lastMessage();
        EXPECT_GT(streamHeld.count(), 0);
        EXPECT_GT(saveHeld.count(), 0);
        EXPECT_LT(streamHeld - saveHeld, std::chrono::milliseconds(kLimitMs));
        const auto mine = disk.callsOn(windowThread);
        for (std::size_t i = before; i < mine.size(); ++i)
            ADD_FAILURE() << "the window thread called " << mine[i].function << " on " << mine[i].path;
        disk.answer();
        EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
        EXPECT_TRUE(io::waitUntil([&] { return core::diskWorkOut() == 0; }, 30000));
        // Removed by the thread that wrote it, behind its writes.
        std::optional<std::thread::id> writer;
        bool removedByWriter = false, writtenAfter = false;
        for (const auto& call : disk.calls()) {
            if (call.path != stream) continue;
            if (call.kind == IoCall::Write && !writer) writer = call.thread;
            if (call.kind == IoCall::Unlink) removedByWriter = writer && call.thread == *writer;
            if (call.kind == IoCall::Write && removedByWriter) writtenAfter = true;
        }
        ASSERT_TRUE(writer.has_value());
        EXPECT_NE(*writer, windowThread);
        EXPECT_TRUE(removedByWriter);
        EXPECT_FALSE(writtenAfter);
    }
    EXPECT_FALSE(std::filesystem::exists(stream));
    EXPECT_FALSE(std::filesystem::exists(named + ".part"));
    Rig::Readback back;
    ASSERT_TRUE(back.load(stick + "/HDEND.lif.raw.bin")) << back.ctx.lastError;
    EXPECT_TRUE(back.modes.gHDMode);
    EXPECT_EQ(back.data.DataPoints() + 1, points);
}

// The end's disk stops: a disk that only counts flushes (a write with no sectors for each sync sent
// to it) is told as not answering, never as slow; a disk whose counters cannot be seen at all (a
// network or FUSE folder) is told as waited for, with the seconds, and may be left for another
// folder, never told as not answering. Either way the log is saved whole in the other folder.
TEST(RecordDeadDiskEnd, ADiskIsToldByTheSectorsItWritesOrAsWaitedForWhereNoneCanBeSeen) {
    struct Case {
        const char* what;
        HeldIo::Counters counters;
        bool progressKnown;
    };
    for (const Case c : {Case{"flushes only", HeldIo::Counters::Flushes, true},
                         Case{"no counters", HeldIo::Counters::None, false}}) {
        SCOPED_TRACE(c.what);
        Rig r;
        const std::string field = r.dir.file("field");
        const std::string stick = r.dir.file("stick");
        std::filesystem::create_directories(field);
        std::filesystem::create_directories(stick);
        HeldIo disk(field);
        disk.setCounters(c.counters);
        std::int64_t points = 0;
        {
            recordtest::OwnStreamPush<EndUi> push(r, field + "/COUNT.lif.raw.bin");
            push.rec.notAnsweringMs = kLimitMs;
            push.rec.setSyncFunction(core::syncDescriptor, core::SyncWorker::progressOf(disk.deviceStatsFunction()));
            push.prompter.answerText(stick + "/COUNT.lif.raw.bin");
            ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
            ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
            push.ui.onBusy = [&] { disk.hold(); };
            // Were the flushes taken for progress, the end would wait for the disk for good: it
            // then answers after a long while, and the checks below tell.
            std::atomic<bool> ended{false};
            std::thread rescue([&] {
                for (int i = 0; i < 30000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!ended) disk.answer();
            });
            push.rec.RequestStop();
            const bool endedOk = push.rec.waitForEnd();
            ended = true;
            rescue.join();
            ASSERT_TRUE(endedOk);
            points = r.hub.arrays.gDataIndex;
            EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
            EXPECT_GT(disk.heldNow(), 0);
            const auto messages = push.prompter.messages();
            const std::string dead = std::string(acq::kDiskNotAnswering) + field + acq::kDiskNotAnsweringIs;
            const std::string waiting = std::string(acq::kDiskWaiting) + field + " (";
            EXPECT_EQ(anyHas(messages, dead), c.progressKnown) << push.prompter.lastMessage();
            EXPECT_EQ(anyHas(messages, waiting), !c.progressKnown) << push.prompter.lastMessage();
            EXPECT_FALSE(anyHas(push.ui.notices, acq::kDiskSlowIs));
            if (!c.progressKnown) {
                EXPECT_TRUE(anyHas(messages, std::to_string(points) + " points are kept in memory until it is saved. It may "
                                             "be saved in another folder."));
            }
            disk.answer();
            EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
        }
        Rig::Readback back;
        ASSERT_TRUE(back.load(stick + "/COUNT.lif.raw.bin")) << back.ctx.lastError;
        EXPECT_EQ(back.data.DataPoints() + 1, points);
    }
}

}  // namespace

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

// The disk of the named folder stops at the end and the log is saved in another folder. What that
// disk keeps (the recovery stream, the copy the save left to it had made) is no interrupted push:
// whether the disk answers while the program runs, or only after it has ended (its held calls
// then never land: the process that made them is gone), the next push of that name is told of no
// interrupted push and nothing of the earlier push stays beside it. The catalogue names the folder
// holding the log.
TEST(RecordDeadDiskEnd, WhatTheDeadDiskKeptOfALogSavedElsewhereIsNoInterruptedPush) {
    for (const bool answersWhileRunning : {true, false}) {
        SCOPED_TRACE(answersWhileRunning ? "the disk answers while the program runs" : "it answers once it has ended");
        Rig r;
        const std::string field = r.dir.file("field");
        const std::string stick = r.dir.file("stick");
        std::filesystem::create_directories(field);
        std::filesystem::create_directories(stick);
        const std::string named = field + "/KEPT.lif.raw.bin";
        {
            HeldIo disk(field);
            recordtest::OwnStreamPush<EndUi> push(r, named);
            push.rec.notAnsweringMs = kLimitMs;
            push.rec.setSyncFunction(core::syncDescriptor, disk.progressFunction());
            push.prompter.answerText(stick + "/KEPT.lif.raw.bin");
            ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
            ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
            // The save's copy is written and its sync waits; once the operator is told, the disk
            // takes nothing more.
            push.ui.onBusy = [&] { disk.hold(IoCall::Sync | IoCall::Rename); };
            push.prompter.onInfo = [&](const std::string& text) {
                if (text.find("is not answering") != std::string::npos) disk.hold();
            };
            push.rec.RequestStop();
            ASSERT_TRUE(push.rec.waitForEnd());
            ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
            ASSERT_TRUE(std::filesystem::exists(stick + "/KEPT.lif.raw.bin"));
            EXPECT_TRUE(std::filesystem::exists(named + ".temp"));
            if (answersWhileRunning) {
                disk.answer();
            } else {
                // The process ends: nothing it had handed to the disk lands.
                disk.fail(EIO);
            }
            EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
            EXPECT_TRUE(io::waitUntil([&] { return core::diskWorkOut() == 0; }, 30000));
        }
        if (answersWhileRunning) {
            // Once the disk answers, the stream goes, and the save left to it, abandoned once the
            // log was saved elsewhere, puts no second copy at the name: nothing of the push is left.
            EXPECT_FALSE(std::filesystem::exists(named + ".temp")) << joined(namesIn(field));
            EXPECT_FALSE(std::filesystem::exists(named + ".part")) << joined(namesIn(field));
            EXPECT_FALSE(std::filesystem::exists(named)) << joined(namesIn(field));
            EXPECT_EQ(joined(namesIn(field)), "");
            Rig::Readback back;
            ASSERT_TRUE(back.load(stick + "/KEPT.lif.raw.bin")) << back.ctx.lastError;
            EXPECT_EQ(back.data.DataPoints() + 1, r.hub.arrays.gDataIndex);
        } else {
            EXPECT_TRUE(std::filesystem::exists(named + ".temp")) << joined(namesIn(field));
            EXPECT_TRUE(std::filesystem::exists(named + ".part")) << joined(namesIn(field));
        }
        const std::string catalogue = textOf(modFileIO::LogCatalogPath(r.hub.cData().RYN_Unit(), core::localNow(), false));
        const auto entry = catalogue.find("[KEPT]");
        ASSERT_NE(entry, std::string::npos) << catalogue;
        const auto folderKey = catalogue.find("Folder=", entry);
        ASSERT_NE(folderKey, std::string::npos) << catalogue;
        EXPECT_EQ(catalogue.substr(folderKey, catalogue.find("\r\n", folderKey) - folderKey), "Folder=" + stick);

        // The next start and push of that name, on a disk that answers.
        {
            Rig again;
            recordtest::OwnStreamPush<EndUi> next(again, named);
            ASSERT_TRUE(next.rec.RecordLog_Start()) << next.prompter.lastMessage();
            ASSERT_TRUE(io::waitUntil([&] { return next.ui.stored >= 2; }, 30000)) << joined(next.prompter.messages());
            next.rec.RequestStop();
            ASSERT_TRUE(next.rec.waitForEnd());
            EXPECT_TRUE(next.rec.lastWriteOk()) << next.prompter.lastMessage();
            EXPECT_FALSE(anyHas(next.prompter.messages(), "interrupted push")) << next.prompter.lastMessage();
        }
        EXPECT_EQ(namesIn(field), (std::vector<std::string>{"KEPT.lif.dat.txt", "KEPT.lif.raw.bin"}));
        EXPECT_EQ(joined(namesIn(std::string(std::getenv("RYN_DATA_ROOT")) + "/log/saved-elsewhere")), "");
    }
}

// The bytes of a file; writes them back where the test puts them.
void putBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An HD push whose disk stops at the end saves its log in another folder and notes where (data
// root); the program ends before that disk answers, so its record stream stays beside the first
// name with the copy the left save had made. At the next HD push of the name the stream goes,
// unannounced, only while the saved log is there and holds every record of it; anything else (a
// record the saved log lacks or holds otherwise, a saved log gone or a link in its place) is kept
// as an interrupted push, as it always was.
TEST(RecordDeadDiskEnd, TheHdStreamOfALogSavedElsewhereGoesAtTheNextPushOnlyWhenTheLogHoldsItAll) {
    Rig r(false);
    const std::string field = r.dir.file("field");
    const std::string stick = r.dir.file("stick");
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(stick);
    const std::string named = field + "/HDNOTE.lif.raw.bin";
    const std::string saved = stick + "/HDNOTE.lif.raw.bin";
    const std::string stream = modFileIO::HDStreamPath(named);
    const std::string notes = std::string(std::getenv("RYN_DATA_ROOT")) + "/log/saved-elsewhere";
    std::string streamBytes, partBytes, savedBytes, noteName, noteBytes;
    {
        sim::HdSim board;
        recordtest::useBoard(r, board, 10);
        HeldIo disk(field);
        recordtest::OwnStreamPush<EndUi> push(r, named);
        push.rec.notAnsweringMs = kLimitMs;
        push.rec.setSyncFunction(core::syncDescriptor, disk.progressFunction());
        push.prompter.answerText(saved);
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        push.ui.onBusy = [&] { disk.hold(IoCall::Sync | IoCall::Rename); };
        push.prompter.onInfo = [&](const std::string& text) {
            if (text.find("is not answering") != std::string::npos) disk.hold();
        };
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd(120000));
        ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        // The program ends: nothing it had handed to that disk lands.
        disk.fail(EIO);
        EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
        EXPECT_TRUE(io::waitUntil([&] { return core::diskWorkOut() == 0; }, 30000));
        EXPECT_TRUE(io::waitUntil([&] { return push.files.writer->pending() == 0; }, 30000));
    }
    streamBytes = textOf(stream);
    partBytes = textOf(named + ".part");
    savedBytes = textOf(saved);
    ASSERT_GT(streamBytes.size(), 4u) << joined(namesIn(field));
    ASSERT_FALSE(partBytes.empty()) << joined(namesIn(field));
    ASSERT_FALSE(savedBytes.empty());
    // The note names the stream and the saved log.
    for (const std::string& name : namesIn(notes))
        if (name.starts_with("hd-") && textOf(notes + "/" + name).find("stream=" + stream + "\n") != std::string::npos)
            noteName = name;
    ASSERT_FALSE(noteName.empty()) << joined(namesIn(notes));
    noteBytes = textOf(notes + "/" + noteName);
    EXPECT_EQ(noteBytes, "stream=" + stream + "\nsaved=" + saved + "\n");

    const std::int64_t recordBytes = 4 * logfiles::hdFieldCount(logfiles::readInt32LE(
                                             reinterpret_cast<const unsigned char*>(streamBytes.data())));
    ASSERT_GT(recordBytes, 0);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool dropped;
    };
    const Case cases[] = {
        {"the stream of the saved log", [] {}, true},
        {"a record the saved log lacks",
         [&] {
             std::string more = streamBytes + std::string(static_cast<size_t>(recordBytes), '\x11');
             putBytes(stream, more);
         },
         false},
        {"a record the saved log holds otherwise",
         [&] {
             std::string other = streamBytes;
             other[4 + static_cast<size_t>(recordBytes) + 1] ^= 0x40;
             putBytes(stream, other);
         },
         false},
        {"another header word",
         [&] {
             std::string other = streamBytes;
             other[0] ^= 0x01;
             putBytes(stream, other);
         },
         false},
        {"the saved log gone", [&] { std::filesystem::remove(saved); }, false},
        {"a link at the saved log's name",
         [&] {
             putBytes(stick + "/elsewhere.lif.raw.bin", savedBytes);
             std::filesystem::remove(saved);
             std::filesystem::create_symlink(stick + "/elsewhere.lif.raw.bin", saved);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What the dead disk kept, as the earlier program left it.
        std::filesystem::remove_all(field);
        std::filesystem::remove_all(stick);
        std::filesystem::create_directories(field);
        std::filesystem::create_directories(stick);
        putBytes(stream, streamBytes);
        putBytes(named + ".part", partBytes);
        putBytes(saved, savedBytes);
        putBytes(notes + "/" + noteName, noteBytes);
        c.change();
        const std::string kept = textOf(stream);

        Rig again(false);
        sim::HdSim board;
        recordtest::useBoard(again, board, 10);
        {
            recordtest::OwnStreamPush<EndUi> next(again, named);
            ASSERT_TRUE(next.rec.RecordLog_Start()) << next.prompter.lastMessage();
            ASSERT_TRUE(io::waitUntil([&] { return next.ui.stored >= 2; }, 30000)) << joined(next.prompter.messages());
            next.rec.RequestStop();
            ASSERT_TRUE(next.rec.waitForEnd());
            EXPECT_TRUE(next.rec.lastWriteOk()) << next.prompter.lastMessage();
            EXPECT_EQ(anyHas(next.prompter.messages(), "interrupted push"), !c.dropped) << next.prompter.lastMessage();
        }
        const std::string aside = field + "/HDNOTE_Interrupted.lif.raw.hd";
        if (c.dropped) {
            EXPECT_EQ(namesIn(field), (std::vector<std::string>{"HDNOTE.lif.dat.txt", "HDNOTE.lif.raw.bin"}));
        } else {
            // Kept whole where Temp File Recovery takes it, with the copy of its end.
            EXPECT_EQ(namesIn(field),
                      (std::vector<std::string>{"HDNOTE.lif.dat.txt", "HDNOTE.lif.raw.bin",
                                                "HDNOTE_Interrupted.lif.raw.bin.part", "HDNOTE_Interrupted.lif.raw.hd"}));
            EXPECT_EQ(textOf(aside), kept);
        }
        // Either way the note is about no file any more.
        EXPECT_FALSE(std::filesystem::exists(notes + "/" + noteName));
    }
}

// The data root's log folder stops answering at the end of a push: the end waits for the catalogue
// entry no longer than the limit, the operator is told the entry is not written and the log is
// saved, and the window thread asks that folder nothing. The entry left to the disk, told as not
// written, is not put there late once the disk answers; the next entry is written whole.
TEST(RecordDeadDiskEnd, ACatalogueFolderThatDoesNotAnswerHoldsNoEnd) {
    Rig r;
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    const std::string catalogues = std::string(std::getenv("RYN_DATA_ROOT")) + "/log";
    std::filesystem::create_directories(catalogues);
    const std::string named = field + "/CATDEAD.lif.raw.bin";
    const auto everyCall = testsupport::IoCalls::all() | testsupport::IoCalls::reads();
    // The data root is the test program's: what other tests left there is theirs.
    const std::vector<std::string> before = namesIn(catalogues);
    HeldIo disk(catalogues);
    recordtest::OwnStreamPush<EndUi> push(r, named);
    push.rec.notAnsweringMs = kLimitMs;
    push.rec.setSyncFunction(core::syncDescriptor, disk.progressFunction());
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
    const auto windowThread = std::this_thread::get_id();
    push.ui.onBusy = [&] { disk.hold(everyCall); };
    push.rec.RequestStop();
    ASSERT_TRUE(push.rec.waitForEnd());
    EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    const std::string catalogue =
        modFileIO::LogCatalogPath(r.hub.cData().RYN_Unit(), core::localNow(), false);
    const std::string told = "The log catalogue entry could not be written:\r\n" + catalogue +
                             "\r\nthe disk of the folder " + catalogues +
                             " is not answering\r\nThe log itself is saved.";
    const auto messages = push.prompter.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), told), 1)
        << joined(messages);
    for (const auto& call : disk.callsOn(windowThread, everyCall))
        ADD_FAILURE() << "the window thread called " << call.function << " on " << call.path;
    EXPECT_GT(disk.heldNow(), 0);  // the entry's work still waits there
    Rig::Readback back;
    ASSERT_TRUE(back.load(named)) << back.ctx.lastError;
    EXPECT_EQ(back.data.DataPoints() + 1, r.hub.arrays.gDataIndex);

    disk.answer(everyCall);
    EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
    EXPECT_TRUE(io::waitUntil([&] { return core::diskWorkOut() == 0; }, 30000));
    EXPECT_EQ(textOf(catalogue).find("[CATDEAD]"), std::string::npos) << textOf(catalogue);
    for (const std::string& name : namesIn(catalogues)) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            EXPECT_EQ(catalogues + "/" + name, catalogue) << "left in the catalogue folder";
        }
    }

    // The next entry, the folder answering again: written whole.
    push.prompter.clear();
    modFileIO::WriteLogCatalog_LIF(push.files);
    EXPECT_TRUE(push.prompter.messages().empty()) << push.prompter.lastMessage();
    const core::IniDocument doc(textOf(catalogue));
    EXPECT_EQ(doc.keyNames("CATDEAD"),
              (std::vector<std::string>{"Time_Start", "Site", "Client", "Mode", "Emulate",
                                        "Signal_MaxValue", "Signal_MaxDepth_Ft", "Signal_MaxDepth_M",
                                        "Depth_Max_Ft", "Depth_Max_M", "RE_Area", "Background_Area",
                                        "Latitude", "Longitude", "CoordSystem", "Data_Points", "Folder"}));
    EXPECT_EQ(doc.value("CATDEAD", "Data_Points"), std::to_string(back.data.DataPoints()));
    EXPECT_EQ(doc.value("CATDEAD", "Folder"), field);
}

}  // namespace
