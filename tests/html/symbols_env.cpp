// The name tables are filled before any test runs, as the application does
// when it starts: the attribute names must be the first names interned.
#include <gtest/gtest.h>
#include "html/dom/tag.h"

namespace {
class symbols_environment : public ::testing::Environment {
public:
    void SetUp() override { html::init_symbols(true); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new symbols_environment);
} // namespace
