/*
 * Checks the command line in two stages: parsing a plain list of arguments, and sharing a
 * process's argv with Qt. A table drives ParseCommandLine and compares the request, the files and
 * the rejected option in each row; separate tests check the texts shown to the user. The
 * ProgramArguments tests build a real argv, look at the part Qt is given, and then ask for what
 * remains. They depend on that order, since an option is judged unknown only once Qt has had its
 * chance to take it.
 */
#include "desktop/CommandLine.h"

#include "desktop/ProgramArguments.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace tunelet {
namespace {

using Request = CommandLineRequest;

// One row of the table. The files stay empty unless the request is Play, and unknownOption is
// filled only for RejectOption, so a row also checks that a refused or answered command line
// carries no files.
struct Case {
    const char* name;
    QStringList arguments;
    Request request;
    QStringList files;
    QString unknownOption;
};

// Names the case in the test list.
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

class ParseCommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCommandLineTable, GivesTheRequestAndTheFiles) {
    const Case& expected = GetParam();
    // The arguments come without the program's name: a row with one file passes just that file.
    const CommandLine line = ParseCommandLine(expected.arguments);
    EXPECT_EQ(line.request, expected.request);
    EXPECT_EQ(line.files, expected.files);
    EXPECT_EQ(line.unknownOption, expected.unknownOption);
}

const QString kHelp = QStringLiteral("--help");
const QString kVersion = QStringLiteral("--version");
const QString kEnd = QStringLiteral("--");
const QString kSong = QStringLiteral("song.mid");
const QString kOther = QStringLiteral("/music/other.kar");
// A name that is not valid UTF-8: 0xFF kept as its escape (core/PathBytes).
const QString kByteName = QStringLiteral("caf") + QChar(char16_t(0xDCFF)) + QStringLiteral(".mid");

// Rows with several options fix their precedence: help beats version, and version beats an unknown
// option. So "-platform xcb --version" shows the version, although "-platform" alone would be
// refused. The first "--" ends the options and is dropped; a second one is a file, so "-- --
// --version" plays "--" and "--version". The lambda turns each row's name into the test's name, so
// names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLineTable,
    ::testing::Values(
        Case{"Nothing", {}, Request::Play, {}, {}},
        Case{"OneFile", {kSong}, Request::Play, {kSong}, {}},
        Case{"FilesInOrder",
             {kSong, kOther, kByteName},
             Request::Play,
             {kSong, kOther, kByteName},
             {}},
        Case{"Help", {kHelp}, Request::ShowHelp, {}, {}},
        Case{"ShortHelp", {QStringLiteral("-h")}, Request::ShowHelp, {}, {}},
        Case{"HelpAfterAFile", {kSong, kHelp}, Request::ShowHelp, {}, {}},
        Case{"Version", {kVersion}, Request::ShowVersion, {}, {}},
        Case{"HelpWinsOverVersion", {kVersion, kHelp}, Request::ShowHelp, {}, {}},
        Case{"VersionWinsOverAnUnknownOption",
             {QStringLiteral("-platform"), QStringLiteral("xcb"), kVersion},
             Request::ShowVersion,
             {},
             {}},
        Case{"EndOfOptionsMakesHelpAFile", {kEnd, kHelp}, Request::Play, {kHelp}, {}},
        Case{"EndOfOptionsOnlyOnce", {kEnd, kEnd, kVersion}, Request::Play, {kEnd, kVersion}, {}},
        Case{"DashedFileAfterTheEnd",
             {kSong, kEnd, QStringLiteral("-x.mid")},
             Request::Play,
             {kSong, QStringLiteral("-x.mid")},
             {}},
        Case{"LoneDashIsAFile", {QStringLiteral("-")}, Request::Play, {QStringLiteral("-")}, {}},
        Case{"UnknownLongOption",
             {kSong, QStringLiteral("--loud")},
             Request::RejectOption,
             {},
             QStringLiteral("--loud")},
        Case{"FirstUnknownIsNamed",
             {QStringLiteral("-q"), QStringLiteral("--loud")},
             Request::RejectOption,
             {},
             QStringLiteral("-q")},
        Case{"UnknownBeforeTheEndOnly",
             {QStringLiteral("-q"), kEnd, QStringLiteral("--loud")},
             Request::RejectOption,
             {},
             QStringLiteral("-q")}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, VersionIsTheProjectsVersion) {
    EXPECT_EQ(VersionText(), QStringLiteral("Tunelet 2.02\n"));
}

TEST(CommandLineTexts, HelpNamesEveryOptionAndUnknownOptionTextNamesTheWayOut) {
    const QString help = HelpText();
    // The two spaces in "--  " matter: a bare "--" would already be found inside "--help", and the
    // entry for the end of options could vanish unnoticed.
    for (const char* option : {"--help", "-h", "--version", "--  "}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
    EXPECT_TRUE(help.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(UnknownOptionText(QStringLiteral("--loud"))
                    .contains(QStringLiteral("unknown option '--loud'")));
    // A file whose name starts with a dash is taken for an option, so the message has to show the
    // command that opens it.
    EXPECT_TRUE(
        UnknownOptionText(QStringLiteral("-x.mid")).contains(QStringLiteral("tunelet -- -x.mid")));
}

// An argv as the process gets it: writable strings with a null pointer after the last.
class Argv {
public:
    // The pointers are taken only after words_ has its final content, because they lead into its
    // strings. The closing null is not counted by argc(), as in a real argv.
    explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
        for (std::string& word : words_) {
            pointers_.push_back(word.data());
        }
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

TEST(ProgramArguments, QtSeesOnlyWhatComesBeforeTheEndOfOptions) {
    Argv argv({"tunelet", "-platform", "offscreen", "--", "-platform", "x.mid"});
    ProgramArguments arguments(argv.argc(), argv.argv());
    // The three are "tunelet", "-platform" and "offscreen"; the slot where "--" stood has to read
    // as the terminating null.
    ASSERT_EQ(arguments.qtArgc(), 3);
    EXPECT_STREQ(arguments.qtArgv()[2], "offscreen");
    EXPECT_EQ(arguments.qtArgv()[3], nullptr);

    // As the application object does: its options taken out, the rest moved up.
    arguments.qtArgc() = 1;
    arguments.qtArgv()[1] = nullptr;
    // Only the program's name is left before the "--", so the second "-platform" comes from behind
    // it and is a file, not an option.
    const CommandLine line = arguments.afterQt();
    EXPECT_EQ(line.request, Request::Play);
    EXPECT_EQ(line.files, (QStringList{QStringLiteral("-platform"), QStringLiteral("x.mid")}));
    EXPECT_EQ(arguments.rejectUnknownOption(), std::nullopt);
}

TEST(ProgramArguments, KeepsTheBytesOfANameThatIsNotUtf8) {
    // The hex escape ends at the dot, which is no hex digit, so this is the single byte 0xFF
    // followed by ".mid".
    Argv argv({"tunelet", "caf\xFF.mid"});
    ProgramArguments arguments(argv.argc(), argv.argv());
    EXPECT_EQ(arguments.afterQt().files, QStringList{kByteName});
}

TEST(ProgramArguments, WhatQtLeftOverIsAnUnknownOption) {
    Argv argv({"tunelet", "--loud", "song.mid"});
    ProgramArguments arguments(argv.argc(), argv.argv());
    EXPECT_EQ(arguments.answerBeforeStart(), std::nullopt) << "it may be one of Qt's";
    // No application object took "--loud" out of the arguments here, so it is still there and now
    // counts as unknown.
    EXPECT_EQ(arguments.rejectUnknownOption(), kUnknownOptionStatus);
}

} // namespace
} // namespace tunelet
