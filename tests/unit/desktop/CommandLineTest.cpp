/*
 * Checks how the words of a command line become a request, a list of files or a refusal. A table
 * of cases drives ParseCommandLine on plain string lists, and two tests check the help, version
 * and unknown-option texts. The ProgramArguments tests start from a raw argv instead: Qt's own
 * options are split off, the remaining words are parsed, and relative files are made absolute from
 * the working folder. Some of these tests change that folder for the whole process, so they read
 * the result while still inside it and then go back.
 */
#include "desktop/CommandLine.h"

#include "desktop/ProgramArguments.h"
#include "files/PathBytes.h"
#include "tests/support/ProgramTitles.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tunelet {
namespace {

using Request = CommandLineRequest;

// One row of the table: the words after the program name and the result expected from them. In
// these rows files is filled only for Play and unknownOption only for RejectOption; the other
// requests drop files already seen, as with "song.mid --help".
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
// A name that is not valid UTF-8: 0xFF kept as its escape (files/PathBytes).
const QString kByteName = QStringLiteral("caf") + QChar(char16_t(0xDCFF)) + QStringLiteral(".mid");

// The rows fix an order of precedence that doesn't depend on position: help beats version, version
// beats an unknown option, and an unknown option beats playing. Only the first "--" ends the
// options and is dropped, so "-- -- --version" gives the files "--" and "--version". The lambda
// turns name into part of the test's name, so names must be unique and made of letters, digits or
// underscores.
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
    EXPECT_EQ(VersionText(), testing::NameAndVersion() + QLatin1Char('\n'));
}

TEST(CommandLineTexts, HelpNamesEveryOptionAndUnknownOptionTextNamesTheWayOut) {
    const QString help = HelpText();
    // The two spaces in "--  " make it match the entry for the bare end marker; "--" alone would
    // already be found inside "--help".
    for (const char* option : {"--help", "-h", "--version", "--  "}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
    EXPECT_TRUE(help.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(UnknownOptionText(QStringLiteral("--loud"))
                    .contains(QStringLiteral("unknown option '--loud'")));
    // A file whose name starts with a dash is taken for an option, so the text shows the call that
    // would play it.
    EXPECT_TRUE(
        UnknownOptionText(QStringLiteral("-x.mid")).contains(QStringLiteral("tunelet -- -x.mid")));
}

// An argv as the process gets it: writable strings with a null pointer after the last.
class Argv {
public:
    // The pointers are taken only after the words have reached words_, because a short string may
    // keep its characters inside the string object itself. They stay valid while this object lives
    // and words_ isn't changed.
    explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
        for (std::string& word : words_) {
            pointers_.push_back(word.data());
        }
        pointers_.push_back(nullptr);
    }
    // Leaves out the closing null pointer, as the argc given to main does.
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Copies the words meant for Qt so they can be compared by value, and checks that a null pointer
// follows the last one, as in a real argv.
std::vector<std::string> QtArguments(ProgramArguments& arguments) {
    std::vector<std::string> words(arguments.qtArgv(), arguments.qtArgv() + arguments.qtArgc());
    EXPECT_EQ(arguments.qtArgv()[arguments.qtArgc()], nullptr);
    return words;
}

// Traces one mixed line: "-platform" takes "offscreen", "--style=fusion" carries its value,
// "-reverse" takes none, and "--qwindowtitle" takes "-h", which therefore isn't a call for help.
// After "--" even "-platform" is a file. Qt gets seven words including the program name, and
// Tunelet gets three files.
TEST(ProgramArguments, QtIsGivenOnlyItsOwnOptionsAndTuneletTheRest) {
    Argv argv({"tunelet", "-platform", "offscreen", "--style=fusion", "-reverse", "song.mid",
               "--qwindowtitle", "-h", "--", "-platform", "x.mid"});
    ProgramArguments arguments(argv.argc(), argv.argv());
    EXPECT_EQ(QtArguments(arguments),
              (std::vector<std::string>{"tunelet", "-platform", "offscreen", "--style=fusion",
                                        "-reverse", "--qwindowtitle", "-h"}));
    EXPECT_EQ(arguments.qtOptionValue("platform"), QByteArray("offscreen"));
    EXPECT_EQ(arguments.qtOptionValue("display"), std::nullopt);
    const CommandLine line = arguments.commandLine();
    EXPECT_EQ(line.request, Request::Play) << "-h was the window title's value";
    const QString here = QDir::currentPath() + QLatin1Char('/');
    EXPECT_EQ(line.files, (QStringList{here + kSong, here + QStringLiteral("-platform"),
                                       here + QStringLiteral("x.mid")}));
    // An empty answer means that nothing has to be reported and the program goes on to start.
    EXPECT_EQ(arguments.answerBeforeStart(), std::nullopt);
}

// Every file, in its order, made absolute from the working folder with its bytes as they were
// (but for "." and "..").
TEST(ProgramArguments, GivesEveryFileAbsoluteWithItsBytes) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QByteArray folder = QFile::encodeName(top.path()) + "/d\xFF";
    // The plain system calls take the bytes as they are, so the 0xFF in the folder's name reaches
    // the file system without passing through a QString.
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString before = QDir::currentPath();
    ASSERT_EQ(::chdir(folder.constData()), 0);
    Argv argv({"tunelet", "music/a.mid", "/abs/b.mid", "../c.mid", "caf\xFF.mid"});
    ProgramArguments arguments(argv.argc(), argv.argv());
    QList<QByteArray> files;
    for (const QString& file : arguments.commandLine().files) {
        // Turns each name back into bytes, so the comparison covers the 0xFF in both the folder
        // and the file name.
        files.append(EncodePathBytes(file));
    }
    QDir::setCurrent(before);
    EXPECT_EQ(files, (QList<QByteArray>{folder + "/music/a.mid", "/abs/b.mid",
                                        QFile::encodeName(top.path()) + "/c.mid",
                                        folder + "/caf\xFF.mid"}));
}

// A working folder too deep for a full name under the system's limit, or one removed: its
// relative files can't be named for the running Tunelet; they are left out with the reason
// instead of handed over relative.
TEST(ProgramArguments, FilesNoProgramCouldOpenByTheirNameAreLeftOutWithTheReason) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString before = QDir::currentPath();
    ASSERT_EQ(::chdir(QFile::encodeName(top.path()).constData()), 0);
    const std::string level(200, 'd');
    // With a PATH_MAX of 4096 this gives 20 + 2 = 22 levels of 201 bytes each, slash included:
    // 4422 bytes, past the limit whatever the temporary folder's own length.
    constexpr int kDepth = PATH_MAX / 200 + 2;
    // Goes down one short relative step at a time, since the full path would be too long for a
    // single call.
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::mkdir(level.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
    }
    Argv deep({"tunelet", "a.mid", "/abs/b.mid"});
    ProgramArguments inDeepFolder(deep.argc(), deep.argv());
    const CommandLine line = inDeepFolder.commandLine();
    EXPECT_EQ(line.files, QStringList{QStringLiteral("/abs/b.mid")});
    ASSERT_EQ(line.unnamable.size(), 1);
    EXPECT_EQ(line.unnamable[0].shown, QStringLiteral("a.mid"));
    EXPECT_TRUE(line.unnamable[0].reason.contains(QStringLiteral("longer than")))
        << line.unnamable[0].reason.toStdString();
    EXPECT_EQ(inDeepFolder.answerBeforeStart(), std::nullopt) << "the other file still goes";
    Argv onlyDeep({"tunelet", "a.mid"});
    // When no given file can be named, there is nothing left to hand over and the answer is a
    // status of its own.
    EXPECT_EQ(ProgramArguments(onlyDeep.argc(), onlyDeep.argv()).answerBeforeStart(),
              kNoFileNamedStatus);
    // Climbs back and removes each level once it is empty, ending in the temporary folder, where
    // the next part makes its own.
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(level.c_str()), 0);
    }

    ASSERT_EQ(::mkdir("gone", 0700), 0);
    ASSERT_EQ(::chdir("gone"), 0);
    // Linux lets a process remove the folder it stands in, but not under the name ".", hence the
    // way round through the parent. From then on the system can't give a path for the working
    // folder.
    ASSERT_EQ(::rmdir("../gone"), 0);
    const CommandLine removed = ProgramArguments(onlyDeep.argc(), onlyDeep.argv()).commandLine();
    // The saved path is absolute, so it works even from a removed folder.
    QDir::setCurrent(before);
    EXPECT_TRUE(removed.files.isEmpty());
    ASSERT_EQ(removed.unnamable.size(), 1);
    EXPECT_TRUE(removed.unnamable[0].reason.contains(QStringLiteral("working folder")));
}

// Each line holds a word that neither side accepts, and the answer is kUnknownOptionStatus
// wherever that word stands. Qt is then left with the program name alone, so a refused
// "-platform=offscreen" or a "-style" without its value doesn't reach it.
TEST(ProgramArguments, WhatIsNeitherTuneletsNorQtsIsAnsweredBeforeTheStart) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"tunelet", "--loud", "song.mid"},
             // Qt takes no value joined to -platform, and none that is missing.
             {"tunelet", "-platform=offscreen"},
             {"tunelet", "song.mid", "-style"},
         }) {
        Argv argv(words);
        ProgramArguments arguments(argv.argc(), argv.argv());
        EXPECT_EQ(arguments.answerBeforeStart(), kUnknownOptionStatus) << words[1];
        EXPECT_EQ(arguments.qtArgc(), 1) << words[1];
    }
}

} // namespace
} // namespace tunelet
