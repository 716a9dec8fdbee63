/*
 * Feeds profile text to ProfileText as bytes in memory and checks what reading, writing and number
 * parsing make of it; no file is touched. Most rules are rows of a table: a read row goes through
 * fromBytes and readString, a write row through fromBytes, writeString and bytes, and then through
 * readString again to show that the value survives. Plain tests cover what needs several steps,
 * such as the buffer limit and escaped values beside other keys. Integers are tested as bare text
 * first and then as values looked up in a profile.
 */
#include "settings/IniFile.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

using namespace Qt::StringLiterals;

// One lookup. An expected value equal to kDefault means that the section or key must not be found.
struct ReadCase {
    // Becomes part of the test's name, so it must be unique in the table and hold nothing but
    // letters, digits and underscores.
    const char* name;
    // Rows give this as a _ba literal, which keeps its full length; a plain literal would end at
    // the first NUL and spoil the two rows that hold one.
    QByteArray file;
    QByteArray section;
    QByteArray key;
    QByteArray expected;
};

// Failures show the row's name, not its fields, which may hold control bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Every case reads with the default "<default>", so a found empty value shows as "".
const QByteArray kDefault = "<default>"_ba;

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValueAsTheProfileFunctionsDo) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(ProfileText::fromBytes(c.file).readString(c.section, c.key, kDefault), c.expected);
}

// A header's name runs to the last bracket, so [a]b] is "a]b"; without a closing bracket the line
// is no header and the previous section goes on. Blanks are trimmed before one matching pair of
// outer quotes is taken off. Of two sections with one name only the first is searched, even for a
// key that only the second holds. A NUL ends the value but not the line count, so j is still
// found. Escapes are decoded only after the @Escaped: tag, and a broken one stays as text.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    testing::Values(
        ReadCase{"BlanksAroundKeyAndValue", "[S]\r\n  Key1  =  value one  \r\n"_ba, "S", "Key1",
                 "value one"},
        ReadCase{"TabsAndInnerBlanks", "[S]\n\tk\t=\ta  b\t\n"_ba, "S", "k", "a  b"},
        ReadCase{"SectionAndKeyIgnoreAsciiCase", "[mainwindow]\nAUTOREPEAT=0\n"_ba, "MainWindow",
                 "AutoRepeat", "0"},
        ReadCase{"NonAsciiLettersDoNotFold", "[S]\n\xC3\x9C=1\n"_ba, "S", "\xC3\xBC", kDefault},
        ReadCase{"HeaderWithBlanks", "  [ Sp ]  \nk=1\n"_ba, "Sp", "k", "1"},
        ReadCase{"TextAfterTheLastBracket", "[Tail] ; c\nk=1\n"_ba, "Tail", "k", "1"},
        ReadCase{"LastBracketEndsTheName", "[a]b]\nk=1\n"_ba, "a]b", "k", "1"},
        ReadCase{"UnclosedHeaderIsALineOfThePreviousSection", "[S]\n[Open\nk=1\n"_ba, "S", "k",
                 "1"},
        ReadCase{"MissingSection", "[S]\nk=1\n"_ba, "T", "k", kDefault},
        ReadCase{"MissingKey", "[S]\nk=1\n[T]\nj=2\n"_ba, "S", "j", kDefault},
        ReadCase{"EmptyValueIsNotTheDefault", "[S]\nk=\n"_ba, "S", "k", ""},
        ReadCase{"BlankValue", "[S]\nk=   \n"_ba, "S", "k", ""},
        ReadCase{"DoubleQuotes", "[S]\nk=\"quoted value\"\n"_ba, "S", "k", "quoted value"},
        ReadCase{"SingleQuotes", "[S]\nk='single'\n"_ba, "S", "k", "single"},
        ReadCase{"LoneQuote", "[S]\nk=\"\n"_ba, "S", "k", "\""},
        ReadCase{"UnbalancedQuote", "[S]\nk=\"unbalanced\n"_ba, "S", "k", "\"unbalanced"},
        ReadCase{"MixedQuotes", "[S]\nk='mixed\"\n"_ba, "S", "k", "'mixed\""},
        ReadCase{"OnlyTheOuterQuotes", "[S]\nk=\"a\"b\"\n"_ba, "S", "k", "a\"b"},
        ReadCase{"EmptyQuotes", "[S]\nk=\"\"\n"_ba, "S", "k", ""},
        ReadCase{"BlanksTrimmedBeforeQuotes", "[S]\nk=  \" in \"  \n"_ba, "S", "k", " in "},
        ReadCase{"FirstOfDuplicateSections", "[Dup]\na=1\n[Other]\n[dup]\nb=2\n"_ba, "dup", "b",
                 kDefault},
        ReadCase{"FirstOfDuplicateKeys", "[S]\nk=one\nK=two\n"_ba, "S", "k", "one"},
        ReadCase{"KeysBeforeTheFirstSectionAreUnreachable", "k=1\n[S]\n"_ba, "S", "k", kDefault},
        ReadCase{"LoneCrEndsALine", "[S]\rk=cr\r[T]\nk=lf\r\n"_ba, "S", "k", "cr"},
        ReadCase{"MixedLineEnds", "[S]\rk=cr\r[T]\nk=lf\r\n"_ba, "T", "k", "lf"},
        ReadCase{"NoFinalLineEnd", "[S]\r\nk=last"_ba, "S", "k", "last"},
        ReadCase{"NulEndsTheValue", "[S]\nk=b\0e\nj=2\n"_ba, "S", "k", "b"},
        ReadCase{"LineAfterANulIsRead", "[S]\nk=b\0e\nj=2\n"_ba, "S", "j", "2"},
        ReadCase{"ByteOrderMarkBeforeTheFirstSection", "\xEF\xBB\xBF[S]\nk=1\n"_ba, "S", "k", "1"},
        ReadCase{"LineWithoutEqualsIsNoKey", "[S]\nplain\n"_ba, "S", "plain", kDefault},
        ReadCase{"CommentIsNoKey", "[S]\n;k=v\n"_ba, "S", "k", kDefault},
        ReadCase{"ValueHoldsEquals", "[S]\nk=a=b\n"_ba, "S", "k", "a=b"},
        ReadCase{"EscapedValue", "[S]\nk=@Escaped:/a%0Ab%25%20\n"_ba, "S", "k", "/a\nb% "},
        ReadCase{"BrokenEscapeStaysAsItIs", "[S]\nk=@Escaped:%zz%4\n"_ba, "S", "k", "%zz%4"},
        ReadCase{"PercentInAnOrdinaryValue", "[S]\nk=/a%20b\n"_ba, "S", "k", "/a%20b"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// One write: the whole text before and after it, so a change to any other byte fails. The value is
// also what a read must then give back.
struct WriteCase {
    const char* name;
    QByteArray before;
    QByteArray section;
    QByteArray key;
    QByteArray value;
    QByteArray after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// Instantiated below under the prefix Table, which keeps these rows in a suite apart from the
// plain test of the same name.
class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyTheTouchedLineAndReadsBack) {
    const WriteCase& c = GetParam();
    ProfileText text = ProfileText::fromBytes(c.before);
    text.writeString(c.section, c.key, c.value);
    EXPECT_EQ(text.bytes(), c.after);
    // The large buffer keeps the read from cutting the value, so a difference can only come from
    // how it was written or decoded.
    EXPECT_EQ(text.readString(c.section, c.key, kDefault, 1 << 20), c.value);
}

// A new key goes after the section's last line that is not blank, and a new section at the end; a
// last line without an end gets one first. Line ends follow the file, CR LF where it has none to
// follow. Blanks before a value stay, those after it go with the old value. Escaping is used only
// where the plain text would not read back: 100%20 stays plain, but behind the tag a percent sign
// becomes %25, so x%41 is stored as x%2541 and does not decode to xA.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileWrite,
    testing::Values(
        WriteCase{"ReplacesInPlaceKeepingEverythingElse",
                  "; top\r\n[A]\r\nx=1\r\n\r\n[B]\r\n; c\r\nk=old\r\nz = 1\r\n"_ba, "B", "k", "new",
                  "; top\r\n[A]\r\nx=1\r\n\r\n[B]\r\n; c\r\nk=new\r\nz = 1\r\n"_ba},
        WriteCase{"KeepsTheFileSpelling", "[MiXeD]\nKeYnAmE=old\n"_ba, "mixed", "keyname", "new",
                  "[MiXeD]\nKeYnAmE=new\n"_ba},
        WriteCase{"KeepsTheBlanksBeforeTheValue", "[S]\n  k  =  old  \n"_ba, "S", "k", "new",
                  "[S]\n  k  =  new\n"_ba},
        WriteCase{"NewKeyAfterTheLastLineThatIsNotBlank", "[A]\r\nx=1\r\n\r\n[B]\r\nb=1\r\n"_ba,
                  "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nb=1\r\n"_ba},
        WriteCase{"NewKeyAfterATrailingComment", "[A]\nx=1\n; note\n\n"_ba, "A", "y", "2",
                  "[A]\nx=1\n; note\ny=2\n\n"_ba},
        WriteCase{"NewKeyInASectionWithNoLines", "[A]\n\n[B]\n"_ba, "A", "y", "2",
                  "[A]\ny=2\n\n[B]\n"_ba},
        WriteCase{"NewKeyWhenTheLastLineHasNoLineEnd", "[A]\nx=1"_ba, "A", "y", "2",
                  "[A]\nx=1\ny=2\n"_ba},
        WriteCase{"NewSectionAtTheEndWithoutABlankLine", "[A]\r\nx=1\r\n"_ba, "B", "b", "2",
                  "[A]\r\nx=1\r\n[B]\r\nb=2\r\n"_ba},
        WriteCase{"NewSectionWhenTheLastLineHasNoLineEnd", "[A]\r\nx=1"_ba, "B", "b", "2",
                  "[A]\r\nx=1\r\n[B]\r\nb=2\r\n"_ba},
        WriteCase{"NewFileHasCrLf", ""_ba, "S", "k", "v", "[S]\r\nk=v\r\n"_ba},
        WriteCase{"CommentOnlyFileKeepsItsLineEnds", "; only\n"_ba, "S", "k", "v",
                  "; only\n[S]\nk=v\n"_ba},
        WriteCase{"CrOnlyFile", "[A]\rx=1\r"_ba, "A", "y", "2", "[A]\rx=1\ry=2\r"_ba},
        WriteCase{"EmptyValueInANewFile", ""_ba, "S", "k", "", "[S]\r\nk=\r\n"_ba},
        WriteCase{"EmptyValueReplacesOne", "[S]\nk=old\n"_ba, "S", "k", "", "[S]\nk=\n"_ba},
        WriteCase{"IntoTheFirstOfDuplicateSections", "[dup]\na=1\n[other]\n[DUP]\nb=2\n"_ba, "dup",
                  "b", "3", "[dup]\na=1\nb=3\n[other]\n[DUP]\nb=2\n"_ba},
        WriteCase{"FirstOfDuplicateKeys", "[S]\nk=one\nK=two\n"_ba, "S", "K", "new",
                  "[S]\nk=new\nK=two\n"_ba},
        WriteCase{"KeysBeforeTheFirstSectionStay", "k=1\n[S]\n"_ba, "S", "k", "2",
                  "k=1\n[S]\nk=2\n"_ba},
        WriteCase{"ByteOrderMarkStays", "\xEF\xBB\xBF[S]\nk=1\n"_ba, "S", "k", "2",
                  "\xEF\xBB\xBF[S]\nk=2\n"_ba},
        WriteCase{
            "Utf8AndPercentSignsVerbatim", "[S]\r\n"_ba, "S", "Dir",
            "/home/u/\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0 100%20",
            "[S]\r\nDir=/home/u/\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0 100%20\r\n"_ba},
        WriteCase{"LineBreaksAreEscaped", "[S]\r\n"_ba, "S", "k", "/home/u/a\r\n[Evil]\r\nb=1",
                  "[S]\r\nk=@Escaped:/home/u/a%0D%0A[Evil]%0D%0Ab=1\r\n"_ba},
        WriteCase{"LoneLineFeedAndNulAreEscaped", "[S]\n"_ba, "S", "k", "a\nb\0c"_ba,
                  "[S]\nk=@Escaped:a%0Ab%00c\n"_ba},
        WriteCase{"EdgeBlanksAreEscaped", "[S]\n"_ba, "S", "k", " /tmp/dir ",
                  "[S]\nk=@Escaped:%20/tmp/dir%20\n"_ba},
        WriteCase{"EnclosingQuotesAreEscaped", "[S]\n"_ba, "S", "k", "'it's'",
                  "[S]\nk=@Escaped:%27it%27s%27\n"_ba},
        WriteCase{"TheTagItselfIsEscaped", "[S]\n"_ba, "S", "k", "@Escaped:x%41",
                  "[S]\nk=@Escaped:@Escaped:x%2541\n"_ba}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ProfileWrite, EscapedValueAddsNoLineOrSection) {
    ProfileText text = ProfileText::fromBytes("[S]\r\nk=1\r\n"_ba);
    // Holds CR LF, LF CR and a lone CR, each followed by text that would be a header or a key if
    // the break reached the file.
    text.writeString("S", "Dir", "/a\r\n[Evil]\r\nk=2\n\r[S]\rx");
    text.writeString("S", "Next", "n");
    // Four line feeds belong to the header, k, Dir and Next. The header is the first line, so
    // "\n[" could only come from the value.
    EXPECT_EQ(text.bytes().count('\n'), 4);
    EXPECT_FALSE(text.bytes().contains("\n["));
    EXPECT_EQ(text.readString("Evil", "k", kDefault), kDefault);
    // A second k from inside the value would not matter if it came later, so the unknown section
    // above is the sharper check; this one shows that the old key kept its value.
    EXPECT_EQ(text.readString("S", "k", kDefault), "1");
    EXPECT_EQ(text.readString("S", "Next", kDefault), "n");
}

TEST(ProfileRead, BufferLimit) {
    const QByteArray exact(2047, 'a');
    const QByteArray longer(3000, 'b');
    // The default size is the one ordinary reads use. One place of it is not available to the
    // value, so 2048 gives at most 2047 bytes.
    const auto read = [](const QByteArray& value, int bufferSize = kProfileBufferSize) {
        return ProfileText::fromBytes("[S]\r\nk=" + value + "\r\n")
            .readString("S", "k", "", bufferSize);
    };
    EXPECT_EQ(read(exact), exact);
    EXPECT_EQ(read(exact + 'x'), exact);
    EXPECT_EQ(read(longer), longer.first(2047));
    EXPECT_EQ(read(longer, 5000), longer);
    // Quotes come off before the cut. Cutting first would leave the opening quote in place and
    // lose a byte of the value.
    EXPECT_EQ(read('"' + longer + '"'), longer.first(2047));
    // Room for 4 less one is 3, just enough for abc, as the quotes do not count.
    EXPECT_EQ(read("\"abc\"", 4), "abc");
    EXPECT_EQ(read("abc", 1), "");
    // A size of 0 gives an empty value like a size of 1, not a length of -1.
    EXPECT_EQ(read("abc", 0), "");
}

TEST(ProfileRead, CutNeverSplitsAUtf8Character) {
    const QByteArray twoByte = "\xC3\xA9"_ba;          // é
    const QByteArray fourByte = "\xF0\x9F\x8E\xB5"_ba; // musical note
    const auto read = [](const QByteArray& value) {
        return ProfileText::fromBytes("[S]\nk=" + value + "\n").readString("S", "k", "");
    };
    // 2046 + 2 = 2048 is one byte over, so the whole letter goes and the result is shorter than
    // the limit. With 2045 before it, the letter ends exactly at 2047 and stays.
    EXPECT_EQ(read(QByteArray(2046, 'a') + twoByte), QByteArray(2046, 'a'));
    EXPECT_EQ(read(QByteArray(2045, 'a') + twoByte), QByteArray(2045, 'a') + twoByte);
    EXPECT_EQ(read(QByteArray(2044, 'a') + fourByte), QByteArray(2044, 'a'));
    EXPECT_EQ(read(QByteArray(2043, 'a') + fourByte + "z"), QByteArray(2043, 'a') + fourByte);
}

TEST(ProfileRead, EscapedValueIsCutAfterDecoding) {
    const QByteArray value = "\n" + QByteArray(3000, 'c');
    ProfileText text = ProfileText::fromBytes({});
    text.writeString("S", "k", value);
    // In the text the tag takes 9 bytes and the line feed 3, as %0A. A cut before decoding would
    // leave 2036 bytes of the value instead of 2047.
    EXPECT_EQ(text.readString("S", "k", ""), value.first(2047));
    // The write itself cuts nothing; a larger buffer gets all 3001 bytes.
    EXPECT_EQ(text.readString("S", "k", "", 1 << 20), value);
}

// No value means that the text is no integer, which keeps it distinct from a real 0.
struct IntegerCase {
    QByteArray text;
    std::optional<std::int32_t> expected;
};

// The quotes make an empty text and inner blanks visible in a failure.
void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << '"';
}

class SettingsInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(SettingsInteger, ParsesSignedDecimalAndPrefixedHexadecimalOnly) {
    EXPECT_EQ(ParseSettingsInteger(GetParam().text), GetParam().expected);
}

// Decimal numbers must fit 32 signed bits, so 2147483648 is refused, while hexadecimal ones are
// taken as the bit pattern: 0x80000000 is INT32_MIN and $FFFFFFFF is -1. $100000000 needs 33 bits
// and is refused. A leading zero does not mean octal, 010 being 10. A sign goes with decimal
// digits only, a prefix needs digits after it, and one stray character refuses the whole text.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsInteger,
    testing::Values(IntegerCase{"0", 0}, IntegerCase{"32", 32}, IntegerCase{"-5", -5},
                    IntegerCase{"+7", 7}, IntegerCase{"010", 10}, IntegerCase{"$20", 32},
                    IntegerCase{"0x20", 32}, IntegerCase{"0X20", 32}, IntegerCase{"$fF", 255},
                    IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"0x80000000", INT32_MIN},
                    IntegerCase{"2147483647", INT32_MAX}, IntegerCase{"-2147483648", INT32_MIN},
                    IntegerCase{"2147483648", std::nullopt},
                    IntegerCase{"-2147483649", std::nullopt},
                    IntegerCase{"$100000000", std::nullopt},
                    IntegerCase{"99999999999", std::nullopt}, IntegerCase{"abc", std::nullopt},
                    IntegerCase{"12abc", std::nullopt}, IntegerCase{"", std::nullopt},
                    IntegerCase{"-", std::nullopt}, IntegerCase{"$", std::nullopt},
                    IntegerCase{"0x", std::nullopt}, IntegerCase{"- 3", std::nullopt},
                    IntegerCase{"5 6", std::nullopt}, IntegerCase{"-$10", std::nullopt},
                    IntegerCase{"1.5", std::nullopt}, IntegerCase{"0x1g", std::nullopt},
                    IntegerCase{"$-1", std::nullopt}));

// The number is parsed from the value as readString would give it, with blanks and quotes gone and
// names matched without regard to case. Empty, broken and missing all give no value, so a caller
// can apply its default to the three alike.
TEST(ProfileReadInteger, ReadsTheTrimmedUnquotedValue) {
    const ProfileText text =
        ProfileText::fromBytes("[S]\nquoted=\"42\"\nspaced=  34  \nempty=\nbroken=12abc\n"_ba);
    EXPECT_EQ(text.readInteger("S", "quoted"), 42);
    EXPECT_EQ(text.readInteger("s", "SPACED"), 34);
    EXPECT_EQ(text.readInteger("S", "empty"), std::nullopt);
    EXPECT_EQ(text.readInteger("S", "broken"), std::nullopt);
    EXPECT_EQ(text.readInteger("S", "missing"), std::nullopt);
}

} // namespace
} // namespace tunelet
