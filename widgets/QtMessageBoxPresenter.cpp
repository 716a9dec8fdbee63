/*
 * Works through a queue whose front entry stays in place while its box is up. A request into an
 * empty queue schedules showFirst; the box's finished signal runs firstClosed, which drops the
 * entry and schedules the next. The queue's size thus also tells when showing starts and ends.
 */
#include "widgets/QtMessageBoxPresenter.h"

#include "program/StandardError.h"
#include "skin/SkinPictures.h"

#include <QMessageBox>
#include <QTimer>

namespace tunelet {

QtMessageBoxPresenter::~QtMessageBoxPresenter() {
    // A box destroyed along with its owner has already cleared this guarded pointer, and deleting
    // null does nothing.
    delete shown_;
}

void QtMessageBoxPresenter::present(MessageBoxKind kind, const QString& caption,
                                    const QString& text, const QString& detail,
                                    std::function<void()> closed) {
    waiting_.push_back({kind, caption, text, detail, std::move(closed)});
    // With more than one entry firstClosed does the scheduling; another timer here would open the
    // front box twice.
    if (waiting_.size() == 1) {
        tellShowing(true);
        QTimer::singleShot(0, this, &QtMessageBoxPresenter::showFirst);
    }
}

void QtMessageBoxPresenter::showFirst() {
    const Box& next = waiting_.front();
    // Lets scripts and end-to-end tests read what a box said.
    if (qEnvironmentVariableIntValue("TUNELET_LOG_MESSAGES") != 0) {
        const QString line = next.detail.isEmpty()
                                 ? next.text
                                 : next.text + QStringLiteral(" (") + next.detail + ')';
        const QByteArray bytes = (next.caption + QStringLiteral(": ") + line).toUtf8();
        SayOnStandardError({bytes.constData(), static_cast<std::size_t>(bytes.size())});
    }
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, next.caption, next.text, QMessageBox::Ok, owner_);
    // The texts carry file names: shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    if (next.kind == MessageBoxKind::Error) {
        box->setIcon(QMessageBox::Critical);
    } else {
        box->setIconPixmap(skin::ErrorIcon());
    }
    box->setInformativeText(next.detail);
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QDialog::finished, this, &QtMessageBoxPresenter::firstClosed);
    shown_ = box;
    box->show();
}

void QtMessageBoxPresenter::firstClosed() {
    // Deleted later because this runs inside the box's own finished signal.
    shown_->deleteLater();
    // Taken out before the entry goes and called last, so a callback that asks for another box
    // finds the queue settled.
    const std::function<void()> closed = std::move(waiting_.front().closed);
    waiting_.pop_front();
    if (waiting_.empty()) {
        tellShowing(false);
    } else {
        QTimer::singleShot(0, this, &QtMessageBoxPresenter::showFirst);
    }
    if (closed) {
        closed();
    }
}

} // namespace tunelet
