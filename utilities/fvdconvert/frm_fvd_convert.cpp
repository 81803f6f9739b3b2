/*
 * Builds the conversion window and carries its widget state to the conversion engine. build()
 * creates the widgets and connects the buttons to the _Click methods, which edit the file list,
 * the output folder and the options. Nothing is converted until Save, when Convert copies the
 * current widget values into convert_ and runs it on the calling thread. Progress text comes back
 * through a callback and is added to the help box. openFvdConvert reuses a window already open
 * under the same owner or makes a new one.
 */
#include "utilities/fvdconvert/frm_fvd_convert.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/file_pick.h"
#include "display/windows/tool_window.h"

namespace utilities::fvdconvert {

namespace {
// Gives the members of a button array distinct object names: arrayName("optConvert", 1) yields
// "optConvert(1)".
QString arrayName(const char* name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

// Indexed by conversion mode, like optConvert_: 0 lists raw logs, 1 lists .fvd files. The order
// must stay in step with the radio buttons.
const char* const kInputFilter[2] = {"Data files (*.lif.raw.bin)|*.lif.raw.bin", "FVD Files(*.FVD)|*.FVD"};
}  // namespace

// Lines end in CR LF here; the constructor turns them into LF before showing the text.
std::string FvdConvertHelp() {
    return "This utility will clear all current data! Create a JPG or Print current scheme piror to running if you "
           "have made changes.\r\n"
           "It is meant for old first-generation data, for a return to a site that was logged with the "
           "first-generation system.\r\n"
           "\r\n"
           "Step 1: Load list of lif.raw.bin files or a list of FVD files, depending on choice in step 1.\r\n"
           "Step 2: Select an output directory, or choose to have the converted files written to the same folder as "
           "each source file.\r\n"
           "Step 3: Click the [Save] button.";
}

// convert_ is built from s_, not from services, which has been moved from by then; this relies on
// s_ being declared before convert_ in the class. ctx, svc and hooks are dereferenced here, so
// they must not be null, and they must outlive the window because FvdConvert keeps references to
// them.
frmFVDConvert::frmFVDConvert(FvdConvertServices services, QWidget* parent)
    : QWidget(parent, display::kToolWindow), s_(std::move(services)), convert_(*s_.ctx, *s_.svc, *s_.hooks) {
    // openFvdConvert finds an existing window by this name, so the two strings must match.
    setObjectName(QStringLiteral("frmFVDConvert"));
    setWindowTitle(QStringLiteral("File Conversion"));
    convert_.writeJpg = s_.writeJpg;
    // Capturing this is sound because convert_ is a member and ends with the window.
    convert_.progress = [this](const std::string& text) { appendHelp(text); };
    // Must come before any use of the widget pointers, txtHelp_ below included; they are null
    // until build() has run.
    build();
    // Load: the help text.
    txtHelp_->setPlainText(QString::fromStdString(FvdConvertHelp()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    resize(620, 520);
}

frmFVDConvert::~frmFVDConvert() = default;

// Widgets are created without a parent and get one when their layout is attached, so Qt deletes
// them with the window. Only those needed after construction are kept in members.
void frmFVDConvert::build() {
    auto* top = new QVBoxLayout(this);

    auto* frame11 = new QGroupBox(QStringLiteral("Mode"));
    frame11->setObjectName(QStringLiteral("Frame11"));
    auto* modeBox = new QVBoxLayout(frame11);
    optConvert_[1] = new QRadioButton(QStringLiteral("*.fvd To *.lif.raw.bin"));
    optConvert_[0] = new QRadioButton(QStringLiteral("*.lif.raw.bin To [*.fvd, *.avd, *.plot, *.info]"));
    // Index 1 goes first so that the .fvd choice stands on top, while the array index remains the
    // mode number passed to Convert.
    for (int i : {1, 0}) {
        auto* r = optConvert_[static_cast<std::size_t>(i)];
        r->setObjectName(arrayName("optConvert", i));
        modeBox->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this, i] { optConvert_Click(i); });
    }
    // setChecked does not emit clicked, so optConvert_Click does not run here. The group title and
    // the ticked JPG box set further down must therefore match mode 1 by themselves.
    optConvert_[1]->setChecked(true);
    top->addWidget(frame11);

    fraConvInput_ = new QGroupBox(QStringLiteral("Input: *.fvd"));
    fraConvInput_->setObjectName(QStringLiteral("fraConv_Input"));
    auto* input = new QGridLayout(fraConvInput_);
    auto* addFiles = new QPushButton(QStringLiteral("Add File(s)"));
    addFiles->setObjectName(QStringLiteral("cmdInput_Files"));
    connect(addFiles, &QPushButton::clicked, this, [this] { cmdInput_Files_Click(); });
    auto* addFolder = new QPushButton(QStringLiteral("Add Folder"));
    addFolder->setObjectName(QStringLiteral("cmdFolder_Add"));
    addFolder->setToolTip(QStringLiteral("This will look at all data in a folder and its subfolders"));
    connect(addFolder, &QPushButton::clicked, this, [this] { cmdFolder_Add_Click(); });
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("cmdOutput_Multiple_Clear"));
    connect(clear, &QPushButton::clicked, this, [this] { cmdOutput_Multiple_Clear_Click(); });
    txtFilelist_ = new QPlainTextEdit;
    txtFilelist_->setObjectName(QStringLiteral("txtFilelist"));
    txtFilelist_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtFilelist_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtFilelist_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    input->addWidget(addFiles, 0, 0);
    input->addWidget(addFolder, 1, 0);
    input->addWidget(clear, 2, 0, Qt::AlignTop);
    // The list spans four rows beside three buttons, leaving the spare height below Clear.
    input->addWidget(txtFilelist_, 0, 1, 4, 1);
    top->addWidget(fraConvInput_, 2);

    auto* frame12 = new QGroupBox(QStringLiteral("Output"));
    frame12->setObjectName(QStringLiteral("Frame12"));
    auto* output = new QGridLayout(frame12);
    optConvertDirectory_[0] = new QRadioButton(QStringLiteral("Original directory"));
    optConvertDirectory_[1] = new QRadioButton(QStringLiteral("New directory"));
    for (int i = 0; i < 2; ++i) {
        auto* r = optConvertDirectory_[static_cast<std::size_t>(i)];
        r->setObjectName(arrayName("optConvertDirectory", i));
        connect(r, &QRadioButton::clicked, this, [this, i] { optConvertDirectory_Click(i); });
    }
    // This emits no clicked either, so no folder dialog opens during construction.
    optConvertDirectory_[0]->setChecked(true);
    txtFileName_ = new QLineEdit;
    txtFileName_->setObjectName(QStringLiteral("txtFileName"));
    auto* pick = new QPushButton(QStringLiteral("..."));
    pick->setObjectName(QStringLiteral("cmdGetFilename"));
    pick->setToolTip(QStringLiteral("Select Output Folder"));
    connect(pick, &QPushButton::clicked, this, [this] { cmdGetFilename_Click(); });
    cmdOutput_ = new QPushButton(QStringLiteral("Save"));
    cmdOutput_->setObjectName(QStringLiteral("cmdOutput"));
    connect(cmdOutput_, &QPushButton::clicked, this, [this] { cmdOutput_Click(); });
    output->addWidget(optConvertDirectory_[0], 0, 0);
    output->addWidget(optConvertDirectory_[1], 0, 1);
    output->addWidget(txtFileName_, 1, 0, 1, 2);
    output->addWidget(pick, 1, 2);
    output->addWidget(cmdOutput_, 2, 2);

    auto* frame2 = new QGroupBox(QStringLiteral("Options"));
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* options = new QVBoxLayout(frame2);
    chkJPG_ = new QCheckBox(QStringLiteral("Auto generate new JPG"));
    chkJPG_->setObjectName(QStringLiteral("chkJPG"));
    chkJPG_->setChecked(true);
    options->addWidget(chkJPG_);
    options->addStretch(1);

    auto* row = new QHBoxLayout;
    row->addWidget(frame12, 3);
    row->addWidget(frame2, 1);
    top->addLayout(row);

    auto* frame10 = new QGroupBox(QStringLiteral("Instructions"));
    frame10->setObjectName(QStringLiteral("Frame10"));
    auto* help = new QVBoxLayout(frame10);
    txtHelp_ = new QPlainTextEdit;
    txtHelp_->setObjectName(QStringLiteral("txtHelp"));
    txtHelp_->setReadOnly(true);
    txtHelp_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    help->addWidget(txtHelp_);
    top->addWidget(frame10, 2);
}

// Scrolling to the maximum after each append keeps the newest progress line in view.
void frmFVDConvert::appendHelp(const std::string& line) {
    txtHelp_->appendPlainText(QString::fromStdString(line));
    txtHelp_->verticalScrollBar()->setValue(txtHelp_->verticalScrollBar()->maximum());
}

// The widgets are read afresh on each call, so edits made since the last run count. A non-empty
// path takes the place of the list. The result is also kept in last_, because the Save handler
// drops the return value.
FvdConvert::Outcome frmFVDConvert::Convert(int mode, const std::string& path, bool viewOnly) {
    convert_.fileList = txtFilelist_->toPlainText().toStdString();
    convert_.newDirectory = optConvertDirectory_[1]->isChecked();
    convert_.outputFolder = txtFileName_->text().toStdString();
    convert_.autoJpg = chkJPG_->isChecked();
    last_ = convert_.Convert(mode, path, viewOnly);
    return last_;
}

// Checking the button here makes a direct call behave like a click, and does not recurse because
// setChecked emits no clicked. An index other than 0 or 1 selects button 1 but leaves the title
// and the JPG box as they were.
void frmFVDConvert::optConvert_Click(int index) {
    optConvert_[static_cast<std::size_t>(index == 0 ? 0 : 1)]->setChecked(true);
    if (index == 1) {
        fraConvInput_->setTitle(QStringLiteral("Input: *.fvd"));
        chkJPG_->setChecked(true);
        chkJPG_->setEnabled(true);
    } else if (index == 0) {
        fraConvInput_->setTitle(QStringLiteral("Input: *.lif.raw.bin"));
        // Mode 0 takes the JPG choice away; going back to mode 1 ticks it again, whatever the user
        // had set before.
        chkJPG_->setChecked(false);
        chkJPG_->setEnabled(false);
    }
}

void frmFVDConvert::cmdInput_Files_Click() {
    core::FilePickRequest r;
    r.open = true;
    r.single = false;
    r.title = "Load LIF Log...";
    r.filter = kInputFilter[optConvert_[0]->isChecked() ? 0 : 1];
    const auto paths = core::PickedPaths(core::FileDialog(s_.ctx->prompter, r));
    // A cancelled dialog leaves the list as it was.
    if (paths.empty()) return;
    QString text = txtFilelist_->toPlainText();
    // A last line typed without a line end would otherwise run together with the first new path,
    // "a.fvd" and "b.fvd" becoming "a.fvdb.fvd".
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    for (const std::string& p : paths) text += QString::fromStdString(p) + QLatin1Char('\n');
    txtFilelist_->setPlainText(text);
}

// Replaces the whole list with the folder, since FvdConvert looks only at the first entry to tell
// a folder from files. Cancelling empties the list.
void frmFVDConvert::cmdFolder_Add_Click() {
    const auto folder = s_.ctx->prompter.pickFolder("Select Top Folder", "");
    txtFilelist_->setPlainText(folder ? QString::fromStdString(*folder) : QString());
    cmdOutput_->setEnabled(true);
}

void frmFVDConvert::cmdOutput_Multiple_Clear_Click() { txtFilelist_->clear(); }

// Cancelling empties the field, and an empty output folder means the files go beside their
// sources, even with "New directory" chosen.
void frmFVDConvert::cmdGetFilename_Click() {
    const auto folder = s_.ctx->prompter.pickFolder("Select Output Folder", "");
    txtFileName_->setText(folder ? QString::fromStdString(*folder) : QString());
}

void frmFVDConvert::optConvertDirectory_Click(int index) {
    optConvertDirectory_[static_cast<std::size_t>(index == 1 ? 1 : 0)]->setChecked(true);
    // The visibility test keeps a call made before the window is shown from opening a dialog.
    if (index == 1 && isVisible()) cmdGetFilename_Click();
}

// The empty path makes Convert work through the list. busy is optional, hence the test before each
// call.
void frmFVDConvert::cmdOutput_Click() {
    if (s_.busy) s_.busy(true);
    Convert(optConvert_[1]->isChecked() ? 1 : 0, std::string(), false);
    if (s_.busy) s_.busy(false);
}

// services is used only when a window is made; one found under owner keeps its own. Without an
// owner there is nothing to search, so each call makes a new window.
frmFVDConvert* openFvdConvert(const FvdConvertServices& services, QWidget* owner) {
    frmFVDConvert* w =
        owner != nullptr ? owner->findChild<frmFVDConvert*>("frmFVDConvert", Qt::FindDirectChildrenOnly) : nullptr;
    if (w == nullptr) {
        w = new frmFVDConvert(services, owner);
        // Closing destroys the window, so callers must not hold the pointer past that, and the
        // next call starts with fresh settings.
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->show();
    w->raise();
    return w;
}

}  // namespace utilities::fvdconvert
