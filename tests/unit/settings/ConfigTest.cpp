/*
 * Stores settings with WriteConfig in a file in the fixture's folder, then checks the raw bytes
 * and what the Read functions make of them. Where old contents matter, a test first lays them down
 * with PutFile, since a write merges its keys into the text it finds. The file is the state that a
 * write and a later read share, and the folder listing shows whether anything was left beside it.
 * Sound and lyrics settings are optional further arguments of the write. The settings path has a
 * fixture of its own that changes an environment variable and puts it back.
 */
#include "settings/Config.h"

#include "settings/IniFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tunelet {
namespace {

using namespace Qt::StringLiterals;
using testing::FileBytes;
using testing::PutFile;

// The permission bits of owner, group and others.
mode_t Mode(const QString& path) {
    struct stat info {};
    // The mask drops the file type bits, so a folder compares as plain 0700. A failed stat answers
    // 0, which matches none of the modes expected here and so shows up as a mismatch.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

using ConfigFile = testing::SettingsFolder;

// Mixes defaults (AutoRepeat on, AutoPlay off) with values away from them: a negative Left, a
// language number of 0 where the default is 1, and a folder with Cyrillic letters that must pass
// through as UTF-8.
MainWindowConfig SampleMain() {
    MainWindowConfig main;
    main.autoRepeat = true;
    main.autoPlay = false;
    main.showInfo = true;
    main.left = -5;
    main.top = 20;
    main.workDir = QStringLiteral("/home/u/Музыка");
    main.languageNumber = 0;
    return main;
}

// Left, Top and OpenDir stay at their defaults on purpose: the expected bytes then show that a
// default such as Left=150 is written out too.
PlaylistEditorConfig SampleEditor() {
    PlaylistEditorConfig editor;
    editor.saveDir = QStringLiteral("/s");
    editor.addDir = QStringLiteral("/a");
    return editor;
}

TEST_F(ConfigFile, FirstStartWithoutAFileGivesTheDefaults) {
    const MainWindowConfig main = ReadMainConfig(path());
    EXPECT_TRUE(main.autoRepeat);
    EXPECT_FALSE(main.autoPlay);
    EXPECT_FALSE(main.showInfo);
    EXPECT_EQ(main.left, 0);
    EXPECT_EQ(main.top, 0);
    EXPECT_TRUE(main.workDir.isEmpty());
    EXPECT_EQ(main.languageNumber, 1);
    const PlaylistEditorConfig editor = ReadPlaylistEditorConfig(path());
    EXPECT_EQ(editor.left, 150);
    EXPECT_EQ(editor.top, 0);
    EXPECT_TRUE(editor.openDir.isEmpty() && editor.saveDir.isEmpty() && editor.addDir.isEmpty());
    // Reading is no reason to create the file, so the folder is still empty after both reads.
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(ConfigFile, FileWrittenFromScratchHoldsTheTableOrder) {
    WriteConfig(path(), SampleMain(), SampleEditor());
    // A file made from nothing gets CR LF line ends and holds the twelve keys of both sections,
    // empty folders included, as "OpenDir=". The order is fixed, so a reordered key fails here
    // though it would read back the same.
    EXPECT_EQ(FileBytes(path()), "[MainWindow]\r\nAutoRepeat=1\r\nAutoPlay=0\r\nShowInfo=1\r\n"
                                 "Left=-5\r\nTop=20\r\nWorkDir=/home/u/Музыка\r\nLangNumber=0\r\n"
                                 "[PLEditor]\r\nLeft=150\r\nTop=0\r\nOpenDir=\r\nSaveDir=/s\r\n"
                                 "AddDir=/a\r\n"_ba);
    EXPECT_EQ(ReadMainConfig(path()), SampleMain());
    EXPECT_EQ(ReadPlaylistEditorConfig(path()), SampleEditor());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});
}

TEST_F(ConfigFile, WriteKeepsTheRestOfAnExistingFile) {
    // Section and key names differ in case from the ones the program uses, "x = 1" belongs to a
    // foreign section, and a comment closes the last section, so each of these can be seen to
    // survive.
    PutFile(path(), "; mine\n[Other]\nx = 1\n\n[mainwindow]\nautoplay = 2\nLeft=0x20\n\n"
                    "[PLEditor]\nTop=7\n; end\n"_ba);
    const MainWindowConfig read = ReadMainConfig(path());
    EXPECT_TRUE(read.autoPlay);
    EXPECT_EQ(read.left, 32);
    EXPECT_EQ(ReadPlaylistEditorConfig(path()).top, 7);

    WriteConfig(path(), read, ReadPlaylistEditorConfig(path()));
    // Found keys change in place under the file's own spelling: autoplay = 2 was read as true and
    // goes back as 1, and 0x20 goes back as 32. Missing keys follow the last line of their section
    // that is not blank, so AutoRepeat lands before the empty line and the editor's Left after ";
    // end". The line ends stay LF.
    EXPECT_EQ(FileBytes(path()),
              "; mine\n[Other]\nx = 1\n\n[mainwindow]\nautoplay = 1\nLeft=32\nAutoRepeat=1\n"
              "ShowInfo=0\nTop=0\nWorkDir=\nLangNumber=1\n\n[PLEditor]\nTop=7\n; end\nLeft=150\n"
              "OpenDir=\nSaveDir=\nAddDir=\n"_ba);
}

// The text after "Left=" as it stands in the file, and the number the read must make of it.
struct IntegerSetting {
    QByteArray stored;
    std::int32_t left;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; a
// failure then shows the setting's line.
void PrintTo(const IntegerSetting& c, std::ostream* os) {
    *os << "Left=" << c.stored.toStdString();
}

// The settings folder fixture already brings in testing::Test, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class MainWindowLeft : public ConfigFile, public ::testing::WithParamInterface<IntegerSetting> {};

TEST_P(MainWindowLeft, ReadsNumbersAndFallsBackToTheDefault) {
    PutFile(path(), "[MainWindow]\r\nLeft=" + GetParam().stored + "\r\n");
    EXPECT_EQ(ReadMainConfig(path()).left, GetParam().left);
}

// Both hexadecimal prefixes give 2 * 16 = 32. Text that is a number only in part falls back whole:
// 12abc gives the default 0, not 12, and so does an empty value.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowLeft,
                         ::testing::Values(IntegerSetting{"0x20", 32}, IntegerSetting{"$20", 32},
                                           IntegerSetting{"-7", -7}, IntegerSetting{"abc", 0},
                                           IntegerSetting{"12abc", 0}, IntegerSetting{"", 0}));

TEST_F(ConfigFile, BooleansReadAnyNonZeroAsTrueAndBrokenAsTheDefault) {
    // AutoRepeat is true by default, the other two false, so the broken text shows the fallback
    // while 2 and -1 show that a number other than 0 counts as true.
    PutFile(path(), "[MainWindow]\nAutoRepeat=abc\nAutoPlay=2\nShowInfo=-1\n"_ba);
    const MainWindowConfig main = ReadMainConfig(path());
    EXPECT_TRUE(main.autoRepeat);
    EXPECT_TRUE(main.autoPlay);
    EXPECT_TRUE(main.showInfo);
    // What was read goes back in normal form: abc, 2 and -1 all become 1.
    WriteConfig(path(), main, {});
    EXPECT_TRUE(
        FileBytes(path()).startsWith("[MainWindow]\nAutoRepeat=1\nAutoPlay=1\nShowInfo=1\n"));
}

TEST_F(ConfigFile, FolderOfTheBufferLimitReadsBackWholeAndALongerOneIsCut) {
    MainWindowConfig main;
    // 2047 characters are the most a read returns, one place of the buffer being kept free. The
    // 3000 of the other folder come back as their first 2047, without an error.
    main.workDir = QString(2047, QLatin1Char('w'));
    PlaylistEditorConfig editor;
    editor.openDir = QString(3000, QLatin1Char('o'));
    WriteConfig(path(), main, editor);
    EXPECT_EQ(ReadMainConfig(path()).workDir, main.workDir);
    EXPECT_EQ(ReadPlaylistEditorConfig(path()).openDir, QString(2047, QLatin1Char('o')));
}

TEST_F(ConfigFile, FolderNamesWithLineBreaksRoundTripWithoutAddingLines) {
    MainWindowConfig main;
    // Written raw, this value would break its line and open a second [PLEditor] with a Left of its
    // own. The blank at the end of openDir below would be lost to trimming, and the lone CR in
    // addDir would end a line.
    main.workDir = QStringLiteral("/home/u/two\nlines\r\n[PLEditor]\r\nLeft=9");
    PlaylistEditorConfig editor;
    editor.openDir = QStringLiteral("/tmp/trailing blank ");
    editor.addDir = QStringLiteral("/tmp/\rcr");
    WriteConfig(path(), main, editor);
    EXPECT_EQ(ReadMainConfig(path()), main);
    EXPECT_EQ(ReadPlaylistEditorConfig(path()), editor);
    const QByteArray bytes = FileBytes(path());
    // Two headers and twelve keys make 14 lines. An equal count of bare CR shows that none slipped
    // in from a value, and the single "\n[" is the header of [PLEditor], since [MainWindow] opens
    // the file.
    EXPECT_EQ(bytes.count("\r\n"), 14);
    EXPECT_EQ(bytes.count('\r'), 14);
    EXPECT_EQ(bytes.count("\n["), 1);
}

TEST_F(ConfigFile, CreatesAMissingConfigurationFolder) {
    // Neither "home" nor ".config" exists yet, so the write has to make more than one level.
    const QString nested = dir_.filePath(QStringLiteral("home/.config/tunelet.ini"));
    WriteConfig(nested, {}, {});
    EXPECT_EQ(ReadPlaylistEditorConfig(nested), PlaylistEditorConfig{});
    // The new folder is open to its owner alone.
    EXPECT_EQ(Mode(dir_.filePath(QStringLiteral("home/.config"))), 0700u);
}

TEST_F(ConfigFile, WriteThatChangesNothingLeavesTheFileAlone) {
    WriteConfig(path(), SampleMain(), SampleEditor());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    WriteConfig(path(), SampleMain(), SampleEditor());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    // A replacement is a new file with an inode number of its own, so the same number before and
    // after shows that no replacement took place.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(ConfigFile, ReplacementKeepsPermissionsAndLinks) {
    const QString real = path(QStringLiteral("real.ini"));
    PutFile(real, "[MainWindow]\nLeft=1\n"_ba);
    // Set by chmod, because the umask could narrow a mode given at creation. The contents that
    // replace the old ones have to carry 0640 over.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, path()));
    MainWindowConfig main;
    main.left = 2;
    WriteConfig(path(), main, {});
    // Replacing the link itself would leave a plain file here and the old Left=1 in real.ini.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(ReadMainConfig(real).left, 2);
    EXPECT_EQ(Mode(real), 0640u);
}

TEST_F(ConfigFile, FolderThatIsAFileFailsNamingTheFile) {
    const QString notAFolder = path(QStringLiteral("plain"));
    PutFile(notAFolder, "kept"_ba);
    const QString iniPath = notAFolder + QStringLiteral("/tunelet.ini");
    try {
        WriteConfig(iniPath, {}, {});
        // FAIL returns from the test at once, so the check after the catch runs only when the
        // write threw.
        FAIL() << "the write succeeded";
    } catch (const ConfigWriteError& error) {
        EXPECT_NE(std::string(error.what()).find(iniPath.toStdString()), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(FileBytes(notAFolder), "kept");
}

TEST_F(ConfigFile, SettingsPathThatIsAFolderIsNotReplaced) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("tunelet.ini")));
    EXPECT_EQ(ReadMainConfig(path()), MainWindowConfig{});
    // The read above takes a folder as a missing file and gives the defaults, but a write must
    // report it, or the settings would be lost without a word. The listing below also shows that
    // no temporary file stays behind.
    EXPECT_THROW(WriteConfig(path(), SampleMain(), SampleEditor()), ConfigWriteError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});
}

using tunelet::testing::FileSizeLimit;

TEST_F(ConfigFile, FullDiskLeavesTheOldFileWhole) {
    WriteConfig(path(), SampleMain(), SampleEditor());
    const QByteArray old = FileBytes(path());
    MainWindowConfig main = SampleMain();
    // The old folder takes 20 bytes in UTF-8 (8 for "/home/u/", 12 for six Cyrillic letters), so
    // the new text is 480 bytes longer than the limit below allows.
    main.workDir = QString(500, QLatin1Char('x'));
    {
        // The limit lives as long as this block, so the checks after it run without it.
        const FileSizeLimit limit(static_cast<rlim_t>(old.size()));
        EXPECT_THROW(WriteConfig(path(), main, SampleEditor()), ConfigWriteError);
    }
    EXPECT_EQ(FileBytes(path()), old);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});
}

// AutoRepeat and Left stand before WorkDir in the order of writing and would fit under the limit.
// Storing key by key would change them before WorkDir fails; comparing both whole structures shows
// that the old and new settings are never mixed.
TEST_F(ConfigFile, AFailedWriteKeepsEveryOldKey) {
    MainWindowConfig oldMain;
    PlaylistEditorConfig oldEditor;
    oldEditor.addDir = QStringLiteral("/old");
    WriteConfig(path(), oldMain, oldEditor);

    MainWindowConfig newMain;
    newMain.autoRepeat = false;
    newMain.left = 4;
    newMain.workDir = QString(500, QLatin1Char('x')); // outgrows the limit
    PlaylistEditorConfig newEditor;
    newEditor.left = 6;
    newEditor.addDir = QStringLiteral("/new");
    {
        const FileSizeLimit limit(static_cast<rlim_t>(FileBytes(path()).size()));
        EXPECT_THROW(WriteConfig(path(), newMain, newEditor), ConfigWriteError);
    }
    EXPECT_EQ(ReadMainConfig(path()), oldMain);
    EXPECT_EQ(ReadPlaylistEditorConfig(path()), oldEditor);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("tunelet.ini")});
}

// Keeps the variable as it was before the test and restores it afterwards, as the environment
// belongs to the whole process and later tests would see the change.
class SettingsPath : public ::testing::Test {
protected:
    void TearDown() override {
        if (hadXdg_) {
            qputenv("XDG_CONFIG_HOME", xdg_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }

    // Kept apart from the value, so that a variable set to nothing is put back as such and not
    // removed. Both fields are filled when the fixture is built, before the test body changes
    // anything.
    bool hadXdg_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    QByteArray xdg_ = qgetenv("XDG_CONFIG_HOME");
};

TEST_F(SettingsPath, FollowsXdgConfigHomeUnlessItIsMissingOrRelative) {
    const QString fallback = QDir::homePath() + QStringLiteral("/.config/tunelet.ini");
    qputenv("XDG_CONFIG_HOME", "/x/conf");
    EXPECT_EQ(SettingsFilePath(), QStringLiteral("/x/conf/tunelet.ini"));
    // A relative folder counts as none, so the path falls back to .config in the home folder. The
    // variable is looked up at each call; a remembered path would fail here.
    qputenv("XDG_CONFIG_HOME", "relative/conf");
    EXPECT_EQ(SettingsFilePath(), fallback);
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFilePath(), fallback);
}

TEST_F(ConfigFile, SoundVolumesOutsideTheLimitsAreBroughtToTheNearestOne) {
    // The limits are -40 and 0. $FFFFFFFA is read as a 32-bit pattern, 4294967290 - 4294967296 =
    // -6, and so lies within them, while text that is no number gives the default 0.
    const struct {
        QByteArray value;
        std::int32_t volume;
    } cases[] = {{"-12", -12}, {"-100", -40}, {"5", 0}, {"$FFFFFFFA", -6}, {"loud", 0}};
    for (const auto& c : cases) {
        PutFile(path(), "[Sound]\r\nVolume=" + c.value + "\r\n");
        EXPECT_EQ(ReadSoundConfig(path()).volume, c.volume) << c.value.toStdString();
    }
    EXPECT_EQ(ReadSoundConfig(path(u"missing.ini"_s)), SoundConfig{});
}

TEST_F(ConfigFile, SoundKeysAreWrittenOnlyAwayFromTheirDefaultsOrWhenTheFileHoldsThem) {
    const QByteArray old = "[MainWindow]\r\nLeft=1\r\n";
    PutFile(path(), old);
    WriteConfig(path(), SampleMain(), SampleEditor());
    // The bytes of a write without a sound argument serve as the measure: passing the default
    // sound must give the same file.
    const QByteArray withoutSound = FileBytes(path());
    PutFile(path(), old);
    WriteConfig(path(), SampleMain(), SampleEditor(), SoundConfig{});
    EXPECT_EQ(FileBytes(path()), withoutSound) << "the default sound adds nothing";

    // The sound font is at its default and missing from the file, so Volume is the only key the
    // new section gets.
    WriteConfig(path(), SampleMain(), SampleEditor(), SoundConfig{.volume = -9, .soundFont = {}});
    EXPECT_TRUE(FileBytes(path()).endsWith("[Sound]\r\nVolume=-9\r\n"))
        << FileBytes(path()).toStdString();
    // The key is in the file by now, so it has to be written though 0 is the default; left out,
    // the old -9 would come back at the next read.
    WriteConfig(path(), SampleMain(), SampleEditor(), SoundConfig{});
    EXPECT_TRUE(FileBytes(path()).endsWith("[Sound]\r\nVolume=0\r\n"))
        << "a volume back at its default is written over the old one";
    EXPECT_EQ(ReadSoundConfig(path()), SoundConfig{});
}

TEST_F(ConfigFile, TheLyricsWindowHasASectionOfItsOwn) {
    // A position needs both coordinates: Left=5 without Top, or with a Top that is no number,
    // gives none, not a point with a default filled in.
    const struct {
        QByteArray text;
        LyricsWindowConfig config;
    } reads[] = {
        {"", {}},
        {"[Lyrics]\r\nShown=1\r\nLeft=5\r\nTop=-7\r\n", {true, QPoint(5, -7)}},
        {"[Lyrics]\r\nLeft=5\r\n", {false, std::nullopt}},
        {"[Lyrics]\r\nShown=0\r\nLeft=5\r\nTop=high\r\n", {false, std::nullopt}},
    };
    for (const auto& read : reads) {
        PutFile(path(), read.text);
        EXPECT_EQ(ReadLyricsConfig(path()), read.config) << read.text.toStdString();
    }

    const QByteArray old = "[MainWindow]\r\nLeft=1\r\n";
    PutFile(path(), old);
    WriteConfig(path(), SampleMain(), SampleEditor(), {}, LyricsWindowConfig{});
    EXPECT_FALSE(FileBytes(path()).contains("[Lyrics]")) << "a window never shown adds nothing";
    WriteConfig(path(), SampleMain(), SampleEditor(), {}, {true, QPoint(12, 34)});
    EXPECT_EQ(ReadLyricsConfig(path()), (LyricsWindowConfig{true, QPoint(12, 34)}));
    // Hiding the window keeps its position, so it can open at the same place again.
    WriteConfig(path(), SampleMain(), SampleEditor(), {}, {false, QPoint(12, 34)});
    EXPECT_EQ(ReadLyricsConfig(path()), (LyricsWindowConfig{false, QPoint(12, 34)}))
        << "hidden again, it is written over the old tick";
    EXPECT_EQ(ReadMainConfig(path()), SampleMain()) << "the other sections keep their keys";
}

} // namespace
} // namespace tunelet
