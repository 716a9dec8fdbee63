// Tunelet: a small player for MIDI files.

#include "desktop/ProgramArguments.h"
#include "engine/FluidEngine.h"
#include "playback/MidiPlayback.h"
#include "player/MainWindow.h"
#include "player/ProgramWindows.h"
#include "skin/SkinPictures.h"
#include "support/QtMessageBoxPresenter.h"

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

} // namespace

int main(int argc, char** argv) {
    using namespace tunelet;
    ProgramArguments arguments(argc, argv);
    if (const auto status = arguments.answerBeforeStart()) {
        return *status;
    }
    preferX11OnWayland(arguments.qtArgc(), arguments.qtArgv());
    PlaybackModuleStartUp();

    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    if (const auto status = arguments.rejectUnknownOption()) {
        return *status;
    }
    QApplication::setApplicationName(QStringLiteral("tunelet"));
    QApplication::setWindowIcon(skin::TrayIcon());
    QtMessageBoxPresenter messageBoxes;
    SetMessageBoxPresenter(&messageBoxes);
    const auto engineFactory =
        engine::CreateEngineFactory(engine::EngineSettings::FromEnvironment());
    SetEngineFactory(engineFactory.get());
    SetCommandLineArguments(arguments.afterQt().files);

    // The windows are destroyed when the loop has ended, before the modules' end steps.
    const int status = [&messageBoxes] {
        const ProgramWindows windows;
        messageBoxes.setOwner(Form1);
        if (!FatalErrorRaised()) {
            Form1->show();
        }
        return QApplication::exec();
    }();
    SetMessageBoxPresenter(nullptr);
    PlaybackModuleEnd();
    return status;
}
