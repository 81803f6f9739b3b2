#include "utilities/frm_file_utilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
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
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "core/codepage.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "display/windows/tool_window.h"
#include "logfiles/log_open.h"
#include "utilities/batch_pages.h"
#include "utilities/callout_text.h"
#include "utilities/current_log.h"
#include "utilities/footage.h"
#include "utilities/fvdconvert/fvd_convert.h"
#include "utilities/rawlog_edit.h"
#include "utilities/stitch.h"
#include "utilities/summary.h"
#include "utilities/text_tools.h"

namespace utilities {

namespace {

constexpr int kTwip = 15;  // twips per pixel
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s8(const QString& s) { return s.toStdString(); }

// The list boxes show LF; the tools take CR LF or LF alike.
QString listToBox(const std::string& list) {
    QString t = q(list);
    t.replace("\r\n", "\n");
    return t;
}
std::string boxToList(const QPlainTextEdit* box) {
    std::string t = s8(box->toPlainText());
    std::string out;
    for (char c : t) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

QLineEdit* lockedBox(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

template <class W, class... A>
W* named(const QString& name, A&&... args) {
    auto* w = new W(std::forward<A>(args)...);
    w->setObjectName(name);
    return w;
}

// Where the style draws a group box's caption, from the box's left edge.
int refusalCaptionLeft(QGroupBox* box) {
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    opt.rect = QRect(0, 0, 300, 200);
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    return label.isValid() ? label.left() : 8;
}

}  // namespace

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
    const char* captions[kFileUtilitiesTabs] = {"Info Editor", "Summary File", "File Exporter",  "Depth Total",
                                               "Depth Stitch", "JPG/PDF",     "Callout to txt", "GPS Import"};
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

    for (auto* l : findChildren<QLayout*>()) {
        l->setSpacing(4);
        l->setContentsMargins(6, 4, 6, 4);
    }
    setFixedSize(8745 / kTwip, (7320 + 3135 + 120) / kTwip);
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) { SSTab1_Click(); });

    // Form_Load
    InfoEdit_Clear();
    SSTab1->setCurrentIndex(0);
    SSTab1_Click();
    LoadFileUtilitiesSettings();
}

frmFileUtilities::~frmFileUtilities() = default;

QWidget* frmFileUtilities::listFrame(int index, const QString& caption) {
    auto* box = new QGroupBox(caption);
    auto* l = new QGridLayout(box);
    auto* list = named<QPlainTextEdit>(QString("txtFilelist_%1").arg(index));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setMinimumWidth(120);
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
    l->setColumnStretch(2, 1);
    return box;
}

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
        g->addWidget(lblKey[k], i + 2, 0);
        g->addWidget(txtValue[k], i + 2, 1);
        g->addWidget(chkModify[k], i + 2, 2);
    }
    lblKey_Notes = named<QLabel>("lblKey_Notes", "Notes");
    txtValue_Notes = named<QLineEdit>("txtValue_Notes");
    chkModify_Notes = named<QCheckBox>("chkModify_Notes");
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
    save->setEnabled(false);
    cmdOutput[0] = save;
    o->addWidget(save);
    for (int i = 0; i < 2; ++i)
        connect(optOutput[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] { optOutput_Click(i); });
    connect(save, &QPushButton::clicked, this, [this] { cmdOutput_Click(0); });
    outer->addWidget(fraInfo, 1);
    outer->addWidget(frame2, 1);
}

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
        e->setMaximumWidth(70);
    }
    cmdEdit_Admin = named<QPushButton>("cmdEdit_Admin", "Adv. Text Replace");
    cmdEdit_Admin->setToolTip("This is an admin utility");
    connect(cmdEdit_Admin, &QPushButton::clicked, this, [this] { cmdEdit_Admin_Click(); });
    g->addWidget(cmdEdit_Admin, 4, 0, 1, 2);
    fraAdmin->hide();
}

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
    optSummary_NameFormat[1] = named<QRadioButton>("optSummary_NameFormat_1", "Full file name, including path");
    nl->addWidget(optSummary_NameFormat[0]);
    nl->addWidget(optSummary_NameFormat[1]);
    auto* gps = named<QGroupBox>("fraSummary_GPS", "GPS Format");
    auto* gl = new QVBoxLayout(gps);
    optSummary_GPSFormat[2] = named<QRadioButton>("optSummary_GPSFormat_2", "Decimal Degrees (+/-DDD.D)");
    optSummary_GPSFormat[1] =
        named<QRadioButton>("optSummary_GPSFormat_1", "Degree and Decimal Minutes (DDD MM.M,C)");
    optSummary_GPSFormat[0] =
        named<QRadioButton>("optSummary_GPSFormat_0", "Degrees, Minutes and Seconds (DDD MM SS.S,C)");
    for (int i : {2, 1, 0}) gl->addWidget(optSummary_GPSFormat[static_cast<std::size_t>(i)]);
    auto* note = new QLabel("Decimal minutes and decimal degrees will have\nmore digits than noted in option\n"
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
    cmdOutput[1]->setEnabled(false);
    ol->addWidget(cmdOutput[1], 1, 1, Qt::AlignRight);
    right->addWidget(names);
    right->addWidget(gps);
    right->addWidget(inc);
    right->addWidget(out);
    right->addStretch(1);
    outer->addLayout(left, 1);
    outer->addLayout(right, 2);
    optSummary_NameFormat[0]->setChecked(true);
    optSummary_GPSFormat[2]->setChecked(true);
    connect(cmdOutput[1], &QPushButton::clicked, this, [this] { cmdOutput_Click(1); });
}

void frmFileUtilities::buildTab2(QWidget* tab) {
    auto* outer = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    auto* list = listFrame(4, "Raw Data Files to Export");
    list->setObjectName("Frame4_1");
    left->addWidget(list, 1);
    auto* out = named<QGroupBox>("Frame12_1", "Output");
    auto* ol = new QGridLayout(out);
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
    for (const char* c : {"1. Depth (ft or m)", "2. Signal (%RE)", "3. Ch1 Signal", "4. Ch2 Signal", "5. Ch3 Signal",
                          "6. Ch4 Signal", "7. Rate (in or cm / s)", "8. EC Depth (ft or m)", "9. EC Value (mS/m)",
                          "10. Hammer Depth (ft or m)", "11. Hammer Value (hmr / in or cm)",
                          "12. Waveform Color (RRGGBB)", "", "Ch1+Ch2+Ch3+Ch4=%RE"})
        cl->addWidget(new QLabel(c));
    auto* noteBox = named<QGroupBox>("Frame20_0", "");
    auto* nl = new QVBoxLayout(noteBox);
    auto* note = new QLabel("Any clipping options you have enabled on the Advanced Options menu will be applied to the "
                            "exported text file(s). The raw data will not be altered.");
    note->setWordWrap(true);
    nl->addWidget(note);
    right->addWidget(cols);
    right->addWidget(noteBox);
    right->addStretch(1);
    outer->addLayout(left, 3);
    outer->addLayout(right, 2);
    connect(cmdGetFilename2, &QPushButton::clicked, this, [this] { cmdGetFilename_Click(2); });
    connect(optConvertDirectory[3], &QRadioButton::clicked, this, [this] {
        if (isVisible()) cmdGetFilename_Click(2);
    });
    connect(cmdOutput[4], &QPushButton::clicked, this, [this] { cmdOutput_Click(4); });
}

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
    auto* refusal = named<QGroupBox>("Frame14", "Excluding Refusals  <         Ft");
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
    const QFontMetrics fm(refusal->font());
    const int gap = fm.horizontalAdvance("         ");
    txtRefusalCutoff->setGeometry(refusalCaptionLeft(refusal) + fm.horizontalAdvance("Excluding Refusals  <") + 2, 0,
                                  std::max(gap, 30), fm.height() + 2);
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

void frmFileUtilities::buildTab4(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    auto* input = named<QGroupBox>("Frame9", "Input");
    auto* il = new QGridLayout(input);
    const char* labels[2] = {"File A (shallower)", "File B (deeper)"};
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        cmdGetFilename_Stitch[k] = named<QPushButton>(QString("cmdGetFilename_Stitch_%1").arg(i), "...");
        txtFileName_Stitch[k] = lockedBox(i == 0 ? "txtFileName_Stitch_0" : "txtFileName_Stitch_1", input);
        il->addWidget(new QLabel(labels[i]), i * 2, 0, 1, 2);
        il->addWidget(txtFileName_Stitch[k], i * 2 + 1, 0);
        il->addWidget(cmdGetFilename_Stitch[k], i * 2 + 1, 1);
        connect(cmdGetFilename_Stitch[k], &QPushButton::clicked, this, [this, i] { cmdGetFilename_Stitch_Click(i); });
    }
    il->addWidget(new QLabel("True offset of B (min) relative to A (max)  (leave 0 if unknown)"), 4, 0);
    txtStitch_Offset = named<QLineEdit>("txtStitch_Offset", "0");
    txtStitch_Offset->setMaximumWidth(80);
    il->addWidget(txtStitch_Offset, 4, 1);
    auto* note = new QLabel("Offset can be negative. This will cover up the bottom portion of A with the top "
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
    const char* depthLabels[6] = {"Depth A Min", "Depth A Max", "Depth B Min",
                                  "Depth B Max", "Depth A & B Min", "Depth A & B Max"};
    for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<std::size_t>(i);
        txtStitch_Depth[k] = lockedBox("txtStitch_Depth", stats);
        txtStitch_Depth[k]->setObjectName(QString("txtStitch_Depth_%1").arg(i));
        sl->addWidget(new QLabel(depthLabels[i]), i / 2, (i % 2) * 2);
        sl->addWidget(txtStitch_Depth[k], i / 2, (i % 2) * 2 + 1);
    }
    outer->addWidget(input);
    outer->addWidget(out);
    outer->addWidget(stats);
    outer->addStretch(1);
}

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
    nl->addWidget(optBatchJPGName[0]);
    nl->addWidget(optBatchJPGName[1]);
    ml->addWidget(nameBox);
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
    outer->addWidget(list, 1);
    outer->addLayout(right, 1);
    optBatchOutput[0]->setChecked(true);
    optBatchJPGName[0]->setChecked(true);
    chkPDFBookmark->setChecked(true);
    for (int i = 0; i < 4; ++i)
        connect(optBatchOutput[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    if (on) optBatchOutput_Click(i);
                });
    connect(cmdOutput[2], &QPushButton::clicked, this, [this] { cmdOutput_Click(2); });
}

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

void frmFileUtilities::buildTab7(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    auto title = [](const char* name, const char* text) {
        auto* l = named<QLabel>(name, text);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };

    auto* step1 = named<QGroupBox>("Frame16", "Step 1:");
    auto* g1 = new QGridLayout(step1);
    g1->addWidget(title("Label7_0", "Set GPS File Info - Input Columns"), 0, 0, 1, 6);
    const char* colLabels[4] = {"Log Name", "Y Coord.", "X Coord.", "Elevation"};
    const char* colTips[4] = {"The col. that has LIF_01, LIF_02 etc.", "Latitude or Northing", "Longitude or Easting",
                              "Set to 0 or blank if not part of GPS txt file"};
    const char* colDefaults[4] = {"1", "3", "2", "0"};
    // Shown in the order log, X, Y, elevation.
    const int order[4] = {0, 2, 1, 3};
    for (int k = 0; k < 4; ++k) {
        const int i = order[k];
        const auto u = static_cast<std::size_t>(i);
        txtGPS_Col[u] = named<QLineEdit>(QString("txtGPS_Col_%1").arg(i), colDefaults[i]);
        txtGPS_Col[u]->setToolTip(colTips[i]);
        txtGPS_Col[u]->setMaximumWidth(60);
        auto* label = new QLabel(colLabels[i]);
        if (i == 0) label->setToolTip(colTips[0]);
        g1->addWidget(label, 1, k);
        g1->addWidget(txtGPS_Col[u], 2, k);
    }
    chkGPS_Header = named<QCheckBox>("chkGPS_Header", "File includes a header");
    chkGPS_Header->setChecked(true);
    chkGPS_Header->setToolTip("A header is a row of labels like \"File, Latitude, Longitude, Elevation\"");
    g1->addWidget(chkGPS_Header, 3, 0, 1, 2);
    auto* unitLabel = new QLabel("Elevation Units");
    unitLabel->setToolTip("The units should match the units used in the depth of the log file");
    g1->addWidget(unitLabel, 1, 4);
    auto* units = new QWidget;
    auto* ul = new QHBoxLayout(units);
    ul->setContentsMargins(0, 0, 0, 0);
    optGPS_ElevUnit[0] = named<QRadioButton>("optGPS_ElevUnit_0", "Ft");
    optGPS_ElevUnit[1] = named<QRadioButton>("optGPS_ElevUnit_1", "M");
    ul->addWidget(optGPS_ElevUnit[0]);
    ul->addWidget(optGPS_ElevUnit[1]);
    ul->addStretch(1);
    g1->addWidget(units, 2, 4);
    optGPS_ElevUnit[s_.metric ? 1 : 0]->setChecked(true);
    g1->addWidget(new QLabel("Coord. System"), 1, 5);
    txtGPS_System = named<QLineEdit>("txtGPS_System");
    g1->addWidget(txtGPS_System, 2, 5);
    g1->addWidget(new QLabel("(optional, keep short)"), 3, 5);
    g1->setColumnStretch(5, 1);

    auto* step2 = named<QGroupBox>("Frame18", "Step 2:");
    auto* g2 = new QGridLayout(step2);
    g2->addWidget(title("Label7_1", "Load GPS Text File"), 0, 0, 1, 3);
    cmdGPS_Load = named<QPushButton>("cmdGPS_Load", "Load GPS");
    g2->addWidget(cmdGPS_Load, 1, 0);
    g2->addWidget(new QLabel("File"), 1, 1);
    txtGPS_File = lockedBox("txtGPS_File", step2);
    g2->addWidget(txtGPS_File, 1, 2);
    g2->addWidget(new QLabel("Data"), 2, 1, Qt::AlignTop);
    txtGPS_Data = named<QPlainTextEdit>("txtGPS_Data");
    txtGPS_Data->setReadOnly(true);
    txtGPS_Data->setFont(fixed);
    txtGPS_Data->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtGPS_Data->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtGPS_Data->setToolTip("If ~ seen, simply means to long to display, will write to as is in GPS txt file");
    g2->addWidget(txtGPS_Data, 2, 2, 2, 1);
    cmdGPS_Example = named<QPushButton>("cmdGPS_Example", "Example GPS");
    g2->addWidget(cmdGPS_Example, 3, 0, Qt::AlignBottom);
    g2->setColumnStretch(2, 1);
    g2->setRowStretch(3, 1);

    auto* step3 = named<QGroupBox>("Frame19", "Step 3:");
    auto* g3 = new QGridLayout(step3);
    g3->addWidget(title("Label7_2", "Review Data & Apply Import"), 0, 0, 1, 3);
    cmdGPS_Apply = named<QPushButton>("cmdGPS_Apply", "Apply Import");
    g3->addWidget(cmdGPS_Apply, 1, 0);
    g3->addWidget(new QLabel("Ouput"), 1, 1, Qt::AlignTop);
    txtGPS_Output = named<QPlainTextEdit>("txtGPS_Output");
    txtGPS_Output->setReadOnly(true);
    txtGPS_Output->setFont(fixed);
    txtGPS_Output->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtGPS_Output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtGPS_Output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g3->addWidget(txtGPS_Output, 1, 2, 3, 1);
    lblStatus[2] = named<QLabel>("lblStatus_2", "Status");
    lblStatus[3] = named<QLabel>("lblStatus_3", "000 / 000");
    lblStatus[2]->hide();
    lblStatus[3]->hide();
    g3->addWidget(lblStatus[2], 2, 0);
    g3->addWidget(lblStatus[3], 3, 0, Qt::AlignTop);
    g3->setColumnStretch(2, 1);
    g3->setRowStretch(3, 1);

    outer->addWidget(step1);
    outer->addWidget(step2, 3);
    outer->addWidget(step3, 2);
    connect(cmdGPS_Load, &QPushButton::clicked, this, [this] { cmdGPS_Load_Click(); });
    connect(cmdGPS_Example, &QPushButton::clicked, this, [this] { cmdGPS_Example_Click(); });
    connect(cmdGPS_Apply, &QPushButton::clicked, this, [this] { cmdGPS_Apply_Click(); });
}

void frmFileUtilities::cmdGPS_Example_Click() { s_.prompter->info(GpsExampleTable(), {}, core::MessageIcon::None); }

void frmFileUtilities::cmdGPS_Load_Click() {
    if (busy_) return;
    std::array<std::string, 4> boxes;
    for (std::size_t i = 0; i < 4; ++i) boxes[i] = s8(txtGPS_Col[i]->text());
    const GpsColumns columns = GpsColumnsFrom(boxes);
    if (columns.log < 0) {
        s_.prompter->info(kGpsMustInputLogColumn, {}, core::MessageIcon::None);
        return;
    }
    const auto picked = FileDialog(true, "text|*.txt", true, "Load text data...");
    const auto paths = core::PickedPaths(picked);
    if (paths.empty()) return;  // the table loaded before stays, with its own columns
    std::string error;
    const auto r = GPS_LoadTable(paths.front(), columns, chkGPS_Header->isChecked(), gpsTable_, error);
    if (r == GpsLoad::NotEnoughColumns) {
        s_.prompter->info(kGpsNotEnoughColumns, {}, core::MessageIcon::None);
        return;
    }
    if (r == GpsLoad::Unreadable) {
        s_.prompter->info("The GPS file cannot be read: " + paths.front() + "\r\n" + error, {},
                          core::MessageIcon::Exclamation);
        return;
    }
    txtGPS_File->setText(q(gpsTable_.path));
    GPS_ShowData();
}

void frmFileUtilities::GPS_ShowData() { txtGPS_Data->setPlainText(listToBox(utilities::GPS_ShowData(gpsTable_))); }

void frmFileUtilities::GPS_Status(const std::string& line) {
    if (!txtGPS_Output->toPlainText().isEmpty())
        txtGPS_Output->appendPlainText(q(line));
    else
        txtGPS_Output->setPlainText(q(line));
    txtGPS_Output->moveCursor(QTextCursor::End);
    txtGPS_Output->repaint();
    QCoreApplication::processEvents();
}

void frmFileUtilities::cmdGPS_Apply_Click() {
    if (busy_ || !gpsTable_.loaded()) return;
    GpsApplyOptions o;
    o.metres = optGPS_ElevUnit[1]->isChecked();
    o.system = s8(txtGPS_System->text());
    o.colorMode = s_.log != nullptr && s_.log->context().modes.gColorMode;
    bool started = false;
    setBusy(true);
    GPS_Apply(gpsTable_, o, *s_.prompter, *s_.desktop, [&](const std::string& line, int row, int rows) {
        if (!started) {
            started = true;
            txtGPS_Output->clear();
            lblStatus[2]->show();
            lblStatus[3]->show();
        }
        GPS_Status(line);
        lblStatus[3]->setText(q(core::formatNumber(static_cast<double>(row), "000") + "/" +
                                core::formatNumber(static_cast<double>(rows), "000")));
    });
    lblStatus[2]->hide();
    lblStatus[3]->hide();
    setBusy(false);
}

std::vector<std::string> frmFileUtilities::FileDialog(bool open, const std::string& filter, bool single,
                                                      const std::string& title, const std::string& folder,
                                                      const std::string& fileName) {
    return core::FileDialog(*s_.prompter, core::FilePickRequest{open, filter, single, title, folder, fileName});
}

void frmFileUtilities::selectTab(int tab) {
    if (tab < 0 || tab >= kFileUtilitiesTabs) return;
    if (SSTab1->currentIndex() == tab)
        SSTab1_Click();
    else
        SSTab1->setCurrentIndex(tab);
}

int frmFileUtilities::currentTab() const { return SSTab1->currentIndex(); }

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
    if (index >= 1) cmdOutput[index]->setEnabled(true);
    if (picked.empty()) return;
    auto* box = txtFilelist[static_cast<std::size_t>(index)];
    box->setPlainText(listToBox(AppendPicked(boxToList(box), picked)));
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void frmFileUtilities::cmdOutput_Multiple_Clear_Click(int index) {
    if (index < 0 || index > 5) return;
    txtFilelist[static_cast<std::size_t>(index)]->clear();
}

void frmFileUtilities::cmdFolder_Add_Click() {
    const auto folder = s_.prompter->pickFolder("Select Top Folder", {});
    txtFilelist[3]->setPlainText(q(folder.value_or("")));
    cmdOutput[3]->setEnabled(true);
}

void frmFileUtilities::cmdGetFilename_Click(int index) {
    if (!txtFileName.count(index)) return;
    const auto folder = s_.prompter->pickFolder("Select Output Folder", {});
    txtFileName[index]->setText(q(folder.value_or("")));
}

void frmFileUtilities::cmdGetFilename_Stitch_Click(int index) {
    if (index < 0 || index > 1) return;
    const auto picked = FileDialog(true, "Raw Data (*.lif.raw.bin)|*.lif.raw.bin", true);
    const auto paths = core::PickedPaths(picked);
    if (paths.empty()) return;
    txtFileName_Stitch[static_cast<std::size_t>(index)]->setText(q(paths.front()));
    if (!txtFileName_Stitch[0]->text().isEmpty() && !txtFileName_Stitch[1]->text().isEmpty())
        cmdOutput[15]->setEnabled(true);
    Stitch_ShowDepthRange(index);
}

void frmFileUtilities::Stitch_ShowDepthRange(int index) {
    const auto range = StitchDepthRange(s8(txtFileName_Stitch[static_cast<std::size_t>(index)]->text()));
    txtStitch_Depth[static_cast<std::size_t>(2 * index)]->setText(range ? q(range->first) : QString());
    txtStitch_Depth[static_cast<std::size_t>(2 * index + 1)]->setText(range ? q(range->second) : QString());
}

void frmFileUtilities::optOutput_Click(int index) {
    optOutput[static_cast<std::size_t>(index == 1 ? 1 : 0)]->setChecked(true);
    const bool list = index == 1;
    cmdOutput_Multiple[0]->setEnabled(list);
    cmdOutput_Multiple_Clear[0]->setEnabled(list);
    txtFilelist[0]->setEnabled(list);
    txtOutput_Single->setEnabled(!list);
    if (!list) txtFilelist[0]->clear();
}

void frmFileUtilities::optBatchOutput_Click(int index) {
    if (batchOutputGuard_) return;
    batchOutputGuard_ = true;
    for (auto* o : optBatchOutput) o->setChecked(false);
    optBatchOutput[static_cast<std::size_t>(index)]->setChecked(true);
    batchOutputGuard_ = false;
}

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

void frmFileUtilities::setInfoValues(const InfoEditValues& v) {
    for (int i = 0; i < kInfoRows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        lblKey[k]->setText(q(v.keyNames[k]));
        txtValue[k]->setText(q(v.values[k]));
        txtValue[k]->setCursorPosition(0);
        chkModify[k]->setChecked(v.modify[k]);
        chkModify[k]->setEnabled(v.rowEnabled[k]);
        txtValue[k]->setEnabled(v.rowEnabled[k]);
    }
    lblKey_Notes->setText(q(v.notesCaption.empty() ? std::string("Notes") : v.notesCaption));
    txtValue_Notes->setText(q(v.notes));
    txtValue_Notes->setCursorPosition(0);
    chkModify_Notes->setChecked(v.modifyNotes);
    chkModify_Notes->setEnabled(v.notesEnabled);
}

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
    InfoEdit_Clear();
    InfoEditValues v = infoValues();
    std::string error;
    if (!InfoEdit_LoadTemplate(*path, v, error))
        s_.prompter->info("The template cannot be read: " + *path + "\r\n" + error, {},
                          core::MessageIcon::Exclamation);
    setInfoValues(v);
}

void frmFileUtilities::setBusy(bool on) {
    std::vector<QWidget*> guarded{cmdLoadTemplate, cmdEdit_Admin, cmdFolder_Add, cmdGetFilename2,
                                  cmdGetFilename_Stitch[0], cmdGetFilename_Stitch[1], cmdGPS_Load, cmdGPS_Apply};
    for (auto& [i, b] : cmdOutput) guarded.push_back(b);
    for (auto* b : cmdOutput_Multiple) guarded.push_back(b);
    for (auto* b : cmdOutput_Multiple_Clear) guarded.push_back(b);
    if (on) {
        enabledBeforeBusy_.clear();
        for (auto* w : guarded) {
            enabledBeforeBusy_[w] = w->isEnabled();
            w->setEnabled(false);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        for (auto* w : guarded) {
            const auto it = enabledBeforeBusy_.find(w);
            w->setEnabled(it == enabledBeforeBusy_.end() ? true : it->second);
        }
        QApplication::restoreOverrideCursor();
    }
    busy_ = on;
}

void frmFileUtilities::logShown(const std::string& path) {
    if (s_.logShown) s_.logShown(path);
}

void frmFileUtilities::cmdOutput_Click(int index) {
    if (busy_) return;  // no tool starts while another runs
    setBusy(true);
    // A tool bound from outside takes the button over.
    const auto bound = tools_.find(index);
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
            if (optConvertDirectory[3]->isChecked() && txtFileName[2]->text().isEmpty()) cmdGetFilename_Click(2);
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
    InfoEdit_ClearAppliedEdits(v, out);
    chkDepthShift->setChecked(v.depthShift);
    chkModify_DO->setChecked(v.depthOffset);
    chkModify_DM->setChecked(v.depthMultiplier);
    chkEditDay->setChecked(v.editDay);
    if (!out.cutoffLogs.empty()) logShown(out.cutoffLogs.back());
}

void frmFileUtilities::Summary_Save() {
    const std::string list = boxToList(txtFilelist[1]);
    const auto lines = ListLines(list);
    std::string name, folder;
    if (!lines.empty()) core::modTools::SplitPath(lines.front(), name, folder);
    const auto picked = FileDialog(false, "Summary Files (*.lif.sum.txt)|*.lif.sum.txt", true,
                                   "Save Summary File As...", folder, "Summary");
    if (picked.size() < 2 || lines.empty() || picked[0].empty()) return;
    const std::string out = core::PickedPaths(picked).front();
    txtFileName[0]->setText(q(out));
    SummaryOptions o;
    o.fullName = optSummary_NameFormat[1]->isChecked();
    o.area = chkSummary_Area->isChecked();
    o.totals = chkSummary_Total->isChecked();
    Summary_Write(list, o, out, *s_.prompter, s_.beep);
}

void frmFileUtilities::ConvertToText() {
    const auto logs = ListLines(boxToList(txtFilelist[4]));
    if (logs.empty()) {
        if (s_.beep) s_.beep();
        return;
    }
    if (s_.log == nullptr) return;
    const std::string folder =
        ConvertOutputFolder(logs, optConvertDirectory[3]->isChecked(), s8(txtFileName[2]->text()));
    const auto out = utilities::ConvertToText(logs, folder, *s_.log, *s_.prompter,
                                              [] { QCoreApplication::processEvents(); });
    if (!out.done.empty()) logShown(out.done.back());
}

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
    setBusy(true);
    IniRewrite_Apply(src.front(), targets, *s_.prompter, *s_.desktop);
    setBusy(false);
}

void frmFileUtilities::Stitch_Save() {
    const std::string a = s8(txtFileName_Stitch[0]->text());
    const std::string b = s8(txtFileName_Stitch[1]->text());
    const auto r = StitchLogs(a, b, s8(txtStitch_Offset->text()));
    if (!r.ok) {
        s_.prompter->info(r.message, {}, core::MessageIcon::Exclamation);
        return;
    }
    txtStitch_Depth[0]->setText(q(r.aMin));
    txtStitch_Depth[1]->setText(q(r.aMax));
    txtStitch_Depth[2]->setText(q(r.bMin));
    txtStitch_Depth[3]->setText(q(r.bMax));
    txtStitch_Depth[4]->setText(q(r.joinedMin));
    txtStitch_Depth[5]->setText(q(r.joinedMax));
    txtFileName[3]->setText(q(r.outputPath));
    if (s_.log != nullptr) {
        std::string name, folder;
        core::modTools::SplitPath(a, name, folder);
        if (s_.log->load(r.outputPath, true, folder, false)) logShown(r.outputPath);
    }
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
    utilities::Callouts_ToText(logs, paths.front(), *s_.log, *s_.prompter,
                               [] { QCoreApplication::processEvents(); });
    // The last log opened is the one on screen.
    const std::string shown = s_.log->context().data.File_FullPath();
    if (!shown.empty()) logShown(shown);
}

void frmFileUtilities::Batch_JpgPdf() {
    const auto logs = ListLines(boxToList(txtFilelist[2]));
    if (logs.empty()) {
        if (s_.beep) s_.beep();
        return;
    }
    if (s_.log == nullptr || s_.outputs == nullptr) return;
    auto group = [](auto& arr) {
        for (std::size_t i = 0; i < arr.size(); ++i)
            if (arr[i]->isChecked()) return static_cast<int>(i);
        return 0;
    };
    BatchOptions o;
    o.mode = static_cast<BatchMode>(group(optBatchOutput));
    if (o.mode == BatchMode::SinglePdf || o.mode == BatchMode::BatchPdf) chkJpg_UtilBare->setChecked(false);
    o.bare = chkJpg_UtilBare->isChecked();
    o.subfolder = optBatchJPGName[1]->isChecked();
    o.bookmarks = chkPDFBookmark->isChecked();
    o.preview = chkJpg_Output->isChecked();
    auto& ctx = s_.log->context();
    o.scales = BatchScalesFrom(ctx.settings, ctx.modes.gColorMode);
    const auto now = core::localNow();
    o.date = std::to_string(now.year) + core::formatNumber(static_cast<double>(now.month), "00") +
             core::formatNumber(static_cast<double>(now.day), "00");
    BatchPageServices sv{*s_.log, *s_.outputs, *s_.prompter, s_.classificationEnabled, s_.classificationPrint, {}, {}};
    sv.progress = [this](int i, int n) {
        lblStatus[1]->setText(q(core::formatNumber(static_cast<double>(i), "000") + "/" +
                                core::formatNumber(static_cast<double>(n), "000")));
    };
    sv.yield = [] { QCoreApplication::processEvents(); };
    if (o.mode != BatchMode::SingleJpg) {
        lblStatus[0]->show();
        lblStatus[1]->show();
    }
    utilities::Batch_JpgPdf(logs, o, sv, s_.beep);
    lblStatus[0]->hide();
    lblStatus[1]->hide();
    const std::string shown = ctx.data.File_FullPath();
    if (!shown.empty()) logShown(shown);
}

FileUtilitiesSettings frmFileUtilities::settings() const {
    FileUtilitiesSettings s;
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
    FileUtilitiesSettings s = settings();
    utilities::LoadFileUtilitiesSettings(optionsIni_, s_.optionsPath, s);
    applySettings(s);
}

void frmFileUtilities::SaveFileUtilitiesSettings() {
    if (s_.optionsPath.empty()) return;
    utilities::SaveFileUtilitiesSettings(optionsIni_, s_.optionsPath, settings());
}

void frmFileUtilities::closeEvent(QCloseEvent* event) {
    if (busy_) {  // a tool is running: it finishes first
        event->ignore();
        return;
    }
    if (!settingsSaved_) {
        SaveFileUtilitiesSettings();
        settingsSaved_ = true;
    }
    QWidget::closeEvent(event);
}

frmFileUtilities* openFileUtilities(int tab, const FileUtilitiesServices& services, QWidget* owner) {
    frmFileUtilities* w = owner != nullptr ? owner->findChild<frmFileUtilities*>("frmFileUtilities", Qt::FindDirectChildrenOnly) : nullptr;
    if (w == nullptr) w = new frmFileUtilities(services, owner);
    w->show();
    w->raise();
    w->selectTab(tab);
    return w;
}

}  // namespace utilities
