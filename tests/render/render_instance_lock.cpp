// The start's boxes about the data root's lock file, with the texts the start itself gives:
// a RYN running on this computer, a lock written by RYN on another computer (the question),
// a data folder that cannot be written, a folder standing where the lock file belongs.
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <fstream>

#include "app/platform/qt_prompter.h"
#include "app/start/start_sequence.h"
#include "core/scripted_prompter.h"
#include "render_registry.h"

RYN_RENDER(instance_lock) {
    QTemporaryDir root;
    const QString path = root.path() + "/ryn.lock";
    core::ScriptedPrompter prompter;
    prompter.setDefaultBool(false);
    {
        QLockFile first(path);
        app::holdInstanceLock(first, prompter);
        QLockFile second(path);
        app::holdInstanceLock(second, prompter);
    }
    std::ofstream(path.toStdString(), std::ios::binary) << "4242\nryn\nfield-laptop-7\n";
    {
        QLockFile moved(path);
        app::holdInstanceLock(moved, prompter);
    }
    // A folder no one may create files in, the superuser included.
    {
        QLockFile readOnly(QStringLiteral("/sys/ryn.lock"));
        app::holdInstanceLock(readOnly, prompter);
    }
    {
        QTemporaryDir other;
        const QString folderLock = other.path() + "/ryn.lock";
        QDir().mkpath(folderLock);
        QLockFile notAFile(folderLock);
        app::holdInstanceLock(notAFile, prompter);
    }
    const char* const files[] = {"second_instance", "another_computer", "folder_not_writable", "lock_not_a_file"};
    bool ok = prompter.records().size() == 4;
    for (size_t i = 0; i < prompter.records().size() && i < 4; ++i) {
        const auto& r = prompter.records()[i];
        const bool question = r.kind == core::ScriptedPrompter::Kind::YesNo;
        const QMessageBox::Icon icon = i == 0 ? QMessageBox::NoIcon : QMessageBox::Warning;
        QMessageBox box(icon, app::boxTitle(r.title), app::boxText(r.text),
                        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
        if (question) box.setDefaultButton(QMessageBox::No);
        box.show();
        ok = box.grab().save(folder + "/" + QString::fromLatin1(files[i]) + ".png") && ok;
        box.hide();
    }
    return ok;
}
