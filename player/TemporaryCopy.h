#pragma once

// The temporary copy a track is loaded through. It lives in a private folder of the user's own
// under the system's temporary folder: a fixed name straight in a shared temporary folder
// would let another user redirect the copy. The folder is opened once, without following a
// link, and checked on that descriptor; the copy is made relative to it and read through its
// own descriptor, so neither a swapped folder nor a planted file is ever read or written.
// When the fixed folder is taken (someone else's, a link, not a folder, or its copy's name
// taken by something that is not a plain file), a fresh private folder serves this copy.

#include "files/FileDescriptor.h"

#include <QString>
#include <functional>

namespace tunelet {

inline constexpr char kTemporaryCopyName[] = "Tunelet.tmp";

class TemporaryCopy {
public:
    // The private folder beneath `systemTempFolder` (the system's one by default).
    explicit TemporaryCopy(const QString& systemTempFolder = {});
    // Closes the descriptors; a copy not removed stays on disk.
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    // The folder in use: the fixed one, or the fresh one of the last copy when it was taken.
    const QString& folder() const { return folder_; }
    // The copy's name in that folder, as a warning shows it.
    const QString& path() const { return path_; }
    // What the engine is to read: the copy made, through this object's open descriptor. Valid
    // from a successful copyFrom until remove() or the end of this object.
    const QString& readPath() const { return readPath_; }

    // Copies the file, replacing an earlier copy. Only a regular file of at most the MIDI
    // reader's limit is copied, opened without blocking; false, with nothing copied, when the
    // source is refused or unreadable or no private folder can be had.
    [[nodiscard]] bool copyFrom(const QString& source) const;
    // Deletes the copy (and a fresh folder made for it); false when there is no plain file to
    // delete or the folder is unsafe.
    [[nodiscard]] bool remove() const;

    // Runs between the folder's check and the copy's creation, so a test can swap the folder.
    static void SetFolderSwapHookForTesting(std::function<void()> hook);

private:
    bool openFolder(const QString& folder) const;
    bool openFreshFolder() const;
    bool clearCopyName() const;
    bool writeCopy(const QByteArray& bytes) const;
    void closeCopy() const;
    void closeFolder() const;
    void dropFreshFolder() const;
    void useFolder(const QString& folder) const;

    // The descriptors are this object's bookkeeping, not its value: copying through a const
    // object keeps the callers' form.
    QString systemTempFolder_;
    QString fixedFolder_;
    mutable QString folder_;
    mutable QString path_;
    mutable QString readPath_;
    mutable FileDescriptor folderFd_;
    mutable FileDescriptor copyFd_;
    mutable bool freshFolder_ = false;
};

} // namespace tunelet
