#include "windows/InfoWindow.h"

#include "skin/SkinPictures.h"
#include "skin/SkinText.h"
#include "texts/InterfaceTexts.h"
#include "texts/ShownName.h"
#include "widgets/DeferredPicture.h"
#include "widgets/TaskBarEntry.h"
#include "widgets/WindowDragger.h"
#include "widgets/WindowPlacement.h"
#include "windows/PanelParts.h"
#include "windows/RoundRectRegion.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace tunelet {

namespace {

constexpr int kClientWidth = 150;
constexpr int kClientHeight = 80;
constexpr int kBelowMainWindow = 160;
constexpr int kSmallTextPixels = 9;
constexpr int kTimeTextPixels = 21;
// The layouts name "Arial"; these are its metric twin and the font every desktop has.
const QStringList kDisplayFamilies{QStringLiteral("Liberation Sans"),
                                   QStringLiteral("DejaVu Sans")};

QLabel* displayLabel(QWidget* panel, const QRect& place, const QString& text, int pixelHeight,
                     bool bold) {
    auto* label = new QLabel(text, panel);
    // File names come from outside: shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(skin::PixelFont(kDisplayFamilies, pixelHeight, bold));
    PaintLimeOnBlack(label);
    return label;
}

} // namespace

InfoWindow::InfoWindow(const InterfaceTexts& texts, QWidget* mainWindow, bool shown)
    // A window of the face's own, not a utility window, which some desktops hide while another
    // program is active: it is there to be glanced at while the user works elsewhere.
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint), texts_(texts),
      mainWindow_(mainWindow) {
    setFixedSize(kClientWidth, kClientHeight);
    createComponents();
    // A left press anywhere moves the window.
    new WindowDragger(this);
    ShapeWindow(*this,
                RoundRectRegion(0, 10, 150, 80, 10, 10) + RoundRectRegion(10, 0, 141, 21, 20, 20));
    followLanguage();
    setVisible(shown);
}

void InfoWindow::createComponents() {
    background_ = new DeferredPicture([] { return skin::InfoBackground(); },
                                      QRect(0, 0, kClientWidth, kClientHeight), this);
    englishTitle_ =
        new DeferredPicture([] { return skin::InfoTitleEnglish(); }, QRect(0, 0, 150, 20), this);
    display_ = new QWidget(this);
    display_->setGeometry(11, 21, 128, 48);
    PaintLimeOnBlack(display_);
    fileNameLabel_ = displayLabel(display_, QRect(0, 0, 128, 12), QStringLiteral("..."),
                                  kSmallTextPixels, false);
    statusLabel_ = displayLabel(display_, QRect(0, 12, 128, 12),
                                QStringLiteral("Статус: не открыт"), kSmallTextPixels, false);
    timeLabel_ = displayLabel(display_, QRect(0, 24, 128, 24), QStringLiteral("00:00:00"),
                              kTimeTextPixels, true);
    const std::pair<QWidget*, const char*> names[] = {
        {background_, "background"},  {englishTitle_, "englishTitle"}, {display_, "display"},
        {fileNameLabel_, "fileName"}, {statusLabel_, "status"},        {timeLabel_, "time"}};
    for (const auto& [part, name] : names) {
        part->setObjectName(QLatin1String(name));
    }
    // The whole window is its own caption: every press goes to the window itself.
    for (QWidget* part :
         {static_cast<QWidget*>(background_), static_cast<QWidget*>(englishTitle_), display_}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void InfoWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    Q_EMIT closedByUser();
}

// A screen reader reads each line's text with what the line is, and the window by the menu
// item that shows it.
void InfoWindow::followLanguage() {
    englishTitle_->setVisible(texts_.english());
    setAccessibleName(texts_[Text::InformationItem]);
    fileNameLabel_->setAccessibleDescription(texts_[Text::FileLine]);
    statusLabel_->setAccessibleDescription(texts_[Text::StateLine]);
    timeLabel_->setAccessibleDescription(texts_[Text::TimeLine]);
}

void InfoWindow::showTrack(const QString& label) {
    fileNameLabel_->setText(BoundedName(label, texts_[Text::NameLength]));
}

void InfoWindow::showStatus(const QString& statusLine, const QString& elapsed) {
    timeLabel_->setText(elapsed);
    statusLabel_->setText(statusLine);
}

void InfoWindow::showEvent(QShowEvent* event) {
    // A window coming back from the desktop (un-minimised, say) is not shown anew.
    if (!event->spontaneous()) {
        KeepOutOfTaskBar(*this);
        placeBesideMainWindow();
    }
    QWidget::showEvent(event);
}

void InfoWindow::placeBesideMainWindow() {
    if (!mainWindow_ || !WindowsPlaceThemselves()) {
        return;
    }
    const QScreen* screen = mainWindow_->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    move(InfoWindowPlace(mainWindow_->geometry(), size(), available));
}

QPoint InfoWindowPlace(const QRect& face, const QSize& info, const QRect& available) {
    const QRect below(QPoint(face.x(), face.y() + kBelowMainWindow), info);
    if (available.isEmpty()) {
        return below.topLeft();
    }
    // Near the screen's foot it would sink under a panel or off the screen, and pulled up it
    // would cover the face: it goes above the face instead. Wherever it goes, it is whole.
    const bool fitsBelow = below.bottom() <= available.bottom();
    const QRect chosen = fitsBelow ? below : below.translated(0, -kBelowMainWindow - info.height());
    return WhollyInside(chosen, available);
}

} // namespace tunelet
