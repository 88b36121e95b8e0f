#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tool/debug.h"

using namespace tool;

namespace {
struct record {
    unsigned subsystem, severity;
    std::u16string text;
};
void collect(void* param, unsigned sub, unsigned sev, const char16_t* text, unsigned len) {
    static_cast<std::vector<record>*>(param)->push_back({sub, sev, std::u16string(text, len)});
}
} // namespace

TEST(debug_output, default_printer_splits_lines) {
    testing::internal::CaptureStdout();
    debug_print(0, 1, u"a\r\nb");
    debug_printf(0, 1, "x=%d\n", 5);
    debug_print(0, 1, u"");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\n\nb\nx=5\n");
}

TEST(debug_output, callback_and_silence) {
    std::vector<record> got;
    setup_debug_output(&got, collect);
    debug_printf(2, 2, "%s %d", "caf\xC3\xA9", 7);
    debug_print(3, 1, u"raw");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].subsystem, 2u);
    EXPECT_EQ(got[0].text, u"caf\u00E9 7");
    EXPECT_EQ(got[1].text, u"raw");

    setup_debug_output(nullptr, nullptr);
    testing::internal::CaptureStdout();
    debug_printf(0, 1, "nothing");
    debug_print(0, 1, u"nothing");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
