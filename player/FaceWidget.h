#pragma once

// The round face: the skin with its five buttons and two gauges, drawn by the renderer and
// sorted by the hit map. A left press on a live button lights it and the release over the same
// button gives its command; the right button gives the menu; a left press on the ring moves
// the window; every notch of the wheel is a volume step. The face shows the look and the
// gauge level it is given and calls nothing of the window that holds it.

#include "player/FaceInput.h"
#include "player/TransportLooks.h"
#include "skin/SkinButtons.h"
#include "skin/SkinRenderer.h"

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>

namespace tunelet {

class FaceWidget final : public QWidget {
    Q_OBJECT

public:
    explicit FaceWidget(QWidget* parent);

    // The face's outline: a window that holds it is clipped to this.
    static QRegion Shape();

    // Play, Stop and Pause as the look has them; Open and Menu are not the transport's.
    void showLook(TransportLook look);
    // Both gauges at that share of their height (clamped to 0..100).
    void setGauge(std::int32_t percent);

    // What the face shows, for a test to read.
    SkinButtonLook buttonLook(SkinButtonId id) const { return buttons_[id].look; }
    std::int32_t gaugeLevel() const { return gaugeLevel_; }
    const QImage& picture() const { return renderer_.face(); }

Q_SIGNALS:
    // `screenPoint`: where the release came, for the menu to open there.
    void command(FaceCommand command, const QPoint& screenPoint);
    void wheelNotches(int notches);
    // The face has reached the screen for the first time.
    void firstPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void paintFace();
    void drawButtons();
    SkinButtonId buttonIdAt(const QPoint& point) const;
    bool isCaptionPoint(const QPoint& point) const;

    SkinRenderer renderer_;
    QImage hitMap_;
    SkinButtons buttons_ = InitialButtons();
    FaceInput input_;
    std::int32_t gaugeLevel_ = 0;
    // What a touchpad's small turns add up to until they make a notch.
    int wheelAngle_ = 0;
    bool painted_ = false;
};

} // namespace tunelet
