#pragma once

// The private-profile functions over an INI file's bytes: sections and keys found without
// regard to ASCII letter case, the first of duplicates wins, a write changes only the line it
// touches (or adds one) and leaves every other byte of the file as it was.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace tunelet {

// The buffer the settings are read through: at most 2047 bytes of a value come back.
inline constexpr int kProfileBufferSize = 2048;

class ProfileText {
public:
    static ProfileText fromBytes(QByteArray bytes) { return ProfileText(std::move(bytes)); }
    const QByteArray& bytes() const { return bytes_; }

    // The value of key in the first section named section, blanks around it trimmed and one
    // pair of enclosing quotes removed; defaultValue when the section or key is missing. What
    // comes back is cut to bufferSize - 1 bytes, on a UTF-8 character boundary.
    QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView defaultValue,
                          int bufferSize = kProfileBufferSize) const;

    // The value read as ParseSettingsInteger reads it; nothing when missing or not a number.
    std::optional<std::int32_t> readInteger(QByteArrayView section, QByteArrayView key) const;

    // Replaces the key's value in place, or adds the key at the end of its section, or the
    // section at the end of the text. Any value reads back as written (up to the buffer's
    // limit): one that would not, such as one holding a line break, is stored escaped.
    // Names hold no line break or NUL and no blank at either end; a key holds no "=" and does
    // not begin with "[".
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);

private:
    explicit ProfileText(QByteArray bytes) : bytes_(std::move(bytes)) {}

    QByteArray bytes_;
};

// A signed decimal number, or a hexadecimal one after "$", "0x" or "0X" (32 bits, so
// "$FFFFFFFF" is -1); anything else, "12abc" and " 1" among it, is not a number.
std::optional<std::int32_t> ParseSettingsInteger(QByteArrayView text);

// A settings file is a few kilobytes; this much is room for any hand-edited one, and a link to
// a device that never ends is cut short of exhausting the memory.
inline constexpr std::size_t kMaxProfileFileBytes = 16u * 1024u * 1024u;

// The file's bytes; empty when it is missing or can't be read (not a regular file, larger than
// the limit, a link of another user's), as the reading functions treat it. A link of the
// user's own is followed.
QByteArray ReadProfileFile(const QString& path);

struct ProfileSetting {
    QByteArrayView section;
    QByteArrayView key;
    QByteArray value;
};

// Profile writes on the file at path, in order, as one replacement (ReplaceFile): the bytes
// are those the writes one by one would leave, and a crash leaves the old file or the new one,
// never some of the keys. Writes that change nothing leave the file alone. A missing folder is
// made (mode 0700). Throws ConfigWriteError naming the file, and the file the failure was on
// when that is another one, when it exists but can't be read, or can't be written; the file
// then stays as it was.
void WriteProfileStrings(const QString& path, std::span<const ProfileSetting> settings);
void WriteProfileString(const QString& path, QByteArrayView section, QByteArrayView key,
                        QByteArrayView value);

// Deletes what writes killed midway left beside the file.
void RemoveSettingsLeftovers(const QString& path);

} // namespace tunelet
