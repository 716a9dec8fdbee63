#include "windows/PlaylistEditor.h"

#include "support/LangUnit.h"
#include "support/PathBytes.h"
#include "support/ShortName.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"
#include "windows/PlaylistFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace tunelet {
namespace {

// Runs `answer` on the next modal window of type T as soon as it is up.
template <typename T> void AnswerNextModal(std::function<void(T*)> answer) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(window);
        }
    });
    poll->start(5);
}

// Types `path` into the file dialog's name box, as a user would; the dialog is not confirmed.
void TypeFileName(QFileDialog* dialog, const QString& path) {
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
}

// Types `path` into the next file dialog and confirms it.
void AnswerFileDialog(const QString& path) {
    AnswerNextModal<QFileDialog>([path](QFileDialog* dialog) {
        TypeFileName(dialog, path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

struct ShownError {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
};

// Notes the next message box and closes it with its first button.
void AnswerMessageBox(ShownError& shown) {
    AnswerNextModal<QMessageBox>([&shown](QMessageBox* box) {
        shown = {box->icon(), box->text()};
        box->buttons().value(0)->click();
    });
}

class PlaylistEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid() && files.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        SetLanguage(kLangRussian);
    }

    void TearDown() override {
        editor.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void writeSettings(const QByteArray& text) {
        QFile file(config.filePath(QStringLiteral("tunelet.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    TPLEditor& create() {
        editor = std::make_unique<TPLEditor>();
        return *editor;
    }

    // Fills both lists as the main window does before it shows the editor.
    TPLEditor& createWith(const QStringList& paths) {
        create();
        editor->FullNames = paths;
        for (const QString& path : paths) {
            editor->PLList->addItem(ShortName(path));
        }
        return *editor;
    }

    QStringList lines() const {
        QStringList shown;
        for (int i = 0; i < editor->PLList->count(); ++i) {
            shown.append(editor->PLList->item(i)->text());
        }
        return shown;
    }

    int selectedRow() const {
        const QModelIndexList selected = editor->PLList->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.constFirst().row();
    }

    // Line i of the list is the short name of entry i, for every i.
    void expectAligned() const {
        QStringList names;
        for (const QString& path : editor->FullNames) {
            names.append(ShortName(path));
        }
        EXPECT_EQ(lines(), names);
    }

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
    std::unique_ptr<TPLEditor> editor;
};

const QStringList kFour = {"/a/one.mid", "/b/two.mid", "/c/three.mid", "/d/four.mid"};

struct CommandCase {
    const char* name;
    int selected;
    void (TPLEditor::*command)();
    QStringList fullNames;
    int selectedAfter;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorCommand : public PlaylistEditorTest,
                      public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EditorCommand, ChangesBothListsAlike) {
    const CommandCase& c = GetParam();
    createWith(kFour);
    if (c.selected >= 0) {
        editor->PLList->setCurrentRow(c.selected);
    }
    (editor.get()->*c.command)();
    EXPECT_EQ(editor->FullNames, c.fullNames);
    expectAligned();
    EXPECT_EQ(selectedRow(), c.selectedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EditorCommand,
    ::testing::Values(
        CommandCase{"up_moves_the_third_line_with_its_selection",
                    2,
                    &TPLEditor::UpButtonClick,
                    {"/a/one.mid", "/c/three.mid", "/b/two.mid", "/d/four.mid"},
                    1},
        CommandCase{"up_on_the_first_line", 0, &TPLEditor::UpButtonClick, kFour, 0},
        CommandCase{"up_without_selection", -1, &TPLEditor::UpButtonClick, kFour, -1},
        CommandCase{"down_moves_the_first_line",
                    0,
                    &TPLEditor::DownButtonClick,
                    {"/b/two.mid", "/a/one.mid", "/c/three.mid", "/d/four.mid"},
                    1},
        CommandCase{"down_on_the_last_line", 3, &TPLEditor::DownButtonClick, kFour, 3},
        CommandCase{"down_without_selection", -1, &TPLEditor::DownButtonClick, kFour, -1},
        CommandCase{"delete_the_selected_line",
                    1,
                    &TPLEditor::DelButtonClick,
                    {"/a/one.mid", "/c/three.mid", "/d/four.mid"},
                    -1},
        CommandCase{"delete_the_last_line",
                    3,
                    &TPLEditor::DelButtonClick,
                    {"/a/one.mid", "/b/two.mid", "/c/three.mid"},
                    -1},
        CommandCase{"delete_without_selection", -1, &TPLEditor::DelButtonClick, kFour, -1},
        CommandCase{"clear", 2, &TPLEditor::ClearButtonClick, {}, -1},
        CommandCase{"sort_keeps_the_position_number",
                    0,
                    &TPLEditor::SortButtonClick,
                    {"/d/four.mid", "/a/one.mid", "/c/three.mid", "/b/two.mid"},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistEditorTest, SortIgnoresCaseAndCarriesThePaths) {
    createWith({"/x/b.mid", "/y/A.mid", "/z/c.mid", "/1/same.mid", "/2/same.mid", "/3/same.mid"});
    editor->PLList->setCurrentRow(5);
    editor->SortButtonClick();
    EXPECT_EQ(editor->FullNames, (QStringList{"/y/A.mid", "/x/b.mid", "/z/c.mid", "/3/same.mid",
                                              "/2/same.mid", "/1/same.mid"}));
    expectAligned();
    EXPECT_EQ(selectedRow(), 5);
}

TEST_F(PlaylistEditorTest, TwoFilesOfOneNameShowAsTwoEqualLines) {
    createWith({"/a/song.mid", "/b/song.mid", "music/song.mid", "C:song.mid"});
    EXPECT_EQ(lines(), (QStringList{"song.mid", "song.mid", "song.mid", "C:song.mid"}));
}

TEST_F(PlaylistEditorTest, AddAppendsTheChosenFileToBothLists) {
    createWith({"/a/one.mid"});
    const QString added = file(QStringLiteral("Новая песня.kar"), "x");
    AnswerFileDialog(added);
    editor->AddButtonClick();
    EXPECT_EQ(editor->FullNames, (QStringList{"/a/one.mid", added}));
    EXPECT_EQ(lines(), (QStringList{"one.mid", QStringLiteral("Новая песня.kar")}));
    EXPECT_EQ(selectedRow(), -1);

    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    editor->AddButtonClick();
    EXPECT_EQ(editor->FullNames.size(), 2) << "a cancelled dialog changes nothing";
}

TEST_F(PlaylistEditorTest, SaveWritesEveryPathWithCrLfAndLoadReadsThemBack) {
    const QStringList paths = {"/a/one.mid", "", "#EXTM3U", QStringLiteral("/м/два.mid")};
    createWith(paths);
    editor->PLList->setCurrentRow(1);
    AnswerFileDialog(files.filePath(QStringLiteral("list")));
    editor->SaveButtonClick();
    const QString saved = files.filePath(QStringLiteral("list.m3u"));
    EXPECT_EQ(contents(saved), QByteArray("/a/one.mid\r\n\r\n#EXTM3U\r\n/м/два.mid\r\n"));
    EXPECT_EQ(editor->FullNames, paths);
    EXPECT_EQ(selectedRow(), 1) << "saving changes nothing";

    editor->ClearButtonClick();
    AnswerFileDialog(saved);
    editor->LoadButtonClick();
    EXPECT_EQ(editor->FullNames, paths);
    expectAligned();
    EXPECT_EQ(selectedRow(), -1);
}

TEST_F(PlaylistEditorTest, LoadTakesEveryKindOfLineEndAndKeepsForeignBytes) {
    const QString list =
        file(QStringLiteral("mixed.m3u"), "/a/one.mid\n/b/caf\xe9.mid\r/c/three.mid\r\nlast");
    createWith({"/old/entry.mid"});
    AnswerFileDialog(list);
    editor->LoadButtonClick();
    EXPECT_EQ(editor->FullNames.size(), 4);
    expectAligned();
    EXPECT_EQ(EncodePathBytes(editor->FullNames[1]), QByteArray("/b/caf\xe9.mid"));

    AnswerFileDialog(files.filePath(QStringLiteral("again.m3u")));
    editor->SaveButtonClick();
    EXPECT_EQ(contents(files.filePath(QStringLiteral("again.m3u"))),
              QByteArray("/a/one.mid\r\n/b/caf\xe9.mid\r\n/c/three.mid\r\nlast\r\n"));
}

using testing::FileSizeLimit;

TEST_F(PlaylistEditorTest, AFailedSaveShowsTheErrorAndKeepsTheOldFileAndTheLists) {
    const QByteArray old = "/old/one.mid\r\n/old/two.mid\r\n";
    const QString target = file(QStringLiteral("list.m3u"), old);
    const QStringList paths = {QString(4096, QLatin1Char('x')) + QStringLiteral(".mid")};
    createWith(paths);
    editor->show();
    std::unique_ptr<FileSizeLimit> fullDisk;
    bool askedToOverwrite = false;
    ShownError shown;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        TypeFileName(dialog, target);
        AnswerNextModal<QMessageBox>([&](QMessageBox* question) {
            askedToOverwrite = true;
            AnswerMessageBox(shown);
            fullDisk = std::make_unique<FileSizeLimit>(16);
            question->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor->SaveButtonClick();
    fullDisk.reset();

    EXPECT_TRUE(askedToOverwrite);
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_TRUE(shown.text.contains(target)) << shown.text.toStdString();
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{"list.m3u"});
    EXPECT_EQ(editor->FullNames, paths);
    expectAligned();
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(PlaylistEditorTest, ASaveWhereNoFileCanBeMadeShowsTheErrorNamingIt) {
    createWith(kFour);
    ShownError shown;
    AnswerFileDialog(QStringLiteral("/proc/list.m3u"));
    AnswerMessageBox(shown);
    editor->SaveButtonClick();
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_TRUE(shown.text.contains(QStringLiteral("/proc/list.m3u"))) << shown.text.toStdString();
    EXPECT_EQ(editor->FullNames, kFour);
}

TEST_F(PlaylistEditorTest, AFailedLoadShowsTheErrorAndLeavesBothListsEmpty) {
    createWith(kFour);
    // Opens, but every read of it fails.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    ShownError shown;
    AnswerFileDialog(unreadable);
    AnswerMessageBox(shown);
    editor->LoadButtonClick();
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_TRUE(shown.text.contains(unreadable)) << shown.text.toStdString();
    EXPECT_TRUE(editor->FullNames.isEmpty());
    EXPECT_EQ(editor->PLList->count(), 0);
}

TEST_F(PlaylistEditorTest, EachDialogReopensWhereTheUserLastWasInIt) {
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("add/deep")));
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("open/deep")));
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("save/deep")));
    const QString root = files.path();
    writeSettings("[PLEditor]\nOpenDir=" + QFile::encodeName(root + "/open/deep") +
                  "\nSaveDir=" + QFile::encodeName(root + "/save/deep") +
                  "\nAddDir=" + QFile::encodeName(root + "/add/deep") + "\n");
    create();
    const struct {
        void (TPLEditor::*run)();
        QString startsIn;
    } dialogs[] = {{&TPLEditor::AddButtonClick, root + "/add/deep"},
                   {&TPLEditor::LoadButtonClick, root + "/open/deep"},
                   {&TPLEditor::SaveButtonClick, root + "/save/deep"}};
    for (const auto& dialog : dialogs) {
        QString openedIn;
        AnswerNextModal<QFileDialog>([&](QFileDialog* shown) {
            openedIn = shown->directory().absolutePath();
            shown->findChild<QToolButton*>(QStringLiteral("toParentButton"))->click();
            shown->reject();
        });
        (editor.get()->*dialog.run)();
        EXPECT_EQ(openedIn, dialog.startsIn);
    }
    const PLEditorConfig remembered = editor->CurrentConfig();
    EXPECT_EQ(remembered.AddDir, root + "/add");
    EXPECT_EQ(remembered.OpenDir, root + "/open");
    EXPECT_EQ(remembered.SaveDir, root + "/save");

    QString reopenedIn;
    AnswerNextModal<QFileDialog>([&](QFileDialog* shown) {
        reopenedIn = shown->directory().absolutePath();
        shown->reject();
    });
    editor->AddButtonClick();
    EXPECT_EQ(reopenedIn, root + "/add");
}

TEST_F(PlaylistEditorTest, AMissingInitialFolderOpensTheCurrentOneAndStaysRemembered) {
    const QString gone = files.filePath(QStringLiteral("gone"));
    writeSettings("[PLEditor]\nAddDir=" + QFile::encodeName(gone) + "\n");
    create();
    QString openedIn;
    AnswerNextModal<QFileDialog>([&](QFileDialog* shown) {
        openedIn = shown->directory().absolutePath();
        shown->reject();
    });
    editor->AddButtonClick();
    EXPECT_EQ(openedIn, QDir::currentPath());
    EXPECT_EQ(editor->CurrentConfig().AddDir, gone);
}

TEST_F(PlaylistEditorTest, TakesItsPlaceFromTheSettingsAndReportsWhereItIs) {
    EXPECT_EQ(create().CurrentConfig(), PLEditorConfig{}) << "no settings: the defaults";
    writeSettings("[PLEditor]\nLeft=300\nTop=40\n");
    create();
    EXPECT_EQ(editor->pos(), QPoint(300, 40));
    editor->move(10, 20);
    EXPECT_EQ(editor->CurrentConfig().Left, 10);
    EXPECT_EQ(editor->CurrentConfig().Top, 20);
}

TEST_F(PlaylistEditorTest, CaptionsFollowTheLanguageAtEveryShow) {
    create();
    const auto captions = [this] {
        QStringList texts;
        for (QPushButton* button :
             {editor->AddButton, editor->DelButton, editor->SaveButton, editor->LoadButton,
              editor->ClearButton, editor->SortButton, editor->OkButton, editor->CancelButton}) {
            texts.append(button->text());
        }
        return texts;
    };
    SetLanguage(kLangEnglish);
    editor->show();
    EXPECT_EQ(captions(), (QStringList{"Add...", "Delete", "Save...", "Load...", "Clear", "Sort",
                                       "Ok", "Cancel"}));
    editor->hide();
    SetLanguage(kLangRussian);
    editor->show();
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Добавить..."), QStringLiteral("Удалить"),
                                       QStringLiteral("Сохранить"), QStringLiteral("Загрузить"),
                                       QStringLiteral("Очистить"), QStringLiteral("Сортировка"),
                                       QStringLiteral("Ok"), QStringLiteral("Отмена")}));
}

TEST_F(PlaylistEditorTest, TheEnglishTitleShowsOnlyInEnglish) {
    SetLanguage(kLangEnglish);
    EXPECT_FALSE(create().PLTitle->isHidden());
    SetLanguage(kLangRussian);
    EXPECT_TRUE(create().PLTitle->isHidden());
}

TEST_F(PlaylistEditorTest, TheWindowIsTheTabJoinedWithTheRoundedBody) {
    create();
    const QRegion shape = editor->mask();
    // Like the platform's rounded regions, the last column and row are left out.
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, 239, 319));
    for (const QPoint inside :
         {QPoint(120, 0), QPoint(45, 10), QPoint(195, 15), QPoint(0, 160), QPoint(238, 160),
          QPoint(5, 12), QPoint(120, 318), QPoint(3, 315), QPoint(199, 19)}) {
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
    }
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
        QTimer::singleShot(0, editor.get(), meanwhile);
        return editor->exec();
    };
    bool openAfterKeys = false;
    EXPECT_EQ(run([&] {
                  editor->PLList->setFocus();
                  QTest::keyClick(editor.get(), Qt::Key_Escape);
                  QTest::keyClick(editor.get(), Qt::Key_Return);
                  QTest::keyClick(editor->PLList, Qt::Key_Enter);
                  openAfterKeys = editor->isVisible();
                  editor->OkButton->click();
              }),
              QDialog::Accepted);
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(run([&] { editor->CancelButton->click(); }), QDialog::Rejected);
    EXPECT_EQ(run([&] { editor->close(); }), QDialog::Rejected);
    EXPECT_FALSE(editor->OkButton->isDefault() || editor->OkButton->autoDefault());
    EXPECT_FALSE(editor->CancelButton->isDefault() || editor->CancelButton->autoDefault());
}

TEST_F(PlaylistEditorTest, APressOutsideTheControlsDragsTheWindow) {
    createWith(kFour);
    editor->move(100, 100);
    editor->show();
    const QPoint start = editor->pos();
    // The panel beside the buttons, then a button.
    const QPoint panel(5, 300);
    QTest::mousePress(editor->PLSkin, Qt::LeftButton, {}, panel);
    QMouseEvent move(QEvent::MouseMove, QPointF(panel + QPoint(30, 20)),
                     QPointF(editor->mapToGlobal(panel) + QPoint(30, 20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(editor->PLSkin, &move);
    QTest::mouseRelease(editor->PLSkin, Qt::LeftButton, {}, panel + QPoint(30, 20));
    EXPECT_EQ(editor->pos(), start + QPoint(30, 20));

    const QPoint moved = editor->pos();
    QTest::mouseClick(editor->SortButton, Qt::LeftButton);
    EXPECT_EQ(editor->pos(), moved);
    EXPECT_EQ(editor->FullNames.first(), QStringLiteral("/d/four.mid")) << "the button worked";
}

TEST_F(PlaylistEditorTest, DialogsCarryTheirFiltersAndOptions) {
    create();
    for (QFileDialog* dialog : {editor->AddDialog, editor->PLLoadDialog, editor->PLSaveDialog}) {
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    }
    EXPECT_EQ(editor->AddDialog->nameFilters(),
              (QStringList{QStringLiteral("MIDI файлы (*.mid *.rmi *.kar)"),
                           QStringLiteral("Все файлы (*)")}));
    EXPECT_EQ(editor->AddDialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(editor->PLLoadDialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(editor->PLSaveDialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(editor->PLSaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(editor->PLSaveDialog->defaultSuffix(), QStringLiteral("m3u"));
    EXPECT_EQ(editor->PLSaveDialog->windowTitle(), QStringLiteral("Записать PlayList в..."));
    EXPECT_EQ(editor->PLLoadDialog->nameFilters(), editor->PLSaveDialog->nameFilters());
    EXPECT_EQ(editor->PLLoadDialog->nameFilters().value(0), QStringLiteral("M3U (*.m3u)"));
}

// Also leaves a picture of the window among the build's artifacts.
TEST_F(PlaylistEditorTest, ShowsTheLinesInLimeOnBlack) {
    SetLanguage(kLangEnglish);
    createWith({"/music/Sonata in C.mid", QStringLiteral("/музыка/Калинка.kar"), "/x/reel.rmi"});
    editor->show();
    editor->PLList->setCurrentRow(1);
    const QImage shot = editor->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(240, 320));
    QDir().mkpath(QStringLiteral(TUNELET_ARTIFACTS_DIR));
    shot.save(QStringLiteral(TUNELET_ARTIFACTS_DIR "/playlist-editor.png"));

    EXPECT_EQ(shot.pixelColor(210, 200), QColor(Qt::black)) << "below the lines";
    int lime = 0;
    for (int y = 20; y < 34; ++y) {
        for (int x = 10; x < 228; ++x) {
            const QColor c = shot.pixelColor(x, y);
            lime += c.green() > 200 && c.red() < 60 && c.blue() < 60;
        }
    }
    EXPECT_GT(lime, 20) << "the first line's letters";
}

} // namespace
} // namespace tunelet
