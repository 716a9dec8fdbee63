// Tunelet: a small player for MIDI files.

#include "engine/FluidEngine.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"
#include "skin/SkinPictures.h"
#include "support/PathBytes.h"
#include "support/QtMessageBoxPresenter.h"
#include "support/RegularFile.h"
#include "support/TerminationSignals.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace {

bool platformChosen(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0) {
            return true;
        }
    }
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// The windows place themselves, which Wayland forbids; XWayland allows it.
void preferX11OnWayland(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !platformChosen(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

// The arguments Qt left, as the exact bytes of the names the shell passed.
QStringList fileArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << tunelet::DecodePathBytes(argv[i]);
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tunelet;
    preferX11OnWayland(argc, argv);
    IgnoreFileSizeSignal();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunelet"));
    QApplication::setWindowIcon(skin::TrayIcon());
    QtMessageBoxPresenter messageBoxes;
    const auto engineFactory =
        engine::CreateEngineFactory(engine::EngineSettings::FromEnvironment());

    // The windows are destroyed when the loop has ended, before the engine and the presenter.
    const ProgramWindows windows(*engineFactory, messageBoxes, fileArguments(argc, argv));
    const TerminationSignals terminationSignals([&windows] { windows.mainWindow().close(); });
    messageBoxes.setOwner(&windows.mainWindow());
    if (!windows.session().messages().fatalRaised()) {
        windows.mainWindow().show();
    }
    return QApplication::exec();
}
