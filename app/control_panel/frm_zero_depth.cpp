/*
 * Puts a non-modal question on the screen and turns whichever way out is used into one Yes or
 * Cancel. Button presses, Escape and a window close all pass through the ZeroDepthLogic flags,
 * where the first answer clears chkVisible and later ones are refused. Only the accepted one
 * reaches finish(), which hides the window and calls the callback. While chkVisible is set, losing
 * the focus brings the window back to the front.
 */
#include "app/control_panel/frm_zero_depth.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

void ZeroDepthLogic::Form_Load() {
    chkYes = false;
    chkCancel = false;
    chkVisible = true;
}

bool ZeroDepthLogic::cmdYes_Click() {
    if (!chkVisible) return false;
    chkYes = true;
    chkVisible = false;
    return true;
}

bool ZeroDepthLogic::cmdCancel_Click() {
    if (!chkVisible) return false;
    chkCancel = true;
    chkVisible = false;
    return true;
}

frmZeroDepth::frmZeroDepth(bool showPresFlow, std::function<void(acq::ZeroAnswer)> answer, QWidget* owner)
    // A fixed tool window with a title and no close, minimise or maximise box.
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), answer_(std::move(answer)) {
    setObjectName("frmZeroDepth");
    setWindowTitle(QStringLiteral("Depth Zero"));
    setModal(false);
    beep = [] { QApplication::beep(); };

    auto* layout = new QVBoxLayout(this);
    auto* ready = new QLabel(QStringLiteral("Ready to zero the depth..."), this);
    QFont big = ready->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    ready->setFont(big);
    layout->addWidget(ready);

    cmdYes_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("GO"), this);
    cmdYes_->setObjectName("cmdYes");
    // Enter means GO. Cancel has autoDefault off below, as a dialog would otherwise make it the
    // default button when it gets the focus.
    cmdYes_->setDefault(true);
    cmdYes_->setAutoDefault(true);
    cmdYes_->setMinimumHeight(40);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName("cmdCancel");
    cmdCancel_->setAutoDefault(false);
    cmdCancel_->setMinimumHeight(40);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdYes_, 2);
    buttons->addWidget(cmdCancel_, 1);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(QStringLiteral("Or, hit the Down Arrow on the Remote Display"), this));
    lblPresFlow_ = new QLabel(QStringLiteral("Start Dye!"), this);
    lblPresFlow_->setObjectName("lblPresFlow");
    QFont dye = lblPresFlow_->font();
    dye.setBold(true);
    lblPresFlow_->setFont(dye);
    lblPresFlow_->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblPresFlow_->setVisible(showPresFlow);
    layout->addWidget(lblPresFlow_);
    // The window follows the size its contents need, so it has no gap when the dye line is hidden,
    // and it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdYes_, &QPushButton::clicked, this, [this] { cmdYes_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    logic_.Form_Load();
}

void frmZeroDepth::cmdYes_Click() {
    if (logic_.cmdYes_Click()) finish();
}

void frmZeroDepth::cmdCancel_Click() {
    if (logic_.cmdCancel_Click()) finish();
}

void frmZeroDepth::finish() {
    hide();
    // The callback is taken out and the member cleared before the call, so it cannot run twice
    // even if it leads back into this window. The explicit null is needed because a moved-from
    // std::function has no guaranteed state.
    auto answer = std::move(answer_);
    answer_ = nullptr;
    if (answer) answer(logic_.chkYes ? acq::ZeroAnswer::Yes : acq::ZeroAnswer::Cancel);
}

void frmZeroDepth::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow()) return;
    if (!isVisible() || !logic_.Form_Deactivate()) return;
    // The question may not be left behind other windows: back to the front, with a beep.
    if (beep) beep();
    // Raising waits until the current focus change has been handled. The question may be answered
    // in between, so the flags are tested again, and the timer lapses if the window is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        if (!logic_.chkVisible || !isVisible()) return;
        raise();
        activateWindow();
    });
}

void frmZeroDepth::closeEvent(QCloseEvent* event) {
    // GO and Cancel are the ways out; any other close is Cancel.
    if (logic_.chkVisible) {
        event->ignore();
        cmdCancel_Click();
        return;
    }
    QDialog::closeEvent(event);
}

void frmZeroDepth::reject() {
    // Escape (or the window system's own close) abandons the start like Cancel.
    cmdCancel_Click();
}

}  // namespace app
