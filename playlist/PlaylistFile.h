#pragma once

// The playlist file: one full path per line, CR LF after each, nothing else. Reading takes
// any text: CR LF, a lone CR or a lone LF ends a line, a NUL ends the text, and every line
// is an entry as it stands.

#include <QByteArray>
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

QStringList ParsePlaylist(const QByteArray& bytes);
QByteArray SerializePlaylist(const QStringList& paths);

// Only a regular file of at most the limit is read; anything else fails with its reason.
QStringList ReadPlaylistFile(const QString& path);
// Replaces the file as ReplaceFile does, so a failure leaves the old file whole. An
// entry holding a line break (LF or CR) is refused before anything is written
// (PlaylistLineBreakError).
void WritePlaylistFile(const QString& path, const QStringList& paths);

} // namespace tunelet
