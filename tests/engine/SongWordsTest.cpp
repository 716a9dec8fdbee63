// The words read from files as real ones carry them, and the code page chosen for their texts.

#include "engine/MidiFile.h"
#include "engine/Song.h"
#include "engine/TextEncoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tunelet::engine {
namespace {

// TUNELET_FIXTURES_DIR has to be defined by the build as a string; it needs no slash at its end.
std::string Fixture(const char* name) {
    return std::string(TUNELET_FIXTURES_DIR) + "/lyrics/" + name;
}

// Joins the syllables with nothing between them, so the spaces between words must come from the
// syllables' own texts.
std::string LineText(const WordsLine& line) {
    std::string text;
    for (const WordsSyllable& syllable : line.syllables) {
        text += syllable.text;
    }
    return text;
}

// What one fixture file must give. The entry of paragraphs at an index belongs to the line at the
// same index, so both lists need the same length; an empty title or performer means that none is
// found.
struct WordsCase {
    const char* file;
    std::vector<std::string> lines;
    std::vector<bool> paragraphs;
    std::string title;
    std::string performer;
};

class SongWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SongWordsTest, ReadsTheLinesParagraphsAndTitle) {
    const WordsCase& expected = GetParam();
    const ReadResult read = ReadMidiFile(Fixture(expected.file));
    // Only a read with nothing to report will do here, and the reader's problem text is shown
    // otherwise.
    ASSERT_EQ(read.status, ReadStatus::Ok) << read.problem;
    const Song song(read.file);
    const SongWords& words = song.words();
    // Has to stop the test on a mismatch, since the loop uses the song's line count to index the
    // expected lists.
    ASSERT_EQ(words.lines.size(), expected.lines.size());
    for (std::size_t i = 0; i < words.lines.size(); ++i) {
        EXPECT_EQ(LineText(words.lines[i]), expected.lines[i]) << "line " << i;
        EXPECT_EQ(words.lines[i].opensParagraph, expected.paragraphs[i]) << "line " << i;
    }
    EXPECT_EQ(words.title, expected.title);
    EXPECT_EQ(words.performer, expected.performer);
}

// The first line never counts as opening a paragraph, even though the song begins there; the flag
// marks a line that follows a break, such as the empty line before "Fin déjà".
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SongWordsTest,
    ::testing::Values(
        WordsCase{"russian-1251.kar",
                  {"В лесу родилась ёлочка,", "В лесу она росла.", "Зимой и летом стройная,",
                   "Зелёная была."},
                  {false, false, true, false},
                  "В лесу родилась ёлочка",
                  "Раиса Кудашева"},
        WordsCase{"western-1252.kar",
                  {"Frère Jacques,", "Dormez-vous ?", "Sonnez les matines,", "Ding, dang, dong."},
                  {false, false, true, false},
                  "Frère Jacques",
                  "Traditionnel"},
        // A byte order mark skipped; CR, LF and an event of CR LF alone (an empty line).
        WordsCase{"accents-utf8.mid",
                  {"Café naïve", "Señor Über", "Fin déjà"},
                  {false, false, true},
                  "",
                  ""},
        WordsCase{
            "third-track.mid", {"one two three four", "five six seven"}, {false, false}, "", ""},
        // The soft karaoke carries six syllables, the lyric events three.
        WordsCase{"both-kinds.kar", {"Karaoke ", "wins here"}, {false, false}, "Both Kinds", ""}));

// The tempo doubles at beat 4: the syllables after it come every quarter of a second.
TEST(SongWordsTimingTest, TimesFollowTheTempoMap) {
    const ReadResult read = ReadMidiFile(Fixture("third-track.mid"));
    ASSERT_EQ(read.status, ReadStatus::Ok);
    const Song song(read.file);
    const SongWords& words = song.words();
    std::vector<ReferenceTime> times;
    for (const WordsLine& line : words.lines) {
        for (const WordsSyllable& syllable : line.syllables) {
            times.push_back(syllable.time);
        }
    }
    // One millisecond in reference units, so the expected times can be written without knowing the
    // unit; this relies on a second being a whole number of thousands of them.
    const ReferenceTime ms = kReferenceUnitsPerSecond / 1000;
    // Eight times for seven words, because a time belongs to a syllable. They count from the
    // song's start: steps of 500 ms up to beat 4 at 2000 ms, then steps of 250 ms.
    EXPECT_EQ(times, (std::vector<ReferenceTime>{0, 500 * ms, 1000 * ms, 1500 * ms, 2000 * ms,
                                                 2250 * ms, 2500 * ms, 2750 * ms}));
}

// A real file from Debian's mma examples.
TEST(SongWordsTimingTest, ReadsARealSoftKaraokeFile) {
    const ReadResult read = ReadMidiFile(Fixture("twinkle-kar.kar"));
    // Accepts any status but Failed, where the made fixtures must read as Ok.
    ASSERT_NE(read.status, ReadStatus::Failed);
    const Song song(read.file);
    const SongWords& words = song.words();
    EXPECT_EQ(words.title, "Twinkle, Twinkle, Little Star");
    ASSERT_GE(words.lines.size(), 2u);
    EXPECT_EQ(LineText(words.lines[0]), "Twinkle, Twinkle little star; ");
    // The line's text alone would not show whether the word is still split as it is sung.
    EXPECT_EQ(words.lines[0].syllables.front().text, "Twin");
    EXPECT_EQ(LineText(words.lines[1]), "How I wonder what you are. ");
    for (const WordsLine& line : words.lines) {
        // Lines starting with '@' are soft karaoke's tags, such as the title, and must not turn up
        // among the sung words.
        EXPECT_EQ(LineText(line).find("DURATION"), std::string::npos);
        EXPECT_EQ(LineText(line).find('@'), std::string::npos);
    }
}

// One code page for all the file's texts: a Russian file's name reads as its words do.
TEST(SongWordsTimingTest, TheSongsNameIsDecodedWithTheWords) {
    const ReadResult read = ReadMidiFile(Fixture("accents-utf8.mid"));
    ASSERT_EQ(read.status, ReadStatus::Ok);
    // The same file has an empty words title in the table above: the song's name and the title of
    // its words are separate values.
    EXPECT_EQ(Song(read.file).texts().name, "Chanson d'été");
}

// The views point at string literals, which live as long as the program, so the cases can be
// stored and used later.
struct CodePageCase {
    std::vector<std::string_view> texts;
    CodePage page;
};

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, ChoosesOneEightBitCodePageForAllTexts) {
    EXPECT_EQ(ChooseCodePage(GetParam().texts), GetParam().page);
}

// Plain ASCII gives no hint and falls to Windows-1252. In the last case the UTF-8 text has no say,
// and the other one, "да нет" in Windows-1251, decides. "Größe" is written in two pieces because a
// hex escape takes in every hex digit after it, and the final e is one.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageTest,
    ::testing::Values(
        CodePageCase{{"plain", "ASCII"}, CodePage::Windows1252},
        // "Привет, мир" in Windows-1251.
        CodePageCase{{"\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"}, CodePage::Windows1251},
        // "Café", "Größe", "château" in Windows-1252.
        CodePageCase{{"Caf\xE9",
                      "Gr\xF6\xDF"
                      "e",
                      "ch\xE2teau"},
                     CodePage::Windows1252},
        // Only the texts that are not UTF-8 choose: Russian UTF-8 beside a Western 8-bit text.
        CodePageCase{{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "Caf\xE9"},
                     CodePage::Windows1252},
        CodePageCase{{"\xD0\xB4\xD0\xB0", "\xE4\xE0 \xED\xE5\xF2"}, CodePage::Windows1251}));

TEST(TextEncodingTest, DecodesEachCodePageAndMarksUndefinedBytes) {
    EXPECT_EQ(ToUtf8("\xCF\xF0\xE8", CodePage::Windows1251), "При");
    // Ё and ё lie apart from the other Russian letters in Windows-1251, so a decoder that only
    // shifts the main range would miss them.
    EXPECT_EQ(ToUtf8("\xA8\xB8", CodePage::Windows1251), "Ёё");
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so the two must
    // not be treated as one.
    EXPECT_EQ(ToUtf8("Caf\xE9\x80", CodePage::Windows1252), "Café€");
    // Windows-1252 defines no character for 81; it becomes the replacement character U+FFFD, and
    // the text after it is kept.
    EXPECT_EQ(ToUtf8("a\x81"
                     "b",
                     CodePage::Windows1252),
              "a\xEF\xBF\xBD"
              "b");
    using namespace std::string_view_literals;
    // The byte order mark is dropped and the text ends at the first zero byte. The sv suffix keeps
    // that zero and "rest" in the argument; a plain literal would already end there and prove
    // nothing.
    EXPECT_EQ(ToUtf8("\xEF\xBB\xBFname\0rest"sv, CodePage::Windows1252), "name");
    // Read as Windows-1251, the bytes C3 A9 would come out as "Г©".
    EXPECT_EQ(ToUtf8("\xEF\xBB\xBF"
                     "Caf\xC3\xA9",
                     CodePage::Windows1251),
              "Café")
        << "a text that is UTF-8 reads as UTF-8 whatever the file's code page";
}

} // namespace
} // namespace tunelet::engine
