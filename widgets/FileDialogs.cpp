#include "widgets/FileDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace tunelet {

namespace {

// Qt hides the last parenthesised part of a filter and shows the rest.
QStringList qtNameFilters(const QList<NameFilter>& filters) {
    QStringList qtFilters;
    for (const NameFilter& filter : filters) {
        qtFilters.append(filter.text + QStringLiteral(" (") + filter.patterns + QLatin1Char(')'));
    }
    return qtFilters;
}

} // namespace

ProgramFileDialog::ProgramFileDialog(QWidget* parent, AcceptMode acceptMode, FileMode fileMode,
                                     const QList<NameFilter>& filters)
    : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setAcceptMode(acceptMode);
    setFileMode(fileMode);
    setNameFilters(qtNameFilters(filters));
}

void ProgramFileDialog::accept() {
    const QString chosen = selectedFiles().value(0);
    const QFileInfo file(chosen);
    if (folderMustExist_ && !chosen.isEmpty() && !file.isDir() &&
        !QFileInfo(file.absolutePath()).isDir()) {
        // Qt's own words for a missing folder, in the language Qt speaks.
        const QString message = QCoreApplication::translate(
            "QFileDialog",
            "%1\nDirectory not found.\nPlease verify the correct directory name was given.");
        QMessageBox box(QMessageBox::Warning, windowTitle(), message.arg(file.absolutePath()),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    if (takesOneMissingFile_ && selectedFiles().size() == 1 && !file.exists()) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

void ProgramFileDialog::done(int result) {
    // The list of completions is a window of its own and would outlive the dialog.
    if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        if (QCompleter* completer = nameBox->completer()) {
            completer->popup()->hide();
        }
    }
    if (OnClosedIn) {
        OnClosedIn(directory().absolutePath());
    }
    QFileDialog::done(result);
}

} // namespace tunelet
