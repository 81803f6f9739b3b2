/*
 * Shows the program's name and version in a small dialog and starts a system information program
 * on request. The dialog owns its launcher and calls StartSysInfo when the second button is
 * clicked. The launcher walks a fixed list of programs, using one replaceable function to find a
 * program and another to start it, and reports failure through the prompter. The dialog deletes
 * itself when closed, so it must be created on the heap and not be used afterwards.
 */
#include "app/options/frm_about.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/start/frm_status.h"
#include "core/prompter.h"

namespace app {

// The order is the priority, since StartSysInfo takes the first program it finds.
const std::vector<SysInfoLauncher::Program>& SysInfoLauncher::candidates() {
    // The desktops' own information centres first, then the stand-alone profilers.
    static const std::vector<Program> programs = {
        {"kinfocenter", {}},
        {"hardinfo2", {}},
        {"hardinfo", {}},
        {"lshw-gtk", {}},
    };
    return programs;
}

// An empty finder or starter is replaced by the Qt version below, so a caller can supply either
// one alone.
SysInfoLauncher::SysInfoLauncher(core::Prompter& prompter, Finder finder, Starter starter)
    : prompter_(prompter), finder_(std::move(finder)), starter_(std::move(starter)) {
    if (!finder_) {
        finder_ = [](const std::string& name) {
            // findExecutable gives an empty string for an unknown program, which is what
            // StartSysInfo tests for.
            return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
        };
    }
    if (!starter_) {
        starter_ = [](const std::string& path, const std::vector<std::string>& arguments) {
            QStringList args;
            for (const auto& a : arguments) args << QString::fromStdString(a);
            // The arguments go over as a list, so no shell splits or expands them, and the started
            // program lives on after this one ends.
            return QProcess::startDetached(QString::fromStdString(path), args);
        };
    }
}

// Only the first program found is tried. If kinfocenter is absent and hardinfo2 is found but fails
// to start, hardinfo is not tried and the message appears.
bool SysInfoLauncher::StartSysInfo() {
    for (const Program& p : candidates()) {
        const std::string path = finder_(p.name);
        if (path.empty()) continue;
        if (starter_(path, p.arguments)) return true;
        break;  // found but would not start
    }
    prompter_.info(kUnavailable, {}, core::MessageIcon::None);
    return false;
}

namespace {

// The box's picture: a fluorescence decay over its laser pulse.
QPixmap aboutPicture() {
    QPixmap pm(64, 64);
    // A new pixmap has undefined contents, so it is cleared before drawing; the corners outside
    // the rounded square stay transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 40, 90));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 8, 8);
    p.setPen(QPen(QColor(90, 230, 120), 3));
    QPainterPath decay;
    // y grows downwards: the line runs along the base at 52, rises to 12 within four pixels, and
    // curves back to 52 at the right.
    decay.moveTo(8, 52);
    decay.lineTo(18, 52);
    decay.lineTo(22, 12);
    decay.cubicTo(28, 40, 40, 50, 56, 52);
    p.drawPath(decay);
    return pm;
}

// The object name is the key by which frmAbout::label finds the label later.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, bool visible = true) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setVisible(visible);
    l->setWordWrap(true);
    return l;
}

}  // namespace

frmAbout::frmAbout(SysInfoLauncher launcher, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      launcher_(std::move(launcher)) {
    setObjectName("frmAbout");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const QString title = QStringLiteral("RYN");
    setWindowTitle(QStringLiteral("About ") + title);

    auto* grid = new QGridLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName("picIcon");
    picture->setPixmap(aboutPicture());
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(picture, 0, 0, 4, 1);

    auto* product = makeLabel(this, "lblProductName", QStringLiteral("RYN"));
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    product->setFont(big);
    grid->addWidget(product, 0, 1);
    grid->addWidget(makeLabel(this, "lblVersion", QStringLiteral("Version ") + QString::fromStdString(programVersionText())),
                    1, 1);
    grid->addWidget(makeLabel(this, "Label1", QStringLiteral("Developed by the RYN software team")), 2, 1);
    grid->addWidget(makeLabel(this, "lblCompanyProduct", QStringLiteral("RYN laser-induced fluorescence logging")), 3, 1);
    // This label and the next two share one cell. They are hidden explicitly, so showing the
    // dialog does not reveal them, but label() still finds them.
    grid->addWidget(makeLabel(this, "lblTitle", title, false), 4, 1);
    grid->addWidget(makeLabel(this, "lblDescription", QStringLiteral("Records, displays and prints LIF logs"), false), 4, 1);
    grid->addWidget(
        makeLabel(this, "lblComment", QStringLiteral("For the operators of the direct-push LIF probe"), false), 4, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 5, 0, 1, 3);
    grid->addWidget(makeLabel(this, "lblCopyright",
                          QStringLiteral("Copyright \u00A9 the RYN developers. This program is provided as is, without "
                                         "warranty of any kind. Check every log before it is used for decisions.")),
                    6, 0, 2, 2);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    cmdSysInfo_ = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo_->setObjectName("cmdSysInfo");
    // Without this, Enter would press this button while it has the focus; now it goes to the
    // default button, OK.
    cmdSysInfo_->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdSysInfo_);
    grid->addLayout(buttons, 6, 2, 2, 1, Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    setFixedWidth(440);

    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::close);
    // The result can be ignored because StartSysInfo shows its own message on failure.
    connect(cmdSysInfo_, &QPushButton::clicked, this, [this] { launcher_.StartSysInfo(); });
}

// Returns null when the dialog has no label of that name.
QLabel* frmAbout::label(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

}  // namespace app
