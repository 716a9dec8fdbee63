/*
 * Checks playlists at three levels: the conversion between bytes and entries, the conversion
 * between a path's bytes and QString, and reading and writing files on disk. The levels build on
 * each other, since a list survives a save only if line splitting and path decoding both reverse
 * exactly. The file tests work in a temporary folder of their own and look not only at the error
 * raised but also at what is left on disk.
 */
#include "playlist/PlaylistFile.h"

#include "core/PathBytes.h"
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

struct ParseCase {
    const char* name;
    QByteArray bytes;
    QStringList entries;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParsePlaylistTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePlaylistTest, GivesTheEntries) {
    EXPECT_EQ(ParsePlaylist(GetParam().bytes), GetParam().entries);
}

// A byte that isn't valid UTF-8 is kept as the lone surrogate 0xDC00 plus the byte, so E9 becomes
// U+DCE9. Valid UTF-8 never decodes to a lone surrogate, so the two can't be confused.
const QString kEscapedE9 = QString(QChar(char16_t(0xDCE9)));

// CR, LF and CR LF each end one line, and CR LF counts once: "a\r\r\nb" is a, an empty entry, b.
// An end after the last entry adds no further entry. The rows with a NUL pass a length, because
// QByteArray would otherwise stop at the NUL itself and the parser would never see it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParsePlaylistTest,
    ::testing::Values(ParseCase{"empty", QByteArray(), {}},
                      ParseCase{"crlf", "/m/a.mid\r\n/m/b.mid\r\n", {"/m/a.mid", "/m/b.mid"}},
                      ParseCase{"lf", "/m/a.mid\n/m/b.mid\n", {"/m/a.mid", "/m/b.mid"}},
                      ParseCase{"cr", "/m/a.mid\r/m/b.mid\r", {"/m/a.mid", "/m/b.mid"}},
                      ParseCase{"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                      ParseCase{"empty line, last without end",
                                "/m/a.mid\r\n\r\n/m/b.mid",
                                {"/m/a.mid", "", "/m/b.mid"}},
                      ParseCase{"only a line end", "\r\n", {""}},
                      ParseCase{"lf then cr is two ends", "\n\r", {"", ""}},
                      ParseCase{"cr then crlf", "a\r\r\nb", {"a", "", "b"}},
                      ParseCase{"header and info lines are paths",
                                "#EXTM3U\r\n#EXTINF:12,Song\r\n/m/a.mid\r\n",
                                {"#EXTM3U", "#EXTINF:12,Song", "/m/a.mid"}},
                      ParseCase{"nothing trimmed or resolved",
                                "  ../a.mid \t\r\nmusic/song.mid\r\nC:song.mid",
                                {"  ../a.mid \t", "music/song.mid", "C:song.mid"}},
                      ParseCase{"nul ends the text", QByteArray("a\r\nb\0c\r\nd", 10), {"a", "b"}},
                      ParseCase{"nul first", QByteArray("\0a\r\n", 4), {}},
                      ParseCase{
                          "utf-8", "/музыка/песня.mid\r\n", {QStringLiteral("/музыка/песня.mid")}},
                      ParseCase{"non-utf-8 byte",
                                "/m/caf\xe9.mid\r\n",
                                {QStringLiteral("/m/caf") + kEscapedE9 + QStringLiteral(".mid")}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a name, so "lf then cr is two
        // ends" becomes lf_then_cr_is_two_ends. Case names must still differ after this.
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast matters because isalnum() is undefined for negative char values.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// The line is 1,048,576 characters long, so splitting it at some fixed buffer size would give more
// than two entries.
TEST(ParsePlaylist, TakesAOneMegabyteLineWhole) {
    const QByteArray line(1 << 20, 'x');
    const QStringList entries = ParsePlaylist(line + "\r\n/m/b.mid");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].size(), 1 << 20);
    EXPECT_EQ(entries[1], QStringLiteral("/m/b.mid"));
}

TEST(SerializePlaylist, WritesEachPathAndCrLfOnly) {
    EXPECT_EQ(SerializePlaylist({}), QByteArray());
    EXPECT_EQ(SerializePlaylist({"/m/a.mid", "", "b.mid"}),
              QByteArray("/m/a.mid\r\n\r\nb.mid\r\n"));
}

// The empty list and the list of one empty entry must stay apart: the first is written as no
// bytes, the second as a single CR LF.
TEST(SerializePlaylist, ParsesBackToTheSameList) {
    const QStringList lists[] = {
        {},
        {""},
        {"", ""},
        {"/m/a.mid", "#EXTM3U", " spaced ", QStringLiteral("/музыка/песня.mid")},
        ParsePlaylist("/m/caf\xe9\xff.mid\r\n"),
    };
    for (const QStringList& list : lists) {
        EXPECT_EQ(ParsePlaylist(SerializePlaylist(list)), list);
    }
}

// Any bytes of a file name come back exact, valid UTF-8 or not.
TEST(PathBytes, RoundTripExactly) {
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
    // The encoded surrogates are the subtle case: joined into a pair they would stand for U+10000
    // and come back as the four bytes F0 90 80 80 instead of the original six.
    for (const QByteArray& name : names) {
        EXPECT_EQ(EncodePathBytes(DecodePathBytes(name)), name) << name.toHex().toStdString();
    }
}

TEST(PathBytes, DecodesValidUtf8AsUsual) {
    const QByteArray name = "/музыка/\xf0\x9f\x8e\xb5.mid";
    EXPECT_EQ(DecodePathBytes(name), QString::fromUtf8(name));
    EXPECT_EQ(EncodePathBytes(QString::fromUtf8(name)), name);
}

class PlaylistFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray contents(const QString& path) {
        QFile file(path);
        // Not a fatal assertion, because those can't be used in a function that returns a value.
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
    // The old content is 28 bytes and the new one 23, so writing over it without cutting the file
    // would leave a tail.
    writeBytes(path, "an old and longer playlist\r\n");
    const QStringList paths = ParsePlaylist("/m/a.mid\r\n/m/caf\xe9.mid\r\n");
    WritePlaylistFile(path, paths);
    EXPECT_EQ(contents(path), QByteArray("/m/a.mid\r\n/m/caf\xe9.mid\r\n"));
    EXPECT_EQ(ReadPlaylistFile(path), paths);
    // Shows that no helper file remains beside the playlist after a successful write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.m3u"});
}

TEST_F(PlaylistFiles, AnEmptyListIsAnEmptyFile) {
    const QString path = dir.filePath(QStringLiteral("empty.m3u"));
    WritePlaylistFile(path, {});
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(ReadPlaylistFile(path), QStringList());
}

// Passes only if the action throws PlaylistFileError with the path in its text. An exception of
// another type isn't caught here and fails the test through GoogleTest.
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
    ExpectFailureNaming([&] { ReadPlaylistFile(missing); }, missing);
    ExpectFailureNaming([&] { ReadPlaylistFile(dir.path()); }, dir.path());
}

TEST_F(PlaylistFiles, WriteErrorsNameTheFile) {
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    writeBytes(notAFolder, "x");
    // The parent is a regular file, so the path can't be created whatever the user's rights; /proc
    // below refuses new files even to root.
    const QString underAFile = notAFolder + QStringLiteral("/list.m3u");
    ExpectFailureNaming([&] { WritePlaylistFile(underAFile, {"a"}); }, underAFile);
    const QString underProc = QStringLiteral("/proc/list.m3u");
    ExpectFailureNaming([&] { WritePlaylistFile(underProc, {"a"}); }, underProc);
}

TEST_F(PlaylistFiles, APathWithALineBreakIsRefusedAndTheFileLeftAsItWas) {
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    const QByteArray old = "/m/old.mid\r\n";
    // A line break inside a path would read back as two entries, or for the last case as a path
    // without its ending, so such a list can't be saved faithfully.
    for (const QString& broken :
         {QStringLiteral("/m/two\nlines.mid"), QStringLiteral("/m/two\rlines.mid"),
          QStringLiteral("/m/ends-with-a-break.mid\r\n")}) {
        writeBytes(path, old);
        try {
            // The good entry comes first, so a writer that noticed the bad one only while writing
            // over the old file would already have damaged it.
            WritePlaylistFile(path, {QStringLiteral("/m/fine.mid"), broken});
            ADD_FAILURE() << "saved " << broken.toStdString();
        } catch (const PlaylistLineBreakError& error) {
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
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = dir.filePath(QStringLiteral("sparse.m3u"));
    writeBytes(sparse, "/m/a.mid\r\n");
    // One byte over the limit. The file begins with a valid entry, so only its size can be the
    // ground for refusal.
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
            ReadPlaylistFile(c.path);
            ADD_FAILURE() << "read " << c.path.toStdString();
        } catch (const PlaylistFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.path.toStdString()), std::string::npos);
        }
    }
}

using testing::FileSizeLimit;

TEST_F(PlaylistFiles, AFailedWriteLeavesTheOldFileWhole) {
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    const QByteArray old = "/m/old.mid\r\n";
    writeBytes(path, old);
    {
        // The single entry is 4096 characters, far above the limit of 16 bytes, so the write must
        // fail. The limit object lives only in this block, apart from the checks that follow.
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
