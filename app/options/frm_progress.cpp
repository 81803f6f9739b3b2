#include "app/options/frm_progress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

frmProgress::frmProgress(QWidget* owner)
    // Fixed, with a title and no close, minimise or maximise box: the loop hides it.
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmProgress");
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);
    // It shows how a load goes without taking the keyboard from the window the load was asked
    // from (a tool window keeps it, and what the load opens belongs to that window).
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    lblInfo_ = new QLabel(QStringLiteral("Loading Data"), this);
    lblInfo_->setObjectName("lblInfo");
    lblInfo_->setAlignment(Qt::AlignCenter);
    lblProgress_ = new QLabel(QString(), this);
    lblProgress_->setObjectName("lblProgress");
    lblProgress_->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblInfo_);
    layout->addWidget(lblProgress_);
    setFixedSize(300, 80);
}

void frmProgress::progressShow() {
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void frmProgress::progressInfo(const std::string& caption) {
    lblInfo_->setText(QString::fromStdString(caption));
    lblInfo_->repaint();
}

void frmProgress::progressText(const std::string& caption) {
    lblProgress_->setText(QString::fromStdString(caption));
    lblProgress_->repaint();
}

void frmProgress::progressHide() { hide(); }

void frmProgress::closeEvent(QCloseEvent* event) {
    // Only the running loop ends the window.
    if (isVisible()) event->ignore();
}

}  // namespace app
