/*
 * Finds the settings file and maps the two windows' settings to and from it. A read parses the
 * file and replaces a struct's default only where a value is found; a write gathers both structs
 * into one ordered list and hands it over in a single call. SettingsOnClose wraps the save so that
 * a failure is reported once and doesn't hold up the next close.
 */
#include "support/Config.h"

#include "support/Profile.h"

#include <QDir>

namespace tunelet {

namespace {

constexpr QByteArrayView kMainSection = "MainWindow";
constexpr QByteArrayView kEditorSection = "PLEditor";

std::int32_t ReadInteger(const ProfileText& text, QByteArrayView section, QByteArrayView key,
                         std::int32_t fallback) {
    return text.readInteger(section, key).value_or(fallback);
}

bool ReadBoolean(const ProfileText& text, QByteArrayView section, QByteArrayView key,
                 bool fallback) {
    // The default travels as 1 or 0, and whatever number is stored counts as true unless it is 0,
    // so 2 and -1 also read as true.
    return ReadInteger(text, section, key, fallback ? 1 : 0) != 0;
}

QString ReadText(const ProfileText& text, QByteArrayView section, QByteArrayView key) {
    // Decodes UTF-8 to match the toUtf8 calls in WriteConfig; both sides have to change together.
    return QString::fromUtf8(text.readString(section, key, {}));
}

QByteArray BooleanText(bool value) {
    return value ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

} // namespace

QString SettingsFilePath() {
    // An unset variable gives an empty string, which isn't an absolute path either, so the one
    // test below covers both cases.
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (!QDir::isAbsolutePath(folder)) {
        folder = QDir::homePath() + QStringLiteral("/.config");
    }
    return folder + QStringLiteral("/tunelet.ini");
}

// The defaults are the structs' own.
MainWindowConfig ReadMainConfig(const QString& iniPath) {
    // Has to come before the read. ReadPLEditorConfig doesn't repeat it.
    RemoveReplacementLeftover(iniPath);
    const ProfileText text = ProfileText::fromBytes(ReadProfileFile(iniPath));
    MainWindowConfig config;
    // The fresh struct supplies each fallback: without its key AutoRepeat stays true and
    // LangNumber stays 1.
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

void WriteConfig(const QString& iniPath, const MainWindowConfig& main,
                 const PLEditorConfig& editor) {
    // Section and key names must match those in the two readers; a key renamed only here would be
    // read back as its default. Left and Top occur in both sections, so only the section tells
    // them apart.
    const ProfileSetting settings[] = {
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
    WriteProfileStrings(iniPath, settings);
}

CloseOutcome SettingsOnClose::attempt(const std::function<void()>& save) {
    // After one failure the save isn't tried again: the first attempt returns false with the
    // message, the second returns true without calling save. Only ConfigWriteError is handled;
    // other exceptions pass to the caller.
    if (lastSaveFailed_) {
        return {true, {}};
    }
    try {
        save();
    } catch (const ConfigWriteError& error) {
        lastSaveFailed_ = true;
        return {false, QString::fromUtf8(error.what())};
    }
    return {true, {}};
}

} // namespace tunelet
