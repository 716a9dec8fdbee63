#pragma once

// The settings file tunelet.ini: what each window reads at creation and what the close
// writes back. The windows apply and collect these values; this module only maps them to
// the file.

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace tunelet {

struct MainWindowConfig {
    bool AutoRepeat = true;
    bool AutoPlay = false;
    bool ShowInfo = false;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    QString WorkDir;
    std::int32_t LangNumber = 1;

    friend bool operator==(const MainWindowConfig&, const MainWindowConfig&) = default;
};

struct PLEditorConfig {
    std::int32_t Left = 150;
    std::int32_t Top = 0;
    QString OpenDir;
    QString SaveDir;
    QString AddDir;

    friend bool operator==(const PLEditorConfig&, const PLEditorConfig&) = default;
};

// A write of the settings file that failed; what() names the file and the reason.
class ConfigWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// tunelet.ini in $XDG_CONFIG_HOME, else in ~/.config.
QString SettingsFilePath();

// Missing file, section, key or an unreadable number: the defaults above.
MainWindowConfig ReadMainConfig(const QString& iniPath);
PLEditorConfig ReadPLEditorConfig(const QString& iniPath);

// Writes both sections key by key in the file's order; each write replaces the file
// atomically. Throws ConfigWriteError at the first write that fails, so later keys keep
// their old values.
void WriteConfig(const QString& iniPath, const MainWindowConfig& main,
                 const PLEditorConfig& editor);

} // namespace tunelet
