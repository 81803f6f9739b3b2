/*
 * Starts a whole application on a scripted prompter and a recording desktop, then drives two
 * entries of its Utilities menu. The transfer window is looked up before its action runs, because
 * it must already exist, hidden, from start-up. The statistics window is looked up only after its
 * action has been triggered.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "utilities/frm_ftp.h"
#include "utilities/frm_log_stats.h"

namespace {

TEST(FtpAndLogStatsWiring, TransferWindowMadeHiddenAndBothOnTheUtilitiesMenu) {
    // Goes before the application is built, so options saved by an earlier run cannot alter the
    // defaults checked below.
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));

    auto* ftp = ryn.window().findChild<utilities::frmFTP*>("frmFTP");
    ASSERT_NE(ftp, nullptr);
    EXPECT_FALSE(ftp->isVisible());
    EXPECT_TRUE(ftp->lab_txtFolder->text().startsWith("Data/"));
    EXPECT_TRUE(ftp->chkAuto_PDF->isChecked());
    auto* status = ryn.window().findChild<QWidget*>("picFTP");
    ASSERT_NE(status, nullptr);
    // isHidden() reads the widget's own flag; isVisible() would also be false just because a
    // parent is not shown.
    EXPECT_TRUE(status->isHidden());  // shown only while an upload runs

    ASSERT_NE(ryn.window().action("mnuUtil_FTP"), nullptr);
    ASSERT_NE(ryn.window().action("mnuUtil_Log"), nullptr);
    EXPECT_EQ(ryn.window().action("mnuUtil_Log")->text(), "&Log Stats");
    ryn.window().action("mnuUtil_FTP")->trigger();
    EXPECT_TRUE(ftp->isVisible());
    // Still one: the action showed the existing window instead of making a second.
    EXPECT_EQ(ryn.window().findChildren<utilities::frmFTP*>().size(), 1);

    ryn.window().action("mnuUtil_Log")->trigger();
    auto* stats = ryn.window().findChild<utilities::frmLogStats*>("frmLogStats");
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(stats->isVisible());
    EXPECT_EQ(stats->windowTitle(), "Log Browser");
    EXPECT_TRUE(stats->logFolder().ends_with("/log/"));
}

}  // namespace
