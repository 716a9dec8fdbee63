/*
 * Checks the result of installing Qt's own translations through the label of a file dialog's
 * accept button, once for Russian and once for English, where nothing is installed.
 */
#include "texts/QtTranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

QString AcceptText(QFileDialog& dialog) {
    // Has to come before the lookup: a native dialog has no Qt child widgets, so the button box
    // would not be found and the next line would use a null pointer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons->buttons().value(0)->text();
}

TEST(QtTranslations, QtsOwnDialogsSpeakTheDesktopsLanguage) {
    const auto russian = InstallQtTranslations(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_NE(russian, nullptr) << "Qt's Russian texts (Debian: qt6-translations-l10n)";
    QFileDialog dialog;
    EXPECT_EQ(AcceptText(dialog).remove(QLatin1Char('&')), QStringLiteral("Открыть"));
}

TEST(QtTranslations, WithoutThemQtSpeaksEnglish) {
    EXPECT_EQ(InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)), nullptr);
    QFileDialog dialog;
    EXPECT_EQ(AcceptText(dialog).remove(QLatin1Char('&')), QStringLiteral("Open"));
}

} // namespace
} // namespace tunelet
