// The questions of a file to open, one or several, asked with the program's own dialog at the
// operator's keyboard and mouse: a name or a whole path typed is taken where the file is there and
// refused with a line in the dialog where it is not, a folder typed or opened in the list is opened,
// Enter or a double click on a file chooses it, the filter shows only the files it takes, and a
// folder whose disk does not answer leaves the window thread answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/file_question.h"
#include "app/platform/qt_prompter.h"
#include "support/held_io.h"
#include "support/temp_dir.h"

namespace {

using app::FileQuestion;
using testsupport::HeldIo;
using testsupport::IoCalls;

const char* const kFilter = "Raw Data (*.lif.raw.bin);;Text (*.txt)";

// A folder of logs: two logs, a note and a site folder with a log of its own; and another folder.
struct Logs {
    testsupport::TempDir dir;
    std::string logs = dir.file("logs");
    std::string other = dir.file("other");
    Logs() {
        std::filesystem::create_directories(logs + "/Site B");
        std::filesystem::create_directories(other);
        for (const std::string& f : {logs + "/A 1.lif.raw.bin", logs + "/A 2.lif.raw.bin", logs + "/notes.txt",
                                     logs + "/Site B/B 1.lif.raw.bin", other + "/C 1.lif.raw.bin"})
            std::ofstream(f) << "x";
    }
};

// The operator at the dialog: each step is called at each look until it says it is done. Should a
// dialog still stand long after any machine would have answered it, it is cancelled (gaveUp).
struct Operator {
    using Step = std::function<bool(FileQuestion&)>;
    std::deque<Step> steps;
    bool gaveUp = false;
    QTimer timer;
    QTimer safety;
    Operator() {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<FileQuestion*>(QApplication::activeModalWidget());
            if (d != nullptr && d->isVisible() && !steps.empty() && steps.front()(*d)) steps.pop_front();
        });
        timer.start();
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<FileQuestion*>(QApplication::activeModalWidget())) {
                gaveUp = true;
                d->reject();
            }
        });
        safety.start(60000);
    }
};

QString status(FileQuestion& d) {
    return d.findChild<QLabel*>(QStringLiteral("status"))->text();
}

QListWidget& list(FileQuestion& d) {
    return *d.findChild<QListWidget*>(QStringLiteral("entryList"));
}

std::vector<std::string> shown(FileQuestion& d) {
    std::vector<std::string> out;
    for (int i = 0; i < list(d).count(); ++i) out.push_back(list(d).item(i)->text().toStdString());
    return out;
}

// Types text into the name box and presses Enter.
void type(FileQuestion& d, const std::string& text) {
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

// Clicks an entry of the list (with modifiers), or double-clicks it, through the dialog's window as
// the window system delivers it (a double click: press, release, press, release).
void click(FileQuestion& d, const char* entry, Qt::KeyboardModifiers mods = Qt::NoModifier, bool twice = false) {
    QListWidget& l = list(d);
    const auto items = l.findItems(QString::fromUtf8(entry), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << entry;
    const QPoint at = l.viewport()->mapTo(&d, l.visualItemRect(items.front()).center());
    if (twice)
        QTest::mouseDClick(d.windowHandle(), Qt::LeftButton, mods, at);
    else
        QTest::mouseClick(d.windowHandle(), Qt::LeftButton, mods, at);
}

// The step that waits until the folder shown is listed, then does what it is given.
Operator::Step whenListed(std::function<void(FileQuestion&)> act) {
    return [act](FileQuestion& d) {
        if (!d.listed()) return false;
        act(d);
        return true;
    };
}

// What typing one text then Enter must lead to: the dialog's line once it has said so (none: the
// dialog goes on to the next text, or ends).
struct Typed {
    std::string text;
    std::function<QString(const Logs&)> line;
};

struct TypedCase {
    const char* what;
    FileQuestion::Mode mode;
    std::vector<Typed> typed;
    std::vector<std::string> chosen;  // relative to the temporary folder
};

std::function<QString(const Logs&)> notThere(std::string path) {
    return [path](const Logs& l) { return FileQuestion::notThereText(l.dir.file(path)); };
}

TEST(FileQuestionOpen, TypedNamesAndPaths) {
    using M = FileQuestion::Mode;
    const std::string a1 = "logs/A 1.lif.raw.bin", a2 = "logs/A 2.lif.raw.bin";
    const TypedCase cases[] = {
        {"a name in the folder shown", M::Open, {{"A 1.lif.raw.bin", {}}}, {a1}},
        {"a whole path in another folder", M::Open, {{"@/other/C 1.lif.raw.bin", {}}}, {"other/C 1.lif.raw.bin"}},
        {"a folder typed is opened, then a name in it", M::Open, {{"Site B", {}}, {"B 1.lif.raw.bin", {}}},
         {"logs/Site B/B 1.lif.raw.bin"}},
        {"a folder typed with its slash", M::Open, {{"Site B/", {}}, {"B 1.lif.raw.bin", {}}},
         {"logs/Site B/B 1.lif.raw.bin"}},
        {"a file the filter hides, typed", M::Open, {{"notes.txt", {}}}, {"logs/notes.txt"}},
        {"a name not there is refused; the dialog stays", M::Open,
         {{"A 3.lif.raw.bin", notThere("logs/A 3.lif.raw.bin")}, {"A 2.lif.raw.bin", {}}}, {a2}},
        {"a whole path not there is refused", M::Open,
         {{"@/other/C 9.lif.raw.bin", notThere("other/C 9.lif.raw.bin")}, {"A 1.lif.raw.bin", {}}}, {a1}},
        {"a folder is no file of several", M::OpenMany,
         {{"\"A 1.lif.raw.bin\" \"Site B\"", notThere("logs/Site B")}, {"A 1.lif.raw.bin", {}}}, {a1}},
        {"two names to a question of one", M::Open,
         {{"\"A 1.lif.raw.bin\" \"A 2.lif.raw.bin\"", [](const Logs&) { return FileQuestion::tr("Type one name."); }},
          {"A 2.lif.raw.bin", {}}},
         {a2}},
        {"several names quoted", M::OpenMany, {{"\"A 2.lif.raw.bin\" \"A 1.lif.raw.bin\"", {}}}, {a2, a1}},
        {"one name to a question of several", M::OpenMany, {{"A 2.lif.raw.bin", {}}}, {a2}},
        {"several, one not there: refused", M::OpenMany,
         {{"\"A 1.lif.raw.bin\" \"A 9.lif.raw.bin\"", notThere("logs/A 9.lif.raw.bin")},
          {"\"A 1.lif.raw.bin\" \"@/other/C 1.lif.raw.bin\"", {}}},
         {a1, "other/C 1.lif.raw.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Logs l;
        app::QtPrompter prompter;
        Operator op;
        std::vector<QString> lines;
        for (const auto& t : c.typed) {
            std::string text = t.text;
            for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, l.dir.path().string());
            op.steps.push_back(whenListed([text](FileQuestion& d) { type(d, text); }));
            if (!t.line) continue;
            const QString line = t.line(l);
            op.steps.push_back([line, &lines](FileQuestion& d) {
                if (status(d) != line) return false;
                lines.push_back(line);
                return true;
            });
        }
        const std::string start = l.logs + "/";
        const std::vector<std::string> got =
            c.mode == FileQuestion::Mode::Open
                ? [&] {
                      const auto p = prompter.openPath("Load raw log data...", start, kFilter);
                      return p ? std::vector<std::string>{*p} : std::vector<std::string>{};
                  }()
                : prompter.openPaths("Load raw log data...", start, kFilter);
        EXPECT_FALSE(op.gaveUp) << "steps left: " << op.steps.size();
        std::vector<std::string> want;
        for (const auto& p : c.chosen) want.push_back(l.dir.file(p));
        EXPECT_EQ(got, want);
        std::size_t refusals = 0;
        for (const auto& t : c.typed) refusals += t.line ? 1 : 0;
        EXPECT_EQ(lines.size(), refusals);
    }
}

// Choosing in the list with the mouse and keyboard: a double click or Enter on a file chooses it (on
// a folder, opens it), and with several to choose, Ctrl adds to the files picked.
TEST(FileQuestionOpen, ChosenInTheList) {
    {
        SCOPED_TRACE("double click on a folder, then on a file");
        Logs l;
        app::QtPrompter prompter;
        Operator op;
        op.steps.push_back(whenListed([](FileQuestion& d) { click(d, "Site B", Qt::NoModifier, true); }));
        op.steps.push_back(whenListed([](FileQuestion& d) { click(d, "B 1.lif.raw.bin", Qt::NoModifier, true); }));
        EXPECT_EQ(prompter.openPath("Load raw log data...", l.logs + "/", kFilter),
                  std::optional<std::string>(l.logs + "/Site B/B 1.lif.raw.bin"));
        EXPECT_FALSE(op.gaveUp);
    }
    {
        SCOPED_TRACE("Enter on a file picked with the arrow keys");
        Logs l;
        app::QtPrompter prompter;
        Operator op;
        op.steps.push_back(whenListed([](FileQuestion& d) {
            click(d, "A 1.lif.raw.bin");
            QTest::keyClick(&list(d), Qt::Key_Down);
            QTest::keyClick(&list(d), Qt::Key_Return);
        }));
        EXPECT_EQ(prompter.openPath("Load raw log data...", l.logs + "/", kFilter),
                  std::optional<std::string>(l.logs + "/A 2.lif.raw.bin"));
        EXPECT_FALSE(op.gaveUp);
    }
    {
        SCOPED_TRACE("several picked with Ctrl, then Open");
        Logs l;
        app::QtPrompter prompter;
        Operator op;
        op.steps.push_back(whenListed([](FileQuestion& d) {
            click(d, "A 2.lif.raw.bin");
            click(d, "A 1.lif.raw.bin", Qt::ControlModifier);
            auto* open = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            QTest::mouseClick(open, Qt::LeftButton);
        }));
        EXPECT_EQ(prompter.openPaths("Load raw log data...", l.logs + "/A 2.lif.raw.bin", kFilter),
                  (std::vector<std::string>{l.logs + "/A 1.lif.raw.bin", l.logs + "/A 2.lif.raw.bin"}));
        EXPECT_FALSE(op.gaveUp);
    }
}

// Enter in the folder box opens the folder typed there and nothing else: the name proposed is not
// taken in that folder as though Save had been pressed too.
TEST(FileQuestionOpen, EnterInTheFolderBoxOnlyOpensTheFolder) {
    Logs l;
    app::QtPrompter prompter;
    Operator op;
    bool stayed = false;
    op.steps.push_back(whenListed([&](FileQuestion& d) {
        auto* lookIn = d.findChild<QLineEdit*>(QStringLiteral("lookIn"));
        lookIn->clear();
        QTest::keyClicks(lookIn, QString::fromStdString(l.other));
        QTest::keyClick(lookIn, Qt::Key_Return);
    }));
    op.steps.push_back(whenListed([&](FileQuestion& d) {
        // Once the new folder is listed, a save taken there would have ended the question by now.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        stayed = d.isVisible() && d.folder() == l.other &&
                 d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text() == QStringLiteral("A 3.lif.raw.bin");
        d.reject();
    }));
    EXPECT_EQ(prompter.savePath("Save", l.logs + "/A 3.lif.raw.bin", kFilter), std::nullopt);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(op.gaveUp);
}

// The list shows the folders, then the files the filter chosen takes; a start naming a file proposes
// it, one naming a file not there proposes nothing.
TEST(FileQuestionOpen, TheFilterShowsOnlyTheFilesItTakes) {
    Logs l;
    for (const char* start : {"A 2.lif.raw.bin", "A 9.lif.raw.bin"}) {
        SCOPED_TRACE(start);
        FileQuestion d(nullptr, FileQuestion::Mode::Open, QStringLiteral("Load"), QString::fromLatin1(kFilter),
                       l.logs + "/" + start);
        d.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.listed(); }, 20000));
        EXPECT_EQ(shown(d), (std::vector<std::string>{"Site B", "A 1.lif.raw.bin", "A 2.lif.raw.bin"}));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString(),
                  std::string(start) == "A 2.lif.raw.bin" ? start : "");
        d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->setCurrentIndex(1);
        EXPECT_EQ(shown(d), (std::vector<std::string>{"Site B", "notes.txt"}));
    }
}

// The question opens on a folder whose disk does not answer (its lookups, listings and opens held):
// the window thread goes on running events and asks that folder nothing; a name typed there is
// refused as not answering (whoever opened it would wait on the disk), and a whole path in a folder
// that answers is taken.
TEST(FileQuestionOpen, AHeldFolderLeavesTheWindowThreadAnswering) {
    Logs l;
    const std::string held = l.dir.file("held");
    std::filesystem::create_directories(held);
    std::ofstream(held + "/H 1.lif.raw.bin") << "x";
    HeldIo disk(held);
    disk.hold(IoCalls::reads());
    const std::thread::id window = std::this_thread::get_id();
    int ticksWhileHeld = 0;
    QTimer clock;  // an event every millisecond: those the window thread runs while the folder is held
    QObject::connect(&clock, &QTimer::timeout, [&] { ticksWhileHeld += disk.heldNow() > 0 ? 1 : 0; });
    clock.start(1);
    app::QtPrompter prompter;
    Operator op;
    bool lookedAgain = false;
    op.steps.push_back([&](FileQuestion& d) {
        if (status(d) != FileQuestion::notAnsweringText(held) || ticksWhileHeld < 50) return false;
        type(d, "H 1.lif.raw.bin");
        return true;
    });
    op.steps.push_back([&](FileQuestion& d) {
        lookedAgain = lookedAgain || status(d).startsWith(QStringLiteral("Looking at the folder"));
        if (!lookedAgain || status(d) != FileQuestion::notAnsweringText(held)) return false;
        type(d, l.other + "/C 1.lif.raw.bin");
        return true;
    });
    const auto chosen = prompter.openPath("Load raw log data...", held + "/H 1.lif.raw.bin", kFilter);
    EXPECT_FALSE(op.gaveUp) << "steps left: " << op.steps.size();
    EXPECT_EQ(chosen, std::optional<std::string>(l.other + "/C 1.lif.raw.bin"));
    EXPECT_GE(ticksWhileHeld, 50);
    EXPECT_GT(disk.heldNow(), 0) << "the folder's listing was never held";
    for (const auto& c : disk.callsOn(window, IoCalls::reads())) ADD_FAILURE() << c.function << " " << c.path;
    disk.answer(IoCalls::reads());
}

}  // namespace
