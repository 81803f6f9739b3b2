#include "app/platform/file_question.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace app {

namespace {
// Splits at the last "/": the folder ("/" for the root) and the name.
void splitAtLast(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
        return;
    }
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

const FolderReader::Entry* entryNamed(const FolderReader::Listing& listing, const std::string& name) {
    for (const auto& e : listing.entries)
        if (e.name == name) return &e;
    return nullptr;
}
}  // namespace

std::string typedPath(const std::string& folder, const std::string& typed) {
    if (typed.empty()) return folder;
    const bool asFolder = typed.ends_with('/');
    const QString whole = QString::fromStdString(typed.starts_with('/') ? typed : joined(folder, typed));
    // cleanPath works on the text alone: no folder is asked.
    std::string path = QDir::cleanPath(whole).toStdString();
    if (asFolder && !path.ends_with('/')) path += '/';
    return path;
}

QStringList filterPatterns(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open) return {QStringLiteral("*")};
    QStringList out = filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (out.isEmpty()) out << QStringLiteral("*");
    return out;
}

QString FileQuestion::notAnsweringText(const std::string& folder) {
    return tr("The folder %1 is not answering. Type another folder above, or a whole path below.")
        .arg(QString::fromStdString(folder));
}

FileQuestion::FileQuestion(QWidget* parent, Mode mode, const QString& title, const QString& filter,
                           const std::string& start)
    : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("fileQuestion"));
    setWindowTitle(title);
    setModal(true);
    auto* grid = new QGridLayout(this);
    lookIn_ = new QLineEdit(this);
    lookIn_->setObjectName(QStringLiteral("lookIn"));
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("upButton"));
    up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up_->setToolTip(tr("Parent folder"));
    entries_ = new QListWidget(this);
    entries_->setObjectName(QStringLiteral("entryList"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("fileNameEdit"));
    types_ = new QComboBox(this);
    types_->setObjectName(QStringLiteral("fileTypeCombo"));
    buttons_ = new QDialogButtonBox(this);
    buttons_->addButton(mode == Mode::Save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    buttons_->addButton(QDialogButtonBox::Cancel);
    grid->addWidget(new QLabel(tr("Look in:"), this), 0, 0);
    grid->addWidget(lookIn_, 0, 1);
    grid->addWidget(up_, 0, 2);
    grid->addWidget(entries_, 1, 0, 1, 3);
    grid->addWidget(status_, 2, 0, 1, 3);
    grid->addWidget(new QLabel(mode == Mode::Save ? tr("File name:") : tr("Folder:"), this), 3, 0);
    grid->addWidget(name_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(mode == Mode::Save ? tr("Save as type:") : tr("Files of type:"), this), 4, 0);
    grid->addWidget(types_, 4, 1, 1, 2);
    grid->addWidget(buttons_, 5, 0, 1, 3);
    resize(560, 380);

    const QStringList filters =
        mode == Mode::Folder ? QStringList{tr("Folders")} : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    types_->addItems(filters.isEmpty() ? QStringList{tr("All Files (*)")} : filters);
    patterns_ = mode == Mode::Folder ? QStringList{} : filterPatterns(types_->currentText());
    connect(types_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        patterns_ = filterPatterns(text);
        if (listing_) showListing(*listing_);
    });

    reader_.listed = [this](const FolderReader::Listing& l) { arrived(l); };
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (!listed_) status_->setText(notAnsweringText(folder_));
    });
    pendingWait_.setSingleShot(true);
    connect(&pendingWait_, &QTimer::timeout, this, &FileQuestion::lookedTooLong);
    connect(buttons_, &QDialogButtonBox::accepted, this, &FileQuestion::takeTyped);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up_, &QToolButton::clicked, this, [this] {
        std::string parentFolder, name;
        splitAtLast(folder_, parentFolder, name);
        if (!parentFolder.empty() && parentFolder != folder_) goTo(parentFolder);
    });
    connect(lookIn_, &QLineEdit::returnPressed, this, [this] {
        std::string to = typedPath(folder_, lookIn_->text().toStdString());
        while (to.size() > 1 && to.ends_with('/')) to.pop_back();
        goTo(to);
    });
    connect(entries_, &QListWidget::itemActivated, this, &FileQuestion::entryActivated);
    connect(entries_, &QListWidget::itemClicked, this, &FileQuestion::entryClicked);

    // Where the question starts: a folder, or a file in its folder. Which of the two is learnt from
    // the listing of its folder, never by asking the disk here.
    std::string from = start.empty() ? QDir::currentPath().toStdString() : start;
    if (from.ends_with('/')) {
        while (from.size() > 1 && from.ends_with('/')) from.pop_back();
        goTo(from);
    } else {
        std::string parentFolder, name;
        splitAtLast(from, parentFolder, name);
        if (parentFolder.empty()) parentFolder = QDir::currentPath().toStdString();
        startName_ = name;
        if (mode_ == Mode::Save) name_->setText(QString::fromStdString(name));
        goTo(parentFolder);
    }
    name_->setFocus();
}

FileQuestion::~FileQuestion() = default;

void FileQuestion::setLookLimit(int ms) {
    lookLimitMs_ = ms;
}

void FileQuestion::goTo(const std::string& folder) {
    folder_ = folder;
    listing_.reset();
    listed_ = false;
    lookIn_->setText(QString::fromStdString(folder));
    entries_->clear();
    status_->setText(tr("Reading the folder..."));
    quiet_.start(std::min(lookLimitMs_, 1000));
    reader_.read(folder);
}

void FileQuestion::arrived(const FolderReader::Listing& listing) {
    if (listing.folder == folder_) {
        quiet_.stop();
        listing_ = listing;
        listed_ = true;
        // A start named a folder: it is opened, and no name is proposed.
        if (!startName_.empty()) {
            const std::string name = std::exchange(startName_, {});
            const auto* e = entryNamed(listing, name);
            if (e != nullptr && e->folder && (mode_ == Mode::Folder || name_->text().toStdString() == name)) {
                if (mode_ == Mode::Save) name_->clear();
                goTo(joined(folder_, name));
                return;
            }
        }
        showListing(listing);
    }
    if (!pending_.empty()) {
        std::string parentFolder, name;
        splitAtLast(pending_, parentFolder, name);
        if (parentFolder == listing.folder) {
            pendingWait_.stop();
            decide(std::exchange(pending_, {}), &listing);
        }
    }
}

void FileQuestion::showListing(const FolderReader::Listing& listing) {
    entries_->clear();
    if (listing.err != 0) {
        status_->setText(listing.err == ETIMEDOUT ? notAnsweringText(listing.folder)
                                                  : tr("The folder %1 cannot be read (%2).")
                                                        .arg(QString::fromStdString(listing.folder),
                                                             QString::fromLocal8Bit(std::strerror(listing.err))));
        return;
    }
    status_->clear();
    std::vector<QString> folders, files;
    std::vector<QRegularExpression> matchers;
    for (const QString& p : patterns_)
        matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                              QRegularExpression::CaseInsensitiveOption);
    for (const auto& e : listing.entries) {
        const QString name = QString::fromStdString(e.name);
        if (e.folder) {
            folders.push_back(name);
            continue;
        }
        if (mode_ == Mode::Folder) continue;
        if (std::any_of(matchers.begin(), matchers.end(), [&](const auto& m) { return m.match(name).hasMatch(); }))
            files.push_back(name);
    }
    const auto byName = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // Icons of the style: no file is looked at to draw them.
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString& f : folders) {
        auto* item = new QListWidgetItem(folderIcon, f, entries_);
        item->setData(Qt::UserRole, true);
    }
    for (const QString& f : files) {
        auto* item = new QListWidgetItem(fileIcon, f, entries_);
        item->setData(Qt::UserRole, false);
    }
}

void FileQuestion::entryClicked(QListWidgetItem* item) {
    if (item == nullptr) return;
    if (!item->data(Qt::UserRole).toBool() || mode_ == Mode::Folder) name_->setText(item->text());
}

void FileQuestion::entryActivated(QListWidgetItem* item) {
    if (item == nullptr) return;
    if (item->data(Qt::UserRole).toBool()) {
        if (mode_ == Mode::Folder) name_->clear();
        goTo(joined(folder_, item->text().toStdString()));
        return;
    }
    name_->setText(item->text());
    takeTyped();
}

void FileQuestion::takeTyped() {
    const std::string typed = name_->text().trimmed().toStdString();
    if (typed.empty()) {
        if (mode_ == Mode::Folder) finish(folder_);
        return;
    }
    std::string path = typedPath(folder_, typed);
    if (path.ends_with('/')) {
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();
        name_->clear();
        goTo(path);
        return;
    }
    std::string parentFolder, name;
    splitAtLast(path, parentFolder, name);
    if (parentFolder == folder_ && listing_) {
        decide(path, &*listing_);
        return;
    }
    // Its folder is listed first (on its own thread); the dialog answers meanwhile.
    pending_ = path;
    status_->setText(tr("Looking at the folder %1...").arg(QString::fromStdString(parentFolder)));
    pendingWait_.start(lookLimitMs_);
    reader_.read(parentFolder);
}

void FileQuestion::lookedTooLong() {
    if (pending_.empty()) return;
    std::string parentFolder, name;
    splitAtLast(pending_, parentFolder, name);
    status_->setText(notAnsweringText(parentFolder));
    decide(std::exchange(pending_, {}), nullptr);
}

void FileQuestion::decide(const std::string& path, const FolderReader::Listing* listing) {
    std::string parentFolder, name;
    splitAtLast(path, parentFolder, name);
    const FolderReader::Entry* e = listing != nullptr && listing->err == 0 ? entryNamed(*listing, name) : nullptr;
    if (e != nullptr && e->folder) {
        // A folder: opened (chosen at once where a folder is asked for and it was typed whole).
        name_->clear();
        goTo(path);
        return;
    }
    if (mode_ == Mode::Folder) {
        // A folder not (yet) known to be there: taken as typed; its checks come after.
        finish(path);
        return;
    }
    if (e != nullptr) {
        const auto answer = QMessageBox::warning(
            this, windowTitle(), tr("%1 already exists.\nDo you want to replace it?").arg(QString::fromStdString(name)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }
    finish(path);
}

void FileQuestion::finish(const std::string& path) {
    chosen_ = path;
    accept();
}

}  // namespace app
