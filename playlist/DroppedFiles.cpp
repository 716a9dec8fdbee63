#include "playlist/DroppedFiles.h"

#include "core/PathBytes.h"
#include "playlist/PlaylistFile.h"

#include <QMimeData>

namespace tunelet {

namespace {

constexpr QByteArrayView kUriListType = "text/uri-list";
constexpr QByteArrayView kFileScheme = "file://";

// A file URL's path: after the scheme an empty host or "localhost", then the path, whose
// percent escapes stand for its bytes. Empty for anything else.
QByteArray localPathOf(QByteArrayView url) {
    if (!url.startsWith(kFileScheme)) {
        return {};
    }
    QByteArrayView rest = url.sliced(kFileScheme.size());
    if (rest.startsWith("localhost/")) {
        rest = rest.sliced(qsizetype(std::char_traits<char>::length("localhost")));
    }
    if (!rest.startsWith('/')) {
        return {};
    }
    return QByteArray::fromPercentEncoding(rest.toByteArray());
}

} // namespace

QStringList DroppedFilePaths(const QMimeData& data) {
    QStringList paths;
    // The list's raw bytes: QUrl would decode the escapes as UTF-8 and lose any other byte.
    const QByteArray list = data.data(QString::fromLatin1(kUriListType));
    for (const QByteArray& rawLine : list.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QByteArray path = localPathOf(line);
        if (!path.isEmpty()) {
            paths.append(DecodePathBytes(path));
        }
    }
    return paths;
}

bool IsPlaylistPath(const QString& path) {
    return path.endsWith(QStringLiteral(".m3u"), Qt::CaseInsensitive);
}

QStringList DroppedEntries(const QStringList& files) {
    QStringList entries;
    for (const QString& file : files) {
        if (IsPlaylistPath(file)) {
            entries.append(ReadPlaylistFile(file));
        } else {
            entries.append(file);
        }
    }
    return entries;
}

} // namespace tunelet
