/*
 * Screens paths that arrive as text and turns relative names and file URLs into absolute byte
 * paths. Admission rests on one test, an empty refusal reason, so the list and the reasons can't
 * disagree. The absolute forms work on bytes, and the QString variant goes through the encode and
 * decode pair of core/PathBytes so that names that are not valid UTF-8 survive.
 */
#include "core/OutsidePath.h"

#include "core/PathBytes.h"

#include <climits>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr QByteArrayView kFileScheme = "file://";
constexpr QByteArrayView kLocalHost = "localhost";

} // namespace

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

QString ShownPath(const QString& path) {
    QString shown = path;
    // A backslash already in the name is not doubled, so the result is for display and can't be
    // turned back into the path.
    shown.replace(QChar(u'\0'), QStringLiteral("\\0"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return shown;
}

QByteArray AbsolutePathBytes(QByteArrayView path, QByteArrayView folder) {
    // With an empty `folder`, which WorkingFolderBytes() gives on failure, a relative path stays
    // relative.
    if (path.startsWith('/') || folder.isEmpty()) {
        return path.toByteArray();
    }
    QByteArray absolute = folder.toByteArray();
    if (!absolute.endsWith('/')) {
        absolute.append('/');
    }
    return absolute.append(path);
}

QByteArray WorkingFolderBytes() {
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr) {
        return {};
    }
    return QByteArray(folder);
}

QString AbsolutePath(const QString& path, QByteArrayView folder) {
    return DecodePathBytes(AbsolutePathBytes(EncodePathBytes(path), folder));
}

std::optional<QByteArray> LocalPathOfFileUrl(QByteArrayView url) {
    if (url.size() < kFileScheme.size() ||
        QByteArrayView(url.first(kFileScheme.size())).compare(kFileScheme, Qt::CaseInsensitive) !=
            0) {
        return std::nullopt;
    }
    QByteArrayView rest = url.sliced(kFileScheme.size());
    // The slash is tested so that a host such as "localhostx" is not cut. It stays in `rest`:
    // "localhost/a%20b.mid" becomes "/a%20b.mid", then "/a b.mid".
    if (rest.size() > kLocalHost.size() && rest.startsWith(kLocalHost) &&
        rest[kLocalHost.size()] == '/') {
        rest = rest.sliced(kLocalHost.size());
    }
    if (!rest.startsWith('/')) {
        return std::nullopt;
    }
    return QByteArray::fromPercentEncoding(rest.toByteArray());
}

} // namespace tunelet
