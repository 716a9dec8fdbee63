/*
 * Runs TemporaryCopy against real files, links, FIFOs and folders. Each test gets two temporary
 * folders: one is handed over as the system's temporary folder, the other holds the source song
 * and whatever a planted link points at. A typical test constructs the copy, calls copyFrom, reads
 * the bytes back through path() or readPath(), and then calls remove(). Modes and owners are read
 * with lstat, so a link is seen as a link. A parameterized suite repeats the path with the fixed
 * private folder already taken, and further tests cover leftovers, a folder swapped during the
 * copy, and sources at and over the size limit.
 */
#include "playback/TemporaryCopy.h"

#include "files/RegularFile.h"
#include "playback/MidiPlayback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {
namespace {

// Passed to chown as both user and group id. chown takes plain numbers, so no account with this id
// has to exist.
constexpr uid_t kNobody = 65534;

// A file that can't be opened reads as empty, the same as an empty file. The comparisons here
// therefore expect non-empty bytes, which a missing file can't match.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT returns from this helper only, which is why it must return void; the calling test
// runs on with the failure recorded. The QFile closes on return, so the bytes can be read through
// another handle right after the call.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The system calls want the file name as bytes. The array is a temporary, so its constData() is
// good only until the end of the full expression that calls this.
QByteArray localName(const QString& path) {
    return QFile::encodeName(path);
}

// What stands at path, not followed, and a plain file's bytes; a FIFO is never opened.
std::string Fingerprint(const QString& path) {
    struct stat info {};
    if (::lstat(localName(path).constData(), &info) != 0) {
        return "nothing";
    }
    // The inode number is part of the text, so a file replaced by another with the same bytes
    // still counts as changed.
    const std::string kind = std::to_string(info.st_mode) + "/" + std::to_string(info.st_ino);
    // The type is tested before reading because opening a FIFO that has no writer would block the
    // test. A plain file of mode 0100644 and inode 77 holding "evil" gives "33188/77:evil", the
    // mode being printed in decimal.
    return S_ISREG(info.st_mode) ? kind + ":" + readAll(path).toStdString() : kind;
}

// Whether the copy was made.
bool Copied(TemporaryCopy& copy, const QString& source) {
    // copyFrom answers an optional failure, so an empty optional means success.
    return !copy.copyFrom(source).has_value();
}

// Finds the copy by its file name in another folder, for when the folder it was made in has since
// been renamed.
QString NameIn(const QString& folder, const TemporaryCopy& copy) {
    return folder + QLatin1Char('/') + QFileInfo(copy.path()).fileName();
}

class TemporaryCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that was not created.
        ASSERT_TRUE(systemTemp.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        source = elsewhere.filePath(QStringLiteral("song.mid"));
        writeFile(source, "MThd-song");
    }
    // The hook is static and would outlive the test that set it. Clearing it here also covers a
    // test that an ASSERT ended early.
    void TearDown() override { TemporaryCopy::SetFolderSwapHookForTesting({}); }

    // What the system's temporary folder holds besides the fixed private folder.
    QStringList strayEntries() const {
        // QDir::System adds what a plain listing leaves out, such as FIFOs and broken links.
        QStringList entries =
            QDir(systemTemp.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // The fixed folder carries the effective user id: for user 1000 it is "tunelet-1000".
        entries.removeAll(QStringLiteral("tunelet-") + QString::number(::geteuid()));
        return entries;
    }

    // Both folders are deleted with their contents when the fixture is destroyed, so a test that
    // fails midway leaves nothing behind.
    QTemporaryDir systemTemp;
    QTemporaryDir elsewhere;
    QString source;
};

TEST_F(TemporaryCopyTest, CopiesIntoAPrivateFolderReadsItThroughItsDescriptorAndRemovesIt) {
    TemporaryCopy copy(systemTemp.path());
    EXPECT_TRUE(copy.path().isEmpty()) << "no copy yet";
    ASSERT_TRUE(Copied(copy, source));
    // Six letters or digits stand between the dash and the suffix, as in "Tunelet-AbC123.tmp".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tunelet-[A-Za-z0-9]{6}\\.tmp$"))
                    .match(QFileInfo(copy.path()).fileName())
                    .hasMatch())
        << copy.path().toStdString();
    EXPECT_EQ(QFileInfo(copy.path()).path(), copy.folder());
    EXPECT_EQ(readAll(copy.path()), "MThd-song");
    // A path under /proc/self/fd leads to the open file itself, so reading it does not depend on
    // what the folder's name points to by then.
    EXPECT_TRUE(copy.readPath().startsWith(QStringLiteral("/proc/self/fd/")));
    EXPECT_EQ(readAll(copy.readPath()), "MThd-song");

    struct stat folder {};
    ASSERT_EQ(::lstat(localName(copy.folder()).constData(), &folder), 0);
    // The mask drops the file type bits: a folder's 040700 becomes 0700.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    struct stat file {};
    ASSERT_EQ(::lstat(localName(copy.path()).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    // Saved first, so that the check after remove() does not depend on what path() answers by
    // then.
    const QString made = copy.path();
    EXPECT_TRUE(copy.remove());
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(copy.readPath().isEmpty());
    EXPECT_TRUE(copy.remove()) << "nothing left to delete is no failure";
}

// Two loads at once, nested or of two Tunelets of the user, never share a copy.
TEST_F(TemporaryCopyTest, EachCopyHasANameOfItsOwnAndRemovingOneLeavesTheOther) {
    // Both get the same system folder, so only their file names keep the two copies apart.
    TemporaryCopy outer(systemTemp.path());
    TemporaryCopy inner(systemTemp.path());
    const QString second = elsewhere.filePath(QStringLiteral("second.mid"));
    writeFile(second, "second");
    ASSERT_TRUE(Copied(outer, source));
    ASSERT_TRUE(Copied(inner, second));
    EXPECT_NE(outer.path(), inner.path());
    EXPECT_TRUE(inner.remove());
    EXPECT_EQ(readAll(outer.path()), "MThd-song");
    EXPECT_TRUE(outer.remove());
}

TEST_F(TemporaryCopyTest, AStartRemovesLeftoverCopiesButNotOneALoadHolds) {
    TemporaryCopy held(systemTemp.path());
    ASSERT_TRUE(Copied(held, source));
    // The name has the same form as a real copy's, so RemoveLeftovers can't tell this file from
    // the held one by name alone.
    const QString leftover = held.folder() + QStringLiteral("/Tunelet-AbC123.tmp");
    const QString other = held.folder() + QStringLiteral("/notes.txt");
    writeFile(leftover, "left by a crash");
    writeFile(other, "not a copy");

    TemporaryCopy::RemoveLeftovers(systemTemp.path());

    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(readAll(held.path()), "MThd-song") << "a running load's copy stays";
    EXPECT_EQ(readAll(other), "not a copy");
    EXPECT_TRUE(held.remove());
}

TEST_F(TemporaryCopyTest, ReplacesALeftoverCopyOfAnEarlierLoad) {
    TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(Copied(copy, source));
    const QString first = copy.path();
    const QString second = elsewhere.filePath(QStringLiteral("second.mid"));
    writeFile(second, "second");
    // The second copyFrom comes with no remove() in between; the first file must be gone as soon
    // as it returns.
    ASSERT_TRUE(Copied(copy, second));
    EXPECT_EQ(readAll(copy.readPath()), "second");
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(copy.remove());
}

TEST_F(TemporaryCopyTest, AFolderOpenToOthersIsMadePrivate) {
    TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(QDir().mkdir(copy.folder()));
    // mkdir's mode is cut by the umask, chmod's is not, so the folder is certain to start at 0777.
    ASSERT_EQ(::chmod(localName(copy.folder()).constData(), 0777), 0);
    ASSERT_TRUE(Copied(copy, source));
    struct stat folder {};
    ASSERT_EQ(::lstat(localName(copy.folder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// The fixed folder taken in some way: the copy goes to a fresh private folder, what was
// planted is neither read nor changed, and the fresh folder goes with the copy.
struct TakenFolder {
    const char* name;
    // Plants something in the way; answers false when this machine can't (not root).
    bool (*plant)(const QString& folder, const QString& elsewhere);
};

// Names the case in the test list.
void PrintTo(const TakenFolder& row, std::ostream* out) {
    *out << row.name;
}

// The folder's name becomes a link to elsewhere, where the planted file is waiting for anyone who
// follows it.
bool PlantLinkAsFolder(const QString& folder, const QString& elsewhere) {
    writeFile(elsewhere + QStringLiteral("/Tunelet.tmp"), "evil");
    return QFile::link(elsewhere, folder);
}

// With a plain file in the folder's place, nothing can exist below it, so the fingerprint of the
// planted path is "nothing" both before and after.
bool PlantFileAsFolder(const QString& folder, const QString&) {
    writeFile(folder, "evil");
    return true;
}

bool PlantFolderOfSomeoneElse(const QString& folder, const QString&) {
    if (!QDir().mkdir(folder)) {
        return false;
    }
    writeFile(folder + QStringLiteral("/Tunelet.tmp"), "evil");
    // The file is written while the folder still belongs to the test, and ownership is handed over
    // last. Without root chown fails, which makes this answer false and the test skip.
    const QByteArray name = localName(folder);
    ::chmod(name.constData(), 0777);
    return ::chown(name.constData(), kNobody, kNobody) == 0 &&
           ::chown(localName(folder + QStringLiteral("/Tunelet.tmp")).constData(), kNobody,
                   kNobody) == 0;
}

// TEST_P needs both a fixture and a parameter. WithParamInterface adds only the parameter, whereas
// TestWithParam would bring in a second Test base.
class TakenFolderTest : public TemporaryCopyTest,
                        public ::testing::WithParamInterface<TakenFolder> {};

TEST_P(TakenFolderTest, TheCopyGoesToAFreshPrivateFolderAndNothingPlantedIsRead) {
    TemporaryCopy copy(systemTemp.path());
    // Before copyFrom, folder() answers the fixed folder; afterwards it must name another one, so
    // the first answer is kept.
    const QString fixedFolder = copy.folder();
    if (!GetParam().plant(fixedFolder, elsewhere.path())) {
        GTEST_SKIP() << "only root can hand the folder to another user";
    }
    const QString planted = fixedFolder + QStringLiteral("/Tunelet.tmp");
    const std::string plantedBefore = Fingerprint(planted);

    ASSERT_TRUE(Copied(copy, source));
    EXPECT_NE(copy.folder(), fixedFolder);
    EXPECT_EQ(readAll(copy.readPath()), "MThd-song");
    struct stat folder {};
    ASSERT_EQ(::lstat(localName(copy.folder()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());

    EXPECT_TRUE(copy.remove());
    EXPECT_EQ(Fingerprint(planted), plantedBefore);
    // Both sides are yes or no: the file holds "evil" exactly when it exists. Only the link case
    // plants it there; in the others the fingerprint is "nothing" and false equals false.
    EXPECT_EQ(Fingerprint(elsewhere.filePath(QStringLiteral("Tunelet.tmp"))).find(":evil") !=
                  std::string::npos,
              QFileInfo::exists(elsewhere.filePath(QStringLiteral("Tunelet.tmp"))));
    EXPECT_EQ(readAll(elsewhere.filePath(QStringLiteral("song.mid"))), "MThd-song");
    // strayEntries leaves out the fixed name, so a fresh folder that outlived its copy would show
    // up here.
    EXPECT_TRUE(strayEntries().isEmpty()) << strayEntries().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Planted, TakenFolderTest,
    ::testing::Values(TakenFolder{"LinkAsFolder", PlantLinkAsFolder},
                      TakenFolder{"FileAsFolder", PlantFileAsFolder},
                      TakenFolder{"FolderOfSomeoneElse", PlantFolderOfSomeoneElse}),
    [](const ::testing::TestParamInfo<TakenFolder>& info) { return std::string(info.param.name); });

// What stands in the private folder under the old fixed name, or any other, is not the copy's.
TEST_F(TemporaryCopyTest, ALinkOrAFifoInThePrivateFolderIsLeftAloneAndTheCopyGoesBeside) {
    TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(QDir().mkdir(copy.folder()));
    // "linked" has six letters, so the name fits the form of a copy's, and RemoveLeftovers must
    // spare it for being a link.
    const QString link = copy.folder() + QStringLiteral("/Tunelet-linked.tmp");
    const QString fifo = copy.folder() + QStringLiteral("/Tunelet-piped.tmp");
    writeFile(elsewhere.filePath(QStringLiteral("victim")), "victim");
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("victim")), link));
    ASSERT_EQ(::mkfifo(localName(fifo).constData(), 0600), 0);
    const std::string linkBefore = Fingerprint(link), fifoBefore = Fingerprint(fifo);

    ASSERT_TRUE(Copied(copy, source));
    EXPECT_EQ(QFileInfo(copy.path()).path(), copy.folder());
    EXPECT_EQ(readAll(copy.readPath()), "MThd-song");
    EXPECT_TRUE(copy.remove());
    TemporaryCopy::RemoveLeftovers(systemTemp.path());

    EXPECT_EQ(Fingerprint(link), linkBefore);
    EXPECT_EQ(Fingerprint(fifo), fifoBefore);
    EXPECT_EQ(readAll(elsewhere.filePath(QStringLiteral("victim"))), "victim");
}

TEST_F(TemporaryCopyTest, AFolderSwappedForALinkAfterItsCheckIsNotWrittenThrough) {
    TemporaryCopy copy(systemTemp.path());
    const QString moved = systemTemp.filePath(QStringLiteral("moved"));
    // Runs inside copyFrom: the folder is moved away and a link to elsewhere takes its name. The
    // lambda captures locals by reference, so it is cleared below while they still exist.
    TemporaryCopy::SetFolderSwapHookForTesting([&] {
        ASSERT_TRUE(QDir().rename(copy.folder(), moved));
        ASSERT_TRUE(QFile::link(elsewhere.path(), copy.folder()));
    });
    ASSERT_TRUE(Copied(copy, source));
    TemporaryCopy::SetFolderSwapHookForTesting({});

    // A copy written by the folder's name would have gone through the link and appeared beside
    // song.mid.
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files) == QStringList{"song.mid"});
    EXPECT_EQ(readAll(copy.readPath()), "MThd-song");
    // The folder's old name now leads through the link, so the copy is looked up in the renamed
    // folder.
    const QString checked = NameIn(moved, copy);
    EXPECT_EQ(readAll(checked), "MThd-song") << "the copy is in the folder that was checked";
    EXPECT_TRUE(copy.remove());
    EXPECT_FALSE(QFileInfo::exists(checked));
    EXPECT_TRUE(QFileInfo(copy.folder()).isSymLink()) << "the link is left alone";
}

TEST_F(TemporaryCopyTest, RemovingOrCleaningWithoutACopyNeverDeletesThroughALink) {
    TemporaryCopy copy(systemTemp.path());
    // Seen through the link, this file sits in the private folder under a leftover's name, so a
    // cleaning that followed the link would delete it.
    const QString victim = elsewhere.filePath(QStringLiteral("Tunelet-AbC123.tmp"));
    writeFile(victim, "victim");
    ASSERT_TRUE(QFile::link(elsewhere.path(), copy.folder()));
    EXPECT_TRUE(copy.remove()) << "no copy was made";
    TemporaryCopy::RemoveLeftovers(systemTemp.path());
    EXPECT_EQ(readAll(victim), "victim");
}

// Sources that are no plain file of a MIDI file's size are refused before anything is made.
TEST_F(TemporaryCopyTest, ARefusedSourceCopiesNothing) {
    const QString fifo = elsewhere.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(localName(fifo).constData(), 0600), 0);
    const QString sparse = elsewhere.filePath(QStringLiteral("sparse.mid"));
    writeFile(sparse, {});
    // Extending an empty file leaves a hole, so the size is one byte over the limit without that
    // much being written.
    ASSERT_EQ(::truncate(localName(sparse).constData(), MaxTrackFileBytes() + 1), 0);
    // In order: a missing file, a FIFO that would block a reader, a folder, a device that never
    // ends, and a file one byte too large.
    const QString sources[] = {elsewhere.filePath(QStringLiteral("absent.mid")), fifo,
                               elsewhere.path(), QStringLiteral("/dev/zero"), sparse};
    for (const QString& refused : sources) {
        TemporaryCopy copy(systemTemp.path());
        const std::optional<LoadFailure> failure = copy.copyFrom(refused);
        ASSERT_TRUE(failure) << refused.toStdString();
        EXPECT_FALSE(failure->reason.isEmpty()) << refused.toStdString();
        EXPECT_TRUE(copy.path().isEmpty()) << refused.toStdString();
        EXPECT_TRUE(copy.readPath().isEmpty());
        EXPECT_TRUE(copy.remove()) << "nothing made, nothing to delete";
    }
    // The optional is dereferenced unchecked because the loop above has already asserted that the
    // FIFO is refused.
    EXPECT_EQ(TemporaryCopy(systemTemp.path()).copyFrom(fifo)->reason,
              QLatin1String(kNotRegularFileText));
    EXPECT_TRUE(strayEntries().isEmpty());
}

// Together with the refused file one byte larger, this fixes the limit as inclusive.
TEST_F(TemporaryCopyTest, AFileOfExactlyTheReadersLimitIsCopied) {
    const QString largest = elsewhere.filePath(QStringLiteral("largest.mid"));
    writeFile(largest, {});
    ASSERT_EQ(::truncate(localName(largest).constData(), MaxTrackFileBytes()), 0);
    TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(Copied(copy, largest));
    EXPECT_EQ(QFileInfo(copy.readPath()).size(), static_cast<qint64>(MaxTrackFileBytes()));
    EXPECT_TRUE(copy.remove());
}

} // namespace
} // namespace tunelet
