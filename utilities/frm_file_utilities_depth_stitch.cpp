// File Utilities, "Depth Stitch" tab: two raw logs of one push joined into one.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/file_pick.h"
#include "core/file_system.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"
#include "utilities/stitch.h"

namespace utilities {

using namespace fu_widgets;

// Lets the user pick a shallower and a deeper log, shows each one's depth range as it is picked,
// and joins them on Save. Both paths and the offset live in the text boxes, and Stitch_Save reads
// them back from there, so the boxes are the only state between the steps. Save goes through
// cmdOutput_Click(15), which holds the busy state around Stitch_Save. A successful join fills in
// all six depths and the output path, then loads the new file into the program's log if there is
// one.
void frmFileUtilities::buildTab4(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    auto* input = named<QGroupBox>("Frame9", "Input");
    auto* il = new QGridLayout(input);
    const char* labels[2] = {"File A (shallower)", "File B (deeper)"};
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        cmdGetFilename_Stitch[k] = named<QPushButton>(QString("cmdGetFilename_Stitch_%1").arg(i), "...");
        txtFileName_Stitch[k] = lockedBox(i == 0 ? "txtFileName_Stitch_0" : "txtFileName_Stitch_1", input);
        // Each file takes two grid rows, the label above the box and its button: A uses rows 0 and
        // 1, B rows 2 and 3, which is why the offset starts at row 4.
        il->addWidget(new QLabel(labels[i]), i * 2, 0, 1, 2);
        il->addWidget(txtFileName_Stitch[k], i * 2 + 1, 0);
        il->addWidget(cmdGetFilename_Stitch[k], i * 2 + 1, 1);
        connect(cmdGetFilename_Stitch[k], &QPushButton::clicked, this,
                [this, i] { cmdGetFilename_Stitch_Click(i); });
    }
    il->addWidget(new QLabel("True offset of B (min) relative to A (max)  (leave 0 if unknown)"), 4, 0);
    txtStitch_Offset = named<QLineEdit>("txtStitch_Offset", "0");
    txtStitch_Offset->setMaximumWidth(80);
    il->addWidget(txtStitch_Offset, 4, 1);
    auto* note = new QLabel(
        "Offset can be negative. This will cover up the bottom portion of A with the top "
        "portion of B");
    note->setWordWrap(true);
    il->addWidget(note, 6, 0, 1, 2);
    auto* out = named<QGroupBox>("Frame6_1", "Output");
    auto* ol = new QGridLayout(out);
    ol->addWidget(named<QLabel>("lblFileList_0", "Filename"), 0, 0);
    txtFileName[3] = lockedBox("txtFileName_3", out);
    ol->addWidget(txtFileName[3], 0, 1);
    cmdOutput[15] = named<QPushButton>("cmdOutput_15", "Save");
    ol->addWidget(cmdOutput[15], 1, 1, Qt::AlignRight);
    connect(cmdOutput[15], &QPushButton::clicked, this, [this] { cmdOutput_Click(15); });
    auto* stats = named<QGroupBox>("Frame15", "Stats");
    auto* sl = new QGridLayout(stats);
    const char* depthLabels[6] = {"Depth A Min", "Depth A Max",     "Depth B Min",
                                  "Depth B Max", "Depth A & B Min", "Depth A & B Max"};
    for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<std::size_t>(i);
        txtStitch_Depth[k] = lockedBox("txtStitch_Depth", stats);
        txtStitch_Depth[k]->setObjectName(QString("txtStitch_Depth_%1").arg(i));
        // Two depths share a row, each as a label and a box: index 3, Depth B Max, lands in row 1
        // with its label in column 2 and its box in column 3. Minimum and maximum of one log thus
        // stand side by side.
        sl->addWidget(new QLabel(depthLabels[i]), i / 2, (i % 2) * 2);
        sl->addWidget(txtStitch_Depth[k], i / 2, (i % 2) * 2 + 1);
    }
    outer->addWidget(input);
    outer->addWidget(out);
    outer->addWidget(stats);
    outer->addStretch(1);
}

// Puts the picked path into box 0 (A) or 1 (B). A cancelled dialog returns early, so the earlier
// path and its depths stay.
void frmFileUtilities::cmdGetFilename_Stitch_Click(int index) {
    if (index < 0 || index > 1) return;
    const auto picked = FileDialog(true, "Raw Data (*.lif.raw.bin)|*.lif.raw.bin", true);
    const auto paths = core::PickedPaths(picked);
    if (paths.empty()) return;
    txtFileName_Stitch[static_cast<std::size_t>(index)]->setText(q(paths.front()));
    // Save needs both logs, and they may be picked in either order, so both boxes are tested after
    // each pick.
    if (!txtFileName_Stitch[0]->text().isEmpty() && !txtFileName_Stitch[1]->text().isEmpty())
        cmdOutput[15]->setEnabled(true);
    Stitch_ShowDepthRange(index);
}

// Log index fills boxes 2 * index and 2 * index + 1, so A goes to 0 and 1 and B to 2 and 3. When
// no range can be had, both are emptied, so that no depths of an earlier pick stay beside the new
// path. The index must be 0 or 1; the caller has checked it.
void frmFileUtilities::Stitch_ShowDepthRange(int index) {
    const auto range = StitchDepthRange(s8(txtFileName_Stitch[static_cast<std::size_t>(index)]->text()));
    txtStitch_Depth[static_cast<std::size_t>(2 * index)]->setText(range ? q(range->first) : QString());
    txtStitch_Depth[static_cast<std::size_t>(2 * index + 1)]->setText(range ? q(range->second) : QString());
}

void frmFileUtilities::Stitch_Save() {
    const std::string a = s8(txtFileName_Stitch[0]->text());
    const std::string b = s8(txtFileName_Stitch[1]->text());
    const auto r = StitchLogs(a, b, s8(txtStitch_Offset->text()));
    // On failure the message is shown and the method ends before any box or the program's log is
    // touched.
    if (!r.ok) {
        s_.prompter->info(r.message, {}, core::MessageIcon::Exclamation);
        return;
    }
    // The depths reported by the join replace those shown at picking; boxes 4 and 5 are filled
    // only here.
    txtStitch_Depth[0]->setText(q(r.aMin));
    txtStitch_Depth[1]->setText(q(r.aMax));
    txtStitch_Depth[2]->setText(q(r.bMin));
    txtStitch_Depth[3]->setText(q(r.bMax));
    txtStitch_Depth[4]->setText(q(r.joinedMin));
    txtStitch_Depth[5]->setText(q(r.joinedMax));
    txtFileName[3]->setText(q(r.outputPath));
    // Without a program log the joined file still exists and its path is shown; just the loading
    // is left out.
    if (s_.log != nullptr) {
        std::string name, folder;
        // Only the folder part of A's path is used; it goes to the loader along with the joined
        // file.
        core::modTools::SplitPath(a, name, folder);
        s_.log->load(r.outputPath, true, folder, false);  // the joined log becomes the one on screen
    }
}

}  // namespace utilities
