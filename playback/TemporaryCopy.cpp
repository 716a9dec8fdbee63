/*
 * Loads a track's file into memory, writes it to a newly created locked file in a private folder,
 * and offers that file through a /proc path to the open descriptor. copyFrom drives the sequence:
 * drop the earlier copy, read the source, open a folder, create and write. The copy is created and
 * deleted relative to folderFd_, so that descriptor has to stay open until the name is unlinked. A
 * failed write goes back through remove(), which clears the partial file and the state.
 */
#include "playback/TemporaryCopy.h"

#include "files/LockedFiles.h"
#include "files/PathBytes.h"
#include "files/PrivateFolder.h"
#include "files/RegularFile.h"
#include "files/WriteAll.h"
#include "playback/MidiPlayback.h"

#include <QDir>
#include <cerrno>
#include <cstring>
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

QString FixedFolderIn(const QString& systemTempFolder) {
    const QString parent = systemTempFolder.isEmpty() ? QDir::tempPath() : systemTempFolder;
    // The user id keeps users apart in a shared parent: under /tmp, user 1000 gets
    // /tmp/tunelet-1000.
    return parent + QStringLiteral("/tunelet-") + QString::number(::geteuid());
}

} // namespace

TemporaryCopy::TemporaryCopy(const QString& systemTempFolder)
    : fixedFolder_(FixedFolderIn(systemTempFolder)), folder_(fixedFolder_) {}

TemporaryCopy::~TemporaryCopy() {
    closeCopy();
    closeFolder();
}

void TemporaryCopy::SetFolderSwapHookForTesting(std::function<void()> hook) {
    FolderSwapHook() = std::move(hook);
}

void TemporaryCopy::RemoveLeftovers(const QString& systemTempFolder) {
    // Only checks the folder, and does nothing when it can't be opened as a private one, so
    // cleaning up never creates it.
    const FileDescriptor folder = OpenPrivateFolder(
        EncodePathBytes(FixedFolderIn(systemTempFolder)), PrivateFolderUse::CheckOnly);
    if (!folder.valid()) {
        return;
    }
    RemoveUnlockedFiles(folder.get(), [](std::string_view name) {
        return IsLockedFileName(name, kTemporaryCopyPrefix, kTemporaryCopySuffix);
    });
}

void TemporaryCopy::closeCopy() {
    copyFd_.reset();
    readPath_.clear();
}

void TemporaryCopy::closeFolder() {
    folderFd_.reset();
}

void TemporaryCopy::dropFreshFolder() {
    // rmdir removes only an empty folder, so the copy has to be unlinked first. Going back to the
    // fixed folder lets the next load try that one again.
    if (freshFolder_) {
        ::rmdir(EncodePathBytes(folder_).constData());
        freshFolder_ = false;
        folder_ = fixedFolder_;
    }
}

bool TemporaryCopy::openFolder(const QString& folder) {
    closeFolder();
    // folder_ changes only after the folder has opened, so a refused folder never shows up in
    // folder() or in the copy's path.
    folderFd_ = OpenPrivateFolder(EncodePathBytes(folder), PrivateFolderUse::MakeOrTighten);
    if (!folderFd_.valid()) {
        return false;
    }
    folder_ = folder;
    return true;
}

bool TemporaryCopy::openFreshFolder() {
    QByteArray name = EncodePathBytes(fixedFolder_ + QStringLiteral("-XXXXXX"));
    // mkdtemp writes the chosen letters over the X's in this buffer, so `name` holds the real path
    // from here on.
    if (::mkdtemp(name.data()) == nullptr) {
        return false;
    }
    freshFolder_ = openFolder(DecodePathBytes(name));
    // With freshFolder_ false, dropFreshFolder would skip this folder, so it has to be removed
    // here.
    if (!freshFolder_) {
        ::rmdir(name.constData());
    }
    return freshFolder_;
}

// Created exclusively and never through a link; locked, so a start's clean-up leaves it.
bool TemporaryCopy::openFreshName() {
    LockedFile copy = CreateLockedFile(folderFd_.get(), kTemporaryCopyPrefix, kTemporaryCopySuffix,
                                       O_RDWR, kCopyMode);
    if (!copy.fd.valid()) {
        // copyFrom reads errno after any failure of writeCopy, so the creation's error is put
        // where a failed write leaves its own.
        errno = copy.error;
        return false;
    }
    copyFd_ = std::move(copy.fd);
    name_ = DecodePathBytes(QByteArray::fromStdString(copy.name));
    path_ = folder_ + QLatin1Char('/') + name_;
    return true;
}

bool TemporaryCopy::writeCopy(const QByteArray& bytes) {
    if (FolderSwapHook()) {
        FolderSwapHook()();
    }
    if (!openFreshName()) {
        return false;
    }
    if (!WriteAll(copyFd_.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        return false;
    }
    // Descriptor 7 gives /proc/self/fd/7. Opening that path reaches the same file whatever its
    // name now points to, and reads from the start although the writing left this descriptor at
    // the end.
    readPath_ = QStringLiteral("/proc/self/fd/") + QString::number(copyFd_.get());
    return true;
}

std::optional<LoadFailure> TemporaryCopy::copyFrom(const QString& source) {
    // An earlier copy that can't be deleted does not stop the new load.
    static_cast<void>(remove());
    const FileRead read =
        ReadRegularFile(EncodePathBytes(source).toStdString(), MaxTrackFileBytes());
    if (!read.ok()) {
        return LoadFailure{QString::fromStdString(read.problem)};
    }
    if (!openFolder(fixedFolder_) && !openFreshFolder()) {
        return LoadFailure{QStringLiteral("no private temporary folder")};
    }
    const QByteArray bytes(reinterpret_cast<const char*>(read.bytes.data()),
                           static_cast<qsizetype>(read.bytes.size()));
    if (!writeCopy(bytes)) {
        // Saved first, because the system calls inside remove() may overwrite errno.
        const int error = errno;
        static_cast<void>(remove());
        return LoadFailure{QString::fromLocal8Bit(std::strerror(error))};
    }
    return std::nullopt;
}

bool TemporaryCopy::remove() {
    bool removed = true;
    if (!name_.isEmpty()) {
        // The name is this copy's own; whatever stands there now that is not a plain file stays.
        struct stat info {};
        const QByteArray name = EncodePathBytes(name_);
        // name_ is set only once a copy has been created in folderFd_, so the descriptor is open
        // here. A link under that name is looked at itself, not followed; it fails the plain file
        // test and the result is false.
        removed = ::fstatat(folderFd_.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISREG(info.st_mode) && ::unlinkat(folderFd_.get(), name.constData(), 0) == 0;
    }
    closeCopy();
    // The names are forgotten even when the deletion failed, so a second call finds nothing to
    // delete and returns true.
    path_.clear();
    name_.clear();
    dropFreshFolder();
    closeFolder();
    return removed;
}

} // namespace tunelet
