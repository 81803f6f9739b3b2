// The "Color Conversion" window: its widgets carry the calculator's state, the
// convert buttons run it, and a box that is no number is named in a message.
#include "app/options/frm_color_conv.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/scripted_prompter.h"

namespace {

const std::string kTables = std::string(RYN_PROGRAM_DATA_DIR) + "/lib";

std::array<std::string, 3> texts(const std::array<QLineEdit*, 3>& e) {
    return {e[0]->text().toStdString(), e[1]->text().toStdString(), e[2]->text().toStdString()};
}

TEST(FrmColorConv, OpensOnTheColourOf875AndConvertsFromRgb) {
    core::ScriptedPrompter prompter;
    frmColorConv w(prompter, kTables);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Color Conversion");
    EXPECT_EQ(w.objectName(), "frmColorConv");
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(texts(w.txtXYZ), (std::array<std::string, 3>{"8.00", "7.00", "5.00"}));
    EXPECT_EQ(texts(w.txtxyY), (std::array<std::string, 3>{"0.400", "0.350", "7.0"}));
    // The numbers line up: a narrow and a wide letter take the same room, whichever faces the machine has.
    const QFontMetricsF digits(w.txtXYZ[0]->font());
    EXPECT_EQ(digits.horizontalAdvance(QLatin1Char('i')), digits.horizontalAdvance(QLatin1Char('W')));
    EXPECT_TRUE(w.img_XYZ_xyY[0]->isVisible());
    EXPECT_FALSE(w.img_XYZ_xyY[1]->isVisible());
    EXPECT_FALSE(w.imgMun_Warning[0]->isVisible());
    EXPECT_EQ(w.cmdConvert[3]->text(), "Convert From RGB");

    for (auto* e : w.txtRGB) e->setText("255");
    w.cmdConvert[3]->click();
    EXPECT_EQ(texts(w.txtXYZ), (std::array<std::string, 3>{"95.05", "100.00", "108.90"}));
    EXPECT_TRUE(w.img_XYZ_RGB[1]->isVisible());
    EXPECT_FALSE(w.img_XYZ_RGB[0]->isVisible());
    EXPECT_EQ(w.shpWaveColor->palette().color(QPalette::Window), QColor(255, 255, 255));

    w.txtMunsell[0]->setText("5yr");
    w.cmdConvert[2]->click();
    EXPECT_TRUE(w.imgMun_Warning[0]->isVisible());
    EXPECT_TRUE(w.imgMun_Warning[1]->isVisible());
    EXPECT_EQ(texts(w.txtXYZ), (std::array<std::string, 3>{"-1.00", "-1.00", "3.00"}));
}

TEST(FrmColorConv, ABoxThatIsNoNumberIsNamedAndNothingChanges) {
    core::ScriptedPrompter prompter;
    frmColorConv w(prompter, kTables);
    w.txtxyY[1]->setText("0");
    w.cmdConvert[1]->click();
    EXPECT_NE(prompter.lastMessage().find("\"y\""), std::string::npos) << prompter.lastMessage();
    EXPECT_EQ(texts(w.txtXYZ), (std::array<std::string, 3>{"8.00", "7.00", "5.00"}));
    EXPECT_EQ(w.txtxyY[1]->text(), "0");  // what was typed stays for correcting

    // Tables that cannot be read: said once at opening, naming the file.
    core::ScriptedPrompter p2;
    frmColorConv none(p2, "/nonexistent-ryn-tables");
    EXPECT_NE(p2.lastMessage().find("xyY.csv"), std::string::npos);
}

}  // namespace
