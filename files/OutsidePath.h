#pragma once

// Paths that come from outside the player: the command line, a later start, a drop, the
// desktop's media controls, a playlist file. Each is made absolute once, where it comes in,
// with its bytes kept (files/PathBytes), and one that holds a NUL or a line break is refused:
// the playlist file ends its lines there, so the entry would not come back as it went.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tunelet {

struct RefusedPath {
    // The path as it can be shown, its control characters written out.
    QString shown;
    QString reason;
};

struct AdmittedPaths {
    QStringList paths;
    QList<RefusedPath> refused;
};

// Why the path can't enter the list, or an empty text when it can.
[[nodiscard]] QString PathRefusalReason(const QString& path);
// The paths that may enter, in their order, and the others with their reasons.
[[nodiscard]] AdmittedPaths AdmitPaths(const QStringList& paths);
// NUL, CR and LF written as \0, \r and \n, so a box shows where they stood.
[[nodiscard]] QString ShownPath(const QString& path);

// An absolute path without its "." and ".." segments, as a shell's `cd` reads them ("/a/b/../c"
// is "/a/c"); every other byte is kept, doubled slashes too. A relative path is kept as it is.
[[nodiscard]] QByteArray WithoutDotSegments(QByteArrayView path);
// A relative `path` is taken from `folder`; either way "." and ".." are taken out. Links are
// left to the file system.
[[nodiscard]] QByteArray AbsolutePathBytes(QByteArrayView path, QByteArrayView folder);
// The process's working folder, of any depth, or nothing when it can't be named (removed).
[[nodiscard]] QByteArray WorkingFolderBytes();
[[nodiscard]] QString AbsolutePath(const QString& path, QByteArrayView folder);

// A file URL's path (RFC 8089): after "file:" either "//" with an empty host or "localhost" in
// any letter case, or the path alone; its percent escapes stand for its bytes, "." and ".."
// are taken out. Nothing for any other URL.
[[nodiscard]] std::optional<QByteArray> LocalPathOfFileUrl(QByteArrayView url);
// Whether the text begins "file:/" in any letter case: a URL, not a relative name.
[[nodiscard]] bool IsFileUrl(QByteArrayView text);

} // namespace tunelet
