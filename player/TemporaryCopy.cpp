#include "player/TemporaryCopy.h"

#include "core/PathBytes.h"
#include "core/PrivateFolder.h"
#include "files/RegularFile.h"
#include "files/WriteAll.h"
#include "playback/MidiPlayback.h"

#include <QDir>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr mode_t kCopyMode = 0600;
constexpr int kNameLetters = 6;
constexpr int kNameAttempts = 100;
constexpr char kNameAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::function<void()>& FolderSwapHook() {
    static std::function<void()> hook;
    return hook;
}

QString FixedFolderIn(const QString& systemTempFolder) {
    const QString parent = systemTempFolder.isEmpty() ? QDir::tempPath() : systemTempFolder;
    return parent + QStringLiteral("/tunelet-") + QString::number(::geteuid());
}

QString FreshCopyName() {
    QString letters;
    for (int i = 0; i < kNameLetters; ++i) {
        letters += QLatin1Char(
            kNameAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kNameAlphabet) - 1))]);
    }
    return QLatin1String(kTemporaryCopyPrefix) + letters + QLatin1String(kTemporaryCopySuffix);
}

bool IsCopyName(const QString& name) {
    return name.size() == int(sizeof(kTemporaryCopyPrefix) - 1 + kNameLetters +
                              sizeof(kTemporaryCopySuffix) - 1) &&
           name.startsWith(QLatin1String(kTemporaryCopyPrefix)) &&
           name.endsWith(QLatin1String(kTemporaryCopySuffix));
}

// A plain file that no running load holds (each holds its copy locked) is a leftover.
void RemoveIfLeftover(int folderFd, const char* name) {
    const FileDescriptor file(
        ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        return;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
        ::unlinkat(folderFd, name, 0);
    }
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
    const FileDescriptor folder = OpenPrivateFolder(
        EncodePathBytes(FixedFolderIn(systemTempFolder)), PrivateFolderUse::CheckOnly);
    if (!folder.valid()) {
        return;
    }
    // The listing gets a descriptor of its own; closedir closes it.
    DIR* listing = ::fdopendir(::dup(folder.get()));
    if (listing) {
        while (const dirent* entry = ::readdir(listing)) {
            if (IsCopyName(DecodePathBytes(entry->d_name))) {
                RemoveIfLeftover(folder.get(), entry->d_name);
            }
        }
        ::closedir(listing);
    }
}

void TemporaryCopy::closeCopy() {
    copyFd_.reset();
    readPath_.clear();
}

void TemporaryCopy::closeFolder() {
    folderFd_.reset();
}

void TemporaryCopy::dropFreshFolder() {
    if (freshFolder_) {
        ::rmdir(EncodePathBytes(folder_).constData());
        freshFolder_ = false;
        folder_ = fixedFolder_;
    }
}

bool TemporaryCopy::openFolder(const QString& folder) {
    closeFolder();
    folderFd_ = OpenPrivateFolder(EncodePathBytes(folder), PrivateFolderUse::MakeOrTighten);
    if (!folderFd_.valid()) {
        return false;
    }
    folder_ = folder;
    return true;
}

bool TemporaryCopy::openFreshFolder() {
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

// Created exclusively and never through a link; locked, so a start's clean-up leaves it.
bool TemporaryCopy::openFreshName() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString name = FreshCopyName();
        copyFd_.reset(::openat(folderFd_.get(), EncodePathBytes(name).constData(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode));
        if (copyFd_.valid()) {
            ::flock(copyFd_.get(), LOCK_EX);
            name_ = name;
            path_ = folder_ + QLatin1Char('/') + name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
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
    readPath_ = QStringLiteral("/proc/self/fd/") + QString::number(copyFd_.get());
    return true;
}

std::optional<LoadFailure> TemporaryCopy::copyFrom(const QString& source) {
    static_cast<void>(remove());
    const FileRead read =
        ReadRegularFile(EncodePathBytes(source).toStdString(), engine::kMaxMidiFileBytes);
    if (!read.ok()) {
        return LoadFailure{QString::fromStdString(read.problem)};
    }
    if (!openFolder(fixedFolder_) && !openFreshFolder()) {
        return LoadFailure{QStringLiteral("no private temporary folder")};
    }
    const QByteArray bytes(reinterpret_cast<const char*>(read.bytes.data()),
                           static_cast<qsizetype>(read.bytes.size()));
    if (!writeCopy(bytes)) {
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
        removed = ::fstatat(folderFd_.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISREG(info.st_mode) && ::unlinkat(folderFd_.get(), name.constData(), 0) == 0;
    }
    closeCopy();
    path_.clear();
    name_.clear();
    dropFreshFolder();
    closeFolder();
    return removed;
}

} // namespace tunelet
