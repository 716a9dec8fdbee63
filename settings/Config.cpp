/*
 * Moves the player's settings between their structs and an INI file. Each Read function loads and
 * parses the file anew and falls back to the struct's default, or to an empty text, for what it
 * can't find. WriteConfig gathers the settings of all three sections and writes them in one call,
 * after looking at the present file to decide on the sound keys. SettingsOnClose wraps a save and
 * remembers a failure, so that a second attempt doesn't fail again.
 */
#include "settings/Config.h"

#include "engine/EngineApi.h"
#include "settings/Profile.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace tunelet {

namespace {

// "Left" and "Top" occur in two sections, so a key is identified only together with its section.
constexpr QByteArrayView kMainSection = "MainWindow";
constexpr QByteArrayView kEditorSection = "PLEditor";
constexpr QByteArrayView kSoundSection = "Sound";
constexpr auto kMinVolume = static_cast<std::int32_t>(kMinVolumeDecibels);
constexpr auto kMaxVolume = static_cast<std::int32_t>(kMaxVolumeDecibels);

// The fallback applies whenever readInteger yields no value.
std::int32_t ReadInteger(const ProfileText& text, QByteArrayView section, QByteArrayView key,
                         std::int32_t fallback) {
    return text.readInteger(section, key).value_or(fallback);
}

bool ReadBoolean(const ProfileText& text, QByteArrayView section, QByteArrayView key,
                 bool fallback) {
    // The default travels as 1 or 0, and any number other than 0 reads as true.
    return ReadInteger(text, section, key, fallback ? 1 : 0) != 0;
}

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
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (!QDir::isAbsolutePath(folder)) {
        // An unset or empty variable is not an absolute path either, so it ends up here as well.
        folder = QDir::homePath() + QStringLiteral("/.config");
    }
    return folder + QStringLiteral("/tunelet.ini");
}

// The defaults are the structs' own.
MainWindowConfig ReadMainConfig(const QString& iniPath) {
    // Comes before the file is read, and only here: the other two readers don't do it.
    RemoveReplacementLeftover(iniPath);
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    MainWindowConfig config;
    // `config` starts with the defaults, so each field serves as its own fallback before it is
    // overwritten.
    config.AutoRepeat = ReadBoolean(text, kMainSection, "AutoRepeat", config.AutoRepeat);
    config.AutoPlay = ReadBoolean(text, kMainSection, "AutoPlay", config.AutoPlay);
    config.ShowInfo = ReadBoolean(text, kMainSection, "ShowInfo", config.ShowInfo);
    config.Left = ReadInteger(text, kMainSection, "Left", config.Left);
    config.Top = ReadInteger(text, kMainSection, "Top", config.Top);
    config.WorkDir = ReadText(text, kMainSection, "WorkDir");
    config.LangNumber = ReadInteger(text, kMainSection, "LangNumber", config.LangNumber);
    return config;
}

PLEditorConfig ReadPLEditorConfig(const QString& iniPath) {
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    PLEditorConfig config;
    config.Left = ReadInteger(text, kEditorSection, "Left", config.Left);
    config.Top = ReadInteger(text, kEditorSection, "Top", config.Top);
    config.OpenDir = ReadText(text, kEditorSection, "OpenDir");
    config.SaveDir = ReadText(text, kEditorSection, "SaveDir");
    config.AddDir = ReadText(text, kEditorSection, "AddDir");
    return config;
}

SoundConfig ReadSoundConfig(const QString& iniPath) {
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    SoundConfig config;
    // The clamp comes after the lookup, so a number edited by hand beyond the limits is pulled to
    // the nearer one.
    config.Volume = std::clamp(ReadInteger(text, kSoundSection, "Volume", config.Volume),
                               kMinVolume, kMaxVolume);
    // Taken as the raw bytes, without the UTF-8 decoding ReadText does, so a file name that isn't
    // valid UTF-8 isn't altered. WriteConfig puts the same bytes back.
    config.SoundFont = text.readString(kSoundSection, "SoundFont", {});
    return config;
}

void WriteConfig(const QString& iniPath, const MainWindowConfig& main, const PLEditorConfig& editor,
                 const SoundConfig& sound) {
    std::vector<ProfileSetting> settings = {
        {kMainSection, "AutoRepeat", BooleanText(main.AutoRepeat)},
        {kMainSection, "AutoPlay", BooleanText(main.AutoPlay)},
        {kMainSection, "ShowInfo", BooleanText(main.ShowInfo)},
        {kMainSection, "Left", QByteArray::number(main.Left)},
        {kMainSection, "Top", QByteArray::number(main.Top)},
        {kMainSection, "WorkDir", main.WorkDir.toUtf8()},
        {kMainSection, "LangNumber", QByteArray::number(main.LangNumber)},
        {kEditorSection, "Left", QByteArray::number(editor.Left)},
        {kEditorSection, "Top", QByteArray::number(editor.Top)},
        {kEditorSection, "OpenDir", editor.OpenDir.toUtf8()},
        {kEditorSection, "SaveDir", editor.SaveDir.toUtf8()},
        {kEditorSection, "AddDir", editor.AddDir.toUtf8()},
    };
    // Read before the write, to learn which sound keys the file already holds.
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    const SoundConfig defaults;
    // A default volume is not added to a file that lacks the key. Where the key exists it must be
    // written even at the default, or the old value would come back at the next read. The same
    // holds for the SoundFont below.
    if (sound.Volume != defaults.Volume || HoldsKey(text, kSoundSection, "Volume")) {
        settings.push_back({kSoundSection, "Volume", QByteArray::number(sound.Volume)});
    }
    if (sound.SoundFont != defaults.SoundFont || HoldsKey(text, kSoundSection, "SoundFont")) {
        settings.push_back({kSoundSection, "SoundFont", sound.SoundFont});
    }
    WriteProfileStrings(iniPath, settings);
}

CloseOutcome SettingsOnClose::attempt(const std::function<void()>& save) {
    // After one failed save the next attempt reports success without calling `save`, so a file
    // that can't be written doesn't hold up closing for good. Nothing in this method clears the
    // flag again.
    if (lastSaveFailed_) {
        return {true, {}};
    }
    try {
        save();
    } catch (const ConfigWriteError& error) {
        // Set only for ConfigWriteError; any other exception passes through to the caller and
        // leaves the flag as it was.
        lastSaveFailed_ = true;
        return {false, QString::fromUtf8(error.what())};
    }
    return {true, {}};
}

} // namespace tunelet
