/*
 * Edits a private copy of a playlist in a modal window and hands the result back only when the
 * user confirms. edit() fills entries_ and runs the window's own event loop; the buttons and
 * dropped files change entries_ directly, and the list view shows that model. The commands find
 * their row through the view's selection, so those that move entries must set it again. The file
 * commands share runDialog(), which starts each dialog in a remembered folder, while callbacks set
 * up in makeDialog() keep that folder current for currentConfig() to save.
 */
#include "windows/PlaylistEditor.h"

#include "playlist/DroppedFiles.h"
#include "playlist/PlaylistFile.h"
#include "skin/SkinPictures.h"
#include "skin/SkinText.h"
#include "texts/InterfaceTexts.h"
#include "texts/MessageBoxes.h"
#include "widgets/DeferredPicture.h"
#include "widgets/EscapeKeeper.h"
#include "widgets/FileDialogs.h"
#include "widgets/WindowDragger.h"
#include "windows/RoundRectRegion.h"
#include "windows/SingleSelectionList.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>

namespace tunelet {

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 320;

const NameFilter kMidiFilter{QStringLiteral("MIDI файлы (*.mid,*.rmi, *.kar)"),
                             QStringLiteral("*.mid *.rmi *.kar")};
const NameFilter kPlaylistFilter{QStringLiteral("M3U (*.m3u)"), QStringLiteral("*.m3u")};
// What Load offers: the lists other players write in UTF-8 too.
const NameFilter kReadablePlaylistsFilter{QStringLiteral("M3U (*.m3u *.m3u8)"),
                                          QStringLiteral("*.m3u *.m3u8")};
// A bare asterisk also matches names without a dot, which "*.*" as a plain pattern would not.
const NameFilter kAllFilesFilter{QStringLiteral("Все файлы (*.*)"), QStringLiteral("*")};

// `folder` keeps the last folder the dialog showed.
ProgramFileDialog* makeDialog(QWidget* owner, QFileDialog::AcceptMode mode,
                              QFileDialog::FileMode fileMode, const QList<NameFilter>& filters,
                              QString& folder) {
    // Both callbacks below hold a reference to the caller's string and write to it long after this
    // function returns. Pass a member of the editor, never a local or a temporary.
    auto* dialog = new ProgramFileDialog(owner, mode, fileMode, filters);
    QObject::connect(dialog, &QFileDialog::directoryEntered, owner,
                     [&folder](const QString& entered) { folder = entered; });
    dialog->onClosedIn = [&folder](const QString& shown) { folder = shown; };
    return dialog;
}

} // namespace

QRegion PlaylistEditorShape() {
    // RoundRectRegion leaves out the right and bottom edges and one pixel more. The tab covers
    // columns 40 to 199 and rows 0 to 18, the body columns 0 to 238 and rows 10 to 318. They
    // overlap in rows 10 to 18, so the union is one piece, and the last column and row of the 240
    // by 320 window lie outside it.
    const QRegion tab = RoundRectRegion(40, 0, 201, 20, 20, 20);
    const QRegion body = RoundRectRegion(0, 10, 240, 320, 10, 10);
    return body.united(tab);
}

PlaylistEditor::PlaylistEditor(const InterfaceTexts& texts, MessageBoxes& messages,
                               const PlaylistEditorConfig& config, QWidget* parent)
    // A window of its own, modal while it runs: a dialog would be transient for a window of
    // the program, and a desktop that attaches modal dialogs (GNOME's) would centre it over
    // that window and keep it from its own drag.
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), texts_(texts), messages_(messages) {
    // First, because the calls below work on the parts it makes: followLanguage() uses the title
    // picture at once.
    createComponents();
    setAcceptDrops(true);
    // The window has no cancel button: Escape closes nothing.
    KeepOpenOnEscape(*this);
    // A left press on the window itself, outside its controls, moves the window.
    new WindowDragger(this);
    applyConfig(config);
    followLanguage();
    ShapeWindow(*this, PlaylistEditorShape());
}

void PlaylistEditor::applyConfig(const PlaylistEditorConfig& config) {
    // The counterpart of currentConfig(): a setting added to one has to be added to the other, or
    // it is lost between runs. The folders need not exist; runDialog() checks them at each use.
    place_.restore(*this, QPoint(config.left, config.top));
    loadFolder_ = config.openDir;
    saveFolder_ = config.saveDir;
    addFolder_ = config.addDir;
}

PlaylistEditorConfig PlaylistEditor::currentConfig() const {
    PlaylistEditorConfig config;
    const QPoint place = place_.toSave(*this);
    config.left = place.x();
    config.top = place.y();
    config.openDir = loadFolder_;
    config.saveDir = saveFolder_;
    config.addDir = addFolder_;
    return config;
}

std::optional<PlaylistEdit> PlaylistEditor::edit(const PlaylistModel& playlist) {
    // Each run starts from a fresh copy, so whatever a cancelled run left in entries_ is
    // overwritten here and never reaches the caller's playlist.
    entries_.setPaths(playlist.paths());
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The selection is read after the window has closed; hiding the view does not clear it.
    return PlaylistEdit{entries_.paths(), selectedRow()};
}

void PlaylistEditor::createComponents() {
    setFixedSize(kWidth, kHeight);
    setFont(skin::PixelFont({QStringLiteral("DejaVu Sans")}, 11));

    // Siblings created later are stacked above earlier ones, so the skin comes first and the title
    // picture, which covers its top 20 rows, comes before the controls.
    skin_ = new DeferredPicture([] { return skin::PlaylistEditorSkin(); },
                                QRect(0, 0, kWidth, kHeight), this);
    englishTitle_ = new DeferredPicture([] { return skin::PlaylistEditorTitleEnglish(); },
                                        QRect(0, 0, kWidth, 20), this);

    list_ = new SingleSelectionList(this);
    // Setting the model also creates the selection model that selectedRow() and deleteEntry() use,
    // so this must happen before either can run.
    list_->setModel(&entries_);
    list_->setGeometry(10, 20, 218, 219);
    list_->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and reuse the result, which holds because the style sheet
    // below gives each row 14 pixels. The 219 pixel height shows 15 whole rows and 9 pixels of the
    // next.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFont(skin::PixelFont({QStringLiteral("Liberation Sans")}, 11));
    list_->setStyleSheet(QStringLiteral("QListView { background: black; color: lime; }"
                                        "QListView::item { height: 14px; }"));

    // The buttons stand in rows at 250, 270 and 290, each 18 high with 2 pixels between. Across,
    // the columns start at 11, 78, 144 and 166 with gaps of 4 and end at 229, one pixel past the
    // list's right edge.
    addButton_ =
        createButton({11, 250, 63, 18}, texts_[Text::AddButton], &PlaylistEditor::addEntry);
    deleteButton_ =
        createButton({11, 270, 63, 18}, texts_[Text::DeleteButton], &PlaylistEditor::deleteEntry);
    upButton_ = createButton({144, 250, 18, 18}, QStringLiteral("↑"), &PlaylistEditor::moveUp);
    downButton_ = createButton({144, 270, 18, 18}, QStringLiteral("↓"), &PlaylistEditor::moveDown);
    loadButton_ =
        createButton({166, 250, 63, 18}, texts_[Text::LoadButton], &PlaylistEditor::loadPlaylist);
    saveButton_ =
        createButton({166, 270, 63, 18}, texts_[Text::SaveButton], &PlaylistEditor::savePlaylist);
    // OK and Cancel get no command here; they are connected below to accept and reject, which end
    // the exec() in edit().
    okButton_ = createButton({11, 290, 107, 18}, texts_[Text::OkButton], nullptr);
    cancelButton_ = createButton({122, 290, 107, 18}, texts_[Text::CancelButton], nullptr);
    sortButton_ =
        createButton({78, 250, 62, 18}, texts_[Text::SortButton], &PlaylistEditor::sortEntries);
    clearButton_ =
        createButton({78, 270, 62, 18}, texts_[Text::ClearButton], &PlaylistEditor::clearEntries);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Replaces the smaller font createButton() gave the two arrows.
    upButton_->setFont(skin::PixelFont({QStringLiteral("DejaVu Sans")}, 11));
    downButton_->setFont(upButton_->font());
    // Both calls use the pointers of all the controls, so they must stay after the last one is
    // created.
    nameParts();
    setTabOrder();
}

void PlaylistEditor::nameParts() {
    const std::pair<QWidget*, const char*> names[] = {
        {skin_, "skin"},
        {englishTitle_, "englishTitle"},
        {list_, "list"},
        {addButton_, "addButton"},
        {deleteButton_, "deleteButton"},
        {upButton_, "upButton"},
        {downButton_, "downButton"},
        {loadButton_, "loadButton"},
        {saveButton_, "saveButton"},
        {okButton_, "okButton"},
        {cancelButton_, "cancelButton"},
        {sortButton_, "sortButton"},
        {clearButton_, "clearButton"},
    };
    for (const auto& [part, name] : names) {
        part->setObjectName(QLatin1String(name));
    }
}

QPushButton* PlaylistEditor::createButton(const QRect& geometry, const QString& caption,
                                          void (PlaylistEditor::*click)()) {
    auto* button = new QPushButton(caption, this);
    button->setGeometry(geometry);
    button->setFont(skin::PixelFont({QStringLiteral("Liberation Sans")}, 9));
    // No button is the window's default: Enter presses none of them.
    button->setAutoDefault(false);
    // A null pointer leaves the button unconnected, for callers that connect it themselves.
    if (click) {
        connect(button, &QPushButton::clicked, this, click);
    }
    return button;
}

void PlaylistEditor::setTabOrder() {
    QWidget* const order[] = {addButton_,  deleteButton_, upButton_,   downButton_,
                              loadButton_, saveButton_,   okButton_,   cancelButton_,
                              list_,       sortButton_,   clearButton_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // Qualified because this class's own setTabOrder() hides the static one. The pairs are
        // linked front to back, each starting where the last ended: the list, though created
        // before the buttons, is reached after Cancel.
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

// Each dialog is made when first used, which keeps them out of the start-up, and then kept:
// it reopens as the user left it.
QFileDialog& PlaylistEditor::addDialog() {
    if (!addDialog_) {
        // Several files at once; a typed name of a file not there is still taken, as before.
        ProgramFileDialog* dialog =
            makeDialog(this, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles,
                       {kMidiFilter, kAllFilesFilter}, addFolder_);
        // Set through the ProgramFileDialog pointer, since the member keeps only the QFileDialog
        // base.
        dialog->setTakesOneMissingFile(true);
        addDialog_ = dialog;
    }
    return *addDialog_;
}

QFileDialog& PlaylistEditor::loadDialog() {
    if (!loadDialog_) {
        loadDialog_ = makeDialog(this, QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                                 {kReadablePlaylistsFilter, kAllFilesFilter}, loadFolder_);
    }
    return *loadDialog_;
}

QFileDialog& PlaylistEditor::saveDialog() {
    if (!saveDialog_) {
        ProgramFileDialog* dialog = makeDialog(this, QFileDialog::AcceptSave, QFileDialog::AnyFile,
                                               {kPlaylistFilter, kAllFilesFilter}, saveFolder_);
        dialog->setFolderMustExist(true);
        // A name typed without a suffix gets this one: "songs" is saved as "songs.m3u".
        dialog->setDefaultSuffix(QStringLiteral("m3u"));
        dialog->setWindowTitle(QStringLiteral("Записать PlayList в..."));
        saveDialog_ = dialog;
    }
    return *saveDialog_;
}

void PlaylistEditor::showEvent(QShowEvent* event) {
    // The captions are fetched again before the window appears, so a language changed while it was
    // closed is picked up here. followLanguage() switches only the title picture.
    showTexts();
    QDialog::showEvent(event);
}

void PlaylistEditor::showTexts() {
    addButton_->setText(texts_[Text::AddButton]);
    deleteButton_->setText(texts_[Text::DeleteButton]);
    saveButton_->setText(texts_[Text::SaveButton]);
    loadButton_->setText(texts_[Text::LoadButton]);
    clearButton_->setText(texts_[Text::ClearButton]);
    sortButton_->setText(texts_[Text::SortButton]);
    okButton_->setText(texts_[Text::OkButton]);
    cancelButton_->setText(texts_[Text::CancelButton]);
    entries_.setLengthMark(texts_[Text::NameLength]);
    // The arrows and the frameless window say nothing a screen reader can read out.
    setAccessibleName(texts_[Text::PlaylistWindow]);
    list_->setAccessibleName(texts_[Text::PlaylistWindow]);
    upButton_->setAccessibleName(texts_[Text::MoveUpButton]);
    downButton_->setAccessibleName(texts_[Text::MoveDownButton]);
}

void PlaylistEditor::followLanguage() {
    englishTitle_->setVisible(texts_.english());
}

int PlaylistEditor::selectedRow() const {
    const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
    // The -1 for no selection is what the commands test for, and edit() passes it on to its
    // caller.
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void PlaylistEditor::selectRow(int row) {
    list_->setCurrentIndex(entries_.index(row));
}

void PlaylistEditor::exchange(int from, int to) {
    entries_.swap(from, to);
    // After the swap the moved entry stands in row `to`, so selecting that row keeps it selected,
    // and repeated presses carry the same entry further.
    selectRow(to);
}

void PlaylistEditor::addEntry() {
    // A cancelled dialog gives an empty list, so the loop adds nothing.
    for (const QString& file : runDialog(addDialog(), addFolder_)) {
        entries_.append(file);
    }
}

void PlaylistEditor::dragEnterEvent(QDragEnterEvent* event) {
    // A drag left unaccepted here gets no drop event, so the window takes only data that yields at
    // least one file path.
    if (!DroppedFilePaths(*event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void PlaylistEditor::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFilePaths(*event->mimeData());
    if (files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    RunShowingPlaylistFileError(messages_, [&] {
        // The whole set of entries is gathered before the first is appended. If gathering throws,
        // the list stays as it was.
        const AdmittedPaths dropped = DroppedEntries(files);
        for (const QString& entry : dropped.paths) {
            entries_.append(entry);
        }
        messages_.warnOfRefused(dropped.refused);
    });
}

void PlaylistEditor::deleteEntry() {
    const int row = selectedRow();
    if (row < 0 || entries_.isEmpty()) {
        return;
    }
    entries_.remove(row);
    // As with the platform's list box, the deleted line takes the selection with it.
    list_->selectionModel()->clear();
}

void PlaylistEditor::moveUp() {
    const int row = selectedRow();
    // One test covers both cases with nowhere to go: no selection (-1) and the first row (0).
    if (row > 0) {
        exchange(row, row - 1);
    }
}

void PlaylistEditor::moveDown() {
    const int row = selectedRow();
    // Both tests are needed: -1 alone would pass the second. With five entries, row 3 can still
    // move to 4, while row 4 stays.
    if (row >= 0 && row < entries_.size() - 1) {
        exchange(row, row + 1);
    }
}

void PlaylistEditor::clearEntries() {
    // Empties only the copy; the caller's playlist changes only if the user goes on to confirm.
    entries_.setPaths({});
}

void PlaylistEditor::sortEntries() {
    const int row = selectedRow();
    entries_.sortByShortName();
    // The row number is kept, not the entry: with row 2 selected before the sort, row 2 is
    // selected after it, whatever entry now stands there.
    if (row >= 0) {
        selectRow(row);
    }
}

void PlaylistEditor::savePlaylist() {
    // value(0) turns the empty list of a cancelled dialog into an empty string instead of reading
    // past its end, so the test below covers cancelling.
    const QString file = runDialog(saveDialog(), saveFolder_).value(0);
    if (file.isEmpty()) {
        return;
    }
    // Writes the copy as it stands now; the file stays written even if the editor is then
    // cancelled.
    RunShowingPlaylistFileError(messages_, [&] { WritePlaylistFile(file, entries_.paths()); });
}

void PlaylistEditor::loadPlaylist() {
    const QString file = runDialog(loadDialog(), loadFolder_).value(0);
    if (file.isEmpty()) {
        return;
    }
    // Loading replaces the list rather than adding to it. The old entries go before the file is
    // read, so if reading throws, the list is left empty.
    entries_.setPaths({});
    RunShowingPlaylistFileError(messages_, [&] {
        const AdmittedPaths read = ReadPlaylistFile(file);
        entries_.setPaths(read.paths);
        messages_.warnOfRefused(read.refused);
    });
}

QStringList PlaylistEditor::runDialog(QFileDialog& dialog, const QString& initialFolder) {
    // No folder, or one that is gone: the platform's default, the current directory.
    const bool usable = QFileInfo(initialFolder).isDir();
    // Set at every run, so a kept dialog also follows a folder changed by applyConfig(). The
    // folder string is the one the dialog's callbacks overwrite while it runs, so it is read only
    // before exec().
    dialog.setDirectory(usable ? initialFolder : QDir::currentPath());
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

} // namespace tunelet
