#include "files/FileReplacement.h"

#include "files/FileDescriptor.h"
#include "files/OwnLinks.h"
#include "files/RegularFile.h"
#include "files/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tunelet {

namespace {

using Step = FileWriteFailure::Step;

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomPartLength = 6;
constexpr std::string_view kRandomPartLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameTries = 100;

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

std::string RandomPart() {
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, kRandomPartLetters.size() - 1);
    std::string part(kRandomPartLength, ' ');
    for (char& letter : part) {
        letter = kRandomPartLetters[pick(source)];
    }
    return part;
}

struct Temporary {
    FileDescriptor fd;
    std::string name;
    int error = 0; // why no file could be made, when fd is not valid
};

// A clean-up holding the file's lock, or done with it, is deleting it: another name is taken.
bool TakenByCleanUp(int fd) {
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A file system without locks has no clean-up taking them either.
        return errno == EWOULDBLOCK;
    }
    return ::fstat(fd, &info) != 0 || info.st_nlink == 0;
}

// A new file of a name of its own beside target, locked.
Temporary CreateTemporaryBeside(const std::string& target) {
    Temporary temporary;
    for (int tries = 0; tries < kNameTries; ++tries) {
        temporary.name = target + '.' + RandomPart() + std::string(kTemporarySuffix);
        temporary.fd.reset(::open(temporary.name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!temporary.fd.valid() && errno != EEXIST) {
            temporary.error = errno;
            return temporary;
        }
        if (temporary.fd.valid() && !TakenByCleanUp(temporary.fd.get())) {
            return temporary;
        }
    }
    temporary.fd.reset();
    temporary.error = EEXIST;
    return temporary;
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

// The lock is held until the rename is done, so no clean-up can take the file before it.
std::optional<FileWriteFailure> Commit(Temporary& temporary, const std::string& target,
                                       std::string_view bytes, const struct stat* old) {
    if (old != nullptr) {
        ::fchmod(temporary.fd.get(), old->st_mode & 07777);
    }
    std::optional<FileWriteFailure> failure;
    if (!WriteAll(temporary.fd.get(), bytes.data(), bytes.size()) ||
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

bool IsLeftoverName(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) {
        return false;
    }
    name.remove_prefix(base.size());
    if (name == kTemporarySuffix) {
        return true;
    }
    if (name.size() != 1 + kRandomPartLength + kTemporarySuffix.size() || name[0] != '.' ||
        !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    const std::string_view random = name.substr(1, kRandomPartLength);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return kRandomPartLetters.find(c) != std::string_view::npos; });
}

std::vector<std::string> LeftoverNames(int folderFd, std::string_view base) {
    std::vector<std::string> names;
    DIR* listing = ::fdopendir(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (IsLeftoverName(entry->d_name, base)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    return names;
}

// Only a plain file of the user's own that no replacement holds locked, and still the one at
// that name once the lock is taken.
void RemoveIfLeftover(int folderFd, const std::string& name) {
    const FileDescriptor fd(::openat(folderFd, name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat held {};
    if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        held.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    struct stat named {};
    if (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        ::unlinkat(folderFd, name.c_str(), 0);
    }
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
    Temporary temporary = CreateTemporaryBeside(target);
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
    for (const std::string& name : LeftoverNames(folder.get(), NameOf(followed.file))) {
        RemoveIfLeftover(folder.get(), name);
    }
}

} // namespace tunelet
