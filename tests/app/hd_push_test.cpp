// An HD-board push through the program, its data stream changed from "HD Control" while it
// records, whose log cannot be written under its name and is saved in another folder: the log
// holds the push's own records (from the stream it wrote), whatever file of the new name's stream
// lies there, and the push's stream goes only once the log holding its records is on disk.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/control_panel/frm_hd.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "logfiles/file_io.h"
#include "logfiles/raw_log_file.h"
#include "sim/hd_sim.h"
#include "support/absent_port.h"

namespace {

using apptest::MainRig;
using apptest::runUntil;

// The data-stream word the board was last told ("SetDS n"), as the board streams its records.
std::int32_t boardWord(const sim::HdSim& board) {
    const auto& c = board.commands();
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        if (it->starts_with("SetDS ")) return std::stoi(it->substr(6));
    return 1439;
}

// The HD block of a raw log: the header word and records after its text part.
logfiles::HdRecords logBlock(const std::string& path) {
    logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
    const auto textEnd = logfiles::findTextEnd(file);
    file.close();
    return textEnd ? logfiles::readHdRecords(path, *textEnd) : logfiles::HdRecords{};
}

struct HdPush : MainRig {
    sim::HdSim board;
    QTemporaryDir folder;
    std::string dir = folder.path().toStdString();

    HdPush() : MainRig({"/H"}) {
        ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
        instruments::declareHdControls(ryn.settings);
        ryn.settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
        const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
        for (int i = 0; i < 4; ++i)
            ryn.settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
        ryn.MyLoad("", false);
        settle();
        // Record n: integrators n+1 .. 4(n+1), in the layout the board was last told.
        board.recordAt = [this](int n) {
            sim::HdSim::Record rec;
            rec.time = n * 1000;
            for (int k = 0; k < 4; ++k) rec.integrator[static_cast<std::size_t>(k)] = (k + 1) * (n + 1) * 10000;
            rec.analog = {2048, 0, 1000, 0};
            return sim::HdSim::encodeRecord(boardWord(board), true, rec);
        };
        board.streamIntervalMs = 10;
        prompter.setDefaultBool(true);
    }
    bool ready() {
        if (!ryn.hub().cHD().Init()) return false;
        ryn.hub().cWave().HD(true);  // as the board's reference left it
        ryn.hub().cDepth().Init_Emulate(false);
        ryn.hub().MyTimer(0).setInterval(100);  // a depth step each 100 ms rather than each second
        ryn.hub().cDepth().Emulate_Play();
        ryn.recorder().gFirstPushDone = true;
        ryn.recorder().gREFresh = true;
        return true;
    }
    std::int64_t points() { return ryn.hub().arrays.gDataIndex; }
};

// A stream file of an earlier log: 50 records of another layout, every value 7777.
void writeStaleStream(const std::string& path) {
    logfiles::HdStreamWriter w;
    ASSERT_TRUE(w.open(path, 31));  // time and the four integrators, no stat words
    std::vector<float> values(static_cast<std::size_t>(50 * logfiles::hdFieldCount(31)), 7777.0f);
    ASSERT_TRUE(w.append(values.data(), values.size()));
    ASSERT_TRUE(w.close());
}

TEST(HdPush, DataStreamChangedMidPushAndSavedElsewhereKeepsItsOwnRecords) {
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "a stale stream at the new name" : "nothing at the new name");
        HdPush p;
        ASSERT_TRUE(p.ready());
        const std::string path = p.dir + "/PUSH1.lif.raw.bin";
        const std::string elsewhere = p.dir + "/other/PUSH1.lif.raw.bin";
        std::filesystem::create_directories(p.dir + "/other");
        if (stale) writeStaleStream(modFileIO::HDStreamPath(elsewhere));

        p.prompter.answerText(path);
        ASSERT_TRUE(p.ryn.recorder().RecordLog_Start()) << p.prompter.lastMessage();
        ASSERT_TRUE(runUntil([&] { return p.points() >= 3; }));
        const std::string own = p.ryn.files().gHDPath;
        ASSERT_EQ(own, modFileIO::HDStreamPath(path));

        // "Analog 3" off and "Set DS", from the window the "HD" button shows.
        app::frmHD& hd = p.ryn.hdWindow();
        p.ryn.tab().cmdCommHD_Click();
        ASSERT_TRUE(hd.isVisible());
        hd.chkDS(10)->click();
        hd.cmdDS_Set()->click();
        ASSERT_TRUE(runUntil([&] { return p.ryn.hub().cHD().DataStream() == 415; }));
        const std::int64_t changedAt = p.points();
        ASSERT_TRUE(runUntil([&] { return p.points() >= changedAt + 3; }));
        // What the push's stream holds by now: its start, whatever the end adds.
        const logfiles::HdRecords early = logfiles::readHdRecords(own, 0);
        ASSERT_EQ(early.status, logfiles::HdRecords::Status::Ok);

        // The log cannot take its name (a folder stands there): the operator names the other folder.
        std::filesystem::create_directories(path);
        p.prompter.answerText(elsewhere);
        p.ryn.recorder().RequestStop();
        ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
        ASSERT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();

        const logfiles::HdRecords saved = logBlock(elsewhere);
        ASSERT_EQ(saved.status, logfiles::HdRecords::Status::Ok);
        EXPECT_EQ(saved.header, early.header);
        EXPECT_EQ(saved.fields, early.fields);
        ASSERT_GE(saved.records, early.records);
        const std::vector<float> start(saved.values.begin(),
                                       saved.values.begin() + static_cast<std::ptrdiff_t>(early.values.size()));
        EXPECT_EQ(start, early.values) << "the log does not begin with the push's own records";
        for (float v : saved.values) ASSERT_NE(v, 7777.0f) << "a record of the earlier log's stream";
        // The push's stream went with the log saved; an earlier log's stream is not the push's to remove.
        EXPECT_FALSE(std::filesystem::exists(own));
        EXPECT_EQ(std::filesystem::exists(modFileIO::HDStreamPath(elsewhere)), stale);
        if (stale) {
            EXPECT_EQ(logfiles::readHdRecords(modFileIO::HDStreamPath(elsewhere), 0).records, 50);
        }
        EXPECT_TRUE(p.ryn.files().gHDPath.empty()) << "the push's stream outlives the push";
    }
}

}  // namespace
