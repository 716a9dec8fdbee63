// Tunelet: a small player for MIDI files.

#include "core/QtDialogState.h"
#include "core/QtTranslations.h"
#include "core/TerminationSignals.h"
#include "desktop/ProgramArguments.h"
#include "desktop/SingleInstance.h"
#include "engine/FluidEngine.h"
#include "files/RegularFile.h"
#include "player/DesktopLinks.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"
#include "settings/Config.h"
#include "skin/SkinPictures.h"
#include "widgets/QtMessageBoxPresenter.h"

#include <QApplication>
#include <QDBusConnection>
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
    IgnoreFileSizeSignal();

    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    if (const auto status = arguments.rejectUnknownOption()) {
        return *status;
    }
    // A later start only hands its file to the running Tunelet: no SoundFont is loaded for it.
    HandOver handOver = TryHandOver(arguments.afterQt().files);
    if (handOver.delivered) {
        return 0;
    }
    QApplication::setApplicationName(QStringLiteral("tunelet"));
    // Desktops match the windows to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tunelet.Tunelet"));
    QApplication::setWindowIcon(skin::TrayIcon());
    const auto qtTexts = InstallQtTranslations(QLocale::system());
    KeepQtsOwnSettingsInMemory();
    QtMessageBoxPresenter messageBoxes;
    const SoundConfig sound = ReadSoundConfig(SettingsFilePath());
    const auto engineFactory = engine::CreateEngineFactory(
        engine::EngineSettings::FromEnvironment(sound.SoundFont.toStdString(), sound.Volume));

    // The windows are destroyed when the loop has ended, before the engine and the presenter.
    const ProgramWindows windows(*engineFactory, messageBoxes, arguments.afterQt().files, sound);
    const TerminationSignals terminationSignals([&windows] { windows.mainWindow().close(); });
    messageBoxes.setOwner(&windows.mainWindow());
    const DesktopLinks desktop(windows, std::move(handOver.claim), QDBusConnection::sessionBus());
    windows.mainWindow().show();
    return QApplication::exec();
}
