/*
 * Copies a source file into a private folder and offers the copy for reading through a
 * /proc/self/fd path. copyFrom reads the whole source before it touches a folder, tries the fixed
 * folder, falls back to a fresh one, then writes; remove deletes the copy and closes what was
 * opened. The steps share the two descriptors, and freshFolder_ tells whether the folder has to go
 * as well.
 */
#include "player/TemporaryCopy.h"

#include "core/PathBytes.h"
#include "core/PrivateFolder.h"
#include "engine/MidiFile.h"
#include "files/RegularFile.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr mode_t kCopyMode = 0600;

std::function<void()>& FolderSwapHook() {
    static std::function<void()> hook;
    return hook;
}

// A write may take fewer bytes than asked: if 6 of 10 are taken, the next round offers the
// remaining 4. An interrupted call is repeated, and empty input succeeds without a write.
bool WriteAll(int fd, const char* data, qsizetype size) {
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

} // namespace

// With /tmp and user id 1000 the fixed folder is /tmp/tunelet-1000; it is only named here, not
// created. fixedFolder_ is built from systemTempFolder_, which must therefore stay declared before
// it.
TemporaryCopy::TemporaryCopy(const QString& systemTempFolder)
    : systemTempFolder_(systemTempFolder.isEmpty() ? QDir::tempPath() : systemTempFolder),
      fixedFolder_(systemTempFolder_ + QStringLiteral("/tunelet-") + QString::number(::geteuid())) {
    useFolder(fixedFolder_);
}

TemporaryCopy::~TemporaryCopy() {
    closeCopy();
    closeFolder();
}

void TemporaryCopy::SetFolderSwapHookForTesting(std::function<void()> hook) {
    FolderSwapHook() = std::move(hook);
}

void TemporaryCopy::useFolder(const QString& folder) const {
    folder_ = folder;
    path_ = folder + QLatin1Char('/') + QLatin1String(kTemporaryCopyName);
}

void TemporaryCopy::closeCopy() const {
    if (copyFd_ >= 0) {
        ::close(copyFd_);
    }
    copyFd_ = -1;
    readPath_.clear();
}

void TemporaryCopy::closeFolder() const {
    if (folderFd_ >= 0) {
        ::close(folderFd_);
    }
    folderFd_ = -1;
}

// rmdir takes only an empty folder, so the copy must be unlinked first, and folder_ must still
// name the fresh folder.
void TemporaryCopy::dropFreshFolder() const {
    if (freshFolder_) {
        ::rmdir(EncodePathBytes(folder_).constData());
        freshFolder_ = false;
    }
}

bool TemporaryCopy::openFolder(const QString& folder) const {
    closeFolder();
    folderFd_ = OpenPrivateFolder(EncodePathBytes(folder), PrivateFolderUse::MakeOrTighten);
    if (folderFd_ < 0) {
        return false;
    }
    useFolder(folder);
    return true;
}

bool TemporaryCopy::openFreshFolder() const {
    // mkdtemp replaces the six X's in this buffer, so the real name can be decoded only after the
    // call.
    QByteArray name = EncodePathBytes(fixedFolder_ + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(name.data()) == nullptr) {
        return false;
    }
    freshFolder_ = openFolder(DecodePathBytes(name));
    if (!freshFolder_) {
        ::rmdir(name.constData());
    }
    return freshFolder_;
}

// A plain file, or nothing at all, may stand at the copy's name; a link or anything else is
// left alone.
bool TemporaryCopy::clearCopyName() const {
    // The name has to be free afterwards, because writeCopy creates the file with O_EXCL and fails
    // on an existing one.
    struct stat info {};
    if (::fstatat(folderFd_, kTemporaryCopyName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode) && ::unlinkat(folderFd_, kTemporaryCopyName, 0) == 0;
}

bool TemporaryCopy::writeCopy(const QByteArray& bytes) const {
    if (FolderSwapHook()) {
        FolderSwapHook()();
    }
    copyFd_ = ::openat(folderFd_, kTemporaryCopyName,
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode);
    if (copyFd_ < 0) {
        return false;
    }
    if (!WriteAll(copyFd_, bytes.constData(), bytes.size())) {
        ::unlinkat(folderFd_, kTemporaryCopyName, 0);
        closeCopy();
        return false;
    }
    // Opening this path on Linux starts at offset 0, so the descriptor needs no rewind after the
    // write, but it must stay open.
    readPath_ = QStringLiteral("/proc/self/fd/") + QString::number(copyFd_);
    return true;
}

bool TemporaryCopy::copyFrom(const QString& source) const {
    // The last copy's fresh folder goes with it; whatever is left there is not this load's.
    if (freshFolder_) {
        static_cast<void>(remove());
    }
    // Clears readPath_ too, so a refused source doesn't leave the previous copy's path on offer.
    closeCopy();
    const FileRead read =
        ReadRegularFile(EncodePathBytes(source).toStdString(), engine::kMaxMidiFileBytes);
    if (!read.ok()) {
        return false;
    }
    const bool fixedFolderUsable = openFolder(fixedFolder_) && clearCopyName();
    if (!fixedFolderUsable && !openFreshFolder()) {
        useFolder(fixedFolder_);
        return false;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(read.bytes.data()),
                           static_cast<qsizetype>(read.bytes.size()));
    if (!writeCopy(bytes)) {
        dropFreshFolder();
        return false;
    }
    return true;
}

// With no folder open the fixed one is opened, so a copy left there by an earlier run can be
// deleted too.
bool TemporaryCopy::remove() const {
    if (folderFd_ < 0 && !openFolder(fixedFolder_)) {
        return false;
    }
    closeCopy();
    struct stat info {};
    const bool removed =
        ::fstatat(folderFd_, kTemporaryCopyName, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && ::unlinkat(folderFd_, kTemporaryCopyName, 0) == 0;
    dropFreshFolder();
    closeFolder();
    return removed;
}

} // namespace tunelet
