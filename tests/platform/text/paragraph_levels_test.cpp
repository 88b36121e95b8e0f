// Embedding levels of a text of several paragraphs: each paragraph is
// resolved on its own, and plain left-to-right text takes no bidi pass.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/text/shaper.h"

namespace paragraph_levels_test {

namespace {

std::vector<int> levels_of(const std::u16string& text, bool rtl) {
    std::vector<uint8_t> out(text.size(), 99);
    EXPECT_TRUE(shaping::paragraph_levels(tool::wchars(text.data(), text.size()), rtl, out.data()));
    return std::vector<int>(out.begin(), out.end());
}

TEST(paragraph_levels, each_paragraph_keeps_its_own_levels) {
    const struct {
        std::u16string text;
        bool rtl;
        std::vector<int> want;
    } cases[] = {
        {u"ab\ncd", false, {0, 0, 0, 0, 0}},
        // Hebrew in the second paragraph only; the separators stay at the base.
        {u"ab\n\u05d0\u05d1\r\nc", false, {0, 0, 0, 1, 1, 0, 0, 0}},
        // A right-to-left base: Latin letters and digits rise to level 2.
        {u"\u05d0 a\u2029b1", true, {1, 1, 2, 1, 2, 2}},
        {u"", false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(levels_of(c.text, c.rtl), c.want);
}

} // namespace

} // namespace paragraph_levels_test
