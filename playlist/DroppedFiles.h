#pragma once

// Files dropped from a file manager: a text/uri-list of file:// URLs. Playlist files among them
// stand for the entries they hold.

#include "files/OutsidePath.h"

#include <QStringList>

class QMimeData;

namespace tunelet {

// The local files the drop names, in its order, with their names' bytes exact; anything that
// is not a file:// URL is left out.
QStringList DroppedFilePaths(const QMimeData& data);

// Whether the file is a playlist file (".m3u" or ".m3u8", in any letter case).
bool IsPlaylistPath(const QString& path);

// Whether the file is a SoundFont (".sf2" or ".sf3", in any letter case).
bool IsSoundFontPath(const QString& path);

// The entries the files make: a playlist file's entries in its place, any other file itself;
// and what was refused among them. Throws PlaylistFileError when a playlist file can't be read.
AdmittedPaths DroppedEntries(const QStringList& files);

} // namespace tunelet
