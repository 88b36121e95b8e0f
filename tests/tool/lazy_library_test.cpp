#include <gtest/gtest.h>
#include <dlfcn.h>
#include "tool/lazy_library.h"

namespace lazy_library_test {

// A library bound on first use that turns out to be missing stops the
// process with a message naming the library and the call, rather than
// calling through a null address.
TEST(lazy_library, a_missing_library_or_function_is_named_before_the_process_stops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tool::lazy_library missing("libostrel-not-installed.so.9");
    EXPECT_DEATH(missing.function("not_installed_open"), "libostrel-not-installed.so.9: not_installed_open");
    tool::lazy_library math("libm.so.6");
    EXPECT_DEATH(math.function("no_such_function_in_libm"), "libm.so.6: no_such_function_in_libm");
    // A present function is the library's own.
    EXPECT_EQ(math.function("cbrt"), dlsym(RTLD_DEFAULT, "cbrt"));
}

} // namespace lazy_library_test
