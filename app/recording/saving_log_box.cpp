#include "app/recording/saving_log_box.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/waveform.h"

namespace app {

SavingLogBox::SavingLogBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgSavingLog"));
    setWindowTitle(QString::fromUtf8(core::cRYN_Waveform::kProgramTitle));
    // Not modal: the quit and the view stay with the operator; every other command is refused
    // while the log is saved (CommandGate).
    // No close button: the box goes when the log is saved.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    auto* text = new QLabel(QString::fromUtf8(kSavingLogText), this);
    text->setObjectName(QStringLiteral("lblSavingLog"));
    text->setAlignment(Qt::AlignCenter);
    QFont font = text->font();
    font.setBold(true);
    text->setFont(font);
    layout->addWidget(text);
    // No pointer of its own: the program's busy pointer stands over it while the save runs. A themed
    // hourglass set here would be animated by Qt's Wayland client and outlive that pointer.
}

void SavingLogBox::showOver(QWidget& owner) {
    adjustSize();
    setFixedSize(std::max(width(), 260), height());
    const QRect frame = owner.frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    // Drawn now: the save that follows may hold the thread until its first wait for the disk.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SavingLogBox::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void SavingLogBox::keyPressEvent(QKeyEvent* event) {
    event->accept();  // Esc and Enter do not take it away
}

}  // namespace app
