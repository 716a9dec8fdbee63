#include "windows/SungLineLabel.h"

#include "skin/SkinText.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace tunelet {

namespace {

const QColor kUnsung(0, 120, 0);
const QStringList kLineFamilies{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
// A long line keeps its sung end this far into the label, so what comes next shows.
constexpr double kSungEndAt = 2.0 / 3.0;
constexpr int kSmallestPixels = 8;
// A waiting line too long for the label moves a pixel at each step (50 pixels a second) and
// rests at either end long enough to read what shows there.
constexpr std::chrono::milliseconds kGlideStep{20};
constexpr int kGlideRestSteps = 50;

} // namespace

SungLineLabel::SungLineLabel(QWidget* parent, int pixelHeight, bool bold)
    : QLabel(parent), pixelHeight_(pixelHeight) {
    // Words come from the file: shown as they are, never read as markup.
    setTextFormat(Qt::PlainText);
    setFont(skin::PixelFont(kLineFamilies, pixelHeight, bold));
    glideStep_.setInterval(kGlideStep);
    connect(&glideStep_, &QTimer::timeout, this, [this] { glide(); });
}

void SungLineLabel::showLine(const QString& sung, const QString& rest) {
    QFont shown = font();
    shown.setPixelSize(pixelHeight_);
    setFont(shown);
    sung_ = sung;
    rest_ = rest;
    waiting_ = false;
    glideStep_.stop();
    setText(sung + rest);
    update();
}

void SungLineLabel::showWaitingLine(const QString& text) {
    const bool same = waiting_ && text == this->text();
    showLine(QString(), text);
    QFont smaller = font();
    while (smaller.pixelSize() > kSmallestPixels &&
           QFontMetrics(smaller).horizontalAdvance(text) > width()) {
        smaller.setPixelSize(smaller.pixelSize() - 1);
    }
    setFont(smaller);
    waiting_ = true;
    // The same line shown again (each syllable shows both lines) keeps gliding where it is.
    if (!same) {
        glideOffset_ = 0;
        glideDirection_ = 1;
        glideRest_ = kGlideRestSteps;
    }
    if (overflow() > 0 && isVisible()) {
        glideStep_.start();
    }
}

int SungLineLabel::overflow() const {
    return std::max(QFontMetrics(font()).horizontalAdvance(text()) - width(), 0);
}

void SungLineLabel::glide() {
    if (glideRest_ > 0) {
        --glideRest_;
        return;
    }
    glideOffset_ = std::clamp(glideOffset_ + glideDirection_, 0, overflow());
    if (glideOffset_ == 0 || glideOffset_ == overflow()) {
        glideDirection_ = -glideDirection_;
        glideRest_ = kGlideRestSteps;
    }
    update();
}

int SungLineLabel::scrollOffset() const {
    const int hidden = overflow();
    if (hidden == 0) {
        return 0;
    }
    if (waiting_) {
        return std::min(glideOffset_, hidden);
    }
    const int sungEnd = QFontMetrics(font()).horizontalAdvance(sung_);
    return std::clamp(sungEnd - static_cast<int>(width() * kSungEndAt), 0, hidden);
}

void SungLineLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int whole = metrics.horizontalAdvance(text());
    const int left = whole <= width() ? (width() - whole) / 2 : -scrollOffset();
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    painter.setPen(skin::kLime);
    painter.drawText(left, baseline, sung_);
    painter.setPen(kUnsung);
    painter.drawText(left + metrics.horizontalAdvance(sung_), baseline, rest_);
}

void SungLineLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    if (waiting_ && overflow() > 0) {
        glideStep_.start();
    }
}

void SungLineLabel::hideEvent(QHideEvent* event) {
    glideStep_.stop();
    QLabel::hideEvent(event);
}

} // namespace tunelet
