#pragma once

#include "texts/MessageBoxes.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>

class QMessageBox;

namespace tunelet {

// Shows the boxes as QMessageBoxes with one OK button, modal to the whole application: the fatal
// box and the warning with the program's ERRICON, the error with the standard critical icon.
// The detail, if any, is the box's informative text. The boxes asked for wait in a queue and
// come up one after another, each from the event loop, so no caller waits inside a box.
class QtMessageBoxPresenter final : public QObject, public MessageBoxPresenter {
public:
    ~QtMessageBoxPresenter() override;

    void setOwner(QWidget* owner) { owner_ = owner; }
    void present(MessageBoxKind kind, const QString& caption, const QString& text,
                 const QString& detail, std::function<void()> closed) override;

private:
    struct Box {
        MessageBoxKind kind;
        QString caption;
        QString text;
        QString detail;
        std::function<void()> closed;
    };

    void showFirst();
    void firstClosed();

    QPointer<QWidget> owner_;
    std::deque<Box> waiting_; // the first is up, or about to come up
    QPointer<QMessageBox> shown_;
};

} // namespace tunelet
