// The external-data window (OK checks, the import's wait ended by OK, "Load HVC"
// and Cancel, the colour preset) and the plot history (newest selected, OK
// applies the chosen scheme and hands the focus back once).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/options/frm_extra_plot.h"
#include "app/options/frm_plot_choice.h"

namespace {

using Ok = app::ExtraPlotLogic::Ok;

TEST(ExtraPlotLogic, OkChecksInOrder) {
    struct Case {
        const char *file, *title, *cols;
        Ok want;
    };
    const Case cases[] = {
        {"", "", "", Ok::Beep},              // before "Load Data": only a beep
        {"", "Ph", "1,2", Ok::Beep},
        {"a.txt", "", "1,2", Ok::NeedTitle},
        {"a.txt", "", "5", Ok::NeedTitle},   // the title is checked first
        {"a.txt", "Ph", "5", Ok::NeedColumns},
        {"a.txt", "Ph", "", Ok::NeedColumns},
        {"a.txt", "Ph", "1,2", Ok::Confirmed},
        {"a.txt", "Ph", "1,0,6", Ok::Confirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + "|" + c.title + "|" + c.cols);
        app::ExtraPlotLogic l;
        l.Form_Load(false);
        l.txtFile = c.file;
        l.txtTitle = c.title;
        l.txtFileCols = c.cols;
        EXPECT_EQ(l.cmdOK_Click(), c.want);
        EXPECT_EQ(l.chkVisible, c.want != Ok::Confirmed);
    }
}

TEST(ExtraPlotLogic, OpeningHvcAndCancel) {
    app::ExtraPlotLogic l;
    l.txtTitle = "old";
    l.Form_Load(true);
    EXPECT_TRUE(l.chkVisible);
    EXPECT_FALSE(l.chkHVC);
    EXPECT_TRUE(l.presetVisible);
    EXPECT_EQ(l.txtFileCols, "1,2");
    EXPECT_EQ(l.txtTitle, "");
    EXPECT_FALSE(l.choice());  // no file yet

    l.cmdHVC_Click();  // no checks of OK
    EXPECT_FALSE(l.chkVisible);
    l.fill("/d/soil.txt", 8, 1);
    const auto c = l.choice();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->file, "/d/soil.txt");
    EXPECT_EQ(c->cols, "1,7");
    EXPECT_EQ(c->title, "HVC");
    EXPECT_TRUE(c->hvc);
    EXPECT_EQ(l.txtCols, "8");
    EXPECT_EQ(l.txtHeader, "1");

    l.Form_Load(false);
    EXPECT_FALSE(l.presetVisible);
    l.fill("/d/a.txt", 3, 0);
    l.cmdCancel_Click();
    EXPECT_FALSE(l.chkVisible);
    EXPECT_FALSE(l.choice());
}

struct ExtraRig {
    std::vector<std::string> messages;
    int beeps = 0;
    app::frmExtraPlot* w = nullptr;
    explicit ExtraRig(bool colour = false) {
        w = new app::frmExtraPlot(colour, [this](const std::string& m) { messages.push_back(m); }, nullptr);
        w->beep = [this] { ++beeps; };
        w->show();
    }
    ~ExtraRig() { delete w; }
    QPushButton* button(const char* name) { return w->findChild<QPushButton*>(name); }
    // Presses run inside the import's wait, as the user's clicks do.
    void later(std::function<void()> f) { QTimer::singleShot(0, w, std::move(f)); }
};

TEST(ExtraPlotWindow, WaitEndsOnlyOnceConfirmed) {
    ExtraRig r;
    EXPECT_EQ(r.w->windowTitle(), "Extra Plot");
    EXPECT_FALSE(r.w->fraColor()->isVisible());
    r.button("cmdOK")->click();  // before "Load Data"
    EXPECT_EQ(r.beeps, 1);
    EXPECT_TRUE(r.messages.empty());

    r.later([&] {
        r.button("cmdOK")->click();  // no title: the window stays and the import waits on
        r.w->field("txtTitle")->setText("Conductivity");
        r.w->field("txtFileCols")->setText("5");
        r.button("cmdOK")->click();
        r.w->field("txtFileCols")->setText("1,0,6");
        r.button("cmdOK")->click();
    });
    const auto c = r.w->wait("/data/ec.txt", 6, 2);
    EXPECT_EQ(r.messages, (std::vector<std::string>{"'Plot title' is required",
                                                    "Properly formatted 'File Info' is required"}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->file, "/data/ec.txt");
    EXPECT_EQ(c->cols, "1,0,6");
    EXPECT_EQ(c->title, "Conductivity");
    EXPECT_FALSE(c->hvc);
    EXPECT_EQ(r.w->field("txtFile")->text(), "/data/ec.txt");
    EXPECT_EQ(r.w->field("txtCols")->text(), "6");
    EXPECT_EQ(r.w->field("txtHeader")->text(), "2");
    EXPECT_TRUE(r.w->field("txtFile")->isReadOnly());
}

TEST(ExtraPlotWindow, CancelWhileWaitingLoadsNothing) {
    ExtraRig r;
    r.later([&] { r.button("cmdCancel")->click(); });
    EXPECT_FALSE(r.w->wait("/data/ec.txt", 6, 2));
    EXPECT_EQ(r.w->field("txtFileCols")->text(), "");
}

TEST(ExtraPlotWindow, HvcPresetInColourModeAndBeforeTheFile) {
    ExtraRig r(true);
    EXPECT_TRUE(r.w->fraColor()->isVisible());
    EXPECT_TRUE(r.button("cmdHVC")->isEnabled());
    r.button("cmdHVC")->click();  // before the file: the import goes on as soon as it has one
    const auto c = r.w->wait("/data/soil.txt", 9, 1);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->hvc);
    EXPECT_EQ(c->cols, "1,7");
    EXPECT_EQ(c->title, "HVC");
}

TEST(PlotChoiceWindow, NewestSelectedOkAppliesTheChosenScheme) {
    std::vector<int> applied;
    int focus = 0;
    auto* w = new app::frmPlotChoice([&](int n) { applied.push_back(n); }, [&] { ++focus; }, nullptr);
    QPointer<app::frmPlotChoice> alive(w);
    w->fill({"PLOT_1    \t12:00\tfirst", "PLOT_2    \t12:05\t", "PLOT_7    \t13:00\tnewest"}, 2);
    w->show();
    EXPECT_EQ(w->windowTitle(), "Plot History");
    EXPECT_EQ(w->lstPlots()->count(), 3);
    EXPECT_EQ(w->lstPlots()->currentRow(), 2);
    EXPECT_TRUE(w->lstPlots()->item(2)->text().startsWith("PLOT_7    "));
    // The padded columns line up: a narrow and a wide letter take the same room.
    const QFontMetricsF columns(w->lstPlots()->font());
    EXPECT_EQ(columns.horizontalAdvance(QLatin1Char('i')), columns.horizontalAdvance(QLatin1Char('W')));
    EXPECT_TRUE(w->cmdOK()->isDefault());
    w->close();  // only OK closes it
    EXPECT_TRUE(w->isVisible());
    w->lstPlots()->setCurrentRow(1);
    w->cmdOK()->click();
    EXPECT_EQ(applied, std::vector<int>{2});  // line i stands for scheme i + 1
    EXPECT_EQ(focus, 1);
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
