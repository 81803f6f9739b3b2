/*
 * Asks for the title and columns of an extra plot and hands the answer to an import that waits for
 * it. ExtraPlotLogic holds the entries and the rules without any widgets; frmExtraPlot mirrors
 * them in its boxes. wait() shows the file's facts and runs a nested event loop until OK, "Load
 * HVC" or Cancel quits it, then returns what choice() makes of the logic state. The flag
 * chkVisible links the two: it is true while an answer is still due, and wait() skips the loop
 * when it is already false.
 */
#include "app/options/frm_extra_plot.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

// Starts a fresh question. Assigning a new object puts every field back to its declared initial
// value, so nothing from an earlier answer remains; the flags are set after that because the
// assignment would overwrite them. In the code here only this method makes chkVisible true again.
void ExtraPlotLogic::Form_Load(bool colorMode) {
    *this = ExtraPlotLogic{};
    chkVisible = true;
    chkHVC = false;
    presetVisible = colorMode;
}

// Takes over the file's facts as text for display. Title and column setup are left alone, so
// entries made before the file was chosen survive.
void ExtraPlotLogic::fill(const std::string& file, int columns, int headers) {
    txtFile = file;
    txtCols = std::to_string(columns);
    txtHeader = std::to_string(headers);
}

// Checks file, title and columns in that order and reports the first one that is lacking. Only
// Confirmed clears chkVisible; after a refusal the question stays open with its entries unchanged.
ExtraPlotLogic::Ok ExtraPlotLogic::cmdOK_Click() {
    if (txtFile.empty()) return Ok::Beep;
    if (txtTitle.empty()) return Ok::NeedTitle;
    // Entries are counted as commas plus one, with empty text as 0: "1,0,6" gives 3 and passes,
    // "1" gives 1 and is refused. Only the count is checked here, not what the entries contain.
    int entries = txtFileCols.empty() ? 0 : 1;
    for (char c : txtFileCols) entries += c == ',' ? 1 : 0;
    if (entries < 2) return Ok::NeedColumns;
    chkVisible = false;
    return Ok::Confirmed;
}

// Answers the question with a fixed title and column setup. It does not ask for a file, so it may
// come before one is chosen; the cleared chkVisible then lets the later wait() go straight
// through.
void ExtraPlotLogic::cmdHVC_Click() {
    chkHVC = true;
    txtTitle = "HVC";
    txtFileCols = "1,7";
    chkVisible = false;
}

// The emptied column setup is what marks a cancel, since choice() returns nothing for it. The file
// name stays.
void ExtraPlotLogic::cmdCancel_Click() {
    txtFileCols.clear();
    chkVisible = false;
}

// Turns the state into the import's answer, or nothing when there is no file or no column setup.
// After a confirmed OK both are present; after Cancel the columns are empty.
std::optional<modFileIO::PlotFileHooks::ExtraPlotChoice> ExtraPlotLogic::choice() const {
    if (txtFile.empty() || txtFileCols.empty()) return std::nullopt;
    return modFileIO::PlotFileHooks::ExtraPlotChoice{txtFile, txtFileCols, txtTitle, chkHVC};
}

namespace {
// Makes a grey box for values that are shown but not typed. The object name is what field()
// searches for.
QLineEdit* readOnly(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
    return e;
}

// A wrapped note, tall enough for its lines at the window's width (a grid alone may squeeze it).
QLabel* note(const QString& text, QWidget* parent, int width = 320) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Measures the wrapped text at the given width; the height of 10000 is just a bound large
    // enough not to limit it, and 2 pixels are added as slack.
    l->setMinimumHeight(l->fontMetrics().boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() + 2);
    return l;
}
}  // namespace

// The window flags ask for a title bar without a close button, and the dialog is not modal, so
// other windows remain usable while wait() runs.
frmExtraPlot::frmExtraPlot(bool colorMode, std::function<void(const std::string&)> message, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), message_(std::move(message)) {
    setObjectName("frmExtraPlot");
    setWindowTitle(QStringLiteral("Extra Plot"));
    setModal(false);
    beep = [] { QApplication::beep(); };
    // Must come before the widgets are made, because they read presetVisible and txtFileCols from
    // the logic.
    logic_.Form_Load(colorMode);

    auto* layout = new QVBoxLayout(this);
    auto* fraFile = new QGroupBox(QStringLiteral("File Info"), this);
    auto* g = new QGridLayout(fraFile);
    auto* command1 = new QPushButton(QStringLiteral("Load Data"), fraFile);
    command1->setObjectName("Command1");
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter could press the one
    // with the focus. Turning this off here, on "Load HVC" and on Cancel leaves Enter to OK.
    command1->setAutoDefault(false);
    g->addWidget(command1, 0, 0, 1, 2);
    txtFile_ = readOnly(fraFile, "txtFile");
    txtCols_ = readOnly(fraFile, "txtCols");
    txtHeader_ = readOnly(fraFile, "txtHeader");
    g->addWidget(new QLabel(QStringLiteral("File"), fraFile), 1, 0);
    g->addWidget(txtFile_, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Columns in file"), fraFile), 2, 0);
    g->addWidget(txtCols_, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Header rows"), fraFile), 3, 0);
    g->addWidget(txtHeader_, 3, 1);
    g->addWidget(note(QStringLiteral("The import file must be a *.txt file. You can save an Excel spreadsheet as a txt "
                                     "file by using 'file > save as...'"),
                      fraFile),
                 4, 0, 1, 2);
    layout->addWidget(fraFile);

    auto* fraCustom = new QGroupBox(QStringLiteral("Custom Import"), this);
    auto* c = new QGridLayout(fraCustom);
    txtTitle_ = new QLineEdit(fraCustom);
    txtTitle_->setObjectName("txtTitle");
    txtFileCols_ = new QLineEdit(QString::fromStdString(logic_.txtFileCols), fraCustom);
    txtFileCols_->setObjectName("txtFileCols");
    c->addWidget(new QLabel(QStringLiteral("Plot title"), fraCustom), 0, 0);
    c->addWidget(txtTitle_, 0, 1);
    c->addWidget(new QLabel(QStringLiteral("Column setup"), fraCustom), 1, 0);
    c->addWidget(txtFileCols_, 1, 1);
    c->addWidget(note(QStringLiteral("Depth,Data,Color (optional)"), fraCustom), 2, 1);
    c->addWidget(note(QStringLiteral("If Depth and Color only, put 0 for Data (example 1,0,6)"), fraCustom), 3, 1);
    layout->addWidget(fraCustom);

    fraColor_ = new QGroupBox(QStringLiteral("Preset Import"), this);
    fraColor_->setObjectName("fraColor");
    auto* p = new QVBoxLayout(fraColor_);
    auto* cmdHVC = new QPushButton(QStringLiteral("Load HVC"), fraColor_);
    cmdHVC->setObjectName("cmdHVC");
    cmdHVC->setAutoDefault(false);
    cmdHVC->setEnabled(logic_.presetVisible);
    p->addWidget(cmdHVC);
    p->addWidget(
        note(QStringLiteral("For FERNO (soil color) data only. Load the Hue Value Chroma as separate plots"), fraColor_));
    fraColor_->setVisible(logic_.presetVisible);
    layout->addWidget(fraColor_);

    layout->addWidget(note(QStringLiteral("To delete extra plot data from the file, edit the *.lif.plt file in a text "
                                          "editor."),
                           this));
    layout->addWidget(note(QStringLiteral("You will need to delete all the tags that are associated with the extra plot "
                                          "your are attempting to delete: Title_X, File_X, Cols_X where X is the plot "
                                          "you wish to delete."),
                           this));
    auto* buttons = new QHBoxLayout;
    auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    setFixedWidth(380);

    connect(command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdHVC, &QPushButton::clicked, this, [this] { cmdHVC_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Every edit goes to the logic at once, so the OK check reads the logic and never the boxes.
    // Text set by code takes the same path and writes back the same value.
    connect(txtTitle_, &QLineEdit::textChanged, this, [this](const QString& t) { logic_.txtTitle = t.toStdString(); });
    connect(txtFileCols_, &QLineEdit::textChanged, this,
            [this](const QString& t) { logic_.txtFileCols = t.toStdString(); });
    txtTitle_->setFocus();
}

// Deleting the window during a wait has to end the nested loop, or wait() would never return to
// its caller.
frmExtraPlot::~frmExtraPlot() {
    if (waiting_ != nullptr) waiting_->quit();
}

QLineEdit* frmExtraPlot::field(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

// Blocks its caller, but not the application, until the question is answered; an empty result
// means cancelled or window deleted. It does not show the window itself.
std::optional<modFileIO::PlotFileHooks::ExtraPlotChoice> frmExtraPlot::wait(const std::string& file, int columns,
                                                                            int headers) {
    logic_.fill(file, columns, headers);
    txtFile_->setText(QString::fromStdString(logic_.txtFile));
    txtCols_->setText(QString::fromStdString(logic_.txtCols));
    txtHeader_->setText(QString::fromStdString(logic_.txtHeader));
    if (logic_.chkVisible) {
        // "Load HVC" pressed before the file was chosen goes on at once.
        QPointer<frmExtraPlot> self(this);
        QEventLoop loop;
        // Publishes the loop so that the button handlers and the destructor can quit it.
        waiting_ = &loop;
        loop.exec();
        // The window may have been deleted while the loop ran. Its members are then gone, so this
        // test on the local pointer has to come before waiting_ or logic_ is touched.
        if (self.isNull()) return std::nullopt;
        // The loop is a local object about to be destroyed; a pointer left behind would make a
        // later confirmed() call quit on a dead object.
        waiting_ = nullptr;
    }
    return logic_.choice();
}

void frmExtraPlot::Command1_Click() {
    // Calling an empty std::function throws, so the button does nothing until a handler is set.
    if (loadData) loadData();
}

// Ends a running wait and carries no result: wait() reads the answer from the logic, so the logic
// must be updated first. Cancel uses it as well. With no wait running it does nothing.
void frmExtraPlot::confirmed() {
    if (waiting_ != nullptr) waiting_->quit();
}

// Lets the logic judge the entries and only reports the outcome. The three refusals return without
// quitting the loop, so the user can correct the entries and press OK again.
void frmExtraPlot::cmdOK_Click() {
    switch (logic_.cmdOK_Click()) {
        case ExtraPlotLogic::Ok::Beep:
            if (beep) beep();
            return;
        case ExtraPlotLogic::Ok::NeedTitle:
            if (message_) message_(ExtraPlotLogic::kNeedTitle);
            return;
        case ExtraPlotLogic::Ok::NeedColumns:
            if (message_) message_(ExtraPlotLogic::kNeedColumns);
            return;
        case ExtraPlotLogic::Ok::Confirmed:
            confirmed();
            return;
    }
}

// The logic sets the preset first, the boxes then show it, and the wait is ended last.
void frmExtraPlot::cmdHVC_Click() {
    logic_.cmdHVC_Click();
    txtTitle_->setText(QString::fromStdString(logic_.txtTitle));
    txtFileCols_->setText(QString::fromStdString(logic_.txtFileCols));
    confirmed();
}

void frmExtraPlot::cmdCancel_Click() {
    logic_.cmdCancel_Click();
    txtFileCols_->setText(QString());
    // quit() only tells the loop to end; wait() resumes and resets waiting_ after this handler has
    // returned.
    const bool wasWaiting = waiting_ != nullptr;
    confirmed();
    // While the import waits it closes the window itself; otherwise Cancel closes it.
    if (!wasWaiting) {
        // This runs inside a click or close event of the window, so deletion is put off until
        // control is back in the event loop. The window must therefore have been created with new.
        hide();
        deleteLater();
    }
}

void frmExtraPlot::closeEvent(QCloseEvent* event) {
    // No close box: any other close is Cancel.
    event->ignore();
    // With the event ignored, Qt does not hide the window; whether it goes away now or stays for
    // the waiting import is decided in cmdCancel_Click.
    cmdCancel_Click();
}

}  // namespace app
