#pragma once

// Names from outside can be of any length (a playlist line of 60 MiB, say); a window that lays
// out or draws such a text takes minutes. Every name a window shows goes through here first.

#include <QString>

namespace tunelet {

// The most characters of a name a window shows; longer names are cut in the middle.
inline constexpr qsizetype kMostShownCharacters = 1024;

// The name as it is when it is short enough, else its start and its end with "…[mark]…"
// between them, where `lengthMark` ("length %1") says the full length in characters. A
// character written as two UTF-16 units is never split.
[[nodiscard]] QString BoundedName(const QString& name, const QString& lengthMark);

// The text with each of its lines bounded as a name is.
[[nodiscard]] QString BoundedLines(const QString& text, const QString& lengthMark);

} // namespace tunelet
