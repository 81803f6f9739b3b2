// Opening a first-generation ".fvd" log through the ordinary loader of the
// application: it becomes the open log and nothing is written beside it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "logfiles/log_open.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each "\r\n" as given, where text mode on Windows would write "\r\r\n". The
// stream closes on return, so the file is complete before the loader opens it.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A number of the old files: "." and six decimals.
std::string decimal(double v) { return core::formatNumber(v, "0.000000"); }

TEST(FvdOpen, LoaderShowsAnFvdLogAndWritesNothing) {
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));
    ryn.applyStartSwitches();

    QTemporaryDir dir;
    const fs::path base = fs::path(dir.path().toStdString()) / "OLD";
    std::string fvd = "header\r\n", pst;
    // Four rows, each a first value rising by 0.2 and then 150 samples. Samples 0 to 20 are zero;
    // sample 21 is 0.02 / 2 = 0.01, and the rest fall away from there.
    for (int i = 0; i < 4; ++i) {
        fvd += decimal(0.2 * i);
        for (int j = 0; j < 150; ++j) fvd += " " + decimal(j > 20 ? 0.02 / (j - 19) : 0.0);
        fvd += "\r\n";
    }
    // The same shape at 2.5 times the height: sample 21 is 0.05 / 2 = 0.025.
    for (int j = 0; j < 150; ++j) pst += "0 " + decimal(j > 20 ? 0.05 / (j - 19) : 0.0) + "\r\n";
    spit(base.string() + ".FVD", fvd);
    spit(base.string() + ".PID", "1\r\n2\r\n3\r\n4\r\n[10:20:30]\r\n[2006-05-04]\r\n");
    spit(base.string() + ".PST", pst);

    std::string path = base.string() + ".FVD", exportPath;
    bool quiet = false, plan = false;
    modFileIO::LoadRawLog(ryn.files(), ryn.openServices(), path, quiet, exportPath, plan);
    // Both counts are the highest index, not the number of items: 4 rows give 3 and 150 samples
    // give 149.
    EXPECT_EQ(ryn.files().data.DataPoints(), 3);
    EXPECT_EQ(ryn.files().data.WavePoints(), 149);
    EXPECT_EQ(ryn.files().data.File_Title(), "OLD.lif.raw.bin");
    int files = 0;
    for (const auto& e : fs::directory_iterator(base.parent_path())) files += e.is_regular_file() ? 1 : 0;
    // Just the three inputs written above, although the title now names a ".lif.raw.bin" file.
    EXPECT_EQ(files, 3);
}

}  // namespace
