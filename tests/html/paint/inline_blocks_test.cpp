// Inline blocks inside laid-out text: which element lays them out, how a
// point finds what is inside them, and the flow's mark for relatively
// positioned content. A page in a headless window with the platform shaper.
#include <gtest/gtest.h>
#include <string>
#include "html/dom/document.h"
#include "html/layout/layout_data.h"
#include "osx/text_services.h"
#include "pixel_window.h"
#include "xgl/application.h"

namespace inline_blocks_test {

namespace {

using tool::handle;

struct inline_blocks : ::testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    handle<paint_test::pixel_window> w = new paint_test::pixel_window();
    inline_blocks() {
        osx::install_text_services();
        w->on_size({300, 120});
    }
    ~inline_blocks() override { w->stop(); }
    void load(const std::string& body) {
        w->load_markup("<html><head><style>body { margin: 0; font: 16px 'DejaVu Sans' }</style></head><body>" +
                       body + "</body></html>");
        w->snapshot(); // laid out and painted as a person would see it
    }
    html::element* by_id(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
};

// The flow of the paragraph lays out the inline block inside its span, and
// a point on the block's text finds the element inside the block.
TEST_F(inline_blocks, the_flow_lays_them_out_and_a_point_finds_their_content) {
    load("<p id=p>a <span id=s>b <b id=ib style='display:inline-block; padding:4px'><i id=in>inner</i></b></span>"
         " c</p>");
    html::element *p = by_id(u"p"), *ib = by_id(u"ib"), *in = by_id(u"in");
    ASSERT_TRUE(p && ib && in);
    EXPECT_EQ(ib->layout_parent(), p);
    EXPECT_EQ(p->children[0]->layout_parent(), p);
    const gool::recti box = in->border_box(*w, html::element::TO_VIEW);
    ASSERT_FALSE(box.is_empty());
    const gool::pointi origin = p->view_pos(*w);
    const gool::pointi at((box.s.x + box.e.x) / 2 - origin.x, (box.s.y + box.e.y) / 2 - origin.y);
    EXPECT_EQ(p->find_element(*w, at, html::FIND_PLAIN, true), in);
}

TEST_F(inline_blocks, relatively_positioned_inline_content_marks_its_flow) {
    load("<p id=plain>x <span style='display:inline-block'>y</span></p>"
         "<p id=moved>x <span style='display:inline-block; position:relative; top:2px'>y</span></p>");
    EXPECT_FALSE(by_id(u"plain")->flags & html::element::RELATIVE_CONTENT);
    EXPECT_TRUE(by_id(u"moved")->flags & html::element::RELATIVE_CONTENT);
}

// After a block sibling, inline content is wrapped in an anonymous paragraph
// below that sibling: the inline block's position in the document includes
// the paragraph's place, so a point taken from its box finds it.
TEST_F(inline_blocks, one_after_a_block_sibling_is_placed_below_it) {
    load("<div id=box><div style='height:20px; margin-bottom:4px'>title</div>"
         " <b id=ib style='display:inline-block; width:50px; height:30px'><i id=in>x</i></b> </div>");
    html::element *box = by_id(u"box"), *ib = by_id(u"ib"), *in = by_id(u"in");
    ASSERT_TRUE(box && ib && in);
    const gool::pointi at = ib->doc_pos(*w);
    EXPECT_GE(at.y, 24);
    EXPECT_EQ(in->doc_pos(*w).y, at.y);
    const gool::pointi mid = at + gool::pointi(25, 15) - box->view_pos(*w);
    EXPECT_EQ(box->find_element(*w, mid, html::FIND_PLAIN, false), ib);
}

} // namespace

// Inline blocks side by side in a line: a point on each finds that one, also
// in the view's own (inexact) search that a click takes, where an inline
// block claims any point it is asked about.
TEST_F(inline_blocks, a_point_finds_the_block_it_lies_on_among_its_neighbours) {
    load("<div id=bar><button id=b1>One</button><button id=b2>Two</button><button id=b3>Three</button></div>");
    for (const char16_t* id : {u"b1", u"b2", u"b3"}) {
        html::element* b = by_id(id);
        ASSERT_TRUE(b);
        const gool::recti box = b->border_box(*w, html::element::TO_VIEW);
        ASSERT_FALSE(box.is_empty());
        const gool::pointi mid((box.s.x + box.e.x) / 2, (box.s.y + box.e.y) / 2);
        html::element* hit = w->find_element(mid, html::FIND_PLAIN);
        while (hit && hit != b && hit->parent_element()) hit = hit->parent_element();
        EXPECT_EQ(hit, b) << tool::string(id).c_str();
    }
}

} // namespace inline_blocks_test
