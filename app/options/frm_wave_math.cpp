/*
 * Builds the tool window for the waveform calculation options, as two columns of group boxes. Its
 * check boxes, text boxes and lists are tied to the settings store by name, and by index where
 * several share a name, through one StoreBinder; they have no handlers of their own here. The push
 * buttons call BaselineLogic instead. News about the baseline comes back through the
 * availableChanged hook, which leads to syncAvailable. The window keeps references to both logic
 * objects, so they must outlive it.
 */
#include "app/options/frm_wave_math.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/options/option_widgets.h"
#include "app/recording/baseline.h"
#include "core/settings.h"
#include "display/windows/store_binder.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"

namespace app {

// ---------------------------------------------------------------------------
// The window.

namespace {

using widgets::box;
using widgets::edit;

// Makes a list of whole numbers and binds it under its name in the store. The items go in before
// the bind call, so the binder meets a filled list.
QComboBox* combo(QWidget* parent, display::StoreBinder& binder, const char* name, const std::vector<std::int32_t>& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // Each number is stored twice, as the text shown and as the item's data, so it can be read
    // back without parsing the text.
    for (std::int32_t v : items) c->addItem(QString::number(v), v);
    c->setFixedWidth(70);
    binder.bind(c, name);
    return c;
}

// A note as tall as its lines at the width of a column.
QLabel* note(QWidget* parent, const QString& text) { return widgets::note(parent, text, 400); }

// The four-line summary of a correction frame.
QWidget* summary(QWidget* parent, const char* reBackground, const char* acquisition, const char* carries,
                 const char* travels) {
    auto* w = new QWidget(parent);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 4, 0, 0);
    g->setVerticalSpacing(1);
    // The four questions are fixed and only the answers differ between frames. The arguments must
    // follow this order, since all are plain strings and a swap would still compile.
    const std::pair<const char*, const char*> rows[4] = {{"Applies to RE/Background:", reBackground},
                                                         {"Applied during acquisition:", acquisition},
                                                         {"Carries over to next acquisition / file-open:", carries},
                                                         {"Settings travel with data file:", travels}};
    int r = 0;
    for (const auto& [q, a] : rows) {
        g->addWidget(new QLabel(QString::fromLatin1(q), w), r, 0);
        auto* answer = new QLabel(QString::fromLatin1(a), w);
        QFont f = answer->font();
        f.setBold(true);
        answer->setFont(f);
        // The row number goes up only here, after the question and its answer have both used it.
        g->addWidget(answer, r++, 1);
    }
    // Column 2 holds no widget. It takes up the spare width, so the answers stay close to their
    // questions.
    g->setColumnStretch(2, 1);
    return w;
}

}  // namespace

// Builds everything in one pass: the binder first, then the left column, the right column, and
// last the link to BaselineLogic. The binder works on the settings that WaveMathLogic holds, in
// the section kWaveMath.
frmWaveMath::frmWaveMath(WaveMathLogic& logic, BaselineLogic& baseline, QWidget* owner)
    : QWidget(owner, display::kFixedToolWindow),
      logic_(logic),
      baseline_(baseline),
      binder_(std::make_unique<display::StoreBinder>(logic.settings(), kWaveMath)) {
    setObjectName("frmWaveMath");
    setWindowTitle(QString::fromLatin1(kWaveMathCaption));
    display::StoreBinder& b = *binder_;

    // Groups appear from top to bottom in the order they are added to left and right; the number
    // is passed on as a width.
    auto [left, right] = widgets::twoColumns(this, 460);

    // Channels.
    auto* fraChannels = new QGroupBox(QStringLiteral("RE and Fill Color Calculation (admin only)"), this);
    fraChannels->setObjectName("fraChannels");
    {
        auto* g = new QGridLayout(fraChannels);
        static const char* const kChannels[4] = {"CH 1", "CH 2", "CH 3", "CH 4"};
        static const char* const kColours[4] = {"#3050ff", "#20a020", "#e02020", "#808080"};
        // The four boxes share the name chkChannel and differ only by index, 0 for CH 1 up to 3
        // for CH 4. Below each, in the same grid column, lies a thin strip in the colour of that
        // channel.
        for (int i = 0; i < 4; ++i) {
            g->addWidget(box(fraChannels, b, "chkChannel", QString::fromLatin1(kChannels[i]), i), 0, i);
            auto* line = new QFrame(fraChannels);
            line->setFixedHeight(4);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(QString::fromLatin1(kColours[i])));
            g->addWidget(line, 1, i);
        }
        // Each of these two labels spans two of the four channel columns, so they share one row
        // below the strips.
        g->addWidget(new QLabel(QStringLiteral("ZANTO = B,G,R,gy"), fraChannels), 2, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Dravlin = B,R,G,gy"), fraChannels), 2, 2, 1, 2);
        g->addWidget(note(fraChannels, QStringLiteral("* If DV and uncheck CH 1, no scatter correction")), 3, 0, 1, 4);
    }
    left->addWidget(fraChannels);

    // Interval averaging.
    auto* fraInterval = new QGroupBox(this);
    fraInterval->setObjectName("fraAvgInterval");
    {
        auto* g = new QGridLayout(fraInterval);
        // This group has no title; the first check box serves as its heading. The same goes for
        // the custom legend group further down.
        g->addWidget(box(fraInterval, b, "chkAvgInterval", QStringLiteral("Interval Average - Overlay")), 0, 0);
        g->addWidget(new QLabel(QStringLiteral("Interval"), fraInterval), 0, 1, Qt::AlignRight);
        g->addWidget(edit(fraInterval, b, "txtAvgInterval", 50), 0, 2);
        g->addWidget(box(fraInterval, b, "chkAvgOutput", QStringLiteral("Output Avg as text file")), 1, 0, 1, 3);
        g->addWidget(note(fraInterval, QStringLiteral("Waveforms and signal values are averaged between interval "
                                                      "yielding evenly spaced smoothed data.")),
                     2, 0, 1, 3);
    }
    left->addWidget(fraInterval);

    // Lifetime fitting.
    auto* fraLifetime = new QGroupBox(QStringLiteral("Lifetime Fitting of Waveforms"), this);
    fraLifetime->setObjectName("fraLifetime");
    {
        auto* v = new QVBoxLayout(fraLifetime);
        v->addWidget(box(fraLifetime, b, "chkLifetime", QStringLiteral("Lifetime Fitting of Waveforms")));
        v->addWidget(box(fraLifetime, b, "chkFit_NoDisplay",
                         QStringLiteral("Values in callout only, no visible change to waveform")));
        v->addWidget(box(fraLifetime, b, "chkClass",
                         QStringLiteral("View XY plot (if batch jpg, will automate XY jpg output)")));
        v->addWidget(box(fraLifetime, b, "chkREnorm",
                         QStringLiteral("Normalize RE ratios    ZN: 24,38,26,12%   DV: x,40,45,15%")));
        v->addWidget(note(fraLifetime, QStringLiteral("The lifetime of each channel is computed and the waveform is "
                                                      "separated into individual components. If there is significant "
                                                      "overlap of one channel into another, using fitting can alter "
                                                      "signal and coloring.")));
    }
    left->addWidget(fraLifetime);

    // Custom legend and units.
    auto* fraCustom = new QGroupBox(this);
    fraCustom->setObjectName("fraCustomLandU");
    {
        auto* g = new QGridLayout(fraCustom);
        // Qt takes a single & in a check box text as the mark of a shortcut key, so it is doubled
        // to show one.
        g->addWidget(box(fraCustom, b, "chkCustomLandU", QStringLiteral("Custom Legend && Units")), 0, 0, 1, 4);
        QCheckBox* units = box(fraCustom, b, "chkCustomUnits", QStringLiteral("Convert %RE to new units"));
        QCheckBox* legend = box(fraCustom, b, "chkCustomLegend", QStringLiteral("Replace 'Signal' legend"));
        // Both boxes are bound to the store but are not put in the grid. Without the explicit hide
        // they would appear with their parent, in its top left corner.
        units->hide();
        legend->hide();
        g->addWidget(new QLabel(QStringLiteral("Legend:"), fraCustom), 1, 0);
        // Index 0 holds the legend's text and index 1 its units, as the small labels in the next
        // row say.
        g->addWidget(edit(fraCustom, b, "txtCustomLegend", 80, 0), 1, 1);
        g->addWidget(edit(fraCustom, b, "txtCustomLegend", 60, 1), 1, 2);
        g->addWidget(new QLabel(QStringLiteral("text"), fraCustom), 2, 1);
        g->addWidget(new QLabel(QStringLiteral("units"), fraCustom), 2, 2);
        auto* eq = new QHBoxLayout;
        eq->addWidget(new QLabel(QStringLiteral("Equation:  y ="), fraCustom));
        // The index of a constant is not its power: 3 is the cubic term, 0 the square, 1 the
        // linear and 2 the intercept. For y = 2x + 5, boxes 3 and 0 hold 0, box 1 holds 2 and box
        // 2 holds 5. Since the store goes by index, the boxes may be moved on screen, but their
        // numbers must stay.
        static const std::pair<int, const char*> kTerms[4] = {{3, "x^3 +"}, {0, "x^2 +"}, {1, "x +"}, {2, ""}};
        for (const auto& [i, label] : kTerms) {
            QLineEdit* t = edit(fraCustom, b, "txtCustomUnit", 44, i);
            // Only the cubic and square terms get this tip: with both at 0, the linear term and
            // the intercept remain.
            if (i == 3 || i == 0) t->setToolTip(QStringLiteral("set to 0 to use a linear fit"));
            if (i == 2) t->setToolTip(QStringLiteral("ok to use a negative intercept"));
            eq->addWidget(t);
            // The intercept ends the equation and has an empty label, so no text follows its box.
            if (*label != '\0') eq->addWidget(new QLabel(QString::fromLatin1(label), fraCustom));
        }
        eq->addStretch();
        g->addLayout(eq, 3, 0, 1, 4);
        g->addWidget(note(fraCustom, QStringLiteral("Use: Set constants, check the Convert box, load data")), 4, 0, 1, 4);
        g->addWidget(note(fraCustom, QStringLiteral("This feature is auto-disabled when a log starts (data must be "
                                                    "taken in %RE) and must be re-enabled when log is done (must "
                                                    "also reload current data to apply formula).")),
                     5, 0, 1, 4);
        g->addWidget(summary(fraCustom, "No", "No", "No / Yes", "No"), 6, 0, 1, 4);
    }
    left->addWidget(fraCustom);
    // The stretch takes the height left over in the column, so the groups keep together at the
    // top.
    left->addStretch();

    // Processing and acquisition options.
    auto* fraMisc = new QGroupBox(QStringLiteral("Misc. (admin only)"), this);
    fraMisc->setObjectName("fraMisc");
    {
        auto* g = new QGridLayout(fraMisc);
        // r is the current grid row. It goes up with the last widget of a row, so rows holding
        // several widgets use plain r until then. A new option can be put in between without
        // renumbering the rest.
        int r = 0;
        // One tip shared by three of the boxes below: chkDVnoCorrect, chkDVnomin and
        // chkDravlinMinScatter.
        const QString oldData = QStringLiteral(
            "Appplies to pre Nov 2008 data. By default, old data loads without min scatter rules so that newly "
            "created jpgs match old jpgs.");
        // c is reused for one box after another, so a tip must be set before c is given the next
        // box.
        QCheckBox* c = box(fraMisc, b, "chkDVnoCorrect", QStringLiteral("Turn OFF Correction regardless of acquisition date"));
        c->setToolTip(oldData);
        g->addWidget(c, r++, 0, 1, 4);
        c = box(fraMisc, b, "chkDVnomin", QStringLiteral("Turn OFF Scatter Min regardless of acquisition date"));
        c->setToolTip(oldData);
        g->addWidget(c, r++, 0, 1, 4);
        c = box(fraMisc, b, "chkForceBackground", QStringLiteral("Force Background Correction on old DV data (pre 2014-07)"));
        c->setToolTip(QStringLiteral("Piror to version 2.1.3, there was no background correction of scatter"));
        g->addWidget(c, r++, 0, 1, 4);
        c = box(fraMisc, b, "chkDravlinMinScatter", QStringLiteral("Force Scatter Min (floor 10) on old DV data (pre 2008-11)"));
        c->setToolTip(oldData);
        g->addWidget(c, r++, 0, 1, 4);
        c = box(fraMisc, b, "chkDVred", QStringLiteral("DV - limit width of red channel and do not do R=R*0.75"));
        c->setToolTip(QStringLiteral("Limits impact of red channel noise in signal calculation"));
        g->addWidget(c, r++, 0, 1, 4);
        c = box(fraMisc, b, "chkReRules", QStringLiteral("Disable RE rules (min area, threshold)"));
        c->setToolTip(QStringLiteral("Use /RE to have this enabled at boot"));
        // Check box, label and threshold box stand in one row: the box spans columns 0 and 1, the
        // label is in 2 and the threshold in 3, where r moves on.
        g->addWidget(c, r, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Pk Cutoff Threshold"), fraMisc), r, 2, Qt::AlignRight);
        QLineEdit* threshold = edit(fraMisc, b, "txtREThreshold", 50);
        threshold->setToolTip(QStringLiteral("Default is 0.04"));
        g->addWidget(threshold, r++, 3);
        g->addWidget(box(fraMisc, b, "chkColor_Old", QStringLiteral("Enable old-school waveform coloring")), r++, 0, 1, 4);
        g->addWidget(box(fraMisc, b, "chkUnlockScope", QStringLiteral("Unlock scope during acquisition")), r++, 0, 1, 4);
        c = box(fraMisc, b, "chkAverage", QStringLiteral("Custom oscillioscope averaging"));
        c->setToolTip(QStringLiteral("Use /S### to have this enabled at boot"));
        g->addWidget(c, r, 0, 1, 2);
        // The check box and the list beside it are separate stored controls; nothing here disables
        // the list while the box is clear.
        g->addWidget(combo(fraMisc, b, "cboAverage", averageItems()), r++, 2);
        c = box(fraMisc, b, "chkYScale", QStringLiteral("Custom oscillioscope y-scale min"));
        c->setToolTip(QStringLiteral("Use /Y### to have this enabled at boot (defaults ZANTO=5, Dravlin=10)"));
        g->addWidget(c, r, 0, 1, 2);
        // This list and cboREy below are both filled from scaleItems(), so a change to those
        // values reaches both.
        g->addWidget(combo(fraMisc, b, "cboYScale", scaleItems()), r, 2);
        g->addWidget(new QLabel(QStringLiteral("mV"), fraMisc), r++, 3);
        c = box(fraMisc, b, "chkREy", QStringLiteral("Custom RE y-scale"));
        c->setToolTip(QStringLiteral("Use /RE### to have this enabled at boot (defaults ZANTO=50, Dravlin=20)"));
        g->addWidget(c, r, 0, 1, 2);
        g->addWidget(combo(fraMisc, b, "cboREy", scaleItems()), r, 2);
        g->addWidget(new QLabel(QStringLiteral("mV"), fraMisc), r++, 3);
        g->setColumnStretch(1, 1);
    }
    right->addWidget(fraMisc);

    // Baseline correction.
    auto* fraBaseline = new QGroupBox(QStringLiteral("Baseline Correction"), this);
    fraBaseline->setObjectName("fraBaseline");
    {
        auto* v = new QVBoxLayout(fraBaseline);
        v->addWidget(box(fraBaseline, b, "chkBaseline", QStringLiteral("Baseline Correction (must Store BC first)")));
        auto* buttons = new QHBoxLayout;
        static const char* const kCaptions[5] = {"Plot BC", "Store BC", "Load BC", "Batch Util.", "Clear BC"};
        static const char* const kTips[5] = {"Plot baseline in waveform window", "Store current waveform as the baseline",
                                             "Load a baseline from a different file",
                                             "Store/clear the curent baseline to a number of files",
                                             "Store/clear the curent baseline to a number of files"};
        // The index ties four things together: caption, tip, object name and the number given to
        // cmdBaseline_Click. syncAvailable also counts on index 0 being "Plot BC", so the order
        // must not change in one place alone.
        for (int i = 0; i < 5; ++i) {
            auto* p = new QPushButton(QString::fromLatin1(kCaptions[i]), fraBaseline);
            p->setObjectName(QStringLiteral("cmdBaseline(%1)").arg(i));
            p->setToolTip(QString::fromLatin1(kTips[i]));
            p->setAutoDefault(false);
            // i is captured by value, because the loop variable is gone by the time a button is
            // clicked.
            connect(p, &QPushButton::clicked, this, [this, i] {
                baseline_.cmdBaseline_Click(i);
                // A click may store, load or clear a baseline, so the enabled states are read
                // again right after it.
                syncAvailable();
            });
            cmdBaseline_[static_cast<size_t>(i)] = p;
            buttons->addWidget(p);
        }
        v->addLayout(buttons);
        v->addWidget(note(fraBaseline, QStringLiteral("A straightforward subtraction of the Baseline from all waveforms "
                                                      "in the data set.")));
        v->addWidget(note(fraBaseline, QStringLiteral(
                                           "Use: Select a range from the data set and hit the Store button (program "
                                           "assumes you wish to Enable if you hit the Store button). Or, Load another "
                                           "data files Baseline. From then on, all data acquired will use and Store "
                                           "that Baseline.")));
        v->addWidget(note(fraBaseline, QStringLiteral("When a Baseline is Stored or the Enable check box is changed, "
                                                      "the data file will be reloaded. This means any unsaved callouts "
                                                      "will be cleared.")));
        v->addWidget(summary(fraBaseline, "Yes", "Yes", "Yes / No", "Yes"));
    }
    right->addWidget(fraBaseline);

    // Valley-only summing.
    auto* fraValley = new QGroupBox(QStringLiteral("Valley Only Summing"), this);
    fraValley->setObjectName("fraValley");
    {
        auto* g = new QGridLayout(fraValley);
        // The tip says that this box also toggles the RE rules; no code here links it to
        // chkReRules, so that link has to be looked for outside this window.
        QCheckBox* c = box(fraValley, b, "chkValley", QStringLiteral("Valley Only Summing (admin only)"));
        c->setToolTip(QStringLiteral("Also toggles RE rules"));
        g->addWidget(c, 0, 0);
        g->addWidget(new QLabel(QStringLiteral("Data Points"), fraValley), 0, 1, Qt::AlignRight);
        g->addWidget(edit(fraValley, b, "txtValley", 50), 0, 2);
        g->addWidget(note(fraValley, QStringLiteral(
                                         "Instead of using the entire channels range, only X number of data points to "
                                         "the Left of that channels max index are used to determine the area. For the "
                                         "fourth channel (Red), a pseudo max index is determined based on the width of "
                                         "the previous three channels (this keeps the Valley Only waveforms from being "
                                         "dominantly Red).")),
                     1, 0, 1, 3);
        g->addWidget(summary(fraValley, "Yes", "Yes", "Yes / Yes", "No"), 2, 0, 1, 3);
        g->setColumnStretch(0, 1);
    }
    right->addWidget(fraValley);

    cmdRefresh_ = new QPushButton(QStringLiteral("Reload Data"), this);
    cmdRefresh_->setObjectName("cmdRefresh");
    cmdRefresh_->setAutoDefault(false);
    // Unlike the baseline buttons, this one is not followed by a syncAvailable call; a change of
    // the baseline reaches the window through the hook set below.
    connect(cmdRefresh_, &QPushButton::clicked, this, [this] { baseline_.cmdRefresh_Click(); });
    right->addWidget(cmdRefresh_);
    right->addStretch();

    // "Plot BC" and the correction box follow whether the loaded log has a baseline.
    auto previous = baseline_.hooks().availableChanged;
    // The earlier handler runs first, then this window is brought up to date. The hook belongs to
    // BaselineLogic and stays set when the window is destroyed; the QPointer is then null, so only
    // the earlier handler still runs. A plain this would be left dangling.
    baseline_.hooks().availableChanged = [self = QPointer<frmWaveMath>(this), previous](bool on) {
        if (previous) previous(on);
        if (self) self->syncAvailable();
    };
    // Sets the first state, as the hook reports only later changes. It has to come after the
    // baseline buttons and chkBaseline have been made, because syncAvailable uses them.
    syncAvailable();
    // The design size, 15765 x 9045 twips.
    display::fitToScreen(this, QSize(15765 / 15, 9045 / 15));
}

// Kept in this file, where the full type of StoreBinder is known, so that the binder can be
// deleted.
frmWaveMath::~frmWaveMath() = default;

// Finds a box by its stored name and index. The result is null when the binder has no such widget
// or when it is not a check box, so callers must test it.
QCheckBox* frmWaveMath::check(const std::string& name, int index) const {
    return qobject_cast<QCheckBox*>(binder_->widget(name, index));
}

// The same lookup for lists, which are bound here without an index; a name that belongs to another
// kind of widget gives null.
QComboBox* frmWaveMath::list(const std::string& name) const {
    return qobject_cast<QComboBox*>(binder_->widget(name));
}

// Asks BaselineLogic for the present state and does not rely on the value passed to the hook, so
// it can be called at any time once the buttons exist. Disabling chkBaseline only greys it out;
// its check mark stays as it was.
void frmWaveMath::syncAvailable() {
    const bool on = baseline_.available();
    cmdBaseline_[0]->setEnabled(on);
    if (QCheckBox* c = check("chkBaseline")) c->setEnabled(on);
}

// The close is refused and the window only hidden, so its widgets, their bindings and the hook
// stay in use and it can be shown again without being rebuilt.
void frmWaveMath::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

}  // namespace app
