/*
 * Checks the making of files that are locked from the start under a name of their own, and the
 * clean-up that deletes those no one holds. The lock is what tells a file in use from a leftover:
 * it goes with the descriptor, also when a program dies. The fixture makes its files with the same
 * prefix and suffix that the clean-up is told to look for, so a held file survives by its lock and
 * not by its name. The last test runs both sides at once.
 */
#include "files/LockedFiles.h"

#include "tests/support/TemporaryFolder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tunelet {
namespace {

using testing::Exists;
using testing::TemporaryFolder;
using testing::WriteText;

constexpr char kPrefix[] = "song.mid.";
constexpr char kSuffix[] = ".tmp";

// Binds the name check to the prefix and suffix that create() uses, in the form
// RemoveUnlockedFiles takes: a question asked of a bare name.
bool IsCandidate(std::string_view name) {
    return IsLockedFileName(name, kPrefix, kSuffix);
}

// Whether another open of the file could take its lock now, as a clean-up would.
bool LockIsFree(const std::string& path) {
    // A flock belongs to the open file, not to the process, so a second open in this same program
    // meets the first one's lock. LOCK_NB answers at once instead of waiting, and a lock won here
    // goes when the descriptor closes on return.
    const FileDescriptor other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return other.valid() && ::flock(other.get(), LOCK_EX | LOCK_NB) == 0;
}

class LockedFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    LockedFile create() { return CreateLockedFile(folder.fd(), kPrefix, kSuffix, O_RDWR, 0600); }

    TemporaryFolder folder;
};

TEST_F(LockedFiles, ANewFileHasANameOfItsOwnTheModeAskedAndIsHeldLocked) {
    const LockedFile first = create();
    // Made while the first is still held, so the two names have to differ.
    const LockedFile second = create();
    ASSERT_TRUE(first.fd.valid()) << first.error;
    ASSERT_TRUE(second.fd.valid()) << second.error;
    EXPECT_NE(first.name, second.name);
    EXPECT_TRUE(IsCandidate(first.name)) << first.name;

    const std::string path = folder / first.name;
    EXPECT_EQ(testing::PermissionsOf(path), 0600);
    EXPECT_FALSE(LockIsFree(path));
    ASSERT_EQ(::write(first.fd.get(), "x", 1), 1);
}

TEST_F(LockedFiles, ANameThatCanBeMadeNowhereAnswersWhyAndNoDescriptor) {
    const LockedFile inMissing =
        CreateLockedFile(AT_FDCWD, folder / "missing/song.", kSuffix, O_WRONLY, 0600);
    EXPECT_FALSE(inMissing.fd.valid());
    EXPECT_EQ(inMissing.error, ENOENT);

    // A plain file in the place of a folder gives another error than a missing one: ENOTDIR, not
    // ENOENT.
    WriteText(folder / "plain", "");
    const LockedFile inAFile =
        CreateLockedFile(AT_FDCWD, folder / "plain/song.", kSuffix, O_WRONLY, 0600);
    EXPECT_FALSE(inAFile.fd.valid());
    EXPECT_EQ(inAFile.error, ENOTDIR);
}

TEST(LockedFileNames, OnlyThePrefixSixOfTheLettersAndTheSuffixMatch) {
    // "aZ09xY" is the sample for the six letters: both cases and digits count, and each other row
    // breaks one part of the form.
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"song.mid.aZ09xY.tmp", true},
        {"song.mid.aZ09x.tmp", false},   // five letters
        {"song.mid.aZ09xYz.tmp", false}, // seven
        {"song.mid.aZ-9xY.tmp", false},  // a letter the names never hold
        {"song.mid.aZ.9xY.tmp", false},
        {"other.mi.aZ09xY.tmp", false},
        {"song.mid.aZ09xY.tmq", false},
        {"song.mid.tmp", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLockedFileName(c.name, kPrefix, kSuffix), c.matches) << c.name;
    }
}

TEST_F(LockedFiles, ACleanUpDeletesOnlyUnlockedPlainFilesOfTheNamesItIsGiven) {
    const LockedFile held = create();
    ASSERT_TRUE(held.fd.valid());
    // "LEFTov" has six letters, so this name is a candidate, while the .bak beside it fails by its
    // suffix alone.
    const std::string left = "song.mid.LEFTov.tmp";
    const std::string otherName = "song.mid.LEFTov.bak";
    WriteText(folder / left, "a crash left this");
    WriteText(folder / otherName, "not a leftover");
    WriteText(folder / "target", "the user's");
    // LINKed, FIFO00 and FOLDER are six letters too: these three pass the name check, so only
    // their kind can keep them.
    ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "song.mid.LINKed.tmp").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder / "song.mid.FIFO00.tmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder / "song.mid.FOLDER.tmp").c_str(), 0700), 0);

    RemoveUnlockedFiles(folder.fd(), IsCandidate);

    EXPECT_FALSE(Exists(folder / left));
    EXPECT_TRUE(Exists(folder / held.name));
    EXPECT_TRUE(Exists(folder / otherName));
    // A link is taken away, never followed, and neither is what it leads to.
    EXPECT_TRUE(Exists(folder / "song.mid.LINKed.tmp"));
    EXPECT_EQ(testing::ReadText(folder / "target"), "the user's");
    EXPECT_TRUE(Exists(folder / "song.mid.FIFO00.tmp"));
    EXPECT_TRUE(Exists(folder / "song.mid.FOLDER.tmp"));
}

// Copies of a descriptor share one reading place in the folder. A pass that didn't start from the
// beginning would find the first file and miss the second, which is why two rounds are needed.
TEST_F(LockedFiles, EachCleanUpOnOneFolderDescriptorReadsTheWholeFolder) {
    for (const char* left : {"song.mid.FIRST0.tmp", "song.mid.SECOND.tmp"}) {
        WriteText(folder / left, "");
        RemoveUnlockedFiles(folder.fd(), IsCandidate);
        EXPECT_FALSE(Exists(folder / left)) << left;
    }
}

TEST_F(LockedFiles, ACleanUpLeavesAnotherUsersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const std::string theirs = folder / "song.mid.THEIRS.tmp";
    WriteText(theirs, "");
    // The name matches and nobody holds a lock, so the owner is the only thing left that can spare
    // the file.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    RemoveUnlockedFiles(folder.fd(), IsCandidate);
    EXPECT_TRUE(Exists(theirs));
}

// Each file made is held through a whole pass of a clean-up that runs all the while, and then
// must still be at its name: a clean-up that took one between its creation and its lock, or
// deleted one held, shows here.
TEST_F(LockedFiles, ACleanUpRunningAllTheWhileNeverDeletesAFileBeingMade) {
    constexpr int kFiles = 3000;
    std::atomic<bool> making = true;
    std::atomic<int> passes = 0;
    std::thread cleanUp([&] {
        while (making) {
            RemoveUnlockedFiles(folder.fd(), IsCandidate);
            ++passes;
        }
    });
    int lost = 0;
    for (int i = 0; i < kFiles && lost == 0; ++i) {
        const LockedFile file = create();
        ASSERT_TRUE(file.fd.valid()) << file.error;
        // A pass already under way may have listed the folder before the file was there, so its
        // end proves nothing. With seen = 7, pass 8 may be that one, but pass 9 began after the
        // file was made.
        for (const int seen = passes; passes < seen + 2;) {
            std::this_thread::yield();
        }
        // The open descriptor still answers after a deletion, with a link count of 0. Comparing
        // inodes also catches another file standing at the same name.
        struct stat held {};
        struct stat named {};
        ASSERT_EQ(::fstat(file.fd.get(), &held), 0);
        const bool atItsName =
            ::fstatat(folder.fd(), file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == held.st_ino;
        lost += held.st_nlink == 0 || !atItsName ? 1 : 0;
        // Every other file is let go unremoved, as a crash leaves one, for the clean-up to take.
        if (i % 2 == 0) {
            ::unlinkat(folder.fd(), file.name.c_str(), 0);
        }
    }
    // The thread has to be over before the last pass below, so that this pass alone answers for
    // what is left. The last round, i = 2999, is odd and leaves its file behind.
    making = false;
    cleanUp.join();
    EXPECT_EQ(lost, 0) << "a clean-up deleted a file that was held locked";
    RemoveUnlockedFiles(folder.fd(), IsCandidate);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "")) << "the leftovers are not all gone";
}

} // namespace
} // namespace tunelet
