#pragma once

// The info window: a small shaped panel below the main window showing the file name, the
// playback status and the elapsed time, as the player session reports them.

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tunelet {

class InterfaceTexts;

// Where the info window of `info` goes for a face at `face`: below it, or above it where below
// would leave the screen's available area; whole inside that area.
QPoint InfoWindowPlace(const QRect& face, const QSize& info, const QRect& available);

class InfoWindow : public QWidget {
    Q_OBJECT

public:
    // Visible from the start exactly when `shown` (the main window's item is ticked).
    InfoWindow(const InterfaceTexts& texts, QWidget* mainWindow, bool shown);

    void showTrack(const QString& label);
    void showStatus(const QString& statusLine, const QString& elapsed);
    // The English title picture shows exactly while the language is English.
    void followLanguage();

    // The parts' object names: "background", "englishTitle", "display", "fileName", "status",
    // "time".

Q_SIGNALS:
    // The window manager closed it (Alt+F4, its close button): the menu item's tick follows.
    void closedByUser();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createComponents();
    void placeBesideMainWindow();

    const InterfaceTexts& texts_;
    QPointer<QWidget> mainWindow_;
    QLabel* background_ = nullptr;
    QLabel* englishTitle_ = nullptr;
    QWidget* display_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
};

} // namespace tunelet
