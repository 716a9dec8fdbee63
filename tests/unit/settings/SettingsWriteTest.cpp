#include "settings/Config.h"
#include "settings/IniFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tunelet {
namespace {

using namespace Qt::StringLiterals;
using testing::FileBytes;
using testing::PutFile;

MainWindowConfig NewMain() {
    MainWindowConfig main;
    main.autoRepeat = false;
    main.autoPlay = true;
    main.showInfo = true;
    main.left = -5;
    main.top = 20;
    main.workDir = QStringLiteral("/home/u/Музыка\r\n[Evil]");
    main.languageNumber = 0;
    return main;
}

PlaylistEditorConfig NewEditor() {
    PlaylistEditorConfig editor;
    editor.left = 7;
    editor.top = 8;
    editor.openDir = QStringLiteral("/open");
    editor.saveDir = QStringLiteral("  /save  ");
    editor.addDir = QStringLiteral("/add");
    return editor;
}

// The settings as the close writes them, one key at a time: what the single replacement must
// give byte for byte.
void WriteKeyByKey(const QString& path, const MainWindowConfig& main,
                   const PlaylistEditorConfig& editor) {
    const auto number = [](std::int32_t value) { return QByteArray::number(value); };
    const auto boolean = [](bool value) { return value ? "1"_ba : "0"_ba; };
    WriteProfileString(path, "MainWindow", "AutoRepeat", boolean(main.autoRepeat));
    WriteProfileString(path, "MainWindow", "AutoPlay", boolean(main.autoPlay));
    WriteProfileString(path, "MainWindow", "ShowInfo", boolean(main.showInfo));
    WriteProfileString(path, "MainWindow", "Left", number(main.left));
    WriteProfileString(path, "MainWindow", "Top", number(main.top));
    WriteProfileString(path, "MainWindow", "WorkDir", main.workDir.toUtf8());
    WriteProfileString(path, "MainWindow", "LangNumber", number(main.languageNumber));
    WriteProfileString(path, "PLEditor", "Left", number(editor.left));
    WriteProfileString(path, "PLEditor", "Top", number(editor.top));
    WriteProfileString(path, "PLEditor", "OpenDir", editor.openDir.toUtf8());
    WriteProfileString(path, "PLEditor", "SaveDir", editor.saveDir.toUtf8());
    WriteProfileString(path, "PLEditor", "AddDir", editor.addDir.toUtf8());
}

using SettingsWrite = testing::SettingsFolder;

TEST_F(SettingsWrite, OneReplacementGivesTheBytesOfTheKeyByKeyWrites) {
    const QByteArray startingFiles[] = {
        {},
        "[MainWindow]\r\nLeft=1\r\n"_ba,
        "; comment\n[PLEditor]\nTop=3\n\n[MainWindow]\nworkdir = \"/x\"\nextra=1"_ba,
        "\xEF\xBB\xBF[mainwindow]\rAutoRepeat=1\r[Other]\rk=v\r"_ba,
        "stray=1\r\n[PLEditor]\r\nAddDir=/add\r\n[PLEditor]\r\nLeft=9\r\n"_ba,
        "[MainWindow]\nAutoRepeat=0\nAutoPlay=1\nShowInfo=1\nLeft=-5\nTop=20\n"_ba,
    };
    for (const QByteArray& start : startingFiles) {
        const QString byKeys = path(QStringLiteral("by-keys.ini"));
        const QString atOnce = path(QStringLiteral("at-once.ini"));
        if (!start.isEmpty()) {
            PutFile(byKeys, start);
            PutFile(atOnce, start);
        }
        WriteKeyByKey(byKeys, NewMain(), NewEditor());
        WriteConfig(atOnce, NewMain(), NewEditor());
        EXPECT_EQ(FileBytes(atOnce), FileBytes(byKeys)) << start.toStdString();
        QFile::remove(byKeys);
        QFile::remove(atOnce);
    }
}

TEST_F(SettingsWrite, AnUnchangedFileIsNotReplaced) {
    WriteConfig(path(), NewMain(), NewEditor());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    WriteConfig(path(), NewMain(), NewEditor());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// The user edits the file while the program runs; the close keeps every key the user changed
// and the program did not, and writes the rest as before.
TEST_F(SettingsWrite, KeysTheUserEditedMeanwhileKeepTheUsersValue) {
    PutFile(path(), "[MainWindow]\r\nAutoRepeat=1\r\nLeft=10\r\nTop=20\r\n"_ba);
    const ConfigAtStart start{ReadConfigFileBytes(path()), ReadMainConfig(path()),
                              ReadPlaylistEditorConfig(path()), ReadSoundConfig(path()),
                              ReadLyricsConfig(path())};
    PutFile(path(), "[MainWindow]\r\nAutoRepeat=1\r\nLeft=99\r\nTop=77\r\nLangNumber=0\r\n"
                    "[Sound]\r\nSoundFont=/mine.sf2\r\n"_ba);
    MainWindowConfig main = start.main;
    main.autoRepeat = false; // the program's own change, the file's unchanged: the program's
    main.top = 30;           // both changed it: the program's
    WriteConfig(path(), main, start.editor, start.sound, start.lyrics, &start);

    const MainWindowConfig written = ReadMainConfig(path());
    EXPECT_FALSE(written.autoRepeat);
    EXPECT_EQ(written.top, 30);
    EXPECT_EQ(written.left, 99) << "the user's edit of a key the program left alone";
    EXPECT_EQ(written.languageNumber, 0) << "a key the user added";
    EXPECT_EQ(ReadSoundConfig(path()).soundFont, "/mine.sf2"_ba);
    EXPECT_EQ(ReadPlaylistEditorConfig(path()), start.editor) << "the other keys as before";

    // Without the start to compare with, every key is the program's, as a close always wrote.
    WriteConfig(path(), main, start.editor, start.sound);
    EXPECT_EQ(ReadMainConfig(path()).left, 10);
    EXPECT_EQ(ReadSoundConfig(path()).soundFont, ""_ba);
}

// What killed writes left goes at start: files of the names writes use, and the fixed name of
// earlier versions. Nothing else goes, nothing that is not a plain file, and no file a write
// is busy with.
TEST_F(SettingsWrite, LeftoversOfKilledWritesGoAtStartAndNothingElse) {
    WriteConfig(path(), NewMain(), NewEditor());
    for (const char* name : {"tunelet.ini.tmp", "tunelet.ini.a1B2c3.tmp", "tunelet.ini.ZZZZZZ.tmp",
                             "tunelet.ini.backup", "tunelet.ini.a1B2c.tmp",
                             "tunelet.ini.a1-2c3.tmp", "tunelet.ini.a1B2c3.tmp.old",
                             "other.ini.a1B2c3.tmp", "victim", "tunelet.ini.Held00.tmp"}) {
        PutFile(path(QLatin1String(name)), "half a file"_ba);
    }
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim")),
                            path(QStringLiteral("tunelet.ini.Link00.tmp"))));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("tunelet.ini.Fold00.tmp")));
    const int held =
        ::open(QFile::encodeName(path(QStringLiteral("tunelet.ini.Held00.tmp"))).constData(),
               O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(ReadMainConfig(path()).left, -5);
    ::close(held);
    QStringList kept = {"other.ini.a1B2c3.tmp",   "tunelet.ini",
                        "tunelet.ini.Fold00.tmp", "tunelet.ini.Held00.tmp",
                        "tunelet.ini.Link00.tmp", "tunelet.ini.a1-2c3.tmp",
                        "tunelet.ini.a1B2c.tmp",  "tunelet.ini.a1B2c3.tmp.old",
                        "tunelet.ini.backup",     "victim"};
    QStringList left = folderEntries();
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_EQ(FileBytes(path(QStringLiteral("victim"))), "half a file");
}

// Each write takes a name of its own beside the file, so whatever stands at the name earlier
// versions used neither stops a write nor is written through.
TEST_F(SettingsWrite, ANamePlantedBesideTheFileNeitherStopsAWriteNorIsWrittenThrough) {
    const QString victim = path(QStringLiteral("victim"));
    PutFile(victim, "keep"_ba);
    ASSERT_TRUE(QFile::link(victim, path(QStringLiteral("tunelet.ini.tmp"))));
    EXPECT_NO_THROW(WriteConfig(path(), NewMain(), NewEditor()));
    EXPECT_EQ(ReadMainConfig(path()).left, -5);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("tunelet.ini.tmp"))).isSymLink());
    EXPECT_EQ(FileBytes(victim), "keep");
}

TEST_F(SettingsWrite, ALinkToAPlainFileUpdatesItsTargetAndItsLeftoverGoesAtStart) {
    const QString real = path(QStringLiteral("real.ini"));
    PutFile(real, "[MainWindow]\nLeft=1\n"_ba);
    ASSERT_TRUE(QFile::link(real, path()));
    WriteConfig(path(), NewMain(), NewEditor());
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(ReadMainConfig(real).left, -5);

    PutFile(path(QStringLiteral("real.ini.Ab12Cd.tmp")), "half"_ba);
    ReadMainConfig(path());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("real.ini.Ab12Cd.tmp"))));
}

// Nothing but a regular file is ever replaced or written through; the write says why.
TEST_F(SettingsWrite, ASettingsFileThatIsNoPlainFileIsNeverReplaced) {
    const QString fifo = path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* what;
        QString linkTarget; // empty: the settings path itself is a FIFO
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a device", QStringLiteral("/dev/null"), "not a regular file"},
        {"a link to a FIFO", fifo, "not a regular file"},
        {"a link to a folder", dir_.path(), "not a regular file"},
        {"a link leading nowhere", path(QStringLiteral("absent")), "No such file"},
        {"a FIFO", {}, "not a regular file"},
    };
    for (const Case& c : cases) {
        QFile::remove(path());
        if (c.linkTarget.isEmpty()) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(c.linkTarget, path()));
        }
        EXPECT_EQ(ReadMainConfig(path()), MainWindowConfig{}) << c.what;
        try {
            WriteConfig(path(), NewMain(), NewEditor());
            ADD_FAILURE() << c.what << ": the write succeeded";
        } catch (const ConfigWriteError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(path().toStdString()), std::string::npos);
        }
        QFileInfo info(path());
        EXPECT_EQ(info.isSymLink(), !c.linkTarget.isEmpty()) << c.what;
        EXPECT_EQ(folderEntries(),
                  (QStringList{QStringLiteral("fifo"), QStringLiteral("tunelet.ini")}))
            << c.what;
    }
    struct stat device {};
    ASSERT_EQ(::stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

TEST_F(SettingsWrite, ASettingsFileOverTheLimitIsReadAsMissingAndNotReplaced) {
    PutFile(path(), "[MainWindow]\nLeft=3\n"_ba);
    ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), kMaxProfileFileBytes + 1), 0);
    EXPECT_EQ(ReadMainConfig(path()), MainWindowConfig{});
    try {
        WriteConfig(path(), NewMain(), NewEditor());
        ADD_FAILURE() << "the write succeeded";
    } catch (const ConfigWriteError& error) {
        EXPECT_NE(std::string(error.what()).find("larger than 16 MB"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(QFileInfo(path()).size(), qint64{kMaxProfileFileBytes + 1});
}

// Every close writes the settings. A failure keeps the program, with its error shown, so the
// user can mend the file and close again; only a failure right after a failure ends the
// program without them, and without a second box.
TEST(SettingsOnCloseTest, EveryCloseWritesAndOnlyTwoFailuresInARowEndWithoutTheSettings) {
    struct Close {
        bool saveFails;
        bool ends;
        bool showsError;
    };
    struct Case {
        const char* what;
        std::vector<Close> closes;
    };
    const Case cases[] = {
        {"a write that succeeds", {{false, true, false}}},
        {"a failure, then the mended file", {{true, false, true}, {false, true, false}}},
        {"two failures in a row", {{true, false, true}, {true, true, false}}},
    };
    for (const Case& c : cases) {
        SettingsOnClose close;
        int saves = 0;
        for (std::size_t i = 0; i < c.closes.size(); ++i) {
            const bool fails = c.closes[i].saveFails;
            const CloseOutcome outcome = close.attempt([&saves, fails] {
                ++saves;
                if (fails) {
                    throw ConfigWriteError("Unable to write to /x/tunelet.ini: Permission denied");
                }
            });
            EXPECT_EQ(saves, static_cast<int>(i + 1)) << c.what << ", close " << i << ": no write";
            EXPECT_EQ(outcome.end, c.closes[i].ends) << c.what << ", close " << i;
            EXPECT_EQ(outcome.error.isEmpty(), !c.closes[i].showsError)
                << c.what << ", close " << i;
        }
    }
}

std::string WriteErrorOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const ConfigWriteError& error) {
        return error.what();
    }
    return "<no error>";
}

struct stat StatOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// A file whose permission says it must not change is not replaced, by root neither: the close
// shows why, naming the file it was about.
TEST_F(SettingsWrite, AReadOnlyFileIsNeitherReplacedNorWritten) {
    const QString real = path(QStringLiteral("real.ini"));
    const struct {
        const char* what;
        QString readOnly;
        bool linked;
    } cases[] = {{"the file", path(), false}, {"the file a link leads to", real, true}};
    for (const auto& c : cases) {
        QFile::remove(path());
        QFile::remove(real);
        PutFile(c.readOnly, "[MainWindow]\nLeft=0x20\n"_ba);
        ASSERT_EQ(::chmod(QFile::encodeName(c.readOnly).constData(), 0444), 0);
        if (c.linked) {
            ASSERT_TRUE(QFile::link(real, path()));
        }
        const ino_t before = StatOf(c.readOnly).st_ino;
        const std::string error =
            WriteErrorOf([&] { WriteConfig(path(), NewMain(), NewEditor()); });
        EXPECT_NE(error.find("Unable to write to " + path().toStdString()), std::string::npos)
            << c.what << ": " << error;
        EXPECT_NE(error.find(c.readOnly.toStdString() + ": Permission denied"), std::string::npos)
            << c.what << ": " << error;
        EXPECT_EQ(FileBytes(c.readOnly), "[MainWindow]\nLeft=0x20\n") << c.what;
        EXPECT_EQ(StatOf(c.readOnly).st_ino, before) << c.what << ": replaced";
        EXPECT_EQ(StatOf(c.readOnly).st_mode & 07777, 0444u) << c.what;
        EXPECT_EQ(QFileInfo(path()).isSymLink(), c.linked) << c.what;
    }
}

// Runs work where the folder takes no new file but the file in it may be written: as another
// user when the test runs as root (whom no folder's mode stops), else with the folder made
// read-only meanwhile. Answers what the write threw, or "" when it did not.
std::string WriteWithoutRightToTheFolder(const QString& folder, const QString& file,
                                         const std::function<void()>& work) {
    constexpr uid_t kNobody = 65534;
    const QByteArray folderName = QFile::encodeName(folder);
    if (::geteuid() != 0) {
        EXPECT_EQ(::chmod(folderName.constData(), 0555), 0);
        const std::string error = WriteErrorOf(work);
        EXPECT_EQ(::chmod(folderName.constData(), 0700), 0);
        return error == "<no error>" ? "" : error;
    }
    EXPECT_EQ(::chmod(folderName.constData(), 0755), 0);
    EXPECT_EQ(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string error = "<could not become another user>";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            error = WriteErrorOf(work);
        }
        if (error != "<no error>") {
            static_cast<void>(::write(pipe[1], error.data(), error.size()));
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string error;
    char block[512];
    for (ssize_t got; (got = ::read(pipe[0], block, sizeof block)) > 0;) {
        error.append(block, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return error;
}

// The file is written where it is, so that a folder the user may not write costs nothing; a
// full disk there fails before any byte of the old contents changes.
TEST_F(SettingsWrite, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    PutFile(path(), "; mine\n[MainWindow]\nLeft=1\n"_ba);
    const ino_t before = StatOf(path()).st_ino;
    EXPECT_EQ(WriteWithoutRightToTheFolder(dir_.path(), path(),
                                           [&] { WriteConfig(path(), NewMain(), NewEditor()); }),
              "");
    EXPECT_EQ(StatOf(path()).st_ino, before);
    EXPECT_EQ(ReadMainConfig(path()), NewMain());
    EXPECT_TRUE(FileBytes(path()).startsWith("; mine\n[MainWindow]\n"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});

    const QByteArray whole = FileBytes(path());
    MainWindowConfig larger = NewMain();
    larger.workDir = QString(4096, QLatin1Char('w'));
    const std::string error = WriteWithoutRightToTheFolder(dir_.path(), path(), [&] {
        const testing::FileSizeLimit full(static_cast<rlim_t>(whole.size()));
        WriteConfig(path(), larger, NewEditor());
    });
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(FileBytes(path()), whole);
}

// A link another user put in a folder both may write (the configuration folder a shared one)
// is neither read nor written through: the close would otherwise rewrite a file of the user's
// choosing by that user.
TEST_F(SettingsWrite, ALinkOfAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 01777), 0);
    const QString victim = path(QStringLiteral("own.txt"));
    PutFile(victim, "[MainWindow]\nLeft=7\n"_ba);
    ASSERT_TRUE(QFile::link(victim, path()));
    ASSERT_EQ(::lchown(QFile::encodeName(path()).constData(), 65534, 65534), 0);

    EXPECT_EQ(ReadMainConfig(path()), MainWindowConfig{});
    const std::string error = WriteErrorOf([&] { WriteConfig(path(), NewMain(), NewEditor()); });
    EXPECT_NE(error.find(path().toStdString() + ": a link that belongs to another user"),
              std::string::npos)
        << error;
    EXPECT_EQ(FileBytes(victim), "[MainWindow]\nLeft=7\n");

    ASSERT_EQ(::lchown(QFile::encodeName(path()).constData(), 0, 0), 0);
    EXPECT_EQ(ReadMainConfig(path()).left, 7) << "the user's own link is followed";
}

// Two programs closing on one file while a third starts: each write has a temporary file of its
// own, and the start's clean-up takes none a write is busy with, so every write succeeds and
// the file is always one of them whole.
TEST_F(SettingsWrite, WritesOfSeveralProgramsAtOnceAllSucceed) {
    std::vector<MainWindowConfig> variants;
    std::vector<QByteArray> wholeFiles;
    const QTemporaryDir elsewhere;
    for (int i = 0; i < 4; ++i) {
        MainWindowConfig main = NewMain();
        main.left = i;
        main.workDir = QString(20000 + i * 5000, QLatin1Char('a' + i));
        variants.push_back(main);
        const QString alone = elsewhere.filePath(QString::number(i));
        WriteConfig(alone, main, NewEditor());
        wholeFiles.push_back(FileBytes(alone));
    }
    constexpr int kRounds = 60;
    const auto run = [](const std::function<void(int)>& round) {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                for (int i = 0; i < kRounds; ++i) {
                    round(i);
                }
            } catch (const ConfigWriteError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        return child;
    };
    const pid_t children[] = {
        run([&](int i) { WriteConfig(path(), variants[i % 2], NewEditor()); }),
        run([&](int i) { WriteConfig(path(), variants[2 + i % 2], NewEditor()); }),
        run([&](int) { ReadMainConfig(path()); }),
    };
    for (const pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});
    EXPECT_NE(std::find(wholeFiles.begin(), wholeFiles.end(), FileBytes(path())), wholeFiles.end());
}

// A failure names the settings file, and also the file it was on when that is another one.
TEST_F(SettingsWrite, AFailureWhileWritingTheTemporaryFileNamesIt) {
    WriteConfig(path(), NewMain(), NewEditor());
    MainWindowConfig larger = NewMain();
    larger.workDir = QString(4096, QLatin1Char('w'));
    std::string error;
    {
        const testing::FileSizeLimit full(static_cast<rlim_t>(FileBytes(path()).size()));
        error = WriteErrorOf([&] { WriteConfig(path(), larger, NewEditor()); });
    }
    const QRegularExpression expected(
        QStringLiteral("^Unable to write to %1: %1\\.[A-Za-z0-9]{6}\\.tmp: File too large$")
            .arg(QRegularExpression::escape(path())));
    EXPECT_TRUE(expected.match(QString::fromStdString(error)).hasMatch()) << error;
}

// A write killed at any moment leaves the old file or the new one whole, and whatever it left
// beside the file is gone after the next start.
TEST_F(SettingsWrite, AKillDuringTheWriteLeavesOneWholeFileAndTheNextStartNoStray) {
    MainWindowConfig big = NewMain();
    big.workDir = QString(1024 * 1024, QLatin1Char('w'));
    MainWindowConfig other = big;
    other.workDir = QString(1536 * 1024, QLatin1Char('o'));
    WriteConfig(path(), big, NewEditor());
    const QByteArray first = FileBytes(path());
    WriteConfig(path(), other, NewEditor());
    const QByteArray second = FileBytes(path());

    constexpr int kTries = 40;
    int strays = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (int round = 0;; ++round) {
                    WriteConfig(path(), round % 2 == 0 ? big : other, NewEditor());
                }
            } catch (const ConfigWriteError&) {
            }
            ::_exit(1);
        }
        // Half the kills come at a time of their own, half while the sibling is being written.
        if (attempt % 2 == 0) {
            ::usleep(static_cast<useconds_t>(1000 + attempt * 2500));
        } else {
            while (folderEntries().size() < 2 && ::waitpid(child, nullptr, WNOHANG) == 0) {
            }
            ::usleep(static_cast<useconds_t>(attempt * 20));
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        strays += folderEntries().size() > 1 ? 1 : 0;
        ReadMainConfig(path());
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")}) << attempt;
        const QByteArray left = FileBytes(path());
        EXPECT_TRUE(left == first || left == second)
            << "try " << attempt << ": " << left.size() << " bytes";
    }
    EXPECT_GT(strays, 0) << "no kill came during a write";
}

} // namespace
} // namespace tunelet
