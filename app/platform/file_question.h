#pragma once
// The program's own file dialog, for a file to be saved or a folder to be chosen: a folder's
// entries listed on a thread of their own (FolderReader), never on the window thread, and no file
// opened to learn its type. So a folder whose disk does not answer leaves the dialog, and the
// windows behind it, answering: its list says it is not answering, and another folder or a full
// path can be typed and is taken. What a typed name means (a folder to open, a file, one already
// there) is learnt from the listing of its folder; a folder that does not answer within
// lookLimitMs is not waited for: a file to be saved there is taken as typed (the save itself then
// tells what its disk does).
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

class FileQuestion : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Save, Folder };
    // start: a file (its folder opened, its name proposed) or a folder (ending in "/", or found to be
    // one when its parent is listed).
    FileQuestion(QWidget* parent, Mode mode, const QString& title, const QString& filter, const std::string& start);
    ~FileQuestion() override;

    // The path chosen (empty while none).
    const std::string& chosen() const { return chosen_; }
    // The folder shown.
    const std::string& folder() const { return folder_; }
    // Whether the folder shown has been listed (its entries shown).
    bool listed() const { return listed_; }
    // How long a folder is waited for before it is told as not answering, and a save into it taken.
    void setLookLimit(int ms);

    // "Reading the folder..." / "... is not answering": what the dialog says of its folder.
    static QString notAnsweringText(const std::string& folder);

  public slots:
    // Takes what is typed: opens a folder, asks before a file is replaced, or ends the question.
    void takeTyped();

  private:
    void goTo(const std::string& folder);
    void arrived(const FolderReader::Listing& listing);
    void showListing(const FolderReader::Listing& listing);
    // Decides on path once its folder's listing is in hand (null: not known).
    void decide(const std::string& path, const FolderReader::Listing* listing);
    void finish(const std::string& path);
    void entryActivated(QListWidgetItem* item);
    void entryClicked(QListWidgetItem* item);
    void lookedTooLong();

    Mode mode_;
    FolderReader reader_;
    std::string folder_;
    std::string startName_;  // the name proposed at the start, until the folder is listed
    std::optional<FolderReader::Listing> listing_;  // of folder_
    bool listed_ = false;
    std::string pending_;  // a path typed whose folder is being listed
    std::string chosen_;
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
