// File Utilities, "JPG/PDF" tab: pages of a set of raw logs as JPG or PDF.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "core/regional.h"
#include "utilities/batch_pages.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

using namespace fu_widgets;

// Lays out the tab, sets the default choices and connects the signals last, so that the setChecked
// calls for the defaults do not run optBatchOutput_Click while the tab is being built. A button's
// place in optBatchOutput is the number that Batch_JpgPdf casts to BatchMode, so the buttons may
// move on screen but must keep their positions in the array.
void frmFileUtilities::buildTab5(QWidget* tab) {
    auto* outer = new QHBoxLayout(tab);
    auto* list = listFrame(2, "Input: *.lif.raw.bin");
    list->setObjectName("Frame4_2");
    auto* right = new QVBoxLayout;
    auto* multi = named<QGroupBox>("Frame21", "Output - Multiple files created");
    auto* ml = new QVBoxLayout(multi);
    auto* single = named<QGroupBox>("Frame12_0", "Output - Single file created");
    auto* sl = new QVBoxLayout(single);
    optBatchOutput[0] = named<QRadioButton>("optBatchOutput_0", "Batch JPG");
    optBatchOutput[3] = named<QRadioButton>("optBatchOutput_3", "Batch PDF");
    optBatchOutput[1] = named<QRadioButton>("optBatchOutput_1", "Single JPG with multiple bare logs");
    optBatchOutput[2] = named<QRadioButton>("optBatchOutput_2", "Single PDF with multiple logs");
    // Qt's own exclusion works among buttons of one parent. These four are split between two group
    // boxes, so it would allow one choice in each box. It is switched off here, and
    // optBatchOutput_Click keeps the choice single across both.
    for (auto* o : optBatchOutput) o->setAutoExclusive(false);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(optBatchOutput[0]);
    kinds->addWidget(optBatchOutput[3]);
    kinds->addStretch(1);
    ml->addLayout(kinds);
    chkJpg_UtilBare = named<QCheckBox>("chkJpg_UtilBare", "Bare main plots");
    chkJpg_UtilBare->setToolTip("This takes off the callouts, secondary plots, and info boxes");
    ml->addWidget(chkJpg_UtilBare);
    optBatchJPGName[0] = named<QRadioButton>("optBatchJPGName_0", "Original directory - new auto-name");
    optBatchJPGName[0]->setToolTip(QDir::toNativeSeparators("Data/ZN01_D0-20_S0-100.lif.jpg"));
    optBatchJPGName[1] = named<QRadioButton>("optBatchJPGName_1", "New sub directory - same name");
    optBatchJPGName[1]->setToolTip(QDir::toNativeSeparators("Data/Depth 0-20 Signal 0-100/ZN01.lif.jpg"));
    auto* nameBox = named<QGroupBox>("Frame22", "Name format");
    auto* nl = new QVBoxLayout(nameBox);
    // Both name choices share one parent box, so Qt's own exclusion is enough for them.
    nl->addWidget(optBatchJPGName[0]);
    nl->addWidget(optBatchJPGName[1]);
    ml->addWidget(nameBox);
    // The labels are made without a parent; adding them to a group box's layout gives them to that
    // box, which deletes them.
    auto note = [](const char* text) {
        auto* l = new QLabel(text);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setItalic(true);
        l->setFont(f);
        l->setIndent(20);
        return l;
    };
    sl->addWidget(optBatchOutput[1]);
    sl->addWidget(note("A single jpg using the bare main plots of multiple logs."));
    sl->addWidget(optBatchOutput[2]);
    sl->addWidget(note("Each log is a separate page in the PDF."));
    chkPDFBookmark = named<QCheckBox>("chkPDFBookmark", "Include bookmarks (log name)");
    auto* bookmarkRow = new QHBoxLayout;
    bookmarkRow->addSpacing(20);
    bookmarkRow->addWidget(chkPDFBookmark);
    sl->addLayout(bookmarkRow);
    auto* opts = named<QGroupBox>("Frame1", "Options");
    auto* ol = new QVBoxLayout(opts);
    chkJpg_Output = named<QCheckBox>("chkJpg_Output", "Show output form for each file (slideshow)");
    chkJpg_Output->setToolTip("You get slideshow if enabled, process is faster if disabled");
    ol->addWidget(chkJpg_Output);
    ol->addWidget(note("Check 'Advanced Options' menu for other relevant options"));
    cmdOutput[2] = named<QPushButton>("cmdOutput_2", "Save");
    lblStatus[0] = named<QLabel>("lblStatus_0", "Status");
    lblStatus[1] = named<QLabel>("lblStatus_1", "000 / 000");
    // Batch_JpgPdf shows the pair during a run and hides it again at the end.
    lblStatus[0]->hide();
    lblStatus[1]->hide();
    auto* status = new QHBoxLayout;
    status->addWidget(lblStatus[0]);
    status->addWidget(lblStatus[1]);
    status->addStretch(1);
    status->addWidget(cmdOutput[2]);
    right->addWidget(multi);
    right->addWidget(single);
    right->addWidget(opts);
    right->addLayout(status);
    right->addStretch(1);
    // The output choices take the wider part, so that their notes keep to one line each.
    outer->addWidget(list, 2);
    outer->addLayout(right, 3);
    optBatchOutput[0]->setChecked(true);
    optBatchJPGName[0]->setChecked(true);
    chkPDFBookmark->setChecked(true);
    for (int i = 0; i < 4; ++i)
        connect(optBatchOutput[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    // A button that is being cleared emits toggled too, with false; acting on that
                    // would check it again.
                    if (on) optBatchOutput_Click(i);
                });
    connect(cmdOutput[2], &QPushButton::clicked, this, [this] { cmdOutput_Click(2); });
}

// Makes the four buttons act as one group: clears them all, then checks the one at index.
void frmFileUtilities::optBatchOutput_Click(int index) {
    if (batchOutputGuard_) return;
    // A setChecked that changes a button emits toggled and can lead back here. With button 0
    // checked and 3 clicked, the loop clears both; checking 3 again emits toggled(true), and that
    // nested call returns at the guard.
    batchOutputGuard_ = true;
    for (auto* o : optBatchOutput) o->setChecked(false);
    optBatchOutput[static_cast<std::size_t>(index)]->setChecked(true);
    batchOutputGuard_ = false;
}

// Turns the state of the tab into BatchOptions and runs the batch within this call. An empty list
// gives a beep, where one is set, and ends there.
void frmFileUtilities::Batch_JpgPdf() {
    const auto logs = ListLines(boxToList(txtFilelist[2]));
    if (logs.empty()) {
        if (s_.beep) s_.beep();
        return;
    }
    if (s_.log == nullptr || s_.outputs == nullptr) return;
    // Position of the first checked button, or 0 if none is checked, which is the button labelled
    // Batch JPG.
    auto group = [](auto& arr) {
        for (std::size_t i = 0; i < arr.size(); ++i)
            if (arr[i]->isChecked()) return static_cast<int>(i);
        return 0;
    };
    BatchOptions o;
    o.mode = static_cast<BatchMode>(group(optBatchOutput));
    // The PDF modes run without the bare option. The tick is cleared before the next line reads
    // it, so o.bare is false and the box stays clear after the run.
    if (o.mode == BatchMode::SinglePdf || o.mode == BatchMode::BatchPdf) chkJpg_UtilBare->setChecked(false);
    o.bare = chkJpg_UtilBare->isChecked();
    o.subfolder = optBatchJPGName[1]->isChecked();
    o.bookmarks = chkPDFBookmark->isChecked();
    o.preview = chkJpg_Output->isChecked();
    auto& ctx = s_.log->context();
    o.scales = BatchScalesFrom(ctx.settings, ctx.modes.gColorMode);
    const auto now = core::localNow();
    // Padding month and day keeps the date at eight digits: 7 March 2024 becomes 20240307.
    o.date = std::to_string(now.year) + core::formatNumber(static_cast<double>(now.month), "00") +
             core::formatNumber(static_cast<double>(now.day), "00");
    BatchPageServices sv{*s_.log, *s_.outputs, *s_.prompter, s_.classificationEnabled, s_.classificationPrint,
                         {},      {}};
    // Item 3 of 12 shows as 003/012.
    sv.progress = [this](int i, int n) {
        lblStatus[1]->setText(q(core::formatNumber(static_cast<double>(i), "000") + "/" +
                                core::formatNumber(static_cast<double>(n), "000")));
    };
    // Lets the window repaint while the batch holds its thread. It also delivers clicks and key
    // presses, so other handlers can run in the middle of a batch.
    sv.yield = [] { QCoreApplication::processEvents(); };
    if (o.mode != BatchMode::SingleJpg) {
        lblStatus[0]->show();
        lblStatus[1]->show();
    }
    // The qualified name is needed: inside this member function the plain name would find the
    // member itself, not the free function that makes the pages.
    utilities::Batch_JpgPdf(logs, o, sv, s_.beep);
    lblStatus[0]->hide();
    lblStatus[1]->hide();
}

}  // namespace utilities
