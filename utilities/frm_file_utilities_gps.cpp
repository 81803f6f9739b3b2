// File Utilities, "GPS Import" tab: a GPS text table written into the headers
// of the logs it names.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/file_pick.h"
#include "core/number_text.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_file_utilities_widgets.h"

namespace utilities {

using namespace fu_widgets;

// Lays out a three-step import and runs it: column numbers are entered, a text table is loaded
// with them into gpsTable_, and that table is then applied to the logs. gpsTable_ is the state
// shared by the steps, so Load has to succeed once before Apply does anything. The column boxes
// and the header option are read only while loading, so changing them later has no effect until
// the file is loaded again. The unit and coordinate system are read when the import is applied.
// Progress comes back through a callback that writes the output box and the counter.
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
    const char* colTips[4] = {"The col. that has LIF_01, LIF_02 etc.", "Latitude or Northing",
                              "Longitude or Easting", "Set to 0 or blank if not part of GPS txt file"};
    const char* colDefaults[4] = {"1", "3", "2", "0"};
    // Shown in the order log, X, Y, elevation.
    const int order[4] = {0, 2, 1, 3};
    for (int k = 0; k < 4; ++k) {
        // Here k is the grid column and i the index shared by the box, its label, tip and default.
        // For k = 1, i is 2, so the second column shows the X box with default "2"; read from left
        // to right the defaults are 1, 2, 3, 0. Code that reads txtGPS_Col must use i's order:
        // log, Y, X, elevation.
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
    // The two unit buttons get a parent widget of their own, which makes them exclusive with each
    // other and lets them share one grid cell.
    auto* units = new QWidget;
    auto* ul = new QHBoxLayout(units);
    ul->setContentsMargins(0, 0, 0, 0);
    optGPS_ElevUnit[0] = named<QRadioButton>("optGPS_ElevUnit_0", "Ft");
    optGPS_ElevUnit[1] = named<QRadioButton>("optGPS_ElevUnit_1", "M");
    ul->addWidget(optGPS_ElevUnit[0]);
    ul->addWidget(optGPS_ElevUnit[1]);
    ul->addStretch(1);
    g1->addWidget(units, 2, 4);
    // The starting unit follows the metric setting: index 1 is M, index 0 is Ft. Later changes to
    // that setting are not picked up here.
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
    txtGPS_Data->setToolTip(
        "If ~ seen, simply means to long to display, will write to as is in GPS txt file");
    // The data box spans rows 2 and 3, and row 3 takes the spare height, so the example button can
    // sit level with the bottom of the box.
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

void frmFileUtilities::cmdGPS_Example_Click() {
    s_.prompter->info(GpsExampleTable(), {}, core::MessageIcon::None);
}

// The column numbers are checked before the file dialog opens, so the user is not asked for a file
// that could not be used. Of the four columns only the log column is mandatory at this point; the
// others go to the loader as they were parsed.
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
    // The loader fills gpsTable_ directly. Its two failure results each show a message and return
    // before the path and data boxes are touched, so those boxes change only after a load that
    // passed both tests.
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

// Shows the text that the free function of the same name makes from gpsTable_; the prefix is
// needed because the member hides that function.
void frmFileUtilities::GPS_ShowData() {
    txtGPS_Data->setPlainText(listToBox(utilities::GPS_ShowData(gpsTable_)));
}

void frmFileUtilities::GPS_Status(const std::string& line) {
    // The first line replaces the empty text and later ones are appended as new paragraphs.
    if (!txtGPS_Output->toPlainText().isEmpty())
        txtGPS_Output->appendPlainText(q(line));
    else
        txtGPS_Output->setPlainText(q(line));
    // Moving the cursor to the end scrolls the newest line into view. The repaint and the event
    // pass make it appear while the import is still running on this thread. Pending clicks can be
    // delivered there too, which is why the Load and Apply handlers test busy_ first.
    txtGPS_Output->moveCursor(QTextCursor::End);
    txtGPS_Output->repaint();
    QCoreApplication::processEvents();
}

// Does nothing while another operation is running or before a table has been loaded. The options
// are gathered before the form is made busy, so they stay fixed for the whole run.
void frmFileUtilities::cmdGPS_Apply_Click() {
    if (busy_ || !gpsTable_.loaded()) return;
    GpsApplyOptions o;
    o.metres = optGPS_ElevUnit[1]->isChecked();
    o.system = s8(txtGPS_System->text());
    // Without a current log the colour mode is false; the null test must come first because the
    // context is reached through that pointer.
    o.colorMode = s_.log != nullptr && s_.log->context().modes.gColorMode;
    bool started = false;
    setBusy(true);
    GPS_Apply(gpsTable_, o, *s_.prompter, *s_.desktop, [&](const std::string& line, int row, int rows) {
        // The old output is cleared and the status labels appear on the first reported line, not
        // before the call. If the import ends without reporting a line, the previous output stays
        // and the labels never flash up.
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
    // The labels are hidden whether or not the callback showed them, and the form is released
    // last.
    lblStatus[2]->hide();
    lblStatus[3]->hide();
    setBusy(false);
}

}  // namespace utilities
