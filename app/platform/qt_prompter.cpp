#include "app/platform/qt_prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "app/platform/file_question.h"
#include "display/windows/window_fit.h"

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

QtPrompter::~QtPrompter() = default;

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
// The widest a box may be on its screen: Qt's own limit for message boxes (the whole free width
// of a screen up to 1024 wide, else at most 1000), within the free area less a window's frame.
int boxWidthLimit(const QRect& free) {
    const int qtLimit = free.width() <= 1024 ? free.width() : std::min(free.width() - 480, 1000);
    return std::min(qtLimit, free.width() - display::kFrameWidth);
}

// A box the screen leaves no room for (a list of many files, each with why it failed): its text
// scrolls in a frameless area as high and as wide as the screen allows, the buttons stay under it
// in view. A line wider than the area wraps at its blanks (the box wraps its text once it is wider
// than half the screen), and a word wider than the area scrolls sideways.
void scrollLongText(QMessageBox* b) {
    auto* label = b->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(b->layout());
    QScreen* screen = b->screen() != nullptr ? b->screen() : QGuiApplication::primaryScreen();
    if (label == nullptr || grid == nullptr || screen == nullptr) return;
    const QRect free = screen->availableGeometry();
    const int roomHeight = free.height() - display::kFrameHeight;
    const int roomWidth = boxWidthLimit(free);
    label->setWordWrap(false);
    const QSize text = label->sizeHint();
    const QSize whole = b->sizeHint();
    const int restWidth = std::max(0, grid->totalMinimumSize().width() - label->minimumSizeHint().width());
    if (whole.height() <= roomHeight && restWidth + text.width() <= roomWidth) return;
    const int rest = whole.height() - text.height();
    const int line = label->fontMetrics().lineSpacing();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollText"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    delete grid->replaceWidget(label, scroll);
    scroll->setWidget(label);
    label->setAutoFillBackground(false);
    const int width = std::min(text.width() + bar + 4, roomWidth - restWidth);
    scroll->setMinimumWidth(width);
    // The text's height in that width: wrapped where it is wider, with a sideways scroll bar under
    // it where a word is wider still.
    int height = text.height();
    if (text.width() + bar + 4 > width) {
        label->setWordWrap(true);
        height = label->heightForWidth(width - bar - 4);
        if (label->minimumSizeHint().width() > width - bar - 4) height += bar;
    }
    // Whole lines of text, as many as fit, and never fewer than five.
    const int shown = std::max(5 * line, (roomHeight - rest - line) / line * line);
    scroll->setFixedHeight(std::min(shown, height));
}

}  // namespace

int QtPrompter::box(const std::string& text, const std::string& title, core::MessageIcon icon, int buttons,
                    int defaultButton) {
    // On the heap: should its owner be closed while it waits, the box goes with it.
    QPointer<QMessageBox> b =
        new QMessageBox(qtIcon(icon), boxTitle(title), boxText(text),
                        static_cast<QMessageBox::StandardButtons>(buttons), parentWindow());
    b->setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    scrollLongText(b);
    QPointer<QDialog> outer = std::exchange(standing_, b.data());
    int answer = b->exec();
    standing_ = outer;
    if (b.isNull()) return QMessageBox::Cancel;
    delete b.data();
    if (std::exchange(withdrawn_, false)) answer = (buttons & QMessageBox::Cancel) != 0 ? QMessageBox::Cancel : QMessageBox::No;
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

bool QtPrompter::yesNoDefaultNo(const std::string& text, const std::string& title, core::MessageIcon icon) {
    return box(text, title, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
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
    const auto paths = askQuestion(title, initialPath, filter, static_cast<int>(FileQuestion::Mode::Open));
    if (paths.empty()) return std::nullopt;
    return paths.front();
}

std::vector<std::string> QtPrompter::openPaths(const std::string& title, const std::string& initialPath,
                                               const std::string& filter) {
    return askQuestion(title, initialPath, filter, static_cast<int>(FileQuestion::Mode::OpenMany));
}

std::vector<std::string> QtPrompter::askQuestion(const std::string& title, const std::string& initialPath,
                                                 const std::string& filter, int mode) {
    // The program's own dialog, for every file question: the folders it shows are read off the
    // window thread and no file is opened to learn its type, so a disk that does not answer never
    // holds the windows (see FileQuestion).
    QPointer<FileQuestion> d = new FileQuestion(parentWindow(), static_cast<FileQuestion::Mode>(mode),
                                                QString::fromStdString(title), QString::fromStdString(filter),
                                                initialPath.empty() ? lastFolder_ : initialPath);
    QPointer<QDialog> outer = std::exchange(standing_, d.data());
    const bool accepted = d->exec() == QDialog::Accepted;
    standing_ = outer;
    if (d.isNull()) return {};
    std::vector<std::string> chosen;
    if (accepted && !std::exchange(withdrawn_, false)) chosen = d->chosenAll();
    withdrawn_ = false;
    if (!d->folder().empty()) lastFolder_ = d->folder() + "/";
    delete d.data();
    return chosen;
}

std::optional<std::string> QtPrompter::savePath(const std::string& title, const std::string& initialPath,
                                                const std::string& filter) {
    const auto paths = askQuestion(title, initialPath, filter, static_cast<int>(FileQuestion::Mode::Save));
    if (paths.empty()) return std::nullopt;
    return paths.front();
}

std::optional<std::string> QtPrompter::pickFolder(const std::string& title, const std::string& initialPath) {
    const auto paths = askQuestion(title, initialPath, "", static_cast<int>(FileQuestion::Mode::Folder));
    if (paths.empty()) return std::nullopt;
    return paths.front();
}
void QtPrompter::withdraw() {
    if (standing_.isNull()) return;
    withdrawn_ = true;
    standing_->reject();
}

}  // namespace app
