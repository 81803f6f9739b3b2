// File Utilities, "Info Editor" tab: the header template, its output, and the
// admin frame shown beside the help while this tab is selected.
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/file_pick.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"
#include "utilities/rawlog_edit.h"
#include "utilities/text_tools.h"

namespace utilities {

using namespace fu_widgets;

// Edits the header information of raw logs: one log is loaded as a template, its keys and values
// are changed in the form, and the result is saved to that file or to a list of files.
// InfoEditValues carries the data between widgets and the free functions that do the work:
// infoValues reads the form into it and setInfoValues writes the rows and notes back. The selected
// output button decides the targets, both for Save and for the admin text replacement. The admin
// frame belongs to the window, not to this page, and its settings travel in the same structure.
// After a save or replacement, the logRewritten callback is told which files changed.
void frmFileUtilities::buildTab0(QWidget* tab) {
    auto* outer = new QHBoxLayout(tab);
    auto* fraInfo = named<QGroupBox>("fraInfo", "Info Template");
    auto* g = new QGridLayout(fraInfo);
    cmdLoadTemplate = named<QPushButton>("cmdLoadTemplate", "Load Template");
    connect(cmdLoadTemplate, &QPushButton::clicked, this, [this] { cmdLoadTemplate_Click(); });
    g->addWidget(cmdLoadTemplate, 0, 0, 1, 3);
    g->addWidget(named<QLabel>("Label1_0", "Key"), 1, 0);
    g->addWidget(named<QLabel>("Label1_1", "Value"), 1, 1);
    g->addWidget(named<QLabel>("Label1_2", "Modify?"), 1, 2);
    for (int i = 0; i < 10; ++i) {
        const auto k = static_cast<std::size_t>(i);
        lblKey[k] = named<QLabel>(QString("lblKey_%1").arg(i), "-");
        txtValue[k] = named<QLineEdit>(QString("txtValue_%1").arg(i));
        chkModify[k] = named<QCheckBox>(QString("chkModify_%1").arg(i));
        if (i >= 8) {  // two spare members, never shown
            lblKey[k]->setParent(fraInfo);
            txtValue[k]->setParent(fraInfo);
            chkModify[k]->setParent(fraInfo);
            lblKey[k]->hide();
            txtValue[k]->hide();
            chkModify[k]->hide();
            continue;
        }
        lblKey[k]->setMinimumWidth(92);
        // Grid rows 0 and 1 hold the load button and the captions, so rows 0 to 7 of the template
        // land in grid rows 2 to 9. Notes follows in row 10 and the depth offset in row 11;
        // showing more template rows means moving those two.
        g->addWidget(lblKey[k], i + 2, 0);
        g->addWidget(txtValue[k], i + 2, 1);
        g->addWidget(chkModify[k], i + 2, 2);
    }
    lblKey_Notes = named<QLabel>("lblKey_Notes", "Notes");
    txtValue_Notes = named<QLineEdit>("txtValue_Notes");
    chkModify_Notes = named<QCheckBox>("chkModify_Notes");
    // Stays disabled until setInfoValues is given values with notesEnabled set.
    chkModify_Notes->setEnabled(false);
    g->addWidget(lblKey_Notes, 10, 0);
    g->addWidget(txtValue_Notes, 10, 1);
    g->addWidget(chkModify_Notes, 10, 2);
    g->addWidget(named<QLabel>("Label1_29", "Depth Offset"), 11, 0);
    txtModify_DO = named<QLineEdit>("txtModify_DO", "-4");
    txtModify_DO->setToolTip("Add/subtract depth");
    chkModify_DO = named<QCheckBox>("chkModify_DO");
    g->addWidget(txtModify_DO, 11, 1);
    g->addWidget(chkModify_DO, 11, 2);
    g->setRowStretch(12, 1);
    g->setColumnStretch(1, 1);

    auto* frame2 = named<QGroupBox>("Frame2", "Output");
    auto* o = new QVBoxLayout(frame2);
    optOutput[0] = named<QRadioButton>("optOutput_0", "Current template file");
    optOutput[1] = named<QRadioButton>("optOutput_1", "Multiple files (or single non-template file)");
    txtOutput_Single = lockedBox("txtOutput_Single", frame2);
    o->addWidget(optOutput[0]);
    o->addWidget(txtOutput_Single);
    o->addWidget(optOutput[1]);
    o->addWidget(listFrame(0, {}), 1);
    auto* save = named<QPushButton>("cmdOutput_0", "Save");
    // Starts disabled; choosing a template enables it.
    save->setEnabled(false);
    cmdOutput[0] = save;
    o->addWidget(save);
    for (int i = 0; i < 2; ++i)
        connect(optOutput[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { optOutput_Click(i); });
    connect(save, &QPushButton::clicked, this, [this] { cmdOutput_Click(0); });
    outer->addWidget(fraInfo, 1);
    outer->addWidget(frame2, 1);
}

// Creates the frame as a direct child of the window at a fixed position, outside any layout, and
// leaves it hidden. Since no layout will resize it, placeAdmin has to make it tall enough for its
// rows.
void frmFileUtilities::buildAdmin() {
    fraAdmin = named<QGroupBox>("fraAdmin", "Info Edit Admin", this);
    fraAdmin->setGeometry(4800 / kTwip, 7440 / kTwip, 3735 / kTwip, 2955 / kTwip);
    auto* g = new QGridLayout(fraAdmin);
    g->setVerticalSpacing(2);
    chkEditDay = named<QCheckBox>("chkEditDay", "Subtract 1day");
    g->addWidget(chkEditDay, 0, 0, 1, 2);
    fraAdmin->setAutoFillBackground(true);
    auto* fraDepthAdj = named<QFrame>("fraDepthAdj");
    fraDepthAdj->setFrameShape(QFrame::StyledPanel);
    auto* d = new QGridLayout(fraDepthAdj);
    chkDepthShift = named<QCheckBox>("chkDepthShift", "Depth shift");
    txtDepthShift_Amount = named<QLineEdit>("txtDepthShift_Amount", "3");
    txtDepthShift_Below = named<QLineEdit>("txtDepthShift_Below", "16");
    d->addWidget(chkDepthShift, 0, 0, 1, 2);
    d->addWidget(new QLabel("Amount to shift"), 1, 0);
    d->addWidget(txtDepthShift_Amount, 1, 1);
    d->addWidget(new QLabel("Below depth"), 2, 0);
    d->addWidget(txtDepthShift_Below, 2, 1);
    g->addWidget(fraDepthAdj, 1, 0, 1, 2);
    chkModify_DM = named<QCheckBox>("chkModify_DM", "Depth multiplier");
    chkModify_DM->setToolTip("Used to fix bad string pot calibration");
    txtModify_DM = named<QLineEdit>("txtModify_DM", "0.8");
    g->addWidget(chkModify_DM, 2, 0);
    g->addWidget(txtModify_DM, 2, 1);
    chkDepthCutoff = named<QCheckBox>("chkDepthCutoff", "Depth cutoff");
    chkDepthCutoff->setToolTip("Takes off all depth dat below depth");
    txtDepthCutoff = named<QLineEdit>("txtDepthCutoff", "25.0");
    g->addWidget(chkDepthCutoff, 3, 0);
    g->addWidget(txtDepthCutoff, 3, 1);
    for (QLineEdit* e : {txtDepthShift_Amount, txtDepthShift_Below, txtModify_DM, txtDepthCutoff}) {
        e->setToolTip("Add/subtract depth");
        // Narrow, yet wide enough for a depth such as "-100.5" in the box's font: the size
        // hint holds 17 'x' inside the box's frame and margins.
        const QFontMetrics fm(e->font());
        // Subtracting the 17 characters from the size hint leaves the frame and margins. With a
        // hint of 150 and an 'x' 7 wide, that is 150 - 119 = 31; if "-100.50" measures 45, the
        // limit becomes 76, while a narrower font falls back to 70.
        const int chrome = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
        e->setMaximumWidth(std::max(70, chrome + fm.horizontalAdvance(QStringLiteral("-100.50"))));
    }
    cmdEdit_Admin = named<QPushButton>("cmdEdit_Admin", "Adv. Text Replace");
    cmdEdit_Admin->setToolTip("This is an admin utility");
    connect(cmdEdit_Admin, &QPushButton::clicked, this, [this] { cmdEdit_Admin_Click(); });
    g->addWidget(cmdEdit_Admin, 4, 0, 1, 2);
    fraAdmin->hide();
}

// Returns how many pixels the instructions frame grew, or 0 if nothing had to; the window itself
// is not resized here. Once the frame has been enlarged, a repeated call finds it tall enough and
// returns 0.
int frmFileUtilities::placeAdmin() {
    // Its rows sit closer than those of the rest of the window.
    auto* depthAdj = fraAdmin->findChild<QFrame*>("fraDepthAdj");
    // Both layouts were created as grids in buildAdmin, which the cast relies on. The spacing has
    // to be set before the size hint is read, because it changes the height needed.
    for (QLayout* l : {fraAdmin->layout(), depthAdj->layout()})
        static_cast<QGridLayout*>(l)->setVerticalSpacing(2);
    // Every row at its full height: the frame keeps its bottom and grows up to the top of the
    // instructions frame (whose caption is at its left); past that the instructions frame and
    // the window grow below it.
    const int need = fraAdmin->sizeHint().height();
    if (need <= fraAdmin->height()) return 0;
    // Example: the instructions frame runs from 480 to 700, this frame from 500 to 690, and 230 is
    // needed. Keeping the bottom would put the top at 460, so it is held at 480 and the bottom
    // moves to 710. The gap is then -10, and the instructions frame grows by 14 to end at 714,
    // four pixels below.
    const int top = std::max(Frame10->y(), fraAdmin->y() + fraAdmin->height() - need);
    fraAdmin->setGeometry(fraAdmin->x(), top, fraAdmin->width(), need);
    const int gap = Frame10->y() + Frame10->height() - (fraAdmin->y() + fraAdmin->height());
    const int taller = std::max(0, 4 - gap);  // the frame ends inside the instructions frame
    Frame10->resize(Frame10->width(), Frame10->height() + taller);
    return taller;
}

// Any index other than 1 counts as the template choice. setChecked does not emit clicked, so
// calling this from code does not run it a second time.
void frmFileUtilities::optOutput_Click(int index) {
    optOutput[static_cast<std::size_t>(index == 1 ? 1 : 0)]->setChecked(true);
    const bool list = index == 1;
    cmdOutput_Multiple[0]->setEnabled(list);
    cmdOutput_Multiple_Clear[0]->setEnabled(list);
    txtFilelist[0]->setEnabled(list);
    txtOutput_Single->setEnabled(!list);
    // Going back to the template output discards the file list, so returning to multiple files
    // starts with an empty one.
    if (!list) txtFilelist[0]->clear();
}

// Takes a snapshot of the form as text and flags. Numbers stay strings here, so whoever uses the
// structure has to parse them. Only the first kInfoRows rows are read, and a row counts as enabled
// by its check box, not by its value box.
InfoEditValues frmFileUtilities::infoValues() const {
    InfoEditValues v;
    for (int i = 0; i < kInfoRows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        v.keyNames[k] = s8(lblKey[k]->text());
        v.values[k] = s8(txtValue[k]->text());
        v.modify[k] = chkModify[k]->isChecked();
        v.rowEnabled[k] = chkModify[k]->isEnabled();
    }
    v.notesCaption = s8(lblKey_Notes->text());
    v.notes = s8(txtValue_Notes->text());
    v.modifyNotes = chkModify_Notes->isChecked();
    v.notesEnabled = chkModify_Notes->isEnabled();
    v.depthOffset = chkModify_DO->isChecked();
    v.offset = s8(txtModify_DO->text());
    v.editDay = chkEditDay->isChecked();
    v.depthShift = chkDepthShift->isChecked();
    v.shiftAmount = s8(txtDepthShift_Amount->text());
    v.shiftBelow = s8(txtDepthShift_Below->text());
    v.depthMultiplier = chkModify_DM->isChecked();
    v.multiplier = s8(txtModify_DM->text());
    v.depthCutoff = chkDepthCutoff->isChecked();
    v.cutoff = s8(txtDepthCutoff->text());
    return v;
}

// Not a full mirror of infoValues: the depth and day settings are left as they are on the form, so
// a caller that changes those must write them to the widgets itself, as InfoEdit_Save does.
void frmFileUtilities::setInfoValues(const InfoEditValues& v) {
    for (int i = 0; i < kInfoRows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        lblKey[k]->setText(q(v.keyNames[k]));
        txtValue[k]->setText(q(v.values[k]));
        // setText leaves the cursor at the end, which would show the tail of a long value;
        // position 0 shows its beginning.
        txtValue[k]->setCursorPosition(0);
        chkModify[k]->setChecked(v.modify[k]);
        chkModify[k]->setEnabled(v.rowEnabled[k]);
        txtValue[k]->setEnabled(v.rowEnabled[k]);
    }
    // An empty caption falls back to "Notes", so the row never loses its label.
    lblKey_Notes->setText(q(v.notesCaption.empty() ? std::string("Notes") : v.notesCaption));
    txtValue_Notes->setText(q(v.notes));
    txtValue_Notes->setCursorPosition(0);
    chkModify_Notes->setChecked(v.modifyNotes);
    chkModify_Notes->setEnabled(v.notesEnabled);
}

// Reads the form, lets the free function clear the structure and writes the result back. It also
// selects the template output, which empties the file list.
void frmFileUtilities::InfoEdit_Clear() {
    InfoEditValues v = infoValues();
    utilities::InfoEdit_Clear(v);
    setInfoValues(v);
    optOutput_Click(0);
}

void frmFileUtilities::cmdLoadTemplate_Click() {
    const auto path = s_.prompter->openPath("Load raw log data...", {}, "Raw Data (*.lif.raw.bin)");
    if (!path || path->empty()) return;
    txtOutput_Single->setText(q(*path));
    cmdOutput[0]->setEnabled(true);
    // Clearing has to come before the values are read again: the template is then loaded over the
    // cleared form, not over what the previous template left. It does not touch the path set
    // above.
    InfoEdit_Clear();
    InfoEditValues v = infoValues();
    std::string error;
    if (!InfoEdit_LoadTemplate(*path, v, error))
        s_.prompter->info("The template cannot be read: " + *path + "\r\n" + error, {},
                          core::MessageIcon::Exclamation);
    // Runs after a failed load as well, so the form shows whatever the structure holds at that
    // point.
    setInfoValues(v);
}

// The target is the template path, if there is one, or the lines of the file list, depending on
// the output button. An empty target list is still passed on, together with the beep callback.
void frmFileUtilities::InfoEdit_Save() {
    std::vector<std::string> targets;
    if (optOutput[0]->isChecked()) {
        if (!txtOutput_Single->text().isEmpty()) targets.push_back(s8(txtOutput_Single->text()));
    } else {
        targets = ListLines(boxToList(txtFilelist[0]));
    }
    InfoEditServices services{*s_.prompter, *s_.desktop, s_.log, s_.beep, {}};
    InfoEditValues v = infoValues();
    const auto out = utilities::InfoEdit_Save(targets, v, services);
    // The flags are copied back by hand because setInfoValues does not write them. These edits are
    // relative to what the file already holds, so a box left ticked would apply again on the next
    // save: a multiplier of 0.8 used twice scales depths by 0.64.
    InfoEdit_ClearAppliedEdits(v, out);
    chkDepthShift->setChecked(v.depthShift);
    chkModify_DO->setChecked(v.depthOffset);
    chkModify_DM->setChecked(v.depthMultiplier);
    chkEditDay->setChecked(v.editDay);
    // The callback is optional. Files listed in partly are reported along with the edited ones;
    // the reason stored with each is not needed here.
    if (s_.logRewritten) {
        for (const auto& path : out.edited) s_.logRewritten(path);
        for (const auto& [path, why] : out.partly) s_.logRewritten(path);
    }
}

// Asks for confirmation first, then for the text file that drives the replacement, and only then
// works out the targets by the same rule as InfoEdit_Save. Cancelling the file dialog ends it
// silently, while having no targets beeps.
void frmFileUtilities::cmdEdit_Admin_Click() {
    if (busy_) return;
    if (!IniRewrite_Confirm(*s_.prompter)) return;
    const auto picked = FileDialog(true, "txt (*.txt)|*.txt", true);
    const auto src = core::PickedPaths(picked);
    if (src.empty()) return;
    std::vector<std::string> targets;
    if (optOutput[0]->isChecked()) {
        if (!txtOutput_Single->text().isEmpty()) targets.push_back(s8(txtOutput_Single->text()));
    } else {
        targets = ListLines(boxToList(txtFilelist[0]));
    }
    if (targets.empty()) {
        if (s_.beep) s_.beep();
        return;
    }
    // The form is busy only around the replacement itself, after the last early return, so no exit
    // path leaves it locked.
    setBusy(true);
    const auto out = IniRewrite_Apply(src.front(), targets, *s_.prompter, *s_.desktop);
    setBusy(false);
    // Only the files in done are announced, and only after the form has been released.
    if (s_.logRewritten)
        for (const auto& path : out.done) s_.logRewritten(path);
}

}  // namespace utilities
