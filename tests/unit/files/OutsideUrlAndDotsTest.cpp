/*
 * Checks two steps on raw bytes: taking . and .. segments out of an absolute path, and reading a
 * file URL. They meet in the joining of paths and in the URL reader, whose answers come without
 * dot segments.
 */
#include "files/OutsidePath.h"

#include <gtest/gtest.h>
#include <optional>

namespace tunelet {
namespace {

TEST(OutsideUrlsAndDots, DotSegmentsGoAndEveryOtherByteStays) {
    // A .. at the root stays at the root, and one at the end leaves the slash: /a/b/.. gives /a/.
    // Names that only begin or end with dots are ordinary, an empty segment stays, and a relative
    // path is left whole.
    const struct {
        QByteArrayView path;
        QByteArrayView kept;
    } cases[] = {
        {"/home/u/My Music/../blupi/a.mid", "/home/u/blupi/a.mid"},
        {"/a/./b/./c.mid", "/a/b/c.mid"},
        {"/../../a.mid", "/a.mid"},
        {"/a/b/..", "/a/"},
        {"/a//b/...mid", "/a//b/...mid"},
        {"/a/..b/.c/b../x.", "/a/..b/.c/b../x."},
        {"/a/\xFF\n/../b", "/a/b"},
        {"/", "/"},
        {"relative/../a.mid", "relative/../a.mid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutDotSegments(c.path), c.kept) << c.path.data();
    }
    EXPECT_EQ(AbsolutePathBytes("../b/./a.mid", "/home/u/music/"), "/home/u/b/a.mid");
    EXPECT_EQ(AbsolutePathBytes("/x/../y.mid", "/home"), "/y.mid");
}

TEST(OutsideUrlsAndDots, FileUrlsAreReadAsRfc8089HasThem) {
    const struct {
        QByteArrayView url;
        std::optional<QByteArray> path;
    } cases[] = {
        {"file:///a/b.mid", "/a/b.mid"},
        {"FILE:///a/b.mid", "/a/b.mid"},
        {"file://localhost/a.mid", "/a.mid"},
        {"file://LocalHost/a.mid", "/a.mid"},
        {"file:/a/b.mid", "/a/b.mid"},
        {"file:/My%20Music/../blupi/a%FF.mid", "/blupi/a\xFF.mid"},
        {"file://elsewhere/a.mid", std::nullopt},
        {"file://localhostx/a.mid", std::nullopt},
        {"file://localhost", std::nullopt},
        {"file:a.mid", std::nullopt},
        {"http://localhost/a.mid", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalPathOfFileUrl(c.url), c.path) << c.url.data();
    }
    // The scheme matches in either case, but a slash must follow the colon.
    EXPECT_TRUE(IsFileUrl("File:/a.mid"));
    EXPECT_FALSE(IsFileUrl("file:a.mid"));
}

} // namespace
} // namespace tunelet
