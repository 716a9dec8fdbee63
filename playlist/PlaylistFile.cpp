/*
 * Converts between playlist files and lists of paths, working on bytes until a path is complete,
 * so that names which aren't UTF-8 can pass through. Reading loads the file, cuts it into lines,
 * resolves each against the file's folder and sorts the results into admitted and refused. Writing
 * checks the entries, serializes them and replaces the file in one go. Failures of either leave as
 * PlaylistFileError, which RunShowingPlaylistFileError turns into a message box.
 */
#include "playlist/PlaylistFile.h"

#include "files/FileReplacement.h"
#include "files/PathBytes.h"
#include "files/RegularFile.h"
#include "texts/MessageBoxes.h"

#include <algorithm>
#include <cctype>

namespace tunelet {

namespace {

constexpr QByteArrayView kByteOrderMark = "\xEF\xBB\xBF";

// Gives the bytes taken by the line end at `at`, or 0 where there is none; `at` must lie inside
// the text.
qsizetype LineEndLength(QByteArrayView text, qsizetype at) {
    if (text[at] == '\n') {
        return 1;
    }
    if (text[at] == '\r') {
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    return 0;
}

QList<QByteArrayView> Lines(QByteArrayView text) {
    QList<QByteArrayView> lines;
    qsizetype lineStart = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const qsizetype endLength = LineEndLength(text, at);
        if (endLength > 0) {
            lines.append(text.sliced(lineStart, at - lineStart));
            // The loop's own increment steps over the last byte of the line end. In "a\r\nb" the
            // CR at 1 has length 2, so `at` becomes 2 and lineStart 3, and no empty line appears
            // between CR and LF.
            at += endLength - 1;
            lineStart = at + 1;
        }
    }
    // A last line without a line end still counts, while a text that ends in one gets no extra
    // empty line.
    if (lineStart < text.size()) {
        lines.append(text.sliced(lineStart));
    }
    return lines;
}

bool IsSchemeCharacter(char c) {
    // std::isalnum is undefined for negative values, which a plain char above 0x7F may have.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// "scheme://": a URL, not a relative path (a file name may hold a colon, but rarely "://").
bool LooksLikeUrl(QByteArrayView line) {
    const qsizetype colon = line.indexOf("://");
    // A colon above 0 rules out both "not found" (-1) and an empty scheme, and guarantees that
    // line[0] exists.
    return colon > 0 && std::isalpha(static_cast<unsigned char>(line[0])) != 0 &&
           std::all_of(line.begin(), line.begin() + colon, IsSchemeCharacter);
}

struct LineEntry {
    QByteArray path;
    QString refusal;
};

LineEntry EntryOfLine(QByteArrayView line, QByteArrayView folder) {
    if (!LooksLikeUrl(line) && !IsFileUrl(line)) {
        return {AbsolutePathBytes(line, folder), {}};
    }
    if (auto path = LocalPathOfFileUrl(line)) {
        return {std::move(*path), {}};
    }
    return {{}, QStringLiteral("It names no local file.")};
}

QString QuotedName(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

[[noreturn]] void Fail(const char* what, const QString& path, const QString& reason) {
    throw PlaylistFileError(
        (QLatin1String(what) + QuotedName(path) + QStringLiteral(". ") + reason).toStdString());
}

QByteArray FolderOf(const QString& path) {
    const QByteArray absolute = AbsolutePathBytes(EncodePathBytes(path), WorkingFolderBytes());
    // The slash stays on: "/music/a.m3u" gives "/music/".
    return absolute.left(absolute.lastIndexOf('/') + 1);
}

} // namespace

AdmittedPaths ParsePlaylist(QByteArrayView bytes, QByteArrayView folder) {
    // Left in place, the mark would hide a leading "#", and the first line would be taken for an
    // entry.
    if (bytes.startsWith(kByteOrderMark)) {
        bytes = bytes.sliced(kByteOrderMark.size());
    }
    AdmittedPaths entries;
    for (const QByteArrayView line : Lines(bytes)) {
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const LineEntry entry = EntryOfLine(line, folder);
        const QString path = DecodePathBytes(entry.path);
        // A refusal from EntryOfLine comes first, because its path is empty and has nothing to
        // check.
        const QString refusal = entry.refusal.isEmpty() ? PathRefusalReason(path) : entry.refusal;
        if (refusal.isEmpty()) {
            entries.paths.append(path);
        } else {
            // The line is shown as written, since a refused URL has no resolved path to show.
            entries.refused.append({ShownPath(DecodePathBytes(line)), refusal});
        }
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

AdmittedPaths ReadPlaylistFile(const QString& path) {
    const FileRead read =
        ReadRegularFile(EncodePathBytes(path).toStdString(), kMaxPlaylistFileBytes);
    if (!read.ok()) {
        Fail(read.opened ? "Cannot read file " : "Cannot open file ", path,
             QString::fromStdString(read.problem));
    }
    return ParsePlaylist(QByteArrayView(reinterpret_cast<const char*>(read.bytes.data()),
                                        static_cast<qsizetype>(read.bytes.size())),
                         FolderOf(path));
}

void WritePlaylistFile(const QString& path, const QStringList& paths) {
    for (const QString& entry : paths) {
        // A lone CR counts too, because Lines ends a line at it.
        if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'))) {
            throw PlaylistLineBreakError((QStringLiteral("Cannot save file ") + QuotedName(path) +
                                          QStringLiteral(". The path holds a line break: ") +
                                          QuotedName(entry))
                                             .toStdString(),
                                         entry);
        }
    }
    const QByteArray bytes = SerializePlaylist(paths);
    const std::string file = EncodePathBytes(path).toStdString();
    if (const std::optional<FileWriteFailure> failure =
            ReplaceFile(file, std::string_view(bytes.constData(), bytes.size()))) {
        const bool created = failure->step == FileWriteFailure::Step::Create;
        Fail(created ? "Cannot create file " : "Cannot write file ", path,
             DecodePathBytes(FailureReason(file, *failure)));
    }
}

// Catches PlaylistLineBreakError as well, through its base class; any other exception passes on to
// the caller.
bool RunShowingPlaylistFileError(MessageBoxes& messages, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const PlaylistFileError& error) {
        messages.error(QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace tunelet
