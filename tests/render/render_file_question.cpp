// The program's own file dialog: the question of another folder for a log, opened on a folder of
// logs (its subfolders first, then the logs the filter takes), and on a folder that cannot be read;
// the question of logs to open, several picked in the list, and a name typed that is not there.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "acquisition/acquire.h"
#include "app/platform/file_question.h"
#include "render_registry.h"

namespace {
bool shownListed(app::FileQuestion& d) {
    QElapsedTimer t;
    t.start();
    while (!d.listed() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return d.listed();
}
}  // namespace

RYN_RENDER(file_question) {
    QTemporaryDir root;
    const QString log = root.path() + "/log";
    QDir().mkpath(log + "/Site A");
    QDir().mkpath(log + "/Site B");
    for (const char* f : {"ZN 35.lif.raw.bin", "ZN 36.lif.raw.bin", "ZN 36.lif.dat.txt", "notes.txt"}) {
        QFile file(log + "/" + QString::fromLatin1(f));
        (void)file.open(QIODevice::WriteOnly);
    }
    bool ok = true;
    {
        app::FileQuestion d(nullptr, app::FileQuestion::Mode::Save, QString::fromLatin1(acq::kSaveElsewhereTitle),
                            QStringLiteral("Raw Data (*.lif.raw.bin)"), (log + "/ZN 37.lif.raw.bin").toStdString());
        d.show();
        ok = shownListed(d) && d.grab().save(folder + "/save_another_folder.png") && ok;
    }
    {
        app::FileQuestion d(nullptr, app::FileQuestion::Mode::Save, QString::fromLatin1(acq::kSaveElsewhereTitle),
                            QStringLiteral("Raw Data (*.lif.raw.bin)"),
                            (root.path() + "/gone/ZN 37.lif.raw.bin").toStdString());
        d.show();
        ok = shownListed(d) && d.grab().save(folder + "/folder_cannot_be_read.png") && ok;
    }
    {
        app::FileQuestion d(nullptr, app::FileQuestion::Mode::OpenMany, QStringLiteral("Load raw log data..."),
                            QStringLiteral("Raw Data (*.lif.raw.bin);;Text (*.txt)"), (log + "/").toStdString());
        d.show();
        ok = shownListed(d) && ok;
        auto* entries = d.findChild<QListWidget*>(QStringLiteral("entryList"));
        for (int i = 0; i < entries->count(); ++i)
            entries->item(i)->setSelected(entries->item(i)->text().startsWith(QStringLiteral("ZN")));
        ok = d.grab().save(folder + "/open_several_logs.png") && ok;
    }
    {
        app::FileQuestion d(nullptr, app::FileQuestion::Mode::Open, QStringLiteral("Load raw log data..."),
                            QStringLiteral("Raw Data (*.lif.raw.bin)"), (log + "/").toStdString());
        d.show();
        ok = shownListed(d) && ok;
        d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("ZN 38.lif.raw.bin"));
        d.takeTyped();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ok = d.isVisible() && d.grab().save(folder + "/open_name_not_there.png") && ok;
    }
    return ok;
}
