// The control panel's tabs of the log and its site: Browse, GPS and Info.
#include "app/control_panel/frm_tab.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <set>

#include "app/control_panel/tab_controls.h"
#include "app/control_panel/tab_form.h"
#include "app/control_panel/tab_logic.h"
#include "core/settings.h"

namespace app {

using tabform::add;
using tabform::Form;
using tabform::fromBgr;
using tabform::key;
using tabform::page;
using tabform::setBack;
using tabform::stretch;

// ---------------------------------------------------------------- Browse

void frmTab::buildBrowse() {
    // The form works on the panel's binder and name map, which is how the controls made through it
    // can later be found by control().
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Browse");
    auto* top = new QWidget(p);
    auto* g = new QGridLayout(top);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(2);
    g->addWidget(new QLabel("File Path", top), 0, 0);
    auto* file = f.text(top, "txtBrowse_File", -1, false,
                        "Paste in a file name and hit enter to load. When data loads, this box contains the data path");
    // Enter, select-all on focus and select-all on click for this box live in
    // frmTab::eventFilter(). Without the filter the box would still take text, but Enter would not
    // load the file.
    file->installEventFilter(this);
    g->addWidget(file, 1, 0);
    auto* explorer = f.button(top, "cmdOpenExplorer", "Open", -1, "Open in Windows Explorer");
    explorer->setFixedWidth(40);
    connect(explorer, &QPushButton::clicked, this, [this] { logic_.cmdOpenExplorer_Click(); });
    g->addWidget(explorer, 1, 1);

    drvList_ = f.name(new QComboBox(top), "drvList");
    // The width follows a minimum of 8 characters instead of the longest entry, so a long volume
    // name cannot push the narrow panel wider.
    drvList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drvList_->setMinimumContentsLength(8);
    // A first fill from the drives known now; syncBrowse() replaces the entries when the logic's
    // list differs.
    for (const auto& d : logic_.drives()) drvList_->addItem(QString::fromStdString(d));
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so
    // syncBrowse() can select the stored drive without starting a drive change. That is why there
    // is no syncing_ test here, unlike the lists below.
    connect(drvList_, &QComboBox::activated, this,
            [this](int i) { logic_.drvList_Change(drvList_->itemText(i).toStdString()); });
    g->addWidget(drvList_, 2, 0, 1, 2);

    auto* pathRow = new QHBoxLayout;
    dir1Path_ = new QLabel(top);
    dir1Path_->setObjectName("lblDir1Path");
    // The small minimum lets the layout shrink the label below its text width; syncBrowse()
    // shortens the text to fit.
    dir1Path_->setMinimumWidth(10);
    auto* up = new QToolButton(top);
    // This button and the path label get an object name but no entry in the name map, so control()
    // returns null for them.
    up->setObjectName("cmdDir1Up");
    up->setText("..");
    up->setToolTip("Parent folder");
    connect(up, &QToolButton::clicked, this, [this] { logic_.dir1Up(); });
    pathRow->addWidget(up);
    pathRow->addWidget(dir1Path_, 1);
    g->addLayout(pathRow, 3, 0, 1, 2);

    dir1_ = f.name(new QListWidget(top), "Dir1");
    dir1_->setFixedHeight(110);
    // Needed for the Enter key, which eventFilter() passes to Dir1_KeyDown().
    dir1_->installEventFilter(this);
    // Refilling the list and restoring its row in syncBrowse() also raise this signal. Without the
    // syncing_ test the logic would take its own redraw for a choice and lose the index it had
    // set.
    connect(dir1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing_) logic_.setDir1ListIndex(row);
    });
    // A double-click follows the same path as Enter, so both open a folder through one routine of
    // the logic.
    connect(dir1_, &QListWidget::itemDoubleClicked, this, [this] { logic_.Dir1_KeyDown(TabLogic::kKeyEnter); });
    g->addWidget(dir1_, 4, 0, 1, 2);

    g->addWidget(new QLabel("Folder Search", top), 5, 0);
    auto* search = f.text(top, "txtBrowse_FilterFolder", -1, false, "Input folder search text and click the next button");
    g->addWidget(search, 6, 0);
    auto* next = f.button(top, "cmdBrowseNext", ">", -1, "Next");
    next->setFixedWidth(40);
    connect(next, &QPushButton::clicked, this, [this] { logic_.cmdBrowseNext_Click(); });
    g->addWidget(next, 6, 1);

    filList_ = f.name(new QListWidget(top), "FilList");
    filList_->setFixedHeight(130);
    filList_->installEventFilter(this);
    connect(filList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no current row, as after the list is cleared, and is not a file to open;
        // the syncing_ test keeps out rows set by syncBrowse().
        if (!syncing_ && row >= 0) logic_.FilList_Click(row);
    });
    // The first click of the pair has already made the row current, so FilList_Click() has seen it
    // before the double-click arrives.
    connect(filList_, &QListWidget::itemDoubleClicked, this, [this] { logic_.FilList_DblClick(); });
    g->addWidget(filList_, 7, 0, 1, 2);
    add(p, top);

    auto* filter = f.frame("fraBrowse_Filter", "Filename Filter", p);
    auto* fg = Form::grid(filter);
    auto* fbox = f.text(filter, "txtBrowse_Filter", -1, false, "Input file pattern, accepts * wildcard");
    // Lets eventFilter() turn a double-click in the box into txtBrowse_Filter_DblClick().
    fbox->installEventFilter(this);
    fg->addWidget(fbox, 0, 0);
    fg->addWidget(new QLabel("Count", filter), 0, 1);
    fg->addWidget(f.label(filter, "lblBrowse_Count"), 0, 2);
    add(p, filter);

    auto* preview = f.frame("fraBrowse_Preview", "Preview", p);
    picBrowse_ = f.name(new QLabel(preview), "picBrowse");
    // Fixed at 154 x 200 px, the size of a portrait preview. A landscape one is 119 px high and
    // leaves the lower part white, and the panel does not jump as files change.
    picBrowse_->setFixedSize(2318 / kTwipsPerPixel, 3000 / kTwipsPerPixel);
    picBrowse_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label also shows notices in place of a picture, and these may be longer than 154 px.
    picBrowse_->setWordWrap(true);
    // A QLabel has no double-click signal, so the event filter supplies picBrowse_DblClick().
    picBrowse_->installEventFilter(this);
    picBrowse_->setStyleSheet("background: white; border: 1px solid #A0A0A0;");
    Form::grid(preview)->addWidget(picBrowse_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    add(p, preview);
    stretch(p);
}

// ---------------------------------------------------------------- GPS

void frmTab::buildGps() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "GPS");
    auto* status = f.frame("fraGPS_Status", "GPS Status", p);
    f.row(status, "UTC (hhmmss)", "txtGPS_UTC", -1, true);
    f.row(status, "Age (hh:mm:ss)", "txtGPS_TimeElapsed", -1, true);
    f.row(status, "Num. of Sat's", "txtGPS_NumSats", -1, true);
    f.row(status, "Horiz. DOP", "txtGPS_HDOP", -1, true);
    f.row(status, "DGPS Age (s)", "txtGPS_DGPSAge", -1, true);
    f.row(status, "Base Station ID", "txtGPS_BaseStationID", -1, true);
    auto* g = Form::grid(status);
    // The elevation row has a third column for its unit, so it is placed by hand in the next free
    // row of the same grid.
    int r = g->rowCount();
    g->addWidget(new QLabel("Elevation", status), r, 0);
    g->addWidget(f.text(status, "txtGPS_Alt", -1, true), r, 1);
    // The lblUnit indices run on across the tabs: 3 and 4 here, 5 and 6 on the Info tab. An index
    // used twice would give two labels the same name, such as "lblUnit(3)".
    g->addWidget(f.label(status, "lblUnit", 3), r, 2);
    // The row count is read again because the elevation row has just raised it; with the old value
    // the two rows would lie on top of each other.
    r = g->rowCount();
    g->addWidget(new QLabel("Geoidal Sep.", status), r, 0);
    g->addWidget(f.text(status, "txtGPS_Geoidal", -1, true), r, 1);
    g->addWidget(f.label(status, "lblUnit", 4), r, 2);
    // These captions are too long to stand beside a field in the narrow panel, so caption and
    // field each take a full row, one under the other.
    for (const auto& [caption, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Latitude (DD MMM.MM C)", "txtGPS_Latitude"},
             {"Longitude (DDD MM.MM C)", "txtGPS_Longitude"},
             {"Latitude (D.D / N=+, S=-)", "txtGPS_LatitudeDec"},
             {"Longitude (D.D / E=+  W=-)", "txtGPS_LongitudeDec"}}) {
        f.span(status, new QLabel(caption, status));
        f.span(status, f.text(status, name, -1, true));
    }
    const QString tip = "Computed by RYN from GPS data";
    f.row(status, "UTM X", "txtGPS_East", -1, true, "Meters", tip);
    f.row(status, "UTM Y", "txtGPS_North", -1, true, "Meters", tip);
    f.row(status, "Zone", "txtGPS_Zone", -1, true, {}, tip);
    f.row(status, "N/S", "txtGPS_NS", -1, true, {}, tip);
    auto* lampRow = new QWidget(status);
    auto* lh = new QGridLayout(lampRow);
    lh->setContentsMargins(0, 2, 0, 0);
    lh->setHorizontalSpacing(3);
    lh->setVerticalSpacing(2);
    const char* fixCaptions[] = {"None", "GPS", "DGPS", "2D", "3D"};
    // Row and column of each lamp, in the order of the captions. The first three fill the upper
    // row; "2D", index 3, goes to row 1, column 1, under "GPS", and the cell under "None" stays
    // empty.
    const int cells[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}};
    for (int i = 0; i < 5; ++i) {
        auto* cell = new QWidget(lampRow);
        auto* ch = new QHBoxLayout(cell);
        ch->setContentsMargins(0, 0, 0, 0);
        ch->setSpacing(3);
        auto* lamp = f.name(new Lamp(cell), "shpFix", i);
        // The position is the index sync() passes to fixLamp(), so captions, cells and the logic's
        // numbering have to keep one order. sync() uses these pointers unchecked, so all five must
        // be set.
        fixLamps_[static_cast<size_t>(i)] = lamp;
        ch->addWidget(lamp);
        ch->addWidget(new QLabel(fixCaptions[i], cell));
        ch->addStretch(1);
        lh->addWidget(cell, cells[i][0], cells[i][1]);
    }
    f.span(status, lampRow);
    add(p, status);

    auto* format = f.frame("fraGPS_Format", "Info Format", p);
    auto* fg = Form::grid(format);
    fg->addWidget(f.option(format, "optGPS_Clip", 0, "DD MM"), 0, 0);
    fg->addWidget(f.option(format, "optGPS_Clip", 1, "D.D"), 0, 1);
    auto* clip = f.button(format, "cmdGPS_Clip", "Clipboard", -1, "Copy current GPS to clipboard");
    connect(clip, &QPushButton::clicked, this, [this] { logic_.cmdGPS_Clip_Click(); });
    fg->addWidget(clip, 0, 2);
    add(p, format);

    auto* storing = f.frame("fraGPS_Storing", "GPS Info Storing", p);
    // The three choices share one name and differ by index, 0 to 2, so they stand for one setting;
    // changing an index would change the meaning of a stored choice.
    f.span(storing, f.option(storing, "optGPStoInfo", 0, "Auto Transfer at Log Start"));
    f.span(storing, f.option(storing, "optGPStoInfo", 1, "Manual Transfer"));
    f.span(storing, f.option(storing, "optGPStoInfo", 2, "Manually Enter on Info Tab"));
    f.span(storing, f.check(storing, "chk_GPS_AutoElevation", "Include Elevation in Transfers"));
    // Built with the storing frame as parent and added to it as a spanning row, so it shows and
    // hides together with that frame.
    auto* transfer = f.frame("fraGPS_Transfer", "Transfer GPS Data to Info Tab", storing);
    auto* tb = f.button(transfer, "cmdTransferGPS", "Transfer");
    connect(tb, &QPushButton::clicked, this, [this] { logic_.cmdTransferGPS_Click(); });
    Form::grid(transfer)->addWidget(tb, 0, 0);
    f.span(storing, transfer);
    add(p, storing);

    auto* nmea = f.frame("fraGPS_String", "NMEA String (GGA)", p);
    f.span(nmea, f.text(nmea, "txtGPS_NMEA", -1, true));
    // An explicitly hidden child stays hidden when its page is shown. The frame and its field
    // still exist under their names, and showFrame() can bring the frame up.
    nmea->hide();
    add(p, nmea);
    add(p, f.check(p, "chkGPS_Filename", "Auto-file GPS"));
    auto* log = f.check(p, "chkGPS_Log", "Log GPS");
    // Hidden in the same way: the check box keeps its name and its binding but is not offered to
    // the user.
    log->hide();
    add(p, log);
    stretch(p);
}

// ---------------------------------------------------------------- Info

void frmTab::buildInfo() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Info");
    auto* edit = f.frame("fraInfo_Edit", "Editable Info - Stored After Record", p);
    // Collects the fields that get the event filter. Select-all on focus needs both this list and
    // the field's name in kSelectAll of eventFilter(); a new field has to be added in both places.
    std::vector<QWidget*> selectAll;
    selectAll.push_back(f.row(edit, "Site Name", "txtInfo_SiteName", -1, false, {}, "Enter site name here"));
    selectAll.push_back(f.row(edit, "Client Name", "txtInfo_ClientName"));
    selectAll.push_back(f.row(edit, "Job Number", "txtInfo_JobNumber"));
    selectAll.push_back(f.row(edit, "Operator", "txtInfo_Operator"));
    // The unit name ("Color_USB4F01234 (simulated)") is longer than the other fields: its box
    // takes the frame's whole width under its caption.
    f.span(edit, new QLabel("RYN Unit", edit));
    f.span(edit, f.text(edit, "txtInfo_RYNUnit", -1, true));
    f.row(edit, "Coord. System", "txtInfo_CoordSystem", -1, true);
    auto* g = Form::grid(edit);
    const int r = g->rowCount();
    g->addWidget(new QLabel("Elevation", edit), r, 0);
    // Whether elevation, latitude and longitude can be typed in is not settled here: sync() sets
    // their read-only state and background from fieldLocked() at each redraw.
    selectAll.push_back(f.text(edit, "txtInfo_Elevation", -1, true));
    g->addWidget(selectAll.back(), r, 1);
    g->addWidget(f.label(edit, "lblUnit", 5), r, 2);
    selectAll.push_back(f.row(edit, "Y Coord. (Lat-N)", "txtInfo_Latitude", -1, true));
    selectAll.push_back(f.row(edit, "X Coord. (Lng-E)", "txtInfo_Longitude", -1, true));
    f.span(edit, new QLabel("Log Notes - Comments", edit));
    auto* notes = f.name(new QPlainTextEdit(edit), "txtInfo_LogNotes");
    // The notes are a multi-line box created directly rather than through the form's text(), so
    // binding and background colour have to be set here by hand.
    binder_->bind(notes, "txtInfo_LogNotes", -1, 250);
    notes->setFixedHeight(52);
    setBack(notes, TabLogic::kEditable);
    selectAll.push_back(notes);
    f.span(edit, notes);
    // Installed in one pass at the end, when the list is complete. The unit and coordinate system
    // fields are left out and behave as plain fields.
    for (QWidget* w : selectAll) w->installEventFilter(this);
    add(p, edit);

    auto* transfer = f.button(p, "cmdTransferInfo", "^ Transfer ^");
    connect(transfer, &QPushButton::clicked, this, [this] { logic_.cmdTransferInfo_Click(); });
    add(p, transfer);

    // The fields below have names of their own ending in "St", apart from the editable ones above.
    // So the two frames can hold different values, and typing above does not alter the log
    // information shown here.
    auto* shown = f.frame("fraInfo_Locked", "Displayed Log Info - Locked", p);
    f.row(shown, "Date", "txtInfo_AcquireDateSt", -1, true);
    f.row(shown, "Time", "txtInfo_AcquireTimeSt", -1, true);
    f.row(shown, "Site Name", "txtInfo_SiteNameSt", -1, true);
    f.row(shown, "Client Name", "txtInfo_ClientNameSt", -1, true);
    f.row(shown, "Job Number", "txtInfo_JobNumberSt", -1, true);
    f.row(shown, "Operator", "txtInfo_OperatorSt", -1, true);
    f.span(shown, new QLabel("RYN Unit", shown));
    f.span(shown, f.text(shown, "txtInfo_RYNUnitSt", -1, true));
    f.row(shown, "Coord. System", "txtInfo_CoordSystemSt", -1, true);
    auto* sg = Form::grid(shown);
    const int sr = sg->rowCount();
    sg->addWidget(new QLabel("Elevation", shown), sr, 0);
    sg->addWidget(f.text(shown, "txtInfo_ElevationSt", -1, true), sr, 1);
    // The last of the unit labels, index 6, beside the elevation of the displayed log.
    sg->addWidget(f.label(shown, "lblUnit", 6), sr, 2);
    f.row(shown, "X Cord. (Long/E)", "txtInfo_LongitudeSt", -1, true);
    f.row(shown, "Y Cord. (Lat/N)", "txtInfo_LatitudeSt", -1, true);
    f.span(shown, new QLabel("Log Notes - Comments", shown));
    f.span(shown, f.text(shown, "txtInfo_LogNotesSt", -1, true));
    auto* version = f.label(shown, "lblInfo_VersionSt");
    f.span(shown, version);
    add(p, shown);
    // These two fields have no place in the layout and are hidden at once; they exist so that the
    // date and time have a bound control under their names.
    for (const char* n : {"txtInfo_AcquireDate", "txtInfo_AcquireTime"}) f.text(p, n, -1, true)->hide();
    stretch(p);
}

}  // namespace app
