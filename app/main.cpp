// Tunelet: a small player for MIDI files.

#include "engine/FluidEngine.h"
#include "playback/MidiPlayback.h"
#include "player/MainWindow.h"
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
    PlaybackModuleStartUp();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunelet"));
    QApplication::setWindowIcon(skin::TrayIcon());
    QtMessageBoxPresenter messageBoxes;
    SetMessageBoxPresenter(&messageBoxes);
    const auto engineFactory =
        engine::CreateEngineFactory(engine::EngineSettings::FromEnvironment());
    SetEngineFactory(engineFactory.get());
    SetCommandLineArguments(fileArguments(argc, argv));

    // The windows are destroyed when the loop has ended, before the modules' end steps.
    const int status = [&messageBoxes] {
        const ProgramWindows windows;
        const TerminationSignals terminationSignals([] { Form1->close(); });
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
