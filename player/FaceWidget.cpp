#include "player/FaceWidget.h"

#include "skin/HitMap.h"
#include "skin/SkinPictures.h"
#include "widgets/WindowDragger.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tunelet {

namespace {

constexpr int kFaceSize = 150;
constexpr int kWheelNotch = 120;

FaceMouseButton faceButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return FaceMouseButton::Left;
    case Qt::RightButton:
        return FaceMouseButton::Right;
    default:
        return FaceMouseButton::Middle;
    }
}

} // namespace

FaceWidget::FaceWidget(QWidget* parent)
    : QWidget(parent), renderer_(skin::SkinStrip()), hitMap_(skin::HitMap()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, kFaceSize, kFaceSize);
    // The ring is the window's caption: a left press there moves the window.
    new WindowDragger(this, [this](const QPoint& point) { return isCaptionPoint(point); });
}

QRegion FaceWidget::Shape() {
    return QRegion(QRect(1, 1, kFaceSize - 1, kFaceSize - 1), QRegion::Ellipse);
}

void FaceWidget::showLook(TransportLook look) {
    ApplyLook(look, buttons_);
    drawButtons();
}

void FaceWidget::setGauge(std::int32_t percent) {
    update(renderer_.setGauge(percent, gaugeLevel_, buttons_));
}

void FaceWidget::paintFace() {
    update(renderer_.composeFace(buttons_, gaugeLevel_));
}

void FaceWidget::drawButtons() {
    update(renderer_.drawButtons(buttons_));
}

SkinButtonId FaceWidget::buttonIdAt(const QPoint& point) const {
    return ButtonIdForColour(HitColourAt(hitMap_, point.x(), point.y()));
}

bool FaceWidget::isCaptionPoint(const QPoint& point) const {
    return IsCaptionColour(HitColourAt(hitMap_, point.x(), point.y()));
}

void FaceWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QImage& face = renderer_.face();
    // The face may hold more device pixels than window pixels (a screen at scale 2).
    const qreal scale = face.devicePixelRatio();
    painter.drawImage(QRectF(dirty), face,
                      QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale));
    if (!painted_) {
        painted_ = true;
        Q_EMIT firstPainted();
    }
}

// The window system asks for the whole face whenever the window is shown again.
void FaceWidget::showEvent(QShowEvent*) {
    paintFace();
}

// A left press on the ring never comes here: it belongs to the window's move, with its
// release.
void FaceWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (input_.mouseDown(faceButton(event->button()), buttonIdAt(point), buttons_).redrawButtons) {
        drawButtons();
    }
}

void FaceWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Only a left press keeps the mouse; any other release off the face or on the ring belongs
    // elsewhere.
    if (event->button() != Qt::LeftButton && (!Shape().contains(point) || isCaptionPoint(point))) {
        return;
    }
    const FaceOutcome outcome =
        input_.mouseUp(faceButton(event->button()), buttonIdAt(point), buttons_);
    if (outcome.redrawButtons) {
        drawButtons();
    }
    if (outcome.command != FaceCommand::None) {
        Q_EMIT command(outcome.command, event->globalPosition().toPoint());
    }
}

void FaceWidget::wheelEvent(QWheelEvent* event) {
    wheelAngle_ += event->angleDelta().y();
    const int notches = wheelAngle_ / kWheelNotch;
    wheelAngle_ %= kWheelNotch;
    if (notches != 0) {
        Q_EMIT wheelNotches(notches);
    }
}

} // namespace tunelet
