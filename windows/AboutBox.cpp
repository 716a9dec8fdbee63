#include "windows/AboutBox.h"

#include "skin/SkinPictures.h"
#include "support/LangUnit.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace tunelet {

namespace {

constexpr int kClientWidth = 241;
constexpr int kClientHeight = 186;
constexpr int kTextPixels = 11;

// The layouts name "MS Sans Serif"; these are the fonts every desktop has.
QFont dialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(kTextPixels);
    return font;
}

// A label that reports a left click on itself.
class LinkLabel : public QLabel {
public:
    LinkLabel(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent), onClick_(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->setAccepted(event->button() == Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            onClick_();
        }
    }

private:
    std::function<void()> onClick_;
};

} // namespace

TForm4::TForm4(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setFont(dialogFont());
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle(QStringLiteral("О программе"));
    createComponents();
}

void TForm4::createComponents() {
    Image1 = new QLabel(this);
    const QPixmap banner = skin::AboutBanner();
    Image1->setPixmap(banner);
    Image1->setGeometry(QRect(QPoint(8, 8), banner.size()));

    StaticText1 = new QLabel(this);
    StaticText1->setGeometry(56, 8, 177, 89);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setTextFormat(Qt::PlainText);

    Label1 = new QLabel(this);
    Label1->setGeometry(56, 104, 177, 17);
    Label1->setTextFormat(Qt::PlainText);

    Label2 = new LinkLabel(this, [this] { Label2Click(); });
    Label2->setGeometry(64, 120, 169, 17);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setText(QLatin1String(kHomePageUrl));
    Label2->setCursor(Qt::PointingHandCursor);
    QFont linkFont = dialogFont();
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    QPalette linkPalette = Label2->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    Label2->setPalette(linkPalette);

    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(8, 144, 225, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(64, 152, 113, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    StaticText1->setBuddy(Button1);
}

void TForm4::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        FormShow();
        centreOnDesktop();
    }
    QDialog::showEvent(event);
}

void TForm4::FormShow() {
    StaticText1->setText(LangTexts[0]);
    Label1->setText(LangTexts[24]);
    setWindowTitle(LangTexts[16]);
}

void TForm4::centreOnDesktop() {
    const QScreen* desktop = screen();
    if (desktop) {
        QRect frame = frameGeometry();
        frame.moveCenter(desktop->geometry().center());
        move(frame.topLeft());
    }
}

// The shell's answer is not looked at, and the box stays open.
void TForm4::Label2Click() {
    UrlOpener(QUrl(QLatin1String(kHomePageUrl)));
}

void TForm4::Button1Click() {
    accept();
}

} // namespace tunelet
