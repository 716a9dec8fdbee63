#include "windows/InfoWindow.h"

#include "core/LangUnit.h"
#include "skin/SkinPictures.h"
#include "widgets/WindowDragger.h"
#include "windows/RoundRectRegion.h"

#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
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
const QColor kLime(0, 255, 0);

// The layouts name "Arial"; these are its metric twin and the font every desktop has.
QFont displayFont(int pixelHeight, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void paintLimeOnBlack(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, kLime);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* displayLabel(QWidget* panel, const QRect& place, const QString& text, int pixelHeight,
                     bool bold) {
    auto* label = new QLabel(text, panel);
    // File names come from outside: shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(displayFont(pixelHeight, bold));
    paintLimeOnBlack(label);
    return label;
}

QLabel* picture(QWidget* parent, const QPixmap& image, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setPixmap(image);
    label->setGeometry(place);
    return label;
}

} // namespace

InfoWindow::InfoWindow(const InterfaceTexts& texts, QWidget* mainWindow, bool shown)
    // A tool window of the face: no task-bar entry of its own.
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), texts_(texts),
      mainWindow_(mainWindow) {
    setFixedSize(kClientWidth, kClientHeight);
    createComponents();
    dragger_ = new WindowDragger(this);
    setMask(RoundRectRegion(0, 10, 150, 80, 10, 10) + RoundRectRegion(10, 0, 141, 21, 20, 20));
    followLanguage();
    setVisible(shown);
}

void InfoWindow::createComponents() {
    const QPixmap background = skin::InfoBackground();
    background_ = picture(this, background, QRect(QPoint(0, 0), background.size()));
    englishTitle_ = picture(this, skin::InfoTitleEnglish(), QRect(0, 0, 150, 20));
    display_ = new QWidget(this);
    display_->setGeometry(11, 21, 128, 48);
    paintLimeOnBlack(display_);
    fileNameLabel_ = displayLabel(display_, QRect(0, 0, 128, 12), QStringLiteral("..."),
                                  kSmallTextPixels, false);
    statusLabel_ = displayLabel(display_, QRect(0, 12, 128, 12),
                                QStringLiteral("Статус: не открыт"), kSmallTextPixels, false);
    timeLabel_ = displayLabel(display_, QRect(0, 24, 128, 24), QStringLiteral("00:00:00"),
                              kTimeTextPixels, true);
    // The whole window is its own caption: every press goes to the window itself.
    for (QWidget* part :
         {static_cast<QWidget*>(background_), static_cast<QWidget*>(englishTitle_), display_}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void InfoWindow::followLanguage() {
    englishTitle_->setVisible(texts_.english());
}

void InfoWindow::showTrack(const QString& label) {
    fileNameLabel_->setText(label);
}

void InfoWindow::showStatus(const QString& statusLine, const QString& elapsed) {
    timeLabel_->setText(elapsed);
    statusLabel_->setText(statusLine);
}

void InfoWindow::showEvent(QShowEvent* event) {
    // A window coming back from the desktop (un-minimised, say) is not shown anew.
    if (!event->spontaneous()) {
        placeBelowMainWindow();
    }
    QWidget::showEvent(event);
}

void InfoWindow::placeBelowMainWindow() {
    if (!mainWindow_) {
        return;
    }
    QPoint place(mainWindow_->x(), mainWindow_->y() + kBelowMainWindow);
    // Below a face near the screen's foot it would sink under a panel or off the screen.
    if (const QScreen* screen = mainWindow_->screen()) {
        const QRect available = screen->availableGeometry();
        place.setY(std::min(place.y(), available.y() + available.height() - height()));
    }
    move(place);
}

void InfoWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragger_->begin(event->globalPosition().toPoint());
    }
    event->accept();
}

} // namespace tunelet
