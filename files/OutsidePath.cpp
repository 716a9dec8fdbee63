/*
 * Checks paths given as text and turns them, or file URLs, into local paths free of "." and ".."
 * segments. The work is on the text alone: links are not resolved and nothing is looked up on disk
 * except the working folder. Relative paths are joined to a folder first and URLs are
 * percent-decoded first, then both go through WithoutDotSegments. Paths that are refused are kept
 * with a reason and a printable form.
 */
#include "files/OutsidePath.h"

#include "files/PathBytes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr QByteArrayView kFileScheme = "file:";
constexpr QByteArrayView kLocalHost = "localhost";

// The size is compared first because first() must not be asked for more than the text holds.
bool StartsWithIgnoringCase(QByteArrayView text, QByteArrayView start) {
    return text.size() >= start.size() &&
           text.first(start.size()).compare(start, Qt::CaseInsensitive) == 0;
}

// What follows "file:": "//" with an empty host or this machine's, then the path; or the path
// alone ("file:/music/a.mid").
std::optional<QByteArrayView> PathOfFileUrl(QByteArrayView rest) {
    if (!rest.startsWith("//")) {
        return rest.startsWith('/') ? std::optional(rest) : std::nullopt;
    }
    rest = rest.sliced(2);
    // For "//localhost/music/a.mid" the slash is at 9 once "//" is gone, so the host is
    // "localhost" and the path "/music/a.mid". With no slash there is no path to open.
    const qsizetype pathStart = rest.indexOf('/');
    if (pathStart < 0) {
        return std::nullopt;
    }
    const QByteArrayView host = rest.first(pathStart);
    // Another host's path names a file on that machine, not here.
    if (!host.isEmpty() && host.compare(kLocalHost, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return rest.sliced(pathStart);
}

} // namespace

// An empty result means the path is accepted. A NUL is refused because system calls would take the
// name as ending there.
QString PathRefusalReason(const QString& path) {
    if (path.contains(QChar(u'\0'))) {
        return QStringLiteral("The name holds a NUL byte.");
    }
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
        return QStringLiteral("The name holds a line break.");
    }
    return {};
}

AdmittedPaths AdmitPaths(const QStringList& paths) {
    AdmittedPaths admitted;
    for (const QString& path : paths) {
        const QString reason = PathRefusalReason(path);
        if (reason.isEmpty()) {
            admitted.paths.append(path);
        } else {
            admitted.refused.append({ShownPath(path), reason});
        }
    }
    return admitted;
}

// For display only: backslashes already in the name are not doubled, so the text can't be turned
// back into the path.
QString ShownPath(const QString& path) {
    QString shown = path;
    shown.replace(QChar(u'\0'), QStringLiteral("\\0"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return shown;
}

// "/a/b/../c" grows to "/a/b", is cut back to "/a" and ends as "/a/c". Empty segments are kept, so
// "/a//b" is unchanged, and a relative path is returned as it is.
QByteArray WithoutDotSegments(QByteArrayView path) {
    if (!path.startsWith('/')) {
        return path.toByteArray();
    }
    QByteArray kept;
    kept.reserve(path.size());
    qsizetype start = 1;
    // The <= lets a closing slash count as one last empty segment, which keeps the slash of "/a/".
    while (start <= path.size()) {
        const qsizetype slash = path.indexOf('/', start);
        const qsizetype end = slash < 0 ? path.size() : slash;
        const QByteArrayView segment = path.sliced(start, end - start);
        const bool last = slash < 0;
        if (segment == "..") {
            // At the root there is no slash to find and -1 becomes 0, so ".." can't climb above
            // it.
            kept.truncate(std::max<qsizetype>(kept.lastIndexOf('/'), 0));
        } else if (segment != ".") {
            kept.append('/').append(segment);
        }
        // A closing dot segment names a folder, so "/a/b/.." becomes "/a/" with its slash.
        if (last && (segment == "." || segment == "..")) {
            kept.append('/');
        }
        start = end + 1;
    }
    return kept.isEmpty() ? QByteArray("/") : kept;
}

// "../a.mid" in "/music" gives "/a.mid". With an empty folder, as WorkingFolderBytes returns on
// failure, a relative path stays relative.
QByteArray AbsolutePathBytes(QByteArrayView path, QByteArrayView folder) {
    if (path.startsWith('/') || folder.isEmpty()) {
        return WithoutDotSegments(path);
    }
    QByteArray absolute = folder.toByteArray();
    if (!absolute.endsWith('/')) {
        absolute.append('/');
    }
    return WithoutDotSegments(absolute.append(path));
}

QByteArray WorkingFolderBytes() {
    // Of any depth: the C library names a folder deeper than PATH_MAX too.
    char* folder = ::getcwd(nullptr, 0);
    if (folder == nullptr) {
        return {};
    }
    QByteArray bytes(folder);
    // getcwd allocated this buffer with malloc, so it is freed here once copied.
    std::free(folder);
    return bytes;
}

QString AbsolutePath(const QString& path, QByteArrayView folder) {
    return DecodePathBytes(AbsolutePathBytes(EncodePathBytes(path), folder));
}

std::optional<QByteArray> LocalPathOfFileUrl(QByteArrayView url) {
    if (!StartsWithIgnoringCase(url, kFileScheme)) {
        return std::nullopt;
    }
    const auto path = PathOfFileUrl(url.sliced(kFileScheme.size()));
    if (!path) {
        return std::nullopt;
    }
    // Decoding comes before the dot segments go, so "/music/%2E%2E/a%20b.mid" becomes "/a b.mid".
    // The host was split off earlier, so an encoded slash can't move its end.
    return WithoutDotSegments(QByteArray::fromPercentEncoding(path->toByteArray()));
}

bool IsFileUrl(QByteArrayView text) {
    return StartsWithIgnoringCase(text, kFileScheme) &&
           text.sliced(kFileScheme.size()).startsWith('/');
}

} // namespace tunelet
