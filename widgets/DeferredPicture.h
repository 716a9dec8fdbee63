#pragma once

// A picture read only when it is first shown: the windows that start hidden then cost nothing
// before the first window appears.

#include <QLabel>
#include <QPixmap>
#include <functional>

class QShowEvent;

namespace tunelet {

class DeferredPicture final : public QLabel {
public:
    DeferredPicture(std::function<QPixmap()> read, const QRect& place, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<QPixmap()> read_;
};

} // namespace tunelet
