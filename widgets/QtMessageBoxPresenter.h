#pragma once

#include "core/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

namespace tunelet {

// Shows the boxes as QMessageBoxes with one OK button, modal to the owner window: the fatal
// box and the warning with the program's ERRICON, the error with the standard critical icon.
// The detail, if any, is the box's informative text.
class QtMessageBoxPresenter final : public MessageBoxPresenter {
public:
    void setOwner(QWidget* owner) { owner_ = owner; }
    void present(MessageBoxKind kind, const QString& caption, const QString& text,
                 const QString& detail) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace tunelet
