/*
 * Lets the user find or type a path while the disk is asked only through reader_, so control runs
 * from event to event. goTo sets the folder shown and requests its listing; the result comes back
 * later in arrived, which fills the list and also serves typed paths waiting for it. takeTyped
 * turns the name box into paths, then decides from listings in hand or parks the paths in pending_
 * until their folders are listed or a timer runs out. decide enters a folder, reports a problem or
 * calls finish. Folders are matched as plain text, so each must be spelled alike everywhere,
 * without a trailing slash.
 */
#include "app/platform/file_question.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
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
    // No slash means no folder part: "a.txt" gives "" and "a.txt". Callers test for the empty
    // folder.
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
        return;
    }
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    // The root already ends in a slash: "/" and "a" give "/a", while "/data" and "a" give
    // "/data/a".
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string folderOf(const std::string& path) {
    std::string folder, name;
    splitAtLast(path, folder, name);
    return folder;
}

// Matches the exact name, case included. The pointer leads into listing.entries, so it holds only
// as long as that listing is neither changed nor dropped.
const FolderReader::Entry* entryNamed(const FolderReader::Listing& listing, const std::string& name) {
    for (const auto& e : listing.entries)
        if (e.name == name) return &e;
    return nullptr;
}
}  // namespace

std::string typedPath(const std::string& folder, const std::string& typed) {
    // An empty box means the folder itself, so Enter in an emptied folder box reads the same
    // folder again.
    if (typed.empty()) return folder;
    const bool asFolder = typed.ends_with('/');
    const QString whole = QString::fromStdString(typed.starts_with('/') ? typed : joined(folder, typed));
    // cleanPath works on the text alone: no folder is asked.
    std::string path = QDir::cleanPath(whole).toStdString();
    // cleanPath drops the trailing slash, so it is put back: "../x/" typed in "/data" becomes
    // "/data/../x/", then "/x", then "/x/". The root keeps its slash and must not get a second
    // one.
    if (asFolder && !path.ends_with('/')) path += '/';
    return path;
}

QStringList filterPatterns(const QString& filter) {
    // The last pair of parentheses counts, so a description may hold its own: "Text (old) (*.txt
    // *.md)" gives "*.txt" and "*.md".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open) return {QStringLiteral("*")};
    QStringList out = filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Empty parentheses would otherwise give no pattern at all, and showListing would then hide
    // every file.
    if (out.isEmpty()) out << QStringLiteral("*");
    return out;
}

QStringList typedNames(const QString& text) {
    QStringList out;
    // One quote anywhere switches to quoted reading: text outside the pairs is dropped, and a lone
    // quote without its partner gives an empty list.
    if (text.contains(QLatin1Char('"'))) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1).trimmed();
            if (!name.isEmpty()) out << name;
        }
        return out;
    }
    const QString whole = text.trimmed();
    if (!whole.isEmpty()) out << whole;
    return out;
}

QString FileQuestion::notThereText(const std::string& path) {
    return tr("%1 is not there. Check the name, or pick the file in the list.").arg(QString::fromStdString(path));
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
    grid->addWidget(new QLabel(mode == Mode::Folder ? tr("Folder:") : tr("File name:"), this), 3, 0);
    grid->addWidget(name_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(mode == Mode::Save ? tr("Save as type:") : tr("Files of type:"), this), 4, 0);
    grid->addWidget(types_, 4, 1, 1, 2);
    grid->addWidget(buttons_, 5, 0, 1, 3);
    resize(560, 380);
    if (mode == Mode::OpenMany) entries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Enter in the list or in the folder box is theirs: it would press Open (or Save) as well.
    entries_->installEventFilter(this);
    lookIn_->installEventFilter(this);

    const QStringList filters =
        mode == Mode::Folder ? QStringList{tr("Folders")} : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    types_->addItems(filters.isEmpty() ? QStringList{tr("All Files (*)")} : filters);
    // Set by hand because the combo box was filled before the connection below existed. Folder
    // mode needs no patterns, as showListing skips files there.
    patterns_ = mode == Mode::Folder ? QStringList{} : filterPatterns(types_->currentText());
    // Another type filters the listing in hand again without a new read. If none has arrived yet,
    // arrived will show it with the new patterns.
    connect(types_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        patterns_ = filterPatterns(text);
        if (listing_) showListing(*listing_);
    });

    // Must be set before the first goTo below, or the listing would have no one to go to. The
    // reader is a member, so the captured this does not outlive the dialog.
    reader_.listed = [this](const FolderReader::Listing& l) { arrived(l); };
    quiet_.setSingleShot(true);
    // Changes only the status line. The read is still out, and a listing that comes later is shown
    // as usual.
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
        // At the root the split gives "/" again, equal to folder_, so the button does nothing
        // there.
        if (!parentFolder.empty() && parentFolder != folder_) goTo(parentFolder);
    });
    connect(entries_, &QListWidget::itemActivated, this, &FileQuestion::entryActivated);
    connect(entries_, &QListWidget::itemClicked, this, &FileQuestion::entryClicked);
    // Open modes fill the name box from the selection, the others from single clicks; entryClicked
    // returns early in open modes so that the two don't compete.
    if (opens()) connect(entries_, &QListWidget::itemSelectionChanged, this, &FileQuestion::selectionToName);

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
        // Kept in Folder mode too, where the name box stays empty: for "/data/run1" the folder
        // "/data" is listed first, and arrived enters "run1" if that listing has it as a folder.
        startName_ = name;
        if (mode_ != Mode::Folder) {
            // Proposed, and replaced by what is typed.
            name_->setText(QString::fromStdString(name));
            name_->selectAll();
        }
        goTo(parentFolder);
    }
    name_->setFocus();
}

FileQuestion::~FileQuestion() = default;

bool FileQuestion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != entries_ && watched != lookIn_))
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    if (watched == lookIn_) {
        // Taken relative to the folder shown: ".." typed in "/data/run" leads to "/data".
        std::string to = typedPath(folder_, lookIn_->text().toStdString());
        while (to.size() > 1 && to.ends_with('/')) to.pop_back();
        goTo(to);
    } else if (entries_->currentItem() != nullptr) {
        entryActivated(entries_->currentItem());
    }
    // The key is consumed even when the list has no current entry, so it goes no further.
    return true;
}

void FileQuestion::setLookLimit(int ms) {
    // Applies to waits started from now on. The constructor has already started the first quiet_
    // wait with the default.
    lookLimitMs_ = ms;
}

// Forgets the old listing before asking for the new one, so no decision rests on entries of the
// folder just left. Clearing the list deletes its items: callers must not touch an item after this
// call.
void FileQuestion::goTo(const std::string& folder) {
    folder_ = folder;
    listing_.reset();
    listed_ = false;
    lookIn_->setText(QString::fromStdString(folder));
    entries_->clear();
    status_->setText(tr("Reading the folder..."));
    // The notice comes after one second at most: a limit of 3000 gives 1000 ms, a limit of 200
    // gives 200 ms.
    quiet_.start(std::min(lookLimitMs_, 1000));
    reader_.read(folder);
}

// One listing may serve two ends: the folder shown, and typed paths waiting for their folder. A
// late listing of a folder since left matches neither and is dropped.
void FileQuestion::arrived(const FolderReader::Listing& listing) {
    if (listing.folder == folder_) {
        quiet_.stop();
        listing_ = listing;
        listed_ = true;
        // A start named a folder: it is opened, and no name is proposed.
        if (!startName_.empty()) {
            // Taken out at once, so that listing the same folder again later does not enter the
            // start folder a second time.
            const std::string name = std::exchange(startName_, {});
            const auto* e = entryNamed(listing, name);
            // Outside Folder mode the proposed name must still stand in the box: if the user has
            // typed something else meanwhile, the dialog stays where it is.
            if (e != nullptr && e->folder && (mode_ == Mode::Folder || name_->text().toStdString() == name)) {
                if (mode_ != Mode::Folder) name_->clear();
                goTo(joined(folder_, name));
                return;
            }
            // A file to be opened is proposed only where it is there.
            if (opens() && e == nullptr && name_->text().toStdString() == name) name_->clear();
        }
        showListing(listing);
    }
    if (pending_.empty() ||
        std::none_of(pending_.begin(), pending_.end(), [&](const auto& p) { return folderOf(p) == listing.folder; }))
        return;
    // A listing that failed is kept too: it counts as an answer, and decide reports or interprets
    // its error.
    looked_.push_back(listing);
    for (const auto& p : pending_)
        if (listingOf(folderOf(p)) == nullptr) return;
    pendingWait_.stop();
    // Emptied before decide, whose message box runs its own event loop: a listing that arrives
    // during it finds nothing pending and cannot decide the same paths twice.
    const std::vector<std::string> paths = std::exchange(pending_, {});
    decide(paths);
    // Only now, since decide reads these listings through listingOf.
    looked_.clear();
}

// Searches from the newest backwards, then tries the folder shown. The pointer is good until
// looked_ changes or goTo drops listing_.
const FolderReader::Listing* FileQuestion::listingOf(const std::string& folder) const {
    for (auto it = looked_.rbegin(); it != looked_.rend(); ++it)
        if (it->folder == folder) return &*it;
    if (folder == folder_ && listing_) return &*listing_;
    return nullptr;
}

void FileQuestion::showListing(const FolderReader::Listing& listing) {
    entries_->clear();
    if (listing.err != 0) {
        // ETIMEDOUT is also what the reader reports when too many listings are out, so it gets the
        // same words as a folder that stays silent.
        status_->setText(listing.err == ETIMEDOUT ? notAnsweringText(listing.folder)
                                                  : tr("The folder %1 cannot be read (%2).")
                                                        .arg(QString::fromStdString(listing.folder),
                                                             QString::fromLocal8Bit(std::strerror(listing.err))));
        return;
    }
    status_->clear();
    std::vector<QString> folders, files;
    std::vector<QRegularExpression> matchers;
    // The expressions are anchored to the whole name: "*.txt" takes "A.TXT" but not "a.txt.bak".
    for (const QString& p : patterns_)
        matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                              QRegularExpression::CaseInsensitiveOption);
    for (const auto& e : listing.entries) {
        const QString name = QString::fromStdString(e.name);
        // Folders are shown whatever the patterns say, or the user could not get through them to
        // the files.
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
        // The flag tells folder from file for the click, activation and selection handlers, which
        // need no further look at the disk. The list owns the item.
        item->setData(Qt::UserRole, true);
    }
    for (const QString& f : files) {
        auto* item = new QListWidgetItem(fileIcon, f, entries_);
        item->setData(Qt::UserRole, false);
    }
}

void FileQuestion::entryClicked(QListWidgetItem* item) {
    if (item == nullptr || opens()) return;  // a file to be opened: the selection names it
    // In Save mode a click on a folder leaves the typed name alone; in Folder mode it names that
    // folder.
    if (!item->data(Qt::UserRole).toBool() || mode_ == Mode::Folder) name_->setText(item->text());
}

void FileQuestion::entryActivated(QListWidgetItem* item) {
    if (item == nullptr) return;
    if (item->data(Qt::UserRole).toBool()) {
        // When saving, the typed name is carried along into the folder entered.
        if (mode_ != Mode::Save) name_->clear();
        goTo(joined(folder_, item->text().toStdString()));
        return;
    }
    // With several files selected, activating one of them takes them all; an unselected one is
    // taken alone.
    if (opens() && item->isSelected())
        selectionToName();
    else
        name_->setText(item->text());
    takeTyped();
}

void FileQuestion::selectionToName() {
    QStringList files;
    for (int row = 0; row < entries_->count(); ++row) {
        const QListWidgetItem* item = entries_->item(row);
        if (item->isSelected() && !item->data(Qt::UserRole).toBool()) files << item->text();
    }
    // An emptied list or a selection of folders alone keeps the name box as it was, so moving to
    // another folder does not wipe a typed name.
    if (files.isEmpty()) return;
    if (files.size() == 1) {
        name_->setText(files.front());
        return;
    }
    // Quoted so that typedNames can split them again, even with spaces inside: "a.txt" "b c.txt".
    // The order is that of the list, not of the picking.
    for (QString& f : files) f = QLatin1Char('"') + f + QLatin1Char('"');
    name_->setText(files.join(QLatin1Char(' ')));
}

void FileQuestion::takeTyped() {
    const QStringList names = typedNames(name_->text());
    if (names.isEmpty()) {
        // An empty box chooses the folder shown. This also follows decide entering a named folder
        // and clearing the box: accepting once more takes it.
        if (mode_ == Mode::Folder) finish({folder_});
        return;
    }
    if (names.size() > 1 && mode_ != Mode::OpenMany) {
        status_->setText(tr("Type one name."));
        return;
    }
    std::vector<std::string> paths;
    for (const QString& n : names) paths.push_back(typedPath(folder_, n.toStdString()));
    // A single name with a trailing slash, such as "sub/", is entered in every mode, without
    // checking first that it exists.
    if (paths.size() == 1 && paths.front().ends_with('/')) {
        std::string path = paths.front();
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();
        name_->clear();
        goTo(path);
        return;
    }
    // The folders of the paths whose listing is not in hand are listed first (each on its own
    // thread); the dialog answers meanwhile.
    pending_.clear();
    looked_.clear();
    std::vector<std::string> toRead;
    for (const auto& p : paths) {
        const std::string f = folderOf(p);
        // Each folder is read once: with "/c" shown, "/a/x", "/a/y" and "/b/z" ask for "/a" and
        // "/b".
        if (listingOf(f) == nullptr && std::find(toRead.begin(), toRead.end(), f) == toRead.end()) toRead.push_back(f);
    }
    if (toRead.empty()) {
        decide(paths);
        return;
    }
    pending_ = paths;
    status_->setText(tr("Looking at the folder %1...").arg(QString::fromStdString(toRead.front())));
    // One wait covers all the folders together. If the folder shown is itself still being read,
    // the reader starts no second read, and its one result serves both uses.
    pendingWait_.start(lookLimitMs_);
    for (const auto& f : toRead) reader_.read(f);
}

// Ends the wait for typed paths. When saving, decide finds no listing for the silent folder, so it
// finishes without asking about replacement.
void FileQuestion::lookedTooLong() {
    if (pending_.empty()) return;
    // With pending_ empty, a listing that comes after the limit no longer triggers a decision.
    const std::vector<std::string> paths = std::exchange(pending_, {});
    for (const auto& p : paths)
        if (listingOf(folderOf(p)) == nullptr) {
            status_->setText(notAnsweringText(folderOf(p)));
            break;
        }
    // A file to be saved or a folder is taken as typed; a file to be opened from a folder that does
    // not answer is not (its reading would hold whoever opens it): the line above tells why.
    if (!opens()) decide(paths);
    looked_.clear();
}

void FileQuestion::decide(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (!opens()) {
        // One path is enough here: takeTyped refuses several names outside OpenMany.
        const std::string& path = paths.front();
        std::string parentFolder, name;
        splitAtLast(path, parentFolder, name);
        const FolderReader::Listing* listing = listingOf(parentFolder);
        // A folder that could not be read counts as unknown, the same as one without a listing:
        // the path is then taken as typed.
        const FolderReader::Entry* e = listing != nullptr && listing->err == 0 ? entryNamed(*listing, name) : nullptr;
        if (e != nullptr && e->folder) {
            // A folder: opened (chosen at once where a folder is asked for and it was typed whole).
            name_->clear();
            goTo(path);
            return;
        }
        if (mode_ == Mode::Folder) {
            // A folder not (yet) known to be there: taken as typed; its checks come after.
            finish({path});
            return;
        }
        if (e != nullptr) {
            const auto answer = QMessageBox::warning(
                this, windowTitle(),
                tr("%1 already exists.\nDo you want to replace it?").arg(QString::fromStdString(name)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            // Any answer but Yes leaves the dialog open with the name still in the box.
            if (answer != QMessageBox::Yes) return;
        }
        finish({path});
        return;
    }
    // Files to be opened: each one there, as its folder's listing says.
    for (const auto& path : paths) {
        std::string parentFolder, name;
        splitAtLast(path, parentFolder, name);
        const FolderReader::Listing* listing = listingOf(parentFolder);
        // The first path that fails ends the check with its message, so several files are taken
        // together or not at all.
        if (listing == nullptr || listing->err == ETIMEDOUT) {
            status_->setText(notAnsweringText(parentFolder));
            return;
        }
        if (listing->err != 0) {
            status_->setText(tr("The folder %1 cannot be read (%2).")
                                 .arg(QString::fromStdString(parentFolder),
                                      QString::fromLocal8Bit(std::strerror(listing->err))));
            return;
        }
        const FolderReader::Entry* e = entryNamed(*listing, name);
        if (e != nullptr && e->folder && paths.size() == 1) {
            name_->clear();
            goTo(path);
            return;
        }
        // A folder named among several files ends here as well, since only a single one can be
        // entered.
        if (e == nullptr || e->folder) {
            status_->setText(notThereText(path));
            return;
        }
    }
    finish(paths);
}

void FileQuestion::finish(const std::vector<std::string>& paths) {
    // Stored before accept, which ends the dialog and signals its end: whoever reacts to that must
    // find the paths already set.
    chosenAll_ = paths;
    chosen_ = paths.empty() ? std::string() : paths.front();
    accept();
}

}  // namespace app
