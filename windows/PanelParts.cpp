#include "windows/PanelParts.h"

#include "skin/SkinText.h"

#include <QLabel>
#include <QPalette>

namespace tunelet {

QLabel* PictureLabel(QWidget* parent, const QPixmap& image, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setPixmap(image);
    label->setGeometry(place);
    return label;
}

void PaintLimeOnBlack(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, skin::kLime);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace tunelet
