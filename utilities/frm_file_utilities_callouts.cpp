// File Utilities, "Callout to txt" tab: the callout waveforms of raw logs into
// one text file.
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/file_pick.h"
#include "utilities/callout_text.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

using namespace fu_widgets;

void frmFileUtilities::buildTab6(QWidget* tab) {
    auto* outer = new QHBoxLayout(tab);
    auto* list = listFrame(5, "Input: *.lif.raw.bin");
    list->setObjectName("Frame4_3");
    auto* out = named<QGroupBox>("Frame6_2", "Output");
    auto* ol = new QVBoxLayout(out);
    cmdOutput[5] = named<QPushButton>("cmdOutput_5", "Save");
    ol->addWidget(cmdOutput[5]);
    ol->addStretch(1);
    outer->addWidget(list, 3);
    outer->addWidget(out, 1);
    connect(cmdOutput[5], &QPushButton::clicked, this, [this] { cmdOutput_Click(5); });
}

void frmFileUtilities::Callouts_ToText() {
    const auto picked = FileDialog(false, "Callout Waveforms (*.txt)|*.txt", true);
    const auto paths = core::PickedPaths(picked);
    if (paths.empty() || picked[0].empty()) return;
    const auto logs = ListLines(boxToList(txtFilelist[5]));
    if (logs.empty()) {
        if (s_.beep) s_.beep();
        return;
    }
    if (s_.log == nullptr) return;
    // The last log opened stays the one on screen (the loader shows each).
    utilities::Callouts_ToText(logs, paths.front(), *s_.log, *s_.prompter,
                               [] { QCoreApplication::processEvents(); });
}

}  // namespace utilities
