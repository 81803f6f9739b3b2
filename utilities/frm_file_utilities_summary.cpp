// File Utilities, "Summary File" tab: one summary line per raw log.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/file_system.h"
#include "output/dispatch/output_dispatcher.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"
#include "utilities/rawlog_edit.h"
#include "utilities/summary.h"

namespace utilities {

using namespace fu_widgets;

// Builds the tab and its defaults. The radio buttons of each group sit in a box of their own, so
// Qt keeps one choice per group. Their array positions carry meaning: Summary_Save takes name
// position 1 as the full name and casts the GPS position to GpsFormat.
void frmFileUtilities::buildTab1(QWidget* tab) {
    auto* outer = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    auto* list = listFrame(1, "Raw Data Files to Summarize");
    list->setObjectName("Frame4_0");
    list->setMaximumWidth(195);
    left->addWidget(list, 1);
    auto* right = new QVBoxLayout;
    auto* names = named<QGroupBox>("Frame7_1", "Name Format");
    auto* nl = new QVBoxLayout(names);
    optSummary_NameFormat[0] = named<QRadioButton>("optSummary_NameFormat_0", "File title only, no path");
    optSummary_NameFormat[1] =
        named<QRadioButton>("optSummary_NameFormat_1", "Full file name, including path");
    nl->addWidget(optSummary_NameFormat[0]);
    nl->addWidget(optSummary_NameFormat[1]);
    auto* gps = named<QGroupBox>("fraSummary_GPS", "GPS Format");
    auto* gl = new QVBoxLayout(gps);
    optSummary_GPSFormat[2] = named<QRadioButton>("optSummary_GPSFormat_2", "Decimal Degrees (+/-DDD.D)");
    optSummary_GPSFormat[1] =
        named<QRadioButton>("optSummary_GPSFormat_1", "Degree and Decimal Minutes (DDD MM.M,C)");
    optSummary_GPSFormat[0] =
        named<QRadioButton>("optSummary_GPSFormat_0", "Degrees, Minutes and Seconds (DDD MM SS.S,C)");
    // On screen the formats run from decimal degrees to seconds, the reverse of the array order.
    // The display order can change freely; the positions cannot, because of the cast in
    // Summary_Save.
    for (int i : {2, 1, 0}) gl->addWidget(optSummary_GPSFormat[static_cast<std::size_t>(i)]);
    auto* note = new QLabel(
        "Decimal minutes and decimal degrees will have\nmore digits than noted in option\n"
        "D=Degrees, M=Minutes,  S=Seconds, C=Compass");
    gl->addWidget(note);
    auto* inc = named<QGroupBox>("fraSummary_Include", "Include");
    auto* il = new QVBoxLayout(inc);
    chkSummary_Total = named<QCheckBox>("chkSummary_Total", "Stats (e.g. total depth)");
    chkSummary_Area = named<QCheckBox>("chkSummary_Area", "RE and Background Area");
    il->addWidget(chkSummary_Total);
    il->addWidget(chkSummary_Area);
    auto* out = named<QGroupBox>("Frame6_0", "Output");
    auto* ol = new QGridLayout(out);
    ol->addWidget(named<QLabel>("lblFileList_1", "Filename"), 0, 0);
    txtFileName[0] = lockedBox("txtFileName_0", out);
    ol->addWidget(txtFileName[0], 0, 1);
    cmdOutput[1] = named<QPushButton>("cmdOutput_1", "Save");
    // Save starts disabled here, unlike the one on the JPG/PDF tab, where a click with an empty
    // list is answered in Batch_JpgPdf.
    cmdOutput[1]->setEnabled(false);
    ol->addWidget(cmdOutput[1], 1, 1, Qt::AlignRight);
    right->addWidget(names);
    right->addWidget(gps);
    right->addWidget(inc);
    right->addWidget(out);
    right->addStretch(1);
    outer->addLayout(left, 1);
    outer->addLayout(right, 2);
    // The two Include boxes get no default, so they start clear and Summary_Save passes area and
    // totals as false until they are ticked.
    optSummary_NameFormat[0]->setChecked(true);
    optSummary_GPSFormat[2]->setChecked(true);
    connect(cmdOutput[1], &QPushButton::clicked, this, [this] { cmdOutput_Click(1); });
}

// Asks for the target file, gathers the options and hands the list, still as one text, to
// Summary_Write. Nothing is written if the dialog is cancelled, the list is empty or the chosen
// path lacks a folder or a file name.
void frmFileUtilities::Summary_Save() {
    const std::string list = boxToList(txtFilelist[1]);
    const auto lines = ListLines(list);
    std::string name, folder;
    // The dialog starts from the folder of the first listed log.
    if (!lines.empty()) core::modTools::SplitPath(lines.front(), name, folder);
    // A name kept as proposed, or typed without its ending, gets ".lif.sum.txt".
    const auto picked = output::AskPageFileName(*s_.prompter, "Save Summary File As...",
                                                output::dialogStartPath(folder, "Summary"), "Summary Files",
                                                "*.lif.sum.txt");
    if (!picked || lines.empty()) return;
    // The parts serve to check that the path has both a folder and a file name; the write takes
    // the whole path.
    std::string outName, outFolder;
    core::modTools::SplitPath(*picked, outName, outFolder);
    if (outName.empty() || outFolder.empty()) return;
    const std::string out = *picked;
    // Set before the write, so the box names the chosen file whatever the outcome of
    // Summary_Write.
    txtFileName[0]->setText(q(out));
    SummaryOptions o;
    o.fullName = optSummary_NameFormat[1]->isChecked();
    o.area = chkSummary_Area->isChecked();
    o.totals = chkSummary_Total->isChecked();
    // The button's position is the format's value: button 1 gives GpsFormat 1, degrees with
    // decimal minutes. With none checked, the default in SummaryOptions stands.
    for (int i : {0, 1, 2})
        if (optSummary_GPSFormat[static_cast<std::size_t>(i)]->isChecked())
            o.gpsFormat = static_cast<GpsFormat>(i);
    Summary_Write(list, o, out, *s_.prompter, s_.beep);
}

}  // namespace utilities
