#pragma once

// The info window: a small shaped panel below the main window showing the file name, the
// playback status and the elapsed time, as the player session reports them.

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tunelet {

class InterfaceTexts;
class WindowDragger;

// Where the info window of `info` goes for a face at `face`: below it, or above it where below
// would leave the screen's available area; whole inside that area.
QPoint InfoWindowPlace(const QRect& face, const QSize& info, const QRect& available);

class InfoWindow : public QWidget {
public:
    // Visible from the start exactly when `shown` (the main window's item is ticked).
    InfoWindow(const InterfaceTexts& texts, QWidget* mainWindow, bool shown);

    void showTrack(const QString& label);
    void showStatus(const QString& statusLine, const QString& elapsed);
    // The English title picture shows exactly while the language is English.
    void followLanguage();

    QLabel& background() const { return *background_; }
    QLabel& englishTitle() const { return *englishTitle_; }
    QWidget& display() const { return *display_; }
    QLabel& fileNameLabel() const { return *fileNameLabel_; }
    QLabel& statusLabel() const { return *statusLabel_; }
    QLabel& timeLabel() const { return *timeLabel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void createComponents();
    void placeBesideMainWindow();

    const InterfaceTexts& texts_;
    QPointer<QWidget> mainWindow_;
    WindowDragger* dragger_ = nullptr;
    QLabel* background_ = nullptr;
    QLabel* englishTitle_ = nullptr;
    QWidget* display_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
};

} // namespace tunelet
