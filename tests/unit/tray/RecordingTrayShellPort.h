#pragma once

// A shell port that records every call instead of reaching the desktop.

#include "support/TrayIcon.h"

#include <vector>

namespace tunelet::testing {

struct TrayCall {
    TrayNotify action;
    TrayIconData data;
};

class RecordingTrayShellPort final : public TrayShellPort {
public:
    bool Notify(TrayNotify action, const TrayIconData& data) override {
        calls.push_back({action, data});
        return answer;
    }
    QPoint CursorPos() const override { return cursor; }

    std::vector<TrayCall> calls;
    bool answer = true;
    QPoint cursor{120, 90};
};

} // namespace tunelet::testing
