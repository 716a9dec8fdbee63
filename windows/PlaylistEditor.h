#pragma once

// The playlist editor: a skinned modal window that edits a copy of the player's track list.
// The list view shows the copy's short names; every command changes the copy.

#include "playlist/PlaylistModel.h"
#include "settings/Config.h"

#include <QDialog>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QLabel;
class QListView;
class QPushButton;

namespace tunelet {

class InterfaceTexts;
class MessageBoxes;
class WindowDragger;

// What the user confirmed with OK: the new list and the row selected in it (-1 for none).
struct PlaylistEdit {
    QStringList paths;
    int selectedRow = -1;
};

class PlaylistEditor : public QDialog {
    Q_OBJECT

public:
    // Reads its position and the dialogs' folders from the settings.
    PlaylistEditor(const InterfaceTexts& texts, MessageBoxes& messages, QWidget* parent = nullptr);

    // Runs the editor modally over a copy of `playlist`; nothing when the user cancels.
    [[nodiscard]] std::optional<PlaylistEdit> edit(const PlaylistModel& playlist);

    // Sets the button captions in the current language; runs at every show.
    void showTexts();
    // The English title picture shows exactly while the language is English.
    void followLanguage();

    void addEntry();
    void deleteEntry();
    void moveUp();
    void moveDown();
    void sortEntries();
    void clearEntries();
    void savePlaylist();
    void loadPlaylist();

    // The position and the dialogs' initial folders, as the settings keep them.
    PLEditorConfig currentConfig() const;

    // The copy being edited, and the row selected in it (-1 for none).
    PlaylistModel& entries() { return entries_; }
    const PlaylistModel& entries() const { return entries_; }
    int selectedRow() const;
    void selectRow(int row);

    QLabel& skin() const { return *skin_; }
    QLabel& englishTitle() const { return *englishTitle_; }
    QListView& list() const { return *list_; }
    QPushButton& addButton() const { return *addButton_; }
    QPushButton& deleteButton() const { return *deleteButton_; }
    QPushButton& upButton() const { return *upButton_; }
    QPushButton& downButton() const { return *downButton_; }
    QPushButton& loadButton() const { return *loadButton_; }
    QPushButton& saveButton() const { return *saveButton_; }
    QPushButton& okButton() const { return *okButton_; }
    QPushButton& cancelButton() const { return *cancelButton_; }
    QPushButton& sortButton() const { return *sortButton_; }
    QPushButton& clearButton() const { return *clearButton_; }
    // The file dialogs, made when first asked for.
    QFileDialog& addDialog();
    QFileDialog& loadDialog();
    QFileDialog& saveDialog();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    // Dropped files are appended, a playlist file's entries in its place.
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void loadSettings();
    void createComponents();
    QPushButton* createButton(const QRect& geometry, const QString& caption,
                              void (PlaylistEditor::*click)());
    void setTabOrder();
    void exchange(int from, int to);
    // The confirmed files of a dialog started in `initialFolder`; none when cancelled.
    QStringList runDialog(QFileDialog& dialog, const QString& initialFolder);

    const InterfaceTexts& texts_;
    MessageBoxes& messages_;
    PlaylistModel entries_;
    QString addFolder_;
    QString loadFolder_;
    QString saveFolder_;
    WindowDragger* dragger_ = nullptr;

    QLabel* skin_ = nullptr;
    QLabel* englishTitle_ = nullptr;
    QListView* list_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* sortButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QFileDialog* addDialog_ = nullptr;
    QFileDialog* loadDialog_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
};

// The window's outline: the title tab joined with the body, both with rounded corners.
QRegion PlaylistEditorShape();

} // namespace tunelet
