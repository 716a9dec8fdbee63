#pragma once

// Qt's own texts (the file dialogs, the overwrite question) in the desktop's language, as the
// platform's own dialogs follow the system language whatever the program's language is.

#include <QLocale>
#include <QTranslator>
#include <memory>

namespace tunelet {

// Installed for as long as the result lives; empty where Qt has no texts for the language.
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& language);

} // namespace tunelet
