#include "widgets/QtMessageBoxPresenter.h"

#include "files/StandardError.h"
#include "skin/SkinPictures.h"

#include <QMessageBox>

namespace tunelet {

void QtMessageBoxPresenter::present(MessageBoxKind kind, const QString& caption,
                                    const QString& text, const QString& detail) {
    // Lets scripts and end-to-end tests read what a box said.
    if (qEnvironmentVariableIntValue("TUNELET_LOG_MESSAGES") != 0) {
        const QString line = detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + ')';
        const QByteArray bytes = (caption + QStringLiteral(": ") + line).toUtf8();
        SayOnStandardError({bytes.constData(), static_cast<std::size_t>(bytes.size())});
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner_);
    // The texts carry file names: shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (kind == MessageBoxKind::Error) {
        box.setIcon(QMessageBox::Critical);
    } else {
        box.setIconPixmap(skin::ErrorIcon());
        box.setWindowModality(Qt::ApplicationModal);
    }
    box.setInformativeText(detail);
    box.exec();
}

} // namespace tunelet
