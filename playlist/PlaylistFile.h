#pragma once

// The playlist file. Writing: one full path per line, CR LF after each, nothing else. Reading
// takes M3U as other players write it: CR LF, a lone CR or a lone LF ends a line, a UTF-8 byte
// order mark at the start is skipped, empty lines and lines beginning with "#" (the extended
// form's #EXTM3U and #EXTINF among them) are passed over, a file:// URL stands for the bytes of
// its path, and a relative entry is taken from the playlist file's own folder. A line that
// names no local file, or whose path holds a NUL or a line break, is refused with its reason.

#include "files/OutsidePath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>

namespace tunelet {

class MessageBoxes;

// A playlist file that could not be read or written; what() names the file and the reason.
class PlaylistFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A list entry that can't be saved: a line break in it would reload as two entries.
class PlaylistLineBreakError : public PlaylistFileError {
public:
    PlaylistLineBreakError(const std::string& what, QString entry)
        : PlaylistFileError(what), entry_(std::move(entry)) {}
    const QString& entry() const { return entry_; }

private:
    QString entry_;
};

// Runs `action`, which reads or writes playlist files; one that failed is shown in the error
// box with its reason, and the answer is then false.
bool RunShowingPlaylistFileError(MessageBoxes& messages, const std::function<void()>& action);

// A playlist is a few kilobytes; this much is room for a million long paths, and a device that
// never ends is stopped short of the memory.
inline constexpr std::size_t kMaxPlaylistFileBytes = 64u * 1024u * 1024u;

// The entries, each an absolute path, and the refused lines. `folder` is the playlist file's
// own, as bytes.
[[nodiscard]] AdmittedPaths ParsePlaylist(QByteArrayView bytes, QByteArrayView folder);
QByteArray SerializePlaylist(const QStringList& paths);

// Only a regular file of at most the limit is read; anything else fails with its reason.
[[nodiscard]] AdmittedPaths ReadPlaylistFile(const QString& path);
// Replaces the file as ReplaceFile does, so a failure leaves the old file whole. An
// entry holding a line break (LF or CR) is refused before anything is written
// (PlaylistLineBreakError).
void WritePlaylistFile(const QString& path, const QStringList& paths);

} // namespace tunelet
