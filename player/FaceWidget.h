#pragma once

// The round face: the skin with its five buttons and two gauges, drawn by the renderer and
// sorted by the hit map. A left press on a live button lights it and the release over the same
// button gives its command; the right button gives the menu; a left press on the ring moves
// the window; every notch of the wheel is a volume step. Tab and Shift+Tab move a keyboard
// focus round the buttons, marked once the keyboard has been used, and the face's keys give
// their commands the way the buttons do. The face shows the look, the gauge level and the
// texts it is given and calls nothing of the window that holds it; a screen reader sees its
// buttons and gauges (player/FaceAccessible).

#include "player/FaceInput.h"
#include "player/TransportLooks.h"
#include "skin/SkinButtons.h"
#include "skin/SkinRenderer.h"
#include "texts/InterfaceTexts.h"

#include <QAccessible>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QPainter;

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
    // The buttons' names in the interface language.
    void followLanguage(const InterfaceTexts& texts);
    // What a screen reader reads: the track's name, and how far it has played ("1:02 of 3:40").
    void setTrackName(const QString& name);
    void setProgressText(const QString& text);

    // What a click on the button does, when one could reach it: its command, given at the
    // button, unless the button is greyed or a modal window or a popup holds the input.
    void pressButton(SkinButtonId id);

    // What the face shows, for a test to read.
    SkinButtonLook buttonLook(SkinButtonId id) const { return buttons_[id].look; }
    std::int32_t gaugeLevel() const { return gaugeLevel_; }
    const QImage& picture() const { return renderer_.face(); }
    QRect buttonRect(SkinButtonId id) const;
    const QString& buttonName(SkinButtonId id) const { return buttonNames_[IndexOf(id)]; }
    const QString& trackName() const { return trackName_; }
    const QString& progressText() const { return progressText_; }
    // The button the keyboard is on; none until Tab first moves there.
    SkinButtonId focusedButton() const { return focused_; }
    bool showsFocusMark() const { return focusMarkShown_; }

    // The buttons' places among the face's accessible children; the gauges come after them.
    static int IndexOf(SkinButtonId id) { return static_cast<int>(id) - 1; }
    static constexpr int kGaugeIndex = 5;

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
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void paintFace();
    void drawButtons();
    SkinButtonId buttonIdAt(const QPoint& point) const;
    bool isCaptionPoint(const QPoint& point) const;
    QPoint screenPointOf(SkinButtonId id) const;
    void moveFocus(SkinButtonId id);
    QRect focusMarkArea(SkinButtonId id) const;
    void drawFocusMark(QPainter& painter) const;
    void showButtonsChanged(const SkinButtons& before);
    void announce(QAccessibleEvent& event) const;
    void announceToChild(QAccessible::Event type, int child);

    SkinRenderer renderer_;
    QImage hitMap_;
    SkinButtons buttons_ = InitialButtons();
    FaceInput input_;
    std::int32_t gaugeLevel_ = 0;
    // What a touchpad's small turns add up to until they make a notch.
    int wheelAngle_ = 0;
    bool painted_ = false;
    std::array<QString, 5> buttonNames_;
    QString trackName_;
    QString progressText_;
    SkinButtonId focused_ = SkinButtonId::None;
    bool focusMarkShown_ = false;
};

} // namespace tunelet
