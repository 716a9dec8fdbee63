// The session and the real boxes together: every command finishes before the box it asked for
// comes up, so no command runs inside another while a box waits, and the user sees the boxes
// one after another in the order they were asked for.

#include "PlayerFixture.h"
#include "tests/support/TestFiles.h"
#include "widgets/QtMessageBoxPresenter.h"

#include <QMessageBox>
#include <QTest>

namespace tunelet::testing {
namespace {

constexpr int kWaitMs = 5000;

class BoxTrace : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        presenter = &shownBoxes;
    }

    // Notes the session's steps as their signals mark them, and each box as it comes up with
    // how deep in a load the session was then. A box is closed once `mayClose` says so.
    void startTracing(std::function<bool(const QString& text)> mayClose) {
        PlayerSession* s = &session();
        QObject::connect(s, &PlayerSession::loadingChanged, &tracer, [this](bool loading) {
            loadDepth += loading ? 1 : -1;
            deepestLoad = std::max(deepestLoad, loadDepth);
            trace << (loading ? QStringLiteral("load") : QStringLiteral("loaded"));
        });
        QObject::connect(s, &PlayerSession::soundFontChangeEnded, &tracer,
                         [this] { trace << QStringLiteral("soundfont ended"); });
        // Runs from whatever loop is running, a box's own too.
        auto* watch = new QTimer(&tracer);
        QObject::connect(watch, &QTimer::timeout, &tracer, [this, mayClose] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            const QString text = box->text().section(QLatin1Char('\n'), 0, 0);
            if (box != lastBox) {
                lastBox = box;
                trace << QStringLiteral("box up in load %1: %2").arg(loadDepth).arg(text);
                busyUnderBoxes = busyUnderBoxes && session().busy();
            }
            if (mayClose(text)) {
                trace << QStringLiteral("box closed");
                box->accept();
            }
        });
        watch->start(2);
    }

    QtMessageBoxPresenter shownBoxes;
    QObject tracer;
    QStringList trace;
    QPointer<QMessageBox> lastBox;
    int loadDepth = 0;
    int deepestLoad = 0;
    bool busyUnderBoxes = true;
};

// A SoundFont that can't be read warns while the song goes on; the song ends under that box and
// the end-of-track step loads the next entry, which fails: its warning waits for the first box.
TEST_F(BoxTrace, ALoadThatFailsWhenATrackEndsUnderABoxWarnsAfterIt) {
    writeSettings("[MainWindow]\nLangNumber=0\nAutoRepeat=0\n");
    const QString a = track(QStringLiteral("a.mid"));
    const QString broken = media.filePath(QStringLiteral("broken.mid"));
    ASSERT_NO_FATAL_FAILURE(PutFile(broken, "not music"));
    const QString font = media.filePath(QStringLiteral("bad.sf2"));
    ASSERT_NO_FATAL_FAILURE(PutFile(font, "no SoundFont"));
    start();
    playList({a, broken});
    ASSERT_EQ(session().state(), PlaybackState::Playing);
    int indexUnderTheFirstBox = -1;
    startTracing([&](const QString& text) {
        if (!text.startsWith(QStringLiteral("SoundFont"))) {
            return true;
        }
        engine.stillSounding = false; // the song ends while the box is up
        indexUnderTheFirstBox = session().currentIndex();
        return trace.contains(QStringLiteral("loaded"));
    });

    session().changeSoundFont(font);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return trace.count(QStringLiteral("box closed")) == 2 && !session().busy(); },
        kWaitMs))
        << trace.join(QStringLiteral(" | ")).toStdString();

    EXPECT_EQ(indexUnderTheFirstBox, 1) << "the end of the track advanced under the box";
    EXPECT_EQ(trace, (QStringList{
                         QStringLiteral("soundfont ended"),
                         QStringLiteral("box up in load 0: SoundFont not loaded: ") + font,
                         QStringLiteral("load"),
                         QStringLiteral("loaded"),
                         QStringLiteral("box closed"),
                         QStringLiteral("box up in load 0: File not loaded: ") + broken,
                         QStringLiteral("box closed"),
                     }));
    EXPECT_EQ(deepestLoad, 1) << "no load ran inside another";
    EXPECT_TRUE(busyUnderBoxes) << "busy while a box is up";
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_FALSE(session().watchingEndOfTrack());
}

// A box is a dialog of ours: a file handed over while one is up waits for the last box to close,
// and then plays.
TEST_F(BoxTrace, AFileHandedOverUnderABoxPlaysOnceTheLastBoxHasClosed) {
    const QString a = track(QStringLiteral("a.mid"));
    const QString handed = track(QStringLiteral("handed.mid"));
    start();
    playList({a});
    QStringList listUnderTheBox;
    startTracing([&](const QString&) {
        if (listUnderTheBox.isEmpty()) {
            session().openOutsideTracks({handed});
            listUnderTheBox = session().playlist().paths();
        }
        return true;
    });

    session().openOutsideTracks({QStringLiteral("/music/two\nlines.mid")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().currentFile() == handed; }, kWaitMs));

    EXPECT_EQ(listUnderTheBox, QStringList{a}) << "the handed file waited for the box";
    EXPECT_EQ(trace.count(QStringLiteral("box closed")), 1);
    EXPECT_TRUE(busyUnderBoxes);
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, handed}));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

} // namespace
} // namespace tunelet::testing
