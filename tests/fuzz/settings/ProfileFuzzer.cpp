// Arbitrary file bytes, one write of an arbitrary value: nothing crashes, the write changes no
// other line, no other key reads differently, and the written key reads back as written.

#include "settings/IniFile.h"

#include <array>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

using tunelet::ProfileText;

// Names as Tunelet passes them, letter case varied, and a few that look like other lines.
constexpr std::array<const char*, 6> kSections = {"MainWindow", "mainWINDOW", "PLEditor",
                                                  "S",          "[a]b",       "\xC3\x9C"};
constexpr std::array<const char*, 7> kKeys = {"Left", "LEFT", "WorkDir", "k", "", ";c", "#h"};
constexpr int kWholeValue = 1 << 24;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

QByteArray Folded(QByteArrayView name) {
    return name.toByteArray().toLower();
}

bool OnlyLettersDiffer(QByteArrayView a, QByteArrayView b) {
    // toLower folds only ASCII letters, as the profile's name matching does.
    return Folded(a) == Folded(b);
}

// What every name pair reads, to compare before and after a write.
std::array<std::array<QByteArray, kKeys.size()>, kSections.size()>
ReadAll(const ProfileText& text) {
    std::array<std::array<QByteArray, kKeys.size()>, kSections.size()> values;
    for (std::size_t s = 0; s < kSections.size(); ++s) {
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            values[s][k] = text.readString(kSections[s], kKeys[k], "\x01missing", kWholeValue);
            tunelet::ParseSettingsInteger(values[s][k]);
        }
    }
    return values;
}

bool HasLineEnd(QByteArrayView bytes) {
    return bytes.contains('\r') || bytes.contains('\n');
}

// The bytes between the longest common prefix and the longest common suffix of old and new
// hold no line end: the write touched one line's value, or only added lines.
void CheckChangedRegion(const QByteArray& before, const QByteArray& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (prefix + suffix < shorter &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    Check(!HasLineEnd(QByteArrayView(before).sliced(prefix, before.size() - suffix - prefix)));
}

void CheckReadBack(const ProfileText& text, const char* section, const char* key,
                   const QByteArray& value) {
    Check(text.readString(section, key, "", kWholeValue) == value);
    const QByteArray limited = text.readString(section, key, "");
    Check(value.startsWith(limited));
    Check(value.size() <= 2047 ? limited.size() == value.size()
                               : limited.size() <= 2047 && limited.size() >= 2044);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t section = input.ConsumeIntegralInRange<std::size_t>(0, kSections.size() - 1);
    const std::size_t key = input.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1);
    const auto number = input.ConsumeIntegral<std::int32_t>();
    const std::string value = input.ConsumeBytesAsString(input.ConsumeIntegral<std::uint16_t>());
    const std::string file = input.ConsumeRemainingBytesAsString();

    const QByteArray before = QByteArray::fromStdString(file);
    ProfileText text = ProfileText::fromBytes(before);
    const auto readBefore = ReadAll(text);

    const QByteArray written = QByteArray::fromStdString(value);
    text.writeString(kSections[section], kKeys[key], written);
    CheckChangedRegion(before, text.bytes());
    CheckReadBack(text, kSections[section], kKeys[key], written);

    const auto readAfter = ReadAll(text);
    for (std::size_t s = 0; s < kSections.size(); ++s) {
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            const bool same = OnlyLettersDiffer(kSections[s], kSections[section]) &&
                              OnlyLettersDiffer(kKeys[k], kKeys[key]);
            Check(same || readAfter[s][k] == readBefore[s][k]);
        }
    }

    const QByteArray once = text.bytes();
    text.writeString(kSections[section], kKeys[key], written);
    Check(text.bytes() == once);

    text.writeString(kSections[section], kKeys[key], QByteArray::number(number));
    Check(text.readInteger(kSections[section], kKeys[key]) == number);
    return 0;
}
