/*
 * Makes uniquely named files and clears away abandoned ones, with an exclusive flock as the sign
 * that a file is in use. Opening and locking are two steps, so each side checks again once it has
 * the lock: the maker that its file still has a name, the clean-up that the name still leads to
 * the file it locked. The lock lasts as long as the open descriptor, so whoever holds a LockedFile
 * must keep its fd open until the work is done.
 */
#include "files/LockedFiles.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tunelet {

namespace {

// Both the making and the recognising of names use this length and these letters; after a change,
// leftovers with older names may no longer be matched.
constexpr std::size_t kRandomPartLength = 6;
constexpr std::string_view kRandomPartLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameTries = 100;

std::string RandomPart() {
    std::random_device source;
    // Both bounds are included, hence the - 1: indexes 0 to 61 for 62 letters.
    std::uniform_int_distribution<std::size_t> pick(0, kRandomPartLetters.size() - 1);
    std::string part(kRandomPartLength, ' ');
    for (char& letter : part) {
        letter = kRandomPartLetters[pick(source)];
    }
    return part;
}

// A clean-up holding the file's lock, or done with it, is deleting it: another name is taken.
bool TakenByCleanUp(int fd) {
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A file system without locks has no clean-up taking them either.
        return errno == EWOULDBLOCK;
    }
    // No links left means a clean-up deleted the name between open and flock; anything written
    // would go to a file no path reaches.
    return ::fstat(fd, &info) != 0 || info.st_nlink == 0;
}

// Names are gathered before anything is deleted, so the folder doesn't change under its own
// listing. A folder that can't be listed gives no names.
std::vector<std::string> CandidateNames(int folderFd,
                                        const std::function<bool(std::string_view)>& isCandidate) {
    std::vector<std::string> names;
    // The listing takes the copy over only once it is made.
    FileDescriptor copy(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    DIR* listing = copy.valid() ? ::fdopendir(copy.get()) : nullptr;
    if (listing == nullptr) {
        return names;
    }
    // From here closedir closes the descriptor; keeping it in copy as well would close it twice.
    copy.release();
    // The copy shares its place in the listing with folderFd, where an earlier listing ended.
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (isCandidate(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    return names;
}

void RemoveIfUnlocked(int folderFd, const std::string& name) {
    // O_NONBLOCK keeps a FIFO of that name from stalling the open, and O_NOFOLLOW makes a link
    // fail.
    const FileDescriptor fd(::openat(folderFd, name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat held {};
    if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        held.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    // Before the lock was won, the file may have been renamed into place and another made under
    // its name. Device and inode together tell whether the name still means the locked file.
    struct stat named {};
    if (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        ::unlinkat(folderFd, name.c_str(), 0);
    }
}

} // namespace

LockedFile CreateLockedFile(int folderFd, const std::string& prefix, std::string_view suffix,
                            int access, mode_t mode) {
    LockedFile file;
    for (int tries = 0; tries < kNameTries; ++tries) {
        file.name = prefix + RandomPart() + std::string(suffix);
        file.fd.reset(::openat(folderFd, file.name.c_str(),
                               access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        // Only a name already in use is worth another try; other errors would come back with any
        // name.
        if (!file.fd.valid() && errno != EEXIST) {
            file.error = errno;
            return file;
        }
        if (file.fd.valid() && !TakenByCleanUp(file.fd.get())) {
            return file;
        }
    }
    // The last try may have left a file a clean-up is deleting, so it is let go and fd reads as
    // not valid.
    file.fd.reset();
    file.error = EEXIST;
    return file;
}

bool IsLockedFileName(std::string_view name, std::string_view prefix, std::string_view suffix) {
    // The exact length keeps prefix and suffix from overlapping and the substr in range:
    // "song.mid." + six + ".tmp" must be 9 + 6 + 4 = 19 characters.
    if (name.size() != prefix.size() + kRandomPartLength + suffix.size() ||
        !name.starts_with(prefix) || !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view random = name.substr(prefix.size(), kRandomPartLength);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return kRandomPartLetters.find(c) != std::string_view::npos; });
}

void RemoveUnlockedFiles(int folderFd, const std::function<bool(std::string_view)>& isCandidate) {
    for (const std::string& name : CandidateNames(folderFd, isCandidate)) {
        RemoveIfUnlocked(folderFd, name);
    }
}

} // namespace tunelet
