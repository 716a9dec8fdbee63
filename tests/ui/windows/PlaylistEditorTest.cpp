/*
 * Checks the playlist editor dialog: its list commands, its file dialogs, saving and loading of
 * M3U files, settings, shape, keys, mouse and drops. The fixture builds an editor from a settings
 * file in a temporary folder, and a test fills the entries, runs a command and compares the paths,
 * the shown lines and the selected row. Commands that open a dialog block until it closes, so the
 * answer has to be set up with AnswerNextModal before the command is called. Error boxes come
 * after the command has returned, and WaitForBox runs the event loop until one has been noted.
 * File tests read back the bytes on disk.
 */
#include "windows/PlaylistEditor.h"

#include "files/PathBytes.h"
#include "playlist/PlaylistFile.h"
#include "tests/support/DropFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WindowPart.h"
#include "texts/InterfaceTexts.h"
#include "texts/MessageBoxes.h"
#include "texts/ShortName.h"
#include "texts/ShownName.h"
#include "widgets/QtMessageBoxPresenter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace tunelet {
namespace {

using tunelet::testing::WindowPart;

// Runs `answer` on the next modal window of type T as soon as it is up.
template <typename T> void AnswerNextModal(std::function<void(T*)> answer) {
    // A modal dialog runs its own event loop inside the call that opens it, so the test cannot go
    // on to the next statement; a timer fired by that loop does the answering. An answer whose
    // window does not come stays set up and takes the next one of its type.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        // The cast lets other kinds of window pass. Answers for a file dialog and for a message
        // box can thus wait side by side.
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, because the answer may open another modal window
            // whose loop would fire this timer again. The deletion is put off, as the timer is
            // still in its own signal; a loop nested in the answer does not carry it out early.
            poll->stop();
            poll->deleteLater();
            answer(window);
        }
    });
    poll->start(5);
}

// Types `path` into the file dialog's name box, as a user would; the dialog is not confirmed.
void TypeFileName(QFileDialog* dialog, const QString& path) {
    // The box is found by the object name Qt's own dialog gives it, which works because the editor
    // does not use the platform's native dialogs.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
}

// Types `path` into the next file dialog and confirms it.
void AnswerFileDialog(const QString& path) {
    // The path is captured by value, since the answer runs after this function has returned.
    AnswerNextModal<QFileDialog>([path](QFileDialog* dialog) {
        TypeFileName(dialog, path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// An empty caption means that no box has been noted yet; WaitForBox goes by that.
struct ShownError {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
};

// Notes the next message box and closes it with its first button.
void AnswerMessageBox(ShownError& shown) {
    // `shown` is captured by reference, so it has to live until the box has been answered.
    AnswerNextModal<QMessageBox>([&shown](QMessageBox* box) {
        shown = {box->icon(), box->windowTitle(), box->text()};
        box->buttons().value(0)->click();
    });
}

// The boxes come up from the event loop, after the command that asked for them.
bool WaitForBox(const ShownError& shown) {
    // Gives false if no box has come within five seconds, and the callers stop there instead of
    // checking empty fields.
    return QTest::qWaitFor([&shown] { return !shown.caption.isEmpty(); }, 5000);
}

class PlaylistEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid() && files.isValid());
        texts.select(kLangRussian);
    }

    // Takes the editor down while the texts, the message boxes and the temporary folders it works
    // with still exist.
    void TearDown() override { editor.reset(); }

    QString settingsPath() const { return config.filePath(QStringLiteral("tunelet.ini")); }

    void writeSettings(const QByteArray& text) {
        QFile file(settingsPath());
        // A failed ASSERT leaves this helper only, not the test that called it. The file is
        // closed, and so written out, when `file` goes out of scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Settings are read here, so writeSettings() has to come first to have an effect. A second
    // call replaces the editor, and references to parts of the earlier one are then dead.
    PlaylistEditor& create() {
        // As the entry reads them and hands them over.
        editor = std::make_unique<PlaylistEditor>(texts, messages,
                                                  ReadPlaylistEditorConfig(settingsPath()));
        return *editor;
    }

    // Fills the copy as the editor's run does before it shows.
    PlaylistEditor& createWith(const QStringList& paths) {
        create();
        // The paths go in as a whole and no row is selected afterwards, which the cases with a
        // selection of -1 build on.
        editor->entries().setPaths(paths);
        return *editor;
    }

    // The lines the list view shows.
    QStringList lines() const {
        // Read through the view's own model and not from the entries, so that a mismatch between
        // the two can be seen. The local `texts` hides the fixture's member of that name.
        const QAbstractItemModel& shown = *WindowPart<QListView>(*editor, "list").model();
        QStringList texts;
        for (int row = 0; row < shown.rowCount(); ++row) {
            texts.append(shown.index(row, 0).data().toString());
        }
        return texts;
    }

    // The row of the selected line, or -1 when there is none.
    int selectedRow() const {
        const QModelIndexList selected =
            WindowPart<QListView>(*editor, "list").selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.constFirst().row();
    }

    QStringList paths() const { return editor->entries().paths(); }

    // Line i of the list is the short name of entry i, for every i (cut when too long).
    void expectAligned() const {
        // Builds the expected lines from the paths and compares them in one go, so a wrong order,
        // a wrong name and a wrong count all show up. Call it after a command that moves, adds or
        // removes entries.
        QStringList names;
        for (const QString& path : paths()) {
            names.append(BoundedName(ShortName(path), texts[Text::NameLength]));
        }
        EXPECT_EQ(lines(), names);
    }

    // Makes a file in the temporary folder and gives its full path. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    QString file(const QString& name, const QByteArray& bytes) const {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QByteArray contents(const QString& path) const {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

    QTemporaryDir config;
    QTemporaryDir files;
    InterfaceTexts texts;
    QtMessageBoxPresenter presenter;
    // Built from the presenter and the texts, which therefore have to be declared above it.
    MessageBoxes messages{presenter, texts};
    std::unique_ptr<PlaylistEditor> editor;
};

// The names are not in alphabetical order: sorted they run four, one, three, two, so a sort moves
// every entry but the third.
const QStringList kFour = {"/a/one.mid", "/b/two.mid", "/c/three.mid", "/d/four.mid"};

// One command with its start and its outcome. A row of -1 stands for no selection, both before and
// after.
struct CommandCase {
    const char* name;
    int selected;
    void (PlaylistEditor::*command)();
    QStringList fullNames;
    int selectedAfter;
};

// Lets GoogleTest print a case by its name instead of as raw bytes. It is found through the type's
// namespace, so it has to stay beside CommandCase.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorCommand : public PlaylistEditorTest,
                      public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EditorCommand, ChangesTheEntriesAndTheSelection) {
    const CommandCase& c = GetParam();
    createWith(kFour);
    // Without a row to select, the editor is left as createWith() made it.
    if (c.selected >= 0) {
        editor->selectRow(c.selected);
    }
    (editor.get()->*c.command)();
    EXPECT_EQ(paths(), c.fullNames);
    expectAligned();
    EXPECT_EQ(selectedRow(), c.selectedAfter);
}

// Moving takes the selection along, and at either end of the list it changes nothing. Deleting
// leaves no line selected, even when others remain. Sorting keeps the row number and not the
// entry: row 0 was one.mid before and is four.mid after. The case names become part of the test
// names, so they are made of letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, EditorCommand,
    ::testing::Values(
        CommandCase{"up_moves_the_third_line_with_its_selection",
                    2,
                    &PlaylistEditor::moveUp,
                    {"/a/one.mid", "/c/three.mid", "/b/two.mid", "/d/four.mid"},
                    1},
        CommandCase{"up_on_the_first_line", 0, &PlaylistEditor::moveUp, kFour, 0},
        CommandCase{"up_without_selection", -1, &PlaylistEditor::moveUp, kFour, -1},
        CommandCase{"down_moves_the_first_line",
                    0,
                    &PlaylistEditor::moveDown,
                    {"/b/two.mid", "/a/one.mid", "/c/three.mid", "/d/four.mid"},
                    1},
        CommandCase{"down_on_the_last_line", 3, &PlaylistEditor::moveDown, kFour, 3},
        CommandCase{"down_without_selection", -1, &PlaylistEditor::moveDown, kFour, -1},
        CommandCase{"delete_the_selected_line",
                    1,
                    &PlaylistEditor::deleteEntry,
                    {"/a/one.mid", "/c/three.mid", "/d/four.mid"},
                    -1},
        CommandCase{"delete_the_last_line",
                    3,
                    &PlaylistEditor::deleteEntry,
                    {"/a/one.mid", "/b/two.mid", "/c/three.mid"},
                    -1},
        CommandCase{"delete_without_selection", -1, &PlaylistEditor::deleteEntry, kFour, -1},
        CommandCase{"clear", 2, &PlaylistEditor::clearEntries, {}, -1},
        CommandCase{"sort_keeps_the_position_number",
                    0,
                    &PlaylistEditor::sortEntries,
                    {"/d/four.mid", "/a/one.mid", "/c/three.mid", "/b/two.mid"},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistEditorTest, SortIgnoresCaseAndCarriesThePaths) {
    createWith({"/x/b.mid", "/y/A.mid", "/z/c.mid", "/1/same.mid", "/2/same.mid", "/3/same.mid"});
    // The last row is selected: /3/same.mid before the sort, /1/same.mid after it, with the row
    // number still 5.
    editor->selectRow(5);
    editor->sortEntries();
    // "A" comes before "b" whatever its case. The three equal names come out in the reverse of
    // their old order, which tells by their folders that paths travel with their names.
    EXPECT_EQ(paths(), (QStringList{"/y/A.mid", "/x/b.mid", "/z/c.mid", "/3/same.mid",
                                    "/2/same.mid", "/1/same.mid"}));
    expectAligned();
    EXPECT_EQ(selectedRow(), 5);
}

TEST_F(PlaylistEditorTest, TwoFilesOfOneNameShowAsTwoEqualLines) {
    createWith({"/a/song.mid", "/b/song.mid", "music/song.mid", "C:song.mid"});
    // The short name is what follows the last slash. A colon does not end a folder, so
    // "C:song.mid" stays whole.
    EXPECT_EQ(lines(), (QStringList{"song.mid", "song.mid", "song.mid", "C:song.mid"}));
}

TEST_F(PlaylistEditorTest, AddAppendsTheChosenFile) {
    createWith({"/a/one.mid"});
    const QString added = file(QStringLiteral("Новая песня.kar"), "x");
    AnswerFileDialog(added);
    editor->addEntry();
    EXPECT_EQ(paths(), (QStringList{"/a/one.mid", added}));
    EXPECT_EQ(lines(), (QStringList{"one.mid", QStringLiteral("Новая песня.kar")}));
    // Adding does not select the new line.
    EXPECT_EQ(selectedRow(), -1);

    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    editor->addEntry();
    EXPECT_EQ(paths().size(), 2) << "a cancelled dialog changes nothing";
}

TEST_F(PlaylistEditorTest, SaveWritesEveryPathWithCrLfAndLoadReadsThemBack) {
    // The second path has a file name that looks like a playlist comment. Its line starts with a
    // slash, so it must come back as an entry.
    const QStringList paths = {"/a/one.mid", "/a/#EXTM3U", QStringLiteral("/м/два.mid")};
    createWith(paths);
    editor->selectRow(1);
    // The name is typed without a suffix; the dialog adds the default one, so the file is
    // list.m3u.
    AnswerFileDialog(files.filePath(QStringLiteral("list")));
    editor->savePlaylist();
    const QString saved = files.filePath(QStringLiteral("list.m3u"));
    EXPECT_EQ(contents(saved), QByteArray("/a/one.mid\r\n/a/#EXTM3U\r\n/м/два.mid\r\n"));
    EXPECT_EQ(editor->entries().paths(), paths);
    EXPECT_EQ(selectedRow(), 1) << "saving changes nothing";

    // Emptied first, so that what is compared afterwards can only have come from the file.
    editor->clearEntries();
    AnswerFileDialog(saved);
    editor->loadPlaylist();
    EXPECT_EQ(editor->entries().paths(), paths);
    expectAligned();
    EXPECT_EQ(selectedRow(), -1);
}

TEST_F(PlaylistEditorTest, LoadTakesEveryKindOfLineEndPassesOverCommentsAndKeepsForeignBytes) {
    // Holds a line feed, a lone carriage return, the pair of both, and a last line with no end at
    // all. Of the six lines two are comments, which leaves four entries.
    const QString list =
        file(QStringLiteral("mixed.m3u"),
             "#EXTM3U\n/a/one.mid\n/b/caf\xe9.mid\r#EXTINF:3,Three\r/c/three.mid\r\nlast");
    createWith({"/old/entry.mid"});
    AnswerFileDialog(list);
    editor->loadPlaylist();
    // Four and not five: loading replaces the old entry instead of adding to it.
    EXPECT_EQ(paths().size(), 4);
    expectAligned();
    // The byte 0xE9 followed by a dot is not valid UTF-8, so plain decoding would lose it. It has
    // to survive the way into the list and back out to the file.
    EXPECT_EQ(EncodePathBytes(paths()[1]), QByteArray("/b/caf\xe9.mid"));

    AnswerFileDialog(files.filePath(QStringLiteral("again.m3u")));
    editor->savePlaylist();
    // Saved again, the comments are gone, every line ends in CR LF and the relative "last" has
    // become a full path.
    EXPECT_EQ(contents(files.filePath(QStringLiteral("again.m3u"))),
              QByteArray("/a/one.mid\r\n/b/caf\xe9.mid\r\n/c/three.mid\r\n") +
                  EncodePathBytes(files.path()) + "/last\r\n")
        << "a relative entry is taken from the list's own folder";
}

using testing::FileSizeLimit;

TEST_F(PlaylistEditorTest, AFailedSaveShowsTheErrorAndKeepsTheOldFileAndTheList) {
    const QByteArray old = "/old/one.mid\r\n/old/two.mid\r\n";
    const QString target = file(QStringLiteral("list.m3u"), old);
    // 4096 letters and ".mid" make 4100 characters, far more than the 16 bytes the file may grow
    // to, so the write has to fail.
    const QStringList paths = {QString(4096, QLatin1Char('x')) + QStringLiteral(".mid")};
    createWith(paths);
    editor->show();
    // Held outside the answers, so that the limit lasts through the whole save and not just
    // through the click.
    std::unique_ptr<FileSizeLimit> fullDisk;
    bool askedToOverwrite = false;
    ShownError shown;
    // Three answers are nested in the order the windows come: the file dialog, the question about
    // overwriting, the error box. Each is set up just before the step that brings up its window.
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        TypeFileName(dialog, target);
        AnswerNextModal<QMessageBox>([&](QMessageBox* question) {
            askedToOverwrite = true;
            // Set up while the question is still the active box. No event loop runs between here
            // and the click that closes it, so the waiting answer cannot take the question for the
            // error.
            AnswerMessageBox(shown);
            // Set as late as possible, so that the dialogs before it can work without the limit.
            fullDisk = std::make_unique<FileSizeLimit>(16);
            question->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor->savePlaylist();
    // Lifted before anything else is written, as the limit holds for the process and not just for
    // the editor.
    fullDisk.reset();
    ASSERT_TRUE(WaitForBox(shown));

    EXPECT_TRUE(askedToOverwrite);
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.caption, QStringLiteral("Tunelet")) << "the application title";
    EXPECT_TRUE(shown.text.contains(target)) << shown.text.toStdString();
    // The old bytes have to be there unchanged, so a failed save must not have cut the target
    // short.
    EXPECT_EQ(contents(target), old);
    // No half-written or temporary file may stay behind in the folder.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{"list.m3u"});
    EXPECT_EQ(editor->entries().paths(), paths);
    expectAligned();
    // 4096 + 4 = 4100 is the length put into the shown name; the entry itself keeps the full path.
    EXPECT_TRUE(lines().constFirst().contains(QStringLiteral("…[длина 4100]…")))
        << "a name too long for the list is shown cut, with its length";
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(PlaylistEditorTest, ASaveWhereNoFileCanBeMadeShowsTheErrorNamingIt) {
    createWith(kFour);
    ShownError shown;
    // No ordinary file can be made in /proc, whoever runs the test, so this does not hang on
    // permissions.
    AnswerFileDialog(QStringLiteral("/proc/list.m3u"));
    // Both answers are set up ahead; they wait for different window types and do not get in each
    // other's way.
    AnswerMessageBox(shown);
    editor->savePlaylist();
    ASSERT_TRUE(WaitForBox(shown));
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_TRUE(shown.text.contains(QStringLiteral("/proc/list.m3u"))) << shown.text.toStdString();
    EXPECT_EQ(paths(), kFour);
}

TEST_F(PlaylistEditorTest, AFailedLoadShowsTheErrorAndLeavesTheListEmpty) {
    createWith(kFour);
    // Opens, but every read of it fails.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    ShownError shown;
    AnswerFileDialog(unreadable);
    AnswerMessageBox(shown);
    editor->loadPlaylist();
    ASSERT_TRUE(WaitForBox(shown));
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.caption, QStringLiteral("Tunelet"));
    EXPECT_TRUE(shown.text.contains(unreadable)) << shown.text.toStdString();
    // The old four entries are gone although nothing was read in their place.
    EXPECT_TRUE(paths().isEmpty());
    EXPECT_EQ(editor->entries().rowCount(), 0);
}

TEST_F(PlaylistEditorTest, EachDialogReopensWhereTheUserLastWasInIt) {
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("add/deep")));
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("open/deep")));
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("save/deep")));
    const QString root = files.path();
    // Each dialog gets a folder of its own, so a mix-up of the three keys would show in the loop
    // below.
    writeSettings("[PLEditor]\nOpenDir=" + QFile::encodeName(root + "/open/deep") +
                  "\nSaveDir=" + QFile::encodeName(root + "/save/deep") +
                  "\nAddDir=" + QFile::encodeName(root + "/add/deep") + "\n");
    create();
    const struct {
        void (PlaylistEditor::*run)();
        QString startsIn;
    } dialogs[] = {{&PlaylistEditor::addEntry, root + "/add/deep"},
                   {&PlaylistEditor::loadPlaylist, root + "/open/deep"},
                   {&PlaylistEditor::savePlaylist, root + "/save/deep"}};
    for (const auto& dialog : dialogs) {
        QString openedIn;
        AnswerNextModal<QFileDialog>([&](QFileDialog* shown) {
            openedIn = shown->directory().absolutePath();
            // Goes up one folder and then cancels: the new place has to be kept although no file
            // was chosen. The button is found by the name Qt's own dialog gives it.
            shown->findChild<QToolButton*>(QStringLiteral("toParentButton"))->click();
            shown->reject();
        });
        (editor.get()->*dialog.run)();
        EXPECT_EQ(openedIn, dialog.startsIn);
    }
    // One step up from "deep" for each of the three, and independent of the others.
    const PlaylistEditorConfig remembered = editor->currentConfig();
    EXPECT_EQ(remembered.addDir, root + "/add");
    EXPECT_EQ(remembered.openDir, root + "/open");
    EXPECT_EQ(remembered.saveDir, root + "/save");

    QString reopenedIn;
    AnswerNextModal<QFileDialog>([&](QFileDialog* shown) {
        reopenedIn = shown->directory().absolutePath();
        shown->reject();
    });
    editor->addEntry();
    // The remembered folder is used by the same editor too, not just handed out for the settings.
    EXPECT_EQ(reopenedIn, root + "/add");
}

TEST_F(PlaylistEditorTest, AMissingInitialFolderOpensTheCurrentOneWhichIsThenRemembered) {
    const QString gone = files.filePath(QStringLiteral("gone"));
    // The folder is named in the settings but not created, so the dialog cannot open in it.
    writeSettings("[PLEditor]\nAddDir=" + QFile::encodeName(gone) + "\n");
    create();
    QString openedIn;
    AnswerNextModal<QFileDialog>([&](QFileDialog* shown) {
        openedIn = shown->directory().absolutePath();
        shown->reject();
    });
    editor->addEntry();
    EXPECT_EQ(openedIn, QDir::currentPath());
    // The folder that is gone does not stay in the settings; the one really shown takes its place.
    EXPECT_EQ(editor->currentConfig().addDir, QDir::currentPath()) << "the folder it showed";
}

TEST_F(PlaylistEditorTest, TakesItsPlaceFromTheSettingsAndReportsWhereItIs) {
    // No settings file has been written at this point, and a missing one must read as the
    // defaults.
    EXPECT_EQ(create().currentConfig(), PlaylistEditorConfig{}) << "no settings: the defaults";
    writeSettings("[PLEditor]\nLeft=300\nTop=40\n");
    create();
    EXPECT_EQ(editor->pos(), QPoint(300, 40));
    editor->move(10, 20);
    // The place is asked of the window at the time of the call, so a move needs no other step to
    // be reported.
    EXPECT_EQ(editor->currentConfig().left, 10);
    EXPECT_EQ(editor->currentConfig().top, 20);
}

TEST_F(PlaylistEditorTest, CaptionsFollowTheLanguageAtEveryShow) {
    create();
    // Collects the captions in a fixed order that the two expected lists follow.
    const auto captions = [this] {
        QStringList texts;
        for (QPushButton* button : {&WindowPart<QPushButton>(*editor, "addButton"),
                                    &WindowPart<QPushButton>(*editor, "deleteButton"),
                                    &WindowPart<QPushButton>(*editor, "saveButton"),
                                    &WindowPart<QPushButton>(*editor, "loadButton"),
                                    &WindowPart<QPushButton>(*editor, "clearButton"),
                                    &WindowPart<QPushButton>(*editor, "sortButton"),
                                    &WindowPart<QPushButton>(*editor, "okButton"),
                                    &WindowPart<QPushButton>(*editor, "cancelButton")}) {
            texts.append(button->text());
        }
        return texts;
    };
    texts.select(kLangEnglish);
    editor->show();
    EXPECT_EQ(captions(), (QStringList{"Add...", "Delete", "Save...", "Load...", "Clear", "Sort",
                                       "Ok", "Cancel"}));
    editor->hide();
    // Changed while the editor is hidden, with no call to tell it so; the next show() has to bring
    // the new captions.
    texts.select(kLangRussian);
    editor->show();
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Добавить..."), QStringLiteral("Удалить"),
                                       QStringLiteral("Сохранить"), QStringLiteral("Загрузить"),
                                       QStringLiteral("Очистить"), QStringLiteral("Сортировка"),
                                       QStringLiteral("Ok"), QStringLiteral("Отмена")}));
}

TEST_F(PlaylistEditorTest, TheEnglishTitleShowsOnlyInEnglish) {
    texts.select(kLangEnglish);
    // isHidden() gives the label's own state, since the editor itself is not shown here. A new
    // editor is made for each language.
    EXPECT_FALSE(WindowPart<QLabel>(create(), "englishTitle").isHidden());
    texts.select(kLangRussian);
    EXPECT_TRUE(WindowPart<QLabel>(create(), "englishTitle").isHidden());
}

TEST_F(PlaylistEditorTest, TheWindowIsTheTabJoinedWithTheRoundedBody) {
    create();
    // The window is 240 x 320, so a region one short each way spans 239 x 319.
    const QRegion shape = editor->mask();
    // Like the platform's rounded regions, the last column and row are left out.
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, 239, 319));
    // Points on the tab, on the body's outermost covered columns and rows, and just within its
    // rounded corners.
    for (const QPoint inside :
         {QPoint(120, 0), QPoint(45, 10), QPoint(195, 15), QPoint(0, 160), QPoint(238, 160),
          QPoint(5, 12), QPoint(120, 318), QPoint(3, 315), QPoint(199, 19)}) {
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
    }
    // Points beside the tab, in the cut corners and on the column and row that are left out.
    for (const QPoint outside :
         {QPoint(20, 5), QPoint(39, 0), QPoint(220, 9), QPoint(40, 0), QPoint(200, 0),
          QPoint(0, 10), QPoint(239, 10), QPoint(0, 319), QPoint(239, 319), QPoint(239, 160),
          QPoint(120, 319), QPoint(240, 100), QPoint(120, 320)}) {
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
    }
}

TEST_F(PlaylistEditorTest, OkAndCancelCloseItButEnterAndEscapeDoNot) {
    createWith(kFour);
    const auto run = [this](const std::function<void()>& meanwhile) {
        // exec() does not return until the dialog closes, so the steps are queued first and run as
        // soon as its event loop turns.
        QTimer::singleShot(0, editor.get(), meanwhile);
        return editor->exec();
    };
    bool openAfterKeys = false;
    EXPECT_EQ(run([&] {
                  // The keys go to the dialog and to the focused list, as either could pass Enter
                  // on to a default button. The state is noted before the click on OK, which then
                  // ends exec() with Accepted.
                  WindowPart<QListView>(*editor, "list").setFocus();
                  QTest::keyClick(editor.get(), Qt::Key_Escape);
                  QTest::keyClick(editor.get(), Qt::Key_Return);
                  QTest::keyClick(&WindowPart<QListView>(*editor, "list"), Qt::Key_Enter);
                  openAfterKeys = editor->isVisible();
                  WindowPart<QPushButton>(*editor, "okButton").click();
              }),
              QDialog::Accepted);
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(run([&] { WindowPart<QPushButton>(*editor, "cancelButton").click(); }),
              QDialog::Rejected);
    // Closing the window by other means counts as a cancel.
    EXPECT_EQ(run([&] { editor->close(); }), QDialog::Rejected);
    // QDialog sends Enter to a default or auto-default button, so neither button may be one.
    EXPECT_FALSE(WindowPart<QPushButton>(*editor, "okButton").isDefault() ||
                 WindowPart<QPushButton>(*editor, "okButton").autoDefault());
    EXPECT_FALSE(WindowPart<QPushButton>(*editor, "cancelButton").isDefault() ||
                 WindowPart<QPushButton>(*editor, "cancelButton").autoDefault());
}

TEST_F(PlaylistEditorTest, APressOutsideTheControlsDragsTheWindow) {
    createWith(kFour);
    editor->move(100, 100);
    editor->show();
    const QPoint start = editor->pos();
    // The panel beside the buttons, then a button.
    const QPoint panel(5, 300);
    QTest::mousePress(&WindowPart<QLabel>(*editor, "skin"), Qt::LeftButton, {}, panel);
    // Built by hand so that the event says the left button is held while no button changes, and so
    // that its global position is exactly (30, 20) from the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(panel + QPoint(30, 20)),
                     QPointF(editor->mapToGlobal(panel) + QPoint(30, 20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&WindowPart<QLabel>(*editor, "skin"), &move);
    QTest::mouseRelease(&WindowPart<QLabel>(*editor, "skin"), Qt::LeftButton, {},
                        panel + QPoint(30, 20));
    EXPECT_EQ(editor->pos(), start + QPoint(30, 20));

    const QPoint moved = editor->pos();
    // A click on a button must reach the button and leave the window in place. That the list got
    // sorted shows it did.
    QTest::mouseClick(&WindowPart<QPushButton>(*editor, "sortButton"), Qt::LeftButton);
    EXPECT_EQ(editor->pos(), moved);
    EXPECT_EQ(paths().first(), QStringLiteral("/d/four.mid")) << "the button worked";
}

TEST_F(PlaylistEditorTest, AClickKeepsOneLineSelectedAsASingleSelectionListBox) {
    createWith(kFour);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    QListView& list = WindowPart<QListView>(*editor, "list");
    // Mouse events of an item view arrive at its viewport, and visualRect() uses the same
    // coordinates.
    QWidget* lines = list.viewport();
    const QPoint second = list.visualRect(list.model()->index(1, 0)).center();
    QTest::mouseClick(lines, Qt::LeftButton, {}, second);
    ASSERT_EQ(selectedRow(), 1);

    // In Qt's plain single selection, Ctrl+click on the selected line would clear it. Here the
    // line has to stay selected.
    QTest::mouseClick(lines, Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_EQ(selectedRow(), 1) << "Ctrl+click on the selected line";
    const QPoint belowTheLines(100, lines->height() - 5);
    // Makes sure that the point really lies on no line; otherwise the clicks below would test
    // something else.
    ASSERT_FALSE(list.indexAt(belowTheLines).isValid());
    QTest::mouseClick(lines, Qt::LeftButton, {}, belowTheLines);
    EXPECT_EQ(selectedRow(), 1) << "a click below the last line";
    QTest::mouseClick(lines, Qt::LeftButton, Qt::ControlModifier, belowTheLines);
    EXPECT_EQ(selectedRow(), 1) << "Ctrl+click below the last line";

    const QPoint third = list.visualRect(list.model()->index(2, 0)).center();
    QTest::mouseClick(lines, Qt::LeftButton, Qt::ControlModifier, third);
    EXPECT_EQ(selectedRow(), 2) << "another line still takes the selection";
}

// The texts each filter shows, and the patterns Qt matches behind them.
QStringList ShownFilters(QFileDialog& dialog) {
    // Reads the box from which the user picks a filter, found by the name Qt's own dialog gives
    // it.
    const auto* list = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) {
        shown.append(list->itemText(i));
    }
    return shown;
}

TEST_F(PlaylistEditorTest, DialogsCarryTheirFiltersAndOptions) {
    create();
    for (QFileDialog* dialog :
         {&editor->addDialog(), &editor->loadDialog(), &editor->saveDialog()}) {
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // This option drops the last pair of brackets from the shown text. The filters therefore
        // carry two: the first is for the user to read, the second holds the patterns Qt matches.
        EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
    }
    EXPECT_EQ(ShownFilters(editor->addDialog()),
              (QStringList{QStringLiteral("MIDI файлы (*.mid,*.rmi, *.kar)"),
                           QStringLiteral("Все файлы (*.*)")}));
    EXPECT_EQ(editor->addDialog().nameFilters(),
              (QStringList{QStringLiteral("MIDI файлы (*.mid,*.rmi, *.kar) (*.mid *.rmi *.kar)"),
                           QStringLiteral("Все файлы (*.*) (*)")}));
    EXPECT_EQ(ShownFilters(editor->loadDialog()), (QStringList{QStringLiteral("M3U (*.m3u *.m3u8)"),
                                                               QStringLiteral("Все файлы (*.*)")}));
    EXPECT_EQ(editor->loadDialog().nameFilters().value(0),
              QStringLiteral("M3U (*.m3u *.m3u8) (*.m3u *.m3u8)"));
    EXPECT_EQ(ShownFilters(editor->saveDialog()),
              (QStringList{QStringLiteral("M3U (*.m3u)"), QStringLiteral("Все файлы (*.*)")}));
    EXPECT_EQ(editor->saveDialog().nameFilters().value(0), QStringLiteral("M3U (*.m3u) (*.m3u)"));
    EXPECT_EQ(editor->addDialog().fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(editor->loadDialog().fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(editor->saveDialog().acceptMode(), QFileDialog::AcceptSave);
    // The question before overwriting has to stay on; the test of the failed save waits for it.
    EXPECT_FALSE(editor->saveDialog().testOption(QFileDialog::DontConfirmOverwrite));
    // This is what turns a typed "list" into list.m3u.
    EXPECT_EQ(editor->saveDialog().defaultSuffix(), QStringLiteral("m3u"));
    EXPECT_EQ(editor->saveDialog().windowTitle(), QStringLiteral("Записать PlayList в..."));
}

TEST_F(PlaylistEditorTest, EachDialogIsMadeWhenFirstUsedAndThenKept) {
    createWith(kFour);
    EXPECT_TRUE(editor->findChildren<QFileDialog*>().isEmpty()) << "none at creation";
    // Pairs each command with the accessor of its dialog, so that the two can be shown to lead to
    // the same object.
    const struct {
        void (PlaylistEditor::*run)();
        QFileDialog& (PlaylistEditor::*dialog)();
    } dialogs[] = {{&PlaylistEditor::addEntry, &PlaylistEditor::addDialog},
                   {&PlaylistEditor::loadPlaylist, &PlaylistEditor::loadDialog},
                   {&PlaylistEditor::savePlaylist, &PlaylistEditor::saveDialog}};
    for (const auto& dialog : dialogs) {
        std::vector<QFileDialog*> shown;
        // Two runs for each command: the first makes the dialog, the second has to bring up the
        // same one.
        for (int run = 0; run < 2; ++run) {
            AnswerNextModal<QFileDialog>([&shown](QFileDialog* up) {
                shown.push_back(up);
                up->reject();
            });
            (editor.get()->*dialog.run)();
        }
        // Stops the test if a dialog did not come up, as the next lines read both places.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], shown[1]) << "reopened as the user left it";
        EXPECT_EQ(shown[0], &(editor.get()->*dialog.dialog)());
    }
    // One for each command, after six runs in all.
    EXPECT_EQ(editor->findChildren<QFileDialog*>().size(), 3);
    EXPECT_EQ(paths(), kFour);
}

TEST_F(PlaylistEditorTest, EachDialogRemembersTheFolderItShowsWhenItCloses) {
    const QString root = files.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("typed/add")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("typed/open")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("typed/save")));
    create();
    // The last member points to the config field that goes with the command, so one loop can check
    // three different fields.
    const struct {
        void (PlaylistEditor::*run)();
        QString folder;
        QString PlaylistEditorConfig::*remembered;
    } dialogs[] = {
        {&PlaylistEditor::addEntry, root + "/typed/add", &PlaylistEditorConfig::addDir},
        {&PlaylistEditor::loadPlaylist, root + "/typed/open", &PlaylistEditorConfig::openDir},
        {&PlaylistEditor::savePlaylist, root + "/typed/save", &PlaylistEditorConfig::saveDir}};
    for (const auto& dialog : dialogs) {
        // A folder typed into the name box and confirmed: Qt goes there without announcing it.
        AnswerNextModal<QFileDialog>([&](QFileDialog* shown) {
            TypeFileName(shown, dialog.folder);
            QMetaObject::invokeMethod(shown, "accept");
            // Accepting a folder name moves the dialog into it and keeps it open, so it still has
            // to be closed by reject().
            EXPECT_TRUE(shown->isVisible()) << "a folder is entered, not chosen";
            shown->reject();
        });
        (editor.get()->*dialog.run)();
        EXPECT_EQ(editor->currentConfig().*dialog.remembered, dialog.folder);
    }
}

// Several files can be added at once, and a typed name of a file that is not there is still
// taken, as a dialog for one file of any name takes it.
TEST_F(PlaylistEditorTest, AddTakesATypedNameOfAFileThatIsNotThere) {
    createWith({});
    const QString missing = files.filePath(QStringLiteral("not-yet.mid"));
    bool refused = false;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        // A refusal would come as Qt's "file not found" box over the dialog.
        auto* watch = new QTimer(dialog);
        // Watches while accept() runs, because a box would block that call. Closing the box with
        // done() lets the test go on to report the refusal instead of hanging.
        QObject::connect(watch, &QTimer::timeout, [&refused] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refused = true;
                box->done(0);
            }
        });
        watch->start(5);
        TypeFileName(dialog, missing);
        QMetaObject::invokeMethod(dialog, "accept");
        // Still open means that the name was not taken; without reject() the command would wait
        // for ever.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    editor->addEntry();
    EXPECT_FALSE(refused);
    EXPECT_EQ(editor->entries().paths(), QStringList{missing});
}

TEST_F(PlaylistEditorTest, TheSaveDialogStaysOpenForANameInAMissingFolder) {
    createWith(kFour);
    const QString missing = files.filePath(QStringLiteral("missing/list.m3u"));
    const QString good = files.filePath(QStringLiteral("list.m3u"));
    bool openAfterMissing = false;
    QString warning;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        // Set up before accept(), which does not return until the warning has been closed.
        AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
            warning = box->text();
            box->buttons().value(0)->click();
        });
        TypeFileName(dialog, missing);
        QMetaObject::invokeMethod(dialog, "accept");
        // Noted at once, before the good name is typed and closes the dialog.
        openAfterMissing = dialog->isVisible();
        TypeFileName(dialog, good);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor->savePlaylist();
    EXPECT_TRUE(openAfterMissing);
    EXPECT_TRUE(warning.contains(files.filePath(QStringLiteral("missing"))))
        << warning.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(contents(good),
              QByteArray("/a/one.mid\r\n/b/two.mid\r\n/c/three.mid\r\n/d/four.mid\r\n"));
}

// Also leaves a picture of the window among the build's artifacts.
TEST_F(PlaylistEditorTest, ShowsTheLinesInLimeOnBlack) {
    texts.select(kLangEnglish);
    createWith({"/music/Sonata in C.mid", QStringLiteral("/музыка/Калинка.kar"), "/x/reel.rmi"});
    editor->show();
    // The second line is selected, so the first one, whose pixels are counted below, is drawn in
    // its ordinary colours.
    editor->selectRow(1);
    const QImage shot = editor->grab().toImage();
    // The pixel positions below hold for this size alone, so a wrong one ends the test.
    ASSERT_EQ(shot.size(), QSize(240, 320));
    QDir().mkpath(QStringLiteral(TUNELET_ARTIFACTS_DIR));
    shot.save(QStringLiteral(TUNELET_ARTIFACTS_DIR "/playlist-editor.png"));

    EXPECT_EQ(shot.pixelColor(210, 200), QColor(Qt::black)) << "below the lines";
    int lime = 0;
    // Rows 20 to 33 and columns 10 to 227 take in the first line. Limits are used instead of one
    // exact colour, so slightly blended letter pixels count too.
    for (int y = 20; y < 34; ++y) {
        for (int x = 10; x < 228; ++x) {
            const QColor c = shot.pixelColor(x, y);
            lime += c.green() > 200 && c.red() < 60 && c.blue() < 60;
        }
    }
    EXPECT_GT(lime, 20) << "the first line's letters";
}

TEST_F(PlaylistEditorTest, AddAppendsEveryChosenFileInTheOrderChosen) {
    createWith({"/a/one.mid"});
    // The names run against the order of choice: c.mid is chosen first, so a list sorted by name
    // would fail.
    const QString second = file(QStringLiteral("b.mid"), "x");
    const QString first = file(QStringLiteral("c.mid"), "x");
    AnswerNextModal<QFileDialog>([this](QFileDialog* dialog) {
        dialog->setDirectory(files.path());
        // Several names go into the box in quotes, each relative to the folder set just before.
        TypeFileName(dialog, QStringLiteral("\"c.mid\" \"b.mid\""));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor->addEntry();
    EXPECT_EQ(paths(), (QStringList{"/a/one.mid", first, second}));
}

TEST_F(PlaylistEditorTest, DroppedFilesAreAppendedAndAPlaylistGivesItsEntries) {
    createWith({"/a/one.mid"});
    // Its two entries must end up in the list, in place of the playlist's own path.
    const QString list = file(QStringLiteral("list.m3u"), "/m/x.mid\r\n/m/y.mid\r\n");
    // A name that is not UTF-8 keeps its bytes: %FF is the byte 0xFF.
    ASSERT_TRUE(testing::DropUriList(
        *editor, testing::UriList({"file:///m/%D0%B4%D0%B2%D0%B0.mid", "file:///m/bad%FF.mid",
                                   QUrl::fromLocalFile(list).toEncoded()})));
    // One old entry, two dropped files and two from the playlist make five, in the order of the
    // drop. The test makes no files in /m, so a dropped path need not exist.
    EXPECT_EQ(paths(), (QStringList{"/a/one.mid", QStringLiteral("/m/два.mid"),
                                    DecodePathBytes("/m/bad\xFF.mid"), "/m/x.mid", "/m/y.mid"}));
    EXPECT_EQ(EncodePathBytes(paths()[2]), QByteArray("/m/bad\xFF.mid"));
    // A web address is refused as a whole, and the count of five stays.
    EXPECT_FALSE(testing::DropUriList(*editor, testing::UriList({"https://example.org/a.mid"})))
        << "only local files are taken";
    EXPECT_EQ(paths().size(), 5);
}

} // namespace
} // namespace tunelet
