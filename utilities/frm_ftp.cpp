/*
 * Puts a window around an ftp::Session, which does the transfers. Most boxes are bound to the
 * settings store, button clicks are passed to the session, and the session reports back through
 * callbacks that update the light, the buttons, the pointer and the bulk list. The password takes
 * its own way, from its box straight to the session. When an upload starts, a timer begins to call
 * the session's tick() and goes on until a tick says stop. The password store has to be in place
 * before the session is made, and the widgets before the bindings and callbacks that use them.
 */
#include "utilities/frm_ftp.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "core/settings.h"
#include "core/system_info.h"
#include "display/windows/busy_pointer.h"
#include "display/windows/store_binder.h"
#include "display/windows/tool_window.h"
#include "display/windows/window_fit.h"

namespace utilities {

namespace {
// Section of the settings store in which the bound controls of this window are kept.
constexpr const char* kSection = "FTP";

// Small blue reference that ties a control to the note of the same number in the Notes frame. It
// has no parent until a layout takes it.
QLabel* marker(const char* text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: #0000c0;");
    return l;
}
}  // namespace

// The fixed square size keeps the light a circle, since paintEvent draws an ellipse that fills the
// widget.
FtpIndicator::FtpIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("shpHarware(0)");
    setFixedSize(18, 18);
}

// refresh() calls this on every change the session reports, so an unchanged light returns early
// without a repaint. update() only queues the paint.
void FtpIndicator::setLight(ftp::Session::Light light) {
    if (light == light_) return;
    light_ = light;
    update();
}

// Draws a black outline and fills it by state; Off leaves it empty, so the background shows
// through.
void FtpIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (light_) {
    case ftp::Session::Light::Green: p.setBrush(QColor(0x80, 0xFF, 0x80)); break;
    case ftp::Session::Light::Red: p.setBrush(QColor(0xFF, 0x00, 0x00)); break;
    case ftp::Session::Light::Off: p.setBrush(Qt::NoBrush); break;
    }
    // At 18 pixels the circle runs from 1.5 to 16.5, 15 wide, which leaves room at the edge for
    // the one-pixel pen and its smoothing.
    p.drawEllipse(QRectF(1.5, 1.5, width() - 3.0, height() - 3.0));
}

// Builds the widgets, binds them to the store and connects the session. services.settings must not
// be null and must outlive the window, which keeps a reference to it. That reference is taken in
// the initializer list, before services is moved into the session.
frmFTP::frmFTP(ftp::SessionServices services, std::unique_ptr<ftp::PasswordStore> store, QWidget* parent)
    : QWidget(parent, display::kToolWindow), settings_(*services.settings), store_(std::move(store)) {
    setObjectName("frmFTP");
    setWindowTitle(kCaption);
    // The window's own store takes the place of any store in services; without one, the caller's
    // pointer stands. The session gets a bare pointer, which stays valid to its end because store_
    // is declared before session_ and so is destroyed after it.
    if (store_ != nullptr) services.passwords = store_.get();
    session_ = std::make_unique<ftp::Session>(std::move(services));

    // On a screen lower or narrower than the window (a laptop's at 150 % or 200 %) the controls
    // scroll inside it. The notes stand beside the other frames, as high as their wrapped lines
    // need, so that they can be read whole where the window scrolls.
    auto* columns = new QHBoxLayout(display::scrolledContent(this));
    auto* outer = new QGridLayout;

    // Setup.
    auto* setup = new QGroupBox("Setup");
    setup->setObjectName("fraSetup");
    auto* g = new QGridLayout(setup);
    txtHost = new QLineEdit;
    txtHost->setToolTip("For example ftp.example.com");
    txtUserName = new QLineEdit;
    txtPassword = new QLineEdit;
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip("Kept in the desktop keyring, never in the options file");
    txtPort = new QLineEdit;
    txtPort->setToolTip("This is 21 in almost any situatuion");
    txtPort->setMaximumWidth(60);
    const std::pair<const char*, QLineEdit*> rows[4] = {
        {"Host", txtHost}, {"User Name", txtUserName}, {"Password", txtPassword}, {"Port", txtPort}};
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(rows[i].first), i, 0);
        g->addWidget(rows[i].second, i, 1, 1, 2);
    }
    g->addWidget(marker("[1]"), 0, 3);
    shpHarware = new FtpIndicator;
    cmdFTP_MVK = new QPushButton("MVK Default");
    cmdFTP_MVK->setObjectName("cmdFTP_MVK");
    cmdTest = new QPushButton("Test Connection");
    cmdTest->setObjectName("cmdTest");
    auto* setupButtons = new QHBoxLayout;
    setupButtons->addWidget(shpHarware);
    setupButtons->addStretch(1);
    setupButtons->addWidget(cmdFTP_MVK);
    setupButtons->addWidget(cmdTest);
    g->addLayout(setupButtons, 4, 0, 1, 4);
    outer->addWidget(setup, 0, 0);

    // Options.
    auto* options = new QGroupBox("Options");
    options->setObjectName("fraOptions");
    auto* o = new QGridLayout(options);
    chkFTP = new QCheckBox("Enable Auto-FTP");
    // The doubled ampersand shows as a single one; a lone one would be taken as a keyboard
    // shortcut mark.
    chkAuto_RAW = new QCheckBox("Upload *.lif.RAW.bin && *.lif.PLT");
    chkAuto_DAT = new QCheckBox("Upload *.lif.DAT.txt  (if present)");
    chkAuto_JPG = new QCheckBox("Upload *.lif.JPG (if present)");
    chkAuto_PDF = new QCheckBox("Upload *.lif.PDF (if present)");
    o->addWidget(chkFTP, 0, 0);
    auto* note2 = marker("[2]");
    note2->setToolTip("This is so you are not accidently filling up your FTP site when working in the office");
    o->addWidget(note2, 0, 1);
    o->addWidget(chkAuto_RAW, 1, 0);
    o->addWidget(chkAuto_DAT, 2, 0);
    o->addWidget(chkAuto_JPG, 3, 0);
    o->addWidget(chkAuto_PDF, 4, 0);
    o->addWidget(marker("[3]"), 3, 1);
    // Read-only: the folder comes from the store through the binding below and is not typed here.
    lab_txtFolder = new QLineEdit;
    lab_txtFolder->setReadOnly(true);
    lab_txtFolder->setStyleSheet("background: #e0e0e0;");
    o->addWidget(new QLabel("Upload Folder"), 5, 0);
    o->addWidget(lab_txtFolder, 6, 0);
    o->addWidget(marker("[4]"), 6, 1);
    outer->addWidget(options, 0, 1);

    // Bulk upload.
    auto* bulk = new QGroupBox("Bulk Upload");
    bulk->setObjectName("fraBulk");
    auto* b = new QGridLayout(bulk);
    cmdOutput_Multiple = new QPushButton("Add File(s)");
    cmdOutput_Multiple->setObjectName("cmdOutput_Multiple");
    cmdOutput_Multiple_Clear = new QPushButton("Clear");
    cmdOutput_Multiple_Clear->setObjectName("cmdOutput_Multiple_Clear");
    cmdUpload_Bulk = new QPushButton("Upload");
    cmdUpload_Bulk->setObjectName("cmdUpload_Bulk");
    // Disabled until refresh() finds that the session allows a bulk upload.
    cmdUpload_Bulk->setEnabled(false);
    txtFilelist = new QPlainTextEdit;
    txtFilelist->setObjectName("txtFilelist");
    txtFilelist->setReadOnly(true);
    txtFilelist->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* bulkButtons = new QHBoxLayout;
    bulkButtons->addWidget(cmdOutput_Multiple);
    bulkButtons->addWidget(cmdOutput_Multiple_Clear);
    bulkButtons->addWidget(cmdUpload_Bulk);
    bulkButtons->addStretch(1);
    bulkButtons->addWidget(marker("[4]"));
    b->addLayout(bulkButtons, 0, 0);
    b->addWidget(txtFilelist, 1, 0);
    outer->addWidget(bulk, 1, 0, 1, 2);

    // Output.
    auto* output = new QGroupBox("Output");
    output->setObjectName("fraOutput");
    auto* r = new QVBoxLayout(output);
    txtResults = new QPlainTextEdit;
    txtResults->setObjectName("txtResults");
    txtResults->setReadOnly(true);
    txtResults->setStyleSheet("background: #e0e0e0;");
    r->addWidget(txtResults);
    outer->addWidget(output, 2, 0, 1, 2);

    // Notes.
    auto* notes = new QGroupBox("Notes");
    notes->setObjectName("fraNotes");
    auto* n = new QVBoxLayout(notes);
    const char* lines[] = {
        "Note [1]:",
        "This is a barebones utility. For advanced FTP features, check out a program like FileZilla.",
        "This utility assumes a standard FTP server type and normal logon type.",
        "Only files on a local drive (as opposed to a network drive) may be transferred.",
        "Files on the FTP server with the same name will be overwritten without prompting.",
        "Note [2]:",
        "Auto-FTP resets to OFF whenever the software is restarted.",
        "Note [3]:",
        "FTP transfer will fire when you create a jpg/pdf",
        "Note [4]:",
        "Files are uploaded to folder named     Data/[date]-[PC name]"};
    for (const char* line : lines) {
        auto* l = new QLabel(line);
        l->setWordWrap(true);
        // Headings are told from body lines by this prefix alone, so a heading worded differently
        // would lose its bold type.
        if (QString(line).startsWith("Note [")) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        n->addWidget(l);
    }
    n->addStretch(1);
    // The lists take the height left to them, at least a few lines: they ask for the room of a few
    // lines (not the size an editor asks for by default, which would make the window higher than a
    // laptop's screen at 200 %).
    for (QPlainTextEdit* list : {txtFilelist, txtResults}) {
        list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        // Four text lines plus the frame and the document margin at top and bottom. With a line
        // spacing of 16, a frame of 1 and a margin of 4 that is 64 + 2 + 8 = 74 pixels.
        list->setMinimumHeight(4 * list->fontMetrics().lineSpacing() + 2 * list->frameWidth() +
                               2 * static_cast<int>(list->document()->documentMargin()));
    }
    columns->addLayout(outer, 1);
    columns->addWidget(notes, 0, Qt::AlignTop);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(1, 1);
    // Spare height goes to the two lists, one part to the bulk list and two to the transfer log;
    // the row with Setup and Options gets none.
    outer->setRowStretch(1, 1);
    outer->setRowStretch(2, 2);

    // Ticks five times a second, but only during an upload: uploadStarted starts it and
    // Timer1_Timer stops it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    // The store and the boxes.
    binder_ = std::make_unique<display::StoreBinder>(settings_, kSection);
    const std::pair<QLineEdit*, const char*> texts[] = {
        {txtHost, "txtHost"}, {txtUserName, "txtUserName"}, {txtPort, "txtPort"}, {lab_txtFolder, "lab_txtFolder"}};
    // The one name serves as object name and as key in the store, so renaming it would lose the
    // saved value. The password box is left out of the table on purpose: its text goes to the
    // session instead.
    for (const auto& [box, name] : texts) {
        box->setObjectName(name);
        binder_->bind(box, name, -1, display::StoreBinder::LineWrites::OnUserEdit);
    }
    const std::pair<QCheckBox*, const char*> checks[] = {{chkFTP, "chkFTP"},
                                                         {chkAuto_RAW, "chkAuto_RAW"},
                                                         {chkAuto_DAT, "chkAuto_DAT"},
                                                         {chkAuto_JPG, "chkAuto_JPG"},
                                                         {chkAuto_PDF, "chkAuto_PDF"}};
    for (const auto& [box, name] : checks) {
        box->setObjectName(name);
        binder_->bind(box, name);
    }
    // Both lists are read-only and get their text through these bindings; the button handlers here
    // only call the session.
    binder_->bindLog(txtFilelist, "txtFilelist");
    binder_->bindLog(txtResults, "txtResults");

    // editingFinished comes on Enter or when the box loses the focus, so the session does not get
    // a half-typed password at each key.
    connect(txtPassword, &QLineEdit::editingFinished, this,
            [this] { session_->setPassword(txtPassword->text().toStdString()); });
    connect(cmdFTP_MVK, &QPushButton::clicked, this, [this] {
        session_->cmdFTP_MVK_Click();
        // The password box is not bound to the store, so it has to be filled by hand after the
        // preset. setText does not emit editingFinished, so this does not call setPassword.
        txtPassword->setText(QString::fromStdString(settings_.text("FTPPreset", "Password")));
    });
    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
    connect(cmdOutput_Multiple, &QPushButton::clicked, this, [this] { session_->cmdOutput_Multiple_Click(); });
    connect(cmdOutput_Multiple_Clear, &QPushButton::clicked, this,
            [this] { session_->cmdOutput_Multiple_Clear_Click(); });
    connect(cmdUpload_Bulk, &QPushButton::clicked, this, [this] { session_->cmdUpload_Bulk_Click(); });

    // Set once the widgets and the timer exist, since the callbacks use them.
    session_->changed = [this] { refresh(); };
    session_->uploadStarted = [this] {
        // commandStatus is optional and may be empty, so it is tested before each call.
        if (commandStatus) commandStatus(windowTitle(), true);
        Timer1->start();
    };
    session_->busyPointer = [](bool on) {
        // Qt stacks override cursors, so each call with true needs one with false, or the busy
        // pointer stays.
        if (on)
            QApplication::setOverrideCursor(display::busyPointer());
        else
            QApplication::restoreOverrideCursor();
    };
    session_->bulkLine = [this](const std::string&) {
        // The line being sent is marked (it is always the first).
        QTextCursor c(txtFilelist->document()->firstBlock());
        // Keeping the anchor at the start of the block selects the whole first line. The text
        // passed in is not used.
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        txtFilelist->setTextCursor(c);
    };
    display::fitToScreen(this, QSize(820, 560));
    display::centreOnScreen(this);
}

// session_ is destroyed after this body has run. Clearing the two callbacks first means that
// nothing it does on its way out can reach refresh() or change the pointer.
frmFTP::~frmFTP() {
    session_->changed = nullptr;
    session_->busyPointer = nullptr;
}

// Reads the state anew from the session, so one callback without arguments covers the light and
// both buttons. Testing is blocked while the session is busy.
void frmFTP::refresh() {
    shpHarware->setLight(session_->light());
    cmdUpload_Bulk->setEnabled(session_->bulkEnabled());
    cmdTest->setEnabled(!session_->busy());
}

// The whole window is disabled for the length of the test, so no other button can be pressed
// meanwhile. Enabling it again leaves alone any control that refresh() disabled itself, as Qt
// keeps that state per widget.
void frmFTP::cmdTest_Click() {
    setEnabled(false);
    session_->cmdTest_Click();
    setEnabled(true);
}

// Drives the running upload by one step. While it runs, the title and the command window both show
// the tick's caption. On the last tick the timer stops, the title goes back to kCaption, and the
// command window gets the final caption with shown set to false.
void frmFTP::Timer1_Timer() {
    const auto t = session_->tick();
    if (t.stop) Timer1->stop();
    const QString caption = QString::fromStdString(t.caption);
    // The dots say that a transfer runs; once it has ended the window has its own title again.
    setWindowTitle(t.stop ? QString::fromLatin1(kCaption) : caption);
    if (commandStatus) commandStatus(caption, !t.stop);
}

// A spontaneous event comes from the window system, as when the user clicks the close button. The
// window then survives with its session and timer, so a running upload goes on. A close() called
// by the program is not spontaneous and takes the normal way.
void frmFTP::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) {
        // The user closed it: kept, only hidden.
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}

// Declares the controls in the settings first, because the constructor binds to them. Settings and
// prompter are passed by pointer and must outlive the window. The owner becomes its Qt parent and
// deletes it.
frmFTP* makeFtpWindow(core::Settings& settings, core::Prompter& prompter, QWidget* owner) {
    ftp::declareFtpControls(settings);
    ftp::SessionServices s;
    s.settings = &settings;
    s.prompter = &prompter;
    s.computerName = core::modTools::GetComputerNameCached();
    // Read once, when the window is made.
    s.now = core::localNow();
    // Asked once per run when the keyring has none: a masked box over the window.
    auto window = std::make_shared<QPointer<QWidget>>();
    // The window is built from services that already hold this function, so its parent is not
    // known yet. The shared pointer is filled in after construction, and QPointer turns null if
    // the window is deleted, in which case the box opens without a parent.
    s.askPassword = [window]() -> std::optional<std::string> {
        bool ok = false;
        const QString pw = QInputDialog::getText(window->data(), "FTP", "Password for the FTP account:",
                                                 QLineEdit::Password, {}, &ok);
        // Cancel gives no value, which differs from an empty password confirmed with OK.
        if (!ok) return std::nullopt;
        return pw.toStdString();
    };
    auto* w = new frmFTP(s, std::make_unique<ftp::KeychainPasswordStore>(), owner);
    *window = w;
    w->hide();
    return w;
}

}  // namespace utilities
