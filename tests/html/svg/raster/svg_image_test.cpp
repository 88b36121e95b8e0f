// SVG files as images: recognising the bytes, rasterising the document at
// the drawn size with the host element's colours, the bitmap cache and
// fragments.
#include <gtest/gtest.h>
#include <string>
#include "../../fake_view.h"
#include "../../../../bench/html/quiet_view.h"
#include "gool/bitmap.h"
#include "gool/image.h"
#include "html/css/style.h"
#include "html/dom/dom_builder.h"
#include "html/dom/document.h"
#include "html/svg/svg_document.h"
#include "html/layout/layout_data.h"
#include "html/svg/svg_image.h"
#include "xgl/application.h"

namespace svg_image_test {

namespace {

using tool::handle;

// A view on a display of twice the density.
struct scaled_view : html_test::fake_view {
    // At 1 the physical density equals pixels_per_inch(). A test may raise it at any time to
    // change the device ratio, while the logical density stays as it was.
    int scale = 1;
    gool::sizei physical_pixels_per_inch() const override { gool::sizei p = pixels_per_inch();
        return gool::sizei(p.x * scale, p.y * scale);
    }
};

// Provides a view and a host page with two paragraphs, the first without a fill and the second
// filled red, for which SVG images can be drawn. The order of the members matters: the application
// is made before the view and outlives it, and v is bound to what held already holds.
struct svg_images : ::testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    tool::handle<scaled_view> held = new scaled_view(); // behaviors hold the view
    scaled_view& v = *held;
    handle<html::document> host;
    svg_images() {
        // Done before any read(), so that image creation can recognise SVG bytes.
        html::install_svg_reader();
        host = html::load_html(&v, as_bytes("<html><body><p>host</p><p style='fill: red'>red</p></body></html>"),
                               "file:///page.htm");
        // Styles are resolved here because the tests draw for the paragraphs and need their fill.
        host->get_style(v);
        host->resolve_styles(v);
    }
    static tool::bytes as_bytes(const std::string& s) {
        // The length is passed along, so zero bytes inside the data, as in the UTF-16 files, do
        // not cut it short.
        return tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    }
    handle<gool::image> read(const std::string& bytes, const char* url) {
        return gool::image::create(as_bytes(bytes), tool::chars(url), host);
    }
    // Gives 0xDEADBEEF, which no test expects as a colour, when the image is null or not a bitmap.
    // The coordinates are not checked, so x and y have to lie inside the bitmap.
    static gool::argb pixel(gool::image* img, int x, int y) {
        auto* b = dynamic_cast<gool::bitmap*>(img);
        if (!b) return 0xDEADBEEF;
        gool::bitmap::bits bits = b->get_bits();
        return bits.pixels[y * bits.width + x];
    }
};

const char square[] = "<svg width='20' height='20' viewBox='0 0 20 20'><rect x='0' y='0' width='10' height='10' fill='red'/></svg>";

TEST_F(svg_images, rasterised_at_the_drawn_size) {
    handle<gool::image> img = read(square, "file:///sq.svg");
    ASSERT_TRUE(img);
    // The natural size comes from the width and height attributes.
    EXPECT_EQ(img->dim(), gool::sizei(20, 20));
    handle<gool::bitmap> bmp = img->get_bitmap(nullptr, gool::sizei(40, 40));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->dim(), gool::sizei(40, 40));
    // Drawn at 40 × 40 the 20-unit view box is doubled, so the red square of 10 units reaches up
    // to pixel 19 each way, and 21,21 stays transparent.
    EXPECT_EQ(pixel(bmp, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(bmp, 19, 19), 0xFFFF0000u);
    EXPECT_EQ(pixel(bmp, 21, 21), 0u);
}



const char bare[] = "<svg width='10' height='10'><rect width='10' height='10'/></svg>";

// The element painting draws for, for the length of a scope.
struct drawing_for {
    explicit drawing_for(html::element* el) { html::element::drawing_element = el; }
    // Resets to null instead of to the former element, so these scopes must not be nested.
    ~drawing_for() { html::element::drawing_element = nullptr; }
};

TEST_F(svg_images, the_host_elements_fill_tints_what_inherits_it) {
    handle<gool::image> img = read(bare, "file:///bare.svg");
    ASSERT_TRUE(img);
    // find_by_tag gives the first paragraph, the one without a fill; the red one is its next
    // sibling.
    html::element* plain = host->find_by_tag(html::tag::P, false, false);
    html::element* red = plain->next_sibling_element();
    ASSERT_TRUE(red && red->style);
    // No paint anywhere: the text colour, black when none is set.
    EXPECT_EQ(pixel(img->get_bitmap(nullptr, gool::sizei(10, 10)), 5, 5), 0xFF000000u);
    {
        drawing_for d(red);
        EXPECT_EQ(pixel(img->get_drawable(nullptr, gool::sizei(10, 10)), 5, 5), 0xFFFF0000u);
    }
    {
        drawing_for d(plain);
        EXPECT_EQ(pixel(img->get_drawable(nullptr, gool::sizei(10, 10)), 5, 5), 0xFF000000u);
    }
    auto* si = static_cast<html::svg_image*>(img.get());
    // Both were drawn at 10 × 10, so the element's style has to be part of what tells cache
    // entries apart.
    EXPECT_EQ(si->cached(), 2); // one per element style
}

TEST_F(svg_images, the_cache_keeps_eight_sizes_and_scales_by_the_device_ratio) {
    handle<gool::image> img = read(bare, "file:///bare.svg");
    auto* si = static_cast<html::svg_image*>(img.get());
    html::element* p = host->find_by_tag(html::tag::P, false, false);
    // One element is set for the whole test, so the entries differ by size alone.
    drawing_for d(p);
    handle<gool::image> first = img->get_drawable(nullptr, gool::sizei(1, 1));
    EXPECT_EQ(img->get_drawable(nullptr, gool::sizei(1, 1)), first); // a hit
    // Together with the 1 × 1 bitmap these make nine sizes, one more than the cache keeps.
    for (int n = 2; n <= 9; ++n) img->get_drawable(nullptr, gool::sizei(n, n));
    EXPECT_EQ(si->cached(), 8);
    // first is still held here, so its address cannot be reused and a different pointer proves a
    // new bitmap.
    EXPECT_NE(img->get_drawable(nullptr, gool::sizei(1, 1)), first); // the oldest went
    // A size with a zero side gives no drawable at all.
    EXPECT_EQ(img->get_drawable(nullptr, gool::sizei(0, 5)), nullptr);

    v.scale = 2;
    handle<gool::image> big = img->get_drawable(nullptr, gool::sizei(24, 24));
    ASSERT_TRUE(big);
    // The size asked for is in logical pixels: 24 at a ratio of 2 becomes a bitmap 48 pixels wide.
    EXPECT_EQ(big->dim(), gool::sizei(48, 48));
    si->drop_cache();
    EXPECT_EQ(si->cached(), 0);
}

TEST_F(svg_images, recognised_by_the_start_tag_or_a_late_one_in_an_svg_file) {
    // The comment takes 4 + 2 + 300 + 3 = 309 bytes, which puts the start tag past the first 256.
    // Its two leading bytes are not valid UTF-8, to see how the message shows them.
    std::string late = "<!--\xff\xfe" + std::string(300, '-') + "-->" + bare;
    // Drops what loading the host page may have reported, so that the count below is the reader's
    // own.
    v.messages.clear();
    EXPECT_TRUE(read(late, "file:///icon.svg"));
    ASSERT_EQ(v.messages.size(), 1u);
    const std::string& m = v.messages[0].text;
    EXPECT_EQ(m.find("svg file <file:///icon.svg> does not contain '<svg ' in first 256 bytes\nfile preambula(256):"), 0u);
    EXPECT_EQ(m.find("\xff"), std::string::npos); // escaped, not raw
    EXPECT_NE(m.find("\\xff"), std::string::npos) << m;

    // The same bytes under another extension are refused, as the longer search is made for .svg
    // names. That search has an end too: a tag 1107 bytes in is not found. Nor is the extension
    // enough without an svg tag.
    EXPECT_FALSE(read(late, "file:///icon.txt"));
    EXPECT_FALSE(read("<!--" + std::string(1100, '-') + "-->" + bare, "file:///icon.svg"));
    EXPECT_FALSE(read("<html><body>no</body></html>", "file:///icon.svg"));
}

TEST_F(svg_images, utf16_files_read_by_their_byte_order_mark) {
    for (bool big_endian : {false, true}) {
        std::string bytes = big_endian ? "\xfe\xff" : "\xff\xfe";
        // Each ASCII character becomes two bytes, the zero first for big endian. The braces build
        // a string from a list of characters, so the zero is kept as one of them.
        for (char c : std::string(square)) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
        handle<gool::image> img = read(bytes, "file:///sq16.svg");
        ASSERT_TRUE(img) << big_endian;
        EXPECT_EQ(img->dim(), gool::sizei(20, 20));
        EXPECT_EQ(pixel(img->get_bitmap(nullptr, gool::sizei(20, 20)), 2, 2), 0xFFFF0000u);
    }
}

TEST_F(svg_images, fragments_show_the_view_box_of_their_element) {
    const char doc[] = "<svg width='100' height='100' viewBox='0 0 100 100'>"
                       "<g id='a' viewBox='0 0 10 10'><rect width='10' height='10' fill='red'/></g>"
                       "<rect x='10' width='90' height='100' fill='blue'/></svg>";
    handle<gool::image> img = read(doc, "file:///sheet.svg");
    ASSERT_TRUE(img);
    handle<gool::image> a = img->get_fragment("a");
    EXPECT_EQ(a->dim(), gool::sizei(10, 10));
    // A fragment asked for a fragment returns itself, even for an id that the sheet does not have.
    EXPECT_EQ(a->get_fragment("b"), a);
    handle<gool::image> shown = a->get_drawable(nullptr, gool::sizei(20, 20));
    ASSERT_TRUE(shown);
    // The group's 10 units are doubled to fill 20 pixels. With the whole sheet squeezed into that
    // size, this pixel would show 95,95, which is blue.
    EXPECT_EQ(pixel(shown, 19, 19), 0xFFFF0000u); // only the square, stretched
    // An unknown id gives the whole picture instead of null.
    handle<gool::image> whole = img->get_fragment("missing");
    EXPECT_EQ(whole->dim(), gool::sizei(100, 100));
    EXPECT_EQ(pixel(whole->get_drawable(nullptr, gool::sizei(100, 100)), 50, 50), 0xFF0000FFu);
}

TEST_F(svg_images, without_a_document) {
    // An image without a document still reports a size, 10 × 10, but is not valid and has nothing
    // to draw.
    handle<html::svg_image> none = new html::svg_image(nullptr);
    EXPECT_FALSE(none->is_valid());
    EXPECT_EQ(none->dim(), gool::sizei(10, 10));
    EXPECT_EQ(none->get_drawable(nullptr, gool::sizei(10, 10)), nullptr);
    handle<gool::image> img = read(square, "file:///sq.svg");
    // Mirroring hands back the same image, not a copy.
    EXPECT_EQ(img->mapped_left_to_right(), img);
    EXPECT_EQ(img->mapped_top_to_right(), img);
}

} // namespace

namespace {

TEST_F(svg_images, an_svg_file_is_a_document_that_is_its_own_root) {
    handle<gool::image> img = read("<svg width='30' height='20'><rect width='5' height='5'/></svg>", "file:///d.svg");
    ASSERT_TRUE(img);
    html::svg_document* d = static_cast<html::svg_image*>(img.get())->document();
    EXPECT_EQ(d->class_name(), tool::chars("svg_document"));
    EXPECT_TRUE(d->is_svg_document());
    EXPECT_TRUE(d->is_svg_root());
    html::svg_root_data* r = nullptr;
    EXPECT_EQ(html::svg_root(d, &r), d);
    // Without a host element's paint the view's default style is the base.
    EXPECT_EQ(d->get_base_style(v), v.get_default_style());
    // The result tells whether the paint changed, so setting the same colours again gives false.
    EXPECT_TRUE(d->set_host_paint(v, gool::color_v::literal(255, 0, 0), gool::color_v()));
    EXPECT_FALSE(d->set_host_paint(v, gool::color_v::literal(255, 0, 0), gool::color_v()));
    EXPECT_NE(d->get_base_style(v), v.get_default_style());
    // Cleared before measuring, so the widths are worked out without a host's paint.
    d->clear_host_paint();
    // As wide as it says at every content width.
    d->kind->calc_intrinsic_widths(v, *d);
    EXPECT_EQ(d->layout->min_content_width, 30);
    EXPECT_EQ(d->layout->max_content_width, 30);
    EXPECT_EQ(d->layout->min_content_height, 20);
}

} // namespace

namespace {

TEST_F(svg_images, the_document_goes_with_its_last_image) {
    // A weak handle watches the document without keeping it alive.
    tool::weak_handle<html::element> gone;
    {
        handle<gool::image> img = read(square, "file:///sq.svg");
        ASSERT_TRUE(img);
        gone = static_cast<html::svg_image*>(img.get())->document();
        html::element::drawing_element = host->find_by_tag(html::tag::P, false, false);
        // Fills the cache for an element, so the test also shows that a cached bitmap does not
        // hold the document.
        img->get_drawable(nullptr, gool::sizei(8, 8));
        html::element::drawing_element = nullptr;
        // Confirms the handle was live inside the scope; without this the check after it would
        // prove nothing.
        EXPECT_TRUE(gone.ptr());
    }
    EXPECT_FALSE(gone.ptr());
}

} // namespace

namespace {

// Parsing queues each SVG document in the view's update queue and posts
// events for it: they hold the document until the view's passes run them.
TEST(svg_image_lifetime, dropped_images_documents_go_at_the_views_passes) {
    tool::handle<xgl::application> app = xgl::app_factory();
    html::install_svg_reader();
    tool::handle<html_bench::quiet_view> v = new html_bench::quiet_view();
    handle<html::document> host = new html::document(tool::string("file:///page.htm"));
    host->pview(v);
    const std::string sheet = "<svg width='30' height='20' viewBox='0 0 30 20'><style>rect { stroke: blue }</style>"
                              "<g id='a' viewBox='0 0 10 10'><rect width='5' height='5'/><text>hi</text></g>"
                              // parsing this part leaves an event posted to the view
                              "<switch><g><cittp width=rcle cx='4'/></g></switch></svg>";
    // An inner element is watched beside each document, so a part of the tree that is kept alive
    // on its own is noticed too.
    std::vector<tool::weak_handle<html::element>> docs, parts;
    // The image and its fragment go at the end of each round, so after the loop only what the view
    // has queued can still hold the documents.
    for (int n = 0; n < 40; ++n) {
        handle<gool::image> img = gool::image::create(svg_images::as_bytes(sheet), "file:///sheet.svg", host);
        ASSERT_TRUE(img);
        auto* svg = static_cast<html::svg_image*>(img.get());
        docs.emplace_back(svg->document());
        parts.emplace_back(svg->document()->find_by_id(tool::ustring("a").chars(), false, true));
        ASSERT_TRUE(parts.back().ptr());
        (void)svg->get_bitmap(nullptr, gool::sizei(16, 16));
        handle<gool::image> part = img->get_fragment("a");
        (void)part->get_drawable(nullptr, gool::sizei(8, 8));
    }
    // Two kinds of work hold the documents, so both passes are needed: this one is for the update
    // queue, on_idle() for the posted events.
    v->commit_update(false);
    v->on_idle();
    EXPECT_TRUE(v->get_update_queue()->is_empty());
    EXPECT_EQ(v->items_in_idle_queue(), 0u);
    for (size_t n = 0; n < docs.size(); ++n) {
        EXPECT_FALSE(docs[n].ptr()) << n;
        EXPECT_FALSE(parts[n].ptr()) << n;
    }
    // Unties the host from the view before both go out of scope.
    host->pview(nullptr);
}

} // namespace

} // namespace svg_image_test
