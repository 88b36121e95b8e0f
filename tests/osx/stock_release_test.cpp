// The application's last release takes the stock style sheets and the
// per-tag styles with it; a later application brings the tag styles back.
#include <gtest/gtest.h>
#include "html/css/stock_styles.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"
#include "xgl/application.h"

namespace stock_release_test {

TEST(stock_release, final_release_drops_the_stock_document_and_tag_styles) {
    desktop::use(new desktop::headless());
    {
        tool::handle<xgl::application> app(new xgl::application());
        ASSERT_TRUE(html::application::stock_styles());
        ASSERT_TRUE(html::application::stock_styles_doc());
        ASSERT_TRUE(html::tag::intrinsic_style(html::tag::DIV, true));
    }
    EXPECT_FALSE(html::application::stock_styles_doc());
    EXPECT_FALSE(html::tag::intrinsic_style(html::tag::DIV, true)) << "the name tables were torn down";
    tool::handle<xgl::application> again(new xgl::application());
    EXPECT_TRUE(html::tag::intrinsic_style(html::tag::DIV, true));
}

} // namespace stock_release_test
