/*
 * Checks how parsed CSS values turn into background, foreground, list-style and cursor settings.
 * The plain tests hand slices of values straight to the readers, which take values off the front,
 * so what is left in the slice is part of the result. The fixture tests go through an element
 * context and a style, and compare the log of load requests kept by the document. Style, cursor
 * and log carry over between the calls inside one test, so the order of those calls matters.
 */
#include <gtest/gtest.h>
#include <string>
#include "gool/cursor.h"
#include "html/css/element_context.h"
#include "html/css/gradient.h"
#include "html/css/image_doc.h"
#include "html/css/image_layers.h"
#include "html/css/keyword_tables.h"
#include "html/css/value_dump.h"

namespace image_layers_test {

using html_test::declared;
using V = tool::value;

namespace {

std::string text_of(const html::size_v& s) {
    // An unset size prints as "-" so that it cannot be confused with "auto", which is a value.
    if (s.is_undefined()) return "-";
    // The number is held in thousandths, so a plain 10 is stored as 10000 and prints as "10dip".
    // The integer division drops any fraction.
    if (s.units() == html::size_v::DIP) return std::to_string(s.number() / 1000) + "dip";
    return tool::string(s.to_string()).c_str();
}

// Prints the four edges in the order left, top, right, bottom, which the expected strings follow.
std::string edges_of(const html::rect_style::image_def& d) {
    return text_of(d.left) + " " + text_of(d.top) + " " + text_of(d.right) + " " + text_of(d.bottom);
}

// Members are initialised in the order they are declared, and ctx takes its pointer from doc, so
// doc has to stay above ctx. Googletest builds a new fixture for each test, which gives each one a
// new document and style.
struct image_fixture : ::testing::Test {
    tool::handle<html_test::image_doc> doc = new html_test::image_doc();
    html::element_context ctx{nullptr, doc.get()};
    tool::handle<html::style> st = html::style::create();
};

} // namespace

TEST(image_layers, positions) {
    // A keyword followed by an offset fills the edge it names: "right 10px" sets right and leaves
    // left auto. Keywords alone become percentages from the left and top, so "bottom right" is
    // 100% 100%. A missing second part becomes 50%. Four plain numbers run top, right, bottom,
    // left, which is why "1 2 3 4" prints as 4, 1, 2, 3.
    static const struct {
        const char16_t* in;
        const char* edges; // left top right bottom; "fail" when refused
        // Counts the values taken off the front. Words that belong to another reader, such as
        // "no-repeat", must stay in the slice, and a refusal takes nothing.
        size_t used;
    } cases[] = {
        {u"right 10px bottom 20px", "auto auto 10px 20px", 4},
        {u"10px 20px", "10px 20px auto auto", 2},
        {u"10 20", "10dip 20dip auto auto", 2},
        {u"bottom right", "100% 100% auto auto", 2},
        {u"center", "50% 50% auto auto", 1},
        {u"1 2 3 4", "4dip 1dip 2dip 3dip", 4},
        {u"right 10px top", "auto 0% 10px auto", 3},
        {u"50% top 5px", "50% 5px auto auto", 3},
        {u"left top no-repeat red", "0% 0% auto auto", 2},
        {u"10px no-repeat", "10px 50% auto auto", 1},
        {u"no-repeat", "fail", 0},
    };
    for (const auto& c : cases) {
        html::rect_style::image_def d;
        // The slice looks into this array, so the array needs a name and must live as long as the
        // slice is read.
        tool::array<V> values = declared(c.in);
        tool::slice<V> rest = values.items();
        bool ok = html::crack_image_positions(d, rest);
        std::string what = tool::string(tool::wchars(c.in)).c_str();
        EXPECT_EQ(ok ? edges_of(d) : "fail", c.edges) << what;
        // The reader shortens the slice it is given: for "left top no-repeat red" two of four
        // values remain, so 4 - 2 = 2 were used.
        EXPECT_EQ(values.size() - rest.length, c.used) << what;
    }
}

TEST(image_layers, sizes_attachments_and_frames) {
    html::size_v w, h;
    // One size sets the width and leaves the height auto.
    tool::array<V> values = declared(u"50%");
    tool::slice<V> rest = values.items();
    ASSERT_TRUE(html::area_size_value(w, h, rest));
    EXPECT_EQ(text_of(w) + " " + text_of(h), "50% auto");
    EXPECT_EQ(tool::string(html::area_size_value_string(w, h)), tool::string("50% auto"));
    // "cover" stands alone: the reader takes one value, leaves 10px in the slice, and prints no
    // second word.
    values = declared(u"cover 10px");
    rest = values.items();
    ASSERT_TRUE(html::area_size_value(w, h, rest));
    EXPECT_EQ(rest.length, 1u);
    EXPECT_EQ(tool::string(html::area_size_value_string(w, h)), tool::string("cover"));
    values = declared(u"10 20px");
    rest = values.items();
    ASSERT_TRUE(html::area_size_value(w, h, rest));
    EXPECT_EQ(text_of(w) + " " + text_of(h), "10dip 20px");
    values = declared(u"nothing");
    rest = values.items();
    EXPECT_FALSE(html::area_size_value(w, h, rest));
    // Two unset sizes print as an empty value, not as "auto auto".
    EXPECT_TRUE(html::area_size_value_string(html::size_v(), html::size_v()).is_empty());

    html::code_v code;
    EXPECT_TRUE(html::image_frame_no_value(code, V::symbol("last")));
    // The word "last" is stored as -1, and printing has to turn that number back into the word.
    EXPECT_EQ(code.raw(), -1);
    EXPECT_EQ(tool::string(html::image_frame_no_string(code)), tool::string("last"));
    EXPECT_TRUE(html::image_frame_no_value(code, V(3)));
    EXPECT_EQ(tool::string(html::image_frame_no_string(code)), tool::string("3"));
    // The keyword must match in case. The refusal leaves the 3 from the call before.
    EXPECT_FALSE(html::image_frame_no_value(code, V::symbol("Last")));
    EXPECT_EQ(code.raw(), 3);
    EXPECT_EQ(tool::string(html::image_frame_no_string(html::code_v())), tool::string(""));

    EXPECT_TRUE(html::background_image_attachment(code, V::symbol("fixed")));
    EXPECT_EQ(code.raw(), 1);
    // Refused for its capital letter, so the code is still 1 when it is printed next.
    EXPECT_FALSE(html::background_image_attachment(code, V::symbol("Fixed")));
    EXPECT_EQ(tool::string(html::background_image_attachment_string(code)), tool::string("fixed"));
    // A code without a keyword prints as empty text.
    EXPECT_EQ(tool::string(html::background_image_attachment_string(html::code_v(7))), tool::string(""));
}

TEST_F(image_fixture, image_references) {
    html::image_ref ref;
    // A url() from a parsed declaration is resolved against the document before the request. A
    // string that merely holds the text "url(...)" is unwrapped but not resolved, and inner quotes
    // stay in the request.
    EXPECT_TRUE(html::crack_image_value(doc, ref, declared(u"url(i/a.png)")[0]));
    EXPECT_TRUE(html::crack_image_value(doc, ref, V(tool::wchars(u"url('a.png')"))));
    EXPECT_TRUE(html::crack_image_value(doc, ref, V(tool::wchars(u"url(a.png)"))));
    EXPECT_EQ(std::string(ref.rec->url.c_str()), "a.png");
    EXPECT_TRUE(html::crack_image_value(doc, ref, html_test::parsed(u"image-map(tools, open)")));
    // With one argument the second half of the fragment request is empty: "fragment tools/".
    EXPECT_TRUE(html::crack_image_value(doc, ref, html_test::parsed(u"image-map(tools)")));
    // The second constructor argument sets the kind of string. With 7 the text is requested as an
    // icon, and with 6 as a path.
    EXPECT_TRUE(html::crack_image_value(doc, ref, V(tool::wchars(u"folder"), 7)));
    EXPECT_TRUE(html::crack_image_value(doc, ref, V(tool::wchars(u"M0 0L1 1"), 6)));
    // Comparing the whole log checks the order of the requests and also that no extra one was
    // made.
    EXPECT_EQ(doc->calls, (std::vector<std::string>{"image file:///doc/i/a.png", "image 'a.png'", "image a.png",
                                                    "fragment tools/open", "fragment tools/", "icon folder",
                                                    "path M0 0L1 1"}));
    EXPECT_FALSE(ref.is_null());
    // A bare file name without url() is no image, and image-map() with three arguments is refused
    // too. Neither refusal clears the reference held from before.
    EXPECT_FALSE(html::crack_image_value(doc, ref, V(tool::wchars(u"a.png"))));
    EXPECT_FALSE(html::crack_image_value(doc, ref, html_test::parsed(u"image-map(a, b, c)")));
    EXPECT_FALSE(ref.is_null());
    // The null for "none" counts as a success and is what empties the reference.
    EXPECT_TRUE(html::crack_image_value(doc, ref, V::make_null(V::NULL_NONE)));
    EXPECT_TRUE(ref.is_null());
}

TEST_F(image_fixture, background_shorthand) {
    // Four colours are read as corners, clockwise from the top left. "red green green red" has a
    // red left and a green right side, so it becomes a gradient ending at 100% 0%. "red red green
    // green" runs down to 0% 100%. Corners that differ along both axes, or only two colours, give
    // no gradient.
    static const struct {
        const char16_t* in;
        const char* gradient; // "none", or the end point of a two-stop linear gradient
        const char* color;
    } cases[] = {
        {u"red green green red", "100% 0%", "ff"},
        {u"red red green green", "0% 100%", "ff"},
        {u"red green blue red", "none", "ff"},
        {u"red green", "none", "ff"},
        {u"url(a.png) no-repeat 10px 20px", "none", "ffffffff"},
    };
    for (const auto& c : cases) {
        // The same style serves all rows, so each call must also undo the row before it: the third
        // row has to drop the gradient left by the second.
        html::background(ctx, *st, declared(c.in).items());
        std::string what = tool::string(tool::wchars(c.in)).c_str();
        char color[32];
        std::snprintf(color, sizeof color, "%llx", (unsigned long long)st->background_color.word);
        EXPECT_EQ(std::string(color), c.color) << what;
        ASSERT_TRUE(st->background_gradient) << what;
        if (std::string(c.gradient) == "none") {
            // "No gradient" is one shared object and not an empty handle, so the pointers can be
            // compared.
            EXPECT_EQ(st->background_gradient.get(), html::null_gradient::shared()) << what;
            continue;
        }
        ASSERT_EQ(st->background_gradient->kind(), html::gradient::LINEAR) << what;
        // The cast is valid only because the kind was checked just above; a failed ASSERT leaves
        // the test before it.
        auto& g = static_cast<const html::linear_gradient&>(*st->background_gradient);
        EXPECT_EQ(text_of(g.end.x) + " " + text_of(g.end.y), c.gradient) << what;
        ASSERT_EQ(g.stops.size(), 2);
        EXPECT_EQ(g.stops[0].color, gool::color_v::literal(255, 0, 0)) << what;
        EXPECT_EQ(g.stops[1].color, gool::color_v::literal(0, 128, 0)) << what;
    }
    // The last case: image, repeat and position read; the rest reset.
    EXPECT_EQ(doc->calls.back(), "image file:///doc/a.png");
    EXPECT_EQ(st->background.repeat.mode(), html::image_repeat_ev::NO_REPEAT);
    EXPECT_EQ(edges_of(st->background), "10px 20px auto auto");
    EXPECT_EQ(text_of(st->background.width), "auto");

    // A value no reader takes ends the shorthand.
    html::background(ctx, *st, declared(u"fixed bogus url(b.png)").items());
    // "fixed" comes before the unknown word and is kept. The url after it is never reached, so the
    // image is the null left by the reset and the log still ends with a.png.
    EXPECT_EQ(st->background.attachment.raw(), 1);
    EXPECT_TRUE(st->background.image.is_null());
    EXPECT_EQ(doc->calls.back(), "image file:///doc/a.png");
    // The repeat read stays when a later value ends the shorthand.
    html::background(ctx, *st, declared(u"repeat-x bogus").items());
    EXPECT_EQ(st->background.repeat.mode(), html::image_repeat_ev::REPEAT_X);
    html::background(ctx, *st, declared(u"linear-gradient(left, red, blue)").items());
    EXPECT_EQ(st->background_gradient->kind(), html::gradient::LINEAR);
}

TEST_F(image_fixture, foreground_and_list_shorthands) {
    html::foreground(ctx, *st, declared(u"red no-repeat").items());
    EXPECT_EQ(st->foreground_color, gool::color_v::literal(255, 0, 0));
    EXPECT_EQ(st->foreground.repeat.mode(), html::image_repeat_ev::NO_REPEAT);
    html::foreground(ctx, *st, declared(u"red blue").items()); // one colour only
    EXPECT_EQ(st->foreground_color, gool::color_v::literal(255, 0, 0));

    html::list_style(ctx, st, declared(u"none square").items());
    // A later type replaces an earlier "none".
    EXPECT_EQ(tool::string(html::list_style_type_to_value(st->list_style_type).get()), tool::string("square"));
    html::list_style(ctx, st, declared(u"inside url(m.png) none").items());
    // Here "none" comes last and sets the type to 0, while position and image keep what the
    // earlier values gave them.
    EXPECT_EQ(st->list_style_type.raw(), 0);
    EXPECT_EQ(tool::string(html::list_style_position_to_value(st->list_style_position).get()),
              tool::string("inside"));
    EXPECT_EQ(doc->calls.back(), "image file:///doc/m.png");
}

TEST_F(image_fixture, cursors) {
    tool::handle<gool::cursor> c;
    // Two whole numbers after the url are the hot spot, and they travel with the request.
    EXPECT_TRUE(html::cursor_value(ctx, c, declared(u"url(hand.png) 4 4").items()));
    EXPECT_EQ(doc->calls.back(), "cursor file:///doc/hand.png 4,4");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->hot_spot, gool::geom::size_t<int>(4, 4));

    // Remembers the current object so that the three refusals below can be shown to leave the
    // handle alone: a fractional hot spot, a capitalised keyword and a length.
    gool::cursor* before = c;
    EXPECT_FALSE(html::cursor_value(ctx, c, declared(u"url(hand.png) 4.5 4").items()));
    EXPECT_FALSE(html::cursor_value(ctx, c, declared(u"Pointer").items()));
    EXPECT_FALSE(html::cursor_value(ctx, c, declared(u"3px").items()));
    EXPECT_EQ(c.get(), before);

    // Only the first keyword counts; "wait" has no effect on the result.
    EXPECT_TRUE(html::cursor_value(ctx, c, declared(u"pointer wait").items()));
    // Stock cursors are shared objects, so asking for number 13 again yields the same pointer.
    EXPECT_EQ(c.get(), gool::cursor::system(13));
    EXPECT_EQ(c->stock(), 13);
    EXPECT_TRUE(html::cursor_value(ctx, c, declared(u"inherit").items()));
    EXPECT_EQ(c.get(), gool::cursor::inherit());
    EXPECT_TRUE(html::cursor_value(ctx, c, declared(u"none").items()));
    EXPECT_EQ(c->stock(), 16);
    EXPECT_TRUE(html::cursor_value(ctx, c, declared(u"url(arrow.cur)").items()));
    // Without a hot spot the request carries "-", which keeps it distinct from a spot at 0,0.
    EXPECT_EQ(doc->calls.back(), "cursor file:///doc/arrow.cur -");

    tool::handle<gool::cursor> own = new gool::cursor(tool::string("x"), {});
    V object(static_cast<tool::resource*>(own.get()));
    // A cursor object wrapped in a value is used as it is, with no request for loading: the handle
    // ends up on the same object.
    EXPECT_TRUE(html::cursor_value(ctx, c, tool::slice<V>(&object, 1)));
    EXPECT_EQ(c.get(), own.get());
    EXPECT_EQ(gool::cursor::system(17), gool::cursor::system(0)); // ids without a shape show the arrow
}

} // namespace image_layers_test
