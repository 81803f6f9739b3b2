#pragma once
// The program's own file dialog, for a file to be saved or opened (one or several) or a folder to
// be chosen: a folder's
// entries listed on a thread of their own (FolderReader), never on the window thread, and no file
// opened to learn its type. So a folder whose disk does not answer leaves the dialog, and the
// windows behind it, answering: its list says it is not answering, and another folder or a full
// path can be typed and is taken. What a typed name means (a folder to open, a file, one already
// there) is learnt from the listing of its folder; a folder that does not answer within
// lookLimitMs is not waited for: a file to be saved there is taken as typed (the save itself then
// tells what its disk does), while a file to be opened there is refused, as one that is not there
// is, with a line in the dialog: its reading would hold whoever opens it.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/folder_reader.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace app {

// A name typed in the dialog, taken in folder: a full path as it is, else the folder's entry (".."
// and "." resolved by their text). A trailing "/" is kept: it names a folder.
std::string typedPath(const std::string& folder, const std::string& typed);
// The file patterns of a filter ("Raw Data (*.lif.raw.bin)"): what is between its parentheses;
// "*" where there are none.
QStringList filterPatterns(const QString& filter);
// The names typed in a file name box: each between double quotes where there are any ("a" "b"),
// else the whole text (trimmed) as one name.
QStringList typedNames(const QString& text);

class FileQuestion : public QDialog {
    Q_OBJECT
  public:
    // Open: one file that is there; OpenMany: one or several, picked together in the list.
    enum class Mode { Save, Folder, Open, OpenMany };
    // start: a file (its folder opened, its name proposed) or a folder (ending in "/", or found to be
    // one when its parent is listed).
    FileQuestion(QWidget* parent, Mode mode, const QString& title, const QString& filter, const std::string& start);
    ~FileQuestion() override;

    // The path chosen (empty while none): the first where several are.
    const std::string& chosen() const { return chosen_; }
    // Every path chosen, in the order named.
    const std::vector<std::string>& chosenAll() const { return chosenAll_; }
    // The folder shown.
    const std::string& folder() const { return folder_; }
    // Whether the folder shown has been listed (its entries shown).
    bool listed() const { return listed_; }
    // How long a folder is waited for before it is told as not answering, and a save into it taken.
    void setLookLimit(int ms);

    // "Reading the folder..." / "... is not answering": what the dialog says of its folder.
    static QString notAnsweringText(const std::string& folder);
    // What the dialog says of a file to be opened that its folder does not hold.
    static QString notThereText(const std::string& path);

  public slots:
    // Takes what is typed: opens a folder, asks before a file is replaced, or ends the question.
    void takeTyped();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void goTo(const std::string& folder);
    void arrived(const FolderReader::Listing& listing);
    void showListing(const FolderReader::Listing& listing);
    // Decides on paths once their folders' listings are in hand (those not in hand: not known).
    void decide(const std::vector<std::string>& paths);
    // A folder's listing in hand (the folder shown, or one looked at for the paths typed), or null.
    const FolderReader::Listing* listingOf(const std::string& folder) const;
    void finish(const std::vector<std::string>& paths);
    void entryActivated(QListWidgetItem* item);
    void entryClicked(QListWidgetItem* item);
    // The files picked in the list, as the name box shows them.
    void selectionToName();
    void lookedTooLong();
    bool opens() const { return mode_ == Mode::Open || mode_ == Mode::OpenMany; }

    Mode mode_;
    FolderReader reader_;
    std::string folder_;
    std::string startName_;  // the name proposed at the start, until the folder is listed
    std::optional<FolderReader::Listing> listing_;  // of folder_
    bool listed_ = false;
    std::vector<std::string> pending_;  // the paths typed, while a folder of theirs is being listed
    std::vector<FolderReader::Listing> looked_;  // the listings of their folders come back so far
    std::string chosen_;
    std::vector<std::string> chosenAll_;
    QStringList patterns_;
    QTimer quiet_;    // the folder shown has not answered for a while
    QTimer pendingWait_;  // the folder of a typed path has not answered for a while
    int lookLimitMs_ = 3000;

    QLineEdit* lookIn_;
    QToolButton* up_;
    QListWidget* entries_;
    QLabel* status_;
    QLineEdit* name_;
    QComboBox* types_;
    QDialogButtonBox* buttons_;
};

}  // namespace app
