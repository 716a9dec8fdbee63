// A replaced file is the old one with new contents: its permissions, owner and group stay.

#include "files/FileReplacement.h"

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tunelet {
namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A failed stat is recorded as a test failure and does not stop the test.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

class FileReplacementOwnership : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        std::ofstream(path_) << "old";
    }
    void TearDown() override { ::umask(oldMask_); }

    QTemporaryDir folder_;
    // Declared after folder_, which must already exist to give the path.
    const std::string path_ = folder_.filePath(QStringLiteral("tunelet.ini")).toStdString();
    // umask returns the mask it replaces, so one call sets 022 for the test and keeps the value
    // that TearDown restores. The mask belongs to the whole process.
    const mode_t oldMask_ = ::umask(022);
};

TEST_F(FileReplacementOwnership, KeepsThePermissionsWhateverTheUmask) {
    struct Case {
        mode_t mode;
        mode_t umask;
    };
    // The masks would spoil a mode left to file creation: 0660 under 077 would come out as 0600.
    // With the mask 0 nothing would be taken away, so 0600 must come from the old file.
    for (const Case& c : {Case{0604, 022}, Case{0600, 0}, Case{0660, 077}, Case{0640, 022}}) {
        ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
        ::umask(c.umask);
        // ReplaceFile returns something that is true on failure, so false means success.
        ASSERT_FALSE(ReplaceFile(path_, "new"));
        EXPECT_EQ(Contents(path_), "new");
        EXPECT_EQ(StatOf(path_).st_mode & 07777, c.mode) << std::oct << c.mode << " " << c.umask;
    }
}

// Root can give the file to anyone; another user only a group of their own.
TEST_F(FileReplacementOwnership, KeepsTheOwnerAndGroupWhereTheUserMayGiveThem) {
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (owner == 0) {
        // Root may give a file to numbers that belong to no account; these only have to differ
        // from root's own.
        owner = 4242;
        group = 4343;
    } else {
        // The first call only counts the groups, and the second fills the list and gives the
        // number really written.
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        groups.resize(
            static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
        // The user's own group would prove nothing, since a newly created file normally gets it
        // anyway.
        const auto other = std::find_if(groups.begin(), groups.end(),
                                        [](gid_t one) { return one != ::getegid(); });
        if (other == groups.end()) {
            GTEST_SKIP() << "the user is in no group but their own";
        }
        group = *other;
    }
    ASSERT_EQ(::chown(path_.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    ASSERT_FALSE(ReplaceFile(path_, "new"));
    const struct stat replaced = StatOf(path_);
    EXPECT_EQ(Contents(path_), "new");
    EXPECT_EQ(replaced.st_uid, owner);
    EXPECT_EQ(replaced.st_gid, group);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u) << "the change of owner clears no bit";
}

} // namespace
} // namespace tunelet
