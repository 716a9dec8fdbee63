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

} // namespace

SungLineLabel::SungLineLabel(QWidget* parent, int pixelHeight, bool bold)
    : QLabel(parent), pixelHeight_(pixelHeight) {
    // Words come from the file: shown as they are, never read as markup.
    setTextFormat(Qt::PlainText);
    setFont(skin::PixelFont(kLineFamilies, pixelHeight, bold));
}

void SungLineLabel::showLine(const QString& sung, const QString& rest) {
    QFont shown = font();
    shown.setPixelSize(pixelHeight_);
    setFont(shown);
    sung_ = sung;
    rest_ = rest;
    setText(sung + rest);
    update();
}

void SungLineLabel::showWaitingLine(const QString& text) {
    showLine(QString(), text);
    QFont smaller = font();
    while (smaller.pixelSize() > kSmallestPixels &&
           QFontMetrics(smaller).horizontalAdvance(text) > width()) {
        smaller.setPixelSize(smaller.pixelSize() - 1);
    }
    setFont(smaller);
}

int SungLineLabel::scrollOffset() const {
    const QFontMetrics metrics(font());
    const int whole = metrics.horizontalAdvance(text());
    if (whole <= width()) {
        return 0;
    }
    const int sungEnd = metrics.horizontalAdvance(sung_);
    return std::clamp(sungEnd - static_cast<int>(width() * kSungEndAt), 0, whole - width());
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

} // namespace tunelet
