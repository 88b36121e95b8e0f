/*
 * Checks the debug output functions with two kinds of receiver: the default printer, seen through
 * captured standard streams, and collect, which stores each message in a vector. The receiver is
 * shared by the whole process, so tests that replace it put the default printer back at the end.
 */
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
// The text comes as a pointer and a length, and is copied into the record so it outlives the call.
// param is the vector given to setup_debug_output.
void collect(void* param, unsigned sub, unsigned sev, const char16_t* text, unsigned len) {
    static_cast<std::vector<record>*>(param)->push_back({sub, sev, std::u16string(text, len)});
}
} // namespace

// Information to standard output; warnings and errors to standard error.
TEST(debug_output, default_printer_splits_lines_by_severity) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    debug_print(3, 0, u"a\r\nb");
    debug_printf(0, 1, "x=%d\n", 5);
    debug_print(0, 1, u"");
    debug_print(3, 2, u"failed");
    debug_print(3, 0, u"c");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "x=5\nfailed\n");
    // CR and LF each end a line, hence the empty one after a. Text without a final break gets one,
    // x=5 gets no second, and empty text prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\n\nb\nc\n");
}

TEST(debug_output, callback_and_silence) {
    std::vector<record> got;
    setup_debug_output(&got, collect);
    debug_printf(2, 2, "%s %d", "caf\xC3\xA9", 7);
    debug_print(3, 1, u"raw");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].subsystem, 2u);
    // The narrow format is read as UTF-8 and reaches the callback as UTF-16.
    EXPECT_EQ(got[0].text, u"caf\u00E9 7");
    EXPECT_EQ(got[1].text, u"raw");

    // With no callback, both functions drop their text.
    setup_debug_output(nullptr, nullptr);
    testing::internal::CaptureStdout();
    debug_printf(0, 1, "nothing");
    debug_print(0, 1, u"nothing");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    setup_debug_output(nullptr, default_debug_printer);
}

TEST(debug_output, formats_with_the_system_printf) {
    std::vector<record> got;
    setup_debug_output(&got, collect);
    std::string long_text(5000, 'y');
    debug_printf(0, 1, "%.0f %s", 2.5, long_text.c_str()); // the C library would print 2
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text.size(), 5002u);
    EXPECT_EQ(got[0].text.substr(0, 3), u"3 y");
    setup_debug_output(nullptr, default_debug_printer);
}

TEST(debug_output, dprintf_is_bounded) {
    std::string long_text(5000, 'z');
    testing::internal::CaptureStderr();
    _dprintf("%s|", long_text.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    // The output stops at 2047 characters, so the closing bar is lost too.
    EXPECT_EQ(out, std::string(2047, 'z'));
}
