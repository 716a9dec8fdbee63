#pragma once

// Stands in for the message boxes while a test runs: records what would have been shown.

#include "core/MessageBoxes.h"

#include <QString>
#include <vector>

namespace tunelet::testing {

struct ShownBox {
    MessageBoxKind kind;
    QString caption;
    QString text;
    QString detail;
};

class RecordingMessageBoxes final : public MessageBoxPresenter {
public:
    void present(MessageBoxKind kind, const QString& caption, const QString& text,
                 const QString& detail) override {
        shown.push_back({kind, caption, text, detail});
    }

    std::vector<ShownBox> shown;
};

} // namespace tunelet::testing
