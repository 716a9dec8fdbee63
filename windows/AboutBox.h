#pragma once

// The about box: banner, program text, the home page link and OK, in the language current
// when it is shown.

#include <QDialog>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace tunelet {

inline constexpr char kHomePageUrl[] = "https://tunelet.example/";

class TForm4 : public QDialog {
public:
    explicit TForm4(QWidget* mainWindow);

    QLabel* Image1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* Button1 = nullptr;

    // Opens the home page; the desktop's default browser unless a test puts its own here.
    std::function<bool(const QUrl&)> UrlOpener;

    void Label2Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createComponents();
    void FormShow();
    void centreOnDesktop();
};

} // namespace tunelet
