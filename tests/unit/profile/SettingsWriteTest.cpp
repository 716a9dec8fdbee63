/*
 * Checks how the settings file is replaced on disk, using real files in a temporary folder.
 * WriteConfig has to give the same bytes as a series of single-key writes, and it goes through a
 * sibling named with .tmp that an interrupted write can leave behind. ReadMainConfig also clears
 * such a leftover, so the tests use it as the next start of the program. Links, FIFOs, devices and
 * oversized files must make the write fail and stay as they are. SettingsOnClose is tested apart
 * from the disk with save functions that count their calls.
 */
#include "settings/Config.h"
#include "settings/Profile.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tunelet {
namespace {

using namespace Qt::StringLiterals;
using testing::FileBytes;
using testing::PutFile;

// WorkDir holds a line break followed by a section header, so each write made with this
// configuration has to escape it; Left is negative to bring in the sign.
MainWindowConfig NewMain() {
    MainWindowConfig main;
    main.AutoRepeat = false;
    main.AutoPlay = true;
    main.ShowInfo = true;
    main.Left = -5;
    main.Top = 20;
    main.WorkDir = QStringLiteral("/home/u/Музыка\r\n[Evil]");
    main.LangNumber = 0;
    return main;
}

PLEditorConfig NewEditor() {
    PLEditorConfig editor;
    editor.Left = 7;
    editor.Top = 8;
    editor.OpenDir = QStringLiteral("/open");
    // The edge blanks would be trimmed on reading, so this value needs the escaped form as well.
    editor.SaveDir = QStringLiteral("  /save  ");
    editor.AddDir = QStringLiteral("/add");
    return editor;
}

// The settings as the close writes them, one key at a time: what the single replacement must
// give byte for byte.
void WriteKeyByKey(const QString& path, const MainWindowConfig& main,
                   const PLEditorConfig& editor) {
    const auto number = [](std::int32_t value) { return QByteArray::number(value); };
    const auto boolean = [](bool value) { return value ? "1"_ba : "0"_ba; };
    // Keys not yet in the file are added in the order of these calls, so the order is part of the
    // expected bytes and has to agree with the one WriteConfig uses.
    WriteProfileString(path, "MainWindow", "AutoRepeat", boolean(main.AutoRepeat));
    WriteProfileString(path, "MainWindow", "AutoPlay", boolean(main.AutoPlay));
    WriteProfileString(path, "MainWindow", "ShowInfo", boolean(main.ShowInfo));
    WriteProfileString(path, "MainWindow", "Left", number(main.Left));
    WriteProfileString(path, "MainWindow", "Top", number(main.Top));
    WriteProfileString(path, "MainWindow", "WorkDir", main.WorkDir.toUtf8());
    WriteProfileString(path, "MainWindow", "LangNumber", number(main.LangNumber));
    WriteProfileString(path, "PLEditor", "Left", number(editor.Left));
    WriteProfileString(path, "PLEditor", "Top", number(editor.Top));
    WriteProfileString(path, "PLEditor", "OpenDir", editor.OpenDir.toUtf8());
    WriteProfileString(path, "PLEditor", "SaveDir", editor.SaveDir.toUtf8());
    WriteProfileString(path, "PLEditor", "AddDir", editor.AddDir.toUtf8());
}

class SettingsWrite : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs against a
    // folder that was not created.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name = QStringLiteral("tunelet.ini")) const {
        return dir_.filePath(name);
    }
    QStringList folderEntries() const {
        // Hidden and System make the listing include dot files, FIFOs and broken links, which QDir
        // would otherwise leave out.
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir_;
};

TEST_F(SettingsWrite, OneReplacementGivesTheBytesOfTheKeyByKeyWrites) {
    // The starts differ in what a write must preserve: no file, CR LF, LF without a final line
    // end, lone CR after a byte order mark, and a doubled section. In the last one, the five keys
    // present already have the new values, so only the missing ones are added.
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
        // An empty start means no file at all, so both ways have to create it.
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
    // A replacement would put a different file, with another inode, at this path. The same inode
    // shows that the second write found nothing to change.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(SettingsWrite, ALeftoverSiblingIsReplacedByTheNextWriteAndRemovedAtStart) {
    PutFile(path(QStringLiteral("tunelet.ini.tmp")), "half a file"_ba);
    WriteConfig(path(), NewMain(), NewEditor());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});

    PutFile(path(QStringLiteral("tunelet.ini.tmp")), "half a file"_ba);
    // The read is what removes the leftover here; there is no write after it was put back.
    EXPECT_EQ(ReadMainConfig(path()).Left, -5);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});
}

// Here the sibling's name is taken by a symbolic link. Writing through it would overwrite the
// victim, so the read must leave it in place and the write must refuse.
TEST_F(SettingsWrite, ALeftoverThatIsNoPlainFileIsLeftAlone) {
    const QString victim = path(QStringLiteral("victim"));
    PutFile(victim, "keep"_ba);
    ASSERT_TRUE(QFile::link(victim, path(QStringLiteral("tunelet.ini.tmp"))));
    ReadMainConfig(path());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("tunelet.ini.tmp"))).isSymLink());
    EXPECT_THROW(WriteConfig(path(), NewMain(), NewEditor()), ConfigWriteError);
    EXPECT_EQ(FileBytes(victim), "keep");
}

TEST_F(SettingsWrite, ALinkToAPlainFileUpdatesItsTargetAndItsLeftoverGoesAtStart) {
    const QString real = path(QStringLiteral("real.ini"));
    PutFile(real, "[MainWindow]\nLeft=1\n"_ba);
    ASSERT_TRUE(QFile::link(real, path()));
    // The write follows the link, so its sibling stands beside the target as real.ini.tmp and not
    // beside the link. The read below therefore has to resolve the link to find the leftover.
    WriteConfig(path(), NewMain(), NewEditor());
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(ReadMainConfig(real).Left, -5);

    PutFile(path(QStringLiteral("real.ini.tmp")), "half"_ba);
    ReadMainConfig(path());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("real.ini.tmp"))));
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
        // Removes the link or FIFO of the round before, not what a link points to; the shared FIFO
        // and the temporary folder are still needed.
        QFile::remove(path());
        if (c.linkTarget.isEmpty()) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(c.linkTarget, path()));
        }
        // Opening a FIFO in blocking mode with no writer waits for one, so a reader that did so
        // would hang here instead of returning the defaults.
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
        // The link must still be a link, and the FIFO must not have become one.
        EXPECT_EQ(info.isSymLink(), !c.linkTarget.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tunelet.ini.tmp")))) << c.what;
    }
    // Makes sure the device behind the first link was not replaced by a regular file.
    struct stat device {};
    ASSERT_EQ(::stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

TEST_F(SettingsWrite, ASettingsFileOverTheLimitIsReadAsMissingAndNotReplaced) {
    PutFile(path(), "[MainWindow]\nLeft=3\n"_ba);
    // Extends the file with zero bytes to one byte over the limit. The valid Left=3 at its start
    // must not be read either.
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

TEST(SettingsOnCloseTest, AFailedWriteShowsItsErrorOnceAndTheNextCloseEndsWithoutWriting) {
    // One object has to serve both attempts, because it remembers that a write has failed. The
    // first attempt returns the error and does not end; the second ends without calling the save
    // function.
    SettingsOnClose close;
    int saves = 0;
    const auto failingSave = [&saves] {
        ++saves;
        throw ConfigWriteError("Unable to write to /x/tunelet.ini: not a regular file");
    };
    const CloseOutcome first = close.attempt(failingSave);
    EXPECT_FALSE(first.end);
    EXPECT_EQ(first.error, QStringLiteral("Unable to write to /x/tunelet.ini: not a regular file"));
    const CloseOutcome second = close.attempt(failingSave);
    EXPECT_TRUE(second.end);
    EXPECT_TRUE(second.error.isEmpty()) << "no second box";
    EXPECT_EQ(saves, 1) << "the second close writes nothing";
}

TEST(SettingsOnCloseTest, AWriteThatSucceedsEndsAtOnce) {
    SettingsOnClose close;
    int saves = 0;
    const CloseOutcome outcome = close.attempt([&saves] { ++saves; });
    EXPECT_TRUE(outcome.end);
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_EQ(saves, 1);
}

// A write killed at any moment leaves the old file or the new one whole, and whatever it left
// beside the file is gone after the next start.
TEST_F(SettingsWrite, AKillDuringTheWriteLeavesOneWholeFileAndTheNextStartNoStray) {
    // Megabyte-sized values make a write last long enough for a kill to land inside it, and the
    // two lengths give two distinct files to compare with.
    MainWindowConfig big = NewMain();
    big.WorkDir = QString(1024 * 1024, QLatin1Char('w'));
    MainWindowConfig other = big;
    other.WorkDir = QString(1536 * 1024, QLatin1Char('o'));
    WriteConfig(path(), big, NewEditor());
    const QByteArray first = FileBytes(path());
    WriteConfig(path(), other, NewEditor());
    const QByteArray second = FileBytes(path());

    constexpr int kTries = 40;
    int strays = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not get back into GoogleTest. It runs until it is killed, or leaves by
        // _exit after a write error, which skips the destructors that would delete the folder the
        // parent still uses.
        if (child == 0) {
            try {
                for (int round = 0;; ++round) {
                    // Alternating the two configurations gives each write something to change;
                    // repeating one would leave the file untouched and no sibling to interrupt.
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
            // Waits for the sibling to appear, and gives up if the child has ended by itself. The
            // delay after it grows from 20 to 780 microseconds, which spreads the kills over the
            // write.
            while (!QFileInfo::exists(path(QStringLiteral("tunelet.ini.tmp"))) &&
                   ::waitpid(child, nullptr, WNOHANG) == 0) {
            }
            ::usleep(static_cast<useconds_t>(attempt * 20));
        }
        // SIGKILL cannot be caught, so the child has no chance to clean up.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Proves that the kill ended the child and not a write error, which would have shown as a
        // normal exit.
        ASSERT_TRUE(WIFSIGNALED(status));

        // Has to be counted before the read below, which removes the leftover.
        strays += QFileInfo::exists(path(QStringLiteral("tunelet.ini.tmp"))) ? 1 : 0;
        ReadMainConfig(path());
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")}) << attempt;
        const QByteArray left = FileBytes(path());
        EXPECT_TRUE(left == first || left == second)
            << "try " << attempt << ": " << left.size() << " bytes";
    }
    // Without at least one leftover, no kill was seen to hit an unfinished write and the checks
    // above would have proved little.
    EXPECT_GT(strays, 0) << "no kill came during a write";
}

} // namespace
} // namespace tunelet
