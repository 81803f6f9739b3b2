/*
 * Builds a window that fits up to four basis waveforms to a log and draws the result against
 * depth. The slots in basis are filled from single waveform files or from a set file, whose
 * entries go through the same per-slot loader; loading or clearing a slot ends in relayout, which
 * places the boxes and redraws the plots. A run reads the options, fits into results, redraws and
 * lets the host save a page; a batch repeats this for the logs of a folder after the host has
 * loaded them. The log, its arrays and the modes are references to the program's current state, so
 * loading a log changes what the window sees. The plot scale is shared as well, and both plotting
 * methods write to it.
 */
#include "analysis/frm_lsf.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "analysis/nnls/nnls_page.h"
#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "display/callouts/callouts.h"
#include "display/draw/axis.h"
#include "display/draw/data_curve.h"
#include "display/draw/draw_layer.h"
#include "display/draw/plot_picture.h"
#include "display/draw/plot_scale.h"
#include "display/draw/table_view.h"
#include "display/plots/waveform_plot.h"
#include "display/windows/busy_pointer.h"
#include "display/windows/tool_window.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"

namespace analysis {
namespace {

constexpr double kTwips = 15.0;  // twips per pixel

// Each edge is rounded by itself after dividing by 15, so a left of 3640 twips becomes 243 pixels
// (242.67 rounded). Rounding rather than truncating keeps a box within half a pixel of its
// computed place.
QRect px(const LSFRect& r) {
    return QRect(static_cast<int>(std::lround(r.left / kTwips)), static_cast<int>(std::lround(r.top / kTwips)),
                 static_cast<int>(std::lround(r.width / kTwips)), static_cast<int>(std::lround(r.height / kTwips)));
}

// The colour value holds red in its lowest byte, then green, then blue, the reverse of the usual
// RRGGBB reading. 0x0080FF therefore gives red 255, green 128, blue 0, which is orange and not
// light blue.
QString colourSheet(std::int32_t gdi) {
    return QString("background-color: rgb(%1, %2, %3); border: 1px solid black;")
        .arg(gdi & 0xFF)
        .arg((gdi >> 8) & 0xFF)
        .arg((gdi >> 16) & 0xFF);
}

// A plot's heading at the top right of its box, 90 twips in from the right edge. A heading wider
// than the box keeps 90 twips from the left edge as well and ends in "…" (the whole text in its tool
// tip), so that it neither runs into its neighbour's heading nor lies over the box's edge.
void placeHeading(QLabel* heading, const QWidget* box, const QString& text) {
    // 90 twips are 6 pixels, so a box 100 pixels wide leaves 88 for the text. A label 40 wide then
    // starts at 100 - 40 - 6 = 54.
    const int margin = static_cast<int>(std::lround(90 / kTwips));
    const int room = std::max(0, box->width() - 2 * margin);
    const QFontMetrics fm(heading->font());
    const QString shown = fm.horizontalAdvance(text) <= room ? text : fm.elidedText(text, Qt::ElideRight, room);
    heading->setText(shown);
    // The tool tip is emptied when the text fits; otherwise a heading that was cut in a narrow
    // window would keep its tip after the window has grown.
    heading->setToolTip(shown == text ? QString() : text);
    heading->adjustSize();
    // The label may come out wider than its text was measured, so its width is held to the room as
    // well. With no room at all the label keeps its own size, and the max below still starts it at
    // the left margin.
    if (heading->width() > room && room > 0) heading->resize(room, heading->height());
    heading->move(std::max(margin, box->width() - heading->width() - margin), 2);
}

}  // namespace

// Pure arithmetic in twips, with no access to widgets. In a window of 1000 by 640 pixels the
// inputs are sw 15000, sh 9600, basisRight 3630 and top 60; the numbers in the comments below
// follow that case.
LSFLayout lsfLayout(int sw, int sh, int basisRight, int top, const std::array<bool, 4>& loaded, bool viewWaves) {
    LSFLayout l;
    // Counts the plots that share the upper frame: the raw plot is there in every case, plus one
    // for each loaded slot. Starting at 1 also keeps the division by n below from dividing by
    // zero.
    int n = 1;
    for (bool b : loaded) n += b ? 1 : 0;
    const int waveHeight = static_cast<int>(std::lround(sh / 3.33));
    l.picFrame[0].top = top;
    if (viewWaves) {
        // The wave frames take about 30 percent of the height and the upper frame gets the rest:
        // waveHeight is 2883, so the upper height is 9600 - 60 - 2883 - 30 = 6627. The lower
        // frames then start at 6697 and end at 9580, leaving 20 twips below them.
        l.picFrame[0].height = sh - top - waveHeight - 30;
        for (int i = 1; i <= 2; ++i) {
            l.picFrame[static_cast<std::size_t>(i)].top = top + l.picFrame[0].height + 10;
            l.picFrame[static_cast<std::size_t>(i)].height = waveHeight;
        }
        l.frameVisible = {true, true, true};
    } else {
        l.picFrame[0].height = sh - top - 30;
        l.frameVisible = {true, false, false};
    }
    const int w0 = static_cast<int>(std::lround(static_cast<double>(sw) - basisRight - 80));
    l.picFrame[0].left = basisRight + 10;
    l.picFrame[0].width = w0;
    l.picFrame[1].left = l.picFrame[0].left;
    // The two lower frames are halves less 10 each with a gap of 20, so together they span the
    // upper frame. With w0 = 11290 each is 5635 wide, the second starts at 9295, and both it and
    // the upper frame end at 14930.
    l.picFrame[1].width = w0 / 2 - 10;
    l.picFrame[2].left = l.picFrame[1].left + l.picFrame[1].width + 20;
    l.picFrame[2].width = l.picFrame[1].width;
    for (int k = 0; k < 2; ++k) {
        const auto& f = l.picFrame[static_cast<std::size_t>(k + 1)];
        l.picWave[static_cast<std::size_t>(k)] = {320, 5, f.width - 320, f.height - 30};
    }
    // The first 320 twips of the frame stay free of plots. With two slots loaded n is 3, so w =
    // (11290 - 320) / 3 - 10 = 3646. Taking 10 off each share keeps the last plot inside the frame
    // after the extra 10 in the left offset below.
    const int w = (w0 - 320) / n - 10;
    l.picPlot[0] = {320, 0, w, l.picFrame[0].height - 10};
    l.plotVisible[0] = true;
    int j = 0;
    for (int k = 0; k < 4; ++k) {
        auto& r = l.picPlot[static_cast<std::size_t>(k + 1)];
        r = {320, 0, w, l.picFrame[0].height - 10};
        // Loaded slots close up to the left whatever their index, since j counts only loaded ones.
        // With A and C loaded, A starts at 3646 + 330 = 3976 and C at 2 * 3646 + 330 = 7622,
        // ending at 11268 of 11290. An empty slot gets a box too but stays invisible.
        if (loaded[static_cast<std::size_t>(k)]) {
            ++j;
            r.left = j * w + 330;
            l.plotVisible[static_cast<std::size_t>(k + 1)] = true;
        }
    }
    return l;
}

frmLSF::frmLSF(core::Prompter& prompter, core::Settings& settings, const core::cRYN_Data& data,
               const core::LogArrays& arrays, const core::Modes& modes, display::PlotScale& scale,
               LSFHost host, QWidget* parent)
    : QWidget(parent, display::kToolWindow),
      prompter_(prompter),
      settings_(settings),
      data_(data),
      arrays_(arrays),
      modes_(modes),
      scale_(scale),
      host_(std::move(host)),
      layer_(std::make_unique<display::DrawLayer>(&settings)) {
    setObjectName("frmLSF");
    setWindowTitle("Least Squares Fit");
    setFont(QFont("Tahoma", 8));
    // Qt holds back the resize event of a hidden widget until it is shown, so this call does not
    // reach relayout while the control pointers are still null.
    resize(1000, 640);

    fraBasis = new QGroupBox("Basis Set", this);
    fraBasis->setObjectName("fraBasis");
    fraBasis->setGeometry(6, 4, 236, 196);
    // Maps a row to its index in lblFileList: row A uses label 4, and B, C and D use 0, 1 and 2.
    // The remaining indices 3 and 5 to 8 are filled further down, so code that wants the label of
    // a slot has to go through this order.
    const std::array<int, 4> rowLabel{4, 0, 1, 2};
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const int y = 20 + k * 34;
        auto* l = new QLabel(QString("Basis %1").arg(QChar('A' + k)), fraBasis);
        l->setObjectName(QString("lblFileList_%1").arg(rowLabel[i]));
        l->setGeometry(8, y, 60, 14);
        lblFileList[static_cast<std::size_t>(rowLabel[i])] = l;
        txtFile[i] = new QLineEdit(fraBasis);
        txtFile[i]->setObjectName(QString("txtFile_%1").arg(k));
        txtFile[i]->setReadOnly(true);
        txtFile[i]->setStyleSheet("background-color: rgb(224, 224, 224);");
        txtFile[i]->setGeometry(8, y + 14, 120, 18);
        cmdOpen[i] = new QPushButton("...", fraBasis);
        cmdOpen[i]->setObjectName(QString("cmdOpen_%1").arg(k));
        cmdOpen[i]->setGeometry(132, y + 13, 26, 20);
        cmdClear[i] = new QPushButton("Clear", fraBasis);
        cmdClear[i]->setObjectName(QString("cmdClear_%1").arg(k));
        cmdClear[i]->setGeometry(162, y + 13, 44, 20);
        shpBasis[i] = new QFrame(fraBasis);
        shpBasis[i]->setObjectName(QString("shpBasis_%1").arg(k));
        shpBasis[i]->setGeometry(212, y + 16, 16, 14);
        connect(cmdOpen[i], &QPushButton::clicked, this, [this, k] { cmdOpen_Click(k); });
        connect(cmdClear[i], &QPushButton::clicked, this, [this, k] { cmdClear_Click(k); });
    }
    lblFileList[8] = new QLabel("Load Set", fraBasis);
    lblFileList[8]->setObjectName("lblFileList_8");
    lblFileList[8]->setGeometry(8, 164, 60, 18);
    cmdOpenSet = new QPushButton("...", fraBasis);
    cmdOpenSet->setObjectName("cmdOpenSet");
    cmdOpenSet->setToolTip("Set files store points, not the actual data");
    cmdOpenSet->setGeometry(70, 162, 26, 20);
    connect(cmdOpenSet, &QPushButton::clicked, this, [this] { cmdOpenSet_Click(); });

    // Keys of the raw signal and the RMS error.
    auto* keys = new QWidget(this);
    keys->setGeometry(6, 204, 236, 22);
    lblFileList[3] = new QLabel("Raw", keys);
    lblFileList[3]->setObjectName("lblFileList_3");
    lblFileList[3]->setGeometry(8, 3, 40, 16);
    shpBasis[4] = new QFrame(keys);
    shpBasis[4]->setGeometry(50, 4, 16, 14);
    lblFileList[5] = new QLabel("Err RMS", keys);
    lblFileList[5]->setObjectName("lblFileList_5");
    lblFileList[5]->setGeometry(100, 3, 60, 16);
    shpBasis[5] = new QFrame(keys);
    shpBasis[5]->setGeometry(160, 4, 16, 14);
    // Frames 0 to 3 are the slot keys, 4 the raw signal and 5 the RMS error. They use the same
    // index into kBasisColours as the curves, so a key and its curve cannot drift apart in colour.
    for (int k = 0; k < 6; ++k) {
        shpBasis[static_cast<std::size_t>(k)]->setObjectName(QString("shpBasis_%1").arg(k));
        shpBasis[static_cast<std::size_t>(k)]->setStyleSheet(colourSheet(kBasisColours[static_cast<std::size_t>(k)]));
    }

    auto* fraOptions = new QGroupBox("Options", this);
    fraOptions->setObjectName("fraOptions");
    fraOptions->setGeometry(6, 230, 236, 70);
    chkAddUp = new QCheckBox("2+3+4", fraOptions);
    chkAddUp->setObjectName("chkAddUp");
    chkAddUp->setGeometry(8, 18, 100, 20);
    chkBaseline = new QCheckBox("Base sbtrct", fraOptions);
    chkBaseline->setObjectName("chkBaseline");
    chkBaseline->setChecked(true);
    chkBaseline->setToolTip("Uses the 10 waveforms with lowest %RE as baseline and subtracts from basis set and data");
    chkBaseline->setGeometry(118, 18, 110, 20);
    chkWave = new QCheckBox("View waves", fraOptions);
    chkWave->setObjectName("chkWave");
    // Checked before the signal is connected. The toggle would otherwise call relayout here,
    // before the frames and plots it places have been created.
    chkWave->setChecked(true);
    chkWave->setToolTip("When off, gives mroe screen space to depth vs signal data");
    chkWave->setGeometry(8, 42, 110, 20);
    connect(chkWave, &QCheckBox::toggled, this, [this] { relayout(); });

    auto* frame2 = new QGroupBox("Notes", this);
    frame2->setObjectName("Frame2");
    frame2->setGeometry(6, 304, 236, 50);
    cmdInfo = new QPushButton("Info", frame2);
    cmdInfo->setObjectName("cmdInfo");
    cmdInfo->setGeometry(8, 20, 80, 22);
    connect(cmdInfo, &QPushButton::clicked, this, [this] { cmdInfo_Click(); });

    auto* fraOutput = new QGroupBox("Output", this);
    fraOutput->setObjectName("fraOutput");
    fraOutput->setGeometry(6, 358, 236, 100);
    lblFileList[6] = new QLabel("Single output", fraOutput);
    lblFileList[6]->setObjectName("lblFileList_6");
    lblFileList[6]->setGeometry(8, 22, 130, 16);
    cmdRun[0] = new QPushButton("Current File", fraOutput);
    cmdRun[0]->setToolTip("Also outputs a basis set file");
    cmdRun[0]->setGeometry(140, 18, 88, 22);
    lblFileList[7] = new QLabel("All in current file's folder", fraOutput);
    lblFileList[7]->setObjectName("lblFileList_7");
    lblFileList[7]->setWordWrap(true);
    lblFileList[7]->setGeometry(8, 44, 130, 30);
    cmdRun[1] = new QPushButton("Batch", fraOutput);
    cmdRun[1]->setGeometry(140, 46, 88, 22);
    lblBatch = new QLabel("0 / 0", fraOutput);
    lblBatch->setObjectName("lblBatch");
    lblBatch->setGeometry(140, 74, 88, 16);
    for (int i = 0; i < 2; ++i) {
        cmdRun[static_cast<std::size_t>(i)]->setObjectName(QString("cmdRun_%1").arg(i));
        connect(cmdRun[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] {
            cmdRun_Click(i);
            // The logs a batch run loads (their progress window closing) hand the keyboard to the
            // main window; this window takes it back.
            display::bringToFront(this);
        });
    }

    // Frame 0 is the parent of all five depth plots, and frames 1 and 2 hold one wave picture
    // each. The boxes from lsfLayout for plots and waves are therefore relative to their frame,
    // not to the window.
    for (int f = 0; f < 3; ++f) {
        auto* w = new QWidget(this);
        w->setObjectName(QString("picFrame_%1").arg(f));
        w->setAutoFillBackground(true);
        w->setBackgroundRole(QPalette::Button);
        picFrame[static_cast<std::size_t>(f)] = w;
    }
    for (int i = 0; i < 5; ++i) {
        auto* p = new display::PlotPicture(picFrame[0]);
        p->setObjectName(QString("picPlot_%1").arg(i));
        picPlot[static_cast<std::size_t>(i)] = p;
        auto* t = new QLabel(i == 0 ? "Raw & Err (RMS)" : "Basis", p);
        t->setObjectName(QString("lblBasis_%1").arg(i));
        lblBasis[static_cast<std::size_t>(i)] = t;
    }
    for (int k = 0; k < 2; ++k) {
        auto* p = new display::PlotPicture(picFrame[static_cast<std::size_t>(k + 1)]);
        p->setObjectName(QString("picWave_%1").arg(k));
        picWave[static_cast<std::size_t>(k)] = p;
        auto* t = new QLabel(k == 0 ? "Selected" : "Basis set (norm.)", p);
        t->setObjectName(QString("lblWave_%1").arg(k));
        lblWave[static_cast<std::size_t>(k)] = t;
    }

    // Window load: the basis set beside the loaded log, then one basis plot a moment later.
    if (!data_.File_FullPath().empty()) {
        const std::string set = nnls::SetLookPath(data_.File_FullPath());
        // The check for an empty path matters: LoadBasisSet takes an empty path as a request for
        // the file dialog, which would then open while the window is being built. Loading also
        // calls relayout, so this step has to stay after the creation of the controls.
        if (!set.empty() && core::modTools::FileExists(set)) LoadBasisSet(set);
        // Passing this as the context object makes Qt drop the call if the window is destroyed
        // within the 200 ms.
        QTimer::singleShot(200, this, [this] { PlotBasis(); });
    }
    relayout();
}

// Defined here and not in the header because layer_ is a unique_ptr to a type the header only
// forward-declares; deleting it needs the complete DrawLayer.
frmLSF::~frmLSF() = default;

std::string frmLSF::infoText() {
    return "1) Save basis waveforms by loading files, selecting a range, then saving as waveform text file (Hardware "
           "tab or Output menu).\r\n"
           "2) Once you have saved your basis waveforms, load the data file you wish to analyze.\r\n"
           "3) Load up to four basis waveforms into this form and then output Current File or Batch.\r\n\r\n"
           "Results will be shown on screen.\r\n"
           "A text file (*.lif.nnls.txt) and a jpg (*.lif.nnls.jpg) will both be created.\r\n"
           "The scaling and various other normal jpg options are valid for NNLS as well.\r\n\r\n"
           "A basis set file (*.lif.nnls.set) is created and may be used on other files.\r\n"
           "This basis set will load automatically with the associated data file when possible.";
}

void frmLSF::frmLSFShow() {
    // The hook is optional and runs first, so the host can place the window before it becomes
    // visible. If the window is already open, show changes nothing, which is why raise and
    // activateWindow follow.
    if (host_.prepareShow) host_.prepareShow();
    show();
    raise();
    activateWindow();
}

void frmLSF::fillSlotBoxes() {
    for (std::size_t k = 0; k < 4; ++k) txtFile[k]->setText(QString::fromStdString(basis.name[k]));
}

// Fills one slot and returns true only if the file was loaded. An empty path opens the file
// dialog, starting in the folder of the last basis file, else in the host's browse folder, else in
// the working directory. Cancelling returns false without a message, while a file that fails to
// load is reported.
bool frmLSF::LoadBasisWave(int slot, const std::string& given) {
    std::string path = given;
    if (path.empty()) {
        std::string initial = BasisFolder;
        if (initial.empty() && host_.browseFolder) initial = host_.browseFolder();
        if (initial.empty()) {
            std::error_code ec;
            initial = std::filesystem::current_path(ec).string();
        }
        const auto chosen = prompter_.openPath("Load basis waveform", initial, "Wave Data (*" + BasisExt + ")");
        if (!chosen || chosen->empty()) return false;
        path = *chosen;
    }
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    // Stored before the load is tried, so the next dialog starts in this folder even if the file
    // turns out to be unusable. Waves loaded through a set file move the folder in the same way.
    BasisFolder = folder;
    std::string error;
    if (!nnls::LoadBasisWave(basis, slot, path, error)) {
        prompter_.info(error + "\r\nThe slot was left as it was.", "RYN", core::MessageIcon::Exclamation);
        return false;
    }
    // The boxes are refilled from basis, and relayout follows because a newly loaded slot adds a
    // plot and narrows the others.
    fillSlotBoxes();
    relayout();
    return true;
}

void frmLSF::LoadBasisSet(const std::string& given) {
    std::string path = given;
    if (path.empty()) {
        std::string initial = host_.browseFolder ? host_.browseFolder() : std::string();
        if (initial.empty()) {
            std::error_code ec;
            initial = std::filesystem::current_path(ec).string();
        }
        const auto chosen = prompter_.openPath("Load basis set", initial, std::string("Basis set (*") + nnls::kSetExt + ")");
        if (!chosen || chosen->empty()) return;
        path = *chosen;
    }
    std::vector<std::string> lines;
    std::string error;
    if (!nnls::ReadBasisSet(path, lines, error)) {
        prompter_.info(error, "RYN", core::MessageIcon::Exclamation);
        return;
    }
    // The position of a line is its slot: the first goes to A, the second to B. Lines of three
    // characters or fewer are passed over and leave their slot as it is; an empty one must not
    // reach LoadBasisWave, which would open the file dialog. The first wave that fails ends the
    // loop, and slots filled before it stay loaded.
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].size() > 3 && !LoadBasisWave(static_cast<int>(k), lines[k])) return;
}

// The file name is derived from the log that is current at the time of the call, so in a batch it
// has to come after the host has loaded a log. A failure is shown to the user and returned as
// false.
bool frmLSF::SaveBasisSet() {
    std::string error;
    if (!nnls::WriteBasisSet(nnls::SetSavePath(data_.File_FullPath()), basis, error)) {
        prompter_.info("The basis set file could not be written: " + nnls::SetSavePath(data_.File_FullPath()) +
                           "\r\n" + error,
                       "RYN", core::MessageIcon::Exclamation);
        return false;
    }
    return true;
}

// Reads the two check boxes on each call, so each log of a batch is fitted with the options as
// they stand at that moment. Qt keeps override cursors on a stack: the set and the restore must
// stay paired, or the busy pointer remains.
nnls::RunResult frmLSF::RunNNLS() {
    nnls::Options options;
    options.baseline = chkBaseline->isChecked();
    options.addUp = chkAddUp->isChecked();
    QApplication::setOverrideCursor(display::busyPointer());
    const auto r = nnls::RunNNLS(data_, arrays_, basis, options, results, prompter_);
    QApplication::restoreOverrideCursor();
    return r;
}

void frmLSF::PlotResults() {
    // Lets relayout call this at any time, also before the first run, without touching the shared
    // scale.
    if (!results.hasResults()) return;
    auto& sc = scale_;
    // Check box 1 of chkManualScaleLog governs the signal axis, and boxes 0 and 2 both govern the
    // depth axis. In colour mode the manual signal limits are ignored and the automatic ones
    // apply.
    if (settings_.checked("Tab", "chkManualScaleLog", 1) && !modes_.gColorMode) {
        sc.gValueMin = static_cast<float>(core::leadingNumber(settings_.text("Tab", "txtSignalMin")));
        sc.gValueMax = static_cast<float>(core::leadingNumber(settings_.text("Tab", "txtSignalMax")));
    } else {
        // The axis covers at least 4.5 and ends on a whole tick, count times step: 5 steps of 1
        // would give a maximum of 5.
        const float m = std::max(data_.Signal_MaxValue(), 4.5f);
        const auto t = display::AxisTickStep(m, 0, 10);
        sc.gValueMin = 0;
        sc.gValueMax = static_cast<float>(t.count) * t.step;
    }
    float dmax = modes_.gMetric ? data_.Depth_Max_M() : data_.Depth_Max_Ft();
    if (modes_.gCondOn) dmax += data_.CondOffset();
    if (settings_.checked("Tab", "chkManualScaleLog", 0) || settings_.checked("Tab", "chkManualScaleLog", 2)) {
        sc.gDepthTop = static_cast<float>(core::leadingNumber(settings_.text("Tab", "txtDepthMin")));
        sc.gDepthBottom = static_cast<float>(core::leadingNumber(settings_.text("Tab", "txtDepthMax")));
    } else {
        const float first = arrays_.gDataTable.empty() ? 0.0f : arrays_.gDataTable(0, 0);
        // The depth axis starts at 0 unless the log begins above it: a first depth of -2 gives a
        // top of -2, a first depth of 12 gives 0. An empty table counts as a first depth of 0. As
        // top is the origin of the ticks, it is added again to get the bottom.
        const float top = first <= 0.0f ? first : 0.0f;
        const float range = std::max(dmax, 1.8f);
        const auto t = display::AxisTickStep(range, top, 10);
        sc.gDepthTop = top;
        sc.gDepthBottom = static_cast<float>(t.count) * t.step + top;
    }
    const auto table = display::TableView::of(results.ResultTable);
    display::CurveLog log;
    log.dataPoints = results.ResultTable.pointCount() - 1;
    // Draws one column of the result table into a picture, sized from that picture's canvas.
    // Column 0 is the depth, 1 the raw signal, 2 the colours of the points, 3 to 6 the slots A to
    // D and 7 the RMS error. The layer has one target at a time, so SetTargetAndClear for the same
    // picture must come first.
    const auto curve = [&](display::PlotPicture* pic, int column, bool perPoint, std::int32_t line, std::int32_t fill) {
        display::CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = column;
        a.colourColumn = 2;
        a.perPointColours = perPoint;
        a.height = static_cast<float>(pic->canvas().scaleHeight());
        a.width = static_cast<float>(pic->canvas().scaleWidth());
        a.lineColour = line;
        a.fillColour = fill;
        display::DrawDataCurve(*layer_, table, log, sc, a);
    };
    layer_->SetTargetAndClear(picPlot[0]->canvas());
    curve(picPlot[0], 1, true, 0, -1);
    curve(picPlot[0], 7, false, kBasisColours[5], -1);
    picPlot[0]->update();
    // Slot k is drawn in picture k + 1 from column 3 + k, so C (k = 2) uses picture 3 and column
    // 5. Pictures of empty slots are drawn as well; relayout keeps them hidden.
    for (int k = 0; k < 4; ++k) {
        auto* p = picPlot[static_cast<std::size_t>(k + 1)];
        layer_->SetTargetAndClear(p->canvas());
        curve(p, 3 + k, false, 0, kBasisColours[static_cast<std::size_t>(k)]);
        p->update();
    }
}

// Draws the loaded waveforms over each other, each divided by its own peak so that their shapes
// can be compared whatever their amplitude. The range of -0.05 to 1.05 leaves a small margin
// around 0 to 1. The picture is cleared before the loop, so a slot that has been emptied
// disappears.
void frmLSF::PlotBasis() {
    scale_.gWaveMin = -0.05f;
    scale_.gWaveMax = 1.05f;
    auto& c = picWave[1]->canvas();
    layer_->SetTargetAndClear(c);
    for (int k = 0; k < 4; ++k) {
        const auto& w = basis.BasisWave[static_cast<std::size_t>(k)];
        double mx = 0.0;
        for (double v : w) mx = std::max(mx, v);
        // An empty slot, or a wave without a positive sample, leaves the peak at 0 and is passed
        // over, which avoids a division by zero. With a peak of 250 a sample of 50 becomes 0.2.
        if (mx == 0.0) continue;
        std::vector<float> norm(w.size());
        for (std::size_t i = 0; i < w.size(); ++i) norm[i] = static_cast<float>(w[i] / mx);
        display::DrawWaveform(*layer_, norm, 0, 0, static_cast<float>(c.scaleHeight()), static_cast<float>(c.scaleWidth()),
                              scale_, kBasisColours[static_cast<std::size_t>(k)], true,
                              kBasisColours[static_cast<std::size_t>(k)], {0, 0, 0});
    }
    picWave[1]->update();
}

// Brings the window in line with its size, the loaded slots and the wave option. Geometry is set
// before the headings because placeHeading reads the width of the box, and the plots are redrawn
// last because their curves are scaled to the canvases.
void frmLSF::relayout() {
    std::array<bool, 4> loaded{};
    for (int k = 0; k < 4; ++k) loaded[static_cast<std::size_t>(k)] = basis.loaded(k);
    const int sw = static_cast<int>(width() * kTwips), sh = static_cast<int>(height() * kTwips);
    const int basisRight = static_cast<int>((fraBasis->x() + fraBasis->width()) * kTwips);
    const LSFLayout l = lsfLayout(sw, sh, basisRight, static_cast<int>(4 * kTwips), loaded, chkWave->isChecked());
    for (std::size_t f = 0; f < 3; ++f) {
        picFrame[f]->setGeometry(px(l.picFrame[f]));
        picFrame[f]->setVisible(l.frameVisible[f]);
    }
    for (std::size_t k = 0; k < 2; ++k) {
        picWave[k]->setGeometry(px(l.picWave[k]));
        placeHeading(lblWave[k], picWave[k], k == 0 ? "Selected" : "Basis set (norm.)");
    }
    for (std::size_t i = 0; i < 5; ++i) {
        picPlot[i]->setGeometry(px(l.picPlot[i]));
        picPlot[i]->setVisible(l.plotVisible[i]);
        QString heading = i == 0 ? QStringLiteral("Raw & Err (RMS)") : QStringLiteral("Basis");
        // Picture i shows slot i - 1, since picture 0 is the raw signal.
        if (i > 0 && loaded[i - 1]) heading = QString::fromStdString(basis.name[i - 1]);
        placeHeading(lblBasis[i], picPlot[i], heading);
    }
    PlotResults();
    PlotBasis();
}

void frmLSF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void frmLSF::cmdOpen_Click(int k) {
    // The empty path asks for the file dialog.
    LoadBasisWave(k, "");
    PlotBasis();
}

void frmLSF::cmdClear_Click(int k) {
    // The slot is emptied before relayout, which asks basis which slots are loaded. The results of
    // the last run are kept, so the plots that remain are redrawn from them.
    basis.clear(k);
    txtFile[static_cast<std::size_t>(k)]->clear();
    relayout();
}

void frmLSF::cmdOpenSet_Click() {
    LoadBasisSet("");
    PlotBasis();
}

void frmLSF::cmdInfo_Click() { prompter_.info(infoText(), "RYN", core::MessageIcon::None); }

// The batch processes events between logs, so a click could otherwise start a second run inside
// the first or change the slots halfway through.
void frmLSF::setBusy(bool busy) {
    for (auto* b : cmdRun) b->setEnabled(!busy);
    for (auto* b : cmdOpen) b->setEnabled(!busy);
    for (auto* b : cmdClear) b->setEnabled(!busy);
    cmdOpenSet->setEnabled(!busy);
}

void frmLSF::cmdRun_Click(int index) {
    // Both buttons need a current log: a single run fits it, and a batch takes its folder from it.
    if (arrays_.gDataTable.empty() || data_.File_FullPath().empty()) return;
    const auto runOne = [this] {
        const auto r = RunNNLS();
        PlotResults();
        // The outcome of this run is tested besides hasResults because results is a member that
        // outlives a run; the page is saved only for a fit that was carried out.
        if (r != nnls::RunResult::NotRun && r != nnls::RunResult::Refused && results.hasResults() && host_.savePage)
            host_.savePage();
    };
    if (index == 0) {
        SaveBasisSet();
        PlotBasis();
        runOne();
        return;
    }
    std::string name, folder;
    core::modTools::SplitPath(data_.File_FullPath(), name, folder);
    std::int16_t depth = 1;
    std::vector<std::string> files = core::modTools::FindFilesToDepth(folder, depth, "*raw.bin");
    while (!files.empty() && files.back().empty()) files.pop_back();
    const auto n = static_cast<int>(files.size());
    setBusy(true);
    // Closed (and deleted) while the batch lets events through: the batch ends there.
    const QPointer<frmLSF> self(this);
    for (int i = 1; i <= n; ++i) {
        lblBatch->setText(QString("%1 / %2").arg(i).arg(n));
        // The loop runs on the GUI thread, so without this call the counter would not be repainted
        // and the window would not respond during the batch.
        QCoreApplication::processEvents();
        if (!self) return;
        // Loading replaces the log behind data_ and arrays_, so runOne needs no argument. Any
        // return other than 1 passes over that file and the batch goes on with the next.
        if (!host_.load || host_.load(files[static_cast<std::size_t>(i - 1)]) != 1) continue;
        if (i == 1) {
            SaveBasisSet();
            PlotBasis();
        }
        runOne();
    }
    setBusy(false);
}

// QRect::right() is left + width - 1, hence the + 1 in the width. An inner area from 0 to 1919
// with commandLeft 1500 gives a width of 420; a commandLeft beyond 1919 is held there and gives 1.
// mainInner must not be empty, as std::clamp needs its lower bound not to exceed the upper.
QRect LSFArrange(const QRect& mainInner, int commandLeft) {
    const int left = std::clamp(commandLeft, mainInner.left(), mainInner.right());
    return QRect(left, mainInner.top(), mainInner.right() + 1 - left, mainInner.height());
}

}  // namespace analysis
