/*
 * Builds a small fixed-size dialog once, in the constructor, and refreshes it at each showing. The
 * parts get their places and object names up front, while the texts are read again in showEvent(),
 * so a language changed between two showings is picked up; the texts object must therefore outlive
 * the box. The link is given openHomePage(), which goes through urlOpener, and OK ends the box
 * through accept().
 */
#include "windows/AboutBox.h"

#include "skin/SkinPictures.h"
#include "skin/SkinText.h"
#include "texts/InterfaceTexts.h"
#include "widgets/DeferredPicture.h"
#include "widgets/EscapeKeeper.h"
#include "windows/LinkLabel.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace tunelet {

namespace {

// The parts sit at fixed coordinates in this area: the separator ends at 8 + 225 = 233, which
// leaves 8 pixels at the right, and OK ends at 152 + 25 = 177 of 186.
constexpr int kClientWidth = 241;
constexpr int kClientHeight = 186;
constexpr int kTextPixels = 11;

// The layouts name "MS Sans Serif"; these are the fonts every desktop has.
QFont dialogFont() {
    return skin::PixelFont({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
                           kTextPixels);
}

} // namespace

AboutBox::AboutBox(const InterfaceTexts& texts, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      texts_(texts) {
    // A replacement must hold a function, since calling an empty std::function throws.
    urlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setFont(dialogFont());
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle(QStringLiteral("О программе"));
    // Only the button and the close box end the box.
    KeepOpenOnEscape(*this);
    createComponents();
}

// Runs once: the parts are children of the box, which deletes them, so the member pointers own
// nothing.
void AboutBox::createComponents() {
    // The banner is 41 by 128.
    banner_ = new DeferredPicture([] { return skin::AboutBanner(); }, QRect(8, 8, 41, 128), this);

    aboutText_ = new QLabel(this);
    aboutText_->setGeometry(56, 8, 177, 89);
    aboutText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    aboutText_->setTextFormat(Qt::PlainText);

    homePagePrompt_ = new QLabel(this);
    homePagePrompt_->setGeometry(56, 104, 177, 17);
    homePagePrompt_->setTextFormat(Qt::PlainText);

    homePageLink_ = new LinkLabel(this, [this] { openHomePage(); });
    homePageLink_->setGeometry(64, 120, 169, 17);
    homePageLink_->setTextFormat(Qt::PlainText);
    homePageLink_->setText(QLatin1String(kHomePageUrl));
    homePageLink_->setCursor(Qt::PointingHandCursor);
    QFont linkFont = dialogFont();
    linkFont.setUnderline(true);
    homePageLink_->setFont(linkFont);
    // Plain text is painted in the WindowText colour, so the palette's Link colour is copied
    // there.
    QPalette linkPalette = homePageLink_->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    homePageLink_->setPalette(linkPalette);

    separator_ = new QFrame(this);
    separator_->setGeometry(8, 144, 225, 2);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setGeometry(64, 152, 113, 25);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    aboutText_->setBuddy(okButton_);
    const std::pair<QWidget*, const char*> names[] = {{banner_, "banner"},
                                                      {aboutText_, "aboutText"},
                                                      {homePagePrompt_, "homePagePrompt"},
                                                      {homePageLink_, "homePageLink"},
                                                      {separator_, "separator"},
                                                      {okButton_, "okButton"}};
    for (const auto& [part, name] : names) {
        part->setObjectName(QLatin1String(name));
    }
}

void AboutBox::showEvent(QShowEvent* event) {
    // A spontaneous show, such as a return from minimised, keeps the place and focus as they are.
    if (!event->spontaneous()) {
        showTexts();
        centreOnDesktop();
        // Each showing starts on OK, so Return ends the box; Tab reaches the link.
        okButton_->setFocus();
    }
    QDialog::showEvent(event);
}

void AboutBox::showTexts() {
    aboutText_->setText(texts_[Text::AboutText]);
    homePagePrompt_->setText(texts_[Text::HomePagePrompt]);
    setWindowTitle(texts_[Text::AboutItem]);
}

void AboutBox::centreOnDesktop() {
    const QScreen* desktop = screen();
    if (desktop) {
        // move() places the frame's corner, so the frame is what gets centred, on the whole screen
        // with its panels. A 241 by 186 frame on a 1920 by 1080 screen at the origin has its
        // centre put at (959, 539) and its corner at (839, 447).
        QRect frame = frameGeometry();
        frame.moveCenter(desktop->geometry().center());
        move(frame.topLeft());
    }
}

// The shell's answer is not looked at, and the box stays open.
void AboutBox::openHomePage() {
    urlOpener(QUrl(QLatin1String(kHomePageUrl)));
}

} // namespace tunelet
