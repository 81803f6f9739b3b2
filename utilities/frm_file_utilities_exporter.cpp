// File Utilities, "File Exporter" tab: raw logs exported as text columns.
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"
#include "utilities/rawlog_edit.h"
#include "utilities/text_tools.h"

namespace utilities {

using namespace fu_widgets;

// Builds the page that exports raw logs as text columns and runs that export. The log list and the
// output choice live only in the widgets: ConvertToText reads list 4, the New directory button and
// the folder box at the moment it runs, so nothing has to be kept in step between clicks. The
// export itself is done by the free function of the same name, which gets the log and prompter
// held in s_.
void frmFileUtilities::buildTab2(QWidget* tab) {
    auto* outer = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    auto* list = listFrame(4, "Raw Data Files to Export");
    list->setObjectName("Frame4_1");
    left->addWidget(list, 1);
    auto* out = named<QGroupBox>("Frame12_1", "Output");
    auto* ol = new QGridLayout(out);
    // The layout makes both radio buttons children of the same group box, so Qt keeps them
    // mutually exclusive without a button group.
    optConvertDirectory[3] = named<QRadioButton>("optConvertDirectory_3", "New directory");
    optConvertDirectory[2] = named<QRadioButton>("optConvertDirectory_2", "Original directory");
    optConvertDirectory[2]->setChecked(true);
    txtFileName[2] = lockedBox("txtFileName_2", out);
    cmdGetFilename2 = named<QPushButton>("cmdGetFilename_2", "...");
    cmdGetFilename2->setToolTip("Select Output Folder");
    cmdOutput[4] = named<QPushButton>("cmdOutput_4", "Save");
    ol->addWidget(optConvertDirectory[3], 0, 0, 1, 3);
    ol->addWidget(optConvertDirectory[2], 1, 0, 1, 3);
    ol->addWidget(txtFileName[2], 2, 0, 1, 2);
    ol->addWidget(cmdGetFilename2, 2, 2);
    ol->addWidget(cmdOutput[4], 3, 1, 1, 2, Qt::AlignRight);
    left->addWidget(out);
    auto* right = new QVBoxLayout;
    auto* cols = named<QGroupBox>("Frame20_1", "Columns");
    auto* cl = new QVBoxLayout(cols);
    for (const char* c :
         {"1. Depth (ft or m)", "2. Signal (%RE)", "3. Ch1 Signal", "4. Ch2 Signal", "5. Ch3 Signal",
          "6. Ch4 Signal", "7. Rate (in or cm / s)", "8. EC Depth (ft or m)", "9. EC Value (mS/m)",
          "10. Hammer Depth (ft or m)", "11. Hammer Value (hmr / in or cm)", "12. Waveform Color (RRGGBB)",
          "", "Ch1+Ch2+Ch3+Ch4=%RE"})
        cl->addWidget(new QLabel(c));
    auto* noteBox = named<QGroupBox>("Frame20_0", "");
    auto* nl = new QVBoxLayout(noteBox);
    auto* note = new QLabel(
        "Any clipping options you have enabled on the Advanced Options menu will be applied to the "
        "exported text file(s). The raw data will not be altered.");
    note->setWordWrap(true);
    nl->addWidget(note);
    right->addWidget(cols);
    right->addWidget(noteBox);
    right->addStretch(1);
    outer->addLayout(left, 3);
    outer->addLayout(right, 2);
    connect(cmdGetFilename2, &QPushButton::clicked, this, [this] { cmdGetFilename_Click(2); });
    // clicked, unlike toggled, is not emitted by setChecked, so selecting this button from code
    // does not open the folder prompt. The visibility test also keeps a programmatic click quiet
    // while the form is hidden.
    connect(optConvertDirectory[3], &QRadioButton::clicked, this, [this] {
        if (isVisible()) cmdGetFilename_Click(2);
    });
    connect(cmdOutput[4], &QPushButton::clicked, this, [this] { cmdOutput_Click(4); });
}

// An empty list beeps and stops, while a null log stops silently, since it is dereferenced in the
// call below.
void frmFileUtilities::ConvertToText() {
    const auto logs = ListLines(boxToList(txtFilelist[4]));
    if (logs.empty()) {
        if (s_.beep) s_.beep();
        return;
    }
    if (s_.log == nullptr) return;
    const std::string folder =
        ConvertOutputFolder(logs, optConvertDirectory[3]->isChecked(), s8(txtFileName[2]->text()));
    // The utilities:: prefix is needed because the member's own name hides the free function. The
    // callback lets Qt handle pending events during the export.
    utilities::ConvertToText(logs, folder, *s_.log, *s_.prompter, [] { QCoreApplication::processEvents(); });
}

}  // namespace utilities
