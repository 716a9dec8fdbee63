/*
 * Reads the main window, editor, sound and lyrics settings from one INI file into config structs
 * and writes them back as a list of section, key and value. Each reader parses the file afresh.
 * WriteConfig gathers the settings, leaves out some that would only add a default to the file,
 * and, when given the state at the start, gives way to edits made in the file since.
 * SettingsOnClose wraps a save and remembers whether the last one failed, so that a repeated
 * failure is reported once.
 */
#include "settings/Config.h"

#include "program/VolumeRange.h"
#include "settings/IniFile.h"

#include <QDir>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace tunelet {

namespace {

constexpr QByteArrayView kMainSection = "MainWindow";
constexpr QByteArrayView kEditorSection = "PLEditor";
constexpr QByteArrayView kSoundSection = "Sound";
constexpr QByteArrayView kLyricsSection = "Lyrics";
constexpr auto kMinVolume = static_cast<std::int32_t>(kMinVolumeDecibels);
constexpr auto kMaxVolume = static_cast<std::int32_t>(kMaxVolumeDecibels);

std::int32_t ReadInteger(const ProfileText& text, QByteArrayView section, QByteArrayView key,
                         std::int32_t fallback) {
    return text.readInteger(section, key).value_or(fallback);
}

bool ReadBoolean(const ProfileText& text, QByteArrayView section, QByteArrayView key,
                 bool fallback) {
    // Any nonzero number counts as true, so the fallback travels as 1 or 0.
    return ReadInteger(text, section, key, fallback ? 1 : 0) != 0;
}

// A missing key gives an empty text; unlike the number and flag readers, this one takes no
// fallback.
QString ReadText(const ProfileText& text, QByteArrayView section, QByteArrayView key) {
    return QString::fromUtf8(text.readString(section, key, {}));
}

// A value never holds a line break, so this default tells a missing key from any value.
bool HoldsKey(const ProfileText& text, QByteArrayView section, QByteArrayView key) {
    return text.readString(section, key, "\n") != "\n";
}

QByteArray BooleanText(bool value) {
    return value ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

} // namespace

QString SettingsFilePath() {
    // An unset variable gives an empty string, which isn't absolute either, so it also ends up at
    // .config in the home folder.
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (!QDir::isAbsolutePath(folder)) {
        folder = QDir::homePath() + QStringLiteral("/.config");
    }
    return folder + QStringLiteral("/tunelet.ini");
}

// The defaults are the structs' own.
MainWindowConfig ReadMainConfig(const QString& iniPath) {
    RemoveSettingsLeftovers(iniPath);
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    MainWindowConfig config;
    config.autoRepeat = ReadBoolean(text, kMainSection, "AutoRepeat", config.autoRepeat);
    config.autoPlay = ReadBoolean(text, kMainSection, "AutoPlay", config.autoPlay);
    config.showInfo = ReadBoolean(text, kMainSection, "ShowInfo", config.showInfo);
    config.left = ReadInteger(text, kMainSection, "Left", config.left);
    config.top = ReadInteger(text, kMainSection, "Top", config.top);
    config.workDir = ReadText(text, kMainSection, "WorkDir");
    config.languageNumber = ReadInteger(text, kMainSection, "LangNumber", config.languageNumber);
    return config;
}

PlaylistEditorConfig ReadPlaylistEditorConfig(const QString& iniPath) {
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    PlaylistEditorConfig config;
    config.left = ReadInteger(text, kEditorSection, "Left", config.left);
    config.top = ReadInteger(text, kEditorSection, "Top", config.top);
    config.openDir = ReadText(text, kEditorSection, "OpenDir");
    config.saveDir = ReadText(text, kEditorSection, "SaveDir");
    config.addDir = ReadText(text, kEditorSection, "AddDir");
    return config;
}

SoundConfig ReadSoundConfig(const QString& iniPath) {
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    SoundConfig config;
    // A hand-edited value is held to the range: -60 becomes -40 and 5 becomes 0.
    config.volume = std::clamp(ReadInteger(text, kSoundSection, "Volume", config.volume),
                               kMinVolume, kMaxVolume);
    // Kept as the file's raw bytes rather than decoded like the folders, so a font path that isn't
    // UTF-8 survives being read and saved again.
    config.soundFont = text.readString(kSoundSection, "SoundFont", {});
    return config;
}

LyricsWindowConfig ReadLyricsConfig(const QString& iniPath) {
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    LyricsWindowConfig config;
    config.shown = ReadBoolean(text, kLyricsSection, "Shown", config.shown);
    const std::optional<std::int32_t> left = text.readInteger(kLyricsSection, "Left");
    const std::optional<std::int32_t> top = text.readInteger(kLyricsSection, "Top");
    // One coordinate alone is no place; `place` then stays as the struct sets it.
    if (left && top) {
        config.place = QPoint(*left, *top);
    }
    return config;
}

namespace {

// WriteConfig uses this for the values to save and KeepTheUsersEdits for those at the start, so
// both sides are formatted alike and can be compared as bytes.
std::vector<ProfileSetting> MainAndEditorSettings(const MainWindowConfig& main,
                                                  const PlaylistEditorConfig& editor) {
    return {
        {kMainSection, "AutoRepeat", BooleanText(main.autoRepeat)},
        {kMainSection, "AutoPlay", BooleanText(main.autoPlay)},
        {kMainSection, "ShowInfo", BooleanText(main.showInfo)},
        {kMainSection, "Left", QByteArray::number(main.left)},
        {kMainSection, "Top", QByteArray::number(main.top)},
        {kMainSection, "WorkDir", main.workDir.toUtf8()},
        {kMainSection, "LangNumber", QByteArray::number(main.languageNumber)},
        {kEditorSection, "Left", QByteArray::number(editor.left)},
        {kEditorSection, "Top", QByteArray::number(editor.top)},
        {kEditorSection, "OpenDir", editor.openDir.toUtf8()},
        {kEditorSection, "SaveDir", editor.saveDir.toUtf8()},
        {kEditorSection, "AddDir", editor.addDir.toUtf8()},
    };
}

// WriteConfig picks these by index, Volume at 0 and SoundFont at 1, so the order must stay.
std::vector<ProfileSetting> SoundSettings(const SoundConfig& sound) {
    return {{kSoundSection, "Volume", QByteArray::number(sound.volume)},
            {kSoundSection, "SoundFont", sound.soundFont}};
}

// Shown first, then the place where there is one.
std::vector<ProfileSetting> LyricsSettings(const LyricsWindowConfig& lyrics) {
    // WriteConfig takes the front element as Shown and everything after it as the place, so
    // nothing may go ahead of it.
    std::vector<ProfileSetting> settings{{kLyricsSection, "Shown", BooleanText(lyrics.shown)}};
    if (lyrics.place) {
        settings.push_back({kLyricsSection, "Left", QByteArray::number(lyrics.place->x())});
        settings.push_back({kLyricsSection, "Top", QByteArray::number(lyrics.place->y())});
    }
    return settings;
}

// The value as the file holds it, a line break when it holds none.
QByteArray StoredValue(const ProfileText& text, const ProfileSetting& setting) {
    return text.readString(setting.section, setting.key, "\n");
}

// Leaves out each setting whose value the program still has from the start while the file's
// value has changed since: the user's edit made while it ran.
void KeepTheUsersEdits(std::vector<ProfileSetting>& settings, const ConfigAtStart& start,
                       const ProfileText& now) {
    // The list must cover every section WriteConfig saves; a setting not found in it is always
    // written, even over an edit in the file.
    std::vector<ProfileSetting> started = MainAndEditorSettings(start.main, start.editor);
    std::ranges::move(SoundSettings(start.sound), std::back_inserter(started));
    std::ranges::move(LyricsSettings(start.lyrics), std::back_inserter(started));
    const ProfileText before = ProfileText::fromBytes(start.fileBytes);
    std::erase_if(settings, [&](const ProfileSetting& setting) {
        const auto atStart = std::ranges::find_if(started, [&](const ProfileSetting& s) {
            return s.section == setting.section && s.key == setting.key;
        });
        // Say the program started with Volume -10 and the file now says -20. If the program still
        // has -10, the setting is dropped and -20 stays; if it was changed to -5 in the program,
        // -5 is written. A key removed from the file counts as an edit too, because StoredValue
        // gives a line break for it.
        return atStart != started.end() && atStart->value == setting.value &&
               StoredValue(before, setting) != StoredValue(now, setting);
    });
}

} // namespace

QByteArray ReadConfigFileBytes(const QString& iniPath) {
    return ReadProfileFile(iniPath);
}

void WriteConfig(const QString& iniPath, const MainWindowConfig& main,
                 const PlaylistEditorConfig& editor, const SoundConfig& sound,
                 const LyricsWindowConfig& lyrics, const ConfigAtStart* start) {
    std::vector<ProfileSetting> settings = MainAndEditorSettings(main, editor);
    // Read at the time of saving, so the key checks and the comparison with the start both see the
    // file as it is now.
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    const SoundConfig defaults;
    const std::vector<ProfileSetting> sounds = SoundSettings(sound);
    // A default volume is not added to a file without the key, but it must replace a stored one:
    // after going from -10 back to the default, skipping the write would bring -10 back at the
    // next start.
    if (sound.volume != defaults.volume || HoldsKey(text, kSoundSection, "Volume")) {
        settings.push_back(sounds[0]);
    }
    if (sound.soundFont != defaults.soundFont || HoldsKey(text, kSoundSection, "SoundFont")) {
        settings.push_back(sounds[1]);
    }
    const std::vector<ProfileSetting> lyricsSettings = LyricsSettings(lyrics);
    // A hidden window adds no Shown key, yet still turns a stored 1 into 0.
    if (lyrics.shown || HoldsKey(text, kLyricsSection, "Shown")) {
        settings.push_back(lyricsSettings.front());
    }
    // The place, if there is one, is written even when the window is hidden.
    settings.insert(settings.end(), lyricsSettings.begin() + 1, lyricsSettings.end());
    // Without a start state nothing is compared, and the gathered settings overwrite what the file
    // holds.
    if (start) {
        KeepTheUsersEdits(settings, *start, text);
    }
    WriteProfileStrings(iniPath, settings);
}

// The first failure gives false with the reason, and a second in a row gives true without a
// message. A save that succeeds clears the memory, so a later failure is reported again. Only
// ConfigWriteError is handled; any other exception passes through and leaves lastSaveFailed_ as it
// was.
CloseOutcome SettingsOnClose::attempt(const std::function<void()>& save) {
    try {
        save();
    } catch (const ConfigWriteError& error) {
        // The exchange records this failure and yields the previous outcome in one step; setting
        // the flag first would make every failure look like a repeated one.
        const bool failedBefore = std::exchange(lastSaveFailed_, true);
        if (failedBefore) {
            return {true, {}};
        }
        return {false, QString::fromUtf8(error.what())};
    }
    lastSaveFailed_ = false;
    return {true, {}};
}

} // namespace tunelet
