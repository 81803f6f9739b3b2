// The batch tabs of the file utilities window with content: the depth totals
// after a calculation, the page output with a list and its progress, the
// callout table's list, and the GPS import with a table loaded and applied.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <fstream>

#include "core/ini_file.h"
#include "core/scripted_prompter.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "render_logs.h"
#include "render_registry.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"

namespace {

using BatchRenderSession = utiltest::Session;

void spitText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

RYN_RENDER(batch_tools) {
    QTemporaryDir tmp;
    const std::string dir = tmp.path().toStdString();
    std::vector<std::string> logs;
    bool ok = true;
    for (const char* name : {"LIF_02", "LIF_08", "LIF_16"}) {
        logs.push_back(dir + "/" + name + ".lif.raw.bin");
        ok = render::writeExampleLog(logs.back(), 81 + 40 * static_cast<int>(logs.size())) && ok;
    }

    BatchRenderSession session;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    utilities::FileUtilitiesServices s;
    s.prompter = &prompter;
    s.desktop = &desktop;
    s.log = &session.log;
    utilities::frmFileUtilities w(s);
    w.show();
    auto shot = [&](int tab, const char* name) {
        w.selectTab(tab);
        return w.grab().save(QString("%1/%2.png").arg(folder, name), "PNG");
    };

    // Depth totals of the three logs, with the date summary in the help box.
    for (int i : {2, 3, 5}) {
        prompter.answerPaths(logs);
        w.cmdOutput_Multiple_Click(i);
    }
    {
        core::cInifile ini;  // a second start day
        ini.setPath(logs[1]);
        ini.setSection("INFO");
        ini.setKey("Time_Start");
        ini.setValue("4/22/2026 10:05:00 AM");
    }
    w.txtRefusalCutoff->setText("7");
    w.chkFootage_Date->setChecked(true);
    w.selectTab(3);
    w.cmdOutput_Click(3);
    ok = w.grab().save(QString("%1/batch_tools_footage.png").arg(folder), "PNG") && ok;

    // The page output while it runs (status and counter shown).
    w.optBatchOutput_Click(2);
    w.lblStatus[0]->show();
    w.lblStatus[1]->show();
    w.lblStatus[1]->setText("002/003");
    ok = shot(5, "batch_tools_pages") && ok;
    w.lblStatus[0]->hide();
    w.lblStatus[1]->hide();

    ok = shot(6, "batch_tools_callouts") && ok;

    // The GPS import: a table loaded for review and applied.
    spitText(dir + "/survey.txt",
             "File\tEasting\tNorthing\tElev\r\n"
             "LIF_16\tW87.63412\tN41.87233\t400.2\r\n"
             "LIF_02\tW87.636\tN41.873\t398\r\n"
             "LIF_08\tW87.635\tN41.871\t402\r\n"
             "HOLE9\tW87.630\tN41.870\t401\r\n");
    for (int i = 0; i < 4; ++i) w.txtGPS_Col[static_cast<std::size_t>(i)]->setText(i == 0 ? "1" : i == 1 ? "3" : i == 2 ? "2" : "4");
    w.txtGPS_System->setText("WGS84");
    prompter.answerText(dir + "/survey.txt");
    w.cmdGPS_Load_Click();
    prompter.setDefaultBool(true);
    w.cmdGPS_Apply_Click();
    w.lblStatus[2]->show();
    w.lblStatus[3]->show();
    ok = shot(7, "batch_tools_gps") && ok;
    return ok;
}
