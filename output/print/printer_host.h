#pragma once
// The printer of a print job: a QPrinter chosen in the system print dialog (no
// print-to-file, selection or page range) or the system's default printer. The
// printer chosen in the dialog is the one printed on; its copies, duplex, colour
// mode and paper tray stay as chosen for the rest of the run, while the print
// job itself always lays the page upright on letter paper.
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"

#include <QPrinter>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace output {

class QtPrinterHost : public display::PrinterHost {
public:
    // owner: the window the print dialog is modal to (the main window).
    explicit QtPrinterHost(QWidget* owner = nullptr);
    ~QtPrinterHost() override;

    bool showPrinter(bool landscape) override;
    bool useDefaultPrinter() override;
    std::string deviceName() const override;
    display::Canvas& printerCanvas() override;
    void setOrientation(int orientation) override;
    void setPaperLetter() override;
    void endDoc() override;
    void setJobName(const std::string& name) override;

    QPrinter& printer() { return printer_; }

    // The dialog (default: QPrintDialog); true when the user confirmed. Tests put a script here.
    std::function<bool(QPrinter&, bool landscape)> dialog;
    // The system's default printer name (default: QPrinterInfo); "" when there is none.
    std::function<std::string()> defaultPrinterName;

private:
    QWidget* owner_;
    QPrinter printer_{QPrinter::HighResolution};
    std::unique_ptr<display::Canvas> canvas_;
};

}  // namespace output
