/*
 * Keeps the function that makes the picture until the first show event, then empties it before the
 * call, so later shows reuse the pixmap.
 */
#include "widgets/DeferredPicture.h"

#include <utility>

namespace tunelet {

DeferredPicture::DeferredPicture(std::function<QPixmap()> read, const QRect& place, QWidget* parent)
    : QLabel(parent), read_(std::move(read)) {
    setGeometry(place);
}

void DeferredPicture::showEvent(QShowEvent* event) {
    if (read_) {
        setPixmap(std::exchange(read_, nullptr)());
    }
    QLabel::showEvent(event);
}

} // namespace tunelet
