#pragma once

// The parts the skinned panels (the info and lyrics windows) are made of.

class QWidget;

namespace tunelet {

// The display's colours: lime text on a black ground the widget fills itself.
void PaintLimeOnBlack(QWidget* widget);

} // namespace tunelet
