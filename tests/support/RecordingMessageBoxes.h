#pragma once

// Stands in for the message boxes while a test runs: records what would have been shown.

#include "support/MessageBoxes.h"

#include <QString>
#include <vector>

namespace tunelet::testing {

struct ShownBox {
    MessageBoxKind kind;
    QString caption;
    QString text;
};

class RecordingMessageBoxes final : public MessageBoxPresenter {
public:
    RecordingMessageBoxes() { SetMessageBoxPresenter(this); }
    ~RecordingMessageBoxes() override {
        SetMessageBoxPresenter(nullptr);
        ResetFatalError();
    }
    RecordingMessageBoxes(const RecordingMessageBoxes&) = delete;
    RecordingMessageBoxes& operator=(const RecordingMessageBoxes&) = delete;

    void present(MessageBoxKind kind, const QString& caption, const QString& text) override {
        shown.push_back({kind, caption, text});
    }

    std::vector<ShownBox> shown;
};

} // namespace tunelet::testing
