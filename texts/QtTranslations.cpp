/*
 * Loads Qt's texts from its translations folder and installs them; the application doesn't own the
 * translator, whose destruction uninstalls it, so a caller that drops the result loses the texts.
 */
#include "texts/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tunelet {

std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& language) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator;
}

} // namespace tunelet
