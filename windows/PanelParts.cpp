/*
 * Changes a copy of the widget's palette and turns on auto-fill, without which a child widget
 * would leave the black unpainted.
 */
#include "windows/PanelParts.h"

#include "skin/SkinText.h"

#include <QPalette>
#include <QWidget>

namespace tunelet {

void PaintLimeOnBlack(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, skin::kLime);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace tunelet
