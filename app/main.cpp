// Tunelet: a small player for MIDI files.

#include "desktop/ProgramArguments.h"
#include "desktop/SingleInstance.h"
#include "desktop/TerminationSignals.h"
#include "desktop/WindowPlatform.h"
#include "files/RegularFile.h"
#include "playback/EngineModuleLoader.h"
#include "player/DesktopLinks.h"
#include "player/MainConfig.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"
#include "program/ProgramIdentity.h"
#include "program/StandardError.h"
#include "settings/Config.h"
#include "skin/SkinPictures.h"
#include "texts/QtTranslations.h"
#include "widgets/QtDialogState.h"
#include "widgets/QtMessageBoxPresenter.h"
#include "widgets/WindowActivation.h"

#include <QApplication>
#include <QDBusConnection>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    using namespace tunelet;
    ProgramArguments arguments(argc, argv);
    if (const auto status = arguments.answerBeforeStart()) {
        return *status;
    }
    const QStringList filesToPlay = arguments.commandLine().files;
    // A later start only hands its file to the running Tunelet: it opens no display, which a
    // crowd of starts at once would run out of, and loads no SoundFont.
    RaiseDescriptorLimit();
    HandOver handOver = TryHandOver(filesToPlay);
    if (handOver.delivered) {
        return 0;
    }
    if (!handOver.refusal.isEmpty()) {
        SayOnStandardError(handOver.refusal.toStdString());
        return kHandOverRefusedStatus;
    }
    if (!ApplyWindowPlatform(ChooseWindowPlatform(arguments.qtOptionValue("platform"),
                                                  arguments.qtOptionValue("display")))) {
        return kNoPlatformStatus;
    }
    IgnoreFileSizeSignal();
    // The settings are read once, here; the windows are given what they need of them.
    const ProgramSettings settings = ReadProgramSettings(SettingsFilePath());

    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    const auto engineFactory =
        LoadEngineModule(settings.sound.soundFont.toStdString(), settings.sound.volume);
    QApplication::setApplicationName(QStringLiteral("tunelet"));
    // Desktops match the windows to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopId));
    QApplication::setWindowIcon(skin::TrayIcon());
    OfferStartupIdToWayland();
    const auto qtTexts = InstallQtTranslations(QLocale::system());
    KeepQtsOwnSettingsInMemory();
    QtMessageBoxPresenter messageBoxes;

    // Taken from before the face is shown; the close they ask for runs in the loop, when the
    // windows are there.
    const ProgramWindows* closedBySignal = nullptr;
    const TerminationSignals terminationSignals(
        [&closedBySignal] { closedBySignal->mainWindow().close(); });
    // The windows are destroyed when the loop has ended, before the engine and the presenter.
    // The face is shown as soon as it is made; the session starts, with the engine and the
    // files to play, once it is painted.
    const ProgramWindows windows(*engineFactory, messageBoxes, settings, filesToPlay,
                                 MainWindowShown::AtOnce);
    closedBySignal = &windows;
    messageBoxes.setOwner(&windows.mainWindow());
    const DesktopLinks desktop(windows, std::move(handOver.claim), QDBusConnection::sessionBus());
    // Only once the face's map is asked for: the dynamic loader has one lock for the whole process,
    // so the engine's libraries loaded meanwhile held up every library and plugin the windows load.
    engineFactory->startLoading();
    return QApplication::exec();
}
