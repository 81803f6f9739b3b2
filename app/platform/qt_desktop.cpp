/*
 * Passes clipboard, document, folder and trash requests on to Qt, converting between UTF-8 strings
 * and QString.
 */
#include "app/platform/qt_desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

namespace app {

void QtDesktop::setClipboardText(const std::string& text) {
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    clip->setText(QString::fromStdString(text));
}

std::string QtDesktop::clipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

bool QtDesktop::openDocument(const std::string& path) {
    const QString p = QString::fromStdString(path);
    // Text holding "://" is parsed as a URL. Anything else is a local path, where fromLocalFile
    // keeps characters such as # and % as part of the file name.
    const QUrl url = p.contains(QStringLiteral("://")) ? QUrl(p) : QUrl::fromLocalFile(p);
    return QDesktopServices::openUrl(url);
}

bool QtDesktop::openFolder(const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool QtDesktop::moveToRecycleBin(const std::string& path) { return QFile::moveToTrash(QString::fromStdString(path)); }

}  // namespace app
