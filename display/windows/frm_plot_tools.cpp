/*
 * Builds two small fixed-size tool windows in code and passes what is entered in them to the free
 * functions PlotMax() and PlotRange(). Each constructor runs setUp(), lays out its five slot
 * options with slotOptions(), adds its text fields, and connects the Plot button last. On a click
 * the handler reads the widgets afresh and passes the slot number with the typed text unparsed, so
 * no checking of numbers is done here. The windows hold only references to the callouts, cursor
 * and host, which must outlive them.
 */
#include "display/windows/frm_plot_tools.h"

#include "display/callouts/plot_tools.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>

namespace display {

namespace {

// Layout numbers are in twips, 15 to the pixel. The division drops any fraction: px(2250) is 150,
// and px(1140) is 76.
constexpr int px(int twips) { return twips / 15; }

// WA_DeleteOnClose makes Qt delete the window when it is closed, so it has to be created with new,
// and a pointer kept to it must not be used after that. Qt::Tool makes it a window of its own even
// though it has an owner.
void setUp(QWidget* w, const char* name, const char* caption, int widthTwips, int heightTwips) {
    w->setObjectName(QString::fromLatin1(name));
    w->setWindowTitle(QString::fromLatin1(caption));
    w->setWindowFlag(Qt::Tool);
    w->setAttribute(Qt::WA_DeleteOnClose);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    w->setFont(tahoma);
    w->setFixedSize(px(widthTwips), px(heightTwips));
}

QPushButton* plotButton(QWidget* parent, const char* name, int x, int y) {
    auto* b = new QPushButton(QStringLiteral("Plot"), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(px(x), px(y), px(1215), px(375));
    b->setStyleSheet(QStringLiteral("background: #C0FFC0;"));
    return b;
}

// Five options "1" ... "5" with a label above each, option 0 selected.
void slotOptions(QWidget* parent, std::array<QRadioButton*, 5>& opts, const int* xs, int y) {
    // The group makes the five options exclusive and is owned by the parent. Ids, the "index"
    // property and the array positions all run from 0 to 4, while the labels read 1 to 5.
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::number(i + 1), parent);
        label->setGeometry(px(xs[i]) + 3, px(y) - 16, 14, 14);
        auto* opt = new QRadioButton(parent);
        opt->setObjectName(QStringLiteral("optCallout"));
        opt->setProperty("index", i);
        opt->setGeometry(px(xs[i]), px(y), 20, 18);
        group->addButton(opt, i);
        opts[static_cast<size_t>(i)] = opt;
    }
    opts[0]->setChecked(true);
}

// Gives the slot counted from 0, so the option labelled "3" returns 2. The final 0 covers the case
// of no option being checked.
int selectedSlot(const std::array<QRadioButton*, 5>& opts) {
    for (int i = 0; i < 5; ++i)
        if (opts[static_cast<size_t>(i)]->isChecked()) return i;
    return 0;
}

}  // namespace

frmPlotter_PlotMax::frmPlotter_PlotMax(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, QWidget* owner)
    : QWidget(owner), callouts_(callouts), cursor_(cursor), host_(host) {
    setUp(this, "frmPlotter_PlotMax", "Plot Max", 2250, 2430);
    auto* fra = new QGroupBox(QStringLiteral("Callout number"), this);
    fra->setGeometry(px(60), px(60), px(2115), px(855));
    static const int xs[5] = {60, 480, 900, 1320, 1740};
    slotOptions(fra, optCallout_, xs, 480);
    auto* range = new QGroupBox(this);
    range->setGeometry(px(60), px(1020), px(2115), px(855));
    // The check box is a child of the window, not of the range box, and is created after it. It
    // therefore lies on top of the box's upper edge and serves as its title.
    chkRange_ = new QCheckBox(QStringLiteral("Max in depth range"), this);
    chkRange_->setObjectName(QStringLiteral("chkRange"));
    chkRange_->setGeometry(px(60) + 8, px(1020) - 2, 130, 16);
    static const char* const labels[2] = {"Min", "Max"};
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(QString::fromLatin1(labels[i]), range);
        l->setGeometry(px(i == 0 ? 120 : 1140), px(480) - 16, 50, 14);
        auto* t = new QLineEdit(QStringLiteral("0"), range);
        t->setObjectName(QStringLiteral("txtRange"));
        t->setProperty("index", i);
        t->setGeometry(px(i == 0 ? 120 : 1140), px(480), px(855), px(285));
        txtRange_[static_cast<size_t>(i)] = t;
    }
    cmdPlotMax_ = plotButton(this, "cmdPlotMax", 420, 1980);
    connect(cmdPlotMax_, &QPushButton::clicked, this, &frmPlotter_PlotMax::cmdPlotMax_Click);
}

void frmPlotter_PlotMax::cmdPlotMax_Click() {
    // Both range texts are passed even when the box is not checked; the flag beside them says
    // whether the range was asked for.
    PlotMax(callouts_, cursor_, host_,
            {selectedSlot(optCallout_), chkRange_->isChecked(), txtRange_[0]->text().toStdString(),
             txtRange_[1]->text().toStdString()});
}

frmPlotter_PlotRange::frmPlotter_PlotRange(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, QWidget* owner)
    : QWidget(owner), callouts_(callouts), cursor_(cursor), host_(host) {
    setUp(this, "frmPlotter_PlotRange", "Plot Range", 2175, 2325);
    auto* caption = new QLabel(QStringLiteral("Callout number"), this);
    caption->setGeometry(px(120), 4, 120, 14);
    static const int xs[5] = {120, 540, 960, 1380, 1800};
    slotOptions(this, optCallout_, xs, 540);
    static const char* const labels[2] = {"Depth Min", "Depth Max"};
    for (int i = 0; i < 2; ++i) {
        const int x = i == 0 ? 180 : 1140;
        auto* l = new QLabel(QString::fromLatin1(labels[i]), this);
        l->setGeometry(px(x), px(1140) - 16, 70, 14);
        // Both fields start empty, unlike the "0" of the Plot Max window, so a depth that was not
        // typed reaches PlotRange() as an empty string.
        auto* t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("txtPlotRange"));
        t->setProperty("index", i);
        t->setGeometry(px(x), px(1140), px(735), px(285));
        txtPlotRange_[static_cast<size_t>(i)] = t;
    }
    auto* optional = new QLabel(QStringLiteral("(optional)"), this);
    optional->setGeometry(px(1140), px(1140) + px(285) + 1, 70, 14);
    cmdPlotRange_ = plotButton(this, "cmdPlotRange", 480, 1800);
    connect(cmdPlotRange_, &QPushButton::clicked, this, &frmPlotter_PlotRange::cmdPlotRange_Click);
}

void frmPlotter_PlotRange::cmdPlotRange_Click() {
    PlotRange(callouts_, cursor_, host_,
              {selectedSlot(optCallout_), txtPlotRange_[0]->text().toStdString(), txtPlotRange_[1]->text().toStdString()});
}

}  // namespace display
