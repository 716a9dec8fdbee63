#include "player/MainConfig.h"

#include "player/MainWindow.h"
#include "support/Config.h"
#include "support/LangUnit.h"
#include "windows/PlaylistEditor.h"

#include <QAction>

namespace tunelet {

void LoadMainConfig(TForm1& form) {
    const MainWindowConfig config = ReadMainConfig(SettingsFilePath());
    AutoRepeat = config.AutoRepeat;
    form.miARepeat->setChecked(AutoRepeat);
    AutoPlay = config.AutoPlay;
    form.miAPlay->setChecked(AutoPlay);
    form.miShow->setChecked(config.ShowInfo);
    form.move(config.Left, config.Top);
    form.SetOpenDialogFolder(config.WorkDir);
    LangNumber = config.LangNumber;
}

void SaveConfig() {
    const MainWindowConfig main{
        .AutoRepeat = AutoRepeat,
        .AutoPlay = AutoPlay,
        .ShowInfo = Form1->miShow->isChecked(),
        .Left = Form1->x(),
        .Top = Form1->y(),
        .WorkDir = Form1->OpenDialogFolder(),
        .LangNumber = LangNumber,
    };
    WriteConfig(SettingsFilePath(), main, PLEditor->CurrentConfig());
}

} // namespace tunelet
