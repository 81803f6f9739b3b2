// The File Utilities window's frame: the tabs, the help below them, the file
// lists and dialogs shared by the tabs, the busy state, the action buttons and
// the kept settings. Each tab is built and run in its own file
// (frm_file_utilities_<tab>.cpp).
#include "utilities/frm_file_utilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/file_pick.h"
#include "display/windows/busy_pointer.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"
#include "utilities/frm_file_utilities_widgets.h"

namespace utilities {

using namespace fu_widgets;

// Frames eight tool pages over a shared help box and owns what the pages share: file lists,
// dialogs, the busy state and the kept settings. The constructor builds every page first, then
// measures and places them, and loads the settings last, since these need finished controls. A
// click on an action button goes through cmdOutput_Click, which brackets the tool with setBusy so
// that the guarded buttons are off and closeEvent refuses to close until it returns. A tab change
// ends in SSTab1_Click, which refreshes the help and the admin frame. Settings travel from the
// controls to the options file on the first accepted close.
frmFileUtilities::frmFileUtilities(FileUtilitiesServices services, QWidget* parent)
    : QWidget(parent, display::kToolWindow), s_(std::move(services)) {
    setObjectName("frmFileUtilities");
    setWindowTitle("File Utilities");
    setAttribute(Qt::WA_DeleteOnClose);

    SSTab1 = named<QTabWidget>("SSTab1", this);
    SSTab1->setGeometry(60 / kTwip, 60 / kTwip, 8535 / kTwip, 7215 / kTwip);
    // All eight tabs in view at the window's width.
    SSTab1->setStyleSheet("QTabBar::tab { padding: 4px 3px; }");
    QFont tabFont = SSTab1->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() - 0.5);
    SSTab1->tabBar()->setFont(tabFont);
    SSTab1->setUsesScrollButtons(false);
    const char* captions[kFileUtilitiesTabs] = {"Info Editor",    "Summary File", "File Exporter",
                                                "Depth Total",    "Depth Stitch", "JPG/PDF",
                                                "Callout to txt", "GPS Import"};
    std::array<QWidget*, kFileUtilitiesTabs> tabs{};
    for (int i = 0; i < kFileUtilitiesTabs; ++i) {
        tabs[static_cast<std::size_t>(i)] = new QWidget;
        SSTab1->addTab(tabs[static_cast<std::size_t>(i)], captions[i]);
    }

    Frame10 = named<QGroupBox>("Frame10", "Instructions", this);
    Frame10->setGeometry(60 / kTwip, 7320 / kTwip, 8535 / kTwip, 3135 / kTwip);
    txtHelp = named<QPlainTextEdit>("txtHelp", Frame10);
    txtHelp->setReadOnly(true);
    txtHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* helpLayout = new QVBoxLayout(Frame10);
    helpLayout->addWidget(txtHelp);

    buildTab0(tabs[0]);
    buildTab1(tabs[1]);
    buildTab2(tabs[2]);
    buildTab3(tabs[3]);
    buildTab4(tabs[4]);
    buildTab5(tabs[5]);
    buildTab6(tabs[6]);
    buildTab7(tabs[7]);
    buildAdmin();

    // Spacing and margins count in the pages' minimum heights, so they are set before
    // fitTabsToPages measures; setting them afterwards would leave the measured heights wrong.
    for (auto* l : findChildren<QLayout*>()) {
        l->setSpacing(4);
        l->setContentsMargins(6, 4, 6, 4);
    }
    // The admin frame is first moved down with the help by fitTabsToPages and then fitted to its
    // own rows by placeAdmin, so the order matters. Both return added pixels, and the window's
    // fixed layout grows by their sum.
    const int grown = fitTabsToPages();
    const int taller = placeAdmin();
    display::scrollFixedLayout(this, QSize(8745 / kTwip, (7320 + 3135 + 120) / kTwip + grown + taller));
    // Grown for its pages, it opens as high as the screen's free area allows.
    if (grown > 0) resize(maximumSize().boundedTo(display::screenFreeRoom(this)));
    // Connected only after the pages are added and built, so adding the first page cannot run the
    // handler while fraAdmin is still null.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) { SSTab1_Click(); });

    // Form_Load
    InfoEdit_Clear();
    SSTab1->setCurrentIndex(0);
    // The first page is normally current already, and setCurrentIndex then emits no signal, so the
    // handler is called directly to fill the help and place the admin frame.
    SSTab1_Click();
    LoadFileUtilitiesSettings();
}

frmFileUtilities::~frmFileUtilities() = default;

// Grows the tab control when its tallest page does not fit and moves both frames below by the same
// amount; it never shrinks the control. Example: with 30 pixels taken around a page, a control 481
// high leaves 451, so a page needing 480 gives a growth of 29.
int frmFileUtilities::fitTabsToPages() {
    // What the tab control takes around a page: its minimum less its fullest page's minimum.
    QSize pagesMin;
    for (int i = 0; i < SSTab1->count(); ++i) pagesMin = pagesMin.expandedTo(SSTab1->widget(i)->minimumSizeHint());
    const QSize chrome = SSTab1->minimumSizeHint() - pagesMin;
    const int pageWidth = SSTab1->width() - chrome.width();
    // The height each page's rows need at the page's width, wrapped captions included.
    int need = 0;
    for (int i = 0; i < SSTab1->count(); ++i)
        if (QLayout* l = SSTab1->widget(i)->layout()) {
            // Activating the layout makes it recompute its sizes, so that the spacing set just
            // before is in the figures read next.
            l->activate();
            // A layout with word-wrapped labels gets taller as it gets narrower, so its height is
            // asked for at the real page width; the others have one minimum height.
            need = std::max(need, l->hasHeightForWidth() ? l->totalHeightForWidth(pageWidth)
                                                         : l->totalMinimumSize().height());
        }
    const int grown = std::max(0, need - (SSTab1->height() - chrome.height()));
    if (grown == 0) return 0;
    SSTab1->resize(SSTab1->width(), SSTab1->height() + grown);
    for (QWidget* below : {static_cast<QWidget*>(Frame10), static_cast<QWidget*>(fraAdmin)})
        below->move(below->x(), below->y() + grown);
    return grown;
}

// Builds one file list with its Add and Clear buttons and stores all three under index, which must
// be 0 to 5 because the arrays hold six and nothing checks it here. The box has no parent until
// the caller puts it in a layout.
QWidget* frmFileUtilities::listFrame(int index, const QString& caption) {
    auto* box = new QGroupBox(caption);
    auto* l = new QGridLayout(box);
    auto* list = named<QPlainTextEdit>(QString("txtFilelist_%1").arg(index));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setMinimumWidth(120);
    // With the horizontal size hint ignored, the layout alone decides the list's width, down to
    // the minimum of 120; long paths scroll instead of wrapping.
    list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    txtFilelist[static_cast<std::size_t>(index)] = list;
    auto* add = named<QPushButton>(QString("cmdOutput_Multiple_%1").arg(index), "Add File(s)");
    auto* clear = named<QPushButton>(QString("cmdOutput_Multiple_Clear_%1").arg(index), "Clear");
    cmdOutput_Multiple[static_cast<std::size_t>(index)] = add;
    cmdOutput_Multiple_Clear[static_cast<std::size_t>(index)] = clear;
    connect(add, &QPushButton::clicked, this, [this, index] { cmdOutput_Multiple_Click(index); });
    connect(clear, &QPushButton::clicked, this, [this, index] { cmdOutput_Multiple_Clear_Click(index); });
    l->addWidget(list, 0, 0, 1, 3);
    l->addWidget(add, 1, 0);
    l->addWidget(clear, 1, 1);
    // The empty third column takes the spare width, which keeps the two buttons together at the
    // left.
    l->setColumnStretch(2, 1);
    return box;
}

std::vector<std::string> frmFileUtilities::FileDialog(bool open, const std::string& filter, bool single,
                                                      const std::string& title, const std::string& folder,
                                                      const std::string& fileName) {
    return core::FileDialog(*s_.prompter,
                            core::FilePickRequest{open, filter, single, title, folder, fileName});
}

// An index outside the tabs is ignored and leaves the current tab. Choosing the tab that is
// already current emits no currentChanged, so the handler is then called directly and the help is
// still refreshed.
void frmFileUtilities::selectTab(int tab) {
    if (tab < 0 || tab >= kFileUtilitiesTabs) return;
    if (SSTab1->currentIndex() == tab)
        SSTab1_Click();
    else
        SSTab1->setCurrentIndex(tab);
}

int frmFileUtilities::currentTab() const {
    return SSTab1->currentIndex();
}

void frmFileUtilities::SSTab1_Click() {
    const int tab = SSTab1->currentIndex();
    fraAdmin->setVisible(tab == 0);
    fraAdmin->raise();
    // With the admin frame over its right half the help keeps to the left half.
    const int right = tab == 0 ? Frame10->width() - (fraAdmin->x() - Frame10->x()) + 4 : 6;
    Frame10->layout()->setContentsMargins(6, 4, right, 4);
    Frame10->layout()->activate();
    txtHelp->setPlainText(listToBox(FileUtilitiesHelpText(tab)));
}

void frmFileUtilities::cmdOutput_Multiple_Click(int index) {
    if (index < 0 || index > 5) return;
    const auto picked = FileDialog(true, "Data files (*.lif.raw.bin)|*.lif.raw.bin", false);
    // From list 1 on, a list and its action button share the same number. The button is enabled
    // before the test for an empty pick, so a cancelled dialog enables it too; list 0 leaves its
    // button as it is.
    if (index >= 1) cmdOutput[index]->setEnabled(true);
    if (picked.empty()) return;
    auto* box = txtFilelist[static_cast<std::size_t>(index)];
    box->setPlainText(listToBox(AppendPicked(boxToList(box), picked)));
    // Scrolls to the end, where the newly added files stand.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void frmFileUtilities::cmdOutput_Multiple_Clear_Click(int index) {
    if (index < 0 || index > 5) return;
    txtFilelist[static_cast<std::size_t>(index)]->clear();
}

void frmFileUtilities::cmdGetFilename_Click(int index) {
    // The count test comes first because operator[] on the map would insert a null pointer for an
    // unknown index.
    if (!txtFileName.count(index)) return;
    const auto folder = s_.prompter->pickFolder("Select Output Folder", {});
    // When the picker returns no folder the box is emptied, so an earlier choice does not survive
    // it.
    txtFileName[index]->setText(q(folder.value_or("")));
}

// Calls must come in pairs and must not nest: a second setBusy(true) would record the already
// disabled buttons as their normal state, and each override cursor needs its own restore. Every
// button in cmdOutput must be a built one, as the pointers are used without a test.
void frmFileUtilities::setBusy(bool on) {
    std::vector<QWidget*> guarded{
        cmdLoadTemplate,          cmdEdit_Admin, cmdFolder_Add, cmdGetFilename2, cmdGetFilename_Stitch[0],
        cmdGetFilename_Stitch[1], cmdGPS_Load,   cmdGPS_Apply};
    for (auto& [i, b] : cmdOutput) guarded.push_back(b);
    for (auto* b : cmdOutput_Multiple) guarded.push_back(b);
    for (auto* b : cmdOutput_Multiple_Clear) guarded.push_back(b);
    if (on) {
        enabledBeforeBusy_.clear();
        for (auto* w : guarded) {
            // The earlier state is kept per button, so one that was disabled before the tool ran
            // is still disabled after it.
            enabledBeforeBusy_[w] = w->isEnabled();
            w->setEnabled(false);
        }
        QApplication::setOverrideCursor(display::busyPointer());
    } else {
        for (auto* w : guarded) {
            const auto it = enabledBeforeBusy_.find(w);
            // The recorded state wins over any change a tool made to a guarded button while it
            // ran. A button without a record is enabled.
            w->setEnabled(it == enabledBeforeBusy_.end() ? true : it->second);
        }
        QApplication::restoreOverrideCursor();
    }
    busy_ = on;
}

void frmFileUtilities::cmdOutput_Click(int index) {
    // Needed besides the disabled buttons, because a tool may process events while it runs and
    // this method can also be called directly.
    if (busy_) return;  // no tool starts while another runs
    setBusy(true);
    // A tool bound from outside takes the button over.
    const auto bound = tools_.find(index);
    // An empty function bound to an index counts as none, and the window's own tool runs. This
    // path leaves early, so it has to end the busy state itself.
    if (bound != tools_.end() && bound->second) {
        bound->second();
        setBusy(false);
        return;
    }
    switch (index) {
        case 0:
            InfoEdit_Save();
            break;
        case 1:
            Summary_Save();
            break;
        case 4:
            // Option 3 works with the folder in box 2, so the folder is asked for first when that
            // box is empty. ConvertToText runs whatever the answer.
            if (optConvertDirectory[3]->isChecked() && txtFileName[2]->text().isEmpty())
                cmdGetFilename_Click(2);
            ConvertToText();
            break;
        case 15:
            Stitch_Save();
            break;
        case 3:
            Footage_Calculate();
            break;
        case 16:
            Footage_SaveFile();
            break;
        case 5:
            Callouts_ToText();
            break;
        case 2:
            Batch_JpgPdf();
            break;
        default:
            break;
    }
    setBusy(false);
}

FileUtilitiesSettings frmFileUtilities::settings() const {
    FileUtilitiesSettings s;
    // Gives the position of the checked button in its group, for instance 1 for the second, or -1
    // when none is checked.
    auto group = [](auto& arr) {
        for (std::size_t i = 0; i < arr.size(); ++i)
            if (arr[i]->isChecked()) return static_cast<int>(i);
        return -1;
    };
    s.optSummary_NameFormat = group(optSummary_NameFormat);
    s.optSummary_GPSFormat = group(optSummary_GPSFormat);
    s.optBatchJPGName = group(optBatchJPGName);
    s.chkSummary_Area = chkSummary_Area->isChecked() ? 1 : 0;
    s.chkJpg_Output = chkJpg_Output->isChecked() ? 1 : 0;
    s.chkPDFBookmark = chkPDFBookmark->isChecked() ? 1 : 0;
    s.chkSummary_Total = chkSummary_Total->isChecked() ? 1 : 0;
    s.chkFootage_Date = chkFootage_Date->isChecked() ? 1 : 0;
    return s;
}

void frmFileUtilities::applySettings(const FileUtilitiesSettings& s) {
    auto group = [](auto& arr, int i) {
        // An index outside the group, such as the -1 that settings() gives for no choice, leaves
        // the buttons as they are.
        if (i >= 0 && i < static_cast<int>(arr.size())) arr[static_cast<std::size_t>(i)]->setChecked(true);
    };
    group(optSummary_NameFormat, s.optSummary_NameFormat);
    group(optSummary_GPSFormat, s.optSummary_GPSFormat);
    group(optBatchJPGName, s.optBatchJPGName);
    chkSummary_Area->setChecked(s.chkSummary_Area != 0);
    chkJpg_Output->setChecked(s.chkJpg_Output != 0);
    chkPDFBookmark->setChecked(s.chkPDFBookmark != 0);
    chkSummary_Total->setChecked(s.chkSummary_Total != 0);
    chkFootage_Date->setChecked(s.chkFootage_Date != 0);
}

void frmFileUtilities::LoadFileUtilitiesSettings() {
    if (s_.optionsPath.empty()) return;
    // The controls' present states are the starting values handed to the loader, and the result
    // goes back to the controls.
    FileUtilitiesSettings s = settings();
    // The qualifier is needed: the member of the same name hides the free function inside this
    // class.
    utilities::LoadFileUtilitiesSettings(optionsIni_, s_.optionsPath, s);
    applySettings(s);
}

void frmFileUtilities::SaveFileUtilitiesSettings() {
    if (s_.optionsPath.empty()) return;
    utilities::SaveFileUtilitiesSettings(optionsIni_, s_.optionsPath, settings());
}

void frmFileUtilities::closeEvent(QCloseEvent* event) {
    // The window deletes itself when closed, so closing during a tool would take the controls away
    // from code still using them.
    if (busy_) {  // a tool is running: it finishes first
        event->ignore();
        return;
    }
    // Saves once per window, even if a further close event arrives.
    if (!settingsSaved_) {
        SaveFileUtilitiesSettings();
        settingsSaved_ = true;
    }
    QWidget::closeEvent(event);
}

// Finds an open window by the object name set in the constructor, among the owner's direct
// children only. The services are used just when a window is created; an open one keeps those it
// has. Without an owner nothing is searched, and each call makes a new window.
frmFileUtilities* openFileUtilities(int tab, const FileUtilitiesServices& services, QWidget* owner) {
    frmFileUtilities* w =
        owner != nullptr ? owner->findChild<frmFileUtilities*>("frmFileUtilities", Qt::FindDirectChildrenOnly)
                         : nullptr;
    if (w == nullptr) w = new frmFileUtilities(services, owner);
    w->show();
    w->raise();
    w->selectTab(tab);
    return w;
}

}  // namespace utilities
