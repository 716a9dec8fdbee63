/*
 * Checks which local paths come out of a dropped text/uri-list, and which paths count as playlists
 * by their ending. Each table row is wrapped in a QMimeData, as a drop would deliver it, and the
 * extracted paths are compared with expected bytes. Those bytes go through DecodePathBytes first,
 * since a path is held as a QString even where it is not valid UTF-8.
 */
#include "playlist/DroppedFiles.h"

#include "files/PathBytes.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

QStringList PathsIn(const QByteArray& uriList) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    return DroppedFilePaths(data);
}

struct UriListCase {
    const char* what;
    QByteArray list;
    QList<QByteArray> paths; // as bytes
};

class DroppedFilePathsTest : public ::testing::TestWithParam<UriListCase> {};

// Order counts: the lists are compared element by element, so b.mid before a.mid has to stay that
// way.
TEST_P(DroppedFilePathsTest, NamesTheLocalFilesWithTheirExactBytes) {
    QStringList expected;
    for (const QByteArray& path : GetParam().paths) {
        expected.append(DecodePathBytes(path));
    }
    EXPECT_EQ(PathsIn(GetParam().list), expected) << GetParam().what;
}

// Escapes are undone to raw bytes: %FF becomes a byte that is not UTF-8 and %0A a real line break
// inside the name, which does not split the entry. Dot segments are resolved, so /c/../d.mid gives
// /d.mid. The generated names Case0, Case1 and so on are needed because test names cannot hold the
// blanks and commas of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Lists, DroppedFilePathsTest,
    ::testing::Values(
        UriListCase{
            "CR LF lines, in order", "file:///b.mid\r\nfile:///a.mid\r\n", {"/b.mid", "/a.mid"}},
        UriListCase{
            "LF only, no final line end", "file:///a.mid\nfile:///b.mid", {"/a.mid", "/b.mid"}},
        UriListCase{"escapes stand for bytes, UTF-8 or not",
                    "file:///%D0%B4%D0%B2%D0%B0%20x.mid\r\nfile:///bad%FF%0A.mid\r\n",
                    {"/\xD0\xB4\xD0\xB2\xD0\xB0 x.mid", "/bad\xFF\n.mid"}},
        UriListCase{"localhost in any case is this machine; one slash is a path",
                    "file://localhost/a.mid\r\nfile://LOCALHOST/b.mid\r\nfile:/c/../d.mid\r\n",
                    {"/a.mid", "/b.mid", "/d.mid"}},
        UriListCase{"comments, other schemes and other hosts are left out",
                    "# a comment\r\nhttps://example.org/a.mid\r\nfile://elsewhere/b.mid\r\n"
                    "smb://host/c.mid\r\n\r\nfile:///d.mid\r\n",
                    {"/d.mid"}},
        UriListCase{"no list at all", "", {}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DroppedFiles, PlaylistFilesAreKnownByTheirEndingInAnyCase) {
    EXPECT_TRUE(IsPlaylistPath(QStringLiteral("/a/list.m3u")));
    EXPECT_TRUE(IsPlaylistPath(QStringLiteral("/a/LIST.M3U")));
    EXPECT_TRUE(IsPlaylistPath(QStringLiteral("/a/list.m3u8")));
    EXPECT_TRUE(IsPlaylistPath(QStringLiteral("/a/LIST.M3U8")));
    EXPECT_FALSE(IsPlaylistPath(QStringLiteral("/a/song.mid")));
    // Here m3u is the whole name with no dot before it, so it is not an ending.
    EXPECT_FALSE(IsPlaylistPath(QStringLiteral("/a/m3u")));
}

} // namespace
} // namespace tunelet
