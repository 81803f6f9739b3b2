#include "app/platform/qt_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace app {

QString boxText(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString boxTitle(const std::string& title) {
    return title.empty() ? QStringLiteral("RYN") : QString::fromStdString(title);
}

namespace {
// A window a box may belong to: shown, not minimised, and the fallback or a window it owns
// (directly or through another window), so that it lives as long as the fallback does.
bool canOwn(const QWidget* w, const QWidget* fallback) {
    if (w == nullptr || fallback == nullptr || !w->isVisible() || w->isMinimized()) return false;
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (p == fallback) return true;
    return false;
}
}  // namespace

QWidget* activeOwner(QWidget* fallback, QWidget* recent) {
    QWidget* active = QApplication::activeWindow();
    if (canOwn(active, fallback)) return active;
    if (canOwn(recent, fallback)) return recent;
    return fallback;
}

QWidget* QtPrompter::parentWindow() {
    // Right after a dialog has closed, the window manager has not yet given the keyboard back to
    // the window the dialog belonged to: the next box (a message about the file chosen) goes to
    // that window as well.
    QWidget* parent = activeOwner(owner_, recent_);
    recent_ = parent != owner_ ? parent : nullptr;
    return parent;
}

namespace {
QMessageBox::Icon qtIcon(core::MessageIcon icon) {
    switch (icon) {
        case core::MessageIcon::Information: return QMessageBox::Information;
        case core::MessageIcon::Exclamation: return QMessageBox::Warning;
        case core::MessageIcon::Critical: return QMessageBox::Critical;
        case core::MessageIcon::Question: return QMessageBox::Question;
        case core::MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
std::vector<std::string> toStd(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}
}  // namespace

int QtPrompter::box(const std::string& text, const std::string& title, core::MessageIcon icon, int buttons,
                    int defaultButton) {
    // On the heap: should its owner be closed while it waits, the box goes with it.
    QPointer<QMessageBox> b =
        new QMessageBox(qtIcon(icon), boxTitle(title), boxText(text),
                        static_cast<QMessageBox::StandardButtons>(buttons), parentWindow());
    b->setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    const int answer = b->exec();
    if (b.isNull()) return QMessageBox::Cancel;
    delete b.data();
    return answer;
}

void QtPrompter::info(const std::string& text, const std::string& title, core::MessageIcon icon) {
    box(text, title, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompter::okCancel(const std::string& text, const std::string& title, core::MessageIcon icon) {
    return box(text, title, icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Cancel;
}

bool QtPrompter::yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) {
    return box(text, title, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool QtPrompter::retryCancel(const std::string& text, const std::string& title, core::MessageIcon icon) {
    return box(text, title, icon, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry) ==
           QMessageBox::Retry;
}

std::optional<std::string> QtPrompter::input(const std::string& prompt, const std::string& title,
                                             const std::string& defaultText) {
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), boxTitle(title), boxText(prompt),
                                               QLineEdit::Normal, QString::fromStdString(defaultText), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<std::string> QtPrompter::openPath(const std::string& title, const std::string& initialPath,
                                                const std::string& filter) {
    const QString path =
        QFileDialog::getOpenFileName(parentWindow(), QString::fromStdString(title),
                                     QString::fromStdString(initialPath), QString::fromStdString(filter));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::vector<std::string> QtPrompter::openPaths(const std::string& title, const std::string& initialPath,
                                               const std::string& filter) {
    return toStd(QFileDialog::getOpenFileNames(parentWindow(), QString::fromStdString(title),
                                               QString::fromStdString(initialPath),
                                               QString::fromStdString(filter)));
}

std::optional<std::string> QtPrompter::savePath(const std::string& title, const std::string& initialPath,
                                                const std::string& filter) {
    const QString path =
        QFileDialog::getSaveFileName(parentWindow(), QString::fromStdString(title),
                                     QString::fromStdString(initialPath), QString::fromStdString(filter));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtPrompter::pickFolder(const std::string& title, const std::string& initialPath) {
    const QString folder = QFileDialog::getExistingDirectory(parentWindow(), QString::fromStdString(title),
                                                             QString::fromStdString(initialPath));
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

}  // namespace app
