#pragma once

// The parts the skinned panels (the info and lyrics windows) are made of.

#include <QPixmap>
#include <QRect>

class QLabel;
class QWidget;

namespace tunelet {

// A label showing the picture at that place of its parent.
QLabel* PictureLabel(QWidget* parent, const QPixmap& image, const QRect& place);
// The display's colours: lime text on a black ground the widget fills itself.
void PaintLimeOnBlack(QWidget* widget);

} // namespace tunelet
