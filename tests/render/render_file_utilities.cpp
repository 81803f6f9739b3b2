// The file utilities window, one picture per tab (tab 0 with a template loaded
// and the admin frame; and with an HD-board log's template, and the outcome of its edit), the stitch tab after a stitch, and the recovery window (a LIF stream, and a
// colour push's stream in colour mode).
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <filesystem>

#include "app/platform/qt_prompter.h"
#include "core/scripted_prompter.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "render_logs.h"
#include "render_registry.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_temp_recovery.h"

namespace {

using RenderSession = utiltest::Session;

using render::save;

}  // namespace

RYN_RENDER(file_utilities) {
    QTemporaryDir tmp;
    const std::string dir = tmp.path().toStdString();
    const std::string a = dir + "/MW-07.lif.raw.bin", b = dir + "/MW-07A.lif.raw.bin";
    bool ok = render::writeExampleLog(a, 241) && render::writeExampleLog(b, 121);

    RenderSession session;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    utilities::FileUtilitiesServices s;
    s.prompter = &prompter;
    s.desktop = &desktop;
    s.log = &session.log;
    utilities::frmFileUtilities w(s);
    w.show();

    prompter.answerText(a);
    w.cmdLoadTemplate_Click();
    w.chkModify[0]->setChecked(true);
    w.chkDepthShift->setChecked(true);
    w.optOutput_Click(1);
    prompter.answerPaths({a, b});
    w.cmdOutput_Multiple_Click(0);
    for (int i : {1, 2, 3, 4, 5}) {
        prompter.answerPaths({a, b});
        w.cmdOutput_Multiple_Click(i);
    }
    prompter.answerText(a);
    w.cmdGetFilename_Stitch_Click(0);
    prompter.answerText(b);
    w.cmdGetFilename_Stitch_Click(1);
    w.txtStitch_Offset->setText("2.5");
    w.cmdOutput_Click(15);

    const char* names[8] = {"info_editor", "summary", "exporter", "depth_total",
                            "stitch", "jpg_pdf", "callout", "gps_import"};
    for (int t = 0; t < 8; ++t) {
        w.selectTab(t);
        ok &= save(w, QString("%1/tab%2_%3.png").arg(folder).arg(t).arg(names[t]));
    }
    w.hide();

    // Info Editor on an HD-board log: its template loaded, the Site written, the outcome.
    {
        const std::string hd = dir + "/HD-03.lif.raw.bin";
        std::filesystem::copy_file(std::string(RYN_TEST_DATA_DIR) + "/saved_logs/SV_HD.lif.raw.bin", hd);
        utilities::frmFileUtilities e(s);
        e.show();
        e.selectTab(0);
        prompter.answerText(hd);
        e.cmdLoadTemplate_Click();
        e.txtValue[0]->setText("South yard, by the gate");
        e.chkModify[0]->setChecked(true);
        ok &= save(e, folder + "/tab0_info_editor_hd_log.png");
        prompter.clear();
        prompter.answerText(std::string("yes"));
        e.cmdOutput_Click(0);
        QMessageBox box(QMessageBox::NoIcon, app::boxTitle(""), app::boxText(prompter.lastMessage()), QMessageBox::Ok);
        box.show();
        ok &= box.grab().save(folder + "/info_editor_hd_log_saved.png");
        box.hide();
        e.hide();
    }

    utilities::TempRecoveryServices rs{&prompter, &session.ctx, &session.svc};
    utilities::frmTempRecovery r(rs);
    r.show();
    prompter.answerText(dir + "/MW-08.lif.raw.bin.temp");
    r.cmdGetFilename_Temp_Click(0);
    prompter.answerText(b);
    r.cmdGetFilename_Temp_Click(1);
    ok &= save(r, folder + "/temp_recovery.png");
    r.hide();

    // In colour mode, with the stream a colour push kept aside and a complete colour log.
    session.modes.gColorMode = true;
    utilities::frmTempRecovery c(rs);
    c.show();
    prompter.answerText(dir + "/CLR-03_Interrupted.clr.raw.bin.temp");
    c.cmdGetFilename_Temp_Click(0);
    prompter.answerText(dir + "/CLR-03A.clr.raw.bin");
    c.cmdGetFilename_Temp_Click(1);
    ok &= save(c, folder + "/temp_recovery_colour.png");
    c.hide();
    session.modes.gColorMode = false;
    return ok;
}
