#pragma once

// File names are bytes on this platform, not always valid UTF-8. Valid UTF-8 decodes as usual;
// every byte that is not part of a valid sequence becomes the lone surrogate
// U+DC80 + (byte - 0x80), so any name comes back exact (Qt's own decoding replaces such bytes).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tunelet {

QString DecodePathBytes(QByteArrayView bytes);
QByteArray EncodePathBytes(const QString& path);

} // namespace tunelet
