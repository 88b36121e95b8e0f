// The scripts of these tests run with the runtime features the shell sets
// (files, sockets, system): local documents keep them, network ones get none.
// Tests of fewer features set their own and put this back.
#include <gtest/gtest.h>

extern int runtime_features; // tool/environment.h

namespace {
class features_environment : public ::testing::Environment {
public:
    void SetUp() override { runtime_features = 15; }
};
const auto* const features_env = ::testing::AddGlobalTestEnvironment(new features_environment);
} // namespace
