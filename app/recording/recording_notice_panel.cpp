/*
 * Builds a framed notice inside a host widget: a warning icon beside wrapped text, with an OK
 * button at the lower right. Clicking OK closes the panel, and closing also destroys it, so code
 * that keeps a pointer to one needs a guarded pointer.
 */
#include "app/recording/recording_notice_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

RecordingNoticePanel::RecordingNoticePanel(const QString& text, QWidget* host) : QFrame(host) {
    setObjectName(QStringLiteral("msgRecordingNotice"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAutoFillBackground(true);  // a panel of its own over the windows beside it
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    text_ = new QLabel(text, this);
    text_->setObjectName(QStringLiteral("lblRecordingNotice"));
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::NoTextInteraction);
    // As wide as a message box would be: a long path wraps rather than stretching over the window.
    text_->setMinimumWidth(360);
    text_->setMaximumWidth(520);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    // The panel's own focus policy does not pass to its children, and a push button would by
    // default take the focus on a click or Tab.
    ok_->setFocusPolicy(Qt::NoFocus);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Hidden explicitly, so that showing the host later does not bring the panel up with it.
    hide();
}

QString RecordingNoticePanel::text() const {
    return text_->text();
}

}  // namespace app
