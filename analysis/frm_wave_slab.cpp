/*
 * Lets the user collect a list of raw log files and export their waveforms in one run. The list
 * lives in the text box alone: the file dialog appends to it, the user can edit it, and listText
 * turns it into the text handed to waveslab::ExportWaveSlab. The export reports progress and
 * yields to the event loop through two callbacks set just before the run, so the window stays
 * responsive and may even be closed meanwhile.
 */
#include "analysis/frm_wave_slab.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "core/file_pick.h"
#include "core/log_record.h"
#include "core/prompter.h"
#include "core/sorting.h"
#include "display/windows/busy_pointer.h"
#include "display/windows/tool_window.h"

namespace analysis {

frmWaveSlab::frmWaveSlab(core::Prompter& prompter, const core::cRYN_Data& data, const core::LogArrays& arrays,
                         waveslab::RunHost host, QWidget* parent)
    : QWidget(parent, display::kToolWindow),
      prompter_(prompter),
      data_(data),
      arrays_(arrays),
      host_(std::move(host)) {
    setObjectName("frmWaveSlab");
    setWindowTitle("Full Waveform Output");
    auto* grid = new QGridLayout(this);
    // The control arrays are filled at index 4 only, so a loop over a whole array would meet
    // elements that are not set here.
    txtFilelist[4] = new QPlainTextEdit(this);
    txtFilelist[4]->setObjectName("txtFilelist_4");
    txtFilelist[4]->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdOutput_Multiple[4] = new QPushButton("Add File(s)", this);
    cmdOutput_Multiple[4]->setObjectName("cmdOutput_Multiple_4");
    cmdOutput_Multiple_Clear[4] = new QPushButton("Clear", this);
    cmdOutput_Multiple_Clear[4]->setObjectName("cmdOutput_Multiple_Clear_4");
    cmdOutput[4] = new QPushButton("Save", this);
    cmdOutput[4]->setObjectName("cmdOutput_4");
    lblStatus[0] = new QLabel("Status", this);
    lblStatus[1] = new QLabel("000 / 000", this);
    lblStatus[0]->setObjectName("lblStatus_0");
    lblStatus[1]->setObjectName("lblStatus_1");
    // Hidden until the first run; cmdOutput_Click shows both labels and leaves them visible
    // afterwards with the last progress text.
    lblStatus[0]->hide();
    lblStatus[1]->hide();
    Label =
        new QLabel(QDir::toNativeSeparators("Files saved to [first data file path]/Waveform Output"), this);
    Label->setObjectName("Label");
    grid->addWidget(txtFilelist[4], 0, 0, 1, 4);
    grid->addWidget(cmdOutput_Multiple[4], 1, 0);
    grid->addWidget(cmdOutput_Multiple_Clear[4], 1, 1);
    grid->addWidget(cmdOutput[4], 1, 3);
    grid->addWidget(Label, 2, 0, 1, 2);
    grid->addWidget(lblStatus[0], 2, 2);
    grid->addWidget(lblStatus[1], 2, 3);
    resize(620, 360);
    connect(cmdOutput_Multiple[4], &QPushButton::clicked, this, [this] { cmdOutput_Multiple_Click(); });
    connect(cmdOutput_Multiple_Clear[4], &QPushButton::clicked, this, &frmWaveSlab::cmdOutput_Multiple_Clear_Click);
    connect(cmdOutput[4], &QPushButton::clicked, this, [this] {
        cmdOutput_Click();
        // The logs loaded by the run (their progress window closing) hand the keyboard to the
        // main window; this window takes it back.
        display::bringToFront(this);
    });
}

std::string frmWaveSlab::listText() const {
    std::string text = txtFilelist[4]->toPlainText().toStdString();
    std::string out;
    // Gives every line break the form CR LF. Existing CRs are dropped first, so a break that is
    // already CR LF does not end up with two: both "a\nb" and "a\r\nb" become "a\r\nb".
    for (char ch : text) {
        if (ch == '\n') out += "\r\n";
        else if (ch != '\r') out += ch;
    }
    return out;
}

void frmWaveSlab::cmdOutput_Multiple_Click() {
    core::FilePickRequest request;
    request.open = true;
    request.filter = "Data files (*.lif.raw.bin)|*.lif.raw.bin";
    request.single = false;
    auto picked = core::FileDialog(prompter_, request);
    // The first element is the folder and the file names follow it, so fewer than two elements
    // means that nothing was picked. A folder "/logs" with the name "x" adds the line "/logs/x".
    if (picked.size() < 2) return;
    std::vector<std::string> names(picked.begin() + 1, picked.end());
    core::modTools::SortStrings(names, true, false);
    std::string add;
    for (const auto& n : names) add += picked[0] + "/" + n + "\n";
    QString text = txtFilelist[4]->toPlainText();
    // Closes a last line typed without a break, so that the first added path does not run on from
    // it.
    if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
    txtFilelist[4]->setPlainText(text + QString::fromStdString(add));
}

void frmWaveSlab::cmdOutput_Multiple_Clear_Click() { txtFilelist[4]->clear(); }

void frmWaveSlab::cmdOutput_Click() {
    lblStatus[0]->show();
    lblStatus[1]->show();
    // The callbacks are set on a local copy, which leaves host_ unchanged and stays valid on the
    // stack if the window is deleted during the run.
    waveslab::RunHost host = host_;
    // The window may be closed (and deleted) while the run lets events through: the run goes on
    // without it.
    const QPointer<frmWaveSlab> self(this);
    host.progress = [self](const std::string& t) {
        if (self) self->lblStatus[1]->setText(QString::fromStdString(t));
    };
    host.yield = [] { QCoreApplication::processEvents(); };
    // The buttons stay off while the run lets events through between logs.
    for (auto* b : {cmdOutput[4], cmdOutput_Multiple[4], cmdOutput_Multiple_Clear[4]}) b->setEnabled(false);
    txtFilelist[4]->setReadOnly(true);
    QApplication::setOverrideCursor(display::busyPointer());
    waveslab::ExportWaveSlab(listText(), data_, arrays_, prompter_, host);
    // Comes before the check on self, so the pointer is restored even if the window has gone;
    // beyond that check the members are used again.
    QApplication::restoreOverrideCursor();
    if (!self) return;
    txtFilelist[4]->setReadOnly(false);
    for (auto* b : {cmdOutput[4], cmdOutput_Multiple[4], cmdOutput_Multiple_Clear[4]}) b->setEnabled(true);
}

}  // namespace analysis
