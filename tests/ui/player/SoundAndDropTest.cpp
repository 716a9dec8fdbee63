/*
 * Checks what reaches the program through its face and its start: wheel turns that set the volume,
 * files, playlists and SoundFonts dropped on the window, and the order in which the engine and the
 * first file come up. Wheel events and drops are sent to the widgets directly, and their effect is
 * read from the fake engine's log, the session and the recorded message boxes. Volume and
 * SoundFont are also followed through the settings file, which is written when the main window
 * closes and read by the next start.
 */
#include "PlayerFixture.h"
#include "files/PathBytes.h"
#include "playlist/PlaylistFile.h"
#include "tests/support/DropFiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QUrl>
#include <QWheelEvent>

namespace tunelet::testing {
namespace {

using SoundAndDrop = PlayerTest;

// A turn of `angle` eighths of a degree over the face; a notch is 120.
void TurnWheel(QWidget& face, int angle) {
    // The centre serves as both local and global position, so the event is sure to lie on the
    // face. sendEvent() delivers it before returning, so the volume can be checked at once.
    const QPointF point = face.rect().center();
    QWheelEvent event(point, face.mapToGlobal(point), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&face, &event);
}

// A file that can not be opened gives empty bytes, the same as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray FileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toEncoded();
}

TEST_F(SoundAndDrop, TheWheelStepsTheVolumeWithinItsLimitsAndTheCloseKeepsIt) {
    start();
    // The volume starts at 0, its upper limit, so a turn up must not even reach the engine.
    TurnWheel(window().face(), 120);
    EXPECT_TRUE(engine.volumes.empty()) << "already at the loudest";
    TurnWheel(window().face(), -120);
    for (int i = 0; i < 4; ++i) {
        TurnWheel(window().face(), -30); // a touchpad's small turns make one notch
    }
    TurnWheel(window().face(), 120);
    // One notch is 3. From 0 the first turn gives -3, the four turns of -30 add up to -120 and
    // give -6, and the turn up returns to -3.
    EXPECT_EQ(engine.volumes, (std::vector<double>{-3, -6, -3}));
    // Twenty notches would go 60 down, from -3 to -63; the lower limit stops the volume at -40.
    TurnWheel(window().face(), -120 * 20);
    EXPECT_EQ(engine.volumes.back(), -40) << "the quietest";
    EXPECT_EQ(session().sound().volume, -40);

    window().close();
    EXPECT_EQ(ReadSoundConfig(settingsPath()).volume, -40);
    // The old windows go first, so the next start has only the settings file to take the volume
    // from.
    windows.reset();
    start();
    EXPECT_EQ(session().sound().volume, -40) << "the next start reads it back";
}

TEST_F(SoundAndDrop, AnUntouchedVolumeWritesTheFileAsWithoutTheSection) {
    start();
    window().close();
    const QByteArray written = FileBytes(settingsPath());
    const QString without = config.filePath(QStringLiteral("without.ini"));
    // The reference file is made from the same settings, read back and written without any sound
    // values. Equal bytes show that an untouched volume adds nothing, not even an empty section.
    WriteConfig(without, ReadMainConfig(settingsPath()), ReadPlaylistEditorConfig(settingsPath()));
    EXPECT_EQ(written, FileBytes(without));
    EXPECT_FALSE(written.contains("Sound"));
}

TEST_F(SoundAndDrop, AVolumeTurnedBackToTheDefaultIsWrittenAndTheSoundFontKeepsItsBytes) {
    // The byte FF can not occur in UTF-8, so a path that went through a text conversion on its way
    // would come back changed.
    writeSettings("[Sound]\nVolume=-6\nSoundFont=/sf/b\xFF.sf2\n");
    start();
    EXPECT_EQ(session().sound().volume, -6);
    // Two notches of 3 take the volume from -6 to 0. That equals the value used without settings,
    // but it must still be written, or the old -6 would have no replacement.
    TurnWheel(window().face(), 240);
    window().close();
    const QByteArray written = FileBytes(settingsPath());
    EXPECT_TRUE(written.contains("Volume=0")) << written.toStdString();
    EXPECT_TRUE(written.contains("SoundFont=/sf/b\xFF.sf2")) << written.toStdString();
}

TEST_F(SoundAndDrop, FilesDroppedOnTheFaceGoAfterTheCurrentEntryAndTheFirstPlays) {
    const QString a = track(QStringLiteral("a.mid"));
    const QString b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    start({a});
    ASSERT_EQ(session().state(), PlaybackState::Playing);
    ASSERT_TRUE(DropUriList(window(), UriList({FileUrl(b), FileUrl(c)})));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b, c}));
    EXPECT_EQ(session().currentIndex(), 1);
    EXPECT_EQ(session().currentFile(), b);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    // One load is a at the start, the other is b after the drop; c is only listed.
    EXPECT_EQ(copyLoads(), 2);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SoundAndDrop, APlaylistDroppedOnTheFaceReplacesTheListAndItsFirstEntryPlays) {
    const QString a = track(QStringLiteral("a.mid"));
    const QString x = track(QStringLiteral("x.mid"));
    const QString y = track(QStringLiteral("y.mid"));
    // The ending is in capitals on purpose: a playlist must be recognised whatever the case of its
    // name.
    const QString list = media.filePath(QStringLiteral("list.M3U"));
    WritePlaylistFile(list, {x, y});
    start({a});
    ASSERT_TRUE(DropUriList(window(), UriList({FileUrl(list)})));
    EXPECT_EQ(session().playlist().paths(), (QStringList{x, y}));
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(session().currentFile(), x);
    EXPECT_EQ(session().state(), PlaybackState::Playing);

    ASSERT_TRUE(
        DropUriList(window(), UriList({FileUrl(media.filePath(QStringLiteral("gone.m3u")))})));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Error);
    EXPECT_EQ(session().playlist().paths(), (QStringList{x, y})) << "a failed read loses nothing";
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

// A name with a NUL or a line break would not come back from a saved list; the rest of the
// drop, and a dropped list's other entries, go in.
TEST_F(SoundAndDrop, DroppedNamesThatCanNotBeKeptAreRefusedWithTheirReason) {
    const QString a = track(QStringLiteral("a.mid"));
    const QString b = track(QStringLiteral("b.mid"));
    const QByteArray folder = FileUrl(media.path());
    start({a});
    // The NUL is written as %00 straight into the URL bytes. The bad name is left out and b,
    // though second in the drop, becomes the track that plays.
    ASSERT_TRUE(DropUriList(window(), UriList({folder + "/x%00.mid", FileUrl(b)})));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b}));
    EXPECT_EQ(session().currentFile(), b);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Warning);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("x\\0.mid")));
    EXPECT_TRUE(boxes.shown[0].detail.contains(QStringLiteral("NUL")));

    const QString list = media.filePath(QStringLiteral("list.m3u"));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The list mixes plain names, which are taken from the list's own folder, with a file URL
    // whose %0A decodes to a line break. Only that entry is refused; a.mid and b.mid come out as
    // full paths.
    file.write("#EXTM3U\r\na.mid\r\nfile://" + EncodePathBytes(media.path()) +
               "/two%0Alines.mid\r\nb.mid\r\n");
    file.close();
    // The box from the first drop is cleared so that the count below covers the second drop alone.
    boxes.shown.clear();
    ASSERT_TRUE(DropUriList(window(), UriList({FileUrl(list)})));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].detail.contains(QStringLiteral("Имя содержит перевод строки.")));
}

// Drops the files and waits, at most a few seconds, for the SoundFont change to end; a load
// of a song dropped beside it may let it end before the drop returns.
bool DropAndWaitForTheSoundFont(QWidget& face, PlayerSession& session, const QByteArray& list) {
    // The spy must exist before the drop, as the change may end before DropUriList() returns. In
    // that case wait() is skipped: it would look for a further signal and run into its five
    // seconds.
    QSignalSpy ended(&session, &PlayerSession::soundFontChangeEnded);
    return DropUriList(face, list) && (!ended.isEmpty() || ended.wait(5000));
}

TEST_F(SoundAndDrop, ASoundFontDroppedOnTheFaceTakesOverAndTheCloseKeepsIt) {
    const QString a = track(QStringLiteral("a.mid"));
    const QString b = track(QStringLiteral("b.mid"));
    const QString font = media.filePath(QStringLiteral("Organ.SF2"));
    QFile file(font);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("fake-soundfont");
    file.close();
    start({a});
    // The count is taken after the start has loaded a. If it is the same after the change, the
    // song was not loaded again for the new SoundFont.
    const int loads = copyLoads();
    ASSERT_TRUE(DropAndWaitForTheSoundFont(window(), session(), UriList({FileUrl(font)})));
    EXPECT_TRUE(engine.log.contains("useSoundFont " + font.toStdString()));
    EXPECT_EQ(session().sound().soundFont, font.toUtf8());
    EXPECT_EQ(session().state(), PlaybackState::Playing) << "the song goes on";
    EXPECT_EQ(copyLoads(), loads);
    EXPECT_EQ(session().playlist().paths(), QStringList{a}) << "a SoundFont is no track";
    EXPECT_TRUE(boxes.shown.empty());

    // With a song beside it, the song goes the way a dropped song goes.
    ASSERT_TRUE(
        DropAndWaitForTheSoundFont(window(), session(), UriList({FileUrl(font), FileUrl(b)})));
    // Only b joins the list, after a; the SoundFont dropped with it leaves no entry.
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b}));

    window().close();
    EXPECT_EQ(ReadSoundConfig(settingsPath()).soundFont, font.toUtf8());
}

TEST_F(SoundAndDrop, ASoundFontThatFailsLeavesTheOldOneAndSaysWhy) {
    const QString font = media.filePath(QStringLiteral("broken.sf3"));
    QFile file(font);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not one");
    file.close();
    // A SoundFont is already set, so the test can tell keeping the old path from ending up with
    // none.
    writeSettings("[Sound]\nSoundFont=/sf/mine.sf2\n");
    start({track(QStringLiteral("a.mid"))});
    ASSERT_TRUE(DropAndWaitForTheSoundFont(window(), session(), UriList({FileUrl(font)})));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Warning);
    EXPECT_TRUE(
        boxes.shown[0].text.startsWith(session().texts()[ErrorText::SoundFontNotLoaded] + font))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].detail, QStringLiteral("Сообщение системы: not a SoundFont"));
    EXPECT_EQ(session().sound().soundFont, QByteArray("/sf/mine.sf2"));
    // The failed file must not show up as used in the engine's log either.
    EXPECT_FALSE(engine.log.contains("useSoundFont " + font.toStdString()));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(SoundAndDrop, TheEngineStartsAfterTheFirstPaintAndBeforeTheCommandLineFileLoads) {
    const QString a = track(QStringLiteral("a.mid"));
    // The windows are created without start(), which would also show them, so that the log can be
    // checked between the two steps.
    createWindows({a});
    EXPECT_TRUE(engine.log.calls.empty()) << "nothing waits for the engine before the show";
    window().show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    // Gives the first logged call with that prefix, or end() if there is none.
    const auto first = [this](std::string_view prefix) {
        return std::ranges::find_if(engine.log.calls, [prefix](const std::string& call) {
            return call.starts_with(prefix);
        });
    };
    // This has to be known first: if getObject were missing, its iterator would be end(), and an
    // earlier createPerformance would pass the comparison below without any load.
    ASSERT_NE(first("getObject"), engine.log.calls.end());
    EXPECT_LT(first("createPerformance"), first("getObject"));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(SoundAndDrop, AFatalStartShowsOneBoxWithTheReasonAndLoadsNoFile) {
    // Set before start(), because the engine is brought up during the first turns of the event
    // loop there.
    engine.failPerformance = true;
    start({track(QStringLiteral("a.mid"))});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Fatal);
    EXPECT_EQ(boxes.shown[0].detail, QStringLiteral("SoundFont /fake/missing.sf2: не найден"));
    EXPECT_EQ(copyLoads(), 0);
    // The file from the command line does not even enter the list.
    EXPECT_EQ(session().playlist().size(), 0);
}

} // namespace
} // namespace tunelet::testing
