/*
 * Checks how an element laid out as an image gets its size, loads its source, reports its value
 * and paints a selection. The fixture puts one img in a document; a test usually sets attributes
 * or styles and calls setup(), which switches the layout kind and starts the load of a source
 * already there. Data stays pending, and a test plays its arrival by calling accept_image with the
 * registered reference. The outcome is read from the element's state bits, the view's lists of
 * fetched URLs and posted events, and the document's image registrations.
 */
#include <gtest/gtest.h>
#include "gool/bitmap.h"
#include "html/dom/tag.h"
#include "html/layout/block_image.h"
#include "html/layout/layout_setup.h"
#include "html/view/event.h"
#include "layout_fixture.h"
#include "../../gool/recording_surface.h"
#include "html/layout/text/selection_ctx.h"

namespace {

using namespace layout_test;
using html::block_image;
using html::element;
using html::tag;
using sizei = gool::geom::size_t<int>;

// Both bits are set while a source is being fetched; they are checked as a pair because a failed
// load clears just the busy one.
constexpr uint64_t LOADING = element::STATE_BUSY | element::STATE_INCOMPLETE;

struct image_block : fixture {
    eh img = make(tag::IMG);
    image_block() {
        // Relative sources resolve against this address, so "pic.png" is fetched from the dir
        // folder, beside index.htm.
        doc->url = "http://app/dir/index.htm";
        doc->style->display = 3;
        doc->append(img.get(), nullptr);
        // Holds the data back, so that a source is still loading when setup() returns and the
        // loading states can be seen.
        v.delay_data = true;
    }
    const block_image& k() { return block_image::instance(); }
    // Call setup() first: the result of image_data_of is dereferenced here.
    block_image::layout_data& data() { return *block_image::image_data_of(*img); }
    void setup() { html::layout_kind_switch(v, *img, html::LAYOUT_IMAGE); }
    tool::handle<gool::image> bitmap(int w, int h) { return new gool::bitmap(sizei(w, h), false); }
};

TEST_F(image_block, natural_size_follows_the_resolution_and_the_aspect_ratio) {
    // Twice 96 pixels per inch doubles the image's pixels on screen: 100 × 50 becomes 200 × 100.
    v.pixels_per_inch(sizei(192, 192));
    v.px_dip = false; // "px" are screen pixels here
    setup();
    ASSERT_EQ(img->kind, &k());
    EXPECT_EQ(block_image::natural_size(v, *img), sizei(32, 32)); // no image: 16 × 16
    k().calc_intrinsic_widths(v, *img);
    EXPECT_EQ(img->layout->max_content_width, html::UNDEFINED_INT); // untouched without one
    block_image::set_image(v, *img, bitmap(100, 50));
    EXPECT_EQ(block_image::natural_size(v, *img), sizei(200, 100));
    EXPECT_EQ(k().auto_width(v, *img), 200);
    // A declared height drives the automatic width through the 2:1 ratio: 50 high gives 100 wide.
    img->style->height = px(50);
    EXPECT_EQ(k().auto_width(v, *img), 100);
    // The automatic height follows the width just laid out, not the declared height of 50: 200
    // wide gives 100, and 50 wide gives 25.
    k().layout_width(v, *img, 200);
    EXPECT_EQ(k().auto_height(v, *img), 100);
    k().layout_width(v, *img, 50);
    EXPECT_EQ(k().auto_height(v, *img), 25);
    // The intrinsic sizes come from the natural 200 × 100 even though a height of 50 is still
    // declared.
    k().calc_intrinsic_widths(v, *img);
    EXPECT_EQ(img->layout->min_content_width, 0);
    EXPECT_EQ(img->layout->max_content_width, 200);
    EXPECT_EQ(img->layout->max_content_height, 100);
}

TEST_F(image_block, a_source_registers_once_and_loading_shows_in_the_states) {
    img->atts.set(html::ATTR_SRC, tool::wchars(u"pic.png"));
    setup();
    EXPECT_EQ(v.fetched, std::vector<std::string>{"http://app/dir/pic.png"});
    EXPECT_EQ(img->state & LOADING, LOADING);
    // The same source again: nothing new registered or fetched.
    k().on_attr_change(*img, html::ATTR_SRC, false);
    block_image::init(v, *img);
    EXPECT_EQ(doc->images.size(), 1);
    EXPECT_EQ(v.fetched.size(), 1u);

    // A reference of another URL is not this element's.
    tool::string other = "other.png";
    html::image_ref foreign = doc->register_image(other);
    // Counted here so that the checks below see just the events posted from now on.
    int posted = v.posted_events.size();
    img->accept_image(v, foreign);
    EXPECT_EQ(img->state & LOADING, LOADING);
    EXPECT_EQ(v.posted_events.size(), posted);

    // A failed load: still incomplete, no longer busy, "error" posted.
    img->accept_image(v, data().ref);
    // The reference came back without an image, which is what counts as the failure.
    EXPECT_EQ(img->state & LOADING, element::STATE_INCOMPLETE);
    ASSERT_EQ(v.posted_events.size(), posted + 1);
    EXPECT_EQ(v.posted_events.last()->event_code(), 31); // error
    EXPECT_EQ(v.posted_events.last()->target, img.get());
    // An image set later ends the loading, and wins over the source.
    tool::handle<gool::image> b = bitmap(4, 4);
    block_image::set_image(v, *img, b);
    EXPECT_EQ(img->state & LOADING, 0u);
    EXPECT_EQ(block_image::image_of(v, *img), b.get());
    // The reference still belongs to the element's source, yet it does not replace an image set
    // directly, and no second event goes out.
    img->accept_image(v, data().ref); // ignored now
    EXPECT_EQ(v.posted_events.size(), posted + 1);

    // Removing "src" empties the image and gives the registration back.
    img->state |= LOADING;
    // Both bits were put back by hand, as set_image had cleared them, so their absence afterwards
    // is the removal's doing.
    img->remove_attr(html::ATTR_SRC, &v);
    EXPECT_EQ(img->state & LOADING, 0u);
    EXPECT_EQ(block_image::image_of(v, *img), nullptr);
    EXPECT_EQ(doc->images.size(), 1); // the foreign one, still registered
}

TEST_F(image_block, an_icon_without_source_loads_its_type) {
    eh icon = make(tag::ICON);
    doc->append(icon.get(), nullptr);
    icon->atts.set(html::ATTR_TYPE, tool::wchars(u"folder"));
    html::layout_kind_switch(v, *icon, html::LAYOUT_IMAGE);
    EXPECT_EQ(block_image::image_data_of(*icon)->src, tool::string("icon:folder"));
}

TEST_F(image_block, only_a_size_that_depends_on_the_image_changes_the_layout) {
    setup();
    // With no size declared the image decides the box, so a new image means a new layout.
    EXPECT_EQ(block_image::change_kind(*img), html::CHANGE_DIMENSION);
    // With both sides fixed at 20 × 10, whatever the image, a repaint is enough.
    img->style->width = px(20);
    img->style->height = px(10);
    EXPECT_EQ(block_image::change_kind(*img), html::CHANGE_REDRAW);
    // min-content is measured from the image, so the fixed width no longer settles the size by
    // itself.
    img->style->min_width = keyword(tool::value::MIN_CONTENT);
    EXPECT_EQ(block_image::change_kind(*img), html::CHANGE_DIMENSION);
}

TEST_F(image_block, leaving_the_document_gives_the_registration_back) {
    img->atts.set(html::ATTR_SRC, tool::wchars(u"pic.png"));
    setup();
    EXPECT_EQ(doc->images.size(), 1);
    // This handle keeps the layout data alive past stray(), so the emptied source can still be
    // read from it.
    tool::handle<html::layout_data> held = img->layout;
    img->stray(&v);
    EXPECT_EQ(doc->images.size(), 0);
    EXPECT_TRUE(static_cast<block_image::layout_data*>(held.get())->src.is_empty());
}

} // namespace

namespace {

TEST_F(image_block, the_value_is_the_image) {
    setup();
    // Starts as a number, so an undefined result shows that the getter wrote to it even with no
    // image to give.
    tool::value out(1);
    EXPECT_TRUE(img->default_get_value(v, out, 0));
    EXPECT_TRUE(out.is_undefined());
    EXPECT_FALSE(img->default_set_value(v, tool::value(5), 0));
    EXPECT_EQ(block_image::image_of(v, *img), nullptr);

    // Bytes: an image under "temp:" and the MD5 digest, the same for the same bytes.
    tool::array<unsigned char> png;
    tool::handle<gool::image> b = bitmap(3, 2);
    ASSERT_GT(b->save(png, gool::image::PNG, 0), 0u);
    tool::value bytes = tool::value::make_bytes(png.items());
    ASSERT_TRUE(img->default_set_value(v, bytes, 0));
    tool::string first = block_image::image_of(v, *img)->url;
    EXPECT_TRUE(first.chars().starts_with(tool::chars("temp:")));
    // 32 is the length of an MD5 digest in hexadecimal digits.
    EXPECT_EQ(first.length(), 5u + 32u);
    ASSERT_TRUE(img->default_set_value(v, bytes, 0));
    EXPECT_EQ(block_image::image_of(v, *img)->url, first);
    ASSERT_TRUE(img->default_get_value(v, out, 0));
    EXPECT_EQ(out.get_resource(), block_image::image_of(v, *img));

    // A resource value holding an image is taken as it is: the element then shows that very
    // object.
    EXPECT_TRUE(img->default_set_value(v, tool::value(b.get()), 0));
    EXPECT_EQ(block_image::image_of(v, *img), b.get());
    EXPECT_FALSE(img->default_set_value(v, tool::value(doc.get()), 0)); // not an image
}

} // namespace

namespace {

// A range selection that covers every element.
struct covering_selection : html::selection_ctx {
    int get_selection_type(html::view&) override { return SEL_RANGE; }
    bool covers_element(html::view&, element*) override { return true; }
    gool::argb selection_back_color(html::view&) override { return 0xFF3366CC; }
};

TEST_F(image_block, a_selected_block_image_is_filled_with_the_selection_colour) {
    setup();
    // Layout is not run here, so the box gets its size by hand.
    img->layout->width = 20;
    img->layout->height = 10;
    static const struct {
        int display; // block, inline
        int type;
        size_t fills;
    } cases[] = {{3, html::selection_ctx::SEL_RANGE, 1}, {1, html::selection_ctx::SEL_RANGE, 0}};
    // The selection covers the element in both cases, so the display value alone makes the
    // difference between one fill and none.
    for (const auto& c : cases) {
        img->style->display = c.display;
        v.current_selection = new covering_selection();
        v.focus_element = img.get(); // the view shows a selection while it has a focus
        // A fresh surface for each case, so the fill count starts at zero.
        test::recording_surface g;
        EXPECT_TRUE(k().draw_foreground(v, g, *img, {5, 7})); // the element's own foreground is the content
        ASSERT_EQ(g.fills.size(), c.fills) << c.display;
        if (c.fills) {
            EXPECT_EQ(g.fills[0].color, 0xFF3366CCu);
            EXPECT_EQ(g.fills[0].area.s, gool::geom::point_t<int>(5, 7));
        }
    }
    v.current_selection = nullptr;
    test::recording_surface g;
    k().draw_foreground(v, g, *img, {0, 0});
    EXPECT_TRUE(g.fills.empty()); // no selection
}

TEST_F(image_block, setting_src_through_the_element_loads_it) {
    // The kind is set up while there is no src yet, so the load can come only from the attribute
    // change.
    setup();
    img->set_attr(html::ATTR_SRC, tool::wchars(u"a.png"), &v);
    EXPECT_EQ(v.fetched, std::vector<std::string>{"http://app/dir/a.png"});
    EXPECT_EQ(data().src, tool::string("a.png"));
    // A changed source is fetched anew and the old registration is released: two fetches, one
    // registration left.
    img->set_attr(html::ATTR_SRC, tool::wchars(u"b.png"), &v);
    EXPECT_EQ(v.fetched.size(), 2u);
    EXPECT_EQ(doc->images.size(), 1); // a.png given back
}

} // namespace
