#include "player/FaceWidget.h"

#include "player/FaceAccessible.h"
#include "player/FaceSpeech.h"
#include "skin/HitMap.h"
#include "skin/SkinPictures.h"
#include "skin/SkinText.h"
#include "widgets/WindowDragger.h"

#include <QAccessibleEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tunelet {

namespace {

constexpr int kFaceSize = 150;
constexpr int kWheelNotch = 120;
// How far the keyboard's focus mark lies outside its button.
constexpr int kFocusMarkGap = 2;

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
    setFocusPolicy(Qt::StrongFocus);
    InstallFaceAccessibility();
    // The ring is the window's caption: a left press there moves the window.
    new WindowDragger(this, [this](const QPoint& point) { return isCaptionPoint(point); });
}

QRegion FaceWidget::Shape() {
    return QRegion(QRect(1, 1, kFaceSize - 1, kFaceSize - 1), QRegion::Ellipse);
}

void FaceWidget::showLook(TransportLook look) {
    const SkinButtons before = buttons_;
    ApplyLook(look, buttons_);
    showButtonsChanged(before);
}

void FaceWidget::setGauge(std::int32_t percent) {
    const std::int32_t before = gaugeLevel_;
    update(renderer_.setGauge(percent, gaugeLevel_, buttons_));
    if (gaugeLevel_ != before) {
        QAccessibleValueChangeEvent changed(this, gaugeLevel_);
        changed.setChild(kGaugeIndex);
        announce(changed);
    }
}

void FaceWidget::followLanguage(const InterfaceTexts& texts) {
    for (const SkinButtonId id : kSkinButtonIds) {
        QString name = FaceButtonName(id, texts);
        if (name != buttonName(id)) {
            buttonNames_[IndexOf(id)] = std::move(name);
            announceToChild(QAccessible::NameChanged, IndexOf(id));
        }
    }
}

void FaceWidget::setTrackName(const QString& name) {
    if (name != trackName_) {
        trackName_ = name;
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        announce(changed);
    }
}

void FaceWidget::setProgressText(const QString& text) {
    if (text != progressText_) {
        progressText_ = text;
        announceToChild(QAccessible::NameChanged, kGaugeIndex);
    }
}

void FaceWidget::pressButton(SkinButtonId id) {
    if (id == SkinButtonId::None || buttons_[id].look == SkinButtonLook::Greyed ||
        QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        return;
    }
    Q_EMIT command(CommandOf(id), screenPointOf(id));
}

QRect FaceWidget::buttonRect(SkinButtonId id) const {
    const SkinRect& rect = buttons_[id].rect;
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

QPoint FaceWidget::screenPointOf(SkinButtonId id) const {
    return mapToGlobal(buttonRect(id).center());
}

// Draws the buttons and tells a screen reader which became or stopped being greyed or lit.
void FaceWidget::showButtonsChanged(const SkinButtons& before) {
    drawButtons();
    for (const SkinButtonId id : kSkinButtonIds) {
        const SkinButtonLook was = before[id].look;
        const SkinButtonLook now = buttons_[id].look;
        QAccessible::State changes;
        changes.disabled = (was == SkinButtonLook::Greyed) != (now == SkinButtonLook::Greyed);
        changes.pressed = (was == SkinButtonLook::Lit) != (now == SkinButtonLook::Lit);
        if (changes.disabled || changes.pressed) {
            QAccessibleStateChangeEvent changed(this, changes);
            changed.setChild(IndexOf(id));
            announce(changed);
        }
    }
}

// Hidden, the face has nothing to tell, and its first word would start Qt's accessibility bridge
// before the window is mapped.
void FaceWidget::announce(QAccessibleEvent& event) const {
    if (isVisible()) {
        QAccessible::updateAccessibility(&event);
    }
}

void FaceWidget::announceToChild(QAccessible::Event type, int child) {
    QAccessibleEvent event(this, type);
    event.setChild(child);
    announce(event);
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
    if (focusMarkShown_ && focused_ != SkinButtonId::None) {
        drawFocusMark(painter);
    }
    if (!painted_) {
        painted_ = true;
        Q_EMIT firstPainted();
    }
}

QRect FaceWidget::focusMarkArea(SkinButtonId id) const {
    return buttonRect(id).adjusted(-kFocusMarkGap, -kFocusMarkGap, kFocusMarkGap, kFocusMarkGap);
}

void FaceWidget::drawFocusMark(QPainter& painter) const {
    painter.setPen(QPen(skin::kLime, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(focusMarkArea(focused_).adjusted(0, 0, -1, -1));
}

void FaceWidget::moveFocus(SkinButtonId id) {
    if (focused_ != SkinButtonId::None) {
        update(focusMarkArea(focused_));
    }
    focused_ = id;
    focusMarkShown_ = true;
    update(focusMarkArea(focused_));
    announceToChild(QAccessible::Focus, IndexOf(focused_));
}

// Tab never leaves the face: its buttons are all the window holds.
bool FaceWidget::focusNextPrevChild(bool next) {
    moveFocus(NextFocus(focused_, next));
    return true;
}

// Coming back to the window, a screen reader hears the button the keyboard is on.
void FaceWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (focused_ != SkinButtonId::None) {
        announceToChild(QAccessible::Focus, IndexOf(focused_));
    }
}

// The keys the face does not take (Space, Left, Right) go on to the window.
void FaceWidget::keyPressEvent(QKeyEvent* event) {
    const FaceKey key = FaceKeyOf(event->key(), event->modifiers());
    switch (key.kind) {
    case FaceKey::Kind::PressFocused:
        pressButton(focused_);
        break;
    case FaceKey::Kind::Press:
        pressButton(key.button);
        break;
    case FaceKey::Kind::Command:
        Q_EMIT command(key.command, screenPointOf(SkinButtonId::Menu));
        break;
    case FaceKey::Kind::None:
        QWidget::keyPressEvent(event);
        break;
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
    const SkinButtons before = buttons_;
    if (input_.mouseDown(faceButton(event->button()), buttonIdAt(point), buttons_).redrawButtons) {
        showButtonsChanged(before);
    }
}

void FaceWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Only a left press keeps the mouse; any other release off the face or on the ring belongs
    // elsewhere.
    if (event->button() != Qt::LeftButton && (!Shape().contains(point) || isCaptionPoint(point))) {
        return;
    }
    const SkinButtons before = buttons_;
    const FaceOutcome outcome =
        input_.mouseUp(faceButton(event->button()), buttonIdAt(point), buttons_);
    if (outcome.redrawButtons) {
        showButtonsChanged(before);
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
