/*
 * Builds a small window of labelled text boxes from one table, genericFields(). The table supplies
 * names, labels, tooltips and sample texts to the store declarations, the widgets and the reset.
 * The constructor declares the entries first and then binds each box to its entry through a
 * StoreBinder. The reset writes only to the settings and touches no widget.
 */
#include "app/options/frm_generic.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/options/option_widgets.h"
#include "core/settings.h"
#include "display/windows/store_binder.h"

namespace app {

// The array is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order sets both the declared positions and the grid rows.
const std::array<GenericField, 7>& genericFields() {
    static const std::array<GenericField, 7> fields = {{
        {"txtFileTitle", "File Name", "Enter job number here", "Sample Data"},
        {"txtSiteName", "Site Name", "Enter site name here", "Sample Site"},
        {"txtClientName", "Client Name", "Enter client name here", "ABC Consulting"},
        {"txtOperator", "Operator", "Enter name or initials here", "Field Operator"},
        {"txtLatitude", "Latitude:", "", "40 26.123456 N"},
        {"txtLongitude", "Longitude:", "", "079 58.654321 W"},
        {"txtElevation", "Elevation:", "", "100.00"},
    }};
    return fields;
}

// Positions run from 0 for txtFileTitle to 6 for txtElevation, so moving a table row changes the
// position it is declared with.
void declareGenericControls(core::Settings& settings) {
    int position = 0;
    for (const auto& f : genericFields()) settings.declare(kGeneric, position++, f.name, -1, f.sample);
}

void Generic_SetDefaults(core::Settings& settings) {
    for (const auto& f : genericFields()) settings.setText(kGeneric, f.name, f.sample);
}

frmGeneric::frmGeneric(core::Settings& settings, QWidget* owner)
    // Fixed, with a close box and no minimise or maximise box.
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      binder_(std::make_unique<display::StoreBinder>(settings, kGeneric)) {
    setObjectName("frmGeneric");
    setWindowTitle(QStringLiteral("Generic Info"));
    setModal(false);
    // Must come before the loop below, so that each name is declared when a box is bound to it.
    declareGenericControls(settings_);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& f : genericFields()) {
        auto* box = new QLineEdit(this);
        box->setObjectName(f.name);
        if (*f.toolTip != '\0') box->setToolTip(QString::fromLatin1(f.toolTip));
        grid->addWidget(new QLabel(QString::fromLatin1(f.label), this), row, 0);
        grid->addWidget(box, row, 1);
        binder_->bind(box, f.name);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    const auto note = [this](const char* text) { return widgets::note(this, QString::fromLatin1(text), 330, 2); };
    layout->addWidget(note("The data entered in this form will be used when a generic log is saved as a jpg or pdf "
                           "or printed."));
    layout->addWidget(note("To create a generic log, hold the shift key when hitting the 'JPG' or 'Print' buttons or "
                           "enable from the 'Advanced Options' menu. The latter is needed when wanting to create many "
                           "generic logs using 'Batch JPG'."));
    auto* cmdDefault = new QPushButton(QStringLiteral("Reset to Default"), this);
    cmdDefault->setObjectName("cmdDefault");
    // In a dialog, Enter presses an auto-default button; without this, Enter in a text box could
    // overwrite the entries with samples.
    cmdDefault->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDefault);
    layout->addLayout(buttons);
    setFixedWidth(370);
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
}

// Defined here because the header only forward-declares StoreBinder, and unique_ptr needs the full
// type to delete it.
frmGeneric::~frmGeneric() = default;

void frmGeneric::cmdDefault_Click() { Generic_SetDefaults(settings_); }

void frmGeneric::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

}  // namespace app
