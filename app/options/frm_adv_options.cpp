/*
 * Keeps the advanced options: it declares them with their defaults, maintains the values that
 * depend on other options, and shows them in a tool window. The settings store is the shared
 * state. The window's controls are bound to it, and AdvOptionsLogic subscribes to it, so its
 * handlers react to a stored change whether it came from a control or from code. They write
 * derived values to the store or to the logic's own fields, and the window refreshes from those
 * fields through the changed callback. The logic must exist before the window and outlive it.
 */
#include "app/options/frm_adv_options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/options/option_widgets.h"
#include "core/ascii_text.h"
#include "core/control_declarer.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "display/windows/store_binder.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"

namespace app {

// Declares each option with its starting value. A control built further down uses the same name,
// and cmdDefault_Click repeats many of these values, so a changed default has to be changed there
// too.
void declareAdvOptionsControls(core::Settings& s) {
    core::ControlDeclarer d(s, kAdvOptions);
    // Output size and page.
    d.options("optPrintSize", 2, 0);
    d.options("optOrientation", 2, 0);
    // Index 0 is the top and bottom margin, index 1 the left and right one.
    d.array("txtPrinterMargin", {"0.6", "0.6"});
    d.one("txtQuality", "8");
    // Log page output.
    d.one("chkShowLog", "1");
    d.one("chkPDFview", "0");
    d.one("chkPrint_Black", "0");
    d.one("chkBare_Scale", "1");
    d.one("chkDraft", "0");
    d.one("txtWatermark", "DRAFT");
    d.one("chkDepthScale_Hide", "0");
    d.one("chkGrid", "1");
    d.one("chkReferenceLineRE", "0");
    d.one("txtReferenceLineRE", "20");
    d.one("chkReferenceLineDepth", "0");
    d.one("txtReferenceLineDepth", "10");
    d.one("chkDepth_ClipMIN", "0");
    d.one("txtDepth_ClipMIN_Value", "5");
    d.one("chkDepth_Clip", "0");
    d.one("txtDepth_Clip_Value", "40");
    d.one("chkHideInfo", "0");
    // Five choices, 0 to 4, matching the five depth label buttons in the window.
    d.options("optDepth_Secondary", 5, 0);
    // Data handling on load.
    d.one("chkFlow", "0");
    d.one("chkBaselineCorrect", "0");
    d.one("chkSignal_Clip", "0");
    d.one("txtSignal_Clip_Value", "100");
    d.one("chkDepthOffset", "0");
    d.one("txtDepthOffset", "-1");
    d.one("chk2nd_Plot_Scat", "1");
    d.one("chk2nd_Plot_Fluor", "1");
    d.one("chkScatterFill", "0");
    // Secondary columns.
    d.one("chk2nd_Plot_Rate", "1");
    d.one("chk2nd_Plot_Blow", "1");
    d.one("chk2nd_Plot_Cond", "1");
    d.one("chkReferenceLineCond", "0");
    d.one("txtReferenceLineCond", "200");
    // Miscellaneous.
    d.one("chkCalloutToClip", "0");
    d.one("chkReplay", "0");
    d.one("txtDelayTime", "50");
    // These four flags have check boxes in the window too, but hidden ones. Loop follows
    // chkReplay; see chkReplay_Click.
    d.one("chkReplay_Loop", "0");
    d.one("chkReplay_Pause", "0");
    d.one("chkReplay_Cancel", "0");
    d.one("chkReplay_InProgress", "0");
}

// ---------------------------------------------------------------------------

AdvOptionsLogic::AdvOptionsLogic(core::Settings& settings, core::Prompter& prompter)
    : settings_(settings), prompter_(prompter) {
    // The options are declared before the subscription, so the handlers do not run for the
    // declarations and find every option present when they do run.
    declareAdvOptionsControls(settings_);
    // The index and the new value are ignored because the handlers read what they need from the
    // store again.
    listener_ = settings_.subscribe([this](const std::string& section, const std::string& name, int /*index*/,
                                           const std::string& /*value*/) { onStoreChange(section, name); });
    // Fills lblQuality from the stored quality now, since no change has been reported yet that
    // would do it.
    txtQuality_Change();
}

// The subscribed function holds a pointer to this object, so it must be removed before the object
// goes.
AdvOptionsLogic::~AdvOptionsLogic() { settings_.unsubscribe(listener_); }

// The callback is optional: with no window attached, the logic works on without it.
void AdvOptionsLogic::notify() {
    if (changed) changed();
}

// Section and name are lowered before comparing, so the literals here must be in lower case or
// they would never match. The handlers write only to options that are not listed here, so their
// own writes do not set off another handler.
void AdvOptionsLogic::onStoreChange(const std::string& section, const std::string& name) {
    if (core::asciiLower(section) != "advoptions") return;
    const std::string n = core::asciiLower(name);
    if (n == "chkreplay") chkReplay_Click();
    else if (n == "chk2nd_plot_rate") chk2nd_Plot_Rate_Click();
    else if (n == "txtquality") txtQuality_Change();
}

// Works only on its arguments. Pause and Cancel are cleared first, then the replay is unloaded if
// a function was given. Loop is written last, so it ends equal to chkReplay whatever the unloading
// did to it.
void AdvOptionsLogic::Replay_End(core::Settings& settings, const std::function<void()>& unloadReplay) {
    settings.setCheckState(kAdvOptions, "chkReplay_Pause", 0);
    settings.setCheckState(kAdvOptions, "chkReplay_Cancel", 0);
    if (unloadReplay) unloadReplay();
    settings.setCheckState(kAdvOptions, "chkReplay_Loop", settings.checkState(kAdvOptions, "chkReplay"));
}

// Loop copies chkReplay: ticking the box sets it to 1 and clearing the box sets it to 0.
void AdvOptionsLogic::chkReplay_Click() {
    settings_.setCheckState(kAdvOptions, "chkReplay_Loop", settings_.checkState(kAdvOptions, "chkReplay"));
}

// Ties the hammer rate column to the rate column. With Blow at 1, clearing Rate stores 1 in
// savedBlow, sets Blow to 0 and disables it; ticking Rate again enables Blow and puts the 1 back.
void AdvOptionsLogic::chk2nd_Plot_Rate_Click() {
    if (settings_.checkState(kAdvOptions, "chk2nd_Plot_Rate") == 1) {
        blowEnabled = true;
        settings_.setCheckState(kAdvOptions, "chk2nd_Plot_Blow", savedBlow);
    } else {
        // The state has to be saved before the next line overwrites it with 0.
        savedBlow = static_cast<std::int16_t>(settings_.checkState(kAdvOptions, "chk2nd_Plot_Blow"));
        settings_.setCheckState(kAdvOptions, "chk2nd_Plot_Blow", 0);
        blowEnabled = false;
    }
    // Lets the window enable or disable its hammer rate box to match blowEnabled.
    notify();
}

// Rounds the number in the text, limits it to 1 to 10 and uses it less one as the table index. "8"
// gives index 7, so 250; "12" is limited to 10 and gives 630; "0" is raised to 1 and gives 100.
int AdvOptionsLogic::QualityEstimateKB(const std::string& quality) {
    static constexpr std::array<int, 10> kKB = {100, 125, 145, 160, 175, 190, 215, 250, 320, 630};
    // In the default rounding mode nearbyint sends halves to the even neighbour, so "8.5" counts
    // as 8 and "7.5" as 8 too.
    const double q = std::clamp(std::nearbyint(core::leadingNumber(quality)), 1.0, 10.0);
    // clamp lets a NaN through, and converting that to int would be undefined, so it is caught
    // first and takes the lowest entry.
    return kKB[static_cast<size_t>(std::isnan(q) ? 0 : static_cast<int>(q) - 1)];
}

// Keeps the text in lblQuality, where the window picks it up in sync(). The default quality of 8
// reads "Roughly 250 kB".
void AdvOptionsLogic::txtQuality_Change() {
    lblQuality = "Roughly " + std::to_string(QualityEstimateKB(settings_.text(kAdvOptions, "txtQuality"))) + " kB";
    notify();
}

// Returns false and changes nothing when the user cancels. Otherwise it writes through the store,
// so the handlers above keep the dependent values in step.
bool AdvOptionsLogic::cmdDefault_Click() {
    if (!prompter_.okCancel(kDefaultQuestion)) return false;
    auto check = [this](const char* name, int v) { settings_.setCheckState(kAdvOptions, name, v); };
    // Index -1 stands for an option without an index; only the two margins below pass a real one.
    auto text = [this](const char* name, const char* v, int index = -1) {
        settings_.setText(kAdvOptions, name, index, v);
    };
    check("chkShowLog", 1);
    check("chkPDFview", 0);
    check("chkBare_Scale", 1);
    check("chkPrint_Black", 0);
    check("chkReferenceLineRE", 0);
    check("chkReferenceLineDepth", 0);
    text("txtReferenceLineRE", "20");
    text("txtReferenceLineDepth", "10");
    settings_.select(kAdvOptions, "optDepth_Secondary", 0);
    check("chkHideInfo", 0);
    check("chkDepth_ClipMIN", 0);
    text("txtDepth_ClipMIN_Value", "5");
    check("chkSignal_Clip", 0);
    text("txtDepth_Clip_Value", "40");
    check("chkBaselineCorrect", 0);
    check("chk2nd_Plot_Cond", 1);
    check("chkReferenceLineCond", 0);
    text("txtReferenceLineCond", "200");
    // Rate must come before Blow. When Rate goes from 0 to 1 its handler puts savedBlow into Blow,
    // which may be 0, and the next line then sets the 1 that is wanted. In the other order the
    // handler could undo it.
    check("chk2nd_Plot_Rate", 1);
    check("chk2nd_Plot_Blow", 1);
    check("chk2nd_Plot_Scat", 1);
    check("chk2nd_Plot_Fluor", 1);
    check("chkScatterFill", 0);
    check("chkDepthOffset", 0);
    check("chkDepthScale_Hide", 0);
    text("txtDepthOffset", "-1");
    check("chkGrid", 1);
    check("chkFlow", 0);
    check("chkDraft", 0);
    settings_.select(kAdvOptions, "optOrientation", 0);
    settings_.select(kAdvOptions, "optPrintSize", 0);
    text("txtPrinterMargin", "0.6", 0);
    text("txtPrinterMargin", "0.6", 1);
    text("txtQuality", "8");
    // Clearing chkReplay clears chkReplay_Loop as well, through chkReplay_Click.
    check("chkReplay", 0);
    text("txtDelayTime", "50");
    text("txtWatermark", "DRAFT");
    return true;
}

// Does nothing until showGeneric is set.
void AdvOptionsLogic::cmdGeneric_Click() {
    if (showGeneric) showGeneric();
}

// ---------------------------------------------------------------------------
// The window.

namespace {

using widgets::box;
using widgets::edit;

// A stored check box with a tool tip.
QCheckBox* box(QWidget* parent, display::StoreBinder& binder, const char* name, const QString& caption, const QString& tip) {
    // The call is qualified to reach the shared helper, which creates and binds the box; this
    // overload differs by the extra tip argument.
    QCheckBox* b = widgets::box(parent, binder, name, caption);
    b->setToolTip(tip);
    return b;
}

// The index serves three ends: it is the button's id in the group, part of its object name and the
// index it is bound under. It must therefore match the option's position as declared.
QRadioButton* option(QWidget* parent, display::StoreBinder& binder, QButtonGroup* group, const char* name, int index,
                     const QString& caption) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(widgets::controlName(name, index));
    group->addButton(o, index);
    binder.bind(o, name, index);
    return o;
}

// A note as tall as its lines at the width of a column.
QLabel* note(QWidget* parent, const QString& text) { return widgets::note(parent, text, 360); }

QLabel* small(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    // Scales the inherited font, so the small text follows the size of the application's font.
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    return l;
}

}  // namespace

// The window keeps a reference to the logic and does not own it. The binder is made before any
// control, because the helpers bind each control as they create it.
frmAdvOptions::frmAdvOptions(AdvOptionsLogic& logic, QWidget* owner)
    : QWidget(owner, display::kFixedToolWindow),
      logic_(logic),
      binder_(std::make_unique<display::StoreBinder>(logic.settings(), kAdvOptions)) {
    setObjectName("frmAdvOptions");
    setWindowTitle(QString::fromLatin1(kAdvOptionsCaption));
    display::StoreBinder& b = *binder_;

    auto [left, right] = widgets::twoColumns(this, 440);

    // Output size: page size, orientation, margins and the quality estimate.
    auto* fraOutput = new QGroupBox(QStringLiteral("Output Size"), this);
    fraOutput->setObjectName("fraOutputSize");
    fraOutput->setAutoFillBackground(true);
    {
        auto* g = new QGridLayout(fraOutput);
        // Each set of radio buttons gets its own group, so choosing a page size leaves the
        // orientation alone.
        auto* size = new QButtonGroup(fraOutput);
        g->addWidget(option(fraOutput, b, size, "optPrintSize", 0, QStringLiteral("8.5 x 11 in")), 0, 0);
        QRadioButton* large = option(fraOutput, b, size, "optPrintSize", 1, QStringLiteral("11  x 17 in"));
        large->setToolTip(QStringLiteral("jpg or pdf only, no printer support"));
        g->addWidget(large, 1, 0);

        auto* fraOrientation = new QGroupBox(QStringLiteral("Orientation"), fraOutput);
        fraOrientation->setObjectName("fraOrientation");
        auto* o = new QVBoxLayout(fraOrientation);
        auto* orientation = new QButtonGroup(fraOrientation);
        o->addWidget(option(fraOrientation, b, orientation, "optOrientation", 0, QStringLiteral("Portrait")));
        o->addWidget(option(fraOrientation, b, orientation, "optOrientation", 1, QStringLiteral("Landscape")));
        g->addWidget(fraOrientation, 0, 1, 2, 1);

        auto* fraMargins = new QGroupBox(QStringLiteral("Print Margins"), fraOutput);
        fraMargins->setObjectName("fraMargins");
        auto* m = new QGridLayout(fraMargins);
        // The last argument is the index in the margin array: 0 here for top and bottom, 1 below
        // for left and right.
        m->addWidget(edit(fraMargins, b, "txtPrinterMargin", 44, 0), 0, 0);
        m->addWidget(new QLabel(QStringLiteral("Top / Bottom"), fraMargins), 0, 1);
        m->addWidget(edit(fraMargins, b, "txtPrinterMargin", 44, 1), 1, 0);
        m->addWidget(new QLabel(QStringLiteral("Left / Right"), fraMargins), 1, 1);
        m->addWidget(small(fraMargins, QStringLiteral("Default = 0.6 each")), 2, 0, 1, 2);
        m->addWidget(note(fraMargins, QStringLiteral("Note [3]: Try different printer settings (such as scale to fit, "
                                                     "if available) before adjusting margins.")),
                     3, 0, 1, 2);
        g->addWidget(fraMargins, 2, 0, 1, 2);

        auto* fraQuality = new QGroupBox(QStringLiteral("Quality"), fraOutput);
        fraQuality->setObjectName("fraQuality");
        auto* q = new QGridLayout(fraQuality);
        q->addWidget(new QLabel(QStringLiteral("JPG / PDF quality"), fraQuality), 0, 0);
        q->addWidget(edit(fraQuality, b, "txtQuality", 44), 0, 1);
        q->addWidget(small(fraQuality, QStringLiteral("1-10   Default = 8")), 1, 0, 1, 2);
        q->addWidget(new QLabel(QStringLiteral("One log filesize:"), fraQuality), 2, 0);
        // Created empty; sync() fills in the estimate at the end of the constructor and after each
        // notification.
        lblQuality_ = new QLabel(fraQuality);
        lblQuality_->setObjectName("lblQuality");
        q->addWidget(lblQuality_, 2, 1);
        g->addWidget(fraQuality, 3, 0, 1, 2);
    }
    left->addWidget(fraOutput);

    // Log page output.
    auto* fraLog = new QGroupBox(QStringLiteral("Log Ouput"), this);
    fraLog->setObjectName("fraLogOutput");
    fraLog->setAutoFillBackground(true);
    {
        auto* g = new QGridLayout(fraLog);
        // r is the next free grid row. An r++ ends the row, while a plain r leaves it open for
        // another control beside the first, as with the watermark box and its text.
        int r = 0;
        g->addWidget(box(fraLog, b, "chkShowLog", QStringLiteral("Show log form after creating JPG/PDF/print")), r++, 0, 1, 4);
        g->addWidget(box(fraLog, b, "chkPDFview", QStringLiteral("Open PDF after creation")), r++, 0, 1, 4);
        g->addWidget(box(fraLog, b, "chkPrint_Black", QStringLiteral("Black background"),
                         QStringLiteral("You will need a logo_zanto_inverse.bmp file")),
                     r++, 0, 1, 4);
        g->addWidget(box(fraLog, b, "chkBare_Scale", QStringLiteral("Include scale/header on 'Bare main plot'")), r++, 0, 1, 4);
        g->addWidget(box(fraLog, b, "chkDraft", QStringLiteral("Watermark:")), r, 0, 1, 2);
        g->addWidget(edit(fraLog, b, "txtWatermark", 90), r++, 2, 1, 2);
        g->addWidget(box(fraLog, b, "chkDepthScale_Hide", QStringLiteral("Hide depth scale (useful for emulations)"),
                         QStringLiteral("Shortcut: Ctrl+Click JPG/PDF/Print")),
                     r++, 0, 1, 4);
        g->addWidget(box(fraLog, b, "chkGrid", QStringLiteral("Grid lines")), r++, 0, 1, 4);

        auto* fraReference = new QGroupBox(fraLog);
        // showLifFrames looks this frame up by its object name, so the two have to agree.
        fraReference->setObjectName("fraReferenceLine");
        auto* f = new QGridLayout(fraReference);
        f->addWidget(box(fraReference, b, "chkReferenceLineRE", QStringLiteral("Display RE reference line"),
                         QStringLiteral("A vertical line at the specified RE level")),
                     0, 0);
        f->addWidget(new QLabel(QStringLiteral("Level"), fraReference), 0, 1, Qt::AlignRight);
        f->addWidget(edit(fraReference, b, "txtReferenceLineRE", 44), 0, 2);
        f->addWidget(new QLabel(QStringLiteral("%RE"), fraReference), 0, 3);
        f->addWidget(box(fraReference, b, "chkReferenceLineDepth", QStringLiteral("Display water table reference line")),
                     1, 0);
        f->addWidget(new QLabel(QStringLiteral("Depth"), fraReference), 1, 1, Qt::AlignRight);
        f->addWidget(edit(fraReference, b, "txtReferenceLineDepth", 44), 1, 2);
        f->setColumnStretch(0, 1);
        g->addWidget(fraReference, r++, 0, 1, 4);

        auto* fraHide = new QGroupBox(QStringLiteral("Hide Data"), fraLog);
        fraHide->setObjectName("fraHideData");
        auto* h = new QGridLayout(fraHide);
        h->addWidget(box(fraHide, b, "chkDepth_ClipMIN", QStringLiteral("Hide data above Min depth")), 0, 0);
        h->addWidget(edit(fraHide, b, "txtDepth_ClipMIN_Value", 44), 0, 1);
        h->addWidget(box(fraHide, b, "chkDepth_Clip", QStringLiteral("Hide data below Max depth")), 1, 0);
        h->addWidget(edit(fraHide, b, "txtDepth_Clip_Value", 44), 1, 1);
        h->addWidget(note(fraHide, QStringLiteral("Note [4]: Regardless of scale setting, no data will plot past this "
                                                  "depth. This does not permanently alter the data; it just changes "
                                                  "how much data is plotted. Useful if you forget to hit 'End' when "
                                                  "finished probing and start pulling rods up.")),
                     2, 0, 1, 2);
        h->setColumnStretch(0, 1);
        g->addWidget(fraHide, r++, 0, 1, 4);

        g->addWidget(box(fraLog, b, "chkHideInfo", QStringLiteral("Create log without client info"),
                         QStringLiteral("Enable here OR hold shift when you click the jpg/print button")),
                     r, 0, 1, 2);
        auto* cmdGeneric = new QPushButton(QStringLiteral("Edit Generic Info"), fraLog);
        cmdGeneric->setObjectName("cmdGeneric");
        cmdGeneric->setAutoDefault(false);
        // The click goes through the logic, which looks at showGeneric only then, so that callback
        // may be set after the window is built.
        connect(cmdGeneric, &QPushButton::clicked, this, [this] { logic_.cmdGeneric_Click(); });
        g->addWidget(cmdGeneric, r++, 2, 1, 2);
        g->addWidget(small(fraLog, QStringLiteral("Shortcut: Shift+Click JPG/PDF/Print")), r++, 0, 1, 4);
        g->setColumnStretch(1, 1);
    }
    left->addWidget(fraLog);
    left->addStretch();

    // Depth label of pages.
    auto* fraDepth = new QGroupBox(QStringLiteral("Depth Label"), this);
    fraDepth->setObjectName("fraDepthLabel");
    {
        auto* v = new QVBoxLayout(fraDepth);
        auto* group = new QButtonGroup(fraDepth);
        // The position of a text is the stored value of optDepth_Secondary, so reordering the
        // texts would change what a stored choice means.
        static const char* const kLabels[5] = {"Unit used during acquisition (default)",
                                               "Default unit with Elevation (if available)", "Both Ft and M",
                                               "Ft (reload required if not acquisition unit)",
                                               "M (reload required if not acquisition unit)"};
        for (int i = 0; i < 5; ++i)
            v->addWidget(option(fraDepth, b, group, "optDepth_Secondary", i, QString::fromLatin1(kLabels[i])));
        v->addWidget(note(fraDepth, QStringLiteral("Note [1]: These options have no impact for on-screen plotting/info.")));
    }
    right->addWidget(fraDepth);

    // Data handling on load.
    auto* fraAdmin = new QGroupBox(QStringLiteral("Admin options"), this);
    fraAdmin->setObjectName("fraAdmin");
    fraAdmin->setAutoFillBackground(true);
    {
        auto* g = new QGridLayout(fraAdmin);
        int r = 0;
        g->addWidget(box(fraAdmin, b, "chkFlow", QStringLiteral("Rate is flow rate (must reload)")), r++, 0, 1, 3);
        g->addWidget(box(fraAdmin, b, "chkBaselineCorrect", QStringLiteral("Waveform baseline correct on load"),
                         QStringLiteral("Does not permanently alter data")),
                     r++, 0, 1, 3);
        g->addWidget(box(fraAdmin, b, "chkSignal_Clip", QStringLiteral("Clip signal")), r, 0);
        g->addWidget(new QLabel(QStringLiteral("Max Signal"), fraAdmin), r, 1, Qt::AlignRight);
        g->addWidget(edit(fraAdmin, b, "txtSignal_Clip_Value", 44), r++, 2);
        g->addWidget(box(fraAdmin, b, "chkDepthOffset", QStringLiteral("Depth offset on load"),
                         QStringLiteral("Does not permanently alter data")),
                     r, 0, 1, 2);
        // Shares the row of its check box: the box spans columns 0 and 1, and this field takes
        // column 2 and ends the row.
        g->addWidget(edit(fraAdmin, b, "txtDepthOffset", 44), r++, 2);
        g->addWidget(box(fraAdmin, b, "chk2nd_Plot_Scat", QStringLiteral("Secondary plot - Scatter")), r++, 0, 1, 3);
        g->addWidget(box(fraAdmin, b, "chk2nd_Plot_Fluor", QStringLiteral("Secondary plot - Fluorescence")), r++, 0, 1, 3);
        g->addWidget(box(fraAdmin, b, "chkScatterFill", QStringLiteral("Use graduated fill color for scatter")), r++, 0, 1, 3);
        g->setColumnStretch(0, 1);
    }
    right->addWidget(fraAdmin);

    // Secondary columns.
    auto* fraSecondary = new QGroupBox(QStringLiteral("Log Output - Secondary Plots"), this);
    fraSecondary->setObjectName("fraSecondary");
    {
        auto* g = new QGridLayout(fraSecondary);
        const QString ecTip = QStringLiteral("Disable rate to increase the width of EC");
        g->addWidget(small(fraSecondary, QStringLiteral("Plot (relevant only if data available)")), 0, 0, 1, 4);
        g->addWidget(box(fraSecondary, b, "chk2nd_Plot_Rate", QStringLiteral("Rate (disable to increase the width of EC)"),
                         ecTip),
                     1, 0, 1, 4);
        // sync() disables this box while the rate box above is cleared.
        g->addWidget(box(fraSecondary, b, "chk2nd_Plot_Blow", QStringLiteral("Hammer rate")), 2, 0, 1, 4);
        g->addWidget(box(fraSecondary, b, "chk2nd_Plot_Cond", QStringLiteral("Conductivity"), ecTip), 3, 0, 1, 4);
        g->addWidget(box(fraSecondary, b, "chkReferenceLineCond", QStringLiteral("Display Cond. reference line")), 4, 0);
        g->addWidget(new QLabel(QStringLiteral("Level"), fraSecondary), 4, 1, Qt::AlignRight);
        g->addWidget(edit(fraSecondary, b, "txtReferenceLineCond", 44), 4, 2);
        g->addWidget(new QLabel(QStringLiteral("mS/m"), fraSecondary), 4, 3);
        g->setColumnStretch(0, 1);
    }
    right->addWidget(fraSecondary);

    // Miscellaneous: the callout clipboard line and replay.
    auto* fraMisc = new QGroupBox(QStringLiteral("Misc. Settings"), this);
    fraMisc->setObjectName("fraMisc");
    {
        auto* g = new QGridLayout(fraMisc);
        g->addWidget(box(fraMisc, b, "chkCalloutToClip", QStringLiteral("Clipboard callout info:")), 0, 0, 1, 4);
        // The text is read once, here; sync() does not refresh it.
        auto* clip = small(fraMisc, QString::fromStdString(logic_.lblClipboard));
        clip->setObjectName("lblClipboard");
        g->addWidget(clip, 1, 0, 1, 4);
        // A plain widget without a title holds the replay controls together, so showLifFrames can
        // hide or show them in one step.
        auto* fraReplay = new QWidget(fraMisc);
        fraReplay->setObjectName("fraReplay");
        auto* r = new QGridLayout(fraReplay);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(box(fraReplay, b, "chkReplay", QStringLiteral("'Replay' data on load")), 0, 0);
        r->addWidget(new QLabel(QStringLiteral("Delay"), fraReplay), 0, 1, Qt::AlignRight);
        r->addWidget(edit(fraReplay, b, "txtDelayTime", 44), 0, 2);
        r->addWidget(new QLabel(QStringLiteral("ms"), fraReplay), 0, 3);
        // The flags the replay window and the loader set; never shown.
        static const std::pair<const char*, const char*> kHidden[4] = {{"chkReplay_Loop", "Loop"},
                                                                      {"chkReplay_Pause", "Pause"},
                                                                      {"chkReplay_Cancel", "Cancel"},
                                                                      {"chkReplay_InProgress", "Repay_InProgress"}};
        // The boxes are bound like the others, so control() can find them. The explicit hide keeps
        // them hidden when the window is shown, and they are in no layout, so they take no space.
        for (const auto& [name, caption] : kHidden) box(fraReplay, b, name, QString::fromLatin1(caption))->hide();
        r->setColumnStretch(0, 1);
        g->addWidget(fraReplay, 2, 0, 1, 4);
    }
    right->addWidget(fraMisc);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note(this, QStringLiteral("Note [2]: These settings reset whenever the software is restarted.")), 1);
    auto* cmdDefault = new QPushButton(QStringLiteral("Set Defaults"), this);
    cmdDefault->setObjectName("cmdDefault");
    cmdDefault->setAutoDefault(false);
    connect(cmdDefault, &QPushButton::clicked, this, [this] { logic_.cmdDefault_Click(); });
    bottom->addWidget(cmdDefault);
    right->addLayout(bottom);
    right->addStretch();

    // The callback already set is kept and called first, so its owner still hears of changes while
    // this window exists.
    previousChanged_ = logic_.changed;
    logic_.changed = [this] {
        if (previousChanged_) previousChanged_();
        sync();
    };
    // Changes made before the callback was set did not reach the window, so the label and the box
    // are brought up to date once by hand.
    sync();
    display::fitToScreen(this);
}

// The installed callback captures this window, so it must not stay behind in the logic, which
// lives longer. The earlier callback goes back in its place.
frmAdvOptions::~frmAdvOptions() { logic_.changed = previousChanged_; }

QWidget* frmAdvOptions::control(const std::string& name, int index) const { return binder_->widget(name, index); }

// Both frames are found by name at any depth below the window, and a name that is not found is
// skipped. Only their visibility changes; the stored options keep their values.
void frmAdvOptions::showLifFrames(bool visible) {
    for (const char* name : {"fraReferenceLine", "fraReplay"})
        if (auto* f = findChild<QWidget*>(QString::fromLatin1(name))) f->setVisible(visible);
}

// Copies the logic's two derived fields to the controls. Ticks and texts are not handled here,
// since the binder ties those to the store.
void frmAdvOptions::sync() {
    lblQuality_->setText(QString::fromStdString(logic_.lblQuality));
    if (QWidget* blow = control("chk2nd_Plot_Blow")) blow->setEnabled(logic_.blowEnabled);
}

// Refuses the close and hides instead, so the window keeps its controls and bindings and can be
// shown again. A close() from code, such as the one in modGUI::Forms_UnloadAll, also ends up here
// and only hides it.
void frmAdvOptions::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

}  // namespace app
