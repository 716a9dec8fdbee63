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

class InterfaceTexts;

inline constexpr char kHomePageUrl[] = "https://tunelet.example/";

class AboutBox : public QDialog {
public:
    AboutBox(const InterfaceTexts& texts, QWidget* mainWindow);

    // Opens the home page; the desktop's default browser unless a test puts its own here.
    std::function<bool(const QUrl&)> urlOpener;

    void openHomePage();

    // The parts' object names: "banner", "aboutText", "homePagePrompt", "homePageLink",
    // "separator", "okButton".

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createComponents();
    void showTexts();
    void centreOnDesktop();

    const InterfaceTexts& texts_;
    QLabel* banner_ = nullptr;
    QLabel* aboutText_ = nullptr;
    QLabel* homePagePrompt_ = nullptr;
    QLabel* homePageLink_ = nullptr;
    QFrame* separator_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace tunelet
