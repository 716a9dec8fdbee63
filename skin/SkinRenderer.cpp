#include "skin/SkinRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tunelet {

namespace {

constexpr int kFaceSize = 150;
constexpr int kFrameWidth = kFaceSize;
constexpr std::int32_t kGaugeRows = 84;
constexpr std::int32_t kGaugeBottom = 117; // just below the lowest gauge row
constexpr std::int32_t kGaugeTop = kGaugeBottom - kGaugeRows;
constexpr SkinRect kLeftGauge{11, kGaugeTop, 33, kGaugeBottom};
constexpr SkinRect kRightGauge{kFaceSize - 33, kGaugeTop, kFaceSize - 11, kGaugeBottom};
constexpr int kFrameLit = 0;
constexpr int kFrameNormal = 1;

const QRect kFaceRect(0, 0, kFaceSize, kFaceSize);

// The face in device pixels, `scale` to a face pixel.
QImage BlankFace(int scale) {
    QImage image(kFaceSize * scale, kFaceSize * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    return image;
}

SkinRect Scaled(const SkinRect& rect, int scale) {
    return {rect.left * scale, rect.top * scale, rect.right * scale, rect.bottom * scale};
}

// Rows of a gauge from `top` down to just above `bottom`, in the columns of `gauge`.
SkinRect GaugeRows(const SkinRect& gauge, std::int32_t top, std::int32_t bottom) {
    return {gauge.left, top, gauge.right, bottom};
}

QRect ToQRect(const SkinRect& rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

// A plain copy of the source rectangle (left, top, size of `to`) onto `to` of the target, all in
// face pixels, `scale` device pixels to one; whatever falls outside either image is left out.
void CopyPixels(QImage& target, const SkinRect& faceTo, const QImage& source, int faceLeft,
                int faceTop, int scale) {
    const SkinRect to = Scaled(faceTo, scale);
    const int left = faceLeft * scale;
    const int top = faceTop * scale;
    const QRect wanted = ToQRect(to);
    const QRect clipped = wanted.intersected(target.rect())
                              .intersected(source.rect().translated(to.left - left, to.top - top));
    if (clipped.isEmpty()) {
        return;
    }
    const int dx = left - to.left;
    const int dy = top - to.top;
    const auto bytes = static_cast<std::size_t>(clipped.width()) * sizeof(QRgb);
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y + dy));
        auto* into = reinterpret_cast<QRgb*>(target.scanLine(y));
        std::memcpy(into + clipped.left(), from + clipped.left() + dx, bytes);
    }
}

} // namespace

std::int32_t GaugeLevelForPercent(std::int32_t percent) {
    const std::int32_t clamped = std::clamp(percent, 0, 100);
    return static_cast<std::int32_t>(std::lround(clamped * double{kGaugeRows} / 100.0));
}

SkinRenderer::SkinRenderer(QImage strip)
    : strip_(std::move(strip).convertToFormat(QImage::Format_RGB32)),
      scale_(std::max(1, qRound(strip_.devicePixelRatio()))), face_(BlankFace(scale_)),
      buffer_(BlankFace(scale_)) {}

void SkinRenderer::copyFromFrame(QImage& target, const SkinRect& rect, int frame) {
    CopyPixels(target, rect, strip_, rect.left + kFrameWidth * frame, rect.top, scale_);
}

void SkinRenderer::copyButtonLook(QImage& target, const SkinButton& button) {
    copyFromFrame(target, button.rect, FrameOf(button.look));
}

void SkinRenderer::copyBufferToFace(const SkinRect& rect, QRegion& changed) {
    CopyPixels(face_, rect, buffer_, rect.left, rect.top, scale_);
    changed += ToQRect(rect).intersected(kFaceRect);
}

QRegion SkinRenderer::composeFace(const SkinButtons& buttons, std::int32_t gaugeLevel) {
    const SkinRect whole{0, 0, kFaceSize, kFaceSize};
    copyFromFrame(buffer_, whole, kFrameNormal);
    const std::int32_t litTop = kGaugeBottom - gaugeLevel;
    copyFromFrame(buffer_, GaugeRows(kLeftGauge, litTop, kGaugeBottom), kFrameLit);
    // The full repaint starts the right gauge one column in; a later rise fills column 117.
    copyFromFrame(buffer_, {kRightGauge.left + 1, litTop, kRightGauge.right, kGaugeBottom},
                  kFrameLit);
    for (const SkinButtonId id : kSkinButtonIds) {
        copyButtonLook(buffer_, buttons[id]);
    }
    QRegion changed;
    copyBufferToFace(whole, changed);
    return changed;
}

QRegion SkinRenderer::drawButtons(const SkinButtons& buttons) {
    QRegion changed;
    for (const SkinButtonId id : kSkinButtonIds) {
        copyButtonLook(face_, buttons[id]);
        changed += ToQRect(buttons[id].rect).intersected(kFaceRect);
    }
    return changed;
}

// The newly lit rows of both gauges.
std::array<SkinRect, 2> SkinRenderer::riseGauges(std::int32_t from, std::int32_t to) {
    const std::array<SkinRect, 2> rows{
        GaugeRows(kLeftGauge, kGaugeBottom - to, kGaugeBottom - from),
        GaugeRows(kRightGauge, kGaugeBottom - to, kGaugeBottom - from)};
    for (const SkinRect& rect : rows) {
        copyFromFrame(buffer_, rect, kFrameLit);
    }
    return rows;
}

// Both gauges dark again, then lit up to the new level.
std::array<SkinRect, 2> SkinRenderer::fallGauges(std::int32_t to) {
    const std::array<SkinRect, 2> gauges{kLeftGauge, kRightGauge};
    for (const SkinRect& gauge : gauges) {
        copyFromFrame(buffer_, gauge, kFrameNormal);
        copyFromFrame(buffer_, GaugeRows(gauge, kGaugeBottom - to, kGaugeBottom), kFrameLit);
    }
    return gauges;
}

QRegion SkinRenderer::setGauge(std::int32_t percent, std::int32_t& gaugeLevel,
                               const SkinButtons& buttons) {
    const std::int32_t level = GaugeLevelForPercent(percent);
    if (level == gaugeLevel) {
        return {};
    }
    const std::array<SkinRect, 2> drawn =
        level > gaugeLevel ? riseGauges(gaugeLevel, level) : fallGauges(level);
    // Stop and Open overlap the gauge columns: put them back on top in the buffer.
    copyButtonLook(buffer_, buttons[SkinButtonId::Stop]);
    copyButtonLook(buffer_, buttons[SkinButtonId::Open]);
    QRegion changed;
    for (const SkinRect& rect : drawn) {
        copyBufferToFace(rect, changed);
    }
    gaugeLevel = level;
    return changed;
}

} // namespace tunelet
