/*
 * Turns a playlist's bytes into a list of paths and back, and carries both forms to and from disk.
 * ReadPlaylistFile fetches the bytes and hands them to ParsePlaylist, while WritePlaylistFile
 * checks the entries, serializes them and replaces the target through a QSaveFile. Failures leave
 * as PlaylistFileError or the line break error derived from it, so a caller gets either a whole
 * result or an exception.
 */
#include "playlist/PlaylistFile.h"

#include "core/PathBytes.h"
#include "files/RegularFile.h"

#include <QSaveFile>

namespace tunelet {

namespace {

// Gives the length of the line end at `at`, or 0 when there is none. CR LF counts as one end of
// two bytes, so it doesn't produce an extra empty line. `at` must lie inside the text.
qsizetype LineEndLength(QByteArrayView text, qsizetype at) {
    if (text[at] == '\n') {
        return 1;
    }
    if (text[at] == '\r') {
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    return 0;
}

QString QuotedName(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

[[noreturn]] void Fail(const char* what, const QString& path, const QString& reason) {
    throw PlaylistFileError(
        (QLatin1String(what) + QuotedName(path) + QStringLiteral(". ") + reason).toStdString());
}

} // namespace

QStringList ParsePlaylist(const QByteArray& bytes) {
    QByteArrayView text(bytes);
    // Text from the first NUL on is ignored; only the view is shortened, the bytes stay as they
    // are.
    const qsizetype end = text.indexOf('\0');
    if (end >= 0) {
        text.truncate(end);
    }
    QStringList entries;
    qsizetype lineStart = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const qsizetype endLength = LineEndLength(text, at);
        if (endLength > 0) {
            entries.append(DecodePathBytes(text.sliced(lineStart, at - lineStart)));
            // Stops on the line end's last byte, since the loop adds one more. For "a\r\nb" the
            // end is found at 1 with length 2, `at` becomes 2 and the next line starts at 3.
            at += endLength - 1;
            lineStart = at + 1;
        }
    }
    // A last line without a line end still counts, while a text that ends in one adds no further
    // entry.
    if (lineStart < text.size()) {
        entries.append(DecodePathBytes(text.sliced(lineStart)));
    }
    return entries;
}

QByteArray SerializePlaylist(const QStringList& paths) {
    QByteArray bytes;
    for (const QString& path : paths) {
        bytes.append(EncodePathBytes(path));
        bytes.append("\r\n");
    }
    return bytes;
}

QStringList ReadPlaylistFile(const QString& path) {
    const FileRead read =
        ReadRegularFile(EncodePathBytes(path).toStdString(), kMaxPlaylistFileBytes);
    if (!read.ok()) {
        Fail(read.opened ? "Cannot read file " : "Cannot open file ", path,
             QString::fromStdString(read.problem));
    }
    return ParsePlaylist(QByteArray(reinterpret_cast<const char*>(read.bytes.data()),
                                    static_cast<qsizetype>(read.bytes.size())));
}

void WritePlaylistFile(const QString& path, const QStringList& paths) {
    // The whole list is checked before the file is opened, so a refused entry leaves the disk
    // untouched.
    for (const QString& entry : paths) {
        if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'))) {
            throw PlaylistLineBreakError((QStringLiteral("Cannot save file ") + QuotedName(path) +
                                          QStringLiteral(". The path holds a line break: ") +
                                          QuotedName(entry))
                                             .toStdString(),
                                         entry);
        }
    }
    QSaveFile file(path);
    // Unbuffered, so that a short write (disk full) is seen here: QSaveFile::commit() does not
    // report a failure of its final flush and would rename a cut file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail("Cannot create file ", path, file.errorString());
    }
    const QByteArray bytes = SerializePlaylist(paths);
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // A write may take only part of the bytes, and the loop then goes on from there. Zero
        // counts as failure too, or the loop would never end.
        if (written <= 0) {
            Fail("Cannot write file ", path, file.errorString());
        }
        done += written;
    }
    // Only the commit puts the new contents in the target's place; a throw before it drops the
    // temporary file and leaves the old one.
    if (!file.commit()) {
        Fail("Cannot write file ", path, file.errorString());
    }
}

} // namespace tunelet
