/*
 * Checks the window that shows a song's words: the current line split into a sung and an unsung
 * part, with the line to come under it. Tests build lyrics from timed syllables, set the time the
 * window will hear and call follow() with a playback state; current() and next() then give what is
 * shown as plain strings. With a held clock and a paused song the result depends on that one call,
 * while the tests of a running clock and of gliding text wait on the event loop. Scrolling, font
 * size, colours, accessibility names, saved place and first place are checked too.
 */
#include "windows/LyricsWindow.h"

#include "engine/SongWords.h"
#include "tests/support/QtPrinters.h"
#include "texts/InterfaceTexts.h"
#include "windows/SungLineLabel.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tunelet {
namespace {

// Multiplying a plain number by this gives a duration, which converts to the clock's microseconds
// without loss.
constexpr std::chrono::milliseconds kMs{1};

// Lines of syllables, each given with its time in milliseconds.
std::shared_ptr<const SongLyrics>
Lyrics(std::initializer_list<std::initializer_list<std::pair<const char*, int>>> lines) {
    // The nesting of the braces is the structure: the outer list holds lines, the inner ones
    // syllables. Blanks are kept as written, so the tests can see where the window trims them and
    // where it does not.
    SongWords words;
    for (const auto& line : lines) {
        WordsLine shown;
        for (const auto& [text, ms] : line) {
            shown.syllables.push_back({text, ms * kMs});
        }
        words.lines.push_back(shown);
    }
    return std::make_shared<const SongLyrics>(words);
}

class LyricsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.select(kLangEnglish);
        mainWindow.setWindowFlags(Qt::FramelessWindowHint);
        mainWindow.setGeometry(200, 100, 150, 150);
        mainWindow.show();
        // The window gets a wrapper that looks up `heard` at each reading, not a copy of it. A
        // test can therefore put in another clock after the window exists.
        window = std::make_unique<LyricsWindow>(
            texts, [this] { return heard(); }, &mainWindow, LyricsWindowConfig{});
    }

    // The bar marks the split: "Twin|kle star" means that "Twin" is sung. A bar at the front means
    // nothing is sung yet, one at the end that the whole line is.
    QString current() const {
        return window->currentLine().sung() + QLatin1Char('|') + window->currentLine().rest();
    }
    QString next() const { return window->nextLine().text(); }

    InterfaceTexts texts;
    QWidget mainWindow;
    // Gives the held time by default, so time stands still until a test changes heldAt.
    std::function<std::chrono::microseconds()> heard = [this] { return heldAt; };
    std::chrono::microseconds heldAt{0};
    // Declared last so that it is destroyed first, before its parent mainWindow and before the
    // clock and texts it uses.
    std::unique_ptr<LyricsWindow> window;
};

// The lines begin at 500, 2000 and 4000 ms. The blanks before "Twin" and after "star" and "Up" are
// there to be trimmed, while those inside a line must stay.
const auto kSong = Lyrics({{{" Twin", 500}, {"kle ", 1000}, {"star ", 1500}},
                           {{"How ", 2000}, {"I ", 2500}, {"won", 3000}, {"der", 3500}},
                           {{"Up ", 4000}}});

// The sung part ends at the last syllable whose time has come; the line stays until the next
// one begins; blanks at a line's ends are not shown.
TEST_F(LyricsWindowTest, ShowsTheLineAndItsSungPartAtTheHeardTime) {
    struct Moment {
        int ms;
        const char* current;
        const char* next;
    } const moments[] = {
        {0, "|Twinkle star", "How I wonder"},
        {499, "|Twinkle star", "How I wonder"},
        {500, "Twin|kle star", "How I wonder"},
        {1700, "Twinkle star|", "How I wonder"},
        {2000, "How |I wonder", "Up"},
        {3600, "How I wonder|", "Up"},
        {9000, "Up|", ""},
    };
    for (const Moment& moment : moments) {
        heldAt = moment.ms * kMs;
        window->follow(kSong, PlaybackState::Paused);
        EXPECT_EQ(current(), QString::fromUtf8(moment.current)) << moment.ms << " ms";
        EXPECT_EQ(next(), QString::fromUtf8(moment.next)) << moment.ms << " ms";
    }
}

TEST_F(LyricsWindowTest, StopClearsToTheFirstLineAndAPauseHolds) {
    // "I " begins at 2500 and "won" at 3000, so at 2600 the split falls after "How I ".
    heldAt = 2600 * kMs;
    window->follow(kSong, PlaybackState::Paused);
    EXPECT_EQ(current(), QStringLiteral("How I |wonder"));
    heldAt = 3600 * kMs; // nothing reads the clock of a paused song until asked
    QCoreApplication::processEvents();
    EXPECT_EQ(current(), QStringLiteral("How I |wonder"));
    // The held time is still 3600 ms here; a stopped song shows its start whatever the clock says.
    window->follow(kSong, PlaybackState::Stopped);
    EXPECT_EQ(current(), QStringLiteral("|Twinkle star"));
    EXPECT_EQ(next(), QStringLiteral("How I wonder"));
}

// Between the calls the window reads the clock itself at each syllable's time.
TEST_F(LyricsWindowTest, TheLightMovesWithARunningClock) {
    const auto quick = Lyrics({{{"a", 30}, {"b", 60}, {"c", 90}}, {{"d", 120}}});
    QElapsedTimer clock;
    clock.start();
    // Nanoseconds divided by 1000 are microseconds, counted from clock.start(). From here on the
    // window hears real time.
    heard = [&clock] { return std::chrono::microseconds{clock.nsecsElapsed() / 1000}; };
    window->show();
    window->follow(quick, PlaybackState::Playing);
    // "abc" is complete from 90 ms until "d" replaces the line at 120 ms. No second follow() is
    // made, so the window's own waiting has to bring about both changes.
    QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("abc|"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("d|"), 5000);
    // "d" must not have lit before its time, even if the wait ended early.
    EXPECT_GE(clock.elapsed(), 120);
}

// Hidden, the window waits for no syllable; shown again, it is at the heard place at once.
TEST_F(LyricsWindowTest, AHiddenWindowCatchesUpWhenShown) {
    window->show();
    window->follow(kSong, PlaybackState::Playing);
    window->hide();
    heldAt = 2600 * kMs;
    QCoreApplication::processEvents();
    EXPECT_EQ(current(), QStringLiteral("|Twinkle star"));
    // No events are processed between this and the next check, so the catching up has to happen
    // within show() itself.
    window->show();
    EXPECT_EQ(current(), QStringLiteral("How I |wonder"));
}

TEST_F(LyricsWindowTest, ASongWithoutWordsShowsAQuietLineInTheLanguage) {
    window->follow(std::make_shared<const SongLyrics>(), PlaybackState::Playing);
    // The notice stands wholly in the unsung part, so it is not lit like a sung line.
    EXPECT_EQ(current(), QStringLiteral("|no words"));
    texts.select(kLangRussian);
    window->followLanguage();
    EXPECT_EQ(current(), QStringLiteral("|нет слов"));
    EXPECT_EQ(next(), QString());
}

// A line wider than the window scrolls with the singing, so its end comes into view.
TEST_F(LyricsWindowTest, ALongLineScrollsToKeepTheSungPlaceInView) {
    const auto longLine = Lyrics({{{"A very long line of words that cannot fit ", 100},
                                   {"into the little window at all, ", 200},
                                   {"so it has to scroll along", 300}}});
    // A reference suffices for both moments, as follow() updates the same label.
    const SungLineLabel& line = window->currentLine();
    heldAt = 100 * kMs;
    window->follow(longLine, PlaybackState::Paused);
    const int early = line.scrollOffset();
    heldAt = 300 * kMs;
    window->follow(longLine, PlaybackState::Paused);
    const QFontMetrics metrics(line.font());
    // Without this the scroll checks would mean little: the text has to be wider than the label in
    // the font really used.
    EXPECT_GT(metrics.horizontalAdvance(line.text()), line.width());
    EXPECT_GT(line.scrollOffset(), early);
    // All sung: the line's end stands at the label's right edge.
    EXPECT_EQ(metrics.horizontalAdvance(line.text()) - line.scrollOffset(), line.width());
}

// The line to come is drawn smaller where that makes it fit.
TEST_F(LyricsWindowTest, ALongNextLineIsDrawnSmallerToFit) {
    const auto lyrics =
        Lyrics({{{"Short", 100}},
                {{"and then a rather longer line that follows it, on and on, to the end", 200}},
                {{"Short", 300}}});
    const SungLineLabel& next = window->nextLine();
    heldAt = 100 * kMs;
    window->follow(lyrics, PlaybackState::Paused);
    // 11 pixels is the line's own size, which a short text keeps.
    EXPECT_LT(next.font().pixelSize(), 11);
    EXPECT_LE(QFontMetrics(next.font()).horizontalAdvance(next.text()), next.width());
    // At 200 ms the long line becomes the current one and the second "Short" comes next. Its size
    // must go back to 11 and not stay at the reduced one.
    heldAt = 200 * kMs;
    window->follow(lyrics, PlaybackState::Paused);
    EXPECT_EQ(next.font().pixelSize(), 11) << "a short one at its own size";
}

// A line to come too long even at the smallest size glides to its end and back, so every word
// of it comes into view.
TEST_F(LyricsWindowTest, ANextLineTooLongToFitGlidesToItsEndAndBack) {
    const auto lyrics = Lyrics(
        {{{"Short", 100}},
         {{"a line to come so very long that even the smallest letters cannot hold it in the "
           "window, with its last words far beyond the right edge: the very end",
           200}}});
    const SungLineLabel& next = window->nextLine();
    window->show();
    heldAt = 100 * kMs;
    window->follow(lyrics, PlaybackState::Paused);
    // The overflow is measured in the font already reduced for this line; it is the offset at
    // which the last word touches the right edge.
    const int overflow = QFontMetrics(next.font()).horizontalAdvance(next.text()) - next.width();
    // Stops here if the text fits after all, as there would be no glide to wait for.
    ASSERT_GT(overflow, 0);
    EXPECT_EQ(next.scrollOffset(), 0) << "it starts at its beginning";
    QTRY_COMPARE_WITH_TIMEOUT(next.scrollOffset(), overflow, 20000);
    // Each syllable shows the lines again; the glide goes on where it was.
    window->follow(lyrics, PlaybackState::Paused);
    EXPECT_EQ(next.scrollOffset(), overflow);
    QTRY_COMPARE_WITH_TIMEOUT(next.scrollOffset(), 0, 20000);
}

TEST_F(LyricsWindowTest, TheLinesAreTextOnTheAccessibilityBus) {
    heldAt = 2000 * kMs;
    window->follow(kSong, PlaybackState::Paused);
    window->show();
    // The query takes a non-const object, hence the cast; nothing is changed through it.
    QAccessibleInterface* current =
        QAccessible::queryAccessibleInterface(const_cast<SungLineLabel*>(&window->currentLine()));
    QAccessibleInterface* next =
        QAccessible::queryAccessibleInterface(const_cast<SungLineLabel*>(&window->nextLine()));
    ASSERT_NE(current, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(current->role(), QAccessible::StaticText);
    EXPECT_EQ(current->text(QAccessible::Name), QStringLiteral("How I wonder"));
    EXPECT_EQ(next->text(QAccessible::Name), QStringLiteral("Up"));
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(QAccessible::Name), QStringLiteral("Lyrics"));
    texts.select(kLangRussian);
    window->followLanguage();
    EXPECT_EQ(panel->text(QAccessible::Name), QStringLiteral("Текст песни"));
}

// Sung syllables lit, the rest dim: lime only left of the split.
TEST_F(LyricsWindowTest, TheSungPartIsLitAndTheRestIsNot) {
    heldAt = 2500 * kMs;
    window->follow(kSong, PlaybackState::Paused);
    const SungLineLabel& line = window->currentLine();
    const QImage image = const_cast<SungLineLabel&>(line).grab().toImage();
    const QFontMetrics metrics(line.font());
    // The line fits and is centred, so half of the spare width lies to its left. The sung part
    // "How I " ends in a blank, which puts the split between two words and not inside a letter.
    const int left = (line.width() - metrics.horizontalAdvance(line.text())) / 2;
    const int split = left + metrics.horizontalAdvance(line.sung());
    int litBefore = 0;
    int litAfter = 0;
    int dimAfter = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const bool lime = pixel.green() > 200 && pixel.red() < 60;
            // The blended edges of lit letters can have a middling green as well, so dim pixels
            // are counted only from the split on.
            const bool dim = pixel.green() > 60 && pixel.green() < 160 && pixel.red() < 60;
            (x < split ? litBefore : litAfter) += lime ? 1 : 0;
            dimAfter += x >= split && dim ? 1 : 0;
        }
    }
    EXPECT_GT(litBefore, 20);
    EXPECT_EQ(litAfter, 0);
    EXPECT_GT(dimAfter, 20);
}

TEST_F(LyricsWindowTest, KeepsItsPlaceAndGoesBelowTheInfoWindowAtFirst) {
    EXPECT_FALSE(window->isVisible());
    // Before the first show there is no place of its own to save, which the empty optional says.
    EXPECT_EQ(window->config(), (LyricsWindowConfig{false, std::nullopt}));
    window->show();
    // Centred under the main window: 200 + 150 / 2 - 300 / 2 = 125. The info window ends 160 + 80
    // = 240 below the main window's top, and 5 more pixels give 100 + 245 = 345.
    EXPECT_EQ(window->pos(), QPoint(125, 345));
    window->move(40, 50);
    EXPECT_EQ(window->config(), (LyricsWindowConfig{true, QPoint(40, 50)}));

    // A saved place wins over the reckoned one, and a saved visible state shows the window from
    // its constructor.
    const LyricsWindow restored(texts, heard, &mainWindow,
                                LyricsWindowConfig{true, QPoint(60, 70)});
    EXPECT_TRUE(restored.isVisible());
    EXPECT_EQ(restored.pos(), QPoint(60, 70));
}

TEST(LyricsWindowPlaceTest, StaysWhollyOnTheScreen) {
    const QRect available(0, 0, 800, 600);
    EXPECT_EQ(LyricsWindowPlace(QRect(200, 100, 150, 150), QSize(300, 80), available),
              QPoint(125, 345));
    // Centring would give 75 - 150 = -75, which is pulled in to 0. The top would be 450 + 245 =
    // 695, pulled up to 600 - 80 = 520.
    EXPECT_EQ(LyricsWindowPlace(QRect(0, 450, 150, 150), QSize(300, 80), available),
              QPoint(0, 520));
}

} // namespace
} // namespace tunelet
