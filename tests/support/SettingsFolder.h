#pragma once

// A private folder for a test's settings file and whatever writing it leaves beside it.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tunelet::testing {

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name = QStringLiteral("tunelet.ini")) const {
        return dir_.filePath(name);
    }
    // Everything in the folder, hidden files, links that lead nowhere and sockets included.
    QStringList folderEntries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir_;
};

} // namespace tunelet::testing
