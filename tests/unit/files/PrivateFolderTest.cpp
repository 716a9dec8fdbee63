/*
 * Checks that OpenPrivateFolder answers a descriptor only for a real folder of the current user
 * that is closed to others. MakeOrTighten may create the folder or take rights away to get there,
 * while CheckOnly refuses and leaves the disk as it was. The tests read modes by name after each
 * call to see which of the two happened.
 */
#include "files/PrivateFolder.h"

#include "files/PathBytes.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {
namespace {

// A link answers for itself, not for its target. Zero can only mean that nothing is there, since
// the mode of a real entry also holds its kind.
mode_t ModeOf(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? info.st_mode : 0;
}

class PrivateFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(top.isValid()); }

    QByteArray at(const char* name) const { return EncodePathBytes(top.path()) + '/' + name; }

    // The mode is set by chmod because mkdir would cut it by the umask; under 077 a wanted 0755
    // would come out as 0700.
    QByteArray folderWithMode(const char* name, mode_t mode) const {
        const QByteArray path = at(name);
        EXPECT_EQ(::mkdir(path.constData(), 0700), 0);
        EXPECT_EQ(::chmod(path.constData(), mode), 0);
        return path;
    }

    QTemporaryDir top;
};

TEST_F(PrivateFolder, OurOwnIsMadeWhenMissingAndClosedToOthersWhenOpen) {
    const QByteArray missing = at("made");
    const FileDescriptor made = OpenPrivateFolder(missing, PrivateFolderUse::MakeOrTighten);
    ASSERT_TRUE(made.valid());
    EXPECT_EQ(ModeOf(missing) & 07777, 0700);

    const QByteArray open = folderWithMode("open", 0755);
    const FileDescriptor tightened = OpenPrivateFolder(open, PrivateFolderUse::MakeOrTighten);
    ASSERT_TRUE(tightened.valid());
    EXPECT_EQ(ModeOf(open) & 07777, 0700);
    // The descriptor is the folder's own, whatever its name leads to later.
    struct stat byDescriptor {};
    struct stat byName {};
    ASSERT_EQ(::fstat(tightened.get(), &byDescriptor), 0);
    ASSERT_EQ(::stat(open.constData(), &byName), 0);
    EXPECT_EQ(byDescriptor.st_ino, byName.st_ino);
}

TEST_F(PrivateFolder, SomeoneElsesIsUsedOnlyWhenPrivateAndNeverChanged) {
    EXPECT_TRUE(
        OpenPrivateFolder(folderWithMode("private", 0700), PrivateFolderUse::CheckOnly).valid());
    // Group access alone, without any for others, is enough to refuse it.
    const QByteArray groupReadable = folderWithMode("group", 0750);
    EXPECT_FALSE(OpenPrivateFolder(groupReadable, PrivateFolderUse::CheckOnly).valid());
    EXPECT_EQ(ModeOf(groupReadable) & 07777, 0750);
    const QByteArray missing = at("missing");
    EXPECT_FALSE(OpenPrivateFolder(missing, PrivateFolderUse::CheckOnly).valid());
    EXPECT_EQ(ModeOf(missing), 0u) << "a folder only checked is never made";
}

TEST_F(PrivateFolder, ALinkAFileAndAnotherUsersFolderAreNeverTaken) {
    const QByteArray target = folderWithMode("target", 0700);
    const QByteArray link = at("link");
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
    const QByteArray file = at("file");
    // A failed open gives -1, on which close fails too, so one assertion covers both calls.
    ASSERT_EQ(::close(::open(file.constData(), O_WRONLY | O_CREAT, 0600)), 0);
    // Its parent is missing as well, and even MakeOrTighten doesn't make a whole chain of folders.
    const QByteArray inMissing = at("missing/inner");
    for (const PrivateFolderUse use :
         {PrivateFolderUse::CheckOnly, PrivateFolderUse::MakeOrTighten}) {
        for (const QByteArray& path : {link, file, inMissing}) {
            EXPECT_FALSE(OpenPrivateFolder(path, use).valid()) << path.constData();
        }
    }
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));

    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    // Open to others on purpose: MakeOrTighten would have something to tighten, and root is able
    // to do it, so only the check of the owner keeps the mode at 0755.
    const QByteArray theirs = folderWithMode("theirs", 0755);
    ASSERT_EQ(::chown(theirs.constData(), 65534, 65534), 0);
    for (const PrivateFolderUse use :
         {PrivateFolderUse::CheckOnly, PrivateFolderUse::MakeOrTighten}) {
        EXPECT_FALSE(OpenPrivateFolder(theirs, use).valid());
    }
    EXPECT_EQ(ModeOf(theirs) & 07777, 0755) << "another user's folder was changed";
}

} // namespace
} // namespace tunelet
