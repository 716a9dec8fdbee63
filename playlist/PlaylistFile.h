#pragma once

// The playlist file: one full path per line, CR LF after each, nothing else. Reading takes
// any text: CR LF, a lone CR or a lone LF ends a line, a NUL ends the text, and every line
// is an entry as it stands.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tunelet {

// A playlist file that could not be read or written; what() names the file and the reason.
class PlaylistFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QStringList ParsePlaylist(const QByteArray& bytes);
QByteArray SerializePlaylist(const QStringList& paths);

QStringList ReadPlaylistFile(const QString& path);
// Writes a sibling file and renames it over `path`, so a failure leaves the old file whole.
void WritePlaylistFile(const QString& path, const QStringList& paths);

} // namespace tunelet
