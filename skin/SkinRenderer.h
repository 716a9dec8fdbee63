#pragma once

// The face's three drawing operations over plain images: the full repaint, the button redraw
// and the gauge update. The face mirrors what the paint box shows; each operation answers the
// face region it changed, so the widget repaints only that.

#include "skin/SkinButtons.h"

#include <QImage>
#include <QRegion>
#include <array>
#include <cstdint>

namespace tunelet {

std::int32_t GaugeLevelForPercent(std::int32_t percent); // clamp 0..100, round(percent*84/100)

class SkinRenderer {
public:
    // The strip's device pixel ratio is the face's: the operations take and answer face pixels,
    // and copy that many device pixels to each.
    explicit SkinRenderer(QImage strip);

    QRegion composeFace(const SkinButtons& buttons, std::int32_t gaugeLevel); // full repaint
    QRegion drawButtons(const SkinButtons& buttons);
    // Sets gaugeLevel to the new level; an unchanged level draws nothing and returns an empty
    // region.
    QRegion setGauge(std::int32_t percent, std::int32_t& gaugeLevel, const SkinButtons& buttons);

    const QImage& face() const { return face_; }
    const QImage& buffer() const { return buffer_; } // the off-screen buffer
    const QImage& strip() const { return strip_; }

private:
    void copyFromFrame(QImage& target, const SkinRect& rect, int frame);
    void copyButtonLook(QImage& target, const SkinButton& button);
    void copyBufferToFace(const SkinRect& rect, QRegion& changed);
    std::array<SkinRect, 2> riseGauges(std::int32_t from, std::int32_t to);
    std::array<SkinRect, 2> fallGauges(std::int32_t to);

    QImage strip_;
    int scale_;
    QImage face_;
    QImage buffer_;
};

} // namespace tunelet
