#include "support/QtMessageBoxPresenter.h"

#include "skin/SkinPictures.h"

#include <QMessageBox>
#include <cstdio>

namespace tunelet {

void QtMessageBoxPresenter::present(MessageBoxKind, const QString& caption, const QString& text) {
    // Lets scripts and end-to-end tests read what a box said.
    if (qEnvironmentVariableIntValue("TUNELET_LOG_MESSAGES") != 0) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner_);
    box.setIconPixmap(skin::ErrIcon());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace tunelet
