/*
 * Reads a whole file into memory under a size limit and turns each failure into the problem text
 * of a FileRead. The path form opens the file and passes the descriptor to the other form, which
 * checks type and size before it reads a byte.
 */
#include "files/RegularFile.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tunelet {

namespace {

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

FileRead Refused(std::string problem) {
    FileRead read;
    read.problem = std::move(problem);
    return read;
}

// Regular files never block, so the flag only guarded the open.
bool ClearNonBlocking(int fd) {
    // The other status flags are read first and written back, since F_SETFL replaces them
    // together.
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

std::string TooLargeText(std::size_t maxBytes) {
    // Whole megabytes, rounded down: 16777216 bytes gives 16.
    return "larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB";
}

FileRead ReadRegularFile(int fd, std::size_t maxBytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return Refused(ErrorText(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Refused(kNotRegularFileText);
    }
    // A sparse file claims its full size and is refused before a byte is read.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return Refused(TooLargeText(maxBytes));
    }
    if (!ClearNonBlocking(fd)) {
        return Refused(ErrorText(errno));
    }
    FileRead read;
    // Only a first guess: the file may shrink or grow before the loop is done.
    read.bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t block[64 * 1024];
    // One byte past the limit tells a file that grew while being read.
    while (read.bytes.size() <= maxBytes) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Refused(ErrorText(errno));
        }
        // The end of the file, and the one way to succeed. A file of exactly maxBytes goes round
        // once more to get here.
        if (got == 0) {
            return read;
        }
        read.bytes.insert(read.bytes.end(), block, block + got);
    }
    return Refused(TooLargeText(maxBytes));
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Kept at once, because building the text may change errno before missing is decided.
        const int error = errno;
        FileRead read = Refused(ErrorText(error));
        read.missing = error == ENOENT;
        return read;
    }
    FileRead read = ReadRegularFile(fd, maxBytes);
    read.opened = true;
    ::close(fd);
    return read;
}

} // namespace tunelet
