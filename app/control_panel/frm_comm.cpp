/*
 * Builds a tool window with four groups of port, line setting and handshaking controls, each tied
 * by a binder to a settings key and an index. The controls only mirror the settings: showing the
 * window has the logic load first and the binder refresh after it. Closing hands the outcome back
 * to the logic, by one call for the operator's close box and another for a close made by the
 * program. The logic is held by reference, so it must outlive the window.
 */
#include "app/control_panel/frm_comm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "acquisition/comm_setup.h"
#include "display/windows/store_binder.h"
#include "display/windows/tool_window.h"

namespace app {

using acquisition::CommSetup;

frmComm::frmComm(CommSetup& logic, core::Settings& settings, QWidget* parent)
    : QWidget(parent, display::kFixedToolWindow), logic_(logic), binder_(std::make_unique<display::StoreBinder>(settings, acquisition::kCommSection)) {
    setObjectName("frmComm");
    setWindowTitle(CommSetup::kCaption);
    QFont f = font();
    f.setPointSizeF(8.0);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(5);
    auto* rows = new QGridLayout;
    rows->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        auto* frame = new QGroupBox(CommSetup::kFrameCaptions[static_cast<size_t>(i)], this);
        frame->setObjectName(QString("fraComm(%1)").arg(i));
        auto* g = new QGridLayout(frame);
        g->setContentsMargins(5, 3, 5, 5);
        g->setSpacing(3);
        g->addWidget(new QLabel("Comm Port", frame), 0, 0);
        auto* port = new QComboBox(frame);
        port->setObjectName(QString("cmbCommPort(%1)").arg(i));
        // The number is kept as item data too, since it differs from the index: port 1 sits at
        // index 0.
        for (int n = 1; n <= CommSetup::kPortListSize; ++n) port->addItem(QString::number(n), n);
        g->addWidget(port, 1, 0);
        g->addWidget(new QLabel("Setting", frame), 0, 1);
        auto* setting = new QLineEdit(frame);
        setting->setObjectName(QString("txtSetting(%1)").arg(i));
        setting->setToolTip(QString("Default ") + CommSetup::kDesignSettings[static_cast<size_t>(i)]);
        g->addWidget(setting, 1, 1);
        auto* hint = new QLabel("Baud, Parity, Data Bits, Stop Bits", frame);
        hint->setStyleSheet("color: #505050;");
        g->addWidget(hint, 2, 1);
        g->addWidget(new QLabel("Handshaking", frame), 0, 2);
        auto* hs = new QComboBox(frame);
        hs->setObjectName(QString("cmbHandshaking(%1)").arg(i));
        for (const char* item : CommSetup::kHandshakingItems) hs->addItem(item);
        g->addWidget(hs, 1, 2);
        g->setColumnStretch(1, 1);
        // The groups share their key names and differ only by i, so ("txtSetting", 2) is the third
        // group's line setting.
        binder_->bind(port, "cmbCommPort", i);
        binder_->bind(setting, "txtSetting", i);
        binder_->bind(hs, "cmbHandshaking", i);
        // Places the groups two by two: i = 2 gives row 1, column 0.
        rows->addWidget(frame, i / 2, i % 2);
    }
    v->addLayout(rows);
    auto* notes = new QGroupBox("Notes", this);
    notes->setObjectName("fraNotes");
    auto* nv = new QVBoxLayout(notes);
    for (const char* note : {CommSetup::kNote1, CommSetup::kNote2}) {
        auto* l = new QLabel(note, notes);
        l->setWordWrap(true);
        nv->addWidget(l);
    }
    v->addWidget(notes);
    resize(520, 250);
}

// Defined here because deleting the binder needs its full type, which the header only declares.
frmComm::~frmComm() = default;

void frmComm::showWindow() {
    logic_.Show();
    // Must follow Show, or the controls would display the values from before the load.
    binder_->refreshAll();
    show();
    raise();
}

void frmComm::closeBox() {
    logic_.CloseBox();
    hide();
}

void frmComm::closeEvent(QCloseEvent* event) {
    // Only the operator's close box applies; the program closing the window does not.
    if (event->spontaneous()) closeBox();
    else logic_.Unload();
    event->accept();
}

}  // namespace app
