/*
 * Runs utilities::Batch_JpgPdf without a screen on small generated logs and checks the result
 * three ways: the outcome it returns, the questions and messages the scripted prompter recorded,
 * and the files left on disk. A Rig owns the temporary folder, the session, a real output
 * dispatcher and the callbacks the batch reports to. A test queues the prompter's answers first,
 * since the batch asks while it runs, then sets the options and calls Rig::batch(). PDFs are
 * judged by the command line tools qpdf and pdftoppm rather than by the code that wrote them. The
 * naming functions are tested first, on their own and without a Rig.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/batch_pages.h"

namespace {

namespace fs = std::filesystem;
using utilities::BatchMode;
using utilities::BatchOptions;
using utilities::BatchScales;

using testsupport::run;

// The scale names are built from three switches: a fixed depth wins over a fixed elevation, and a
// scale that is not fixed reads "auto". The tag goes into a file name, the longer form names a
// subfolder.
TEST(BatchPages, NameTable) {
    struct Case {
        bool depth, elevation, signal;
        const char* tag;
        const char* folder;
    } cases[] = {
        {true, false, true, "_D0-20_S0-100", "Depth 0-20 Signal 0-100"},
        {true, true, false, "_D0-20_Sauto", "Depth 0-20 Signal auto"},  // depth before elevation
        {false, true, true, "_E850-800_S0-100", "Elev 850-800 Signal 0-100"},
        {false, true, false, "_E850-800_Sauto", "Elev 850-800 Signal auto"},
        {false, false, true, "_Dauto_S0-100", "Depth auto Signal 0-100"},
        {false, false, false, "_Dauto_Sauto", "Depth auto Signal auto"},
    };
    for (const auto& k : cases) {
        // The strings go in as pairs in the order depth, signal, elevation, unlike the switches,
        // which run depth, elevation, signal. The expected names show it: 0-20, 0-100, 850-800.
        BatchScales s{k.depth, k.elevation, k.signal, "0", "20", "0", "100", "850", "800"};
        EXPECT_EQ(utilities::BatchScaleTag(s), k.tag);
        EXPECT_EQ(utilities::BatchSubfolderName(s), k.folder);
    }
    // The control panel's settings; the signal scale is not fixed in colour mode.
    core::Settings settings;
    // Index 0 fixes the depth and index 1 the signal: setting index 0 to "2" further down turns
    // only the depth to auto.
    for (int i : {0, 1}) settings.setText("Tab", "chkManualScaleLog", i, "1");
    settings.setText("Tab", "txtDepthMin", "0");
    settings.setText("Tab", "txtDepthMax", "20");
    settings.setText("Tab", "txtSignalMin", "0");
    settings.setText("Tab", "txtSignalMax", "100");
    EXPECT_EQ(utilities::BatchScaleTag(utilities::BatchScalesFrom(settings, false)), "_D0-20_S0-100");
    EXPECT_EQ(utilities::BatchScaleTag(utilities::BatchScalesFrom(settings, true)), "_D0-20_Sauto");
    EXPECT_EQ(utilities::BatchSubfolderName(utilities::BatchScalesFrom(settings, true)), "Depth 0-20 Signal auto");
    settings.setText("Tab", "chkManualScaleLog", 0, "2");  // only 1 counts as ticked
    EXPECT_EQ(utilities::BatchScaleTag(utilities::BatchScalesFrom(settings, false)), "_Dauto_S0-100");

    BatchOptions o;
    // The whole ending ".lif.raw.bin" is dropped, not just ".bin", and the caller adds the page's
    // own ending to this base.
    EXPECT_EQ(utilities::BatchOutputBase("/site/ZN01.lif.raw.bin", o, {}), "/site/ZN01_Dauto_Sauto");
    o.bare = true;
    EXPECT_EQ(utilities::BatchOutputBase("/site/ZN01.lif.raw.bin", o, {}), "/site/ZN01_Dauto_Sauto_Bare");
    o.bare = false;
    o.subfolder = true;
    // With a subfolder the folder's name carries the scales, so the file keeps only "ZN01", and
    // the folder passed in replaces the log's own (/other).
    EXPECT_EQ(utilities::BatchOutputBase("/other/ZN01.lif.raw.bin", o, "/site/Depth auto Signal auto"),
              "/site/Depth auto Signal auto/ZN01");
}

// Three generated logs, the program's current log and its page output, all headless.
struct Rig {
    testsupport::TempDir dir;
    utiltest::Session session;
    display::DrawLayer layer{&session.settings};
    display::LogPlotState plotState;
    output::page::LogPageExtras extras;
    std::unique_ptr<output::OutputDispatcher> out;
    std::vector<std::string> logs;
    std::vector<std::pair<int, std::string>> charts;
    bool classify = false;
    std::vector<std::string> progress;
    // Must stay below the members make() uses: members are initialised in the order they are
    // declared, and make() runs here, reading session, layer, plotState and extras and filling
    // out. Declared above out, it would store into a pointer not yet constructed.
    utilities::BatchPageServices services{session.log, *make(), session.prompter, {}, {}, {}, {}};

    output::OutputDispatcher* make() {
        extras.programFolder = RYN_PROGRAM_DATA_DIR;
        output::OutputContext c(session.data, session.arrays, session.modes, session.settings, session.prompter,
                                layer, plotState, extras);
        c.wave = &session.wave;
        c.programDataFolder = RYN_PROGRAM_DATA_DIR;
        // Captures this, as the callbacks set in the constructor do, so a Rig has to stay where it
        // was built.
        c.loadRawLog = [this](const std::string& path) { return session.log.load(path, true, dir.file("dat"), true); };
        out = std::make_unique<output::OutputDispatcher>(c);
        return out.get();
    }

    Rig() {
        for (const char* name : {"ZN01", "ZN02", "ZN03"}) {
            logs.push_back(dir.file(std::string(name) + ".lif.raw.bin"));
            utiltest::writeLog(logs.back(), utiltest::LogSpec{}.pts(41).by(0.25f));
        }
        // Reads the flag when the batch asks, so a test can set classify after the Rig is built.
        services.classificationEnabled = [this] { return classify; };
        // Records every chart asked for. Index 9 is what the single PDF uses, which needs a real
        // picture at the path to put on a page; for any other index nothing is written and success
        // is reported.
        services.classificationPrint = [this](int index, const std::string& path) {
            charts.emplace_back(index, path);
            if (index != 9) return true;
            // A small picture stands in for the chart.
            std::string jpg = path;
            return out->JPG_Save(jpg, true, 0, 0, false, false);
        };
        services.progress = [this](int i, int n) { progress.push_back(std::to_string(i) + "/" + std::to_string(n)); };
    }

    utilities::BatchOutcome batch(const std::vector<std::string>& list, const BatchOptions& o) {
        return utilities::Batch_JpgPdf(list, o, services);
    }
};

// Looks for qpdf's own closing sentence in its output, so a file that is absent or damaged gives
// false. The path stands in single quotes for the shell and must not contain one itself.
bool readablePdf(const std::string& pdf) {
    return run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors") != std::string::npos;
}

// Counts pages by drawing them, one PNG a page; 10 dots per inch is enough, as nobody looks at the
// pictures. The folder must exist and hold no page*.png from an earlier call, because those would
// be counted too.
int renderedPages(const std::string& pdf, const std::string& folder) {
    const std::string prefix = folder + "/page";
    run("pdftoppm -r 10 -png '" + pdf + "' '" + prefix + "' 2>&1");
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("page", 0) == 0 && e.path().extension() == ".png") ++n;
    return n;
}

// The outline as "title(kid,kid)".
std::string outline(const std::string& pdf) {
    // Error output is not merged in here as it is in the other helpers: a warning among the JSON
    // would make it unparsable. A document without an outline, or one that does not parse, gives
    // "".
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(run("qpdf --json '" + pdf + "'")));
    // A std::function rather than auto, because the lambda calls itself for the kids of an entry.
    std::function<std::string(const QJsonArray&)> walk = [&](const QJsonArray& items) {
        std::string s;
        for (const auto& v : items) {
            const auto o = v.toObject();
            if (!s.empty()) s += ",";
            s += o["title"].toString().toStdString();
            const auto kids = o["kids"].toArray();
            if (!kids.isEmpty()) s += "(" + walk(kids) + ")";
        }
        return s;
    };
    return walk(doc.object()["outlines"].toArray());
}

// A file already at the chosen name is replaced by the group PDF, which gets one page and one
// bookmark for each log, the bookmarks under a common "DATA" entry.
TEST(BatchPages, SinglePdfOfThreeLogs) {
    Rig rig;
    const std::string group = rig.dir.file("20261214 Group.pdf");
    utiltest::spit(group, "an older group");
    rig.session.prompter.answerText(group);
    BatchOptions o;
    o.mode = BatchMode::SinglePdf;
    o.date = "20261214";
    const auto r = rig.batch(rig.logs, o);
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(r.written, std::vector<std::string>{group});
    // The name offered is the date and "Group" in the logs' folder, without an ending.
    EXPECT_EQ(rig.session.prompter.records().front().initial, rig.dir.file("20261214 Group"));
    EXPECT_TRUE(readablePdf(group));
    fs::create_directories(rig.dir.path() / "png");
    EXPECT_EQ(renderedPages(group, rig.dir.file("png")), 3);
    EXPECT_EQ(outline(group), "DATA(ZN01,ZN02,ZN03)");
    EXPECT_FALSE(fs::exists(rig.dir.file("temppdf.jpg")));
    EXPECT_EQ(rig.progress, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_TRUE(rig.charts.empty());
}

// The charts go into a second PDF named after the first, G.pdf giving G.cls.pdf, with a page for
// each log.
TEST(BatchPages, SinglePdfWithChartsAndNoBookmarks) {
    Rig rig;
    rig.classify = true;
    const std::string group = rig.dir.file("G.pdf");
    rig.session.prompter.answerText(group);
    BatchOptions o;
    o.mode = BatchMode::SinglePdf;
    o.bookmarks = false;
    rig.batch(rig.logs, o);
    EXPECT_TRUE(readablePdf(group));
    EXPECT_EQ(outline(group), "");
    const std::string cls = rig.dir.file("G.cls.pdf");
    EXPECT_TRUE(readablePdf(cls));
    fs::create_directories(rig.dir.path() / "png");
    EXPECT_EQ(renderedPages(cls, rig.dir.file("png")), 3);
    ASSERT_EQ(rig.charts.size(), 3u);
    // The chart is first drawn to a temporary JPG named after its log and beside it, which must be
    // gone once its page is in the PDF.
    EXPECT_EQ(rig.charts[1], (std::pair<int, std::string>{9, rig.dir.file("ZN02.lif.clstemp.jpg")}));
    EXPECT_FALSE(fs::exists(rig.dir.file("ZN02.lif.clstemp.jpg")));
}

// The colour log stands second of three, so the batch ends there: ZN01 is in the PDF, ZN03 is
// never reached, and the file must still be closed properly to be readable.
TEST(BatchPages, AColourLogLeavesAReadablePdfOfThePagesBefore) {
    Rig rig;
    const std::string group = rig.dir.file("G.pdf");
    rig.session.prompter.answerText(group);
    BatchOptions o;
    o.mode = BatchMode::SinglePdf;
    const std::string colour = rig.dir.file("C.clr.raw.bin");
    const auto r = rig.batch({rig.logs[0], colour, rig.logs[2]}, o);
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(rig.session.prompter.saw("Error, action cancelled. File: " + colour));
    ASSERT_TRUE(readablePdf(group));
    fs::create_directories(rig.dir.path() / "png");
    EXPECT_EQ(renderedPages(group, rig.dir.file("png")), 1);
    EXPECT_EQ(outline(group), "DATA(ZN01)");
}

// Both refusals come before the first log is opened, which the empty progress list shows.
TEST(BatchPages, CancelledNameOrLockedPdfMakesNothing) {
    Rig rig;
    BatchOptions o;
    o.mode = BatchMode::SinglePdf;
    rig.session.prompter.answerText(std::nullopt);
    auto r = rig.batch(rig.logs, o);
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(rig.progress.empty());  // no log was opened
    // The three logs the Rig wrote and nothing more.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.dir.path()), fs::directory_iterator{}), 3);

    // A group PDF that another program holds locked stays as it is.
    const std::string group = rig.dir.file("G.pdf");
    utiltest::spit(group, "held");
    // flock belongs to the open file, not to the process, so a second open of the same path in
    // this process meets the lock just as another program would. Closing the descriptor releases
    // it.
    const int fd = ::open(group.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    rig.session.prompter.answerText(group);
    r = rig.batch(rig.logs, o);
    ::close(fd);
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(rig.session.prompter.saw(output::kPdfLockedMessage));
    EXPECT_EQ(utiltest::slurp(group), "held");
    EXPECT_TRUE(rig.progress.empty());
}

// The mode is left at its default, which writes one JPG for each log. The missing log is in the
// middle to show that the one after it is still written.
TEST(BatchPages, BatchJpgSkipsALogThatDidNotOpen) {
    Rig rig;
    const std::string gone = rig.dir.file("GONE.lif.raw.bin");
    BatchOptions o;
    o.bare = true;
    const auto r = rig.batch({rig.logs[0], gone, rig.logs[1]}, o);
    EXPECT_EQ(r.written, (std::vector<std::string>{rig.dir.file("ZN01_Dauto_Sauto_Bare.lif.jpg"),
                                                   rig.dir.file("ZN02_Dauto_Sauto_Bare.lif.jpg")}));
    for (const auto& f : r.written) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_FALSE(fs::exists(rig.dir.file("GONE_Dauto_Sauto_Bare.lif.jpg")));
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_NE(rig.session.prompter.lastMessage().find(gone), std::string::npos);
}

// One subfolder serves the whole batch and lies beside the first log: ZN09 comes from "other" but
// its PDF lands next to that of ZN01.
TEST(BatchPages, BatchPdfInOneSubfolderWithFullPages) {
    Rig rig;
    fs::create_directories(rig.dir.path() / "other");
    const std::string elsewhere = rig.dir.file("other/ZN09.lif.raw.bin");
    utiltest::writeLog(elsewhere);
    rig.classify = true;
    BatchOptions o;
    o.mode = BatchMode::BatchPdf;
    o.subfolder = true;
    o.bare = true;  // never bare in the PDF modes
    o.scales.depthFixed = true;
    o.scales.depthMin = "0";
    o.scales.depthMax = "20";
    const auto r = rig.batch({rig.logs[0], elsewhere}, o);
    const std::string folder = rig.dir.file("Depth 0-20 Signal auto");
    EXPECT_EQ(r.written, (std::vector<std::string>{folder + "/ZN01.lif.pdf", folder + "/ZN09.lif.pdf"}));
    for (const auto& f : r.written) EXPECT_TRUE(readablePdf(f)) << f;
    // Outside the single PDF each chart is written beside its log.
    EXPECT_EQ(rig.charts, (std::vector<std::pair<int, std::string>>{{0, rig.logs[0]}, {0, elsewhere}}));
}

// Here the logs go to the dispatcher as one list and make a single picture, so no progress is
// reported log by log.
TEST(BatchPages, SingleJpgOfBarePlots) {
    Rig rig;
    // The folder that loadRawLog in Rig::make() passes to the log.
    fs::create_directories(rig.dir.path() / "dat");
    const std::string jpg = rig.dir.file("three.jpg");
    rig.session.prompter.answerText(jpg);
    BatchOptions o;
    o.mode = BatchMode::SingleJpg;
    rig.batch(rig.logs, o);
    EXPECT_EQ(rig.out->gButterflyFiles, rig.logs);
    EXPECT_EQ(rig.out->gButterflyNames, (std::vector<std::string>{"ZN01", "ZN02", "ZN03"}));
    EXPECT_TRUE(fs::exists(jpg));
    EXPECT_TRUE(rig.progress.empty());
}

// Files the disk takes no more of from a given log on (a file size limit stands in for the
// full disk: every write past it fails as a write to a full disk does, with the system's reason).
struct DiskFillsAt {
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
    bool on = false;
    void fill() {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Ignored before the limit is lowered: by default SIGXFSZ ends the process, whereas
        // ignored it lets the write fail with EFBIG.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered; with the hard limit untouched, restore() may raise it
        // again without special rights. The first 2000 bytes of a file still get through, so a
        // page fails partway.
        small.rlim_cur = 2000;  // far below any page
        on = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Lifts the limit before giving the signal its old handler back, so no write can meet the
    // limit with the default action in force. A second call does nothing, which lets the
    // destructor follow an explicit restore().
    void restore() {
        if (!on) return;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        on = false;
    }
    ~DiskFillsAt() { restore(); }
};

// The disk fills after the first page: one question with the page's file and the reason,
// the user goes on or stops, and the closing list names every page not written. The first
// page stays, no partial page or temporary file is left, the logs are as they were.
TEST(BatchPages, AFullDiskIsSaidOnceWithTheFileAndTheChoiceToStop) {
    struct Case {
        const char* what;
        BatchMode mode;
        bool stop;
    };
    const std::vector<Case> cases = {
        {"batch JPG, going on", BatchMode::BatchJpg, false}, {"batch JPG, stopped", BatchMode::BatchJpg, true},
        {"batch PDF, going on", BatchMode::BatchPdf, false}, {"single PDF, stopped", BatchMode::SinglePdf, true}};
    // The system's text for the error a write past the limit gives; questions and reasons are
    // searched for it.
    const std::string full = std::strerror(EFBIG);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        std::vector<std::string> logBytes;
        for (const auto& l : rig.logs) logBytes.push_back(utiltest::slurp(l));
        // Taken before the batch and sorted, as a directory is listed in no fixed order.
        const auto before = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(rig.dir.path())) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        }();
        BatchOptions o;
        o.mode = c.mode;
        const std::string group = rig.dir.file("G.pdf");
        if (c.mode == BatchMode::SinglePdf) rig.session.prompter.answerText(group);
        // Yes to the question means stop.
        rig.session.prompter.answerBool(c.stop);
        // Declared after rig and so destroyed before it: the limit is lifted before the temporary
        // folder is cleared, also when an ASSERT leaves the test early.
        DiskFillsAt disk;
        rig.services.progress = [&](int i, int n) {
            rig.progress.push_back(std::to_string(i) + "/" + std::to_string(n));
            // Progress for a log is reported before its page is written, so filling the disk at 2
            // leaves page 1 whole and makes page 2 the first to fail.
            if (i == 2) disk.fill();
        };
        const auto r = rig.batch(rig.logs, o);
        // Lifted before the checks, since the limit holds for the whole process and is inherited
        // by the tools that run() starts.
        disk.restore();

        const std::string ending = c.mode == BatchMode::BatchPdf ? ".lif.pdf" : ".lif.jpg";
        // How the batch names a page to the user: its own file, or for the single PDF the group
        // file and the log, as in "G.pdf, page ZN02".
        auto page = [&](int i) {
            if (c.mode == BatchMode::SinglePdf) return group + ", page ZN0" + std::to_string(i);
            return rig.dir.file("ZN0" + std::to_string(i) + "_Dauto_Sauto" + ending);
        };
        // One question, naming the second page and the reason.
        std::vector<std::string> questions;
        for (const auto& rec : rig.session.prompter.records())
            if (rec.kind == core::ScriptedPrompter::Kind::YesNo) questions.push_back(rec.text);
        // One even when going on, where page 3 fails as well: the user is not asked again.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].rfind("The page could not be saved:\r\n" + page(2) + "\r\n", 0), 0u) << questions[0];
        EXPECT_NE(questions[0].find(full), std::string::npos) << questions[0];
        EXPECT_EQ(r.stopped, c.stop);
        // Every page not written, in order, with why.
        std::vector<std::string> notWritten;
        for (const auto& [p, why] : r.notWritten) notWritten.push_back(p);
        std::vector<std::string> expected = {page(2), page(3)};
        if (c.mode == BatchMode::SinglePdf) expected.push_back(group);  // the disk is still full at its end
        EXPECT_EQ(notWritten, expected);
        ASSERT_GE(r.notWritten.size(), 2u);
        EXPECT_NE(r.notWritten[0].second.find(full), std::string::npos) << r.notWritten[0].second;
        // Going on, page 3 was tried and has the disk's reason; stopped, it was never tried and
        // says so instead.
        EXPECT_EQ(r.notWritten[1].second.find(full) != std::string::npos, !c.stop) << r.notWritten[1].second;
        if (c.stop) {
            EXPECT_EQ(r.notWritten[1].second, "the batch was stopped");
        }
        const std::string closing = rig.session.prompter.lastMessage();
        EXPECT_EQ(closing.rfind("These pages were not written:", 0), 0u) << closing;
        for (const auto& p : expected) EXPECT_NE(closing.find("\r\n" + p + ": "), std::string::npos) << p;
        // Stopped at the second log, the third is never announced.
        EXPECT_EQ(rig.progress.size(), c.stop ? 2u : 3u);

        // What is on disk: the logs as they were, the first page whole, nothing else.
        for (size_t i = 0; i < rig.logs.size(); ++i) EXPECT_EQ(utiltest::slurp(rig.logs[i]), logBytes[i]);
        std::vector<std::string> after;
        for (const auto& e : fs::directory_iterator(rig.dir.path())) after.push_back(e.path().filename().string());
        std::sort(after.begin(), after.end());
        std::vector<std::string> want = before;
        // For the single PDF the folder must look as it did before: G.pdf could not be finished,
        // so not even its first page stays.
        if (c.mode != BatchMode::SinglePdf) {
            want.push_back("ZN01_Dauto_Sauto" + ending);
            std::sort(want.begin(), want.end());
            EXPECT_EQ(r.written, std::vector<std::string>{page(1)});
            if (c.mode == BatchMode::BatchPdf) {
                EXPECT_TRUE(readablePdf(page(1)));
            } else {
                EXPECT_FALSE(QImage(QString::fromStdString(page(1))).isNull());
            }
        }
        EXPECT_EQ(after, want);
        // Checked by itself, as the listing above covers only the Rig's folder.
        EXPECT_FALSE(fs::exists(output::temporaryJpgPath()));
    }
}

// The beep is the optional last argument, passed in so that it can be counted; the user is asked
// and told nothing.
TEST(BatchPages, AnEmptyListOnlyBeeps) {
    Rig rig;
    int beeps = 0;
    utilities::Batch_JpgPdf({}, BatchOptions{}, rig.services, [&] { ++beeps; });
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(rig.session.prompter.records().empty());
}

}  // namespace
