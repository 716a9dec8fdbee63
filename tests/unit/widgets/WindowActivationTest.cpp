#include "widgets/WindowActivation.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

TEST(WindowActivation, TheStartupIdsTimeIsTheUsersMomentOrNone) {
    const struct {
        QByteArrayView id;
        quint32 time;
    } cases[] = {
        {"gnome-shell/tunelet/2345-0-host_TIME98765", 98765},
        {"kde/x_TIME1_TIME4294967295", 4294967295U},
        {"wayland-token-without-a-time", 0},
        {"x_TIME", 0},
        {"x_TIME12ab", 0},
        {"x_TIME4294967296", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartupIdTime(c.id), c.time) << c.id.data();
    }
}

} // namespace
} // namespace tunelet
