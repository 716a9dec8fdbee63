#include "settings/IniFile.h"

#include "files/FileReplacement.h"
#include "files/OwnLinks.h"
#include "files/PathBytes.h"
#include "files/RegularFile.h"
#include "settings/Config.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace tunelet {

namespace {

// Positions in the text: [begin, contentEnd) is the line, [contentEnd, end) its line end.
struct Line {
    qsizetype begin;
    qsizetype contentEnd;
    qsizetype end;
};

// Line indexes: the header is lines[header], its own lines run up to lines[end - 1].
struct SectionSpan {
    qsizetype header;
    qsizetype end;
};

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";
// Starts a value stored percent-encoded because it would not read back as it stands.
constexpr QByteArrayView kEscapedTag = "@Escaped:";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters fold, as in the Windows functions; UTF-8 bytes must match exactly.
bool SameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && IsBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

bool IsQuoted(QByteArrayView text) {
    return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

QByteArrayView WithoutQuotes(QByteArrayView text) {
    return IsQuoted(text) ? text.sliced(1, text.size() - 2) : text;
}

// CR LF, LF and a lone CR all end a line. A leading byte-order mark is no part of the first
// line, so that a file saved by an editor that adds one keeps its first section.
std::vector<Line> SplitLines(QByteArrayView text) {
    std::vector<Line> lines;
    qsizetype pos = text.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0;
    while (pos < text.size()) {
        qsizetype contentEnd = pos;
        while (contentEnd < text.size() && text[contentEnd] != '\r' && text[contentEnd] != '\n') {
            ++contentEnd;
        }
        qsizetype end = contentEnd;
        if (end < text.size()) {
            end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        }
        lines.push_back({pos, contentEnd, end});
        pos = end;
    }
    return lines;
}

// The file's own line end, for the lines a write adds; CR LF for a file that has none yet.
QByteArray LineEndStyle(QByteArrayView text, const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.end > line.contentEnd) {
            return text.sliced(line.contentEnd, line.end - line.contentEnd).toByteArray();
        }
    }
    return QByteArrayLiteral("\r\n");
}

QByteArrayView Content(QByteArrayView text, const Line& line) {
    return text.sliced(line.begin, line.contentEnd - line.begin);
}

// "[ name ]": the name runs to the last "]"; a line without one is no header.
std::optional<QByteArrayView> SectionName(QByteArrayView content) {
    const QByteArrayView line = Trimmed(content);
    const qsizetype close = line.lastIndexOf(']');
    if (!line.startsWith('[') || close < 1) {
        return std::nullopt;
    }
    return Trimmed(line.sliced(1, close - 1));
}

// Keys before the first section belong to none: they are kept but can't be reached.
std::optional<SectionSpan> FindSection(QByteArrayView text, const std::vector<Line>& lines,
                                       QByteArrayView name) {
    const qsizetype count = static_cast<qsizetype>(lines.size());
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<QByteArrayView> found = SectionName(Content(text, lines[i]));
        if (!found || !SameName(*found, name)) {
            continue;
        }
        qsizetype end = i + 1;
        while (end < count && !SectionName(Content(text, lines[end]))) {
            ++end;
        }
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

// Where the value of the section's first line for key lies in the text, blanks before it left
// out.
struct ValueSpan {
    qsizetype begin;
    qsizetype end;
};

std::optional<ValueSpan> FindValue(QByteArrayView text, const std::vector<Line>& lines,
                                   SectionSpan section, QByteArrayView key) {
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        const QByteArrayView content = Content(text, lines[i]);
        const qsizetype equals = content.indexOf('=');
        if (equals < 0 || !SameName(Trimmed(content.first(equals)), key)) {
            continue;
        }
        qsizetype value = lines[i].begin + equals + 1;
        while (value < lines[i].contentEnd && IsBlank(text[value])) {
            ++value;
        }
        return ValueSpan{value, lines[i].contentEnd};
    }
    return std::nullopt;
}

// A value as the reading functions return it: up to a NUL, blanks and quotes removed.
QByteArrayView StoredValue(QByteArrayView text, ValueSpan span) {
    QByteArrayView value = text.sliced(span.begin, span.end - span.begin);
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0) {
        value.truncate(nul);
    }
    return WithoutQuotes(Trimmed(value));
}

bool ReadsBackAsWritten(QByteArrayView value) {
    return value.indexOf('\r') < 0 && value.indexOf('\n') < 0 && value.indexOf('\0') < 0 &&
           Trimmed(value).size() == value.size() && !IsQuoted(value) &&
           !value.startsWith(kEscapedTag);
}

bool NeedsPercent(unsigned char c) {
    return c <= ' ' || c == 0x7F || c == '%' || IsQuote(static_cast<char>(c));
}

// Control bytes, blanks, quotes and "%" become %XX; everything else, UTF-8 too, stays legible.
QByteArray Escaped(QByteArrayView value) {
    QByteArray out = kEscapedTag.toByteArray();
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsPercent(byte)) {
            out += '%';
            out += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = AsciiLower(c);
    return (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
}

// A "%" not followed by two hexadecimal digits (in a hand-edited file) stays as it is.
QByteArray Unescaped(QByteArrayView stored) {
    if (!stored.startsWith(kEscapedTag)) {
        return stored.toByteArray();
    }
    const QByteArrayView encoded = stored.sliced(kEscapedTag.size());
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const int high =
            (encoded[i] == '%' && i + 2 < encoded.size()) ? HexDigit(encoded[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(encoded[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most bufferSize - 1 bytes, without the start of a character the cut would split.
QByteArray CutToBuffer(QByteArray value, int bufferSize) {
    const qsizetype limit = bufferSize > 0 ? bufferSize - 1 : 0;
    if (value.size() <= limit) {
        return value;
    }
    qsizetype cut = limit;
    for (int back = 0; back < 3 && cut > 0 && IsUtf8Continuation(value[cut]); ++back) {
        --cut;
    }
    value.truncate(IsUtf8Continuation(value[cut]) ? limit : cut);
    return value;
}

[[noreturn]] void ThrowWriteError(const QString& path, const QString& reason) {
    throw ConfigWriteError(
        QStringLiteral("Unable to write to %1: %2").arg(path, reason).toStdString());
}

[[noreturn]] void ThrowWriteError(const QString& path, int error) {
    ThrowWriteError(path, QString::fromStdString(std::generic_category().message(error)));
}

QByteArray ToByteArray(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

FileRead ReadSettingsFile(const QString& path) {
    return ReadThroughOwnLinks(EncodePathBytes(path).toStdString(), kMaxProfileFileBytes);
}

// An existing file as it is, so that a write never replaces a file it could not read.
QByteArray ReadFileForUpdate(const QString& path) {
    const FileRead read = ReadSettingsFile(path);
    if (read.missing) {
        return {};
    }
    if (!read.ok()) {
        ThrowWriteError(path, QString::fromStdString(read.problem));
    }
    return ToByteArray(read.bytes);
}

// Mode 0700, as the configuration folder is to be made when it is missing.
void MakeFolderPath(const QString& path, const QByteArray& folder) {
    struct stat info {};
    if (folder.isEmpty() || ::stat(folder.constData(), &info) == 0) {
        return;
    }
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0) {
        MakeFolderPath(path, folder.first(slash));
    }
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        ThrowWriteError(path, errno);
    }
}

void ReplaceSettingsFile(const QString& path, const QByteArray& bytes) {
    const std::string file = EncodePathBytes(path).toStdString();
    MakeFolderPath(path, QByteArray::fromStdString(FolderOf(file)));
    if (const std::optional<FileWriteFailure> failure =
            ReplaceFile(file, std::string_view(bytes.constData(), bytes.size()))) {
        ThrowWriteError(path, DecodePathBytes(FailureReason(file, *failure)));
    }
}

} // namespace

QByteArray ProfileText::readString(QByteArrayView section, QByteArrayView key,
                                   QByteArrayView defaultValue, int bufferSize) const {
    const std::vector<Line> lines = SplitLines(bytes_);
    const std::optional<SectionSpan> span = FindSection(bytes_, lines, section);
    const std::optional<ValueSpan> value =
        span ? FindValue(bytes_, lines, *span, key) : std::nullopt;
    if (!value) {
        return CutToBuffer(defaultValue.toByteArray(), bufferSize);
    }
    return CutToBuffer(Unescaped(StoredValue(bytes_, *value)), bufferSize);
}

std::optional<std::int32_t> ProfileText::readInteger(QByteArrayView section,
                                                     QByteArrayView key) const {
    return ParseSettingsInteger(readString(section, key, {}));
}

void ProfileText::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    const QByteArray stored = ReadsBackAsWritten(value) ? value.toByteArray() : Escaped(value);
    const std::vector<Line> lines = SplitLines(bytes_);
    const QByteArray lineEnd = LineEndStyle(bytes_, lines);
    const std::optional<SectionSpan> span = FindSection(bytes_, lines, section);
    if (span) {
        if (const std::optional<ValueSpan> value = FindValue(bytes_, lines, *span, key)) {
            bytes_.replace(value->begin, value->end - value->begin, stored);
            return;
        }
    }
    // A new line goes after the section's last line that is not blank, a new section at the
    // very end; a last line without a line end gets one first.
    qsizetype after = static_cast<qsizetype>(lines.size()) - 1;
    if (span) {
        after = span->header;
        for (qsizetype i = span->header + 1; i < span->end; ++i) {
            if (!Trimmed(Content(bytes_, lines[i])).isEmpty()) {
                after = i;
            }
        }
    }
    QByteArray added;
    qsizetype at = bytes_.size();
    if (after >= 0) {
        at = lines[after].end;
        if (lines[after].end == lines[after].contentEnd && lines[after].begin < lines[after].end) {
            added += lineEnd;
        }
    }
    if (!span) {
        added += '[' + section.toByteArray() + ']' + lineEnd;
    }
    added += key.toByteArray() + '=' + stored + lineEnd;
    bytes_.insert(at, added);
}

std::optional<std::int32_t> ParseSettingsInteger(QByteArrayView text) {
    int base = 10;
    bool negative = false;
    if (text.startsWith('$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.size() >= 2 && text[0] == '0' && AsciiLower(text[1]) == 'x') {
        base = 16;
        text = text.sliced(2);
    } else if (text.startsWith('+') || text.startsWith('-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    // Decimal runs to -2^31 .. 2^31 - 1; hexadecimal to 32 bits, read as a signed number.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t number = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        number = number * base + static_cast<std::uint64_t>(digit);
        if (number > limit) {
            return std::nullopt;
        }
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? std::uint64_t{0} - number : number);
    return static_cast<std::int32_t>(bits);
}

QByteArray ReadProfileFile(const QString& path) {
    const FileRead read = ReadSettingsFile(path);
    return read.ok() ? ToByteArray(read.bytes) : QByteArray();
}

void WriteProfileStrings(const QString& path, std::span<const ProfileSetting> settings) {
    const QByteArray old = ReadFileForUpdate(path);
    ProfileText text = ProfileText::fromBytes(old);
    for (const ProfileSetting& setting : settings) {
        text.writeString(setting.section, setting.key, setting.value);
    }
    if (text.bytes() != old) {
        ReplaceSettingsFile(path, text.bytes());
    }
}

void WriteProfileString(const QString& path, QByteArrayView section, QByteArrayView key,
                        QByteArrayView value) {
    const ProfileSetting setting{section, key, value.toByteArray()};
    WriteProfileStrings(path, {&setting, 1});
}

void RemoveSettingsLeftovers(const QString& path) {
    RemoveReplacementLeftovers(EncodePathBytes(path).toStdString());
}

} // namespace tunelet
