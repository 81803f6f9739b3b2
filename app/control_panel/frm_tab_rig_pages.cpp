// The control panel's tabs of the rig and the display: Depth, Scaling and Hardware.
#include "app/control_panel/frm_tab.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <set>

#include "app/control_panel/tab_form.h"
#include "app/control_panel/tab_logic.h"

namespace app {

using tabform::add;
using tabform::Form;
using tabform::fromBgr;
using tabform::key;
using tabform::page;
using tabform::setBack;
using tabform::stretch;

// ---------------------------------------------------------------- Depth

void frmTab::buildDepth() {
    // The Form is a local object working on the panel's binder_ and named_, the same two members
    // the Scaling and Hardware pages use. It ends with this function, so the click handlers
    // capture only this and, where needed, an index.
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Depth");
    auto* units = f.frame("fraDepthUnits", "Depth Units", p);
    // The index carries the meaning of the choice: 0 is feet and 1 is metres, the same numbers
    // modGUI::DepthUnits_Apply takes as units.
    f.span(units, f.option(units, "optDepthUnits", 0, "English (ft/in)"));
    f.span(units, f.option(units, "optDepthUnits", 1, "Metric (m/cm)"));
    add(p, units);

    auto* probe = f.frame("fraProbe", "Probe Information", p);
    auto* pg = Form::grid(probe);
    pg->addWidget(new QLabel("Rod Length", probe), 0, 0);
    auto* rod = f.text(probe, "txtRodLength");
    pg->addWidget(rod, 0, 1);
    // Unit captions are made through the Form under a name and index, while the fixed captions are
    // plain labels. lblUnit 0 and 1 stand beside these two boxes and lblUnit 2 sits in the AD4
    // frame, so a further one needs a number of its own.
    pg->addWidget(f.label(probe, "lblUnit", 0), 0, 2);
    pg->addWidget(new QLabel("Window Offset", probe), 1, 0);
    auto* offset = f.text(probe, "txtConetoWindow");
    pg->addWidget(offset, 1, 1);
    pg->addWidget(f.label(probe, "lblUnit", 1), 1, 2);
    // As an event filter the panel sees the events of these boxes before the boxes do. A box
    // without this call is not watched, so a replacement for either one has to install the filter
    // again.
    rod->installEventFilter(this);
    offset->installEventFilter(this);
    add(p, probe);

    auto* encoder = f.frame("fraDepth_Encoder", "Depth Encoder Selection", p);
    // Emulation
    auto* emu = f.frame("fraDepth_Emulate", "", encoder);
    // optDepthType is one choice spread over five frames: 0 emulation, 1 string pot, 2 AD4, 3 PCU
    // and 4 CAN encoder. The numbers do not follow the order on the page, so moving a frame must
    // not renumber its option.
    f.span(emu, f.option(emu, "optDepthType", 0, "Emulation"));
    f.row(emu, "Depth increment", "txtEmulate_Increment");
    f.span(emu, f.check(emu, "chkEmulate_Fixed", "Fixed readings per acquire"));
    f.row(emu, "Number", "txtEmulate_Fixed");
    f.span(emu, new QLabel("Cannot be changed during push", emu));
    // Play is index 0 and Pause is index 1, and both start disabled and hidden. The handler copies
    // i, so each button reports its own number; a reference would point at a loop variable that is
    // gone by the time of the click.
    for (int i = 0; i < 2; ++i) {
        auto* b = f.button(emu, "cmdEmulate", i == 0 ? "Play" : "Pause", i);
        b->setEnabled(false);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, i] { logic_.cmdEmulate_Click(i); });
    }
    f.label(emu, "lblEmulate")->hide();
    f.span(encoder, emu);
    // String pot
    auto* pot = f.frame("fraDepth_Pot", "", encoder);
    f.span(pot, f.option(pot, "optDepthType", 1, "String Pot"));
    f.span(pot, new QLabel("Calibration Value (e.g. 9.92)", pot));
    auto* potGrid = Form::grid(pot);
    // The row count is read after the two spans above, so the calibration box and its unit text
    // land on a fresh row below them. Read any earlier, it would put them on top of those lines.
    int r = potGrid->rowCount();
    auto* cal = f.text(pot, "txtUniMeasCal");
    cal->installEventFilter(this);
    potGrid->addWidget(cal, r, 0);
    potGrid->addWidget(new QLabel("mV / V / in", pot), r, 1, 1, 2);
    f.span(pot, f.check(pot, "chkBlowCounts", "Enable Hammer Rate"));
    f.row(pot, "Offset (in)", "txtBlowCounts_Offset");
    // txtRawDepth names three boxes told apart by index: 2 is this counter, 1 shows the volts in
    // the Current Depth Input frame, and 0 is a box in that same frame that is hidden as soon as
    // it is made.
    f.row(pot, "Counter", "txtRawDepth", 2, true);
    f.span(pot, f.check(pot, "chkPotReverse", "Reverse mounted"));
    f.span(encoder, pot);
    // AD4
    auto* ad4 = f.frame("fraDepth_AD4", "", encoder);
    f.span(ad4, f.option(ad4, "optDepthType", 2, "AD4 *"));
    auto* ag = Form::grid(ad4);
    // The row is read anew because the AD4 frame has its own grid; the number left over from the
    // string pot's grid does not apply here.
    r = ag->rowCount();
    // The words and the unit label share one grid cell through this inner row, and the stretch
    // keeps them together at its left. addLayout below hands the row to the grid, which then owns
    // it.
    auto* perRow = new QHBoxLayout;
    perRow->addWidget(new QLabel("Counts per", ad4));
    perRow->addWidget(f.label(ad4, "lblUnit", 2));
    perRow->addStretch(1);
    ag->addLayout(perRow, r, 0);
    auto* factor = f.text(ad4, "txtCustomDepthFactor");
    factor->installEventFilter(this);
    ag->addWidget(factor, r, 1);
    auto* zero = f.button(ad4, "cmdZeroAD4", "Zero");
    connect(zero, &QPushButton::clicked, this, [this] { logic_.cmdZeroAD4_Click(); });
    ag->addWidget(zero, r, 2);
    f.span(ad4, f.check(ad4, "chkCyclic", "Cycles w/ rod +"));
    f.span(encoder, ad4);
    // CAN encoder
    auto* can = f.frame("fraDepth_FCE", "", encoder);
    f.span(can, f.option(can, "optDepthType", 4, "Fugro CAN Encoder", "Set comm to 9600,n,8,2"));
    f.row(can, "FCE Factor (cpm)", "txtFceFactor");
    f.row(can, "Filter ID", "txtFCEID");
    // This box is hidden on its own account, so it stays out of sight even when the frame around
    // it is shown.
    f.check(can, "chkCyclicFCE", "Cycles each rod additon")->hide();
    // The hidden state counts for more than layout: modGUI::DepthPanel_Refresh is declared to
    // treat source 4 as emulation while this frame is hidden. Showing the frame therefore also
    // changes which depth source is applied.
    can->hide();
    f.span(encoder, can);
    add(p, encoder);

    auto* input = f.frame("fraDepth_Input", "Current Depth Input", p);
    f.row(input, "", "txtRawDepth", 1, true, "Volts");
    f.text(input, "txtRawDepth", 0, true)->hide();
    add(p, input);

    auto* apply = f.button(p, "cmdDepth_Refresh", "Apply", -1,
                           "If you make changes to rod length, window offset, etc., click Apply");
    connect(apply, &QPushButton::clicked, this, [this] { logic_.cmdDepth_Refresh_Click(); });
    add(p, apply);
    add(p, new QLabel("Apply changes to offset, pot cal., etc.", p));
    // Pause and Resume share one control name and one handler, which tells them apart by the index
    // 0 or 1. Resume starts hidden, so a fresh page offers only Pause.
    auto* pause = f.button(p, "cmdDepthPause", "Pause Depth", 0,
                           "Temporarily ignore depth changes, must return to same spot");
    connect(pause, &QPushButton::clicked, this, [this] { logic_.cmdDepthPause_Click(0); });
    add(p, pause);
    auto* resume = f.button(p, "cmdDepthPause", "Resume Depth", 1);
    connect(resume, &QPushButton::clicked, this, [this] { logic_.cmdDepthPause_Click(1); });
    resume->hide();

    // The PCU counter: restored from the options file only.
    auto* pcu = f.frame("fraDepth_PCU", "", p);
    auto* pcuType = f.option(pcu, "optDepthType", 3, "PCU (Tap) * - Select Factor");
    // Disabling blocks the mouse and the keyboard, but code can still check the option, so a
    // restored choice of source 3 can be set on it.
    pcuType->setEnabled(false);
    f.span(pcu, pcuType);
    f.span(pcu, f.option(pcu, "optPCUfactor", 0, "0.1"));
    f.span(pcu, f.option(pcu, "optPCUfactor", 1, "2.0"));
    f.span(pcu, f.option(pcu, "optPCUfactor", 2, "Custom"));
    auto* custom = f.text(pcu, "txtPCUfactorCustom");
    // The height is written in twips and divided down to pixels, so a change to it has to be given
    // in twips too.
    custom->setFixedHeight(285 / kTwipsPerPixel);
    custom->installEventFilter(this);
    f.span(pcu, custom);
    pcu->hide();
    stretch(p);
}

// ---------------------------------------------------------------- Scaling

void frmTab::buildScaling() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Scaling");
    auto* main = f.frame("fraScale_Main", "Main Plot Scale", p);
    auto* depthMin = f.row(main, "Depth Min", "txtDepthMin");
    auto* depthMax = f.row(main, "Depth Max", "txtDepthMax");
    // chkManualScaleLog is one name for three axis locks: 0 fixes depth, 1 fixes RE and 2 fixes
    // elevation. The boxes sit in different frames, so the index is what ties each one to its
    // axis.
    f.span(main, f.check(main, "chkManualScaleLog", "Fix Depth Axis", 0));
    auto* re = f.frame("fraREscale", "", main);
    re->setFlat(true);
    auto* reMin = f.row(re, "RE Min", "txtSignalMin");
    auto* reMax = f.row(re, "RE Max", "txtSignalMax");
    f.span(re, f.check(re, "chkManualScaleLog", "Fix RE Axis", 1));
    f.span(re, f.check(re, "chkRElog", "RE:Log Scale"));
    f.span(main, re);
    auto* elev = f.frame("fraElevScale", "", main);
    elev->setFlat(true);
    // Here index 0 is the high end and 1 the low end. The other indexed scale boxes on this page
    // run the other way, with 0 for Min and 1 for Max, so code that treats them alike would swap
    // the elevation limits.
    f.row(elev, "Elev High", "txtElevScale", 0);
    f.row(elev, "Elev Low", "txtElevScale", 1);
    f.span(elev, f.check(elev, "chkManualScaleLog", "Fix Elev", 2));
    f.span(main, elev);
    add(p, main);

    auto* callout = f.frame("fraScale_Callout", "Callout and Waveform Scale", p);
    f.span(callout, new QLabel("Setting to Auto is recommended", callout));
    f.span(callout, f.option(callout, "optCalloutScale", 0, "Auto - Full Waveform"));
    f.span(callout, f.option(callout, "optCalloutScale", 1, "Scale to RE"));
    // The options appear in the order 0, 1, 3, 2. The index identifies the scale mode and the
    // position does not, so custom remains 3 although it stands third, and the disabled mode 2
    // comes last, below the custom limits.
    f.span(callout, f.option(callout, "optCalloutScale", 3, "Custom (mV)"));
    auto* custom = f.frame("fraScale_Custom", "", callout);
    auto* cMin = f.row(custom, "Min", "txtCalloutMin");
    auto* cMax = f.row(custom, "Max", "txtCalloutMax");
    auto* fix = f.button(custom, "cmdCallout_AutoFix", "Set to Largest Callout", 0,
                         "If you cahnge the callouts, you have to click this again to reset the scaling");
    connect(fix, &QPushButton::clicked, this, [this] { logic_.cmdCallout_AutoFix_Click(0); });
    f.span(custom, fix);
    // Index 1 is made without a caption, a click handler or a place in the frame, and is hidden at
    // once; only index 0 above can be clicked.
    f.button(custom, "cmdCallout_AutoFix", "", 1)->hide();
    f.span(callout, custom);
    auto* ignore = f.option(callout, "optCalloutScale", 2, "Auto - Ignore 1st Channel");
    ignore->setEnabled(false);
    f.span(callout, ignore);
    // These four options are never shown, but they are still made through the Form, so their names
    // and indexes 0 to 3 exist beside the visible callout options.
    for (int i = 0; i < 4; ++i) f.option(callout, "optWaveformScale", i, "")->hide();
    add(p, callout);

    auto* clr = f.frame("fraScale_Wave_Clr", "", p);
    f.span(clr, f.check(clr, "chkWave_FixScale_Clr", "Fix Waveform Scale"));
    f.row(clr, "Min", "txtWaveScale_Clr", 0);
    auto* cg = Form::grid(clr);
    // The Min line is already in the grid at this point, so the Max line goes below it. It is
    // built by hand because it needs a third column for the plot's unit label, which the caption
    // and box alone would not give.
    const int r = cg->rowCount();
    cg->addWidget(new QLabel("Max", clr), r, 0);
    cg->addWidget(f.text(clr, "txtWaveScale_Clr", 1), r, 1);
    cg->addWidget(f.label(clr, "lblColor_PlotYlabel"), r, 2);
    f.span(clr, f.check(clr, "chkColor_PlotReflect", "Plot as reflection %"));
    // The frame is hidden but still added to the page. A hidden widget takes no room in a Qt
    // layout, so showing it later opens its place between the callout and secondary scales without
    // rebuilding the page.
    clr->hide();
    add(p, clr);

    auto* second = f.frame("Frame3", "Secondary Plot Scale (if available)", p);
    auto* sg = Form::grid(second);
    const char* heads[] = {"", "Fix", "Log", "Min", "Max"};
    for (int c = 0; c < 5; ++c) sg->addWidget(new QLabel(heads[c], second), 0, c);
    // Builds one line of the secondary scale table: caption, fix, log, Min and Max in columns 0 to
    // 4. Control names are put together from col, so "Cond" gives chk2ndScale_Cond, chk2ndLog_Cond
    // and txt2ndScale_Cond with index 0 for Min and 1 for Max. The caption is separate because it
    // may be shortened, as "Hmmr" is for "Hammer". The Min box is returned so that a caller can
    // restrict it. Capturing by reference works because the lambda is used only inside this
    // function.
    auto addRow = [&](QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* col,
                      const QString& tip) {
        auto* l = new QLabel(caption, parent);
        l->setToolTip(tip);
        grid->addWidget(l, row, 0);
        grid->addWidget(f.check(parent, std::string("chk2ndScale_") + col, ""), row, 1);
        auto* lg = f.check(parent, std::string("chk2ndLog_") + col, "", -1, "Valid only with Dravlin data");
        // Only the conductivity line gets a usable log box. The std::string makes this a
        // comparison of text; two plain char pointers would be compared by address.
        if (std::string(col) != "Cond") lg->setEnabled(false);
        grid->addWidget(lg, row, 2);
        auto* mn = f.text(parent, std::string("txt2ndScale_") + col, 0, false, "Zero or larger");
        grid->addWidget(mn, row, 3);
        grid->addWidget(f.text(parent, std::string("txt2ndScale_") + col, 1), row, 4);
        return mn;
    };
    addRow(second, sg, 1, "Rate", "Rate", {});
    addRow(second, sg, 2, "Cond", "Cond", "Valid only with Conductivity data");
    auto* hammerMin = addRow(second, sg, 3, "Hmmr", "Hammer", {});
    // The hammer scale's lower end is locked and coloured to show it, while its Max box stays open
    // for typing.
    hammerMin->setReadOnly(true);
    setBack(hammerMin, TabLogic::kLocked);
    // The Fluor and Sctr lines sit in a box of their own so that one call shows or hides both. The
    // box is made directly and not by the Form's frame call, so its object name and its entry in
    // named_ are set here by hand; without the entry a lookup by name would not find it.
    auto* dravlin = new QGroupBox(second);
    dravlin->setObjectName("fra2ndPlotScale_Dravlin");
    named_["fra2ndPlotScale_Dravlin"] = dravlin;
    auto* dg = new QGridLayout(dravlin);
    dg->setContentsMargins(0, 0, 0, 0);
    dg->setSpacing(2);
    addRow(dravlin, dg, 0, "Fluor(T)", "Fluor", {});
    addRow(dravlin, dg, 1, "Sctr (T)", "Sctr", {});
    dravlin->hide();
    // Row 4 follows the heading in row 0 and the three lines in rows 1 to 3, and the box spans all
    // five columns. Another line above it means moving this number as well.
    sg->addWidget(dravlin, 4, 0, 1, 5);
    // Min and Max share the spare width equally, and the caption and the two tick columns keep to
    // the size they need.
    sg->setColumnStretch(3, 1);
    sg->setColumnStretch(4, 1);
    add(p, second);

    auto* apply = f.button(p, "cmdRefresh", "Apply");
    apply->setMinimumHeight(32);
    connect(apply, &QPushButton::clicked, this, [this] { logic_.cmdRefresh_Click(); });
    add(p, apply);

    // The depth, RE and callout limits are watched by the panel; the elevation and secondary scale
    // boxes are not given the filter. The casts bring the list to one element type, which a braced
    // list in a range loop has to have.
    for (QWidget* w : {static_cast<QWidget*>(depthMin), static_cast<QWidget*>(depthMax), static_cast<QWidget*>(reMin),
                       static_cast<QWidget*>(reMax), static_cast<QWidget*>(cMin), static_cast<QWidget*>(cMax)})
        w->installEventFilter(this);

    // Hidden frame: the waveform window's fixed scale lives in the options file only.
    auto* wave = f.frame("fraScale_Wave", "", p);
    f.check(wave, "chkWave_FixScale", "Fix Waveform Scale");
    f.text(wave, "txtWaveScale", 0)->installEventFilter(this);
    f.text(wave, "txtWaveScale", 1)->installEventFilter(this);
    wave->hide();
    stretch(p);
}

// ---------------------------------------------------------------- Hardware

void frmTab::buildHardware() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Hardware");
    auto* comm = f.frame("fraComm", "Status", p);
    auto* g = Form::grid(comm);
    struct Row {
        const char* label;
        int index;
        const char* port;
    };
    // The position in this table sets three things at once: the grid row, the lamp's index and its
    // slot in lamps_. Reordering the lines would therefore move lamps to other devices. The
    // display line uses a different label name, labelHardware, but keeps index 2 in the sequence.
    const Row rows[] = {{"lblHardware", 0, "txtComm_Scope"},
                        {"lblHardware", 1, "txtComm_Depth"},
                        {"labelHardware", 2, "txtComm_Display"},
                        {"lblHardware", 3, "txtComm_GPS"},
                        {"lblHardware", 4, "txtComm_Aux1"}};
    for (int i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        // The lamp is not one of the Form's own control kinds, so it is created here and then
        // given its name and index. Its parent is the Status frame, which deletes it; lamps_ gives
        // direct access by row number.
        auto* lamp = f.name(new Lamp(comm), "shpHarware", i);
        lamps_[static_cast<size_t>(i)] = lamp;
        g->addWidget(lamp, i, 0);
        g->addWidget(f.label(comm, row.label, row.index), i, 1);
        auto* port = f.text(comm, row.port, -1, true);
        port->setFixedWidth(40);
        g->addWidget(port, i, 2);
    }
    g->setColumnStretch(1, 1);
    // The buttons get a widget and grid of their own, so their two columns do not have to line up
    // with the lamp, name and port columns above.
    auto* buttons = new QWidget(comm);
    auto* bg = new QGridLayout(buttons);
    bg->setContentsMargins(0, 2, 0, 0);
    bg->setSpacing(2);
    auto* setup = f.button(buttons, "cmdCommSetup", "Comm Setup", -1, "Set baud rates, parity, etc. for each comm port");
    connect(setup, &QPushButton::clicked, this, [this] { logic_.cmdCommSetup_Click(); });
    auto* reinit = f.button(buttons, "cmdDisplayInit", "Re-Init", -1,
                            "Re-Init the display, used when display not attached at load");
    connect(reinit, &QPushButton::clicked, this, [this] { logic_.cmdDisplayInit_Click(); });
    auto* contrast = f.button(buttons, "cmdDisplayContrast", "Cntrst");
    connect(contrast, &QPushButton::clicked, this, [this] { logic_.cmdDisplayContrast_Click(); });
    auto* hd = f.button(buttons, "cmdCommHD", "HD", -1, "Set baud rates, parity, etc. for each comm port");
    connect(hd, &QPushButton::clicked, this, [this] { logic_.cmdCommHD_Click(); });
    // The button keeps its cell in row 2 below, but the row closes up for as long as the button is
    // hidden.
    hd->hide();
    bg->addWidget(setup, 0, 0, 1, 2);
    bg->addWidget(reinit, 1, 0);
    bg->addWidget(contrast, 1, 1);
    bg->addWidget(hd, 2, 0, 1, 2);
    // Row 5 is the first one after the five device rows 0 to 4. A sixth device would need this
    // number, the loop bound and the size of lamps_ checked together.
    g->addWidget(buttons, 5, 0, 1, 3);
    add(p, comm);

    auto* scope = f.frame("fraScope", "Scope", p);
    auto* trig = f.button(scope, "cmdScope_TrigView", "View Trigger (Diagnostic)");
    connect(trig, &QPushButton::clicked, this, [this] { logic_.cmdScope_TrigView_Click(); });
    auto* reScale = f.button(scope, "cmdScope_ScaleRE", "RE VScale (50mV)");
    connect(reScale, &QPushButton::clicked, this, [this] { logic_.cmdScope_ScaleRE_Click(); });
    auto* blank = f.button(scope, "cmdScope_ScaleBlank", "BckG VScale (2mV)");
    connect(blank, &QPushButton::clicked, this, [this] { logic_.cmdScope_ScaleBlank_Click(); });
    for (QWidget* w : {static_cast<QWidget*>(trig), static_cast<QWidget*>(reScale), static_cast<QWidget*>(blank)})
        f.span(scope, w);
    add(p, scope);

    auto* cut = f.frame("fraCutoffs", "Waveform", p);
    const QString mustRe = "Must acquire RE before this is enabled";
    auto* acq = f.button(cut, "cmdWave_Acq", "Acquire One Waveform", -1, mustRe);
    // Acquire and Save both start disabled and nothing in this function enables them, so their
    // click handlers cannot run from the screen until other code does so.
    acq->setEnabled(false);
    connect(acq, &QPushButton::clicked, this, [this] { logic_.cmdWave_Acq_Click(); });
    auto* save = f.button(cut, "cmdWave_Save", "Save Current Waveform", -1, "Save displayed waveform to file");
    save->setEnabled(false);
    connect(save, &QPushButton::clicked, this, [this] { logic_.cmdWave_Save_Click(); });
    f.span(cut, acq);
    f.span(cut, save);
    auto* cutRow = new QWidget(cut);
    auto* ch = new QHBoxLayout(cutRow);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(2);
    // The first label already holds the number 1, so the loop adds a label only from the second
    // box on: i = 1 gives "2" and i = 2 gives "3".
    ch->addWidget(new QLabel("Cutoffs   1", cutRow));
    for (int i = 0; i < 3; ++i) {
        if (i > 0) ch->addWidget(new QLabel(QString::number(i + 1), cutRow));
        ch->addWidget(f.text(cutRow, "txtCutOffTime", i, true));
    }
    // A fourth cutoff box, index 3, exists under the same name but is hidden and left out of the
    // row.
    f.text(cutRow, "txtCutOffTime", 3, true)->hide();
    f.span(cut, cutRow);
    add(p, cut);

    auto* cond = f.frame("fraConductivity", "", p);
    auto* cg = Form::grid(cond);
    cg->addWidget(f.check(cond, "chkConductivity", "Conductivity"), 0, 0, 1, 2);
    cg->addWidget(f.check(cond, "chkConductivity_NoLaser", "No Laser", -1,
                          "Use recover RE from the top menu prior to starting log"),
                  0, 2, 1, 2);
    cg->addWidget(new QLabel("Constants:", cond), 1, 0, 1, 4);
    const char* constants[] = {"A (x^2)", "B (x)", "C"};
    // Index 0 is the squared term, 1 the linear term and 2 the constant, each with its caption in
    // row 2 and its box in row 3 of the same column. Swapping captions without the indexes would
    // put a factor on the wrong term.
    for (int i = 0; i < 3; ++i) {
        cg->addWidget(new QLabel(constants[i], cond), 2, i);
        cg->addWidget(f.text(cond, "txtConductivity_Constant", i, false, "Click [Apply] on depth tab after changing"), 3,
                      i);
    }
    cg->addWidget(new QLabel("Conductivity Offset (in)", cond), 4, 0, 1, 3);
    cg->addWidget(f.text(cond, "txtConductivity_Offset", -1, false, "Default = 7.5. Must be in inches."), 4, 3);
    // txtRawCond 0 is the reading in volts and 1 the same line's value in mS/m, each followed by
    // its unit.
    cg->addWidget(f.text(cond, "txtRawCond", 0, true), 5, 0);
    cg->addWidget(new QLabel("Volts", cond), 5, 1);
    cg->addWidget(f.text(cond, "txtRawCond", 1, true), 5, 2);
    cg->addWidget(new QLabel("mS/m", cond), 5, 3);
    auto* ecApply = f.button(cond, "cmdECApply", "Apply", -1, "Apply EC constant changes");
    connect(ecApply, &QPushButton::clicked, this, [this] { logic_.cmdECApply_Click(); });
    auto* ecDefault = f.button(cond, "cmdECDefault", "Default", -1, "Reset EC constants to defaults");
    connect(ecDefault, &QPushButton::clicked, this, [this] { logic_.cmdECDefault_Click(); });
    cg->addWidget(ecApply, 6, 0, 1, 2);
    cg->addWidget(ecDefault, 6, 2, 1, 2);
    // The frame starts hidden like the mode, pressure, spectrum, spectrograph and HD frames below.
    // All of them are still added to the page, so each appears in this order when it is shown.
    cond->hide();
    add(p, cond);

    auto* mode = f.frame("fraMode", "System Mode", p);
    const QString modeTip = "Will not change till next RE acq";
    auto* mg = Form::grid(mode);
    mg->addWidget(f.option(mode, "optMode", 0, "ZANTO", modeTip), 0, 0);
    mg->addWidget(f.option(mode, "optMode", 1, "Dravlin", modeTip), 0, 1);
    auto* colour = f.option(mode, "optMode", 2, "Color", modeTip);
    // Mode 2 has its cell beside the other two but starts hidden, so showing the mode frame alone
    // offers only modes 0 and 1.
    colour->hide();
    mg->addWidget(colour, 0, 2);
    mg->addWidget(f.check(mode, "chkAutoEnd", "Auto-end at depth"), 1, 0, 1, 2);
    mg->addWidget(f.text(mode, "txtAutoEnd"), 1, 2);
    // The doubled ampersand shows as a single one; Qt would take a lone ampersand as the mark of a
    // shortcut key. The pressure and flow caption below does the same.
    mg->addWidget(f.check(mode, "chkContinuous", "Continuous depth && skip dialogs", -1, "Also skips RE is old dialog"), 2,
                  0, 1, 3);
    f.check(mode, "chkPhosph", "Phosphorescence")->hide();
    mode->hide();
    add(p, mode);

    auto* pf = f.frame("fraPresFlow", "", p);
    auto* pg = Form::grid(pf);
    pg->addWidget(f.check(pf, "chkPellarin", "Pressure && Flow (Pellarin Red)", -1, "Comm 1 Only"), 0, 0, 1, 4);
    auto* plotMax = f.name(new QLabel("Plot Max", pf), "lblPFmax");
    plotMax->setToolTip("Double click here for defaults");
    // A QLabel has no signal for a double click, so the event filter is the way for the panel to
    // notice the one that the tooltip promises.
    plotMax->installEventFilter(this);
    pg->addWidget(plotMax, 1, 0);
    for (int i = 0; i < 3; ++i) pg->addWidget(f.text(pf, "txtPFscale", i, false, "Click [Apply] on depth tab after changing"), 1, i + 1);
    pf->hide();
    add(p, pf);

    auto* spectrum = f.frame("fraColor", "Spectrum", p);
    auto* acqSpec = f.button(spectrum, "cmdAcquireColorRef", "Acquire One Spectrum [F4]", -1,
                             "Uses current references (check that you have not loaded an old file)");
    acqSpec->setEnabled(false);
    connect(acqSpec, &QPushButton::clicked, this, [this] { logic_.cmdAcquireColorRef_Click(); });
    f.span(spectrum, acqSpec);
    spectrum->hide();
    add(p, spectrum);

    auto* spectrograph = f.frame("fraSpecSettings", "Spectrograph", p);
    f.span(spectrograph, new QLabel("Integration Time (ms, even)", spectrograph));
    // Index 0 is the integration time to set and index 1 the one now in use, so the two must not
    // be exchanged when values are read or shown.
    f.row(spectrograph, "Set", "txtColor_IntTime", 0);
    f.row(spectrograph, "Current", "txtColor_IntTime", 1, true);
    auto* autoCalc = f.button(spectrograph, "cmdSpecSettings_Auto", "Auto Calculate");
    autoCalc->setEnabled(false);
    connect(autoCalc, &QPushButton::clicked, this, [this] { logic_.cmdSpecSettings_Auto_Click(); });
    auto* manual = f.button(spectrograph, "cmdSpecSettings_Refresh", "Manual Save");
    manual->setEnabled(false);
    connect(manual, &QPushButton::clicked, this, [this] { logic_.cmdSpecSettings_Refresh_Click(); });
    f.span(spectrograph, autoCalc);
    f.span(spectrograph, manual);
    // The averaging, boxcar and strobe boxes and the half-colour tick are hidden one by one, so
    // they stay out of sight when the spectrograph frame itself is shown.
    for (int i = 0; i < 2; ++i) {
        f.text(spectrograph, "txtColor_Avg", i)->hide();
        f.text(spectrograph, "txtColor_Boxcar", i)->hide();
    }
    for (int i = 0; i < 3; ++i) f.text(spectrograph, "txtColor_StrobeInterval", i)->hide();
    f.check(spectrograph, "chkColorHalf", "")->hide();
    spectrograph->hide();
    add(p, spectrograph);

    auto* hdFrame = f.frame("fraHD", "HD", p);
    auto* hdAcq = f.button(hdFrame, "cmdHD_Acq1", "Acquire One Waveform", -1, mustRe);
    hdAcq->setEnabled(false);
    connect(hdAcq, &QPushButton::clicked, this, [this] { logic_.cmdHD_Acq1_Click(); });
    f.span(hdFrame, hdAcq);
    hdFrame->hide();
    add(p, hdFrame);

    // The monochromator frame sits outside the tabs; the panel gives its buttons no action.
    auto* acton = f.frame("fraActon", "    Acton", this);
    f.row(acton, "Comm", "txtActon_Comm");
    f.row(acton, "Wavelength", "txtActon_Wavelength");
    for (const char* caption : {"<<<", ">", "Go", "Acton Init"}) f.span(acton, new QPushButton(caption, acton));
    acton->hide();
    stretch(p);
}

}  // namespace app
