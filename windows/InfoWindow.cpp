#include "windows/InfoWindow.h"

#include "skin/SkinPictures.h"
#include "support/LangUnit.h"
#include "support/WindowDragger.h"
#include "windows/RoundRectRegion.h"

#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QShowEvent>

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

TIWForm::TIWForm(QWidget* mainWindow, bool showInfoTicked)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), mainWindow_(mainWindow) {
    setFixedSize(kClientWidth, kClientHeight);
    createComponents();
    dragger_ = new WindowDragger(this);
    FormCreate(showInfoTicked);
}

void TIWForm::createComponents() {
    const QPixmap background = skin::InfoBackground();
    Image4 = picture(this, background, QRect(QPoint(0, 0), background.size()));
    IWTitle = picture(this, skin::InfoTitleEnglish(), QRect(0, 0, 150, 20));
    Panel1 = new QWidget(this);
    Panel1->setGeometry(11, 21, 128, 48);
    paintLimeOnBlack(Panel1);
    lbFileName =
        displayLabel(Panel1, QRect(0, 0, 128, 12), QStringLiteral("..."), kSmallTextPixels, false);
    lbStatus = displayLabel(Panel1, QRect(0, 12, 128, 12), QStringLiteral("Статус: не открыт"),
                            kSmallTextPixels, false);
    lbTime = displayLabel(Panel1, QRect(0, 24, 128, 24), QStringLiteral("00:00:00"),
                          kTimeTextPixels, true);
    // The whole window is its own caption: every press goes to the window itself.
    for (QWidget* part : {static_cast<QWidget*>(Image4), static_cast<QWidget*>(IWTitle), Panel1}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void TIWForm::FormCreate(bool showInfoTicked) {
    QRegion IWRgn = RoundRectRegion(0, 10, 150, 80, 10, 10);
    IWRgn += RoundRectRegion(10, 0, 141, 21, 20, 20);
    setMask(IWRgn);
    IWTitle->setVisible(LangNumber == kLangEnglish);
    setVisible(showInfoTicked);
}

void TIWForm::showEvent(QShowEvent* event) {
    // A window coming back from the desktop (un-minimised, say) is not shown anew.
    if (!event->spontaneous()) {
        FormShow();
    }
    QWidget::showEvent(event);
}

void TIWForm::FormShow() {
    if (mainWindow_) {
        move(mainWindow_->x(), mainWindow_->y() + kBelowMainWindow);
    }
}

void TIWForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragger_->begin(event->globalPosition().toPoint());
    }
    event->accept();
}

} // namespace tunelet
