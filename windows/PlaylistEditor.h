#pragma once

// The playlist editor TPLEditor: a skinned modal window that edits a copy of the player's
// track list, kept twice side by side: PLList shows line i as the short name of FullNames
// entry i, and every command changes both at the same index.

#include "support/Config.h"

#include <QDialog>
#include <QRegion>
#include <QString>
#include <QStringList>

class QFileDialog;
class QLabel;
class QListWidget;
class QPushButton;

namespace tunelet {

class WindowDragger;

class TPLEditor : public QDialog {
    Q_OBJECT

public:
    explicit TPLEditor(QWidget* parent = nullptr);

    // Sets the button captions from LangTexts; runs at every show.
    void FormShow();

    void AddButtonClick();
    void DelButtonClick();
    void UpButtonClick();
    void DownButtonClick();
    void SortButtonClick();
    void ClearButtonClick();
    void SaveButtonClick();
    void LoadButtonClick();

    // The user moved to `folder` inside that dialog; it reopens there.
    void AddDialogFolderChange(const QString& folder);
    void PLLoadDialogFolderChange(const QString& folder);
    void PLSaveDialogFolderChange(const QString& folder);

    // The position and the dialogs' initial folders, as the settings keep them.
    PLEditorConfig CurrentConfig() const;

    QStringList FullNames;

    QLabel* PLSkin = nullptr;
    QLabel* PLTitle = nullptr;
    QListWidget* PLList = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DelButton = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* SortButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QFileDialog* AddDialog = nullptr;
    QFileDialog* PLLoadDialog = nullptr;
    QFileDialog* PLSaveDialog = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FormCreate();
    void LoadPLEditorConfig();
    void CreateComponents();
    void CreateDialogs();
    QPushButton* CreateButton(const QRect& geometry, const QString& caption,
                              void (TPLEditor::*click)());
    void SetTabOrder();

    int SelectedIndex() const;
    QStringList Lines() const;
    void ExchangeLines(int from, int to);
    // The confirmed file of a dialog started in `initialFolder`, or empty when cancelled.
    QString RunDialog(QFileDialog* dialog, const QString& initialFolder);
    void ShowErrorBox(const char* text);

    QString addDir_;
    QString openDir_;
    QString saveDir_;
    WindowDragger* dragger_ = nullptr;
};

// The window's outline: the title tab joined with the body, both with rounded corners.
QRegion PLEditorShape();

} // namespace tunelet
