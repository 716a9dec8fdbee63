#pragma once

// The one message a starting Tunelet sends to the running one, and the byte it gets back.
// "TNLT", a version byte, the request's kind, the payload's length (4 bytes, big-endian) and
// the payload: first the start's activation token (what the desktop gave it to raise a window
// with, empty when none); for Open then a NUL and the files' absolute paths as bytes, in their
// order, a NUL between two (neither a token nor a path holds one). One message per connection;
// anything else, or more, is malformed.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace tunelet {

enum class InstanceRequestKind : char { Raise = 'R', Open = 'O' };

struct InstanceRequest {
    InstanceRequestKind kind = InstanceRequestKind::Raise;
    QList<QByteArray> paths;
    QByteArray activationToken;
};

enum class DecodeStatus { Incomplete, Malformed, Complete };

struct DecodedRequest {
    DecodeStatus status = DecodeStatus::Incomplete;
    InstanceRequest request;
};

// Room for a file manager's few thousand files at once.
inline constexpr qsizetype kMaxInstancePayloadBytes = 1024 * 1024;
inline constexpr qsizetype kInstanceHeaderBytes = 10;
inline constexpr qsizetype kMaxInstanceMessageBytes =
    kInstanceHeaderBytes + kMaxInstancePayloadBytes;
inline constexpr char kInstanceAccepted = 'A';

[[nodiscard]] QByteArray EncodeInstanceRequest(const InstanceRequest& request);
// `received` is everything read from the connection so far.
[[nodiscard]] DecodedRequest DecodeInstanceRequest(QByteArrayView received);

} // namespace tunelet
