#pragma once

// The code page of a MIDI file's texts: chosen once from all of them, so the title, the
// copyright and the words of one file read alike.

#include <span>
#include <string>
#include <string_view>

namespace tunelet::engine {

enum class CodePage { Utf8, Windows1251, Windows1252 };

// UTF-8 where every text is valid UTF-8; else Windows-1251 where the bytes read as Russian
// words, else Windows-1252.
CodePage ChooseCodePage(std::span<const std::string_view> texts);

// The text in UTF-8, cut at a NUL (some files end their texts C-style), a leading byte order
// mark skipped. A byte the code page leaves undefined becomes U+FFFD.
std::string ToUtf8(std::string_view bytes, CodePage page);

} // namespace tunelet::engine
