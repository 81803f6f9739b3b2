/*
 * Builds a read-only window of shortcut lists in stacked frames. ShortcutsLogic holds the texts
 * and does the layout sums in whole rows; frmShortcuts makes the widgets, runs Form_Load, copies
 * the texts over and turns rows into pixels in layOut. The texts and row counts must be complete
 * before layOut runs, since the geometry is computed from them just once.
 */
#include "app/options/frm_shortcuts.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

#include "app/platform/fixed_font.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"

namespace app {

namespace {
constexpr int kColumn = 16;
}

// "F5" with "Reload" gives F5, 14 blanks, a TAB and Reload. An empty key gives 16 blanks, so the
// action still starts in its column.
std::string ShortcutsLogic::line(const std::string& key, const std::string& action) {
    std::string k = key.substr(0, kColumn);
    k.resize(kColumn, ' ');
    return k + "\t" + action + "\r\n";
}

// A frame outside 0 to 4 makes at() throw; a negative one turns into a huge index and throws as
// well.
const char* ShortcutsLogic::caption(int frame) {
    static constexpr std::array<const char*, kFrames> captions = {"General", "Data Acquisition",
                                                                  "With Main Plot Active", "Callouts", "Remote Display"};
    return captions.at(static_cast<size_t>(frame));
}

int ShortcutsLogic::frameTop(int frame) const { return tops_.at(static_cast<size_t>(frame)); }

void ShortcutsLogic::Form_Load(bool colorMode) {
    // Each list starts empty and one row high; the frames stand one under the other.
    int top = 0;
    // rows_ is set before frameHeight(i) reads it. Each empty frame is 2 + 1 = 3 rows high, so the
    // tops start at 0, 3, 6, 9 and 12 and the window at 15 rows.
    for (int i = 0; i < kFrames; ++i) {
        text_[static_cast<size_t>(i)].clear();
        rows_[static_cast<size_t>(i)] = 1;
        tops_[static_cast<size_t>(i)] = top;
        top += frameHeight(i);
    }
    windowRows_ = top;

    const auto add = [this](int frame, const char* key, const char* action) { AddShortcutBlock(frame, key, action); };
    add(0, "Crtl+Q", "Quit");
    add(0, "Crtl+O", "Open");
    add(0, "F5", "Reload");
    add(0, "Ctrl+I", "Save JPG Image");
    add(0, "Ctrl+D", "Save PDF");
    add(0, "Ctrl+P", "Print");
    add(0, "Shft+[jpg/pdf]", "Generic Log Info");
    add(0, "Ctrl+[jpg/pdf]", "No Depth Axis");
    add(0, "F8", "JPG & PDF");
    add(0, "F9", "JPG & Print");
    add(0, "Ctrl+A", "Advanced Options");
    add(0, "F11", "Cycle Control Tab");
    add(0, "F12", "Toggle Control Tab View");
    // A blank line at the end of the first list; it counts as a row like the others.
    add(0, "", "");
    // Outside colour mode 31 lines are added in all, so the window ends at 15 + 31 = 46 rows; in
    // colour mode 29 lines give 44.
    if (colorMode) {
        add(1, "F6", "Acq Field White");
        add(1, "F7", "Acq Field Black");
        add(1, "SpaceBar", "Emulation Pause/Record Toggle");
    } else {
        add(1, "F1", "Acq Reference Emitter");
        add(1, "F2", "Acq Background");
        add(1, "F3", "Acq Log");
        add(1, "F4", "Pause/Record Depth");
        add(1, "SpaceBar", "Emulation Pause/Record Toggle");
    }
    add(2, "Up/Dwn", "Scroll data, small increment");
    add(2, "Page Up/Dwn", "Scroll data, large increment");
    add(2, "Shft+Up/Dwn", "Scroll data and average");
    add(2, "Alt+Up/Dwn", "Scroll data one waveform per step");
    add(2, "Enter", "Send current to next callout (no overwrite)");
    add(2, "1-5", "Send current to callout 1-5 (will overwrite)");
    add(3, "Crtl+M", "Callout Max Dialog");
    add(3, "Crtl+R", "Callout Range Dialog");
    add(3, "Crtl+X", "Clear All Callouts and Text");
    add(4, "Dwn Arrow", "Zero Depth and Start Log");
    add(4, "Up Arrow", "End Log");
    add(4, "* (Asterix)", "Pause Depth");
}

// The at() check comes first, so a bad frame throws before anything has changed. After the 14
// lines of frame 0, the top of frame 1 has moved from 3 to 17. The row count stays one above the
// number of lines, because it starts at 1.
void ShortcutsLogic::AddShortcutBlock(int frame, const std::string& key, const std::string& action) {
    const auto f = static_cast<size_t>(frame);
    rows_.at(f) += 1;
    for (size_t i = f + 1; i < kFrames; ++i) tops_[i] += 1;
    windowRows_ += 1;
    text_[f] += line(key, action);
}

frmShortcuts::frmShortcuts(bool colorMode, QWidget* owner)
    // A close box and no minimise or maximise box.
    : QWidget(owner, display::kFixedToolWindow) {
    setObjectName("frmShortcuts");
    setWindowTitle(QStringLiteral("RYN Shortcut Keys"));
    // Closing destroys the window, so a plain pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    const QFont fixed = fixedPitchFont();
    for (int i = 0; i < ShortcutsLogic::kFrames; ++i) {
        auto* g = new QGroupBox(QString::fromLatin1(ShortcutsLogic::caption(i)), this);
        g->setObjectName(QString("fra(%1)").arg(i));
        auto* t = new QPlainTextEdit(g);
        t->setObjectName(QString("txt(%1)").arg(i));
        t->setReadOnly(true);
        t->setFrameShape(QFrame::NoFrame);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setLineWrapMode(QPlainTextEdit::NoWrap);
        t->setFont(fixed);
        t->document()->setDocumentMargin(0);
        // The key column is 16 characters wide; a stop at 17 puts each action one blank after it,
        // which works only with a fixed-pitch font.
        t->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(QLatin1Char(' ')) * 17);
        t->viewport()->setAutoFillBackground(false);
        t->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        fra_[static_cast<size_t>(i)] = g;
        txt_[static_cast<size_t>(i)] = t;
    }
    logic_.Form_Load(colorMode);
    for (int i = 0; i < ShortcutsLogic::kFrames; ++i) {
        QString text = QString::fromStdString(logic_.text(i));
        // The stored lines end in CR LF, while the text box needs one line break per row. The last
        // break is cut so that no empty line follows the list.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        txt_[static_cast<size_t>(i)]->setPlainText(text);
    }
    layOut();
}

void frmShortcuts::layOut() {
    // One list row is one line of the fixed font, plus the text box's own margins.
    const int row = QFontMetrics(txt_[0]->font()).lineSpacing();
    const int margin = 8;
    const int width = 520;
    for (int i = 0; i < ShortcutsLogic::kFrames; ++i) {
        // With a 15 pixel row, a frame whose top is row 17 starts at 8 + 17 * 15 = 263. The 4
        // pixels taken off its height leave a gap before the next frame.
        const int top = margin + logic_.frameTop(i) * row;
        const int height = logic_.frameHeight(i) * row;
        fra_[static_cast<size_t>(i)]->setGeometry(margin, top, width - 2 * margin, height - 4);
        txt_[static_cast<size_t>(i)]->setGeometry(8, row + 4, width - 2 * margin - 16, logic_.rows(i) * row + 4);
    }
    // The lists at their fixed places on a sheet of the design size, in a scroll area where the screen is
    // lower than the window (the Help lists are long at 200 %).
    display::scrollFixedLayout(this, QSize(width, logic_.windowRows() * row + 2 * margin));
    display::centreOnScreen(this);
}

}  // namespace app
