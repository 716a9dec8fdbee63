/*
 * Tests two helpers for desktop startup ids with tables of inputs and expected results: one reads
 * the time at the end of an id, the other builds the message that ends a launch. In both tables an
 * id that can't be used has a neutral result, 0 or an empty message.
 */
#include "widgets/WindowActivation.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

// The last "_TIME" counts, and digits alone must follow it up to the end. 4294967295 is the
// largest value of a quint32; one more does not fit and gives 0, like an id without a time.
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

// The id comes from another start: quotes and backslashes in it must not end the value early.
TEST(WindowActivation, TheEndOfALaunchQuotesItsIdOrIsNotSent) {
    // An empty expected message means that nothing is to be sent. The id with a NUL is given its
    // length of 3, because a plain literal would end at the NUL and test only "a".
    const struct {
        QByteArrayView id;
        QByteArrayView message;
    } cases[] = {
        {"gnome-shell/Tunelet/5417-2-vm_TIME9327249",
         R"(remove: ID="gnome-shell/Tunelet/5417-2-vm_TIME9327249")"},
        {R"(a "quoted" id\with space)", R"(remove: ID="a \"quoted\" id\\with space")"},
        {"", ""},
        {QByteArrayView("a\0b", 3), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartupRemoveMessage(c.id), c.message) << c.id.data();
    }
}

} // namespace
} // namespace tunelet
