#include "playback/EngineModuleLoader.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

// A test program has no engine module beside it: the failure must reach the fatal box's detail
// instead of crashing or hanging the start.
TEST(EngineModuleLoader, AMissingModuleGivesNoPerformanceAndSaysWhy) {
    const auto factory = LoadEngineModule({}, 0);
    EXPECT_EQ(factory->createPerformance(), nullptr);
    EXPECT_EQ(factory->createLoader(), nullptr);
    EXPECT_NE(factory->failureDetail().find("tunelet-engine.so"), std::string::npos)
        << factory->failureDetail();
}

} // namespace
} // namespace tunelet
