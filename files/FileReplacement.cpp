#include "files/FileReplacement.h"

#include "files/FileDescriptor.h"
#include "files/LockedFiles.h"
#include "files/OwnLinks.h"
#include "files/RegularFile.h"
#include "files/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tunelet {

namespace {

using Step = FileWriteFailure::Step;

constexpr std::string_view kTemporarySuffix = ".tmp";

FileWriteFailure Failed(Step step, const std::string& file, int error) {
    return {step, file, std::generic_category().message(error)};
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 0 when the user may write the file, else why not. The system lets root write anything, so
// for root, as for the right to run a file, at least one of the file's write bits must be set.
int WriteRight(const std::string& file, const struct stat& info) {
    if ((info.st_mode & 0222) == 0) {
        return EACCES;
    }
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A new file of a name of its own beside target, locked.
LockedFile CreateTemporaryBeside(const std::string& target) {
    return CreateLockedFile(AT_FDCWD, target + '.', kTemporarySuffix, O_WRONLY, 0666);
}

bool NoRightToCreate(int error) {
    return error == EACCES || error == EPERM;
}

// Durability is all a folder's sync adds once the rename is done, so a folder that can't be
// synced (some file systems refuse) is no failure.
void SyncFolder(const std::string& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

// The new file takes the old one's owner and group where the user may give them (root any,
// another user a group of theirs; elsewhere it becomes the user's), then its permissions, which
// a change of owner can clear set-id bits of. 0, or why the permissions could not be kept: a
// file written with other permissions than the old one's could be open to others.
int KeepOwnerAndPermissions(int fd, const struct stat& old) {
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed: the old group may still be one of the user's.
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), old.st_gid));
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// The lock is held until the rename is done, so no clean-up can take the file before it.
std::optional<FileWriteFailure> Commit(LockedFile& temporary, const std::string& target,
                                       std::string_view bytes, const struct stat* old) {
    std::optional<FileWriteFailure> failure;
    if (const int error = old != nullptr ? KeepOwnerAndPermissions(temporary.fd.get(), *old) : 0) {
        failure = Failed(Step::Write, temporary.name, error);
    } else if (!WriteAll(temporary.fd.get(), bytes.data(), bytes.size()) ||
               ::fsync(temporary.fd.get()) != 0) {
        failure = Failed(Step::Write, temporary.name, errno);
    } else if (::rename(temporary.name.c_str(), target.c_str()) != 0) {
        failure = Failed(Step::Write, target, errno);
    }
    if (failure) {
        ::unlink(temporary.name.c_str());
        return failure;
    }
    SyncFolder(FolderOf(target));
    return std::nullopt;
}

// Space for the new contents is reserved first, so that a full disk fails before a byte of
// the old contents is overwritten.
std::optional<FileWriteFailure> WriteInPlace(const std::string& target, std::string_view bytes) {
    const FileDescriptor fd(
        ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        return Failed(Step::Create, target, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return FileWriteFailure{Step::Create, target, kNotRegularFileText};
    }
    const auto size = static_cast<off_t>(bytes.size());
    if (const int error = size > 0 ? ::posix_fallocate(fd.get(), 0, size) : 0) {
        return Failed(Step::Write, target, error);
    }
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || ::ftruncate(fd.get(), size) != 0 ||
        ::fsync(fd.get()) != 0) {
        return Failed(Step::Write, target, errno);
    }
    return std::nullopt;
}

bool IsLeftoverName(std::string_view name, const std::string& base) {
    return IsLockedFileName(name, base + '.', kTemporarySuffix) ||
           (name.starts_with(base) && name.substr(base.size()) == kTemporarySuffix);
}

} // namespace

std::optional<FileWriteFailure> ReplaceFile(const std::string& path, std::string_view bytes) {
    const FollowedPath followed = FollowOwnLinks(path);
    if (!followed.problem.empty()) {
        return FileWriteFailure{Step::Create, followed.failedAt, followed.problem};
    }
    const std::string& target = followed.file;
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    // A link is followed to a file, never to where one could be made.
    if (!exists && (errno != ENOENT || followed.throughLink)) {
        return Failed(Step::Create, target, errno);
    }
    if (exists && !S_ISREG(old.st_mode)) {
        return FileWriteFailure{Step::Create, target, kNotRegularFileText};
    }
    if (const int error = exists ? WriteRight(target, old) : 0) {
        return Failed(Step::Create, target, error);
    }
    LockedFile temporary = CreateTemporaryBeside(target);
    if (!temporary.fd.valid()) {
        if (exists && NoRightToCreate(temporary.error)) {
            return WriteInPlace(target, bytes);
        }
        return Failed(Step::Create, target, temporary.error);
    }
    return Commit(temporary, target, bytes, exists ? &old : nullptr);
}

std::string FailureReason(const std::string& path, const FileWriteFailure& failure) {
    return failure.file == path ? failure.problem : failure.file + ": " + failure.problem;
}

void RemoveReplacementLeftovers(const std::string& path) {
    const FollowedPath followed = FollowOwnLinks(path);
    if (!followed.problem.empty()) {
        return;
    }
    const FileDescriptor folder(
        ::open(FolderOf(followed.file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return;
    }
    const std::string base = NameOf(followed.file);
    RemoveUnlockedFiles(folder.get(),
                        [&base](std::string_view name) { return IsLeftoverName(name, base); });
}

} // namespace tunelet
