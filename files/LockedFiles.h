#pragma once

// Files made under a name of their own (a prefix, six random letters, a suffix) and held
// locked while in use, so that a clean-up of leftovers, by this program or another, can tell
// a file a crash left from one that is still being written or read.

#include "files/FileDescriptor.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tunelet {

struct LockedFile {
    FileDescriptor fd;
    std::string name; // as made: relative to the folder, or the whole path with AT_FDCWD
    int error = 0;    // why no file could be made, when fd is not valid
};

// A new file named prefix + six letters + suffix, relative to folderFd (or AT_FDCWD), opened
// with `access` (O_WRONLY or O_RDWR) exclusively and never through a link, and locked.
[[nodiscard]] LockedFile CreateLockedFile(int folderFd, const std::string& prefix,
                                          std::string_view suffix, int access, mode_t mode);

// Whether name is prefix + six of the letters CreateLockedFile uses + suffix.
bool IsLockedFileName(std::string_view name, std::string_view prefix, std::string_view suffix);

// Deletes each entry of the folder whose name `isCandidate` accepts that is a plain file of
// the user's own no one holds locked, and still the one at that name once the lock is taken.
void RemoveUnlockedFiles(int folderFd, const std::function<bool(std::string_view)>& isCandidate);

} // namespace tunelet
