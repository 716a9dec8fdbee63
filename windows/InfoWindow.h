#pragma once

// The info window: a small shaped panel below the main window showing the file name, the
// playback status and the elapsed time. The main window's status tick writes the labels.

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tunelet {

class WindowDragger;

class TIWForm : public QWidget {
public:
    // Visible from the start exactly when the main window's info item is ticked.
    TIWForm(QWidget* mainWindow, bool showInfoTicked);

    QLabel* Image4 = nullptr;
    QLabel* IWTitle = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* lbFileName = nullptr;
    QLabel* lbStatus = nullptr;
    QLabel* lbTime = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void createComponents();
    void FormCreate(bool showInfoTicked);
    void FormShow();

    QPointer<QWidget> mainWindow_;
    WindowDragger* dragger_ = nullptr;
};

} // namespace tunelet
