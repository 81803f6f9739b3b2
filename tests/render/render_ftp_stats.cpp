// The transfer window after an upload (the log of the states, the indicator green,
// a bulk list) and after a refused log-in (red), and the log browser over a folder
// of three systems' catalogues, with the systems unticked and a date range.
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "render_logs.h"
#include "render_registry.h"
#include "utilities/frm_ftp.h"
#include "utilities/frm_log_stats.h"

namespace {

using render::save;

// Writes one bracketed section per log, all in January 2008, with day, minute and depth stepping
// together: with 4 logs and a first depth of 3, the days run from 5 to 8 and the depths are 3.5,
// 10.5, 17.5 and 24.5. More than 27 logs would run past the 31st.
void catalogue(const std::string& path, int logs, int firstDepth) {
    // Binary mode keeps each \r\n as written; a text stream on Windows would make it \r\r\n.
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < logs; ++i)
        out << "[MW-" << i << "]\r\nTime_Start=1/" << (5 + i) << "/2008 10:1" << i % 10
            << ":00 AM\r\nMode=ZANTO\r\nEmulate=False\r\nDepth_Max_Ft=" << firstDepth + 7 * i << ".5\r\n";
}

}  // namespace

RYN_RENDER(ftp_stats) {
    bool ok = true;
    QTemporaryDir tmp;
    const std::string dir = tmp.path().toStdString();

    {
        // The services take plain pointers to these two, so they are declared before the window
        // and outlive it.
        core::Settings settings;
        core::ScriptedPrompter prompter;
        utilities::ftp::declareFtpControls(settings);
        utilities::ftp::SessionServices s;
        s.settings = &settings;
        s.prompter = &prompter;
        s.computerName = "FIELDPC";
        s.now = {2026, 12, 14, 9, 30, 0};
        utilities::frmFTP w(s, nullptr);
        settings.setText("FTP", "txtHost", "127.0.0.1");
        settings.setText("FTP", "txtUserName", "fieldcrew");
        settings.setText("FTP", "txtPort", "2121");
        w.txtPassword->setText("secret");
        // Each temporary stream closes at the end of its statement, so the one-byte files are on
        // disk before their paths are handed over.
        for (const char* f : {"MW-07.lif.pdf", "MW-07.lif.jpg", "MW-08.lif.pdf"})
            std::ofstream(dir + "/" + f) << "x";
        // The answer has to be queued before the click that asks for the paths.
        prompter.answerPaths({dir + "/MW-08.lif.pdf", dir + "/MW-07.lif.pdf", dir + "/MW-07.lif.jpg"});
        w.session().cmdOutput_Multiple_Click();
        // The log text and the light are set by hand, so neither picture waits for a server's
        // reply.
        settings.setText("FTP", "txtResults",
                         "Working\r\nResolving Host\r\nHost Resolved\r\nConnecting\r\nConnected\r\nRequesting\r\n"
                         "Request Sent\r\nReceiving Response\r\nResponse Received\r\n250 \"/\" is the current "
                         "directory.\r\nDisconnecting\r\nDisconnected");
        w.shpHarware->setLight(utilities::ftp::Session::Light::Green);
        w.show();
        // &= has no short circuit: a picture that fails leaves the later ones still being drawn,
        // and the result stays false.
        ok &= save(w, folder + "/frmFTP.png");

        // A refused log-in: the error line and the red indicator.
        settings.setText("FTP", "txtResults",
                         "Working\r\nResolving Host\r\nHost Resolved\r\nConnecting\r\nConnected\r\n"
                         "Error:     530\r\n    Authentication failed.\r\nDisconnected");
        w.shpHarware->setLight(utilities::ftp::Session::Light::Red);
        w.setWindowTitle("FTP...");
        ok &= save(w, folder + "/frmFTP_refused.png");
        w.hide();
    }
    {
        // A subfolder of its own keeps the upload files above out of the browser's folder.
        const std::string logs = dir + "/log";
        std::filesystem::create_directories(logs);
        catalogue(logs + "/TRUCK2_2008_01.lif.log", 4, 3);
        catalogue(logs + "/TRUCK1_2008_01.lif.log", 6, 12);
        catalogue(logs + "/TRUCK1_2008_02.lif.log", 2, 30);
        catalogue(logs + "/RIG9_2008_01.clr.log", 1, 8);
        catalogue(logs + "/_2008_01.clr.log", 2, 6);  // a colour unit without a name
        core::ScriptedPrompter prompter;
        utilities::frmLogStats w(prompter, logs);
        w.show();
        ok &= save(w, folder + "/frmLogStats.png");
        w.chkSystem[0]->setChecked(false);
        // setChecked emits toggled but not clicked, so the click handler is called directly, once
        // the box has its new state.
        w.chkSystem_Click(0);
        w.chkSystem[2]->setChecked(true);
        w.chkSystem_Click(2);
        w.chkDate[0]->setChecked(true);
        // This date cuts through the two longest catalogues, which end on 8 and 10 January; the
        // others end by the 6th.
        w.txtFilter_Date[0]->setText("2008-01-07");
        w.Stats_Compute();
        ok &= save(w, folder + "/frmLogStats_filtered.png");
        w.hide();
    }
    return ok;
}
