// The scripts of these tests run with what the shell and the host library
// give every document: the runtime features the shell sets (files, sockets,
// system: local documents keep them, network ones get none; tests of fewer
// features set their own and put this back), and a host table that makes
// atoms, as the real one does, so that assets' passports name their members.
#include <gtest/gtest.h>
#include "engine/xdomjs/runtime/hruntime.h"
#include "html/view/view.h"
#include "sdk/ostrel.h"
#include "tool/environment.h"

namespace {

const OSTREL_API* atom_api() {
    static const OSTREL_API table = [] {
        OSTREL_API t{};
        t.OstrelAtomValue_api = [](const char* name) -> UINT64 {
            return name ? qjs::hruntime::current().symbol_of(tool::chars(name)) : 0;
        };
        return t;
    }();
    return &table;
}

class host_environment : public ::testing::Environment {
public:
    void SetUp() override {
        runtime_features = 15;
        html::view::plugin_api = atom_api();
    }
};
const auto* const host_env = ::testing::AddGlobalTestEnvironment(new host_environment);

} // namespace
