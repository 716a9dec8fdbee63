#pragma once

// A label that is a link: a left click on it, or Return or Space while it has the keyboard
// focus, follows it, and a screen reader sees a link with the press action.

#include <QLabel>
#include <functional>

namespace tunelet {

class LinkLabel final : public QLabel {
    Q_OBJECT

public:
    LinkLabel(QWidget* parent, std::function<void()> onClick);

    void follow() { onClick_(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onClick_;
};

} // namespace tunelet
