#include "output/print/printer_host.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinterInfo>

namespace output {

QtPrinterHost::QtPrinterHost(QWidget* owner) : owner_(owner) {
    dialog = [this](QPrinter& printer, bool landscape) {
        if (landscape) printer.setPageOrientation(QPageLayout::Landscape);
        QPrintDialog box(&printer, owner_);
        box.setOption(QAbstractPrintDialog::PrintToFile, false);
        box.setOption(QAbstractPrintDialog::PrintSelection, false);
        box.setOption(QAbstractPrintDialog::PrintPageRange, false);
        box.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        return box.exec() == QDialog::Accepted;
    };
    defaultPrinterName = [] { return QPrinterInfo::defaultPrinterName().toStdString(); };
    // The printer of the first job is the system's default one, as the dialog then proposes.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) printer_.setPrinterName(info.printerName());
}

QtPrinterHost::~QtPrinterHost() = default;

bool QtPrinterHost::showPrinter(bool landscape) {
    // Whatever the dialog chose is the printer of the job: QPrintDialog applies the choice to
    // this very QPrinter, so no other printer is ever looked up by its name.
    return dialog && dialog(printer_, landscape);
}

bool QtPrinterHost::useDefaultPrinter() {
    const std::string name = defaultPrinterName ? defaultPrinterName() : std::string();
    if (name.empty()) return false;
    if (name != deviceName()) printer_.setPrinterName(QString::fromStdString(name));
    return true;
}

std::string QtPrinterHost::deviceName() const {
    if (printer_.outputFormat() == QPrinter::PdfFormat) return printer_.outputFileName().isEmpty() ? "" : "PDF";
    return printer_.printerName().toStdString();
}

display::Canvas& QtPrinterHost::printerCanvas() {
    if (!canvas_)
        canvas_ = std::make_unique<display::Canvas>(display::SurfaceKind::Printer, &printer_, printer_.resolution());
    return *canvas_;
}

void QtPrinterHost::setOrientation(int orientation) {
    printer_.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void QtPrinterHost::setPaperLetter() { printer_.setPageSize(QPageSize(QPageSize::Letter)); }

void QtPrinterHost::setJobName(const std::string& name) {
    printer_.setDocName(QString::fromStdString(name));
}

void QtPrinterHost::endDoc() {
    // Ending the painter sends the page; the next job starts on a fresh surface.
    if (canvas_) canvas_->flush();
    canvas_.reset();
}

}  // namespace output
