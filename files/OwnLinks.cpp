#include "files/OwnLinks.h"

#include "files/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tunelet {

namespace {

// As many links in a row as the kernel follows before it gives up.
constexpr int kMaxLinks = 40;

FollowedPath Refused(const std::string& link, std::string problem) {
    FollowedPath followed;
    followed.problem = std::move(problem);
    followed.failedAt = link;
    return followed;
}

// The link's text, taken relative to the link's own folder.
bool NextInChain(std::string& path, std::size_t size) {
    std::vector<char> text(size + 1);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0 || static_cast<std::size_t>(length) > size) {
        // A link that changed between the look and the read: its text is not the one seen.
        errno = length < 0 ? errno : EAGAIN;
        return false;
    }
    const std::string target(text.data(), static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + '/' + target;
    return true;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

FollowedPath FollowOwnLinks(const std::string& path) {
    FollowedPath followed;
    followed.file = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(followed.file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return followed;
        }
        if (info.st_uid != ::geteuid()) {
            return Refused(followed.file, kForeignLinkText);
        }
        const std::string link = followed.file;
        if (!NextInChain(followed.file, static_cast<std::size_t>(info.st_size))) {
            return Refused(link, std::generic_category().message(errno));
        }
        followed.throughLink = true;
    }
    return Refused(followed.file, std::generic_category().message(ELOOP));
}

FileRead ReadThroughOwnLinks(const std::string& path, std::size_t maxBytes) {
    const FollowedPath followed = FollowOwnLinks(path);
    FileRead read;
    if (!followed.problem.empty()) {
        read.problem = followed.problem;
        return read;
    }
    // The last part was no link a moment ago; one put there since is not followed.
    const FileDescriptor fd(
        ::open(followed.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!fd.valid()) {
        read.missing = errno == ENOENT;
        read.problem = std::generic_category().message(errno);
        return read;
    }
    read = ReadRegularFile(fd.get(), maxBytes);
    read.opened = true;
    return read;
}

} // namespace tunelet
