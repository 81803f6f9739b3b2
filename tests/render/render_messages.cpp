// The message boxes of the tool windows and the Help menu as the program shows
// them (its box text and default title): a help file that is missing, a page
// file to be replaced, a file that is no boring table.
#include <QMessageBox>

#include "app/platform/qt_prompter.h"
#include "render_registry.h"

RYN_RENDER(messages) {
    struct Box {
        const char* file;
        const char* title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        std::string text;
    };
    const Box boxes[] = {
        {"help_missing", "", QMessageBox::Warning, QMessageBox::Ok,
         "The help file \"ZANTO Software Manual.pdf\" was not found.\r\nIt was looked for in the folder:\r\n"
         "/home/operator/.local/share/RYN/help"},
        {"replace_page", "Save JPG image as...", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         "ZN 01 Site A.lif.jpg already exists.\r\nDo you want to replace it?"},
        {"not_a_boring_table", "RYN", QMessageBox::Warning, QMessageBox::Ok,
         "Not a boring table (*.lif.dat.txt), left out:\r\nZN 01 Site A.lif.raw.bin\r\nZN 02 Site "
         "A.lif.raw.bin"},
    };
    bool ok = true;
    for (const Box& b : boxes) {
        QMessageBox box(b.icon, app::boxTitle(b.title), app::boxText(b.text), b.buttons);
        box.show();
        ok = box.grab().save(folder + "/" + QString::fromLatin1(b.file) + ".png") && ok;
        box.hide();
    }
    return ok;
}
