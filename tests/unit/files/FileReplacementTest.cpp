/*
 * Runs ReplaceFile and RemoveReplacementLeftovers on a real temporary folder and looks at what is
 * on the disk afterwards. The fixture gives each of its tests a new folder, and the number of
 * entries in it shows whether a helper file stayed beside the target. Failures are checked for
 * their step, file and text, since the message built from them depends on which file failed.
 */
#include "files/FileReplacement.h"

#include "files/LockedFiles.h"
#include "files/RegularFile.h"
#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {
namespace {

using testing::Exists;
using testing::PermissionsOf;
using testing::ReadText;
using testing::TemporaryFolder;
using testing::WriteText;

class FileReplacement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    // Counts names, not what they lead to: the listing leaves out . and .., and a link counts as
    // one entry.
    int entries() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder / ""),
                                              std::filesystem::directory_iterator()));
    }

    TemporaryFolder folder;
    const std::string file = folder / "list.m3u";
};

TEST_F(FileReplacement, ANewFileGetsTheBytesAndTheUsualModeAndNothingIsLeftBeside) {
    // The umask belongs to the whole process, so it's fixed for the one call and put back before
    // an assertion can leave the test. With 022 a usual 0666 becomes the 0644 expected below.
    const mode_t umask = ::umask(022);
    // The length is given because the bytes hold a NUL: 3 + 1 + 3 = 7. Built from the bare
    // literal, the view would end after "one".
    const auto failure = ReplaceFile(file, std::string_view("one\0two", 7));
    ::umask(umask);
    ASSERT_FALSE(failure) << failure->problem;
    EXPECT_EQ(ReadText(file), std::string("one\0two", 7));
    EXPECT_EQ(PermissionsOf(file), 0644);
    EXPECT_EQ(entries(), 1);
}

TEST_F(FileReplacement, AReplacedFileKeepsItsPermissionsAndAnOwnLinkStaysALink) {
    // Longer than the three bytes that replace it, so a write over the old bytes without cutting
    // the file would leave a tail.
    WriteText(file, "old contents, longer than the new");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const std::string link = folder / "link.m3u";
    ASSERT_EQ(::symlink("list.m3u", link.c_str()), 0);

    ASSERT_FALSE(ReplaceFile(link, "new"));
    EXPECT_EQ(ReadText(file), "new");
    EXPECT_EQ(PermissionsOf(file), 0640);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(entries(), 2);
}

TEST_F(FileReplacement, WhatCanNotBeReplacedFailsAtCreationNamingTheFileAndIsLeftAsItWas) {
    const std::string missingFolder = folder / "gone/list.m3u";
    const std::string aFolder = folder / "folder";
    const std::string fifo = folder / "fifo";
    const std::string dangling = folder / "dangling";
    ASSERT_EQ(::mkdir(aFolder.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("nowhere", dangling.c_str()), 0);
    // The file blamed differs from the path given only for the dangling link, where it's the
    // link's missing target.
    const struct {
        std::string path;
        std::string failsAt;
        std::string problem;
    } cases[] = {
        {missingFolder, missingFolder, "No such file or directory"},
        {aFolder, aFolder, kNotRegularFileText},
        {fifo, fifo, kNotRegularFileText},
        // A link is followed to a file, never to where one would be made.
        {dangling, folder / "nowhere", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto failure = ReplaceFile(c.path, "bytes");
        ASSERT_TRUE(failure) << c.path;
        EXPECT_EQ(failure->step, FileWriteFailure::Step::Create) << c.path;
        EXPECT_EQ(failure->file, c.failsAt);
        EXPECT_EQ(failure->problem, c.problem) << c.path;
    }
    EXPECT_FALSE(Exists(folder / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_directory(aFolder));
    // The folder, the fifo and the link planted above; a helper file left by a failed attempt
    // would make it four.
    EXPECT_EQ(entries(), 3);
}

TEST(FileReplacementReason, NamesTheFileOnlyWhenItIsNotThePathItself) {
    const FileWriteFailure atThePath{FileWriteFailure::Step::Write, "/a/list.m3u", "Disk full"};
    const FileWriteFailure beside{FileWriteFailure::Step::Create, "/b/real.m3u", "Denied"};
    EXPECT_EQ(FailureReason("/a/list.m3u", atThePath), "Disk full");
    EXPECT_EQ(FailureReason("/a/list.m3u", beside), "/b/real.m3u: Denied");
}

TEST_F(FileReplacement, LeftoversOfKilledReplacementsGoButOneBeingWrittenAndOthersStay) {
    WriteText(file, "kept");
    // "Killed" fills the place of the six letters in a made name, so this looks like a replacement
    // cut short.
    const std::string killed = folder / "list.m3u.Killed.tmp";
    const std::string earlier = folder / "list.m3u.tmp";
    const std::string otherFiles = folder / "other.m3u.Killed.tmp";
    for (const std::string& path : {killed, earlier, otherFiles}) {
        WriteText(path, "half");
    }
    // Held to the end of the test, so its lock is still taken while the clean-up runs. Its name
    // has the same form as the killed one, and the lock alone tells them apart.
    const LockedFile writing = CreateLockedFile(AT_FDCWD, file + '.', ".tmp", O_WRONLY, 0600);
    ASSERT_TRUE(writing.fd.valid());

    RemoveReplacementLeftovers(file);
    EXPECT_FALSE(Exists(killed));
    EXPECT_FALSE(Exists(earlier));
    EXPECT_TRUE(Exists(otherFiles));
    EXPECT_TRUE(Exists(writing.name));
    EXPECT_EQ(ReadText(file), "kept");
}

} // namespace
} // namespace tunelet
