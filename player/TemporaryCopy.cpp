#include "player/TemporaryCopy.h"

#include "support/PathBytes.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kCopyMode = 0600;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool copyContents(int from, int to) {
    char block[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!writeAll(to, block, got)) {
            return false;
        }
    }
}

// A plain file, or nothing at all, may stand at the copy's path; a link or anything else may
// not be touched.
bool copyPathIsFree(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode) && ::unlink(path.constData()) == 0;
}

} // namespace

TemporaryCopy::TemporaryCopy(const QString& systemTempFolder) {
    const QString base = systemTempFolder.isEmpty() ? QDir::tempPath() : systemTempFolder;
    folder_ = base + QStringLiteral("/tunelet-") + QString::number(::geteuid());
    path_ = folder_ + QLatin1Char('/') + QLatin1String(kTemporaryCopyName);
}

bool TemporaryCopy::ensurePrivateFolder() const {
    const QByteArray folder = EncodePathBytes(folder_);
    if (::mkdir(folder.constData(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return false;
    }
    if ((info.st_mode & 0777) != kPrivateFolderMode) {
        return ::chmod(folder.constData(), kPrivateFolderMode) == 0;
    }
    return true;
}

bool TemporaryCopy::copyFrom(const QString& source) const {
    if (!ensurePrivateFolder()) {
        return false;
    }
    const QByteArray target = EncodePathBytes(path_);
    if (!copyPathIsFree(target)) {
        return false;
    }
    FileDescriptor from(::open(EncodePathBytes(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!from.valid()) {
        return false;
    }
    FileDescriptor to(::open(target.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode));
    if (!to.valid()) {
        return false;
    }
    if (!copyContents(from.get(), to.get()) || !to.close()) {
        ::unlink(target.constData());
        return false;
    }
    return true;
}

bool TemporaryCopy::remove() const {
    if (!ensurePrivateFolder()) {
        return false;
    }
    const QByteArray target = EncodePathBytes(path_);
    struct stat info {};
    return ::lstat(target.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::unlink(target.constData()) == 0;
}

} // namespace tunelet
