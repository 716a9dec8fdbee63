#pragma once

// The temporary copy a track is loaded through. It lives in a private folder of the user's own
// under the system's temporary folder: a fixed name straight in a shared temporary folder
// would let another user redirect the copy. The folder must be a real directory owned by the
// user, and neither it nor the copy is ever used through a link.

#include <QString>

namespace tunelet {

inline constexpr char kTemporaryCopyName[] = "Tunelet.tmp";

class TemporaryCopy {
public:
    // The private folder beneath `systemTempFolder` (the system's one by default).
    explicit TemporaryCopy(const QString& systemTempFolder = {});

    const QString& folder() const { return folder_; }
    const QString& path() const { return path_; }

    // Copies the file to the temporary path, replacing an earlier copy; false when the folder
    // or an existing copy is not safe to use, or the copy fails.
    [[nodiscard]] bool copyFrom(const QString& source) const;
    // Deletes the copy; false when there is no plain file to delete or the folder is unsafe.
    [[nodiscard]] bool remove() const;

private:
    bool ensurePrivateFolder() const;

    QString folder_;
    QString path_;
};

} // namespace tunelet
