// A header edited in place while its log is the one shown: the Info Editor's
// save (and the admin key rewrite) opens the log again, so that the Info tab
// and every page printed from then on hold what the file now holds; a log not
// shown leaves the one shown as it is.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/app_rig.h"
#include "app/application.h"
#include "core/log_record.h"
#include "core/settings.h"
#include "support/temp_dir.h"
#include "utilities/frm_file_utilities.h"

namespace {

struct EditRig : apptest::MainRig {
    testsupport::TempDir dir;
    std::string shown = dir.file("A.lif.raw.bin");
    std::string other = dir.file("B.lif.raw.bin");
    EditRig() {
        std::filesystem::copy_file(apptest::kExampleLog, shown);
        std::filesystem::copy_file(apptest::kExampleLog, other);
        ryn.MyLoad(shown, false);
        settle();
    }
    std::string tab(const char* name) { return ryn.settings.text("Tab", name); }
    // The Info Editor on `path`: Site and Client given new values, saved.
    void edit(const std::string& path, const std::string& site, const std::string& client) {
        ryn.menu().trigger("mnuUtil_InforEditor");
        auto* w = ryn.window().findChild<utilities::frmFileUtilities*>();
        ASSERT_NE(w, nullptr);
        prompter.answerText(path);
        w->cmdLoadTemplate_Click();
        ASSERT_EQ(w->lblKey[0]->text().toStdString().rfind("Site", 0), 0u) << w->lblKey[0]->text().toStdString();
        ASSERT_EQ(w->lblKey[1]->text().toStdString().rfind("Client", 0), 0u) << w->lblKey[1]->text().toStdString();
        w->txtValue[0]->setText(QString::fromStdString(site));
        w->chkModify[0]->setChecked(true);
        w->txtValue[1]->setText(QString::fromStdString(client));
        w->chkModify[1]->setChecked(true);
        prompter.answerText(std::string("yes"));
        w->cmdOutput[0]->click();
        settle();
        ASSERT_EQ(prompter.lastMessage().rfind("Operation Complete", 0), 0u) << prompter.lastMessage();
    }
};

TEST(LoadedLogEdit, TheShownLogsEditedHeaderIsShownAndPrintedWithoutAReload) {
    EditRig r;
    const std::string siteBefore = r.tab("txtInfo_SiteNameSt");
    ASSERT_FALSE(siteBefore.empty());
    ASSERT_NE(siteBefore, "Depot 7");

    // Another log edited: the one shown stays as it is.
    r.edit(r.other, "Elsewhere", "Nobody");
    EXPECT_EQ(r.tab("txtInfo_SiteNameSt"), siteBefore);
    EXPECT_EQ(r.ryn.hub().cData().File_FullPath(), r.shown);

    // The log shown edited: the Info tab and the header the pages print from hold the file's values.
    r.edit(r.shown, "Depot 7", "Client B");
    EXPECT_EQ(r.ryn.hub().cData().File_FullPath(), r.shown);
    EXPECT_EQ(r.tab("txtInfo_SiteNameSt"), "Depot 7");
    EXPECT_EQ(r.tab("txtInfo_ClientNameSt"), "Client B");
    EXPECT_EQ(r.ryn.hub().cData().Site(), "Depot 7");
    EXPECT_EQ(r.ryn.hub().cData().Client(), "Client B");
}

}  // namespace
