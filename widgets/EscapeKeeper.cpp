/*
 * Swallows Escape key presses that reach a dialog before the dialog's own key handling, which
 * would reject it, sees them. Other events pass untouched.
 */
#include "widgets/EscapeKeeper.h"

#include <QDialog>
#include <QKeyEvent>

namespace tunelet {

namespace {

class EscapeFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

} // namespace

void KeepOpenOnEscape(QDialog& dialog) {
    dialog.installEventFilter(new EscapeFilter(&dialog));
}

} // namespace tunelet
