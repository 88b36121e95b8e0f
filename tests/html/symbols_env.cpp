// The name tables are filled before any test runs, as the application does
// when it starts: the attribute names must be the first names interned.
// Every test starts with the tags' default styles too: the release of an
// application clears them (its successor fills them again), so a test that
// released one would leave the next test, which may make none, without them.
#include <gtest/gtest.h>
#include "html/dom/tag.h"

namespace symbols_env {
class symbols_environment : public ::testing::Environment {
public:
    void SetUp() override { html::init_symbols(true); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new symbols_environment);

class symbols_refill : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { html::init_symbols(true); }
};
const bool refill_listened = (::testing::UnitTest::GetInstance()->listeners().Append(new symbols_refill), true);
} // namespace symbols_env
