/*
 * Turns file names from bytes into QString and back without losing a byte. The decoder asks
 * SequenceLength what starts at each place and writes either the code point found or one escape
 * unit for a single byte. The encoder walks the UTF-16 units and turns escape units back into
 * their bytes.
 */
#include "files/PathBytes.h"

namespace tunelet {

namespace {

// Adding a byte from 0x80 to 0xFF gives U+DC80 to U+DCFF: 0xE9 becomes U+DCE9. Valid input can't
// decode to such a lone unit, since SequenceLength refuses encoded surrogates.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `at`, or 0 when its first byte is not part of one.
// The second byte's range excludes overlong forms, surrogates and code points above U+10FFFF.
qsizetype SequenceLength(const unsigned char* at, qsizetype left) {
    const unsigned char lead = at[0];
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end is refused before at[1] is
    // read.
    if (left < length || at[1] < low || at[1] > high) {
        return 0;
    }
    for (qsizetype i = 2; i < length; ++i) {
        if (!IsContinuation(at[i])) {
            return 0;
        }
    }
    return length;
}

// Expects a length that SequenceLength accepted. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
char32_t CodePoint(const unsigned char* at, qsizetype length) {
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = at[0] & kLeadMask[length];
    for (qsizetype i = 1; i < length; ++i) {
        value = (value << 6) | (at[i] & 0x3F);
    }
    return value;
}

void AppendUtf8(QByteArray& out, char32_t value) {
    if (value < 0x80) {
        out.append(char(value));
    } else if (value < 0x800) {
        out.append(char(0xC0 | (value >> 6)));
        out.append(char(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.append(char(0xE0 | (value >> 12)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    } else {
        out.append(char(0xF0 | (value >> 18)));
        out.append(char(0x80 | ((value >> 12) & 0x3F)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    }
}

} // namespace

QString DecodePathBytes(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    for (qsizetype at = 0; at < size;) {
        const qsizetype length = SequenceLength(data + at, size - at);
        if (length == 0) {
            // Just one byte is escaped and the next is tried afresh: E2 82 41 gives U+DCE2, U+DC82
            // and "A".
            text.append(QChar(char16_t(kEscapeBase + data[at])));
            ++at;
            continue;
        }
        const char32_t value = length == 1 ? data[at] : CodePoint(data + at, length);
        if (QChar::requiresSurrogates(value)) {
            text.append(QChar(QChar::highSurrogate(value)));
            text.append(QChar(QChar::lowSurrogate(value)));
        } else {
            text.append(QChar(char16_t(value)));
        }
        at += length;
    }
    return text;
}

QByteArray EncodePathBytes(const QString& path) {
    QByteArray out;
    out.reserve(path.size());
    const qsizetype size = path.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t unit = path[at].unicode();
        // Pairs are tested before escapes, as a pair's low half can lie in the escape range:
        // U+1F4E9 is D83D DCE9, and taken alone its second unit would become the byte E9.
        if (QChar::isHighSurrogate(unit) && at + 1 < size && path[at + 1].isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(unit, path[at + 1].unicode()));
            ++at;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out.append(char(unit - kEscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // A surrogate that is neither paired nor an escape stands for no byte, so U+FFFD is
            // written and the text does not come back as it was.
            AppendUtf8(out, QChar::ReplacementCharacter);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace tunelet
