// The lyrics window as the program wires it: the real engine, rendering offline, plays a Russian
// soft-karaoke file, and the window follows the load, the heard clock, a seek, a pause and Stop.

#include "engine/FluidEngine.h"
#include "engine/Performance.h"
#include "player/MainConfig.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingMessageBoxes.h"
#include "windows/LyricsWindow.h"
#include "windows/SungLineLabel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tunelet::testing {
namespace {

// Runs the whole program over an engine that renders only when asked, so the test decides how far
// the music has got by calling render().
class LyricsWiring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid() && temp.isValid());
        // Set before the windows are built, so that temporary files made through TMPDIR land in a
        // folder removed with the fixture.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString ini = config.filePath(QStringLiteral("tunelet.ini"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[MainWindow]\nAutoRepeat=0\n[Lyrics]\nShown=1\n");
        // Closed first, so the buffered text is on disk when ReadProgramSettings opens the file.
        file.close();
        windows = std::make_unique<ProgramWindows>(
            factory, boxes, ReadProgramSettings(ini),
            QStringList{QStringLiteral(TUNELET_FIXTURES_DIR "/lyrics/russian-1251.kar")});
        windows->mainWindow().show();
        // Runs the event loop until playback has begun, as the tests rely on a playing session.
        QTRY_VERIFY(windows->session().state() == PlaybackState::Playing);
    }
    void TearDown() override {
        // The windows go while the factory and boxes they were given still exist.
        windows.reset();
        qunsetenv("TMPDIR");
    }

    // The bar marks the border between sung and unsung text: a leading bar means nothing of the
    // line has been sung.
    QString current() const {
        const SungLineLabel& line = windows->lyricsWindow().currentLine();
        return line.sung() + QLatin1Char('|') + line.rest();
    }
    void render(double seconds) {
        engine::Performance& performance = *factory.performance();
        // Seconds become whole frames, any fraction dropped: at a rate of 44100, 3.6 seconds would
        // be 158760 frames.
        performance.render(static_cast<std::size_t>(seconds * performance.sampleRate()));
    }

    QTemporaryDir config;
    QTemporaryDir temp;
    engine::OfflineEngineFactory factory{
        {{}, engine::kDefaultSampleRate, engine::SampleLoading::Dynamic}};
    RecordingMessageBoxes boxes;
    // Declared last, so it is destroyed before the members it refers to, even without TearDown.
    std::unique_ptr<ProgramWindows> windows;
};

TEST_F(LyricsWiring, TheWindowFollowsTheHeardClockSeeksPausesAndStop) {
    EXPECT_TRUE(windows->lyricsWindow().isVisible());
    EXPECT_EQ(current(), QStringLiteral("|В лесу родилась ёлочка,"));
    EXPECT_EQ(windows->lyricsWindow().nextLine().text(), QStringLiteral("В лесу она росла."));

    render(3.6); // the window reads the clock again at the next syllable's time
    QTRY_COMPARE(current(), QStringLiteral("В ле|су она росла."));

    windows->session().seekTo(6100);
    // Checked without waiting: the seek itself must update the line.
    EXPECT_EQ(current(), QStringLiteral("Зимой и |летом стройная,"));

    windows->session().pause();
    // Two more seconds would move the mark on if the pause did not hold it; the event loop then
    // gives a pending update its chance.
    render(2.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(current(), QStringLiteral("Зимой и |летом стройная,"));

    windows->session().stop();
    // Stop goes back to the first line with nothing sung.
    EXPECT_EQ(current(), QStringLiteral("|В лесу родилась ёлочка,"));
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace tunelet::testing
