/*
 * Shows the sung line and the one after it in a frameless panel, driven by a clock it reads rather
 * than by pushed positions. follow() stores the song and state and calls showHeardPlace(), which
 * reads the clock, hands the place to showPlace() and arms a one-shot timer for the next syllable.
 * The timer's timeout comes back to showHeardPlace(), so the chain runs itself until the song
 * stops playing or the window is hidden. Showing the window starts it again, after keepOnScreen()
 * has settled where the window stands.
 */
#include "windows/LyricsWindow.h"

#include "skin/SkinPictures.h"
#include "texts/InterfaceTexts.h"
#include "widgets/DeferredPicture.h"
#include "widgets/TaskBarEntry.h"
#include "widgets/WindowDragger.h"
#include "windows/PanelParts.h"
#include "windows/RoundRectRegion.h"
#include "windows/SungLineLabel.h"

#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace tunelet {

namespace {

constexpr int kClientWidth = 300;
constexpr int kClientHeight = 80;
// The info window stands 160 pixels below the face and is 80 high.
constexpr int kBelowMainWindow = 245;
constexpr int kCurrentLinePixels = 15;
constexpr int kNextLinePixels = 11;

// The text of the line without the blanks at its ends, parted where the sung syllables end.
std::pair<QString, QString> SungAndRest(const LyricsLine& line, qsizetype sung) {
    QString whole;
    qsizetype sungEnd = 0;
    for (qsizetype i = 0; i < line.syllables.size(); ++i) {
        whole += line.syllables[i].text;
        sungEnd = i < sung ? whole.size() : sungEnd;
    }
    qsizetype lead = 0;
    while (lead < whole.size() && whole[lead].isSpace()) {
        ++lead;
    }
    qsizetype end = whole.size();
    while (end > lead && whole[end - 1].isSpace()) {
        --end;
    }
    // The clamp keeps the split inside the trimmed text. With syllables " Hel" and "lo " and one
    // sung, sungEnd is 4, lead 1 and end 6, giving "Hel" and "lo". With none sung, sungEnd 0 is
    // raised to 1, so the first part is empty. A line of blanks has lead equal to end and gives
    // two empty parts.
    const qsizetype split = std::clamp(sungEnd, lead, end);
    return {whole.mid(lead, split - lead), whole.mid(split, end - split)};
}

} // namespace

LyricsWindow::LyricsWindow(const InterfaceTexts& texts, HeardClock heard, QWidget* mainWindow,
                           const LyricsWindowConfig& config)
    // A window of the face's own, as the info window is.
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint), texts_(texts),
      heard_(std::move(heard)), mainWindow_(mainWindow) {
    setFixedSize(kClientWidth, kClientHeight);
    createComponents();
    new WindowDragger(this);
    // RoundRectRegion leaves out the right and bottom edges and one pixel more: the body covers
    // rows 10 to 78 and the tab rows 0 to 19, so they overlap and join into one outline.
    ShapeWindow(*this,
                RoundRectRegion(0, 10, 300, 80, 10, 10) + RoundRectRegion(75, 0, 226, 21, 20, 20));
    // One shot, because syllables are unevenly spaced: each timeout works out the next wait
    // afresh. A coarse timer could be off by some 5 percent of the wait.
    nextSyllable_.setSingleShot(true);
    nextSyllable_.setTimerType(Qt::PreciseTimer);
    connect(&nextSyllable_, &QTimer::timeout, this, [this] { showHeardPlace(); });
    if (config.place) {
        place_.restore(*this, *config.place);
        placed_ = true;
    }
    followLanguage();
    // Last, since showing runs showEvent(), which needs the labels and placed_. The state is still
    // NoFile here, so the clock is not called yet.
    setVisible(config.shown);
}

void LyricsWindow::createComponents() {
    background_ =
        new DeferredPicture([] { return skin::LyricsBackground(); }, QRect(0, 0, 300, 80), this);
    englishTitle_ =
        new DeferredPicture([] { return skin::LyricsTitleEnglish(); }, QRect(0, 0, 300, 20), this);
    display_ = new QWidget(this);
    display_->setGeometry(11, 21, 278, 48);
    PaintLimeOnBlack(display_);
    currentLine_ = new SungLineLabel(display_, kCurrentLinePixels, true);
    currentLine_->setGeometry(2, 3, 274, 22);
    nextLine_ = new SungLineLabel(display_, kNextLinePixels, false);
    nextLine_->setGeometry(2, 28, 274, 16);
    const std::pair<QWidget*, const char*> names[] = {{background_, "background"},
                                                      {englishTitle_, "englishTitle"},
                                                      {display_, "display"},
                                                      {currentLine_, "currentLine"},
                                                      {nextLine_, "nextLine"}};
    for (const auto& [part, name] : names) {
        part->setObjectName(QLatin1String(name));
    }
    // The whole window is its own caption.
    for (QWidget* part :
         {static_cast<QWidget*>(background_), static_cast<QWidget*>(englishTitle_), display_}) {
        // The attribute covers a widget's children too, so the two line labels inside the display
        // need no entry of their own.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    showPlace({});
}

void LyricsWindow::followLanguage() {
    englishTitle_->setVisible(texts_.english());
    // The title is drawn in the picture; a screen reader reads it here.
    setAccessibleName(texts_[Text::LyricsItem]);
    // Only the no-words message depends on the language; a song's own lines stay as they are, with
    // their light.
    if (lyrics_->isEmpty()) {
        showPlace({});
    }
}

void LyricsWindow::follow(std::shared_ptr<const SongLyrics> lyrics, PlaybackState state) {
    // lyrics_ is never null: a null argument becomes an empty song, so the other methods use it
    // without a check.
    lyrics_ = lyrics ? std::move(lyrics) : std::make_shared<const SongLyrics>();
    state_ = state;
    showHeardPlace();
}

void LyricsWindow::showHeardPlace() {
    // A wait still pending was reckoned from an earlier place or song, so it is dropped before
    // anything else.
    nextSyllable_.stop();
    const bool started = state_ == PlaybackState::Playing || state_ == PlaybackState::Paused;
    if (!started) {
        showPlace({});
        return;
    }
    const std::chrono::microseconds heard = heard_();
    showPlace(lyrics_->placeAt(heard));
    // Hidden, it reads the clock again only once it is shown.
    if (state_ != PlaybackState::Playing || !isVisible()) {
        return;
    }
    if (const std::optional<std::chrono::microseconds> next = lyrics_->nextSyllableAfter(heard)) {
        // Rounded up, so the timer never fires before the syllable is heard.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - heard);
        // With the clock at 1,200,300 µs and the syllable at 1,500,000 µs, the 299.7 ms between
        // them become 300. The minimum of 1 ms keeps the timer from firing again at once.
        nextSyllable_.start(std::max(wait, std::chrono::milliseconds{1}));
    }
}

void LyricsWindow::showPlace(const LyricsPlace& place) {
    const QList<LyricsLine>& lines = lyrics_->lines();
    if (lines.isEmpty()) {
        currentLine_->showLine(QString(), texts_[Text::NoWordsLine]);
        nextLine_->showWaitingLine(QString());
        return;
    }
    // The line number is used as an index unchecked, so a place must belong to the song in
    // lyrics_.
    const auto [sung, rest] = SungAndRest(lines[place.line], place.sung);
    currentLine_->showLine(sung, rest);
    const qsizetype next = place.line + 1;
    nextLine_->showWaitingLine(next < lines.size() ? lines[next].text().trimmed() : QString());
}

LyricsWindowConfig LyricsWindow::config() const {
    LyricsWindowConfig config{isVisible(), std::nullopt};
    // A window that has had no place yet saves none, so the next run can still put it below the
    // main window.
    if (placed_) {
        config.place = place_.toSave(*this);
    }
    return config;
}

void LyricsWindow::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, such as a restore after minimizing; they must
    // not move the window.
    if (!event->spontaneous()) {
        KeepOutOfTaskBar(*this);
        keepOnScreen();
    }
    QWidget::showEvent(event);
    showHeardPlace();
}

void LyricsWindow::hideEvent(QHideEvent* event) {
    nextSyllable_.stop();
    QWidget::hideEvent(event);
}

void LyricsWindow::keepOnScreen() {
    if (!WindowsPlaceThemselves()) {
        return;
    }
    // A window without a place goes by the main window's screen, as it is about to be put beneath
    // it.
    const QScreen* screen = placed_ || !mainWindow_ ? this->screen() : mainWindow_->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    if (!placed_ && mainWindow_) {
        move(LyricsWindowPlace(mainWindow_->geometry(), size(), available));
        placed_ = true;
    } else if (!available.isEmpty()) {
        move(WhollyInside(geometry(), available));
    }
}

QPoint LyricsWindowPlace(const QRect& face, const QSize& lyrics, const QRect& available) {
    // A face 400 wide at (100, 100) puts a 300 wide window at x = 100 + 50 and y = 345.
    const QRect below(
        QPoint(face.x() + (face.width() - lyrics.width()) / 2, face.y() + kBelowMainWindow),
        lyrics);
    return available.isEmpty() ? below.topLeft() : WhollyInside(below, available);
}

} // namespace tunelet
