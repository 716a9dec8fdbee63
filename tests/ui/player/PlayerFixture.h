#pragma once

// Starts the program's windows as the entry does, with settings, temporary files and tracks
// in folders of the test's own, and the message boxes recorded instead of shown.

#include "desktop/ProgramArguments.h"
#include "files/PathBytes.h"
#include "player/FaceWidget.h"
#include "player/MainConfig.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"
#include "tests/support/FakeEngine.h"
#include "tests/support/FakeTrack.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingMessageBoxes.h"
#include "windows/InfoWindow.h"
#include "windows/PlaylistEditor.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tunelet::testing {

// Runs `answer` on the next dialog of that kind as soon as it is up.
template <typename Dialog> void AnswerNextDialog(std::function<void(Dialog*)> answer) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<Dialog*>(window);
            if (dialog && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                answer(dialog);
                return;
            }
        }
    });
    poll->start(5);
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid() && temp.isValid() && media.isValid());
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        engine.readFromDisk = true;
    }

    void TearDown() override {
        windows.reset();
        qunsetenv("TMPDIR");
    }

    QString settingsPath() const { return config.filePath(QStringLiteral("tunelet.ini")); }

    void writeSettings(const QByteArray& text) {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A track the fake engine loads with the given length.
    QString track(const QString& name, MusicTime length = 7680) {
        return WriteFakeTrack(media, name, length);
    }

    // Creates the windows as the program's entry does, with the settings of the file and the
    // files the command line's arguments (after the program's name) give to play.
    void createWindows(const QStringList& arguments) {
        QList<QByteArray> bytes{"tunelet"};
        for (const QString& argument : arguments) {
            bytes << EncodePathBytes(argument);
        }
        std::vector<char*> argv;
        for (QByteArray& argument : bytes) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const ProgramArguments parsed(static_cast<int>(bytes.size()), argv.data());
        windows = std::make_unique<ProgramWindows>(engine, presenter ? *presenter : boxes,
                                                   ReadProgramSettings(settingsPath()),
                                                   parsed.commandLine().files);
    }

    // Creates the windows, shows the main one and lets its first paint be handled.
    void start(const QStringList& arguments = {}) {
        createWindows(arguments);
        window().show();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Moves the fake engine's clocks as if the music had played for the given ticks.
    void play(MusicTime ticks) { engine.advance(ticks); }

    // Makes the list and plays its first entry, as the editor's OK does with auto-play.
    void playList(const QStringList& paths) {
        session().replacePlaylist(paths, 0, PlayRule::Load);
        session().play();
    }

    PlayerSession& session() const { return windows->session(); }
    MainWindow& window() const { return windows->mainWindow(); }
    InfoWindow& info() const { return windows->infoWindow(); }
    PlaylistEditor& editor() const { return windows->playlistEditor(); }

    // The loads the engine read through a temporary copy's open descriptor.
    int copyLoads() const {
        return static_cast<int>(
            std::ranges::count_if(engine.log.calls, [](const std::string& call) {
                return call.starts_with("getObject /proc/self/fd/");
            }));
    }

    QTemporaryDir config;
    QTemporaryDir temp;
    QTemporaryDir media;
    FakeEngine engine;
    RecordingMessageBoxes boxes;
    // The boxes go here instead when set.
    MessageBoxPresenter* presenter = nullptr;
    std::unique_ptr<ProgramWindows> windows;
};

} // namespace tunelet::testing
