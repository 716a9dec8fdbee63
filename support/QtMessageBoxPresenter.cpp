#include "support/QtMessageBoxPresenter.h"

#include <QIcon>
#include <QMessageBox>

namespace tunelet {

void QtMessageBoxPresenter::present(MessageBoxKind, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner_);
    box.setIconPixmap(QIcon(QStringLiteral(":/skin/ERRICON.png")).pixmap(32, 32));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace tunelet
