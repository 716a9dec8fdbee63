#pragma once

// The settings file tunelet.ini: what each window reads at creation and what the close
// writes back. The windows apply and collect these values; this module only maps them to
// the file.

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tunelet {

struct MainWindowConfig {
    bool autoRepeat = true;
    bool autoPlay = false;
    bool showInfo = false;
    std::int32_t left = 0;
    std::int32_t top = 0;
    QString workDir;
    std::int32_t languageNumber = 1;

    friend bool operator==(const MainWindowConfig&, const MainWindowConfig&) = default;
};

struct PlaylistEditorConfig {
    std::int32_t left = 150;
    std::int32_t top = 0;
    QString openDir;
    QString saveDir;
    QString addDir;

    friend bool operator==(const PlaylistEditorConfig&, const PlaylistEditorConfig&) = default;
};

// The lyrics window's section. A Tunelet whose lyrics window was never shown leaves the file
// without it; no place means the window goes below the info window's.
struct LyricsWindowConfig {
    bool shown = false;
    std::optional<QPoint> place;

    friend bool operator==(const LyricsWindowConfig&, const LyricsWindowConfig&) = default;
};

// The sound section: what the engine is created with. A Tunelet that never changed them leaves
// the file without the section.
struct SoundConfig {
    std::int32_t volume = 0; // dB, within the engine's limits
    QByteArray soundFont;    // a path's bytes, as the file holds them; empty: the usual ones

    friend bool operator==(const SoundConfig&, const SoundConfig&) = default;
};

// A write of the settings file that failed; what() names the file and the reason.
class ConfigWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// tunelet.ini in $XDG_CONFIG_HOME, else in ~/.config.
QString SettingsFilePath();

// Missing file, section, key or an unreadable number: the defaults above. The main window's
// settings are read first at start-up, so that read also deletes what a crash during an
// earlier write left beside the file.
MainWindowConfig ReadMainConfig(const QString& iniPath);
PlaylistEditorConfig ReadPlaylistEditorConfig(const QString& iniPath);
// A volume outside the engine's limits is brought to the nearest one.
SoundConfig ReadSoundConfig(const QString& iniPath);
// A place only where both Left and Top are numbers.
LyricsWindowConfig ReadLyricsConfig(const QString& iniPath);

// Writes the sections key by key in the file's order, all in one replacement of the file: it
// holds every new value or, when the write fails (ConfigWriteError), none. A sound or lyrics
// key is written only when it differs from its default or the file already holds it.
void WriteConfig(const QString& iniPath, const MainWindowConfig& main,
                 const PlaylistEditorConfig& editor, const SoundConfig& sound = {},
                 const LyricsWindowConfig& lyrics = {});

struct CloseOutcome {
    bool end = true; // the program may end
    QString error;   // when not empty, to be shown once, for this close attempt
};

// What a close of the program does about the settings. Every close writes them; when that
// fails the error is shown and the program stays, so the user can mend the file and close
// again. A failure right after a failure ends the program without them and without a second
// box, so a file that can never be written can't keep the program open.
class SettingsOnClose {
public:
    CloseOutcome attempt(const std::function<void()>& save);

private:
    bool lastSaveFailed_ = false;
};

} // namespace tunelet
