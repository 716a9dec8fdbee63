#pragma once

// The interface texts of both languages. Windows read their entries by index whenever they
// refresh; only SetLanguage writes them.

#include <QString>
#include <array>
#include <cstdint>

namespace tunelet {

inline constexpr int kTextCount = 30;
using TextTable = std::array<QString, kTextCount>;

inline constexpr std::int32_t kLangEnglish = 0;
inline constexpr std::int32_t kLangRussian = 1;

extern TextTable LangTexts;
extern TextTable ErrTexts;
extern std::int32_t LangNumber;

// 0 selects English, 1 Russian; any other value copies nothing but is still recorded.
void SetLanguage(std::int32_t lang);

// The stored tables, for tests and for code that needs a text of a language not selected.
const TextTable& RusTexts();
const TextTable& EngTexts();
const TextTable& RusErrors();
const TextTable& EngErrors();

} // namespace tunelet
