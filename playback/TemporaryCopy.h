#pragma once

// The temporary copy a track is loaded through, one for each load. It lives in a private
// folder of the user's own under the system's temporary folder: a name straight in a shared
// temporary folder would let another user redirect the copy. The folder is opened once,
// without following a link, and checked on that descriptor; the copy gets a name of its own
// there (Tunelet-XXXXXX.tmp), made relative to the folder and read through its own
// descriptor, so neither a swapped folder nor a planted file is ever read or written, and
// neither a nested load nor a second Tunelet of the user ever meets this load's copy. When the
// fixed folder is taken (someone else's, a link, not a folder), a fresh private folder serves
// this copy.

#include "files/FileDescriptor.h"
#include "playback/LoadFailure.h"

#include <QString>
#include <functional>
#include <optional>

namespace tunelet {

// The copies' names: the prefix, six letters or digits, the suffix.
inline constexpr char kTemporaryCopyPrefix[] = "Tunelet-";
inline constexpr char kTemporaryCopySuffix[] = ".tmp";

class TemporaryCopy {
public:
    // The private folder beneath `systemTempFolder` (the system's one by default).
    explicit TemporaryCopy(const QString& systemTempFolder = {});
    // Closes the descriptors; a copy not removed stays on disk, to be cleaned at a later start.
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    // The folder in use: the fixed one, or the fresh one of the copy when it was taken.
    const QString& folder() const { return folder_; }
    // The copy's name, as a warning shows it; empty while no copy is made.
    const QString& path() const { return path_; }
    // What the engine is to read: the copy made, through this object's open descriptor. Valid
    // from a successful copyFrom until remove() or the end of this object.
    const QString& readPath() const { return readPath_; }

    // Copies the file, in place of an earlier copy. Only a regular file of at most the MIDI
    // reader's limit is copied, opened without blocking; the reason, with nothing copied, when
    // the source is refused or unreadable or no private folder can be had.
    [[nodiscard]] std::optional<LoadFailure> copyFrom(const QString& source);
    // Deletes the copy (and a fresh folder made for it); false when a copy was made and could
    // not be deleted. With no copy made there is nothing to delete.
    [[nodiscard]] bool remove();

    // Deletes the copies earlier runs left in the fixed folder; a copy a running load holds is
    // kept.
    static void RemoveLeftovers(const QString& systemTempFolder = {});

    // Runs between the folder's check and the copy's creation, so a test can swap the folder.
    static void SetFolderSwapHookForTesting(std::function<void()> hook);

private:
    bool openFolder(const QString& folder);
    bool openFreshFolder();
    bool openFreshName();
    bool writeCopy(const QByteArray& bytes);
    void closeCopy();
    void closeFolder();
    void dropFreshFolder();

    QString fixedFolder_;
    QString folder_;
    QString path_;
    QString name_;
    QString readPath_;
    FileDescriptor folderFd_;
    FileDescriptor copyFd_;
    bool freshFolder_ = false;
};

} // namespace tunelet
