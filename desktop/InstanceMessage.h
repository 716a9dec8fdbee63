#pragma once

// The one message a starting Tunelet sends to the running one, and the byte it gets back.
// "TNLT", a version byte, the request's kind, the payload's length (4 bytes, big-endian) and
// the payload: nothing for Raise, the file's absolute path as bytes for Open. One message per
// connection; anything else, or more, is malformed.

#include <QByteArray>
#include <QByteArrayView>

namespace tunelet {

enum class InstanceRequestKind : char { Raise = 'R', Open = 'O' };

struct InstanceRequest {
    InstanceRequestKind kind = InstanceRequestKind::Raise;
    QByteArray path;
};

enum class DecodeStatus { Incomplete, Malformed, Complete };

struct DecodedRequest {
    DecodeStatus status = DecodeStatus::Incomplete;
    InstanceRequest request;
};

inline constexpr qsizetype kMaxInstancePathBytes = 16 * 1024;
inline constexpr qsizetype kInstanceHeaderBytes = 10;
inline constexpr qsizetype kMaxInstanceMessageBytes = kInstanceHeaderBytes + kMaxInstancePathBytes;
inline constexpr char kInstanceAccepted = 'A';

[[nodiscard]] QByteArray EncodeInstanceRequest(const InstanceRequest& request);
// `received` is everything read from the connection so far.
[[nodiscard]] DecodedRequest DecodeInstanceRequest(QByteArrayView received);

} // namespace tunelet
