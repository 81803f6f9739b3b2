/*
 * Builds the 3D slab tool window in code and joins it to logic_, which does the work behind each
 * control. Control values travel through binder_: build() binds nearly every input under its name,
 * and an index for control arrays, to the settings section, and refreshAll() fills the controls
 * after loading. User actions go the other way, as signals to small handlers that forward to
 * logic_. logic_ answers through two callbacks, one redrawing the log list and one switching the
 * busy pointer. The order in the constructor matters: controls first, then callbacks, then
 * loading.
 */
#include "analysis/frm_3dslab.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "display/windows/busy_pointer.h"
#include "display/windows/store_binder.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"

namespace analysis {
namespace {

constexpr const char* kSection = slab3d::k3DslabSection;

}  // namespace

// build() binds controls as it creates them, so binder_ has to exist before the body runs. The
// binder works on the same settings object that is handed to logic_.
frm3Dslab::frm3Dslab(core::Prompter& prompter, core::Settings& settings, core::cInifile& optionsIni,
                     slab3d::BoringSet& set, QWidget* parent)
    : QWidget(parent, display::kToolWindow),
      logic_(prompter, settings, optionsIni, set),
      binder_(std::make_unique<display::StoreBinder>(settings, kSection)) {
    setObjectName("frm3Dslab");
    setWindowTitle("3D Slab");
    build();
    // Set after build(), because showList() uses lstLogs, and before the load below, so a list
    // change reported while loading already reaches the window.
    logic_.onListChanged = [this] { showList(); };
    logic_.onBusy = [](bool busy) {
        // Qt keeps override cursors on a stack, so each call with true needs one matching call
        // with false; a missing one would leave the busy pointer on for the whole application.
        if (busy)
            QApplication::setOverrideCursor(display::busyPointer());
        else
            QApplication::restoreOverrideCursor();
    };
    // Load first, then refresh: refreshAll() brings the loaded values into the bound controls.
    // Fitting to the screen comes last, when the controls have their contents.
    logic_.Load3DSlabSettings();
    binder_->refreshAll();
    display::fitToScreen(this);
}

// Covers a window destroyed without being closed; after a normal close the settings are saved a
// second time. logic_ is still alive here, since members are destroyed after the destructor body.
frm3Dslab::~frm3Dslab() { Save3DSlabSettings(); }

// Creates, binds and connects every control, in three columns of group boxes. To be called once,
// from the constructor: a second call would create and bind a second set. Qt's parent tree owns
// the widgets, so the member pointers are not to be deleted. Returns the form itself.
QWidget* frm3Dslab::build() {
    // On a small screen the window keeps to the screen and scrolls.
    auto* top = new QHBoxLayout(display::scrolledContent(this));
    auto* left = new QVBoxLayout;
    auto* mid = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left);
    top->addLayout(mid);
    top->addLayout(right);
    // Returns the grid inside a new group box. As the grid is installed on the box, parentWidget()
    // of the returned grid is that box, which is how tooltips are set on whole groups further
    // down.
    const auto group = [this](const char* title, const char* name, QBoxLayout* into) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(name);
        auto* grid = new QGridLayout(g);
        into->addWidget(g);
        return grid;
    };
    // A negative index means a single control. Otherwise the object name gets the index as a
    // suffix, while the binder takes name and index separately: edit("txtImportCol", 3) is named
    // txtImportCol_3 and bound as txtImportCol, 3.
    const auto edit = [this](const char* name, int index = -1) {
        auto* e = new QLineEdit(this);
        e->setObjectName(index < 0 ? QString(name) : QString("%1_%2").arg(name).arg(index));
        binder_->bind(e, name, index);
        return e;
    };
    // Same naming and binding rule as edit, for check boxes.
    const auto check = [this](const char* caption, const char* name, int index = -1) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(index < 0 ? QString(name) : QString("%1_%2").arg(name).arg(index));
        binder_->bind(c, name, index);
        return c;
    };
    // Read-only stops typing but not setText(), so code can still fill the box. The grey
    // background is set by hand to show the state. Returns the box so the call can wrap edit().
    const auto locked = [](QLineEdit* e) {
        e->setReadOnly(true);
        e->setStyleSheet("background-color: rgb(224, 224, 224);");
        return e;
    };

    auto* data = group("Data", "Frame3", left);
    lstLogs = new QListWidget(this);
    lstLogs->setObjectName("lstLogs");
    lstLogs->setMinimumHeight(150);
    // Light yellow while the list has the focus.
    lstLogs->setStyleSheet("QListWidget:focus { background-color: rgb(255, 255, 192); }");
    data->addWidget(lstLogs, 0, 0, 1, 2);
    cmdFileList_Load = new QPushButton("Load Logs", this);
    cmdFileList_Load->setObjectName("cmdFileList_Load");
    cmdFileList_Clear = new QPushButton("Clear Logs", this);
    cmdFileList_Clear->setObjectName("cmdFileList_Clear");
    data->addWidget(cmdFileList_Load, 1, 0);
    data->addWidget(cmdFileList_Clear, 1, 1);
    data->addWidget(new QLabel("Path", this), 2, 0);
    txtPath = locked(edit("txtPath"));
    data->addWidget(txtPath, 3, 0, 1, 2);

    auto* type = group("Data Type", "Frame10", left);
    const char* types[3] = {"LIF", "EC", "Unk. Col:"};
    // Radio buttons exclude one another among siblings. Adding them to this grid moves them from
    // the form into the group box, so these three form one set, apart from the optCap pair.
    for (int i = 0; i < 3; ++i) {
        optDataType[static_cast<std::size_t>(i)] = new QRadioButton(types[i], this);
        optDataType[static_cast<std::size_t>(i)]->setObjectName(QString("optDataType_%1").arg(i));
        binder_->bind(optDataType[static_cast<std::size_t>(i)], "optDataType", i);
        type->addWidget(optDataType[static_cast<std::size_t>(i)], 0, i);
    }
    txtMipCol = edit("txtMipCol");
    txtMipCol->setMaximumWidth(40);
    type->addWidget(txtMipCol, 0, 3);

    auto* import = group("Import Coordinates", "Frame6", left);
    import->addWidget(new QLabel("Column setup (put 0 if not present)", this), 0, 0, 1, 5);
    const char* cols[5] = {"Boring ID", "Easting", "Northing", "Elevation", "Clear"};
    for (int i = 0; i < 5; ++i) {
        import->addWidget(new QLabel(cols[i], this), 1, i);
        txtImportCol[static_cast<std::size_t>(i)] = edit("txtImportCol", i);
        if (i >= 3) txtImportCol[static_cast<std::size_t>(i)]->setToolTip("Set to 0 if no elevation");
        import->addWidget(txtImportCol[static_cast<std::size_t>(i)], 2, i);
    }
    import->addWidget(check("File has header row", "chkImportHeader"), 3, 0, 1, 3);
    cmdImport = new QPushButton("Import", this);
    cmdImport->setObjectName("cmdImport");
    import->addWidget(cmdImport, 3, 3, 1, 2);

    auto* log = group("Log Specific", "Frame1", left);
    // The grid's parent widget is the group box, so the tooltip covers the whole group.
    log->parentWidget()->setToolTip("Click on log name above");
    txtBoringID = locked(edit("txtBoringID"));
    txtBoringID->setToolTip("Defaults to the filename");
    txtEasting = locked(edit("txtEasting"));
    txtNorthing = locked(edit("txtNorthing"));
    txtElevation_Boring = locked(edit("txtElevation_Boring"));
    txtElevation_Boring->setToolTip("If not zero, used in place of site wide elevation");
    // The one box of this group that is not locked; what is typed here goes to logic_ through
    // txtStartDepth_Boring_Change.
    txtStartDepth_Boring = edit("txtStartDepth_Boring");
    txtStartDepth_Boring->setToolTip("If not zero, used in place of site wide start depth");
    int row = 0;
    // The pairs store each caption as const char*, so literals of different length still share one
    // element type. row counts up from 0 to 5, which leaves row 5 for the site-wide box.
    for (auto [caption, box] : {std::pair{"Boring ID", txtBoringID}, std::pair{"Easting", txtEasting},
                                std::pair{"Northing", txtNorthing}, std::pair{"Elevation", txtElevation_Boring},
                                std::pair{"Start/clear depth", txtStartDepth_Boring}}) {
        log->addWidget(new QLabel(caption, this), row, 0);
        log->addWidget(box, row++, 1);
    }
    auto* siteBox = new QGroupBox("Site Wide", this);
    siteBox->setObjectName("Frame_1");
    auto* site = new QGridLayout(siteBox);
    txtStartDepth_Site = edit("txtStartDepth_Site");
    txtStartDepth_Site->setToolTip("Exlusion depth ignores the first X feet (or meters)");
    site->addWidget(new QLabel("Start/clear depth", this), 0, 0);
    site->addWidget(txtStartDepth_Site, 0, 1);
    log->addWidget(siteBox, row, 0, 1, 2);

    auto* density = group("", "Frame4", mid);
    density->addWidget(check("Data Density Filter", "chkDensity_Filter"), 0, 0, 1, 2);
    // Row 0 holds the check box. The three boxes take rows 1 to 3, the next check box row 4 and
    // the help text row 5.
    row = 1;
    for (auto [caption, name] : {std::pair{"Threshold (%RE)", "txtDensity_Threshold"}, std::pair{"Min spacing", "txtDensity_Min"},
                                 std::pair{"Padding", "txtDensity_Pad"}}) {
        density->addWidget(new QLabel(caption, this), row, 0);
        density->addWidget(edit(name), row++, 1);
    }
    density->addWidget(check("If < Thresh. = 0", "chkDensity_SetZero"), row++, 0, 1, 2);
    auto* help = new QLabel(
        "This feature will filter the %RE data. If the %RE is below the threshold, the data will have spacing equal "
        "to the [min spacing]. If the %RE is above the threshold, the data spacing witll be that of the raw file. If "
        "a data point goes above the threshold, [padding] data points will be included at raw spacing prior to and "
        "after the data point.",
        this);
    // Wrapping together with the maximum width keeps the long text from stretching the middle
    // column.
    help->setWordWrap(true);
    help->setMaximumWidth(260);
    density->addWidget(help, row, 0, 1, 2);

    auto* avg = group("", "fraAvg", mid);
    avg->parentWidget()->setToolTip("Does +/- half the interval to each side");
    avg->addWidget(check("Average Data", "chkAverage"), 0, 0, 1, 2);
    avg->addWidget(new QLabel("Depth interval", this), 1, 0);
    avg->addWidget(edit("txtAverage_Interval"), 1, 1);

    auto* spike = group("", "fraSpikeFilter", mid);
    // A single ampersand would mark a shortcut key in a Qt caption; the doubled one shows as one.
    spike->addWidget(check("De-Spike && Window Avg", "chkSpikeFilter"), 0, 0);
    spike->addWidget(new QLabel("Attempts to take out spikes. Useful for EC.", this), 1, 0);

    auto* cap = group("", "fraCapSig", mid);
    cap->addWidget(check("Cap Signal Max", "chkCapSig"), 0, 0, 1, 2);
    cap->addWidget(new QLabel("Max signal", this), 1, 0);
    cap->addWidget(edit("txtCapSig"), 1, 1);
    const char* caps[2] = {"Pre all other steps", "Post all other steps"};
    // The check box and the maximum take rows 0 and 1, so the two buttons go to rows 2 and 3. No
    // member keeps them; they are reached by binding or object name.
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(caps[i], this);
        o->setObjectName(QString("optCap_%1").arg(i));
        binder_->bind(o, "optCap", i);
        cap->addWidget(o, 2 + i, 0, 1, 2);
    }

    auto* bin = group("", "Frame7", mid);
    bin->addWidget(check("'True/False'", "chkBinary"), 0, 0, 1, 2);
    const char* binCaptions[3] = {"If signal is less than ", "Then set to", "Else set to"};
    // Index 0 is the limit, 1 the value for signals below it, 2 the value for the others; they sit
    // in rows 1 to 3.
    for (int i = 0; i < 3; ++i) {
        bin->addWidget(new QLabel(binCaptions[i], this), 1 + i, 0);
        bin->addWidget(edit("txtBinary", i), 1 + i, 1);
    }

    auto* range = group("", "fraDepthRange", right);
    range->addWidget(check("Restrict Depth Range", "chkDepthRange"), 0, 0, 1, 2);
    range->addWidget(new QLabel("Min depth", this), 1, 0);
    // Index 0 is the minimum depth, index 1 the maximum.
    range->addWidget(edit("txtDepthRange", 0), 1, 1);
    range->addWidget(new QLabel("Max depth", this), 2, 0);
    range->addWidget(edit("txtDepthRange", 1), 2, 1);

    auto* extend = group("", "fraDepthExtend", right);
    extend->addWidget(check("Extend Depth and Zero", "chkExtendDepth"), 0, 0, 1, 2);
    extend->addWidget(new QLabel("Min depth of all logs", this), 1, 0);
    extend->addWidget(edit("txtExtendDepth"), 1, 1);
    auto* krieg = new QLabel("Useful if Krieg keeps putting plume under all data due to including Geo layers.", this);
    krieg->setWordWrap(true);
    krieg->setMaximumWidth(260);
    extend->addWidget(krieg, 2, 0, 1, 2);

    auto* series = group("Time Series", "Frame8", right);
    auto* ts = check("Enable time series output", "chkTimeSeries");
    ts->setToolTip("Creates one new XY file per log");
    auto* tscript = check("Generate script", "chkTimeScript");
    tscript->setToolTip("Creates one new XY file per log");
    series->addWidget(ts, 0, 0, 1, 2);
    series->addWidget(tscript, 1, 0, 1, 2);
    const char* scriptCaptions[3] = {"Header - written once", "Body - written X times", "Footer - written once"};
    // Each script part takes two rows, caption above editor: part 0 uses rows 2 and 3, part 2 rows
    // 6 and 7. The fixed rows below therefore start at 8, and another part would need them moved.
    for (int i = 0; i < 3; ++i) {
        series->addWidget(new QLabel(scriptCaptions[i], this), 2 + 2 * i, 0, 1, 2);
        txtScript[static_cast<std::size_t>(i)] = new QPlainTextEdit(this);
        txtScript[static_cast<std::size_t>(i)]->setObjectName(QString("txtScript_%1").arg(i));
        txtScript[static_cast<std::size_t>(i)]->setMaximumHeight(44);
        txtScript[static_cast<std::size_t>(i)]->setLineWrapMode(QPlainTextEdit::NoWrap);
        binder_->bind(txtScript[static_cast<std::size_t>(i)], "txtScript", i);
        series->addWidget(txtScript[static_cast<std::size_t>(i)], 3 + 2 * i, 0, 1, 2);
    }
    // With the escapes resolved the label reads @F = "\\filename"; with two backslashes.
    series->addWidget(new QLabel("@F = \"\\\\filename\";", this), 8, 0, 1, 2);
    series->addWidget(new QLabel("*.lif.raw.bin file must be in same folder", this), 9, 0, 1, 2);
    series->addWidget(new QLabel("Initial datasets", this), 10, 0);
    txtScript_Start = edit("txtScript_Start");
    series->addWidget(txtScript_Start, 10, 1);

    auto* output = group("Output", "Frame_0", right);
    output->addWidget(new QLabel("Ouput path", this), 0, 0);
    txtOutput_Path = locked(edit("txtOutput_Path"));
    txtOutput_Path->setToolTip("Use windows to make the folder first");
    output->addWidget(txtOutput_Path, 1, 0, 1, 2);
    cmdGetFilename = new QPushButton(this);
    cmdGetFilename->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdGetFilename->setFixedWidth(32);
    cmdGetFilename->setObjectName("cmdGetFilename");
    output->addWidget(cmdGetFilename, 1, 2);
    output->addWidget(check("First && last datapoint: Signal = 0", "chkREzero"), 2, 0, 1, 3);
    output->addWidget(check("View data as slideshow", "chkSlideshow"), 3, 0, 1, 3);
    output->addWidget(new QLabel("Line count", this), 4, 0);
    lblLineCount = new QLabel("0", this);
    lblLineCount->setObjectName("lblLineCount");
    // Bound like the input boxes, so the count shown comes from the settings store.
    binder_->bind(lblLineCount, "lblLineCount");
    output->addWidget(lblLineCount, 4, 1);
    cmdOutput = new QPushButton("Run", this);
    cmdOutput->setObjectName("cmdOutput");
    output->addWidget(cmdOutput, 4, 2);

    auto* project = group("Project", "Frame_2", right);
    cmdProjectLoad = new QPushButton("Load", this);
    cmdProjectLoad->setObjectName("cmdProjectLoad");
    cmdProjectSave = new QPushButton("Save", this);
    cmdProjectSave->setObjectName("cmdProjectSave");
    project->addWidget(cmdProjectLoad, 0, 0);
    project->addWidget(cmdProjectSave, 0, 1);

    // Hidden controls: kept with the settings, never shown.
    fraInvisible = new QGroupBox("InVisible", this);
    fraInvisible->setObjectName("fraInvisible");
    auto* inv = new QGridLayout(fraInvisible);
    inv->addWidget(check("Prompt for filename", "chkFilename"), 0, 0, 1, 2);
    inv->addWidget(check("Prompt for save project", "chkSaveProject"), 1, 0, 1, 2);
    inv->addWidget(new QLabel("Filename prefix", fraInvisible), 2, 0);
    inv->addWidget(edit("txtOutput_Filename"), 2, 1);
    inv->addWidget(new QLabel("Can leave blank, suggest putting a space, - , or _ at end", fraInvisible), 3, 0, 1, 2);
    inv->addWidget(new QLabel("Elevation", fraInvisible), 4, 0);
    inv->addWidget(edit("txtElevation_Site"), 4, 1);
    inv->addWidget(new QLabel("Symbol", fraInvisible), 5, 0);
    inv->addWidget(edit("txtSymbol"), 5, 1);
    auto* chemistry = check("Chemistry-XY (sort Easting / Northing)", "chkOutput", 0);
    chemistry->setToolTip("East, North, Depth, Signal, Boring_ID, Top");
    inv->addWidget(chemistry, 6, 0, 1, 2);
    inv->addWidget(check("Quotes enclosing \"Boring ID\"", "chkOutputQuotes"), 7, 0, 1, 2);
    // The box is in no layout but is a child of the form, so without hide() it would appear
    // together with the window. Its controls stay bound all the same.
    fraInvisible->hide();
    // The stretch takes up spare height, so the groups stay packed at the top of their columns.
    left->addStretch();
    mid->addStretch();
    right->addStretch();

    // Connected last, when every button exists. With the form as context object, Qt drops these
    // connections when the form is destroyed.
    connect(cmdFileList_Load, &QPushButton::clicked, this, [this] { cmdFileList_Load_Click(); });
    connect(cmdFileList_Clear, &QPushButton::clicked, this, &frm3Dslab::cmdFileList_Clear_Click);
    connect(cmdImport, &QPushButton::clicked, this, [this] { cmdImport_Click(); });
    connect(cmdGetFilename, &QPushButton::clicked, this, [this] { cmdGetFilename_Click(); });
    connect(cmdOutput, &QPushButton::clicked, this, [this] { cmdOutput_Click(); });
    connect(cmdProjectLoad, &QPushButton::clicked, this, [this] { cmdProjectLoad_Click(); });
    connect(cmdProjectSave, &QPushButton::clicked, this, [this] { cmdProjectSave_Click(); });
    // currentRowChanged also fires when code changes the row, not just on a click; showList() has
    // to block it for that reason.
    connect(lstLogs, &QListWidget::currentRowChanged, this, &frm3Dslab::lstLogs_Click);
    // Typing only: filling the boxes never reaches the boring set.
    connect(txtStartDepth_Boring, &QLineEdit::textEdited, this, &frm3Dslab::txtStartDepth_Boring_Change);
    connect(txtStartDepth_Site, &QLineEdit::textEdited, this, &frm3Dslab::txtStartDepth_Site_Change);
    return this;
}

// Brings the list box in line with logic_. Signals of lstLogs are blocked meanwhile: clearing,
// filling or selecting would otherwise call lstLogs_Click and so logic_.Select() again from inside
// its own notification.
void frm3Dslab::showList() {
    const QSignalBlocker block(lstLogs);
    const auto& names = logic_.list();
    // The count is compared first, so the loop never indexes past names. It stops at the first
    // difference: A, B against A, C ends at index 1 and forces a rebuild.
    bool same = lstLogs->count() == static_cast<int>(names.size());
    for (int i = 0; same && i < lstLogs->count(); ++i)
        same = lstLogs->item(i)->text().toStdString() == names[static_cast<std::size_t>(i)];
    // An unchanged list keeps its items, and just the selection is updated.
    if (!same) {
        lstLogs->clear();
        for (const auto& name : names) lstLogs->addItem(QString::fromStdString(name));
    }
    // Done in both cases, since a rebuild loses the current row. A row of -1 leaves no entry
    // current.
    lstLogs->setCurrentRow(logic_.selected());
}

void frm3Dslab::FillList() { logic_.FillList(); }
void frm3Dslab::cmdFileList_Clear_Click() { logic_.ClearList(); }

void frm3Dslab::cmdFileList_Load_Click() {
    // Focus moves to the list, which turns it yellow, just when LoadLogs() reports success;
    // otherwise it stays where it was.
    if (logic_.LoadLogs()) lstLogs->setFocus();
}

// Reached by the user's selection, not by showList(). Qt passes -1 when no row is current, and the
// index is handed on as it is.
void frm3Dslab::lstLogs_Click(int index) { logic_.Select(index); }
// Runs on each edit by the user, so logic_ may receive half-typed or empty text; nothing is parsed
// here.
void frm3Dslab::txtStartDepth_Boring_Change(const QString& text) { logic_.StartDepthBoringTyped(text.toStdString()); }
void frm3Dslab::txtStartDepth_Site_Change(const QString& text) { logic_.StartDepthSiteTyped(text.toStdString()); }
void frm3Dslab::cmdImport_Click() { logic_.ImportCoordinates(); }
void frm3Dslab::cmdGetFilename_Click() { logic_.PickOutputFolder(); }
// A direct call: the handler returns when Run() does.
void frm3Dslab::cmdOutput_Click() { logic_.Run(); }
void frm3Dslab::cmdProjectLoad_Click() { logic_.ProjectLoad(); }
void frm3Dslab::cmdProjectSave_Click() { logic_.ProjectSave(); }
void frm3Dslab::Save3DSlabSettings() { logic_.Save3DSlabSettings(); }

// Saves at closing because Qt by default just hides a closed window, and the destructor may run
// much later. The base handler then deals with the event as usual.
void frm3Dslab::closeEvent(QCloseEvent* event) {
    Save3DSlabSettings();
    QWidget::closeEvent(event);
}

}  // namespace analysis
