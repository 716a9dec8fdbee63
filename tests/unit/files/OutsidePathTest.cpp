/*
 * Checks what happens to paths and URLs handed in from outside before they are used. Admission
 * splits a list into paths to use and refused ones with a reason, a relative path is joined to a
 * folder, and a file URL gives a local path or nothing. Most of it works on bytes, because a file
 * name on Linux need not be valid UTF-8.
 */
#include "files/OutsidePath.h"

#include "files/PathBytes.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace tunelet {
namespace {

TEST(OutsidePath, ANulOrALineBreakKeepsAPathOutAndTheRestComeInTheirOrder) {
    const QString nul = QStringLiteral("/music/a") + QChar(u'\0') + QStringLiteral("b.mid");
    const QStringList given = {QStringLiteral("/music/one.mid"), nul,
                               QStringLiteral("/music/two\n.mid"), QStringLiteral("rel.mid"),
                               QStringLiteral("/music/three\r.mid")};
    // The relative path is admitted as it stands; only the characters in a name count here, not
    // where it leads. A refused name is shown with its NUL or break written as an escape, so it
    // fits on one line.
    const AdmittedPaths admitted = AdmitPaths(given);
    EXPECT_EQ(admitted.paths,
              (QStringList{QStringLiteral("/music/one.mid"), QStringLiteral("rel.mid")}));
    ASSERT_EQ(admitted.refused.size(), 3);
    EXPECT_EQ(admitted.refused[0].shown, QStringLiteral("/music/a\\0b.mid"));
    EXPECT_EQ(admitted.refused[0].reason, QStringLiteral("The name holds a NUL byte."));
    EXPECT_EQ(admitted.refused[1].shown, QStringLiteral("/music/two\\n.mid"));
    EXPECT_EQ(admitted.refused[1].reason, QStringLiteral("The name holds a line break."));
    EXPECT_EQ(admitted.refused[2].shown, QStringLiteral("/music/three\\r.mid"));
    EXPECT_TRUE(PathRefusalReason(QStringLiteral("/music/a\\nb.mid")).isEmpty())
        << "a backslash and an n are two plain characters";
}

// Only the . and .. segments go (OutsideUrlAndDotsTest.cpp tells them); every other byte stays.
TEST(OutsidePath, ARelativePathIsTakenFromTheFolderWithItsBytes) {
    // The folder's own final slash isn't doubled, and an absolute path ignores the folder. The
    // third row joins to /home/u/../b/./song.mid, where .. takes away u and leaves
    // /home/b/song.mid.
    const struct {
        QByteArray path;
        QByteArray folder;
        QByteArray absolute;
    } cases[] = {
        {"song.mid", "/home/u", "/home/u/song.mid"},
        {"song.mid", "/home/u/", "/home/u/song.mid"},
        {"../b/./song.mid", "/home/u", "/home/b/song.mid"},
        {"/abs/song.mid", "/home/u", "/abs/song.mid"},
        {"song.mid", "/", "/song.mid"},
        {"song.mid", "", "song.mid"}, // no working folder to take it from
        {"caf\xe9.mid", "/m\xff", "/m\xff/caf\xe9.mid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsolutePathBytes(c.path, c.folder), c.absolute) << c.path.constData();
    }
    // The same through the text form, a name that is no UTF-8 coming back byte for byte.
    EXPECT_EQ(EncodePathBytes(AbsolutePath(DecodePathBytes("caf\xe9.mid"), "/m")),
              QByteArray("/m/caf\xe9.mid"));
}

TEST(OutsidePath, TheWorkingFolderIsNamedWhileItExistsOnly) {
    // The working folder belongs to the whole process, so it's kept here and restored at the end
    // for the tests that follow.
    const QByteArray before = WorkingFolderBytes();
    ASSERT_FALSE(before.isEmpty());
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QByteArray path = EncodePathBytes(folder.path());
        ASSERT_EQ(::chdir(path.constData()), 0);
        EXPECT_EQ(WorkingFolderBytes(), path);
        ASSERT_TRUE(folder.remove());
        // The process still stands in the deleted folder, but the system has no path for it any
        // more, and the answer is empty.
        EXPECT_TRUE(WorkingFolderBytes().isEmpty());
    }
    ASSERT_EQ(::chdir(before.constData()), 0);
}

TEST(OutsidePath, OnlyALocalFileUrlGivesAPathWithItsEscapesAsBytes) {
    // An escape becomes one byte whatever it stands for: %E9 gives a byte that is no UTF-8, and
    // %2F gives a real slash. The %00 row needs its length, 8, or the expected path would end at
    // the NUL.
    const struct {
        const char* url;
        std::optional<QByteArray> path;
    } cases[] = {
        {"file:///music/ode%20to%20joy.mid", "/music/ode to joy.mid"},
        {"FILE:///music/a.mid", "/music/a.mid"},
        {"file://localhost/music/a.mid", "/music/a.mid"},
        {"file:///music/caf%E9%2Fx.mid", "/music/caf\xe9/x.mid"},
        {"file:///a%00b.mid", QByteArray("/a\0b.mid", 8)}, // for the admission to refuse
        {"file://otherhost/music/a.mid", std::nullopt},
        {"file://localhostx/music/a.mid", std::nullopt},
        {"file://localhost", std::nullopt},
        {"file:music/a.mid", std::nullopt},
        {"file://", std::nullopt},
        {"http://host/a.mid", std::nullopt},
        {"/music/a.mid", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalPathOfFileUrl(c.url), c.path) << c.url;
    }
}

} // namespace
} // namespace tunelet
