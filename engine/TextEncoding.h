#pragma once

// How a MIDI file's texts are read: each as UTF-8 where its bytes are valid UTF-8, the others
// in the file's one 8-bit code page, chosen once from all of them, so the title, the copyright
// and the words of one file read alike.

#include <span>
#include <string>
#include <string_view>

namespace tunelet::engine {

enum class CodePage { Windows1251, Windows1252 };

// Windows-1251 where the texts that are not UTF-8 read as Russian words, else Windows-1252.
CodePage ChooseCodePage(std::span<const std::string_view> texts);

// The text in UTF-8, cut at a NUL (some files end their texts C-style), a leading byte order
// mark skipped; from `page` unless it is UTF-8 already. A byte the code page leaves undefined
// becomes U+FFFD.
std::string ToUtf8(std::string_view bytes, CodePage page);

} // namespace tunelet::engine
