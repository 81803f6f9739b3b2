// The message boxes of the spectrometer on USB as the operator sees them in
// colour mode: two spectrometers attached, references on file taken with
// another unit, a spectrometer pulled out during a reference and one not
// found again.
#include <QMessageBox>

#include "acquisition/spectrometer_settings.h"
#include "app/platform/qt_prompter.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "render_registry.h"

RYN_RENDER(spectrometer_messages) {
    using instruments::cRYN_OceanOptics;
    struct Box {
        const char* file;
        QMessageBox::Icon icon;
        std::string text;
    };
    const Box boxes[] = {
        {"two_spectrometers", QMessageBox::Information,
         "2 spectrometers are attached. The program uses the one with serial number FLMS12345; to use "
         "another, "
         "leave only that one attached."},
        {"references_of_another_unit", QMessageBox::Warning,
         std::string(acq::kRefOtherUnit) +
             "\r\nSpectralon: serial number FLMS99999\r\nBlack: serial number FLMS12345\r\nThe spectrometer "
             "in use "
             "has serial number FLMS77777.\r\n\r\n" +
             acq::kRefOtherUnitTail},
        {"unplugged_during_a_reference", QMessageBox::Information,
         std::string(acq::kSpecNoSpectrum) + "\r\nThe spectrometer was disconnected during a read-out.\r\n" +
             cRYN_OceanOptics::kPlugInAgain},
        {"not_found_again", QMessageBox::Information,
         std::string(acq::kSpecNoSpectrum) +
             "\r\nThe spectrometer was disconnected and is not found again: no spectrometer is "
             "attached.\r\n" +
             cRYN_OceanOptics::kPlugInAgain},
    };
    bool ok = true;
    for (const Box& b : boxes) {
        QMessageBox box(b.icon, app::boxTitle(""), app::boxText(b.text), QMessageBox::Ok);
        box.show();
        ok = box.grab().save(folder + "/" + QString::fromLatin1(b.file) + ".png") && ok;
        box.hide();
    }
    return ok;
}
