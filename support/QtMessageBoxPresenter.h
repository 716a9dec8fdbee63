#pragma once

#include "support/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

namespace tunelet {

// Shows the boxes as QMessageBoxes with one OK button and the program's ERRICON, modal to
// the owner window.
class QtMessageBoxPresenter final : public MessageBoxPresenter {
public:
    void setOwner(QWidget* owner) { owner_ = owner; }
    void present(MessageBoxKind kind, const QString& caption, const QString& text) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace tunelet
