// The settings panel at the start size: with "/M" the monochromator frame sits
// at the panel's foot and leaves the banner, the tab strip and the Scaling
// tab's "Main Plot Scale" free; collapsed, the strip shows only its arrow.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionGroupBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/tab_logic.h"

namespace {

QRect inPanel(QWidget* w, QWidget* panel) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); }

TEST(ControlPanelLayout, MonochromatorFrameLeavesBannerTabsAndScalesFree) {
    apptest::MainRig r({"/F", "/M"});
    r.ryn.MyLoad("", false);
    r.settle();
    app::frmTab& tab = r.ryn.tabWindow();
    QWidget* acton = tab.control("fraActon");
    ASSERT_NE(acton, nullptr);
    ASSERT_TRUE(acton->isVisibleTo(&tab));
    auto* tabs = qobject_cast<QTabWidget*>(tab.control("SSTab1"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(4);  // Scaling
    r.settle();
    const QRect frame = inPanel(acton, &tab);
    EXPECT_TRUE(tab.rect().contains(frame));
    EXPECT_GE(frame.height(), acton->sizeHint().height());
    for (const char* name : {"imgBanner", "SSTab1", "fraScale_Main"}) {
        QWidget* w = tab.control(name) != nullptr ? tab.control(name) : tab.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(frame.intersects(inPanel(w, &tab).intersected(tab.rect()))) << name;
    }
    EXPECT_FALSE(frame.intersects(inPanel(tabs->tabBar(), &tab)));
    // Without "/M" the tabs reach the panel's foot.
    apptest::MainRig plain;
    plain.ryn.MyLoad("", false);
    plain.settle();
    EXPECT_FALSE(plain.ryn.tabWindow().control("fraActon")->isVisibleTo(&plain.ryn.tabWindow()));
    EXPECT_GT(plain.ryn.tabWindow().control("SSTab1")->height(), tabs->height());
}

TEST(ControlPanelLayout, CollapsedStripShowsNoTabContents) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"/F"}, {"/F", "/M"}}) {
        apptest::MainRig r(args);
        r.ryn.MyLoad("", false);
        r.settle();
        app::frmTab& tab = r.ryn.tabWindow();
        r.ryn.tab().TabPanel_Toggle(1);
        r.settle();
        ASSERT_LT(tab.width(), 1000 / 15);
        // What shows in the strip: the arrow that expands the panel, nothing else.
        std::vector<std::string> shown;
        for (QWidget* w : tab.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(&tab) && w->geometry().intersects(tab.rect()))
                shown.push_back(w->objectName().toStdString());
        EXPECT_EQ(shown, std::vector<std::string>{"imgLeftRight(1)"}) << args.back();
        r.ryn.tab().TabPanel_Toggle(0);
        r.settle();
        EXPECT_TRUE(tab.control("SSTab1")->isVisibleTo(&tab));
        EXPECT_EQ(tab.control("fraActon")->isVisibleTo(&tab), args.back() == "/M");
    }
}

// The width a line edit has for its text: the style's contents rectangle less the text margins
// and the edit's own two pixels each side.
int textRoom(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 2 * 2;
}

// The Info tab's unit boxes show a simulated spectrometer's whole name.
TEST(ControlPanelLayout, InfoTabShowsTheWholeUnitName) {
    apptest::MainRig r({"/F"});
    r.ryn.MyLoad("", false);
    app::frmTab& tab = r.ryn.tabWindow();
    const std::string unit = "Color_USB4F01234 (simulated)";
    r.ryn.settings.setText("Tab", "txtInfo_RYNUnit", unit);
    r.ryn.settings.setText("Tab", "txtInfo_RYNUnitSt", unit);
    qobject_cast<QTabWidget*>(tab.control("SSTab1"))->setCurrentIndex(2);  // Info
    r.settle();
    for (const char* name : {"txtInfo_RYNUnit", "txtInfo_RYNUnitSt"}) {
        auto* box = qobject_cast<QLineEdit*>(tab.control(name));
        ASSERT_NE(box, nullptr) << name;
        ASSERT_TRUE(box->isVisible()) << name;
        EXPECT_EQ(box->text().toStdString(), unit) << name;
        EXPECT_GE(textRoom(box), box->fontMetrics().horizontalAdvance(box->text())) << name;
        // And the box itself is not clipped by the page or the panel.
        EXPECT_EQ(box->visibleRegion().boundingRect().width(), box->width()) << name;
    }
}

// A frame's title as its style draws it, in the frame's coordinates.
QRect titleRect(QGroupBox* box) {
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (box->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    opt.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
}

// In Dravlin mode the Scaling tab's "Callout and Waveform Scale" offers its four choices, the
// fourth being "Auto - Ignore 1st Channel" (ticked); the waveform window's copy of the choice is
// never shown, and nothing in the frame covers its title or another of its texts.
TEST(ControlPanelLayout, DravlinScaleChoicesStandApartOnTheScalingTab) {
    for (bool dravlin : {true, false}) {
        apptest::MainRig r({"/F"});
        r.ryn.MyLoad("", dravlin);
        app::frmTab& tab = r.ryn.tabWindow();
        qobject_cast<QTabWidget*>(tab.control("SSTab1"))->setCurrentIndex(4);  // Scaling
        r.settle();
        auto* frame = qobject_cast<QGroupBox*>(tab.findChild<QWidget*>("fraScale_Callout"));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->isVisible());
        std::vector<std::pair<std::string, QRect>> texts{{"title", titleRect(frame)}};
        std::vector<std::string> options;
        for (QWidget* w : frame->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(frame)) continue;
            const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                              qobject_cast<QLineEdit*>(w);
            if (!text) continue;
            const std::string name = w->objectName().isEmpty() ? w->metaObject()->className()
                                                                : w->objectName().toStdString();
            texts.emplace_back(name, QRect(w->mapTo(frame, QPoint(0, 0)), w->size()));
            if (w->objectName().startsWith("opt")) options.push_back(name);
        }
        std::sort(options.begin(), options.end());
        std::vector<std::string> expected{"optCalloutScale(0)", "optCalloutScale(1)", "optCalloutScale(3)"};
        if (dravlin) expected.insert(expected.begin() + 2, "optCalloutScale(2)");
        EXPECT_EQ(options, expected) << (dravlin ? "Dravlin" : "ZANTO");
        EXPECT_EQ(r.ryn.settings.selected("Tab", "optCalloutScale", 2), dravlin);
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].second.intersects(texts[j].second))
                    << texts[i].first << " meets " << texts[j].first << (dravlin ? " (Dravlin)" : " (ZANTO)");
    }
}

}  // namespace
