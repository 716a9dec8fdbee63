// The yardstick for a Qt program's start: an empty widget shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(200, 200);
    window.show();
    return QApplication::exec();
}
