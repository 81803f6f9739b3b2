// File Utilities, "Depth Total" tab: the footage totals of a set of raw logs,
// with and without refusals.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "core/codepage.h"
#include "core/file_pick.h"
#include "core/number_text.h"
#include "logfiles/log_open.h"
#include "utilities/footage.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"
#include "utilities/fvdconvert/fvd_convert.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

using namespace fu_widgets;

namespace {

constexpr const char* kRefusalCaption = "Excluding Refusals  <         Ft";
constexpr const char* kRefusalBefore = "Excluding Refusals  <";

// The font the style writes a group box's caption in: the box's own, or its bold face where the
// style makes the caption's room for that (as Fusion does).
QFont captionFont(const QGroupBox* box, const QRect& label) {
    QFont bold = box->font();
    bold.setBold(true);
    const int regularWidth = QFontMetrics(box->font()).boundingRect(box->title()).width();
    const int boldWidth = QFontMetrics(bold).boundingRect(box->title()).width();
    return std::abs(label.width() - boldWidth) < std::abs(label.width() - regularWidth) ? bold : box->font();
}

// The blank of the frame's caption between "<" and "Ft", where the style writes it in a box of the
// given width: the refusal depth's box goes there, clear of both, as high as a line of the caption.
// The caption is left-aligned: where it is written does not depend on the frame's width.
QRect refusalGap(QGroupBox* box, int width) {
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    opt.rect = QRect(0, 0, width, 200);
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    const QFontMetrics fm(captionFont(box, label));
    const QString title = box->title();
    const QString through = title.left(title.lastIndexOf(QLatin1Char('F')));
    const int left = label.left() + fm.horizontalAdvance(QString::fromLatin1(kRefusalBefore));
    const int right = label.left() + fm.horizontalAdvance(through);
    // Clear of the glyphs on either side by a fifth of a blank.
    const int clear = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')) / 5);
    const int top = std::max(0, label.center().y() - (fm.height() + 2) / 2);
    return QRect(left + clear, top, std::max(1, right - left - 2 * clear), fm.height() + 2);
}

}  // namespace

void frmFileUtilities::buildTab3(QWidget* tab) {
    auto* outer = new QHBoxLayout(tab);
    auto* list = listFrame(3, "Input: *.lif.raw.bin");
    list->setObjectName("Frame8");
    cmdFolder_Add = named<QPushButton>("cmdFolder_Add", "Add Folder");
    cmdFolder_Add->setToolTip("This will look at all data in a folder and its subfolders");
    static_cast<QGridLayout*>(list->layout())->addWidget(cmdFolder_Add, 1, 2, Qt::AlignLeft);
    connect(cmdFolder_Add, &QPushButton::clicked, this, [this] { cmdFolder_Add_Click(); });
    auto* right = new QVBoxLayout;
    for (std::size_t i = 0; i < txtFootage.size(); ++i) {
        txtFootage[i] = named<QLineEdit>(QString("txtFootage_%1").arg(i));
        txtFootage[i]->setReadOnly(true);
        txtFootage[i]->setAlignment(Qt::AlignRight);
        txtFootage[i]->setMaximumWidth(72);
    }
    // A figure grid: rows of (label, ft box, m box); a box index of -1 leaves the cell empty.
    auto figures = [this](QGroupBox* box, std::initializer_list<std::tuple<const char*, int, int>> rows) {
        auto* g = new QGridLayout(box);
        g->addWidget(new QLabel("Ft"), 0, 1, Qt::AlignHCenter);
        g->addWidget(new QLabel("M"), 0, 2, Qt::AlignHCenter);
        int r = 1;
        for (const auto& [label, ftBox, mBox] : rows) {
            g->addWidget(new QLabel(label), r, 0);
            if (ftBox >= 0) g->addWidget(txtFootage[static_cast<std::size_t>(ftBox)], r, 1);
            if (mBox >= 0) g->addWidget(txtFootage[static_cast<std::size_t>(mBox)], r, 2);
            ++r;
        }
        g->setColumnStretch(0, 1);
        return g;
    };
    auto* refusal = named<QGroupBox>("Frame14", kRefusalCaption);
    figures(refusal, {{"Total Refusals", 17, -1},
                      {"Non-Refusals", 18, -1},
                      {"Total Depth", 9, 10},
                      {"Minimum Depth", 11, 12},
                      {"Maximum Depth", 13, 14},
                      {"Average Depth", 15, 16}});
    // The refusal depth sits in the blank of the frame's caption.
    txtRefusalCutoff = named<QLineEdit>("txtRefusalCutoff", "4");
    txtRefusalCutoff->setParent(refusal);
    txtRefusalCutoff->setAlignment(Qt::AlignRight);
    txtRefusalCutoff->setGeometry(refusalGap(refusal, 300));
    auto* all = named<QGroupBox>("Frame3", "All Files");
    figures(all, {{"Total Logs", 8, -1},
                  {"Total Depth", 0, 1},
                  {"Minimum Depth", 2, 3},
                  {"Maximum Depth", 4, 5},
                  {"Average Depth", 6, 7}});
    txtOutput = named<QPlainTextEdit>("txtOutput", this);
    txtOutput->hide();
    auto* out = named<QGroupBox>("Frame13", "Output");
    auto* ol = new QGridLayout(out);
    chkFootage_Date = named<QCheckBox>("chkFootage_Date", "Include date summary");
    cmdOutput[3] = named<QPushButton>("cmdOutput_3", "Calculate");
    cmdOutput[16] = named<QPushButton>("cmdOutput_16", "Save");
    cmdOutput[3]->setEnabled(false);
    cmdOutput[16]->setEnabled(false);
    ol->addWidget(chkFootage_Date, 0, 0, 1, 2);
    ol->addWidget(cmdOutput[3], 1, 0);
    ol->addWidget(cmdOutput[16], 1, 1);
    right->addWidget(all);
    right->addWidget(refusal);
    right->addWidget(out);
    right->addStretch(1);
    outer->addWidget(list, 1);
    outer->addLayout(right, 1);
    connect(cmdOutput[3], &QPushButton::clicked, this, [this] { cmdOutput_Click(3); });
    connect(cmdOutput[16], &QPushButton::clicked, this, [this] { cmdOutput_Click(16); });
}

void frmFileUtilities::cmdFolder_Add_Click() {
    const auto folder = s_.prompter->pickFolder("Select Top Folder", {});
    txtFilelist[3]->setPlainText(q(folder.value_or("")));
    cmdOutput[3]->setEnabled(true);
}

void frmFileUtilities::Footage_Calculate() {
    const std::string list = boxToList(txtFilelist[3]);
    if (ListLines(list).empty()) {
        if (s_.beep) s_.beep();
        return;
    }
    const auto logs = FootageLogList(list, *s_.prompter);
    const float refusal = static_cast<float>(core::leadingNumber(s8(txtRefusalCutoff->text())));
    const auto run = utilities::Footage_Calculate(logs, refusal, [this](std::int32_t i, std::int32_t last) {
        txtHelp->setPlainText(q(fvdconvert::ProgressCaption(i, last)));
        QCoreApplication::processEvents();
    });
    if (!run.ok) {
        s_.prompter->info(kFootageErrorMessage, {}, core::MessageIcon::Exclamation);
        return;
    }
    const auto boxes = FootageBoxes(run.stats);
    for (std::size_t i = 0; i < boxes.size(); ++i) txtFootage[i]->setText(q(boxes[i]));
    enabledBeforeBusy_[cmdOutput[16]] = true;  // enabled once the tool returns
    const std::string dates = FootageDateSummary(run.stats);
    txtOutput->setPlainText(q(dates));
    txtHelp->setPlainText(listToBox(dates));
}

void frmFileUtilities::Footage_SaveFile() {
    const auto picked = FileDialog(false, "Footage File (*.txt)|*.txt", true);
    const auto paths = core::PickedPaths(picked);
    if (paths.empty() || picked[0].empty()) return;
    std::array<std::string, 19> boxes;
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = s8(txtFootage[i]->text());
    std::string dates = boxToList(txtOutput);
    const std::string text =
        FootageFileText(boxes, s8(txtRefusalCutoff->text()), chkFootage_Date->isChecked(), dates);
    std::string error;
    if (!modFileIO::WriteTextFile(paths.front(), core::utf8ToCp1252(text), error))
        s_.prompter->info("The footage file was not written: " + paths.front() + "\r\n" + error, {},
                          core::MessageIcon::Exclamation);
}

}  // namespace utilities
