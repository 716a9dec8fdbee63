#pragma once

// The realignment done as the exchanges themselves, quadratic; what the fast one must match.

#include "texts/ShortName.h"

#include <QStringList>

namespace tunelet::testing {

inline void RealignByExchanges(const QStringList& sortedLines, QStringList& fullNames) {
    const qsizetype count = sortedLines.size();
    for (qsizetype i = 0; i < count; ++i) {
        for (qsizetype j = i; j < count; ++j) {
            if (ShortName(fullNames[j]) == sortedLines[i]) {
                fullNames.swapItemsAt(i, j);
            }
        }
    }
}

} // namespace tunelet::testing
