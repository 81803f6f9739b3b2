#include "app/options/frm_plot_choice.h"

#include "app/platform/fixed_font.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

frmPlotChoice::frmPlotChoice(std::function<void(int)> apply, std::function<void()> afterOk, QWidget* owner)
    // Fixed, without close, minimise or maximise box: OK is the way out.
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      apply_(std::move(apply)),
      afterOk_(std::move(afterOk)) {
    setObjectName("frmPlotChoice");
    setWindowTitle(QStringLiteral("Plot History"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    lstPlots_ = new QListWidget(this);
    lstPlots_->setObjectName("lstPlots");
    // The lines are padded name, time and label columns: a fixed-pitch font keeps them aligned.
    lstPlots_->setFont(fixedPitchFont());
    layout->addWidget(lstPlots_);
    cmdOK_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    layout->addWidget(cmdOK_, 0, Qt::AlignHCenter);
    setFixedSize(420, 220);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(lstPlots_, &QListWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });
}

void frmPlotChoice::fill(const std::vector<std::string>& entries, int selected) {
    lstPlots_->clear();
    for (const auto& e : entries) {
        QString line = QString::fromStdString(e);
        line.replace(QLatin1Char('\t'), QStringLiteral("  "));
        lstPlots_->addItem(line);
    }
    if (selected >= 0 && selected < lstPlots_->count()) lstPlots_->setCurrentRow(selected);
}

void frmPlotChoice::cmdOK_Click() {
    const int row = lstPlots_->currentRow();
    hide();
    if (row >= 0 && apply_) apply_(row + 1);
    if (afterOk_) afterOk_();
    deleteLater();
}

void frmPlotChoice::closeEvent(QCloseEvent* event) {
    // Closed only by OK, which applies the chosen scheme.
    if (isVisible()) event->ignore();
}

}  // namespace app
