// Every reader of a file named from outside, against what an attacker or a careless user can
// put there: each answers with its error (a hang is caught by the test's timeout), writes
// nothing outside the private folder and leaves no file behind. A song loaded in the same
// place afterwards is the user's own.

#include "engine/MidiFile.h"
#include "playback/TemporaryCopy.h"
#include "playlist/PlaylistFile.h"
#include "settings/Config.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {
namespace {

using testing::PutFile;

// Stands for another user: a folder handed to this id is no longer ours.
constexpr uid_t kNobody = 65534;

// One note in a type 0 file; `pitch` tells two songs apart.
QByteArray Song(char pitch) {
    // The track is a note on at once with velocity 0x40, a note off 0x60 = 96 ticks later, and the
    // end mark: 12 bytes. The lengths are given because the literals hold NUL bytes.
    const QByteArray track = QByteArray("\x00\x90", 2) + pitch + QByteArray("\x40\x60\x80", 3) +
                             pitch + QByteArray("\x00\x00\xFF\x2F\x00", 5);
    // The header names one track and 96 ticks to a quarter note, so the note lasts a quarter. The
    // track length takes four bytes, high byte first; three are fixed at zero, which holds for a
    // track this short.
    return QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14) + "MTrk" +
           QByteArray("\x00\x00\x00", 3) + static_cast<char>(track.size()) + track;
}

QByteArray LocalName(const QString& path) {
    return QFile::encodeName(path);
}

// Every entry beneath folder, not followed, with its kind and size: what a reader must leave
// as it was.
QStringList Tree(const QString& folder) {
    QStringList entries;
    // Hidden and System bring in dot files, fifos and broken links, which a plain listing would
    // leave out and a stray file could hide among.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(LocalName(path).constData(), &info);
        // The mode in octal includes the kind of entry, so a fifo replaced by a file shows even
        // when name and size agree.
        entries << path + QLatin1Char(' ') + QString::number(info.st_mode, 8) + QLatin1Char(' ') +
                       QString::number(info.st_size);
    }
    // A folder lists its entries in no fixed order, and two trees are compared as lists.
    entries.sort();
    return entries;
}

struct World {
    QString systemTemp; // where the private folder lives
    QString privateFolder;
    QString elsewhere; // the user's files
};

// One row of the table: how to plant an input, and the words that the readers' refusals must
// contain.
struct HostileInput {
    const char* name;
    // Makes the input in the world and answers its path; empty when this machine can't.
    std::function<QString(const World&)> plant;
    const char* reason;
};

// Found by the test library through the argument's namespace; without it a failing case would be
// shown as raw bytes.
void PrintTo(const HostileInput& input, std::ostream* os) {
    *os << input.name;
}

// Each row plants its input before the fixture makes the private folder, so a row may bring that
// folder itself. The device row needs no planting: it never ends, so a reader that waits for the
// end of the file would not return.
const HostileInput kInputs[] = {
    {"Fifo",
     [](const World& w) {
         // Opening a fifo for reading waits for a writer unless told not to, and no writer ever
         // comes.
         const QString fifo = w.elsewhere + QStringLiteral("/song.mid");
         return ::mkfifo(LocalName(fifo).constData(), 0600) == 0 ? fifo : QString();
     },
     "not a regular file"},
    {"DevZero", [](const World&) { return QStringLiteral("/dev/zero"); }, "not a regular file"},
    {"Folder", [](const World& w) { return w.elsewhere; }, "not a regular file"},
    {"SparseOverEveryLimit",
     [](const World& w) {
         const QString sparse = w.elsewhere + QStringLiteral("/song.mid");
         // The bytes at the start are a good song, so only the size can be the reason to refuse
         // it. The stretch added by truncate reads as zeros and need take no room on the disk.
         PutFile(sparse, Song(60));
         ::truncate(LocalName(sparse).constData(), kMaxPlaylistFileBytes + 1);
         return sparse;
     },
     "larger than"},
    {"LinkInThePrivateFolder",
     [](const World& w) {
         // The link has the name of a temporary copy and leads out of the private folder, so
         // opening the name without care would reach the device.
         const QString link = w.privateFolder + QStringLiteral("/Tunelet.tmp");
         const bool planted = ::mkdir(LocalName(w.privateFolder).constData(), 0700) == 0 &&
                              QFile::link(QStringLiteral("/dev/zero"), link);
         return planted ? link : QString();
     },
     "not a regular file"},
    {"FolderOfSomeoneElse",
     [](const World& w) {
         if (!QDir().mkdir(w.privateFolder)) {
             return QString();
         }
         // A ready song with its own pitch, 30, put there before the folder is given away. Reading
         // it in place of the user's song, pitch 72, would show at once.
         PutFile(w.privateFolder + QStringLiteral("/Tunelet.tmp"), Song(30));
         const QByteArray folder = LocalName(w.privateFolder);
         ::chmod(folder.constData(), 0777);
         // Only root may give a folder away, so for other users this answers an empty path and the
         // case is skipped.
         return ::chown(folder.constData(), kNobody, kNobody) == 0 ? w.privateFolder : QString();
     },
     "not a regular file"},
};

class HostileInputTest : public ::testing::TestWithParam<HostileInput> {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(home.isValid());
        // The user's id is part of the private folder's name: id 1000 gives tunelet-1000. Inputs
        // planted there are in the way of TemporaryCopy only while it uses the same name.
        world = {temp.path(),
                 temp.path() + QStringLiteral("/tunelet-") + QString::number(::geteuid()),
                 home.path()};
        input = GetParam().plant(world);
        // A skip here leaves out the test's body but not TearDown, which therefore looks at the
        // empty input as well.
        if (input.isEmpty()) {
            GTEST_SKIP() << "this machine can't plant it (only root can hand over a folder)";
        }
        // The private folder stays between loads; only what is in it comes and goes.
        if (!QFileInfo::exists(world.privateFolder)) {
            ASSERT_TRUE(QDir().mkdir(world.privateFolder));
            ASSERT_EQ(::chmod(LocalName(world.privateFolder).constData(), 0700), 0);
        }
        // Taken last, so the planted input and the private folder are part of the state that must
        // come back.
        before = Tree(temp.path()) + Tree(home.path());
    }
    void TearDown() override {
        if (!input.isEmpty()) {
            EXPECT_EQ(Tree(temp.path()) + Tree(home.path()), before)
                << "a file was left or changed";
        }
    }

    void expectReason(const std::string& answer) const {
        // Looks for a part of the answer only, so a reader is free to add the path or its own
        // limit.
        EXPECT_NE(answer.find(GetParam().reason), std::string::npos) << answer;
    }

    QTemporaryDir temp;
    QTemporaryDir home;
    World world;
    QString input;
    QStringList before;
};

TEST_P(HostileInputTest, TheLoadCopiesNothingAndTheEngineRefusesIt) {
    TemporaryCopy copy(world.systemTemp);
    const std::optional<LoadFailure> refused = copy.copyFrom(input);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->reason.isEmpty()) << "the warning says why";
    EXPECT_TRUE(copy.readPath().isEmpty()) << "nothing for the engine to read";
    // The engine is given the original path, past the copy, and has to refuse it by its own check.
    const engine::ReadResult read = engine::ReadMidiFile(LocalName(input).toStdString());
    EXPECT_EQ(read.status, engine::ReadStatus::Failed);
    expectReason(read.problem);
}

TEST_P(HostileInputTest, ALoadOfTheUsersOwnSongBesideItReadsThatSong) {
    const QString own = world.elsewhere + QStringLiteral("/own.mid");
    PutFile(own, Song(72));
    // A second picture of the folders, since the one from SetUp doesn't have the user's song in
    // it.
    const QStringList withOwnSong = Tree(temp.path()) + Tree(home.path());
    {
        TemporaryCopy copy(world.systemTemp);
        ASSERT_FALSE(copy.copyFrom(own)) << "copied";
        const engine::ReadResult read =
            engine::ReadMidiFile(LocalName(copy.readPath()).toStdString());
        ASSERT_EQ(read.status, engine::ReadStatus::Ok) << read.problem;
        ASSERT_FALSE(read.file.tracks.empty());
        ASSERT_FALSE(read.file.tracks[0].events.empty());
        // The first event is the note on, and its first data byte is the pitch given to Song.
        EXPECT_EQ(read.file.tracks[0].events[0].data1, 72) << "the user's own song, no one else's";
        EXPECT_TRUE(copy.remove());
    }
    EXPECT_EQ(Tree(temp.path()) + Tree(home.path()), withOwnSong);
    // TearDown compares with the state before this song was put there, so it has to go.
    QFile::remove(own);
}

TEST_P(HostileInputTest, InfoAnswersFailed) {
    // Runs the built program as a process of its own. The wait has no limit; a hang ends with the
    // test's timeout.
    QProcess render;
    render.start(QStringLiteral(TUNELET_RENDER_BINARY), {QStringLiteral("--info"), input});
    ASSERT_TRUE(render.waitForFinished(-1));
    EXPECT_EQ(render.exitCode(), 1);
    EXPECT_TRUE(render.readAllStandardOutput().contains("\"failed\""));
}

TEST_P(HostileInputTest, ThePlaylistReaderAnswersItsError) {
    try {
        (void)ReadPlaylistFile(input);
        // Reached only when nothing was thrown, which would mean the input was accepted.
        ADD_FAILURE() << "read as a playlist";
    } catch (const PlaylistFileError& error) {
        expectReason(error.what());
    }
}

TEST_P(HostileInputTest, TheSettingsAreTheDefaultsAndNeverWrittenThere) {
    // Reading settings gives no error, only the defaults, while writing throws. The changed value
    // makes sure that there is something to write.
    EXPECT_EQ(ReadMainConfig(input), MainWindowConfig{});
    EXPECT_EQ(ReadPlaylistEditorConfig(input), PlaylistEditorConfig{});
    MainWindowConfig changed;
    changed.left = 33;
    try {
        WriteConfig(input, changed, {});
        ADD_FAILURE() << "written";
    } catch (const ConfigWriteError& error) {
        expectReason(error.what());
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInputTest, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<HostileInput>& info) {
                             // The name becomes part of the test's name, where only letters,
                             // digits and underscores are allowed.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tunelet
