#pragma once

// The program's file dialogs: Qt's own dialog (not the desktop's), so that it reports every
// folder and tests can drive it. Each filter shows its own text while Qt matches hidden
// patterns; the folder the dialog shows when it closes, accepted or cancelled, is handed on
// (Qt reaches some folders without announcing them: a folder typed into the name box, Back,
// Forward); and the completion list closes with the dialog.

#include <QFileDialog>
#include <QList>
#include <QString>
#include <functional>

namespace tunelet {

struct NameFilter {
    QString text;     // what the list of filters shows
    QString patterns; // what Qt matches, blank-separated
};

class ProgramFileDialog : public QFileDialog {
public:
    ProgramFileDialog(QWidget* parent, AcceptMode acceptMode, FileMode fileMode,
                      const QList<NameFilter>& filters);

    // A save dialog that refuses a name in a folder that does not exist and stays open.
    void setFolderMustExist(bool mustExist) { folderMustExist_ = mustExist; }

    // A dialog for several existing files that still takes one typed name of a file that is not
    // there, as a dialog for one file of any name does.
    void setTakesOneMissingFile(bool takes) { takesOneMissingFile_ = takes; }

    // Called with the folder the dialog shows each time it closes.
    std::function<void(const QString& folder)> OnClosedIn;

    void accept() override;
    void done(int result) override;

private:
    bool folderMustExist_ = false;
    bool takesOneMissingFile_ = false;
};

} // namespace tunelet
