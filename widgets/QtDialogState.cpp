#include "widgets/QtDialogState.h"

#include <QSettings>

namespace tunelet {

void KeepQtsOwnSettingsInMemory() {
    // A device, not a folder: nothing can be created beneath it, whoever runs the program.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

} // namespace tunelet
