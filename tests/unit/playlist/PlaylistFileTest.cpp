/*
 * Covers playlists from bytes to disk: parsing lines into paths, writing paths back as lines, the
 * lossless mapping between file name bytes and QString, and reading and replacing whole files. The
 * first tests work purely in memory; those on the PlaylistFiles fixture use a temporary directory.
 * Parsing sorts entries into accepted paths and refused ones with a reason, while file trouble is
 * reported by exceptions that name the file. After a failed save the tests also check that the old
 * content survived and that no extra file is listed beside it.
 */
#include "playlist/PlaylistFile.h"

#include "files/PathBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cctype>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {
namespace {

// The accepted paths are given as bytes, because some are not valid UTF-8. The refused lines are
// in the order of the input and in the form shown to the user.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    QList<QByteArray> paths; // as bytes
    QStringList refusedLines;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParsePlaylistTest : public ::testing::TestWithParam<ParseCase> {};

QStringList Decoded(const QList<QByteArray>& paths) {
    QStringList decoded;
    for (const QByteArray& path : paths) {
        decoded.append(DecodePathBytes(path));
    }
    return decoded;
}

// The folder passed here is the base for relative entries: ../c.mid becomes /list/c.mid. Every
// refused line has to carry a reason, though its wording is left open.
TEST_P(ParsePlaylistTest, GivesTheEntriesAndRefusesWhatNamesNoFile) {
    const AdmittedPaths read = ParsePlaylist(GetParam().bytes, "/list/folder");
    EXPECT_EQ(read.paths, Decoded(GetParam().paths));
    QStringList refusedLines;
    for (const RefusedPath& refused : read.refused) {
        refusedLines.append(refused.shown);
        EXPECT_FALSE(refused.reason.isEmpty());
    }
    EXPECT_EQ(refusedLines, GetParam().refusedLines);
}

// The explicit length 89 is needed because that input holds a NUL byte, at which a plain C string
// would end; it must be kept in step when the text changes. The NUL is shown as a backslash and a
// zero in the refused line. An escaped line break is refused too, although it does not split the
// line in the input. C:song.mid counts as a relative name, not as a URL or a drive, and blanks
// around a name belong to it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParsePlaylistTest,
    ::testing::Values(
        ParseCase{"empty", QByteArray(), {}, {}},
        ParseCase{"crlf, lf, cr and none at the end",
                  "/m/a.mid\r\n/m/b.mid\n/m/c.mid\r/m/d.mid",
                  {"/m/a.mid", "/m/b.mid", "/m/c.mid", "/m/d.mid"},
                  {}},
        ParseCase{"a byte order mark, empty lines and comments are passed over",
                  "\xEF\xBB\xBF#EXTM3U\r\n\r\n#EXTINF:12,Song\r\n/m/a.mid\r\n\n# note\n",
                  {"/m/a.mid"},
                  {}},
        ParseCase{"relative entries are taken from the list's folder, without . and ..",
                  "a.mid\r\nsub/b.mid\r\n../c.mid\r\n  spaced .mid \r\nC:song.mid",
                  {"/list/folder/a.mid", "/list/folder/sub/b.mid", "/list/c.mid",
                   "/list/folder/  spaced .mid ", "/list/folder/C:song.mid"},
                  {}},
        ParseCase{"file URLs stand for their bytes",
                  "file:///m/02%20chords.mid\r\nfile://localhost/m/x.mid\r\n"
                  "FILE:///m/caf%E9.mid\r\nfile:///%D0%BF.mid\r\nfile:/m/y.mid\r\n",
                  {"/m/02 chords.mid", "/m/x.mid", "/m/caf\xe9.mid", "/\xd0\xbf.mid", "/m/y.mid"},
                  {}},
        ParseCase{"other URLs name no local file",
                  "http://example.org/a.mid\r\nfile://elsewhere/b.mid\r\nsmb://h/c.mid\r\n/m/d.mid",
                  {"/m/d.mid"},
                  {"http://example.org/a.mid", "file://elsewhere/b.mid", "smb://h/c.mid"}},
        ParseCase{
            "a NUL or a line break in a path is refused, the rest kept",
            QByteArray("/m/a.mid\r\nfile:///m/b%00.mid\r\n/m/c\0.mid\r\n"
                       "file:///m/d%0A.mid\r\nfile:///m/e%0D.mid\r\n/m/f.mid",
                       89),
            {"/m/a.mid", "/m/f.mid"},
            {"file:///m/b%00.mid", "/m/c\\0.mid", "file:///m/d%0A.mid", "file:///m/e%0D.mid"}},
        ParseCase{
            "bytes that are not UTF-8 are kept", "/m/caf\xe9.mid\r\n", {"/m/caf\xe9.mid"}, {}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ParsePlaylist, TakesAOneMegabyteLineWhole) {
    // The slash and 1048576 letters make 1048577 characters. The short entry after them shows that
    // parsing goes on at the right place.
    const QByteArray line = '/' + QByteArray(1 << 20, 'x');
    const QStringList entries = ParsePlaylist(line + "\r\n/m/b.mid", "/").paths;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].size(), (1 << 20) + 1);
    EXPECT_EQ(entries[1], QStringLiteral("/m/b.mid"));
}

TEST(SerializePlaylist, WritesEachPathAndCrLfOnly) {
    EXPECT_EQ(SerializePlaylist({}), QByteArray());
    // The last path gets a line end as well, so the number of line ends equals the number of
    // paths.
    EXPECT_EQ(SerializePlaylist({"/m/a.mid", "/b.mid"}), QByteArray("/m/a.mid\r\n/b.mid\r\n"));
}

TEST(SerializePlaylist, ParsesBackToTheSameList) {
    // These paths look like something else but start with a slash: the # and the file: inside them
    // are not at the start of the line, so they stay plain text. The last list is made by parsing,
    // which gives a path with undecodable bytes in the form the program itself uses.
    const QStringList lists[] = {
        {},
        {"/m/a.mid", "/m/#not a comment", "/ spaced ", QStringLiteral("/музыка/песня.mid"),
         "/m/file:///x.mid"},
        ParsePlaylist("/m/caf\xe9\xff.mid\r\n", "/").paths,
    };
    for (const QStringList& list : lists) {
        // Another base folder than before: if an absolute path were taken as relative, /elsewhere
        // would appear in the result.
        const AdmittedPaths read = ParsePlaylist(SerializePlaylist(list), "/elsewhere");
        EXPECT_EQ(read.paths, list);
        EXPECT_TRUE(read.refused.isEmpty());
    }
}

// Any bytes of a file name come back exact, valid UTF-8 or not.
TEST(PathBytes, RoundTripExactly) {
    // A usual UTF-8 decoder puts a replacement character in place of the malformed sequences here,
    // after which the original bytes are lost. Each sample is malformed in its own way or valid,
    // so a shortcut for one kind does not cover the others.
    const QByteArray names[] = {
        "plain.mid",
        "\xd0\xbf\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.mid", // Cyrillic
        "\xf0\x9f\x8e\xb5.mid",                         // outside the BMP
        "caf\xe9.mid",                                  // Latin-1
        "\xc0\x80",                                     // overlong NUL
        "\xed\xa0\x80\xed\xb0\x80",                     // encoded surrogates
        "\xf4\x90\x80\x80",                             // above U+10FFFF
        "\xe2\x82",                                     // cut short
        "\x80\xbf\xfe\xff",                             // stray bytes
        "\xf0\x9f\x8e\xb5\x80",                         // valid then stray
    };
    for (const QByteArray& name : names) {
        // The failure message uses hex, since many of these names cannot be printed.
        EXPECT_EQ(EncodePathBytes(DecodePathBytes(name)), name) << name.toHex().toStdString();
    }
}

// The special treatment must touch invalid bytes alone. If valid names decoded differently, paths
// from playlists would not equal the same paths obtained through Qt.
TEST(PathBytes, DecodesValidUtf8AsUsual) {
    const QByteArray name = "/музыка/\xf0\x9f\x8e\xb5.mid";
    EXPECT_EQ(DecodePathBytes(name), QString::fromUtf8(name));
    EXPECT_EQ(EncodePathBytes(QString::fromUtf8(name)), name);
}

class PlaylistFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Uses EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a value. A file
    // that does not open is reported and then reads as empty.
    QByteArray contents(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(PlaylistFiles, WriteReplacesTheFileAndReadGivesTheListBack) {
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    // The old content has 28 bytes and the new one 23, so writing over it without truncating would
    // leave five old bytes at the end.
    writeBytes(path, "an old and longer playlist\r\n");
    const QStringList paths = ParsePlaylist("/m/a.mid\r\n/m/caf\xe9.mid\r\n", "/").paths;
    WritePlaylistFile(path, paths);
    EXPECT_EQ(contents(path), QByteArray("/m/a.mid\r\n/m/caf\xe9.mid\r\n"));
    EXPECT_EQ(ReadPlaylistFile(path).paths, paths);
    // The single name shows that no helper file is listed beside the playlist after a successful
    // save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.m3u"});
}

TEST_F(PlaylistFiles, AnEmptyListIsAnEmptyFile) {
    const QString path = dir.filePath(QStringLiteral("empty.m3u"));
    WritePlaylistFile(path, {});
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(ReadPlaylistFile(path).paths, QStringList());
}

// As other players write them: the entries are found from the list's own folder, whatever the
// working folder is.
TEST_F(PlaylistFiles, ListsOfOtherPlayersGiveTheIntendedTracks) {
    const QString music = dir.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(music));
    // Encoded once as bytes; the URL lists below escape it but keep its slashes, so that any
    // special character in the temporary folder's name survives as part of a URL.
    const QByteArray folder = EncodePathBytes(music);
    const struct {
        const char* player;
        QByteArray bytes;
    } lists[] = {
        {"relative entries of the same folder, and one up and back",
         "#EXTM3U\n#EXTINF:4,Scale\n01 scale.mid\n#EXTINF:6,Chords\n02 chords.mid\n"
         "#EXTINF:5,Caf\xc3\xa9\n../music/caf\xc3\xa9.mid\n"},
        {"file URLs", "#EXTM3U\n#EXTINF:4,Scale\nfile://" + folder.toPercentEncoding("/") +
                          "/01%20scale.mid\n#EXTINF:6,Chords\nfile://" +
                          folder.toPercentEncoding("/") + "/02%20chords.mid\nfile://" +
                          folder.toPercentEncoding("/") + "/caf%C3%A9.mid\n"},
        {"URLs, options and CR LF",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:4,Scale\r\n#EXTVLCOPT:start-time=0\r\nfile://" +
             folder.toPercentEncoding("/") +
             "/01%20scale.mid\r\n#EXTINF:6,02 chords\r\n#EXTVLCOPT:no-video\r\nfile://" +
             folder.toPercentEncoding("/") +
             "/02%20chords.mid\r\n#EXTINF:-1,caf\xc3\xa9\r\nfile://" +
             folder.toPercentEncoding("/") + "/caf%C3%A9.mid"},
    };
    // The same three tracks are expected from each list. The tracks are never created, so reading
    // a playlist must not depend on its entries existing.
    const QStringList intended = {music + QStringLiteral("/01 scale.mid"),
                                  music + QStringLiteral("/02 chords.mid"),
                                  music + QStringLiteral("/café.mid")};
    // The list lies in the music folder itself, so 01 scale.mid is found there directly and
    // ../music/ leads up and back into it.
    const QString list = dir.filePath(QStringLiteral("music/list.m3u"));
    for (const auto& c : lists) {
        writeBytes(list, c.bytes);
        const AdmittedPaths read = ReadPlaylistFile(list);
        QStringList cleaned;
        for (const QString& path : read.paths) {
            cleaned.append(QDir::cleanPath(path));
        }
        EXPECT_EQ(cleaned, intended) << c.player;
        EXPECT_TRUE(read.refused.isEmpty()) << c.player;
    }
}

// Runs the action and expects a PlaylistFileError whose message contains the path. An action that
// returns normally is recorded as a failure; an exception of another type passes through and fails
// the test in GoogleTest.
void ExpectFailureNaming(const std::function<void()>& action, const QString& path) {
    try {
        action();
        ADD_FAILURE() << "no error for " << path.toStdString();
    } catch (const PlaylistFileError& error) {
        EXPECT_NE(std::string(error.what()).find(path.toStdString()), std::string::npos)
            << error.what();
    }
}

TEST_F(PlaylistFiles, ReadErrorsNameTheFile) {
    const QString missing = dir.filePath(QStringLiteral("missing.m3u"));
    ExpectFailureNaming([&] { (void)ReadPlaylistFile(missing); }, missing);
    ExpectFailureNaming([&] { (void)ReadPlaylistFile(dir.path()); }, dir.path());
}

TEST_F(PlaylistFiles, WriteErrorsNameTheFile) {
    // A regular file in the place of a folder makes the save fail for root too, which a folder
    // without write permission would not. The same holds for /proc, where no file can be created.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    writeBytes(notAFolder, "x");
    const QString underAFile = notAFolder + QStringLiteral("/list.m3u");
    ExpectFailureNaming([&] { WritePlaylistFile(underAFile, {"a"}); }, underAFile);
    const QString underProc = QStringLiteral("/proc/list.m3u");
    ExpectFailureNaming([&] { WritePlaylistFile(underProc, {"a"}); }, underProc);
}

// A playlist whose permission says it must not change stays as it is, also for root.
TEST_F(PlaylistFiles, AReadOnlyFileIsNotReplaced) {
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    writeBytes(path, "/m/old.mid\r\n");
    // Root may write in spite of these bits, and a rename over the file asks only for permission
    // on the folder. The refusal therefore has to come from looking at the file's permissions, not
    // from a failed write.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    ExpectFailureNaming([&] { WritePlaylistFile(path, {QStringLiteral("/m/new.mid")}); }, path);
    EXPECT_EQ(contents(path), QByteArray("/m/old.mid\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.m3u"});
}

TEST_F(PlaylistFiles, APathWithALineBreakIsRefusedAndTheFileLeftAsItWas) {
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    const QByteArray old = "/m/old.mid\r\n";
    // Saved as it is, the first path would be read back as two entries, /m/two and lines.mid. A
    // lone CR and a break at the very end are tried as well, since parsing treats both as line
    // ends.
    for (const QString& broken :
         {QStringLiteral("/m/two\nlines.mid"), QStringLiteral("/m/two\rlines.mid"),
          QStringLiteral("/m/ends-with-a-break.mid\r\n")}) {
        writeBytes(path, old);
        try {
            // The good entry comes first, so a writer that noticed the break only on reaching it
            // must still not have touched the old file.
            WritePlaylistFile(path, {QStringLiteral("/m/fine.mid"), broken});
            ADD_FAILURE() << "saved " << broken.toStdString();
        } catch (const PlaylistLineBreakError& error) {
            // The exception hands back the offending entry unchanged, and its message names both
            // that entry and the playlist.
            EXPECT_EQ(error.entry(), broken);
            EXPECT_NE(std::string(error.what()).find(broken.toStdString()), std::string::npos);
            EXPECT_NE(std::string(error.what()).find(path.toStdString()), std::string::npos);
        }
        EXPECT_EQ(contents(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.m3u"});
    }
}

// Anything but a regular file of a playlist's size is refused, without blocking on a FIFO or
// reading a device that never ends.
TEST_F(PlaylistFiles, OnlyARegularFileWithinTheLimitIsRead) {
    const QString fifo = dir.filePath(QStringLiteral("fifo.m3u"));
    // Opening a FIFO for reading normally waits for a writer. None exists here, so a plain open
    // would hang the test and not fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = dir.filePath(QStringLiteral("sparse.m3u"));
    writeBytes(sparse, "/m/a.mid\r\n");
    // Extends the file to one byte past the limit without writing data, so it takes hardly any
    // disk space. It still starts with a valid entry, which leaves the size as the reason for the
    // refusal.
    ASSERT_EQ(::truncate(QFile::encodeName(sparse).constData(), kMaxPlaylistFileBytes + 1), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {dir.path(), "not a regular file"},
        {sparse, "larger than 64 MB"},
    };
    for (const auto& c : cases) {
        try {
            (void)ReadPlaylistFile(c.path);
            ADD_FAILURE() << "read " << c.path.toStdString();
        } catch (const PlaylistFileError& error) {
            // Checks the reason as well as the path, so that a refusal for some other cause does
            // not pass.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.path.toStdString()), std::string::npos);
        }
    }
}

using testing::FileSizeLimit;

TEST_F(PlaylistFiles, AFailedWriteLeavesTheOldFileWhole) {
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    const QByteArray old = "/m/old.mid\r\n";
    // Has to happen before the limit below exists, so that the old file is written whole.
    writeBytes(path, old);
    {
        // The block bounds the life of the limit, so the checks after it run without it. The path
        // of 4096 characters is far longer than the 16 allowed, which makes the save fail partway.
        FileSizeLimit full(16);
        ExpectFailureNaming([&] { WritePlaylistFile(path, {QString(4096, QLatin1Char('x'))}); },
                            path);
    }
    EXPECT_EQ(contents(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.m3u"})
        << "no half-written sibling is left behind";
}

} // namespace
} // namespace tunelet
