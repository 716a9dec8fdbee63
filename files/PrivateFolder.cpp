/*
 * Makes the folder if asked, opens it, then has IsPrivate judge the open descriptor; a folder that
 * fails is closed and an invalid descriptor is returned.
 */
#include "files/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

bool IsPrivate(int fd, PrivateFolderUse use) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    if (use == PrivateFolderUse::CheckOnly) {
        return (info.st_mode & 077) == 0;
    }
    // The umask can cut mkdir's mode and an existing folder keeps its own, so the exact mode is
    // set here.
    return (info.st_mode & 0777) == kPrivateFolderMode || ::fchmod(fd, kPrivateFolderMode) == 0;
}

} // namespace

FileDescriptor OpenPrivateFolder(const QByteArray& folder, PrivateFolderUse use) {
    if (use == PrivateFolderUse::MakeOrTighten &&
        ::mkdir(folder.constData(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        return {};
    }
    FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.valid() && !IsPrivate(fd.get(), use)) {
        fd.reset();
    }
    return fd;
}

} // namespace tunelet
