/*
 * Turns a file manager's drop into track entries in two steps. DroppedFilePaths reads the local
 * paths out of the URI list, and DroppedEntries expands the playlist files among such paths and
 * collects what was refused.
 */
#include "playlist/DroppedFiles.h"

#include "files/OutsidePath.h"
#include "files/PathBytes.h"
#include "playlist/PlaylistFile.h"

#include <QMimeData>

namespace tunelet {

namespace {

constexpr QByteArrayView kUriListType = "text/uri-list";

} // namespace

QStringList DroppedFilePaths(const QMimeData& data) {
    QStringList paths;
    // The list's raw bytes: QUrl would decode the escapes as UTF-8 and lose any other byte.
    const QByteArray list = data.data(QString::fromLatin1(kUriListType));
    for (const QByteArray& rawLine : list.split('\n')) {
        // Lines of a URI list end in CR LF, so splitting at LF leaves a CR that would otherwise
        // end up in the path.
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        if (const auto path = LocalPathOfFileUrl(line)) {
            paths.append(DecodePathBytes(*path));
        }
    }
    return paths;
}

bool IsPlaylistPath(const QString& path) {
    return path.endsWith(QStringLiteral(".m3u"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".m3u8"), Qt::CaseInsensitive);
}

bool IsSoundFontPath(const QString& path) {
    return path.endsWith(QStringLiteral(".sf2"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".sf3"), Qt::CaseInsensitive);
}

AdmittedPaths DroppedEntries(const QStringList& files) {
    AdmittedPaths entries;
    for (const QString& file : files) {
        // Handling one file at a time keeps the order: a.mid, b.m3u, c.mid gives a.mid, the
        // entries of b.m3u, then c.mid.
        const AdmittedPaths some =
            IsPlaylistPath(file) ? ReadPlaylistFile(file) : AdmitPaths({file});
        entries.paths.append(some.paths);
        entries.refused.append(some.refused);
    }
    return entries;
}

} // namespace tunelet
