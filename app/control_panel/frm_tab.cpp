/*
 * Builds the control panel widget and keeps it in step with TabLogic, which holds the state the
 * panel shows. User actions go from signals and the event filter into the logic; the logic answers
 * through its windows.changed callback, and sync() then copies width, arrows, lamps, locks, lists
 * and preview back to the widgets. While that copy runs, syncing_ is set, so the index and row
 * signals it raises are not taken for user input. The constructor has to build the pages before
 * the first sync(), which uses their widgets without checking for null.
 */
#include "app/control_panel/frm_tab.h"
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "app/control_panel/tab_controls.h"
#include "app/control_panel/tab_form.h"
#include "app/control_panel/tab_logic.h"
#include "core/settings.h"
#include "display/windows/store_binder.h"

namespace app {

using tabform::add;
using tabform::Form;
using tabform::fromBgr;
using tabform::key;
using tabform::page;
using tabform::setBack;
using tabform::stretch;

// binder_ is made from logic.settings() in the initialiser list, so it exists before the build
// functions in the body hand it to their forms.
frmTab::frmTab(TabLogic& logic, QWidget* parent)
    : QWidget(parent), logic_(logic), binder_(std::make_unique<display::StoreBinder>(logic.settings(), kTab)) {
    setObjectName("frmTab");
    // A narrow panel: a condensed face keeps the captions whole at a readable size.
    QFont f = font();
    f.setPointSizeF(7.5);
    f.setStretch(QFont::Condensed);
    setFont(f);

    banner_ = new QLabel(this);
    banner_->setObjectName("imgBanner");
    // Positions are kept in twips and divided by 15: the banner starts at 400 / 15 = 26 px, just
    // where the arrow buttons end (2 px offset plus 24 px width).
    banner_->setGeometry(400 / kTwipsPerPixel, 0, 15000 / kTwipsPerPixel, 360 / kTwipsPerPixel);
    banner_->setText("  RYN  |  LIF probe control");
    banner_->setStyleSheet("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2D2C4E, stop:1 #8A88B0);"
                           "color: white; font-weight: bold;");
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("imgLeftRight(%1)").arg(i));
        b->setText(i == 0 ? QStringLiteral("\u25C0") : QStringLiteral("\u25B6"));
        b->setToolTip(i == 0 ? "Hide the settings panel" : "Show the settings panel");
        // Both arrows get the same rectangle. They do not collide because sync() sets the
        // visibility of each one from arrowVisible().
        b->setGeometry(30 / kTwipsPerPixel, 30 / kTwipsPerPixel, 360 / kTwipsPerPixel, 315 / kTwipsPerPixel);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] { logic_.imgLeftRight_Click(i); });
        arrows_[static_cast<size_t>(i)] = b;
        named_[key("imgLeftRight", i)] = b;
    }

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("SSTab1");
    tabs_->setUsesScrollButtons(false);
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 2px; margin: 0px; }");
    tabs_->tabBar()->setExpanding(false);
    // A double-click on the strip is caught in eventFilter(), so the bar has to be watched as well
    // as the page controls.
    tabs_->tabBar()->installEventFilter(this);
    tabs_->move(0, 360 / kTwipsPerPixel);
    named_["SSTab1"] = tabs_;

    buildBrowse();
    buildGps();
    buildInfo();
    buildDepth();
    buildScaling();
    buildHardware();
    // The six tabs share one row: the strip's font is the largest that fits the panel.
    for (double size = 8.0; size >= 5.5; size -= 0.5) {
        QFont tf = tabs_->tabBar()->font();
        tf.setPointSizeF(size);
        tabs_->tabBar()->setFont(tf);
        if (tabs_->tabBar()->sizeHint().width() <= 3375 / kTwipsPerPixel - 2) break;
    }

    // Connected after the pages are built, so index changes during construction do not reach the
    // logic. Later changes made by sync() are held back by syncing_.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int t) {
        if (!syncing_) logic_.setCurrentTab(t);
    });
    logic_.windows.changed = [this] { sync(); };
    // Putting the caret at the end scrolls a long path so that its last part, the file name, is in
    // view.
    logic_.windows.browseFileShown = [this] {
        if (auto* e = qobject_cast<QLineEdit*>(control("txtBrowse_File"))) e->setCursorPosition(e->text().size());
    };
    // Runs with widgets and callbacks in place, so a change announced while loading can already
    // redraw the panel.
    logic_.Form_Load();
    resize(TabLogic::kWidthExpanded / kTwipsPerPixel, 760);
    sync();
}

// The logic is held by reference and may outlive this window. Its callbacks capture this, so they
// are cleared before the widgets go.
frmTab::~frmTab() {
    logic_.windows.changed = nullptr;
    logic_.windows.browseFileShown = nullptr;
}

// Uses find() rather than the index operator, so asking for an unknown name returns null and
// leaves no empty entry in the map.
QWidget* frmTab::control(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
}

void frmTab::showFrame(const std::string& name, bool visible) {
    // The frame's visibility also depends on whether the panel is expanded, and its height changes
    // the tabs above it. So the wish is stored and layoutPanel() applies it.
    if (name == "fraActon") {
        actonShown_ = visible;
        layoutPanel();
        return;
    }
    if (QWidget* w = control(name)) w->setVisible(visible);
    // The logic has to be told too, because sync() sets this frame from fceFrameVisible() and
    // would otherwise undo the change at the next redraw.
    if (name == "fraDepth_FCE") logic_.setFceFrameVisible(visible);
}

void frmTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

void frmTab::layoutPanel() {
    // The logic's width is in twips, so the limit of 1000 is about 66 px; anything narrower counts
    // as collapsed.
    const bool expanded = logic_.width() >= 1000;
    const int top = 360 / kTwipsPerPixel;
    const int w = 3375 / kTwipsPerPixel;
    int bottom = height();
    QWidget* acton = control("fraActon");
    if (acton != nullptr) {
        if (actonShown_) {
            const int h = acton->sizeHint().height();
            // With a panel 760 px high and a frame hint of 200, bottom is 560 and the tabs get 560
            // - 24 = 536 px. On a very low panel the tabs keep 100 px and the frame runs past the
            // lower edge.
            bottom = std::max(top + 100, height() - h);
            acton->setGeometry(0, bottom, w, h);
        }
        acton->setVisible(actonShown_ && expanded);
    }
    tabs_->setFixedWidth(w);
    tabs_->setFixedHeight(std::max(100, bottom - top));
    tabs_->setVisible(expanded);
}

// Controls are told apart by object name, so renaming one silently disconnects its handling here.
// Returning true consumes the event; the other paths pass it on to the base class.
bool frmTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_->tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        logic_.SSTab1_DblClick();
        return true;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr) return QWidget::eventFilter(watched, event);
    const std::string name = w->objectName().toStdString();
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (name == "lblPFmax") logic_.lblPFmax_DblClick();
        else if (name == "txtBrowse_Filter") logic_.txtBrowse_Filter_DblClick();
        else if (name == "picBrowse") logic_.picBrowse_DblClick();
        else return QWidget::eventFilter(watched, event);
        return true;
    }
    static const std::set<std::string> kSelectAll = {
        "txtBrowse_File", "txtDepthMin", "txtDepthMax", "txtSignalMin", "txtSignalMax", "txtCalloutMin",
        "txtCalloutMax", "txtWaveScale(0)", "txtWaveScale(1)", "txtRodLength", "txtConetoWindow", "txtUniMeasCal",
        "txtCustomDepthFactor", "txtPCUfactorCustom", "txtInfo_SiteName", "txtInfo_ClientName", "txtInfo_JobNumber",
        "txtInfo_Operator", "txtInfo_Latitude", "txtInfo_Longitude", "txtInfo_Elevation", "txtInfo_LogNotes"};
    if (event->type() == QEvent::FocusIn && kSelectAll.count(name)) {
        // Selection waits until the current event is done, because the mouse press that gave the
        // focus would then place the caret and drop the selection. The widget is the timer's
        // context, so nothing runs if it is destroyed first.
        if (auto* e = qobject_cast<QLineEdit*>(w)) QTimer::singleShot(0, e, [e] { e->selectAll(); });
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) QTimer::singleShot(0, p, [p] { p->selectAll(); });
    } else if (event->type() == QEvent::FocusOut) {
        // No return here: the event goes on to the widget, which needs its own focus-out handling.
        if (name == "txtRodLength") logic_.txtRodLength_LostFocus();
        if (name == "txtConetoWindow") logic_.txtConetoWindow_LostFocus();
    } else if (event->type() == QEvent::MouseButtonRelease && name == "txtBrowse_File") {
        QTimer::singleShot(0, w, [w] { static_cast<QLineEdit*>(w)->selectAll(); });
    } else if (event->type() == QEvent::KeyPress) {
        // Only Enter applies a box; every other key, 9 included, just types.
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter) return QWidget::eventFilter(watched, event);
        // Return and the keypad's Enter are both turned into the one code the logic knows.
        const int code = TabLogic::kKeyEnter;
        if (name == "txtDepthMin") logic_.txtDepthMin_KeyDown(code);
        else if (name == "txtDepthMax") logic_.txtDepthMax_KeyDown(code);
        else if (name == "txtSignalMin") logic_.txtSignalMin_KeyDown(code);
        else if (name == "txtSignalMax") logic_.txtSignalMax_KeyDown(code);
        else if (name == "txtCalloutMin") logic_.txtCalloutMin_KeyDown(code);
        else if (name == "txtCalloutMax") logic_.txtCalloutMax_KeyDown(code);
        else if (name == "txtBrowse_File") logic_.txtBrowse_File_KeyUp(code);
        else if (name == "Dir1") logic_.Dir1_KeyDown(code);
        else if (name == "FilList") logic_.FilList_KeyDown(code);
        else return QWidget::eventFilter(watched, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmTab::sync() {
    syncing_ = true;
    const int w = logic_.width() / kTwipsPerPixel;
    // The width is fixed, not just resized, so a surrounding layout cannot stretch a collapsed or
    // expanded panel.
    setFixedWidth(w);
    layoutPanel();
    for (int i = 0; i < 2; ++i) arrows_[static_cast<size_t>(i)]->setVisible(logic_.arrowVisible(i));
    arrows_[0]->raise();
    arrows_[1]->raise();
    for (int t = 0; t < tabs_->count(); ++t) tabs_->tabBar()->setTabTextColor(t, fromBgr(logic_.tabForeColor()));
    if (tabs_->currentIndex() != logic_.currentTab()) tabs_->setCurrentIndex(logic_.currentTab());
    for (int i = 0; i < 5; ++i) {
        lamps_[static_cast<size_t>(i)]->set(logic_.lampSolid(i), logic_.lampColour(i));
        const int fix = logic_.fixLamp(i);
        // A negative fixLamp() means the lamp is not lit; 0 still counts as a value to show.
        fixLamps_[static_cast<size_t>(i)]->set(fix >= 0, fix);
    }
    for (const char* n : {"txtInfo_Latitude", "txtInfo_Longitude", "txtInfo_Elevation", "txtInfo_CoordSystem"}) {
        auto* e = qobject_cast<QLineEdit*>(control(n));
        const bool locked = logic_.fieldLocked(n);
        e->setReadOnly(locked);
        setBack(e, locked ? TabLogic::kLocked : TabLogic::kEditable);
    }
    if (QWidget* can = control("fraDepth_FCE")) can->setVisible(logic_.fceFrameVisible());
    syncBrowse();
    syncing_ = false;
}

namespace {

// The list shows these lines; filled again only when they differ, not at each redraw of the panel.
void showLines(QListWidget* list, const QStringList& lines) {
    // Comparing first matters because clearing the list would lose the scroll position at each
    // redraw.
    bool same = list->count() == lines.size();
    for (int i = 0; same && i < lines.size(); ++i) same = list->item(i)->text() == lines[i];
    if (same) return;
    list->clear();
    list->addItems(lines);
}

}  // namespace

void frmTab::syncBrowse() {
    const QString folder = QString::fromStdString(logic_.settings().text(kTab, "Dir1"));
    const QString shown = folder.isEmpty() ? QStringLiteral("(current folder)") : folder;
    // Cut on the left to 3000 / 15 - 40 = 160 px, so the deepest folder stays readable; the
    // tooltip has the whole path.
    dir1Path_->setText(dir1Path_->fontMetrics().elidedText(shown, Qt::ElideLeft, 3000 / kTwipsPerPixel - 40));
    dir1Path_->setToolTip(folder);
    QStringList folders;
    for (const auto& path : logic_.subfolders())
        folders << QFileInfo(QString::fromStdString(path)).fileName();
    // Rows keep the order of subfolders(), since a row number is what passes between the list and
    // the logic as the folder index.
    showLines(dir1_, folders);
    dir1_->setCurrentRow(logic_.dir1ListIndex());
    QStringList files;
    for (const auto& name : logic_.files()) files << QString::fromStdString(name);
    showLines(filList_, files);
    filList_->setCurrentRow(logic_.fileIndex());
    // The drive list as last read (the volumes that answered replace the mount table's list).
    QStringList drives;
    for (const auto& d : logic_.drives()) drives << QString::fromStdString(d);
    bool sameDrives = drvList_->count() == drives.size();
    for (int i = 0; sameDrives && i < drives.size(); ++i) sameDrives = drvList_->itemText(i) == drives[i];
    if (!sameDrives) {
        drvList_->clear();
        drvList_->addItems(drives);
    }
    const QString drive = QString::fromStdString(logic_.settings().text(kTab, "drvList"));
    const int at = drvList_->findText(drive);
    // A stored drive that is not in the list leaves the current selection as it is.
    if (at >= 0) drvList_->setCurrentIndex(at);
    // The page image: letter landscape or portrait proportions, drawn from the top left.
    const QImage& img = logic_.preview();
    if (img.isNull()) {
        // No picture: what the tab says of its folder and preview ("Reading...", a folder not answering).
        picBrowse_->setText(QString::fromStdString(logic_.browseNotice()));
    } else {
        const int pw = 2318 / kTwipsPerPixel;
        // A landscape page is drawn at 154 x 119 px, a portrait or square one at 154 x 200,
        // whatever the image's own proportions.
        const int ph = (img.width() > img.height() ? 1791 : 3000) / kTwipsPerPixel;
        picBrowse_->setPixmap(QPixmap::fromImage(img.scaled(pw, ph, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
}

}  // namespace app
