/*
 * Exercises the copying of a source file to a fixed name inside a private folder, and the removal
 * of that copy. The fixture supplies two temporary directories: one takes the place of the
 * system's temporary folder, the other holds the source and the targets of planted links. Tests
 * first arrange what already lies at the folder or the copy, then call copyFrom or remove, and
 * finally look at the file system itself and not just at the returned bool.
 */
#include "player/TemporaryCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunelet {
namespace {

// A file that cannot be opened reads as empty, so callers compare with bytes that are not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper alone and needs a void function; the calling test goes on.
// The QFile destructor flushes and closes, so the bytes are on disk when this returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class TemporaryCopyTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests can rely on both directories
    // and the source.
    void SetUp() override {
        ASSERT_TRUE(systemTemp.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        source = elsewhere.filePath(QStringLiteral("song.mid"));
        writeFile(source, "MThd-song");
    }

    QTemporaryDir systemTemp;
    QTemporaryDir elsewhere;
    QString source;
};

TEST_F(TemporaryCopyTest, CopiesIntoAPrivateFolderAndRemovesTheCopy) {
    const TemporaryCopy copy(systemTemp.path());
    EXPECT_TRUE(copy.path().endsWith(QStringLiteral("/Tunelet.tmp")));
    ASSERT_TRUE(copy.copyFrom(source));
    EXPECT_EQ(readAll(copy.path()), "MThd-song");

    struct stat folder {};
    // lstat describes a link itself and not its target, so a link in this place could not pass for
    // the folder. The mask 0777 then drops the file type bits.
    ASSERT_EQ(::lstat(QFile::encodeName(copy.folder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    struct stat file {};
    ASSERT_EQ(::lstat(QFile::encodeName(copy.path()).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    EXPECT_TRUE(copy.remove());
    EXPECT_FALSE(QFileInfo::exists(copy.path()));
    EXPECT_FALSE(copy.remove()) << "nothing left to delete";
}

TEST_F(TemporaryCopyTest, ReplacesALeftoverCopyOfAnEarlierLoad) {
    const TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(copy.copyFrom(source));
    const QString second = elsewhere.filePath(QStringLiteral("second.mid"));
    // Six bytes replace the nine of the first source, so a copy that was overwritten without being
    // cut short would show a leftover tail.
    writeFile(second, "second");
    ASSERT_TRUE(copy.copyFrom(second));
    EXPECT_EQ(readAll(copy.path()), "second");
}

TEST_F(TemporaryCopyTest, AFolderReplacedByALinkIsRefusedNotFollowed) {
    const TemporaryCopy copy(systemTemp.path());
    // Making the link succeeds only while the name is free, so this relies on the TemporaryCopy
    // constructor not creating the folder.
    ASSERT_TRUE(QFile::link(elsewhere.path(), copy.folder()));
    EXPECT_FALSE(copy.copyFrom(source));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("Tunelet.tmp"))));

    // With a real file behind the linked folder, a remove that followed the link would delete it.
    writeFile(elsewhere.filePath(QStringLiteral("Tunelet.tmp")), "victim");
    EXPECT_FALSE(copy.remove());
    EXPECT_EQ(readAll(elsewhere.filePath(QStringLiteral("Tunelet.tmp"))), "victim");
}

TEST_F(TemporaryCopyTest, ACopyReplacedByALinkIsRefusedNotFollowed) {
    const TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(copy.copyFrom(source));
    // Leaves the folder in place but frees the copy's name, so that a link can be planted there.
    ASSERT_TRUE(copy.remove());
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    writeFile(victim, "keep me");
    ASSERT_TRUE(QFile::link(victim, copy.path()));

    EXPECT_FALSE(copy.copyFrom(source));
    EXPECT_FALSE(copy.remove());
    EXPECT_EQ(readAll(victim), "keep me");
    EXPECT_TRUE(QFileInfo(copy.path()).isSymLink()) << "the link is left alone";
}

TEST_F(TemporaryCopyTest, AFolderOpenToOthersIsMadePrivate) {
    const TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(QDir().mkdir(copy.folder()));
    // The mode given by mkdir is narrowed by the umask; chmod sets 0777 whatever the umask is.
    ASSERT_EQ(::chmod(QFile::encodeName(copy.folder()).constData(), 0777), 0);
    ASSERT_TRUE(copy.copyFrom(source));
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(copy.folder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(TemporaryCopyTest, AFolderOwnedBySomeoneElseIsRefused) {
    const TemporaryCopy copy(systemTemp.path());
    ASSERT_TRUE(QDir().mkdir(copy.folder()));
    constexpr uid_t kNobody = 65534;
    // Giving a file away needs privilege, so an ordinary user skips this test and does not fail
    // it.
    if (::chown(QFile::encodeName(copy.folder()).constData(), kNobody, kNobody) != 0) {
        GTEST_SKIP() << "only root can hand the folder to another user";
    }
    EXPECT_FALSE(copy.copyFrom(source));
    EXPECT_FALSE(QFileInfo::exists(copy.path()));
}

TEST_F(TemporaryCopyTest, AMissingSourceFailsAndLeavesNoCopy) {
    const TemporaryCopy copy(systemTemp.path());
    EXPECT_FALSE(copy.copyFrom(elsewhere.filePath(QStringLiteral("absent.mid"))));
    EXPECT_FALSE(QFileInfo::exists(copy.path()));
}

} // namespace
} // namespace tunelet
