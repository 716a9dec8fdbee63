#include "windows/PlaylistEditor.h"

#include "skin/SkinPictures.h"
#include "support/LangUnit.h"
#include "support/ShortName.h"
#include "support/WindowDragger.h"
#include "windows/PlaylistFile.h"
#include "windows/PlaylistSort.h"
#include "windows/RoundRectRegion.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

namespace tunelet {

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 320;

const QString kMidiFilter = QStringLiteral("MIDI файлы (*.mid *.rmi *.kar)");
const QString kPlaylistFilter = QStringLiteral("M3U (*.m3u)");
const QString kAllFilesFilter = QStringLiteral("Все файлы (*)");

QFont PixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

QRegion PLEditorShape() {
    const QRegion tab = RoundRectRegion(40, 0, 201, 20, 20, 20);
    const QRegion body = RoundRectRegion(0, 10, 240, 320, 10, 10);
    return body.united(tab);
}

TPLEditor::TPLEditor(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    CreateComponents();
    CreateDialogs();
    dragger_ = new WindowDragger(this);
    FormCreate();
}

void TPLEditor::FormCreate() {
    LoadPLEditorConfig();
    PLTitle->setVisible(LangNumber == kLangEnglish);
    FullNames.clear();
    setMask(PLEditorShape());
}

void TPLEditor::LoadPLEditorConfig() {
    const PLEditorConfig config = ReadPLEditorConfig(SettingsFilePath());
    move(config.Left, config.Top);
    openDir_ = config.OpenDir;
    saveDir_ = config.SaveDir;
    addDir_ = config.AddDir;
}

PLEditorConfig TPLEditor::CurrentConfig() const {
    PLEditorConfig config;
    config.Left = x();
    config.Top = y();
    config.OpenDir = openDir_;
    config.SaveDir = saveDir_;
    config.AddDir = addDir_;
    return config;
}

void TPLEditor::CreateComponents() {
    setFixedSize(kWidth, kHeight);
    setFont(PixelFont(QStringLiteral("DejaVu Sans"), 11));

    PLSkin = new QLabel(this);
    PLSkin->setGeometry(0, 0, kWidth, kHeight);
    PLSkin->setPixmap(skin::PLEditorSkin());
    PLTitle = new QLabel(this);
    PLTitle->setGeometry(0, 0, kWidth, 20);
    PLTitle->setPixmap(skin::PLEditorTitleEnglish());

    PLList = new QListWidget(this);
    PLList->setGeometry(10, 20, 218, 219);
    PLList->setFrameShape(QFrame::NoFrame);
    PLList->setSelectionMode(QAbstractItemView::SingleSelection);
    PLList->setUniformItemSizes(true);
    PLList->setFont(PixelFont(QStringLiteral("Liberation Sans"), 11));
    PLList->setStyleSheet(QStringLiteral("QListWidget { background: black; color: lime; }"
                                         "QListWidget::item { height: 14px; }"));

    AddButton =
        CreateButton({11, 250, 63, 18}, QStringLiteral("Добавить..."), &TPLEditor::AddButtonClick);
    DelButton =
        CreateButton({11, 270, 63, 18}, QStringLiteral("Удалить"), &TPLEditor::DelButtonClick);
    UpButton = CreateButton({144, 250, 18, 18}, QStringLiteral("↑"), &TPLEditor::UpButtonClick);
    DownButton = CreateButton({144, 270, 18, 18}, QStringLiteral("↓"), &TPLEditor::DownButtonClick);
    LoadButton = CreateButton({166, 250, 63, 18}, QStringLiteral("Загрузить..."),
                              &TPLEditor::LoadButtonClick);
    SaveButton = CreateButton({166, 270, 63, 18}, QStringLiteral("Сохранить..."),
                              &TPLEditor::SaveButtonClick);
    OkButton = CreateButton({11, 290, 107, 18}, QStringLiteral("Ok"), nullptr);
    CancelButton = CreateButton({122, 290, 107, 18}, QStringLiteral("Отмена"), nullptr);
    SortButton =
        CreateButton({78, 250, 62, 18}, QStringLiteral("Сортировка"), &TPLEditor::SortButtonClick);
    ClearButton =
        CreateButton({78, 270, 62, 18}, QStringLiteral("Очистить"), &TPLEditor::ClearButtonClick);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    UpButton->setFont(PixelFont(QStringLiteral("DejaVu Sans"), 11));
    DownButton->setFont(UpButton->font());
    SetTabOrder();
}

QPushButton* TPLEditor::CreateButton(const QRect& geometry, const QString& caption,
                                     void (TPLEditor::*click)()) {
    auto* button = new QPushButton(caption, this);
    button->setGeometry(geometry);
    button->setFont(PixelFont(QStringLiteral("Liberation Sans"), 9));
    // No button is the window's default: Enter presses none of them.
    button->setAutoDefault(false);
    if (click) {
        connect(button, &QPushButton::clicked, this, click);
    }
    return button;
}

void TPLEditor::SetTabOrder() {
    QWidget* const order[] = {AddButton, DelButton,    UpButton, DownButton, LoadButton, SaveButton,
                              OkButton,  CancelButton, PLList,   SortButton, ClearButton};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void TPLEditor::CreateDialogs() {
    // Qt's own dialog rather than the desktop's, so that it reports every folder change.
    const auto make = [this](QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode,
                             const QStringList& filters) {
        auto* dialog = new QFileDialog(this);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
        dialog->setFileMode(fileMode);
        dialog->setNameFilters(filters);
        return dialog;
    };
    AddDialog = make(QFileDialog::AcceptOpen, QFileDialog::AnyFile, {kMidiFilter, kAllFilesFilter});
    PLLoadDialog = make(QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                        {kPlaylistFilter, kAllFilesFilter});
    PLSaveDialog =
        make(QFileDialog::AcceptSave, QFileDialog::AnyFile, {kPlaylistFilter, kAllFilesFilter});
    PLSaveDialog->setDefaultSuffix(QStringLiteral("m3u"));
    PLSaveDialog->setWindowTitle(QStringLiteral("Записать PlayList в..."));
    connect(AddDialog, &QFileDialog::directoryEntered, this, &TPLEditor::AddDialogFolderChange);
    connect(PLLoadDialog, &QFileDialog::directoryEntered, this,
            &TPLEditor::PLLoadDialogFolderChange);
    connect(PLSaveDialog, &QFileDialog::directoryEntered, this,
            &TPLEditor::PLSaveDialogFolderChange);
}

void TPLEditor::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TPLEditor::FormShow() {
    AddButton->setText(LangTexts[8]);
    DelButton->setText(LangTexts[9]);
    SaveButton->setText(LangTexts[10]);
    LoadButton->setText(LangTexts[11]);
    ClearButton->setText(LangTexts[13]);
    SortButton->setText(LangTexts[12]);
    OkButton->setText(LangTexts[25]);
    CancelButton->setText(LangTexts[26]);
}

void TPLEditor::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button either: Escape closes nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int TPLEditor::SelectedIndex() const {
    const QModelIndexList selected = PLList->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

QStringList TPLEditor::Lines() const {
    QStringList lines;
    lines.reserve(PLList->count());
    for (int i = 0; i < PLList->count(); ++i) {
        lines.append(PLList->item(i)->text());
    }
    return lines;
}

void TPLEditor::ExchangeLines(int from, int to) {
    PLList->insertItem(to, PLList->takeItem(from));
    FullNames.swapItemsAt(from, to);
    PLList->setCurrentRow(to);
}

void TPLEditor::AddButtonClick() {
    const QString file = RunDialog(AddDialog, addDir_);
    if (!file.isEmpty()) {
        PLList->addItem(ShortName(file));
        FullNames.append(file);
    }
}

void TPLEditor::DelButtonClick() {
    const int i = SelectedIndex();
    if (i < 0 || FullNames.isEmpty()) {
        return;
    }
    delete PLList->takeItem(i);
    FullNames.removeAt(i);
    // As with the platform's list box, the deleted line takes the selection with it.
    PLList->setCurrentRow(-1);
}

void TPLEditor::UpButtonClick() {
    const int i = SelectedIndex();
    if (i > 0) {
        ExchangeLines(i, i - 1);
    }
}

void TPLEditor::DownButtonClick() {
    const int i = SelectedIndex();
    if (i >= 0 && i < PLList->count() - 1) {
        ExchangeLines(i, i + 1);
    }
}

void TPLEditor::ClearButtonClick() {
    FullNames.clear();
    PLList->clear();
}

void TPLEditor::SortButtonClick() {
    const int selected = SelectedIndex();
    const QStringList sorted = SortShortNames(Lines());
    PLList->clear();
    PLList->addItems(sorted);
    RealignFullNames(sorted, FullNames);
    if (selected >= 0) {
        PLList->setCurrentRow(selected);
    }
}

void TPLEditor::SaveButtonClick() {
    const QString file = RunDialog(PLSaveDialog, saveDir_);
    if (file.isEmpty()) {
        return;
    }
    try {
        WritePlaylistFile(file, FullNames);
    } catch (const PlaylistFileError& error) {
        ShowErrorBox(error.what());
    }
}

void TPLEditor::LoadButtonClick() {
    const QString file = RunDialog(PLLoadDialog, openDir_);
    if (file.isEmpty()) {
        return;
    }
    PLList->clear();
    FullNames.clear();
    try {
        FullNames = ReadPlaylistFile(file);
    } catch (const PlaylistFileError& error) {
        ShowErrorBox(error.what());
        return;
    }
    QStringList lines;
    lines.reserve(FullNames.size());
    for (const QString& path : FullNames) {
        lines.append(ShortName(path));
    }
    PLList->addItems(lines);
}

void TPLEditor::AddDialogFolderChange(const QString& folder) {
    addDir_ = folder;
}

void TPLEditor::PLLoadDialogFolderChange(const QString& folder) {
    openDir_ = folder;
}

void TPLEditor::PLSaveDialogFolderChange(const QString& folder) {
    saveDir_ = folder;
}

QString TPLEditor::RunDialog(QFileDialog* dialog, const QString& initialFolder) {
    // No folder, or one that is gone: the platform's default, the current directory.
    const bool usable = QFileInfo(initialFolder).isDir();
    dialog->setDirectory(usable ? initialFolder : QDir::currentPath());
    if (dialog->exec() != QDialog::Accepted) {
        return {};
    }
    return dialog->selectedFiles().value(0);
}

void TPLEditor::ShowErrorBox(const char* text) {
    QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), QString::fromUtf8(text));
}

// A left press on the window itself, outside its controls, moves the window.
void TPLEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    dragger_->begin(event->globalPosition().toPoint());
}

} // namespace tunelet
