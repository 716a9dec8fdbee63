#pragma once

// A track file the fake engine reads from disk: "fake:<length>".

#include "engine/EngineApi.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tunelet::testing {

inline QString WriteFakeTrack(const QTemporaryDir& folder, const QString& name,
                              MusicTime length = 7680) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("fake:" + QByteArray::number(length));
    return path;
}

} // namespace tunelet::testing
