/*
 * Prepares boring logs for a 3D slab export: logs are picked, given coordinates and start depths,
 * and written out under the chosen options together with a project file. The settings store stands
 * between widgets and actions: build() binds the boxes to names in one section, and the button
 * handlers read and write those names. The log data lives in the caller's BoringSet, which the
 * window only refers to. The section is declared before the widgets are bound and the stored
 * values loaded. The settings go back to the options file once, on close or at the latest on
 * destruction.
 */
#include "app/frm_3dslab.h"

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
#include <QVBoxLayout>

#include "analysis/slab3d/slab_project.h"
#include "app/application.h"
#include "app/store_binder.h"
#include "core/file_pick.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/options_file.h"
#include "core/prompter.h"
#include "core/settings.h"

namespace app {
namespace {

// Shared by the declarations, the binder and the options file, so changing it would part the
// window from the values already stored.
constexpr const char* kSection = "3Dslab";

// Declares the section's controls in order and numbers them as it goes. Each name takes one
// position, and the elements of a control array share it: txtPath gets 1, the three optDataType
// buttons get 2 with indices 0 to 2, and txtMipCol gets 3. Inserting a declaration therefore
// renumbers those after it.
class Declarer {
  public:
    explicit Declarer(core::Settings& s) : s_(s) {}
    // Index -1 marks a control that is not part of an array; build() uses the same -1 as the
    // default when binding.
    void one(const char* name, const char* value) { s_.declare(kSection, ++position_, name, -1, value); }
    void array(const char* name, std::initializer_list<const char*> values) {
        ++position_;
        int i = 0;
        for (const char* v : values) s_.declare(kSection, position_, name, i++, v);
    }
    // Radio buttons are stored as the words True and False. With chosen inside 0..count-1 exactly
    // one button starts as True.
    void options(const char* name, int count, int chosen) {
        ++position_;
        for (int i = 0; i < count; ++i) s_.declare(kSection, position_, name, i, i == chosen ? "True" : "False");
    }

  private:
    core::Settings& s_;
    int position_ = 0;
};

// The comparison is exact, so other spellings of a set button, such as "true" or "1", count as not
// chosen. Check boxes go through checked() instead and are declared as "1" or "0".
bool opt(const core::Settings& s, const char* name, int i) { return s.text(kSection, name, i) == "True"; }

}  // namespace

// Names and indices here have to match those bound in build() and those read in slabOptionsFrom(),
// since the text of the name is the only link between them.
void declare3DslabControls(core::Settings& s) {
    Declarer d(s);
    d.one("txtPath", "");
    d.options("optDataType", 3, 0);
    d.one("txtMipCol", "10");
    d.array("txtImportCol", {"1", "2", "3", "4", "5"});
    d.one("chkImportHeader", "1");
    d.one("txtBoringID", "");
    d.one("txtEasting", "");
    d.one("txtNorthing", "");
    d.one("txtElevation_Boring", "");
    d.one("txtStartDepth_Boring", "");
    d.one("txtStartDepth_Site", "0");
    d.one("chkDensity_Filter", "0");
    d.one("txtDensity_Threshold", "10");
    d.one("txtDensity_Min", "1");
    d.one("txtDensity_Pad", "3");
    d.one("chkDensity_SetZero", "0");
    d.one("chkAverage", "0");
    d.one("txtAverage_Interval", "0.2");
    d.one("chkSpikeFilter", "0");
    d.one("chkCapSig", "0");
    d.one("txtCapSig", "1000");
    d.options("optCap", 2, 0);
    d.one("chkBinary", "0");
    d.array("txtBinary", {"5", "0", "100"});
    d.one("chkDepthRange", "0");
    d.array("txtDepthRange", {"0", "20"});
    d.one("chkExtendDepth", "0");
    d.one("txtExtendDepth", "50");
    d.one("chkTimeSeries", "0");
    d.one("chkTimeScript", "0");
    d.array("txtScript", {"", "", ""});
    d.one("txtScript_Start", "4");
    d.one("txtOutput_Path", "");
    d.one("chkREzero", "1");
    d.one("chkSlideshow", "1");
    d.one("lblLineCount", "0");
    d.one("chkFilename", "1");
    d.one("chkSaveProject", "0");
    d.one("txtOutput_Filename", "");
    d.one("txtElevation_Site", "0");
    d.one("txtSymbol", "1");
    // An array of one: the box is addressed with index 0, not -1, both where it is bound and where
    // the constructor sets it.
    d.array("chkOutput", {"1"});
    d.one("chkOutputQuotes", "1");
}

// Takes a copy of the boxes as they stand, so an export or a save works on one fixed set of
// options. Numbers stay as text here; cmdOutput_Click converts those it hands over as numbers.
slab3d::SlabOptions slabOptionsFrom(const core::Settings& s) {
    slab3d::SlabOptions o;
    // The highest chosen index wins and no choice at all gives 0. If buttons 1 and 2 were both
    // stored as True, the result would be 2.
    o.dataType = opt(s, "optDataType", 2) ? 2 : opt(s, "optDataType", 1) ? 1 : 0;
    o.mipCol = s.text(kSection, "txtMipCol");
    o.capOn = s.checked(kSection, "chkCapSig");
    o.cap = s.text(kSection, "txtCapSig");
    // Only the second button is looked at, so capping before the other steps is the result
    // whenever "Post" is not chosen.
    o.capPost = opt(s, "optCap", 1);
    o.spikeFilter = s.checked(kSection, "chkSpikeFilter");
    o.binaryOn = s.checked(kSection, "chkBinary");
    for (int i = 0; i < 3; ++i) o.binary[i] = s.text(kSection, "txtBinary", i);
    o.depthRangeOn = s.checked(kSection, "chkDepthRange");
    for (int i = 0; i < 2; ++i) o.depthRange[i] = s.text(kSection, "txtDepthRange", i);
    o.reZero = s.checked(kSection, "chkREzero");
    o.extendOn = s.checked(kSection, "chkExtendDepth");
    o.extendDepth = s.text(kSection, "txtExtendDepth");
    o.densityFilter = s.checked(kSection, "chkDensity_Filter");
    o.densityThreshold = s.text(kSection, "txtDensity_Threshold");
    o.densityMin = s.text(kSection, "txtDensity_Min");
    o.densityPad = s.text(kSection, "txtDensity_Pad");
    o.densitySetZero = s.checked(kSection, "chkDensity_SetZero");
    o.average = s.checked(kSection, "chkAverage");
    o.averageInterval = s.text(kSection, "txtAverage_Interval");
    o.filenamePrompt = s.checked(kSection, "chkFilename");
    o.outputFilename = s.text(kSection, "txtOutput_Filename");
    o.outputPath = s.text(kSection, "txtOutput_Path");
    o.timeScript = s.checked(kSection, "chkTimeScript");
    for (int i = 0; i < 3; ++i) o.script[i] = s.text(kSection, "txtScript", i);
    o.scriptStart = s.text(kSection, "txtScript_Start");
    return o;
}

// Writes options back to the boxes after a project load. It is not a full mirror of
// slabOptionsFrom(): the script switch, the script texts, the script start and the filename prompt
// are not written, so those boxes keep what they had.
void storeSlabOptions(core::Settings& s, const slab3d::SlabOptions& o) {
    // All three buttons are written, so the old choice is cleared along with setting the new one.
    // A data type outside 0..2 would leave all three False, which slabOptionsFrom() reads back as
    // 0.
    for (int i = 0; i < 3; ++i) s.setText(kSection, "optDataType", i, o.dataType == i ? "True" : "False");
    s.setText(kSection, "txtMipCol", o.mipCol);
    s.setChecked(kSection, "chkCapSig", o.capOn);
    s.setText(kSection, "txtCapSig", o.cap);
    // Both buttons of the pair are written from one flag, so exactly one of them is True.
    s.setText(kSection, "optCap", 0, o.capPost ? "False" : "True");
    s.setText(kSection, "optCap", 1, o.capPost ? "True" : "False");
    s.setChecked(kSection, "chkSpikeFilter", o.spikeFilter);
    s.setChecked(kSection, "chkBinary", o.binaryOn);
    for (int i = 0; i < 3; ++i) s.setText(kSection, "txtBinary", i, o.binary[i]);
    s.setChecked(kSection, "chkDepthRange", o.depthRangeOn);
    for (int i = 0; i < 2; ++i) s.setText(kSection, "txtDepthRange", i, o.depthRange[i]);
    s.setChecked(kSection, "chkREzero", o.reZero);
    s.setChecked(kSection, "chkExtendDepth", o.extendOn);
    s.setText(kSection, "txtExtendDepth", o.extendDepth);
    s.setChecked(kSection, "chkDensity_Filter", o.densityFilter);
    s.setText(kSection, "txtDensity_Threshold", o.densityThreshold);
    s.setText(kSection, "txtDensity_Min", o.densityMin);
    s.setText(kSection, "txtDensity_Pad", o.densityPad);
    s.setChecked(kSection, "chkDensity_SetZero", o.densitySetZero);
    s.setChecked(kSection, "chkAverage", o.average);
    s.setText(kSection, "txtAverage_Interval", o.averageInterval);
    s.setText(kSection, "txtOutput_Filename", o.outputFilename);
    s.setText(kSection, "txtOutput_Path", o.outputPath);
}

// The prompter, settings, options file and boring set are held by reference and must outlive the
// window; the settings and the options file are still used in the destructor.
frm3Dslab::frm3Dslab(core::Prompter& prompter, core::Settings& settings, core::cInifile& optionsIni,
                     slab3d::BoringSet& set, QWidget* parent)
    : QWidget(parent, Qt::Window),
      prompter_(prompter),
      settings_(settings),
      optionsIni_(optionsIni),
      set_(set),
      binder_(std::make_unique<StoreBinder>(settings, kSection)) {
    setObjectName("frm3Dslab");
    setWindowTitle("3D Slab");
    // Declaring comes first, so that binding in build() and the load after it find the names and
    // their defaults in the store.
    declare3DslabControls(settings_);
    build();

    // Form_Load: the stored section, then the boxes that always start empty.
    modIni::LoadFormControls(optionsIni_, settings_, kSection);
    // These resets have to follow the load, which would otherwise put the stored texts back.
    for (int i = 0; i < 3; ++i) settings_.setText(kSection, "txtScript", i, "");
    // These texts belong to a particular list of logs, and the list is empty when the window
    // opens, so values from an earlier session would describe no log on view.
    for (const char* box : {"txtBoringID", "txtStartDepth_Boring", "txtPath", "txtEasting", "txtNorthing",
                            "txtElevation_Boring", "txtOutput_Path"})
        settings_.setText(kSection, box, "");
    settings_.setText(kSection, "lblLineCount", "0");
    // The window opens on LIF, whatever data type was stored.
    for (int i = 0; i < 3; ++i) settings_.setText(kSection, "optDataType", i, i == 0 ? "True" : "False");
    settings_.setChecked(kSection, "chkSaveProject", false);
    // This box sits in the hidden group, where the user cannot tick it, so its value is set here
    // on each opening.
    settings_.setChecked(kSection, "chkFilename", true);
    settings_.setText(kSection, "chkOutput", 0, "1");
    // Runs after the last reset, so the widgets show the final values and not those in between.
    binder_->refreshAll();
    // The restored site start depth counts; the boring set itself is not touched by filling the window.
    set_.gSlabSiteStartDepth = core::leadingNumber(settings_.text(kSection, "txtStartDepth_Site"));
}

// Covers a window destroyed without a close event, for example along with its parent. After a
// normal close the settings are already saved and this call does nothing.
frm3Dslab::~frm3Dslab() { Save3DSlabSettings(); }

// Builds three columns of group boxes, binds the controls to the store and connects the signals at
// the end, when the widgets they use exist. The values are filled in afterwards by the
// constructor.
QWidget* frm3Dslab::build() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* mid = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left);
    top->addLayout(mid);
    top->addLayout(right);
    // Returns the grid and not the box, because the callers mostly add rows. Where the box itself
    // is needed, for a tooltip, it is reached through the grid's parentWidget().
    const auto group = [this](const char* title, const char* name, QBoxLayout* into) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(name);
        auto* grid = new QGridLayout(g);
        into->addWidget(g);
        return grid;
    };
    // The object name of an array element carries its index, so element 2 of txtBinary is found as
    // "txtBinary_2". The store is still addressed by the plain name and the index.
    const auto edit = [this](const char* name, int index = -1) {
        auto* e = new QLineEdit(this);
        e->setObjectName(index < 0 ? QString(name) : QString("%1_%2").arg(name).arg(index));
        binder_->bind(e, name, index);
        return e;
    };
    const auto check = [this](const char* caption, const char* name, int index = -1) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(index < 0 ? QString(name) : QString("%1_%2").arg(name).arg(index));
        binder_->bind(c, name, index);
        return c;
    };
    // Blocks typing only. The program can still change the text, so a locked box keeps following
    // the store.
    const auto locked = [](QLineEdit* e) {
        e->setReadOnly(true);
        e->setStyleSheet("background-color: rgb(224, 224, 224);");
        return e;
    };

    auto* data = group("Data", "Frame3", left);
    lstLogs = new QListWidget(this);
    lstLogs->setObjectName("lstLogs");
    lstLogs->setMinimumHeight(150);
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
    for (int i = 0; i < 3; ++i) {
        // Adding a button to the group's grid makes the group box its parent. Radio buttons
        // exclude each other only among siblings, so these three do not disturb the cap pair,
        // which sits in another group box.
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
    // The order matters: the box at position i goes to ImportColumns::col[i] in cmdImport_Click.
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
    log->parentWidget()->setToolTip("Click on log name above");
    // The ID, the coordinates and the elevation are for display and change by selecting a log or
    // importing. Of the boxes for a single log only the start depth can be typed, and it goes to
    // the boring set through txtStartDepth_Boring_Change.
    txtBoringID = locked(edit("txtBoringID"));
    txtBoringID->setToolTip("Defaults to the filename");
    txtEasting = locked(edit("txtEasting"));
    txtNorthing = locked(edit("txtNorthing"));
    txtElevation_Boring = locked(edit("txtElevation_Boring"));
    txtElevation_Boring->setToolTip("If not zero, used in place of site wide elevation");
    txtStartDepth_Boring = edit("txtStartDepth_Boring");
    txtStartDepth_Boring->setToolTip("If not zero, used in place of site wide start depth");
    int row = 0;
    // The counter runs on past the loop: the five boxes take rows 0 to 4, which leaves row 5 for
    // the site-wide group.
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
    // Row 0 holds the group's own check box. The three edits take rows 1 to 3, the set-to-zero box
    // row 4 and the help text row 5.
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
    help->setWordWrap(true);
    help->setMaximumWidth(260);
    density->addWidget(help, row, 0, 1, 2);

    auto* avg = group("", "fraAvg", mid);
    avg->parentWidget()->setToolTip("Does +/- half the interval to each side");
    avg->addWidget(check("Average Data", "chkAverage"), 0, 0, 1, 2);
    avg->addWidget(new QLabel("Depth interval", this), 1, 0);
    avg->addWidget(edit("txtAverage_Interval"), 1, 1);

    auto* spike = group("", "fraSpikeFilter", mid);
    // A doubled ampersand shows as one; a single one would be taken as the mark of a shortcut key.
    spike->addWidget(check("De-Spike && Window Avg", "chkSpikeFilter"), 0, 0);
    spike->addWidget(new QLabel("Attempts to take out spikes. Useful for EC.", this), 1, 0);

    auto* cap = group("", "fraCapSig", mid);
    cap->addWidget(check("Cap Signal Max", "chkCapSig"), 0, 0, 1, 2);
    cap->addWidget(new QLabel("Max signal", this), 1, 0);
    cap->addWidget(edit("txtCapSig"), 1, 1);
    const char* caps[2] = {"Pre all other steps", "Post all other steps"};
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(caps[i], this);
        o->setObjectName(QString("optCap_%1").arg(i));
        binder_->bind(o, "optCap", i);
        cap->addWidget(o, 2 + i, 0, 1, 2);
    }

    auto* bin = group("", "Frame7", mid);
    bin->addWidget(check("'True/False'", "chkBinary"), 0, 0, 1, 2);
    // The three positions are the limit, the value below it and the value otherwise. By these
    // captions the defaults 5, 0 and 100 turn a signal of 3 into 0 and one of 8 into 100.
    const char* binCaptions[3] = {"If signal is less than ", "Then set to", "Else set to"};
    for (int i = 0; i < 3; ++i) {
        bin->addWidget(new QLabel(binCaptions[i], this), 1 + i, 0);
        bin->addWidget(edit("txtBinary", i), 1 + i, 1);
    }

    auto* range = group("", "fraDepthRange", right);
    range->addWidget(check("Restrict Depth Range", "chkDepthRange"), 0, 0, 1, 2);
    range->addWidget(new QLabel("Min depth", this), 1, 0);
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
    for (int i = 0; i < 3; ++i) {
        // Caption and editor take two rows per script part, from row 2 on: parts 0, 1 and 2 use
        // rows 2-3, 4-5 and 6-7. The notes below therefore begin at row 8, and a fourth part would
        // run into them.
        series->addWidget(new QLabel(scriptCaptions[i], this), 2 + 2 * i, 0, 1, 2);
        txtScript[static_cast<std::size_t>(i)] = new QPlainTextEdit(this);
        txtScript[static_cast<std::size_t>(i)]->setObjectName(QString("txtScript_%1").arg(i));
        txtScript[static_cast<std::size_t>(i)]->setMaximumHeight(44);
        binder_->bind(txtScript[static_cast<std::size_t>(i)], "txtScript", i);
        series->addWidget(txtScript[static_cast<std::size_t>(i)], 3 + 2 * i, 0, 1, 2);
    }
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
    cmdGetFilename = new QPushButton("...", this);
    cmdGetFilename->setObjectName("cmdGetFilename");
    output->addWidget(cmdGetFilename, 1, 2);
    output->addWidget(check("First && last datapoint: Signal = 0", "chkREzero"), 2, 0, 1, 3);
    output->addWidget(check("View data as slideshow", "chkSlideshow"), 3, 0, 1, 3);
    output->addWidget(new QLabel("Line count", this), 4, 0);
    lblLineCount = new QLabel("0", this);
    lblLineCount->setObjectName("lblLineCount");
    // Bound like the edits, so cmdOutput_Click shows a new count by writing to the store and never
    // touches the label.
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
    // The box is a child of the window but in none of the three columns, so it takes up no room.
    // Its controls are bound all the same, and slabOptionsFrom() reads two of them, chkFilename
    // and txtOutput_Filename.
    auto* inv = new QGridLayout(fraInvisible);
    inv->addWidget(check("Prompt for filename", "chkFilename"), 0, 0);
    inv->addWidget(check("Prompt for save project", "chkSaveProject"), 1, 0);
    inv->addWidget(edit("txtOutput_Filename"), 2, 0);
    inv->addWidget(edit("txtElevation_Site"), 3, 0);
    inv->addWidget(edit("txtSymbol"), 4, 0);
    inv->addWidget(check("Chemistry-XY (sort Easting / Northing)", "chkOutput", 0), 5, 0);
    inv->addWidget(check("Quotes enclosing \"Boring ID\"", "chkOutputQuotes"), 6, 0);
    fraInvisible->hide();
    // The stretch takes the spare height, so the groups stay together at the top of each column.
    left->addStretch();
    mid->addStretch();
    right->addStretch();

    connect(cmdFileList_Load, &QPushButton::clicked, this, &frm3Dslab::cmdFileList_Load_Click);
    connect(cmdFileList_Clear, &QPushButton::clicked, this, &frm3Dslab::cmdFileList_Clear_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frm3Dslab::cmdImport_Click);
    connect(cmdGetFilename, &QPushButton::clicked, this, &frm3Dslab::cmdGetFilename_Click);
    connect(cmdOutput, &QPushButton::clicked, this, &frm3Dslab::cmdOutput_Click);
    connect(cmdProjectLoad, &QPushButton::clicked, this, &frm3Dslab::cmdProjectLoad_Click);
    connect(cmdProjectSave, &QPushButton::clicked, this, &frm3Dslab::cmdProjectSave_Click);
    // This signal also fires when the program moves the current row, not just on a click.
    // cmdFileList_Load_Click relies on that to fill the boxes for the first log.
    connect(lstLogs, &QListWidget::currentRowChanged, this, &frm3Dslab::lstLogs_Click);
    // Typing only: filling the boxes never reaches the boring set.
    connect(txtStartDepth_Boring, &QLineEdit::textEdited, this, &frm3Dslab::txtStartDepth_Boring_Change);
    connect(txtStartDepth_Site, &QLineEdit::textEdited, this, &frm3Dslab::txtStartDepth_Site_Change);
    return this;
}

// Rebuilds the list from the boring set. Clearing comes first because it also empties txtPath,
// which is then set to the set's folder. No row is selected here; the callers do that.
void frm3Dslab::FillList() {
    cmdFileList_Clear_Click();
    settings_.setText(kSection, "txtPath", set_.folder());
    for (int b = 0; b < set_.count(); ++b)
        lstLogs->addItem(QString::fromStdString(set_.gSlabFiles[static_cast<std::size_t>(b) + 1]));
}

// Empties the list on view but leaves the boring set alone. With selected_ at -1, typing in the
// start depth box changes no log until a row is chosen again.
void frm3Dslab::cmdFileList_Clear_Click() {
    // Keeps lstLogs_Click from running while the list empties. The block ends with this method, so
    // a later setCurrentRow() is reported again.
    const QSignalBlocker block(lstLogs);
    lstLogs->clear();
    selected_ = -1;
    settings_.setText(kSection, "txtPath", "");
}

// Replaces the whole boring set with the picked files. Declining the warning, or picking nothing,
// leaves the list and the logs as they are.
void frm3Dslab::cmdFileList_Load_Click() {
    if (lstLogs->count() > 0 && !prompter_.okCancel("Warning, this will clear all current boring data")) return;
    // Has to be known before the dialog opens, since it decides the file filter, and it is used
    // again below for the output folder. LIF and EC share one filter; only the unknown-column type
    // offers NNLS and MIP files.
    set_.gSlabUnkColumns = opt(settings_, "optDataType", 2);
    core::FilePickRequest request;
    request.single = false;
    request.filter = set_.gSlabUnkColumns ? "LIF NNLS Files (*.lif.NNLS.txt)|*.lif.NNLS.txt|MIP Files (*.mip)|*.mip"
                                          : "LIF Data Files (*.lif.dat.txt)|*.lif.dat.txt";
    request.folder = lastFolder_;
    const auto picked = core::FileDialog(prompter_, request);
    // The first entry is the folder and the file names follow, so a usable pick has at least two
    // entries.
    if (picked.size() < 2) return;
    set_.load(picked[0], std::vector<std::string>(picked.begin() + 1, picked.end()));
    lastFolder_ = picked[0];
    FillList();
    settings_.setText(kSection, "txtOutput_Filename", "");
    // The default output folder lies inside the data folder: logs from "D:/Site" give "D:/Site/3D
    // LIF Output", or "D:/Site/3D Unk Output" for the unknown-column type.
    settings_.setText(kSection, "txtOutput_Path",
                      lastFolder_ + (set_.gSlabUnkColumns ? "/3D Unk Output" : "/3D LIF Output"));
    // FillList() left no row selected, so this is a change of row and runs lstLogs_Click(0), which
    // fills the boxes for the first log.
    lstLogs->setCurrentRow(0);
    lstLogs->setFocus();
}

// Copies one log's values from the boring set to the boxes by way of the store. The range check
// also takes in -1, which stands for no selection, so callers may pass selected_ unchecked.
void frm3Dslab::lstLogs_Click(int index) {
    if (index < 0 || index >= set_.count()) return;
    selected_ = index;
    // These arrays count from 0, while gSlabFiles is read from 1 in FillList(): row 0 shows
    // gSlabFiles[1] and takes its easting from gSlabEasting[0].
    const auto i = static_cast<std::size_t>(index);
    settings_.setText(kSection, "txtEasting", core::formatGeneral(set_.gSlabEasting[i]));
    settings_.setText(kSection, "txtNorthing", core::formatGeneral(set_.gSlabNorthing[i]));
    settings_.setText(kSection, "txtElevation_Boring", core::formatGeneral(set_.gSlabElevation[i]));
    settings_.setText(kSection, "txtStartDepth_Boring", core::formatGeneral(set_.gSlabStartDepth[i]));
    settings_.setText(kSection, "txtBoringID", set_.gSlabBoringIDs[i]);
}

// Runs on each edit, so a half-typed number already counts: typing 12 stores 1 and then 12. The
// number comes from the signal's text, so it does not matter whether the store has been updated
// yet.
void frm3Dslab::txtStartDepth_Boring_Change(const QString& text) {
    if (selected_ < 0 || selected_ >= set_.count()) return;
    set_.gSlabStartDepth[static_cast<std::size_t>(selected_)] = core::leadingNumber(text.toStdString());
}

// Applies to the set as a whole, so unlike the box for a single log it needs no selected row.
void frm3Dslab::txtStartDepth_Site_Change(const QString& text) {
    set_.gSlabSiteStartDepth = core::leadingNumber(text.toStdString());
}

// Reads coordinates from a text file into the logs already loaded. Logs without a match are only
// reported; the import still stands for the others.
void frm3Dslab::cmdImport_Click() {
    core::FilePickRequest request;
    request.filter = "text and comma separated (*.txt;*.csv)|*.txt;*.csv|All files (*.*)|*.*";
    request.folder = lastFolder_;
    const auto picked = core::FileDialog(prompter_, request);
    const auto paths = core::PickedPaths(picked);
    // An empty result means nothing was picked. Only the first path is used.
    if (paths.empty()) return;
    slab3d::ImportColumns cols;
    // The column numbers are passed on as the user typed them.
    for (int i = 0; i < 5; ++i) cols.col[i] = settings_.text(kSection, "txtImportCol", i);
    cols.header = settings_.checked(kSection, "chkImportHeader");
    std::vector<std::string> missing;
    std::string error;
    if (!slab3d::ImportBoringInfo(set_, paths.front(), cols, missing, error)) {
        prompter_.info(error, "RYN", core::MessageIcon::Exclamation);
        return;
    }
    if (!missing.empty()) {
        std::string text = "Following logs had no import:\r\n";
        for (const auto& id : missing) text += "\r\n" + id;
        prompter_.info(text, "RYN", core::MessageIcon::None);
    }
    // The import changed the boring set, not the boxes, so the selected log is shown again to
    // bring them up to date. With nothing selected this does nothing.
    lstLogs_Click(selected_);
}

void frm3Dslab::cmdGetFilename_Click() {
    const auto folder = prompter_.pickFolder("Select Output Folder", settings_.text(kSection, "txtOutput_Path"));
    // The path box is locked, so this dialog is the user's way to set it. A cancelled dialog gives
    // no value and leaves the path empty.
    settings_.setText(kSection, "txtOutput_Path", folder.value_or(""));
}

// Runs the time series or the single-file export, then saves a project file beside the output. The
// options are read once at the start, so the project records the same ones the export used.
void frm3Dslab::cmdOutput_Click() {
    const slab3d::SlabOptions o = slabOptionsFrom(settings_);
    // Override cursors stack up, so this needs its matching restore on each way out; there is no
    // return between the two.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool completed = false;
    std::int32_t rows = 0;
    // Taken once and handed to whichever export runs.
    const core::DateTime now = core::localNow();
    if (settings_.checked(kSection, "chkTimeSeries")) {
        completed = slab3d::ExportTimeSeries(set_, o, prompter_, now).done;
        // A time series has no single row count. The -1 keeps the line count label at its earlier
        // value, while a count of 0 is still shown.
        rows = -1;
    } else {
        // The density and averaging numbers are passed beside the options, which hold the same
        // values as text.
        const auto r = slab3d::ExportSlabCSV(set_, o, o.outputFilename, o.outputPath, o.densityFilter,
                                             core::leadingNumber(o.densityThreshold), core::leadingNumber(o.densityMin),
                                             false, o.average, core::leadingNumber(o.averageInterval), prompter_, now);
        completed = r.written;
        rows = r.rows;
    }
    QApplication::restoreOverrideCursor();
    if (rows >= 0) settings_.setText(kSection, "lblLineCount", std::to_string(rows));
    // Without a completed export no project file is written; the row count has been shown by then.
    if (!completed) return;
    std::string error;
    // With the output path "D:/Site/3D LIF Output" and the run name "Run1" the project goes to
    // "D:/Site/3D LIF Output/Run1.lif.evsprj.txt".
    const std::string project = o.outputPath + "/" + set_.gSlabRunName + ".lif.evsprj.txt";
    if (!slab3d::Save3DSlabProject(project, set_, o, error)) prompter_.info(error, "RYN", core::MessageIcon::Exclamation);
}

// Loads into local copies first and stores them only on success, so a failed load leaves the
// settings as they were.
void frm3Dslab::cmdProjectLoad_Click() {
    const auto path = prompter_.openPath("Open", lastFolder_, "Project file (*.lif.evsprj.txt)");
    if (!path || path->empty()) return;
    // Starts from the current boxes, so an option the loader does not set keeps its present value.
    slab3d::SlabOptions o = slabOptionsFrom(settings_);
    slab3d::ProjectTexts texts;
    std::string error;
    if (!slab3d::Load3DSlabProject(*path, set_, o, texts, error)) {
        prompter_.info(error, "RYN", core::MessageIcon::Exclamation);
        return;
    }
    storeSlabOptions(settings_, o);
    // These three are not part of SlabOptions and so come back separately. Writing the site start
    // depth here is not typing, so txtStartDepth_Site_Change does not run.
    settings_.setText(kSection, "txtSymbol", texts.symbol);
    settings_.setText(kSection, "txtStartDepth_Site", texts.startDepthSite);
    settings_.setText(kSection, "txtElevation_Site", texts.elevationSite);
    // Needed because the loader works on the boring set, while the list still shows the logs from
    // before.
    FillList();
    lstLogs->setCurrentRow(0);
    // Fills the boxes whether or not the line above counted as a change of row. For a project
    // without logs the range check makes it do nothing.
    lstLogs_Click(0);
}

void frm3Dslab::cmdProjectSave_Click() {
    const auto path = prompter_.savePath("Save As", lastFolder_, "Project file (*.lif.evsprj.txt)");
    // A cancelled dialog and an empty name both end here, before anything is written.
    if (!path || path->empty()) return;
    std::string error;
    if (!slab3d::Save3DSlabProject(*path, set_, slabOptionsFrom(settings_), error))
        prompter_.info(error, "RYN", core::MessageIcon::Exclamation);
}

// Both closeEvent() and the destructor call this, and the flag lets only the first call write.
// Changes made to the store after that are not saved by this window.
void frm3Dslab::Save3DSlabSettings() {
    if (saved_) return;
    saved_ = true;
    modIni::SaveFormControls(optionsIni_, settings_, kSection);
}

// Saves before the base class handles the event, while the window and its settings are still in
// use.
void frm3Dslab::closeEvent(QCloseEvent* event) {
    Save3DSlabSettings();
    QWidget::closeEvent(event);
}

// Shows the one window kept in holder, building it if there is none. The returned reference is
// good only until the window is closed.
frm3Dslab& open3Dslab(Application& app, QPointer<frm3Dslab>& holder, slab3d::BoringSet& set) {
    if (holder.isNull()) {
        holder = new frm3Dslab(app.prompter, app.settings, app.gOptionsIni, set, &app.window());
        // Closing deletes the window, and the QPointer then turns null by itself. The next call
        // therefore builds a new window, with the resets of the constructor, instead of showing
        // the old one.
        holder->setAttribute(Qt::WA_DeleteOnClose);
    }
    holder->show();
    // A window that is already open may lie behind others, and show() alone would not bring it
    // forward.
    holder->raise();
    return *holder;
}

}  // namespace app
