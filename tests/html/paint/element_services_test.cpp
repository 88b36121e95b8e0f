/*
 * Checks what an element does for painting and measuring when nothing around it has been laid out
 * by a real page. A shared fixture builds one element by hand, with its own style, layout data and
 * a layout class that counts calls, and locks it against automatic layout. Each test then sets
 * style, state or layout fields directly, calls one service of the element and reads back the
 * result, the changed fields or what a recording stub received. Tests that make several calls keep
 * the state left by earlier ones, so the order of their steps matters.
 */
#include <gtest/gtest.h>
#include <vector>
#include "gool/bitmap.h"
#include "gool/image.h"
#include "html/dom/image_ref.h"
#include "html/layout/layout_data.h"
#include "html/dom/caret_metrics.h"
#include "html/layout/text/selection_ctx.h"
#include "paint_fixture.h"

namespace element_services_test {

using html::element;

namespace {

struct counting_kind : html::layout_class {
    // The comma expression counts the call and then yields 0 as the width. The method is const,
    // hence the mutable counter.
    int layout_width(html::view&, element&, int) const override { return ++layouts, 0; }
    mutable int layouts = 0;
};

class test_image : public gool::image {
public:
    gool::sizei dim() const override { return {4, 2}; }
    tool::handle<gool::image> mapped_left_to_right() override { return mirrored; }
    tool::handle<gool::image> mapped_top_to_right() override { return transposed; }
    tool::handle<gool::image> mirrored, transposed; // null: no variant
};

// kind is declared before e, so it is destroyed after e's handle is released; the element is given
// only its address.
struct element_services : ::testing::Test {
    html_test::fake_view v;
    counting_kind kind;
    tool::handle<element> e = new element(0);

    element_services() {
        e->style = html::style::create();
        e->style->display = 3;
        e->kind = &kind;
        e->flags |= element::LAYOUT_LOCKED; // laid out by hand: check_layout leaves it
        e->layout = new html::layout_data();
        measured();
    }
    // Zero in all four counts as measured. A test calls this again after commit_measure has put
    // UNDEFINED_INT back, to return to the settled state.
    void measured() {
        html::layout_data& d = *e->layout;
        d.min_content_width = d.max_content_width = d.min_content_height = d.max_content_height = 0;
    }
};

TEST_F(element_services, commit_measure_of_an_empty_element) {
    // Not visible: settled as it is, nothing dropped.
    e->style->visibility = 1;
    EXPECT_TRUE(e->commit_measure(v));
    EXPECT_EQ(e->layout->min_content_width, 0);
    EXPECT_EQ(kind.layouts, 0);

    // Shown in a popup, it is measured again even without display.
    e->style->display = 0;
    e->state |= element::STATE_POPUP;
    EXPECT_TRUE(e->commit_measure(v));
    // The zero set by the fixture has been dropped and the layout class asked exactly once, which
    // together show a fresh measure.
    EXPECT_EQ(e->layout->min_content_width, html::UNDEFINED_INT);
    EXPECT_EQ(kind.layouts, 1);

    // Sized and valid: nothing to do.
    e->state &= ~element::STATE_POPUP;
    e->layout->width = e->layout->height = 10;
    measured();
    // Visibility is still 1 and display still 0 from the steps above; with a size and settled
    // measures the answer is false all the same.
    EXPECT_FALSE(e->commit_measure(v));
    e->painters |= element::CONTENT_SUPPRESSED;
    EXPECT_TRUE(e->commit_measure(v));
}

// An element selected as a whole shows a square of its font size at its
// left edge, through the selection's caret drawing; other selections do not.
TEST_F(element_services, a_selected_element_shows_its_marker) {
    struct recording_selection : html::selection_ctx {
        int type = SEL_ELEMENT;
        std::vector<html::recti> drawn;
        int get_selection_type(html::view&) override { return type; }
        // Keeps the box instead of painting it and never touches the graphics, which is null in
        // both calls below.
        void draw_caret(html::view&, gool::graphics*, const html::caret_metrics& m) override { drawn.push_back(m.box); }
    };
    tool::handle<recording_selection> sel(new recording_selection());
    // Lengths are held in thousandths, so 10000 with PX is a font size of 10 pixels.
    e->style->font_size = html::size_v(10000, html::size_v::PX);
    e->layout->width = 50, e->layout->height = 20;
    sel->caret = html::bookmark(e.get(), 0, false);
    e->draw_selection(v, nullptr, {5, 7}, sel.get());
    sel->type = html::selection_ctx::SEL_RANGE;
    e->draw_selection(v, nullptr, {5, 7}, sel.get());
    // Origin (5, 7) plus the font size of 10 gives (15, 17); the layout size of 50 by 20 plays no
    // part. A single entry also proves that the SEL_RANGE call drew nothing.
    EXPECT_EQ(sel->drawn, (std::vector<html::recti>{html::recti(5, 7, 15, 17)}));
}

TEST_F(element_services, mapping_picks_the_mirrored_or_transposed_image) {
    tool::handle<test_image> img = new test_image();
    img->mirrored = new test_image();
    html::image_ref ref;
    ref.rec = new html::image_rec();
    ref.rec->image = img.get();
    // Background and foreground share one image record, so any difference between the two results
    // comes from the mapping word alone.
    e->style->background.image = ref;
    e->style->foreground.image = ref;

    static const struct {
        // The background's choice starts at bit 12 and the foreground's at bit 18 of the same
        // word, so each row can change one and show that the other stays put.
        uint32_t word;
        int back, fore; // 0 the image, 1 the mirrored one
    } cases[] = {
        {0, 0, 0},
        {3u << 12, 1, 0},  // background left-to-right
        {3u << 18, 0, 1},  // foreground left-to-right
        {4u << 12, 0, 0},  // top-to-right without such a variant: the image
        {1u << 12, 0, 0},  // inherit: the image
    };
    for (const auto& c : cases) {
        e->style->mapping.word = c.word;
        EXPECT_EQ(e->get_back_image(v).get(), c.back ? img->mirrored.get() : img.get()) << c.word;
        EXPECT_EQ(e->get_fore_image(v).get(), c.fore ? img->mirrored.get() : img.get()) << c.word;
    }
    img->transposed = new test_image();
    // The same word gave the plain image in the table above, while the transposed variant was
    // still null.
    e->style->mapping.word = 4u << 12;
    EXPECT_EQ(e->get_back_image(v).get(), img->transposed.get());
}

TEST_F(element_services, invalidating_the_surface_drops_the_cached_layer_once) {
    e->layout->surface.keep(*e, tool::handle<gool::image>(new gool::bitmap(gool::sizei(1, 1), true)), {});
    // Starts false, so a true value afterwards can only have been set by the call.
    bool done = false;
    e->invalidate_surface(v, gool::recti(0, 0, 1, 1), done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(e->layout->surface.image() == nullptr);
}

} // namespace

} // namespace element_services_test
