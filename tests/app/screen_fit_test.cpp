// Every window opens within the free area of its screen, whatever the screen's scale: the main
// window, File Utilities, the graph screen, the Log Browser, Shortcut Keys and a long message box
// on a laptop's screen at 125 % or 150 % (the "screens" runs of this program: RYN_TEST_SCREEN and
// QT_SCALE_FACTOR) as on a desktop's; and every control in them can be brought into view whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/main_menu.h"
#include "app/platform/qt_prompter.h"
#include "display/draw/plot_picture.h"
#include "display/windows/frm_wave.h"
#include "display/windows/window_fit.h"
#include "utilities/batch_pages.h"
#include "utilities/frm_file_utilities.h"

namespace {

QSize freeArea() { return QGuiApplication::primaryScreen()->availableGeometry().size(); }

// The window's client size with the room a frame takes, within the screen's free area.
void expectWithinScreen(const QWidget* w, const char* what) {
    const QSize free = freeArea();
    EXPECT_LE(w->width() + display::kFrameWidth, free.width()) << what;
    EXPECT_LE(w->height() + display::kFrameHeight, free.height()) << what;
}

// The window, frame and all, where it was put before its first showing.
void expectPlacedWithinScreen(const QWidget* w, const char* what) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(free.contains(QRect(w->pos(), w->size() + QSize(display::kFrameWidth, display::kFrameHeight))))
        << what << " at " << w->x() << "," << w->y();
}

// Whether the child lies whole inside the window's client area.
bool wholeInside(const QWidget* child, const QWidget* window) {
    const QRect r(child->mapTo(window, QPoint(0, 0)), child->size());
    return window->rect().contains(r);
}

// The control's rectangle in the window, clipped by every widget it lies in: the part of it that
// can be seen.
QRect seenPart(const QWidget* control, const QWidget* window) {
    const QRect whole(control->mapTo(window, QPoint(0, 0)), control->size());
    QRect seen = whole;
    for (const QWidget* p = control->parentWidget(); p != nullptr; p = p->parentWidget()) {
        seen &= p == window ? p->rect() : QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window) break;
    }
    return seen;
}

// Whether the control can be brought into view whole: each scroll area it lies in scrolled to it,
// innermost first, it lies whole inside every widget around it up to the window.
bool reachable(QWidget* control, QWidget* window) {
    for (QWidget* p = control->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area != nullptr && area->widget() != nullptr) {
            // The whole control (ensureWidgetVisible would take a text box's cursor only).
            const QRect r(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
            area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
        }
    QCoreApplication::processEvents();
    return seenPart(control, window) == QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// The controls an operator reads or uses in root: buttons, boxes, frames, captions and pictures.
std::vector<QWidget*> controlsIn(QWidget* root) {
    std::vector<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow() || w->objectName() == QLatin1String("sheet")) continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w) ||
            qobject_cast<QLabel*>(w) || qobject_cast<display::PlotPicture*>(w))
            out.push_back(w);
    }
    return out;
}

// The names of the controls of root that cannot be brought into view whole in window.
std::vector<std::string> unreachable(QWidget* root, QWidget* window) {
    std::vector<std::string> out;
    for (QWidget* c : controlsIn(root))
        if (!reachable(c, window)) {
            const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
            out.push_back(c->objectName().toStdString() + " (" + c->metaObject()->className() + ") at " +
                          std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
                          "x" + std::to_string(r.height()) + " in " + std::to_string(window->width()) + "x" +
                          std::to_string(window->height()));
        }
    return out;
}

QWidget* shownTopLevel(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String(name) && top->isVisible()) return top;
    return nullptr;
}

TEST(ScreenFit, MainWindowOpensAtItsSizeAsFarAsTheScreenLeavesRoom) {
    apptest::MainRig r;
    r.ryn.MyLoad(apptest::kExampleLog, false);
    r.settle();
    QWidget& w = r.ryn.window();
    expectWithinScreen(&w, "main window");
    expectPlacedWithinScreen(&w, "main window");
    const QSize room = freeArea() - QSize(display::kFrameWidth, display::kFrameHeight);
    EXPECT_EQ(w.size(), QSize(1024, 715).boundedTo(room));
    // What the window shows is inside it: the panel's Apply button and the depth log's window.
    auto* tabs = r.ryn.window().findChild<QTabWidget*>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(4);
    r.settle();
    QWidget* apply = r.ryn.window().findChild<QWidget*>("cmdRefresh");
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->isVisible());
    // The panel's page scrolls where the window is short.
    for (QWidget* p = apply->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(p)) {
            page->ensureWidgetVisible(apply, 0, 0);
            break;
        }
    r.settle();
    EXPECT_TRUE(wholeInside(apply, &w)) << "Apply";
    EXPECT_TRUE(wholeInside(&r.ryn.waveWindow(), &w)) << "waveform window";
}

// The command column on a low screen: the command window's controls and the waveform window's
// rows, the pressure and flow frame, the decay fit and the option buttons at the bottom included,
// each whole in view or brought there by the column's scroll bar; the plot no lower than its least.
TEST(ScreenFit, EveryRowOfTheCommandColumnCanBeReached) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"/F"}, {"/F", "/C"}, {"/F", "/H"}}) {
        const std::string mode = args.size() > 1 ? args[1] : "standard";
        SCOPED_TRACE(mode);
        apptest::MainRig r(args);
        r.ryn.MyLoad(apptest::kExampleLog, false);
        r.settle();
        QWidget& w = r.ryn.window();
        display::frmWave& wave = r.ryn.waveWindow();
        // The pressure and flow frame shown, and outside HD mode the decay fit's frame under it.
        wave.findChild<QWidget*>("fraPresFlow")->show();
        if (mode != "/H") wave.findChild<QWidget*>("fraFit")->show();
        r.settle();
        // The command window's controls in its shown width (those beyond it are the menu's).
        std::vector<std::string> command = unreachable(&r.ryn.commandWindow(), &w);
        std::erase_if(command, [&](const std::string& name) {
            QWidget* c = r.ryn.commandWindow().findChild<QWidget*>(QString::fromStdString(name.substr(0, name.find(' '))));
            return c != nullptr && c->mapTo(&r.ryn.commandWindow(), QPoint(0, 0)).x() >= display::frmWave::kWidth;
        });
        EXPECT_EQ(command, std::vector<std::string>{});
        EXPECT_EQ(unreachable(&wave, &w), std::vector<std::string>{});
        for (const char* name : {"cmdDtest", "cmdAdvanced", "Command1"}) {
            auto* c = wave.findChild<QWidget*>(name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_TRUE(c->isVisibleTo(&wave)) << name;
        }
        EXPECT_GE(wave.picWav().height(), 120);
        // The column's scroll bar lies beside the rows, not over them: no row is narrower in view.
        auto* rows = wave.findChild<QScrollArea*>("scrollRows");
        ASSERT_NE(rows, nullptr);
        EXPECT_FALSE(rows->horizontalScrollBar()->isVisible());
        EXPECT_EQ(rows->verticalScrollBar()->isVisible(), wave.height() < wave.leastHeight());
    }
}

TEST(ScreenFit, FileUtilitiesOpensWithinTheScreenAndScrollsToEveryControl) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    r.ryn.openers.open("frmFileUtilities", 0);
    r.settle();
    QWidget* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frmFileUtilities") && top->isVisible()) w = top;
    ASSERT_NE(w, nullptr);
    expectWithinScreen(w, "File Utilities");
    // The instructions frame at the bottom is reached by scrolling when the window is shorter.
    auto* scroll = w->findChild<QScrollArea*>("scrollContent");
    ASSERT_NE(scroll, nullptr);
    auto* help = w->findChild<QGroupBox*>("Frame10");
    ASSERT_NE(help, nullptr);
    scroll->ensureWidgetVisible(help, 0, 0);
    r.settle();
    const QRect shown(help->mapTo(scroll->viewport(), QPoint(0, 0)), help->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown.bottomLeft())) << "Instructions' bottom";
    // Where the screen has room, the window is its design size, with no scroll bar.
    if (freeArea().height() >= 800) {
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    }
}

TEST(ScreenFit, GraphScreenOpensWithinTheScreen) {
    apptest::MainRig r;
    r.ryn.MyLoad(apptest::kExampleLog, false);
    r.settle();
    r.ryn.menu().trigger("mnuWin_Graphs");
    r.settle();
    ASSERT_NE(r.ryn.graphs(), nullptr);
    app::frmGraphs* g = r.ryn.graphs();
    expectWithinScreen(g, "graph screen");
    expectPlacedWithinScreen(g, "graph screen");
    // The waveform whole under the read-outs, in view as the window opens where the screen is as
    // high as a laptop's at 125 %; every read-out and switch can be seen.
    QWidget* plot = &g->picWav();
    EXPECT_GE(plot->height(), 80);
    if (freeArea().height() >= 614) {
        EXPECT_EQ(seenPart(plot, g), QRect(plot->mapTo(g, QPoint(0, 0)), plot->size()));
    }
    // The depth scale runs a tenth past the logs by design; the rest is whole.
    std::vector<std::string> cut = unreachable(g, g);
    std::erase_if(cut, [](const std::string& name) { return name.starts_with("picScaleV "); });
    EXPECT_EQ(cut, std::vector<std::string>{});
    // The panel switches read as written, with no key letter marked.
    QAbstractButton* scatFluor = g->chkPlot(0);
    EXPECT_EQ(scatFluor->text().replace(QStringLiteral("&&"), QStringLiteral("&")), QStringLiteral("Scat & Fluor"));
    EXPECT_TRUE(QKeySequence::mnemonic(scatFluor->text()).isEmpty());
}

// The rows of a picture that hold ink: a pixel of another colour than the picture's commonest.
std::vector<bool> inkRows(const QImage& image, int fromColumn = 0, int toColumn = -1) {
    if (toColumn < 0) toColumn = image.width();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const QRgb back = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first;
    std::vector<bool> rows(static_cast<size_t>(image.height()), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, fromColumn); x < std::min(toColumn, image.width()); ++x)
            if (image.pixel(x, y) != back) rows[static_cast<size_t>(y)] = true;
    return rows;
}

int lastInkRow(const std::vector<bool>& rows) {
    for (int y = static_cast<int>(rows.size()) - 1; y >= 0; --y)
        if (rows[static_cast<size_t>(y)]) return y;
    return -1;
}

// The graph screen's waveform and its axis as they open on the screen: the axis's labels (its
// "0" at the bottom included) lie whole in its picture, and the waveform's foot, inside its own
// picture, stands on the axis's lowest tick.
TEST(ScreenFit, GraphWaveformAndItsAxisLieWhole) {
    apptest::MainRig r;
    r.ryn.MyLoad(apptest::kExampleLog, false);
    r.settle();
    r.ryn.menu().trigger("mnuWin_Graphs");
    r.settle();
    app::frmGraphs* g = r.ryn.graphs();
    ASSERT_NE(g, nullptr);
    auto* axisPicture = qobject_cast<display::PlotPicture*>(g->control("picScaleWav"));
    ASSERT_NE(axisPicture, nullptr);
    const QImage axis = axisPicture->canvas().image();
    const QImage wave = g->picWav().canvas().image();
    ASSERT_EQ(axis.height(), wave.height());
    const double ratio = axis.devicePixelRatio();
    // Nothing of the axis touches its picture's top or bottom edge.
    const std::vector<bool> axisRows = inkRows(axis);
    const int bottom = lastInkRow(axisRows);
    ASSERT_GE(bottom, 0);
    EXPECT_FALSE(axisRows.front()) << "a label cut at the top";
    EXPECT_LT(bottom, axis.height() - 1) << "a label cut at the bottom";
    // The lowest major tick: ink in the picture's last pixels left of its right edge, where the
    // labels (right-aligned a major tick's length further left) never reach.
    const int tickColumn = axis.width() - static_cast<int>(std::ceil(3 * ratio));
    const int tick = lastInkRow(inkRows(axis, tickColumn, axis.width() - 1));
    ASSERT_GE(tick, 0);
    // The waveform's foot: the lowest row of its ink, within a pixel of that tick and inside.
    const int foot = lastInkRow(inkRows(wave));
    ASSERT_GE(foot, 0);
    EXPECT_LT(foot, wave.height() - 1);
    EXPECT_LE(std::abs(foot - tick), static_cast<int>(std::ceil(1.5 * ratio))) << foot << " " << tick;
}

// A box with a list longer than the screen (a batch's pages not written): its text scrolls in a
// box that fits the screen, its OK button in view; every line can be brought into view.
TEST(ScreenFit, LongListScrollsInABoxThatFitsTheScreen) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    app::QtPrompter prompter(&r.ryn.window());
    const int lines = std::max(45, freeArea().height() / 12);
    std::string text = "These pages were not written:";
    for (int i = 1; i <= lines; ++i) text += "\r\nC:/Data/MW-" + std::to_string(i) + ".lif.raw.bin";
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen = true;
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(box->height() + display::kFrameHeight, free.height());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(seenPart(ok, box), QRect(ok->mapTo(box, QPoint(0, 0)), ok->size()));
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().endsWith(QString::fromStdString("MW-" + std::to_string(lines) + ".lif.raw.bin")));
        EXPECT_TRUE(reachable(label, box) || qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget()));
        ok->click();
    });
    prompter.info(text, "", core::MessageIcon::Exclamation);
    EXPECT_TRUE(seen);
    // A short one stays a plain box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->findChild<QScrollArea*>(), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    prompter.info("One page was not written.", "", core::MessageIcon::Exclamation);
}

// Whether the label is large enough for its text as its font lays it out: every line whole in the
// label's width, wrapped at its blanks where the label wraps, and every line in its height.
bool holdsItsText(const QLabel* l) {
    const QFontMetrics fm = l->fontMetrics();
    const QRect inner = l->contentsRect();
    const int flags = l->wordWrap() ? Qt::TextWordWrap : 0;
    const QRect needed = fm.boundingRect(QRect(0, 0, inner.width(), 1 << 24), flags, l->text());
    return needed.width() <= inner.width() && needed.height() <= inner.height();
}

// The batch's closing list after many pages could not be written to a folder gone read-only, their
// names longer than the box is wide: the box and its scroll bars lie within the screen, every page
// and its reason can be read (wrapped in the box or brought into view sideways).
TEST(ScreenFit, BatchClosingListShowsEveryReasonWithinTheScreen) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    app::QtPrompter prompter(&r.ryn.window());
    const std::string folder =
        "/media/operator/FIELD USB 64GB/Projects/2026 Lakeview Former Dry Cleaner/Day 3 - North Boundary/"
        "JPG pages of the day";
    const std::string reason = std::strerror(EROFS);
    utilities::BatchOutcome outcome;
    for (int i = 1; i <= 60; ++i)
        outcome.notWritten.emplace_back(folder + "/MW-" + std::to_string(i) + "_Dauto_Sauto.lif.jpg", reason);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen = true;
        expectWithinScreen(box, "closing list");
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().endsWith(QString::fromStdString("MW-60_Dauto_Sauto.lif.jpg: " + reason)));
        auto* scroll = box->findChild<QScrollArea*>("scrollText");
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->widget(), label);
        // The list's area, its scroll bars and OK whole in the box.
        std::vector<QWidget*> parts = {scroll->viewport(), box->button(QMessageBox::Ok)};
        for (QScrollBar* bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()})
            if (bar->isVisible()) parts.push_back(bar);
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        for (QWidget* part : parts)
            EXPECT_EQ(seenPart(part, box), QRect(part->mapTo(box, QPoint(0, 0)), part->size()))
                << part->metaObject()->className();
        // Every line whole in the text, and the text brought into view to its ends by the bars.
        EXPECT_TRUE(holdsItsText(label)) << label->width() << "x" << label->height();
        const QSize view = scroll->viewport()->size();
        EXPECT_GE(scroll->horizontalScrollBar()->maximum(), label->width() - view.width());
        EXPECT_GE(scroll->verticalScrollBar()->maximum(), label->height() - view.height());
        box->button(QMessageBox::Ok)->click();
    });
    prompter.info(utilities::BatchClosingMessage(outcome), "", core::MessageIcon::Exclamation);
    EXPECT_TRUE(seen);
}

// The Log Browser, Shortcut Keys and the FTP window open within the screen; their buttons, lists
// and frames can be reached.
TEST(ScreenFit, LogBrowserShortcutKeysAndFtpFitTheScreen) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    for (const char* name : {"frmLogStats", "frmShortcuts", "frmFTP"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(r.ryn.openers.open(name));
        r.settle();
        QWidget* w = shownTopLevel(name);
        ASSERT_NE(w, nullptr);
        expectWithinScreen(w, name);
        expectPlacedWithinScreen(w, name);
        EXPECT_EQ(unreachable(w, w), std::vector<std::string>{});
        w->close();
        r.settle();
    }
}

// Every tab of File Utilities shows its frames and captions whole: none is squeezed below the
// height its text needs, none runs out of the frame it lies in.
TEST(ScreenFit, FileUtilitiesTabsShowTheirFramesWhole) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    r.ryn.openers.open("frmFileUtilities", 0);
    r.settle();
    QWidget* w = shownTopLevel("frmFileUtilities");
    ASSERT_NE(w, nullptr);
    auto* tabs = w->findChild<QTabWidget*>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        r.settle();
        QWidget* page = tabs->widget(t);
        SCOPED_TRACE(tabs->tabText(t).toStdString());
        std::vector<std::string> cut;
        for (QWidget* c : controlsIn(page)) {
            // The controls the page's layouts place (a box set into a frame's caption has its own place).
            bool placed = false;
            for (QLayout* l : c->parentWidget()->findChildren<QLayout*>()) placed = placed || l->indexOf(c) >= 0;
            if (!placed || qobject_cast<display::PlotPicture*>(c)) continue;
            const auto* l = qobject_cast<QLabel*>(c);
            const int needed = l != nullptr && l->wordWrap() ? l->heightForWidth(l->width())
                                                             : c->minimumSizeHint().height();
            const bool inside = c->parentWidget()->rect().contains(c->geometry());
            if (c->height() < needed || !inside)
                cut.push_back(c->objectName().toStdString() + " \"" +
                              (l ? l->text().toStdString()
                                 : qobject_cast<QGroupBox*>(c) ? qobject_cast<QGroupBox*>(c)->title().toStdString()
                                 : qobject_cast<QAbstractButton*>(c) ? qobject_cast<QAbstractButton*>(c)->text().toStdString()
                                                                      : std::string()) +
                              "\" " + std::to_string(c->height()) + " of " + std::to_string(needed));
        }
        EXPECT_EQ(cut, std::vector<std::string>{});
    }
}

// File Utilities' Depth Total: the refusal depth's box sits in the blank of its frame's caption
// "Excluding Refusals  <         Ft", clear of the "<" and of the "F" as the style writes them (the
// caption's ink, looked at with the box away), and no lower than a line of the caption.
TEST(ScreenFit, DepthTotalRefusalBoxLeavesItsCaptionWhole) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    r.ryn.openers.open("frmFileUtilities", 3);
    r.settle();
    QWidget* w = shownTopLevel("frmFileUtilities");
    ASSERT_NE(w, nullptr);
    auto* frame = w->findChild<QGroupBox*>("Frame14");
    auto* box = w->findChild<QLineEdit*>("txtRefusalCutoff");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    box->hide();
    const QImage shot = frame->grab().toImage();
    box->show();
    const qreal ratio = shot.devicePixelRatio();
    // The caption's row: the lines of pixels the box spans; a column is ink where one of them is
    // far darker than the frame's background.
    const int background = qGray(frame->palette().color(QPalette::Window).rgb());
    const int top = static_cast<int>(box->y() * ratio);
    const int bottom = static_cast<int>((box->y() + box->height()) * ratio);
    std::vector<bool> ink(static_cast<size_t>(shot.width()), false);
    for (int x = 0; x < shot.width(); ++x)
        for (int y = std::max(0, top); y < std::min(shot.height(), bottom); ++y)
            if (background - qGray(shot.pixel(x, y)) > 96) ink[static_cast<size_t>(x)] = true;
    // The widest blank between the caption's first and last glyphs: the one between "<" and "Ft".
    const auto first = std::find(ink.begin(), ink.end(), true);
    ASSERT_NE(first, ink.end());
    int gapLeft = 0, gapRight = 0;
    for (int x = static_cast<int>(first - ink.begin()); x < shot.width();) {
        if (ink[static_cast<size_t>(x)]) {
            ++x;
            continue;
        }
        int end = x;
        while (end < shot.width() && !ink[static_cast<size_t>(end)]) ++end;
        if (end < shot.width() && end - x > gapRight - gapLeft) {
            gapLeft = x;
            gapRight = end;
        }
        x = end;
    }
    // In the caption's pixels: the box from its left edge up to (not including) its right edge.
    const double boxLeft = box->x() * ratio, boxRight = (box->x() + box->width()) * ratio;
    EXPECT_GE(boxLeft, gapLeft) << "over the \"<\"";
    EXPECT_LE(boxRight, gapRight) << "over the \"F\"";
    EXPECT_GE(box->height(), box->fontMetrics().height());
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()));
}

}  // namespace
