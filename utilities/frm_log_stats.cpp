/*
 * Shows depth figures for the log catalogues of one folder and lets the user filter and save them.
 * A scan lists the catalogue names and rebuilds one check box per system; a computation then takes
 * those names and the state of the filter widgets and fills the figure boxes. The scan has to come
 * first, because the names it leaves behind are what the computation works on. Changing the folder
 * or a mode runs both steps, while the system boxes, the date switches and the refusal cutoff only
 * compute. Saving takes the texts standing in the figure boxes and computes nothing.
 */
#include "utilities/frm_log_stats.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/file_pick.h"
#include "core/file_system.h"
#include "core/prompter.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"
#include "logfiles/log_open.h"

namespace utilities {

namespace {

// The index appears in the object name and is the box's place in txtFootage, which matches the
// place of the figure in Figures::box.
QLineEdit* figureBox(int index) {
    auto* e = new QLineEdit;
    e->setObjectName(QString("txtFootage(%1)").arg(index));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(56);
    e->setMaximumWidth(72);
    return e;
}

QLabel* note(const QString& text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// Builds all the widgets, then scans and computes once, so the window opens with figures. An empty
// folder means the log folder under the data root.
frmLogStats::frmLogStats(core::Prompter& prompter, const std::string& folder, QWidget* parent)
    : QWidget(parent, display::kToolWindow), prompter_(prompter) {
    setObjectName("frmLogStats");
    setWindowTitle("Log Browser");
    // Closing deletes the window, so a pointer to it must not be kept beyond that; openLogStats
    // searches for it each time instead.
    setAttribute(Qt::WA_DeleteOnClose);

    // The frames on a sheet that scrolls where the screen is lower than the window.
    auto* outer = new QGridLayout(display::scrolledContent(this));

    // Log folder.
    auto* frame2 = new QGroupBox("Log Folder");
    frame2->setObjectName("Frame2");
    auto* pathRow = new QHBoxLayout(frame2);
    txtPath = new QLineEdit;
    txtPath->setObjectName("txtPath");
    txtPath->setReadOnly(true);
    cmdPath = new QPushButton;
    cmdPath->setObjectName("cmdPath");
    cmdPath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdPath->setToolTip("Select Log Folder");
    pathRow->addWidget(txtPath, 1);
    pathRow->addWidget(cmdPath);
    outer->addWidget(frame2, 0, 0, 1, 2);

    // Filters.
    fraFilter_ = new QGroupBox("Filter Data");
    fraFilter_->setObjectName("fraFilter");
    auto* filter = new QVBoxLayout(fraFilter_);
    auto* modeRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* c = new QCheckBox(logstats::kModeCaptions[static_cast<std::size_t>(i)]);
        c->setObjectName(QString("chkMode(%1)").arg(i));
        // The boxes react to clicked, which setChecked does not emit, so setting defaults in code
        // never starts a scan.
        c->setChecked(true);
        chkMode[static_cast<std::size_t>(i)] = c;
        modeRow->addWidget(c);
        connect(c, &QCheckBox::clicked, this, [this, i] { chkMode_Click(i); });
    }
    modeRow->addStretch(1);
    filter->addLayout(modeRow);
    auto* all = new QCheckBox("All Systems");
    all->setObjectName("chkSystem(0)");
    all->setChecked(true);
    // Position 0 is All Systems and stays for the life of the window. The boxes from position 1 on
    // belong to the systems found and are replaced at each scan.
    chkSystem.push_back(all);
    connect(all, &QCheckBox::clicked, this, [this] { chkSystem_Click(0); });
    filter->addWidget(all);
    // Empty for now; System_Add puts the system boxes here, set in by 16 pixels under All Systems.
    systemBoxes_ = new QVBoxLayout;
    systemBoxes_->setContentsMargins(16, 0, 0, 0);
    filter->addLayout(systemBoxes_);
    auto* dates = new QGridLayout;
    const char* dateLabels[2] = {"Date Min", "Date Max"};
    const char* dateDefaults[2] = {"2008-01-01", "2008-12-31"};
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        chkDate[k] = new QCheckBox;
        chkDate[k]->setObjectName(QString("chkDate(%1)").arg(i));
        chkDate[k]->setToolTip("Format of Date: YYYY-MM-DD");
        // The dates are only a starting text: chkDate starts clear, so neither bound is switched
        // on until its box is ticked.
        txtFilter_Date[k] = new QLineEdit(dateDefaults[i]);
        txtFilter_Date[k]->setObjectName(QString("txtFilter_Date(%1)").arg(i));
        txtFilter_Date[k]->setMaxLength(10);
        txtFilter_Date[k]->setMaximumWidth(90);
        // Lets eventFilter see when the box loses the focus, so that the date can be checked then.
        txtFilter_Date[k]->installEventFilter(this);
        dates->addWidget(chkDate[k], i, 0);
        dates->addWidget(new QLabel(dateLabels[i]), i, 1);
        dates->addWidget(txtFilter_Date[k], i, 2);
        connect(chkDate[k], &QCheckBox::clicked, this, [this] { Stats_Compute(); });
    }
    dates->addWidget(new QLabel("[2]"), 0, 3);
    dates->setColumnStretch(4, 1);
    filter->addLayout(dates);
    auto* emuRow = new QHBoxLayout;
    chkEmulate = new QCheckBox("Exclude Emulations");
    chkEmulate->setObjectName("chkEmulate");
    emuRow->addWidget(chkEmulate);
    emuRow->addWidget(new QLabel("[3]"));
    emuRow->addStretch(1);
    filter->addLayout(emuRow);
    filter->addStretch(1);
    outer->addWidget(fraFilter_, 1, 0, 2, 1);

    // Figures.
    const char* rowLabels[5] = {"Total Logs", "Total Depth", "Minimum Depth", "Maximum Depth", "Average Depth"};
    auto* frame3 = new QGroupBox("All Files");
    frame3->setObjectName("Frame3");
    auto* g3 = new QGridLayout(frame3);
    g3->addWidget(new QLabel("Ft"), 0, 1, Qt::AlignCenter);
    g3->addWidget(new QLabel("M"), 0, 2, Qt::AlignCenter);
    // All 19 boxes are made first because the frames pick them out of order. Positions 0 to 7 are
    // feet and metre pairs for all files and 8 is the number of logs; 9 to 16 are the pairs
    // without refusals, 17 the refusals and 18 the rest.
    for (int i = 0; i < 19; ++i) txtFootage[static_cast<std::size_t>(i)] = figureBox(i);
    g3->addWidget(new QLabel(rowLabels[0]), 1, 0);
    g3->addWidget(txtFootage[8], 1, 1);
    for (int r = 1; r < 5; ++r) {
        g3->addWidget(new QLabel(rowLabels[r]), r + 1, 0);
        g3->addWidget(txtFootage[static_cast<std::size_t>((r - 1) * 2)], r + 1, 1);
        g3->addWidget(txtFootage[static_cast<std::size_t>((r - 1) * 2 + 1)], r + 1, 2);
    }
    outer->addWidget(frame3, 1, 1);

    auto* frame14 = new QGroupBox;
    frame14->setObjectName("Frame14");
    auto* g14 = new QGridLayout(frame14);
    auto* title14 = new QHBoxLayout;
    txtRefusalCutoff = new QLineEdit("4");
    txtRefusalCutoff->setObjectName("txtRefusalCutoff");
    txtRefusalCutoff->setMaximumWidth(40);
    txtRefusalCutoff->setAlignment(Qt::AlignRight);
    title14->addWidget(new QLabel("Excluding Refusals  <"));
    title14->addWidget(txtRefusalCutoff);
    title14->addWidget(new QLabel("Ft"));
    title14->addStretch(1);
    g14->addLayout(title14, 0, 0, 1, 3);
    g14->addWidget(new QLabel("Total Refusals"), 1, 0);
    g14->addWidget(txtFootage[17], 1, 1);
    g14->addWidget(new QLabel("Non-Refusals"), 2, 0);
    g14->addWidget(txtFootage[18], 2, 1);
    g14->addWidget(new QLabel("Ft"), 3, 1, Qt::AlignCenter);
    g14->addWidget(new QLabel("M"), 3, 2, Qt::AlignCenter);
    for (int r = 1; r < 5; ++r) {
        g14->addWidget(new QLabel(rowLabels[r]), r + 3, 0);
        g14->addWidget(txtFootage[static_cast<std::size_t>(9 + (r - 1) * 2)], r + 3, 1);
        g14->addWidget(txtFootage[static_cast<std::size_t>(10 + (r - 1) * 2)], r + 3, 2);
    }
    // Computes at every keystroke, so half-typed or empty text reaches the computation too. It is
    // connected after the starting value is set, so that value starts nothing.
    connect(txtRefusalCutoff, &QLineEdit::textChanged, this, [this] { Stats_Compute(); });
    outer->addWidget(frame14, 2, 1);

    // Notes and buttons.
    auto* frame1 = new QGroupBox("Notes");
    frame1->setObjectName("Frame1");
    auto* n = new QVBoxLayout(frame1);
    n->addWidget(note("Note [1]: Log files are stored in the RYN program folder, but you can manually consolidate them "
                      "from multiple computers into one location (for example onto your companies server)."));
    n->addWidget(note("Note [2]: Date format must be YYYY-MM-DD"));
    n->addWidget(note("Note [3]: All emulation data taken prior to v1.4.0 will be seen as 'real' data."));
    outer->addWidget(frame1, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    cmdOutput = new QPushButton("Save");
    cmdOutput->setObjectName("cmdOutput");
    Command1 = new QPushButton("Test Add");
    Command1->setObjectName("Command1");
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(cmdOutput);
    outer->addLayout(buttons, 4, 0, 1, 2);
    connect(cmdPath, &QPushButton::clicked, this, [this] { cmdPath_Click(); });
    connect(cmdOutput, &QPushButton::clicked, this, [this] { cmdOutput_Click(); });
    // Computes again with the current filters but does not scan the folder.
    connect(Command1, &QPushButton::clicked, this, [this] { Stats_Compute(); });

    // Load: the default folder, its catalogues and their figures.
    folder_ = folder.empty() ? core::modTools::GetDataRoot() + "/log/" : folder;
    // The scan and the computation are given a folder ending in a slash, so "/data/log" becomes
    // "/data/log/". The line above has replaced an empty folder, so back() has a character to
    // read.
    if (folder_.back() != '/') folder_ += '/';
    txtPath->setText(QString::fromStdString(folder_));
    Folder_Scan();
    Stats_Compute();
    display::fitToScreen(this);
    display::centreOnScreen(this);
}

// Watches the two date boxes for loss of focus. The event is passed on in every case, so the boxes
// still handle it themselves.
bool frmLogStats::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        for (int i = 0; i < 2; ++i)
            if (watched == txtFilter_Date[static_cast<std::size_t>(i)]) txtFilter_Date_LostFocus(i);
    return QWidget::eventFilter(watched, event);
}

// Takes a new folder, then scans before it computes, since names_ still holds the catalogues of
// the old one.
void frmLogStats::cmdPath_Click() {
    const std::string chosen = core::modTools::BrowseForFolder(prompter_, "Select Log Folder");
    if (chosen.empty()) return;  // cancelled: the folder stays
    folder_ = chosen + "/";
    txtPath->setText(QString::fromStdString(folder_));
    Folder_Scan();
    Stats_Compute();
}

// A scan is needed as well as a computation, because the third mode box decides what Folder_Scan
// looks for. The scan makes new system boxes, so ticks set on the old ones are gone.
void frmLogStats::chkMode_Click(int) {
    Folder_Scan();
    Stats_Compute();
}

// All Systems greys out the single boxes but leaves their ticks, so they are back in force once it
// is cleared. A click on a single box just computes.
void frmLogStats::chkSystem_Click(int index) {
    if (index == 0) {
        const bool all = chkSystem[0]->isChecked();
        for (std::size_t i = 1; i < chkSystem.size(); ++i) chkSystem[i]->setEnabled(!all);
    }
    Stats_Compute();
}

// Rewrites the date in the form that DateToIso returns. Text it cannot read brings a message and
// stays in the box as typed.
void frmLogStats::txtFilter_Date_LostFocus(int index) {
    QLineEdit* box = txtFilter_Date[static_cast<std::size_t>(index)];
    const std::string iso = logstats::DateToIso(box->text().toStdString());
    if (iso.empty()) {
        prompter_.info("Bad date format", {}, core::MessageIcon::None);
        return;
    }
    box->setText(QString::fromStdString(iso));
}

// Adds one box under All Systems, clear at first and enabled only if All Systems is off. While
// busy_ is set, Stats_Compute returns at once.
void frmLogStats::System_Add(const std::string& name) {
    busy_ = true;
    // The catalogues of a unit without a name ("_2026_12.clr.log") get a box that says so.
    auto* c = new QCheckBox(name.empty() ? QString("(no unit name)") : QString::fromStdString(name));
    // The real name is kept as a property because the caption can differ from it, as for a unit
    // without a name. filters() reads the property, not the caption.
    c->setProperty("system", QString::fromStdString(name));
    // Taken before the push_back, so it is the position the box is about to get: 1 for the first
    // system.
    const int index = static_cast<int>(chkSystem.size());
    c->setObjectName(QString("chkSystem(%1)").arg(index));
    c->setChecked(false);
    c->setEnabled(!chkSystem[0]->isChecked());
    connect(c, &QCheckBox::clicked, this, [this, index] { chkSystem_Click(index); });
    systemBoxes_->addWidget(c);
    chkSystem.push_back(c);
    busy_ = false;
}

// Drops the old system boxes, lists the catalogues of the folder and adds a box for each system
// registered from them. The figures are left as they were, so callers follow it with
// Stats_Compute.
void frmLogStats::Folder_Scan() {
    // Deleting a box also takes it out of its layout and parent. The resize then removes the dead
    // pointers and keeps All Systems.
    for (std::size_t i = 1; i < chkSystem.size(); ++i) delete chkSystem[i];
    chkSystem.resize(1);
    names_ = logstats::Folder_Scan(folder_, chkMode[2]->isChecked());
    for (const std::string& system : logstats::LogCatalog_Register(names_)) System_Add(system);
}

// Collects the state of the filter widgets at the moment of the call. Dates and cutoff are passed
// as the text in their boxes, without a check here. Ticked systems are listed even while All
// Systems is on; allSystems travels beside them.
logstats::Filters frmLogStats::filters() const {
    logstats::Filters f;
    f.allSystems = chkSystem[0]->isChecked();
    for (std::size_t i = 1; i < chkSystem.size(); ++i)
        if (chkSystem[i]->isChecked())
            f.systems.push_back(chkSystem[i]->property("system").toString().toStdString());
    for (std::size_t i = 0; i < 3; ++i) f.modes[i] = chkMode[i]->isChecked();
    for (std::size_t i = 0; i < 2; ++i) {
        f.dateOn[i] = chkDate[i]->isChecked();
        f.dateBound[i] = txtFilter_Date[i]->text().toStdString();
    }
    f.excludeEmulations = chkEmulate->isChecked();
    f.refusalCutoff = txtRefusalCutoff->text().toStdString();
    return f;
}

// Works on the names from the last Folder_Scan, so files added to the folder since then are not
// seen until the next one.
void frmLogStats::Stats_Compute() {
    if (busy_) return;
    stats_.Stats_Compute(folder_, names_, filters(), prompter_);
    showFigures();
}

// Figure i goes to box i, so Figures::box must not hold more entries than txtFootage.
void frmLogStats::showFigures() {
    const logstats::Figures f = stats_.figures();
    for (std::size_t i = 0; i < f.box.size(); ++i) txtFootage[i]->setText(QString::fromStdString(f.box[i]));
}

// Saves the figures as they stand on screen, so the file agrees with what the user sees. The
// cutoff goes in as the text in its box.
void frmLogStats::cmdOutput_Click() {
    core::FilePickRequest request;
    request.open = false;
    request.filter = "Footage File (*.txt)|*.txt";
    request.title = "Load LIF Log...";
    const std::vector<std::string> picked = core::FileDialog(prompter_, request);
    // The dialog returns the folder first and the file name second: "/data" and "feet.txt" become
    // "/data/feet.txt".
    if (picked.size() < 2) return;  // cancelled: nothing written
    logstats::Figures f;
    for (std::size_t i = 0; i < f.box.size(); ++i) f.box[i] = txtFootage[i]->text().toStdString();
    const std::string path = picked[0] + "/" + picked[1];
    std::string error;
    // A failed write is reported with the path and the reason; success gives no message.
    if (!modFileIO::WriteTextFile(path, logstats::SaveText(f, txtRefusalCutoff->text().toStdString()), error))
        prompter_.info("The footage file could not be written:\r\n" + path + "\r\n" + error, {},
                       core::MessageIcon::Exclamation);
}

// Keeps one window per owner: an open one is found among the owner's direct children by the object
// name set in the constructor, and is brought to the front. Without an owner there is nothing to
// search, so each call makes a new window.
frmLogStats* openLogStats(core::Prompter& prompter, QWidget* owner) {
    frmLogStats* w =
        owner != nullptr ? owner->findChild<frmLogStats*>("frmLogStats", Qt::FindDirectChildrenOnly) : nullptr;
    if (w == nullptr) w = new frmLogStats(prompter, {}, owner);
    w->show();
    w->raise();
    return w;
}

}  // namespace utilities
