/*
 * Turns bytes of unstated encoding into UTF-8. ChooseCodePage weighs a set of texts together and
 * settles on one code page; ToUtf8 takes that page for each text but uses it only where the bytes
 * aren't valid UTF-8 already. Both rest on one iconv wrapper, which checks when strict and
 * converts when not.
 */
#include "engine/TextEncoding.h"

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <vector>

namespace tunelet::engine {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

const char* IconvNameOf(CodePage page) {
    return page == CodePage::Windows1251 ? "WINDOWS-1251" : "WINDOWS-1252";
}

class Converter {
public:
    explicit Converter(const char* from) : handle_(iconv_open("UTF-8", from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1 cast to the handle type, not as null.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // None when a byte can't be read and `strict`; else each such byte becomes U+FFFD.
    std::optional<std::string> convert(std::string_view bytes, bool strict) {
        std::string out;
        char buffer[256];
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* next = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t done = iconv(handle_, &in, &inLeft, &next, &outLeft);
            out.append(buffer, static_cast<std::size_t>(next - buffer));
            // E2BIG only means the buffer is full: iconv has moved `in` past what it converted, so
            // the next round goes on from there.
            if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
                continue;
            }
            if (strict) {
                return std::nullopt;
            }
            // iconv leaves `in` at the byte it could not read; stepping over exactly one keeps the
            // loop moving and retries from the next.
            out += kReplacement;
            ++in;
            --inLeft;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t handle_;
};

bool IsValidUtf8(std::string_view text) {
    // Converting UTF-8 to itself makes iconv check every sequence; an empty text passes.
    Converter utf8("UTF-8");
    return utf8.valid() && utf8.convert(text, true).has_value();
}

// Russian and Western letters share the bytes 0xC0 to 0xFF of the two code pages. Russian
// words are made of such bytes only; a Western text has an accented letter here and there,
// between plain Latin ones.
bool ReadsAsRussian(std::span<const std::string_view> texts) {
    // 0xA8 and 0xB8 are the Russian letter io in Windows-1251, which lies outside the main range.
    const auto high = [](unsigned char c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; };
    const auto latin = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    long highPairs = 0;
    long mixedPairs = 0;
    for (const std::string_view text : texts) {
        for (std::size_t i = 1; i < text.size(); ++i) {
            const auto a = static_cast<unsigned char>(text[i - 1]);
            const auto b = static_cast<unsigned char>(text[i]);
            highPairs += high(a) && high(b) ? 1 : 0;
            mixedPairs += (high(a) && latin(b)) || (latin(a) && high(b)) ? 1 : 0;
        }
    }
    // Six Russian letters in a row give 5 high pairs and no mixed one; "caf\xE9" gives 0 and 1. A
    // tie, as with no texts at all, reads as Western.
    return highPairs > mixedPairs;
}

std::string_view WithoutMarks(std::string_view bytes) {
    // The views returned point into the caller's bytes, so those must outlive them.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        bytes = bytes.substr(0, nul);
    }
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return bytes;
}

} // namespace

CodePage ChooseCodePage(std::span<const std::string_view> texts) {
    std::vector<std::string_view> eightBit;
    for (const std::string_view text : texts) {
        // Plain ASCII is valid UTF-8 too, so such texts have no say in the choice.
        if (!IsValidUtf8(WithoutMarks(text))) {
            eightBit.push_back(text);
        }
    }
    return ReadsAsRussian(eightBit) ? CodePage::Windows1251 : CodePage::Windows1252;
}

std::string ToUtf8(std::string_view bytes, CodePage page) {
    const std::string_view text = WithoutMarks(bytes);
    if (IsValidUtf8(text)) {
        return std::string(text);
    }
    Converter converter(IconvNameOf(page));
    if (!converter.valid()) {
        return std::string(text);
    }
    return converter.convert(text, false).value_or(std::string());
}

} // namespace tunelet::engine
