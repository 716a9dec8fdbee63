// The clean-up of unlocked files holds no descriptor afterwards, whatever it was given.

#include "files/LockedFiles.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace tunelet {
namespace {

std::ptrdiff_t OpenDescriptors() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

TEST(LockedFilesDescriptors, TheCleanUpKeepsNoDescriptorOfAFolderOrOfWhatIsNoFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString();
    std::ofstream(path + "/left.tmp") << "a crash left this";
    const FileDescriptor folderFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor fileFd(::open((path + "/left.tmp").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(folderFd.valid() && fileFd.valid());
    const auto anyName = [](std::string_view name) { return name.ends_with(".tmp"); };

    const std::ptrdiff_t before = OpenDescriptors();
    // A file is no folder to list: the listing can't be made of the copy of its descriptor.
    for (int round = 0; round < 20; ++round) {
        RemoveUnlockedFiles(fileFd.get(), anyName);
    }
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(std::filesystem::exists(path + "/left.tmp"));

    RemoveUnlockedFiles(folderFd.get(), anyName);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(std::filesystem::exists(path + "/left.tmp")) << "the folder was cleaned";
}

} // namespace
} // namespace tunelet
