/*
 * Turns a request into one length-prefixed byte message and back. The decoder keeps no state: it
 * is handed the whole of what has arrived so far, and answers that more must come, that these
 * bytes can't be a message, or with the request. It judges the header before waiting for a
 * payload, so a length over the limit is refused at once. The encoder checks nothing, so token and
 * paths must already be such as the decoder accepts.
 */
#include "desktop/InstanceMessage.h"

#include <algorithm>
#include <optional>

namespace tunelet {

namespace {

constexpr char kMagic[] = {'T', 'N', 'L', 'T'};
constexpr char kVersion = 3;
constexpr qsizetype kKindAt = 5;
constexpr qsizetype kLengthAt = 6;

quint32 ReadLength(QByteArrayView bytes) {
    quint32 length = 0;
    // Most significant byte first: 00 00 01 02 gives 1 * 256 + 2 = 258. Without the cast, a byte
    // from 0x80 up could be sign-extended over the higher ones.
    for (qsizetype i = kLengthAt; i < kInstanceHeaderBytes; ++i) {
        length = (length << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return length;
}

// Reads up to the last header byte, so the caller must have all of them.
bool HeaderIsValid(QByteArrayView header) {
    const auto kind = static_cast<InstanceRequestKind>(header[kKindAt]);
    return header.first(sizeof kMagic) == QByteArrayView(kMagic, sizeof kMagic) &&
           header[sizeof kMagic] == kVersion &&
           (kind == InstanceRequestKind::Raise || kind == InstanceRequestKind::Open) &&
           ReadLength(header) <= kMaxInstancePayloadBytes;
}

std::optional<InstanceRequest> RequestOf(InstanceRequestKind kind, QByteArrayView payload) {
    const qsizetype tokenEnd = payload.indexOf('\0');
    if (kind == InstanceRequestKind::Raise) {
        return tokenEnd < 0 ? std::optional(InstanceRequest{kind, {}, payload.toByteArray()})
                            : std::nullopt;
    }
    if (tokenEnd < 0) {
        return std::nullopt;
    }
    // The split keeps empty pieces, so an Open with no path, or with two NULs in a row, yields an
    // empty one and fails the test for a leading slash.
    QList<QByteArray> paths = payload.sliced(tokenEnd + 1).toByteArray().split('\0');
    if (!std::ranges::all_of(paths, [](const QByteArray& path) { return path.startsWith('/'); })) {
        return std::nullopt;
    }
    return InstanceRequest{kind, paths, payload.first(tokenEnd).toByteArray()};
}

} // namespace

QByteArray EncodeInstanceRequest(const InstanceRequest& request) {
    QByteArray payload = request.activationToken;
    if (request.kind == InstanceRequestKind::Open) {
        payload += '\0' + request.paths.join('\0');
    }
    QByteArray message(kMagic, sizeof kMagic);
    message.append(kVersion);
    message.append(static_cast<char>(request.kind));
    const auto length = static_cast<quint32>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        message.append(static_cast<char>((length >> shift) & 0xFF));
    }
    return message + payload;
}

DecodedRequest DecodeInstanceRequest(QByteArrayView received) {
    const QByteArrayView header = received.first(std::min(received.size(), kInstanceHeaderBytes));
    const QByteArrayView expected(kMagic, sizeof kMagic);
    // Compares only as much as has come: "TN" may still become a message, "TX" can't.
    if (!expected.startsWith(header.first(std::min(header.size(), expected.size())))) {
        return {DecodeStatus::Malformed, {}};
    }
    if (header.size() < kInstanceHeaderBytes) {
        return {DecodeStatus::Incomplete, {}};
    }
    if (!HeaderIsValid(header)) {
        return {DecodeStatus::Malformed, {}};
    }
    // With a length of 5 the message is 15 bytes: 12 received are incomplete, 16 malformed.
    const qsizetype size = kInstanceHeaderBytes + ReadLength(header);
    if (received.size() < size) {
        return {DecodeStatus::Incomplete, {}};
    }
    const auto kind = static_cast<InstanceRequestKind>(header[kKindAt]);
    const QByteArrayView payload =
        received.sliced(kInstanceHeaderBytes, size - kInstanceHeaderBytes);
    const auto request = RequestOf(kind, payload);
    if (received.size() > size || !request) {
        return {DecodeStatus::Malformed, {}};
    }
    return {DecodeStatus::Complete, *request};
}

} // namespace tunelet
