#pragma once

#include <QString>

namespace tunelet {

// The file-name part of a path: the text after the last "/", or the whole path.
inline QString ShortName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace tunelet
