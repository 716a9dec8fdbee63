#pragma once

// Stands in for the message boxes while a test runs: records what would have been shown, as it
// is asked for, and closes each box at once.

#include "texts/MessageBoxes.h"

#include <QString>
#include <functional>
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
                 const QString& detail, std::function<void()> closed) override {
        shown.push_back({kind, caption, text, detail});
        tellShowing(true);
        if (whileShown) {
            whileShown(shown.back());
        }
        tellShowing(false);
        if (closed) {
            closed();
        }
    }

    std::vector<ShownBox> shown;
    // Runs as a box is asked for, before it closes.
    std::function<void(const ShownBox&)> whileShown;
};

} // namespace tunelet::testing
