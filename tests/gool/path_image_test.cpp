/*
 * Checks the readers and look-ups behind vector images: path text and view boxes become recorded
 * commands or rectangles, while names lead to icons, stock images, theme parts and bitmaps. Path
 * text is parsed into a recording_path, so the tests compare the commands themselves and no
 * pixels. Names are checked for what they find, what they refuse and whether two requests share
 * one object. The icon list, the desktop resolution and the current theme outlive a single test,
 * so the tests that alter them empty the list, put the old resolution back or set the theme to
 * null.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <tuple>
#include <string>
#include "gool/bitmap.h"
#include "gool/bitmap_list.h"
#include "gool/path_image.h"
#include "gool/resolution_provider.h"
#include "gool/stock_image.h"
#include "gool/theme.h"
#include "tool/resources.h"
#include "recording_path.h"
#include "tool/value.h"

namespace path_image_test {

using namespace gool;
using test::recording_path;

namespace {

// The commands of path text read for a box, as "move 95,5 line 95,45".
std::string read(const char* text, sizei size = sizei(0, 0), pointi offset = pointi(0, 0), bool* dependent = nullptr) {
    recording_path p;
    bool dep = false;
    // A refused text returns before `dependent` is written, so the caller's flag keeps its old
    // value on an error.
    if (!parse_path_text(&p, tool::chars(text), size, offset, dep)) return "error";
    if (dependent) *dependent = dep;
    std::string s;
    for (const auto& c : p.cmds) {
        char buf[64];
        // A close has no point to print. For the others %g drops trailing zeros, so 5.0 comes out
        // as "5" and the expected strings stay short.
        if (c.op == "close") std::snprintf(buf, sizeof buf, "close");
        else std::snprintf(buf, sizeof buf, "%s %g,%g", c.op.c_str(), c.p.x, c.p.y);
        s += (s.empty() ? "" : " ") + std::string(buf);
    }
    return s;
}

} // namespace

TEST(path_text, coordinates_follow_the_box) {
    // A negative absolute number counts back from the far edge and then takes the offset: -10 in a
    // box 100 wide gives 100 - 10 + 5 = 95. A number with `*` is a share of the box, so "0.5*" of
    // 40 gives 20 + 5 = 25, while "0.5*Y" takes the height even for an x: 15 + 5 = 20. The flag is
    // expected for `*` and for a leading E, but not for plain negative numbers. "1e39" is an error
    // because it exceeds the float range.
    static const struct { const char* text; int w, h; const char* out; bool dependent; } cases[] = {
        {"M-10 0 L-10 -10", 100, 50, "move 95,5 line 95,45", false}, // offset (5,5): from the far edges
        {"M0.5* 0", 40, 30, "move 25,5", true},
        {"M0.5*Y 0", 40, 30, "move 20,5", true},
        {"M0 0.5*", 40, 30, "move 5,20", true},
        {"M(1*-8) 0", 40, 30, "move 37,5", true},
        {"M((0.5*+2)-1) 0", 40, 30, "move 26,5", true},
        {"M-4 0", 24, 24, "move 25,5", false},
        {"M1,2 3,4", 0, 0, "move 6,7 line 8,9", false},
        {"M1 2,3 4", 0, 0, "move 6,7 line 8,9", false},
        {"M 1e1 2E0", 0, 0, "move 15,7", false},
        {"E M1 1", 0, 0, "move 6,6", true},
        {"M1 1 h2 v3 H0 V0", 0, 0, "move 6,6 line 8,6 line 8,9 line 5,9 line 5,5", false},
        {"m1 1 2 0", 0, 0, "move 1,1 line 3,1", false}, // relative points take no offset
        {"M(10+5 0", 40, 30, "error", false},
        {"M(1 0", 40, 30, "error", false},
        {"M1e39 0", 0, 0, "error", false},
        {"M1 1 L", 0, 0, "error", false},
        {"12 3", 0, 0, "error", false},
        {"M1 1 L2 2 K L3 3", 0, 0, "move 6,6 line 7,7", false}, // an unknown letter ends the text
        {"M0 0 L1 0 Z 2 2 L3 3", 0, 0, "move 5,5 line 6,5 close move 7,7 line 8,8", false},
    };
    for (const auto& c : cases) {
        bool dependent = false;
        EXPECT_EQ(read(c.text, sizei(c.w, c.h), pointi(5, 5), &dependent), c.out) << c.text;
        // After an error the flag has no meaning; the false in those rows only fills the column.
        if (std::string(c.out) != "error") {
            EXPECT_EQ(dependent, c.dependent) << c.text;
        }
    }
}

TEST(path_text, untrusted_nesting_fails_instead_of_overflowing) {
    // A reader that calls itself for each bracket would use up the stack at this depth, so it has
    // to give up at some limit. The second text shows that the limit leaves room for at least 8
    // levels.
    std::string deep = "M" + std::string(100000, '(') + "1" + std::string(100000, ')') + " 0";
    EXPECT_EQ(read(deep.c_str()), "error");
    std::string ok = "M" + std::string(8, '(') + "1" + std::string(8, ')') + " 0";
    EXPECT_EQ(read(ok.c_str()), "move 1,0");
}

TEST(path_text, smooth_curves_reflect_the_previous_control_point) {
    recording_path p;
    bool dep;
    ASSERT_TRUE(parse_path_text(&p, "M0 0 C0 10 10 10 10 0 S20 -10 20 0", sizei(0, 0), pointi(0, 0), dep));
    // The commands are asserted before cmds[2] is read, because a shorter record would make that
    // index invalid.
    ASSERT_EQ(p.ops(), "move cubic cubic");
    EXPECT_EQ(p.cmds[2].c1, pointf(10, -10)); // (10,10) mirrored about (10,0)
    // After anything but a cubic, S starts from the current point.
    ASSERT_TRUE(parse_path_text(&p, "M0 0 L5 5 S20 10 20 0", sizei(100, 100), pointi(0, 0), dep));
    EXPECT_EQ(p.cmds[2].c1, pointf(5, 5));

    // The control point (5,10) mirrored about (10,0) is (2 * 10 - 5, 2 * 0 - 10) = (15,-10). The
    // exact list of commands also shows that a parse starts with an empty record, although `p` is
    // used again.
    ASSERT_TRUE(parse_path_text(&p, "M0 0 Q5 10 10 0 T20 0", sizei(0, 0), pointi(0, 0), dep));
    ASSERT_EQ(p.ops(), "move quad quad");
    EXPECT_EQ(p.cmds[2].c1, pointf(15, -10));
    // Starting from (0,0), the relative q has the same points as the absolute one, and t10 0 ends
    // at 10 + 10 = 20, so the mirrored point must not change.
    ASSERT_TRUE(parse_path_text(&p, "M0 0 q5 10 10 0 t10 0", sizei(0, 0), pointi(0, 0), dep));
    EXPECT_EQ(p.cmds[2].c1, pointf(15, -10));
}

TEST(path_text, arcs_to_the_current_point_are_skipped) {
    recording_path p;
    bool dep;
    // The text reader drops this arc entirely and leaves no zero-length line, so the line to
    // (20,20) follows the move directly.
    ASSERT_TRUE(parse_path_text(&p, "M10 10 A5 5 0 0 1 10 10 L20 20", sizei(0, 0), pointi(0, 0), dep));
    EXPECT_EQ(p.ops(), "move line");
    ASSERT_TRUE(parse_path_text(&p, "M10 10 A5 5 0 0 1 20 10", sizei(0, 0), pointi(0, 0), dep));
    // The number of pieces in an arc is left open; it only has to draw something and end at x =
    // 20, within rounding.
    EXPECT_NE(p.ops(), "move");
    EXPECT_NEAR(p.last.x, 20, 1e-3);
}

TEST(fit_view_box, places_the_view_box_as_the_flags_say) {
    using rf = geom::rect_t<float>;
    // Rectangles are given by their edges. In the first row the scale is the smaller of 40/10 and
    // 20/10, so 2; the drawing is then 20 wide and half of the 20 left over gives the shift of 10.
    // Cover takes the larger, 4, and the height of 40 overhangs by 20, hence -10. In the last row
    // the box from -4 to 44 is 48 wide and goes into 24, so the scale is 0.5 and the shift 10 + 4
    // * 0.5 = 12.
    static const struct { unsigned flags; rf vb, dst; float sx, sy, tx, ty; } cases[] = {
        {0x24, rf(0, 0, 10, 10), rf(0, 0, 40, 20), 2, 2, 10, 0},       // contain, centred
        {0x80, rf(0, 0, 10, 10), rf(0, 0, 40, 20), 4, 4, 0, -10},       // cover
        {0x40, rf(0, 0, 10, 10), rf(0, 0, 40, 20), 4, 2, 0, 0},         // stretch
        {0x01 | 0x08, rf(0, 0, 10, 10), rf(0, 0, 40, 20), 2, 2, 0, 0},  // start
        {0x02 | 0x10, rf(0, 0, 10, 20), rf(0, 0, 40, 20), 1, 1, 30, 0}, // end
        {0x100, rf(0, 0, 10, 10), rf(0, 0, 40, 20), 1, 1, 15, 5},       // at most 1
        {0x200, rf(0, 0, 100, 100), rf(0, 0, 40, 20), 1, 1, -30, -40},  // at least 1
        {0x24, rf(-4, -4, 44, 44), rf(10, 10, 34, 34), 0.5, 0.5, 12, 12},
    };
    for (const auto& c : cases) {
        geom::trans_affine<float> m = fit_view_box(c.flags, c.vb, c.dst);
        EXPECT_FLOAT_EQ(m.sx, c.sx) << c.flags;
        EXPECT_FLOAT_EQ(m.sy, c.sy) << c.flags;
        EXPECT_FLOAT_EQ(m.tx, c.tx) << c.flags;
        EXPECT_FLOAT_EQ(m.ty, c.ty) << c.flags;
    }
    // A view box of no width has no usable scale, so the answer is a default transform and not a
    // division by zero.
    EXPECT_EQ(fit_view_box(0x24, rf(5, 5, 5, 9), rf(0, 0, 40, 20)), geom::trans_affine<float>());
}

TEST(boxed_path_image, reads_inline_view_boxes) {
    tool::handle<boxed_path_image> b = boxed_path_image::get("0 0 24 24;M0 0L24 24");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->view_box, recti(0, 0, 24, 24));
    EXPECT_EQ(b->text, "M0 0L24 24");
    EXPECT_EQ(b->dim(), sizei(24, 24));
    // The value is written back as position and size, although the view box is held as edges, so
    // the text survives the round trip.
    EXPECT_EQ(b->to_value().get(), u"0 0 24 24;M0 0L24 24");
    EXPECT_EQ(b->to_value().units(), 7u);
    tool::handle<boxed_path_image> shifted = boxed_path_image::get("-4 -4 48 48;M0 0");
    ASSERT_TRUE(shifted);
    // The text gives x, y, width and height, but the rectangle stores edges: -4 + 48 = 44.
    EXPECT_EQ(shifted->view_box, recti(-4, -4, 44, 44));
    // Exactly four whole numbers must stand before the semicolon. The last text has four, but its
    // right edge would be 2147483647 + 1, which does not fit an int.
    for (const char* bad : {"0 0 24;M0 0", "0 0 24 x;M0 0", "a b c d;M0 0", "0 0 24 24 5;M0 0", ";M0 0",
                            "2147483647 0 1 1;M0 0"})
        EXPECT_FALSE(boxed_path_image::get(bad)) << bad;
}

TEST(boxed_path_image, names_come_from_the_built_in_list) {
    // Drops whatever an earlier test left in the list, so that the look-up below has to read the
    // built-in one.
    boxed_path_image::clear_list();
    tool::handle<boxed_path_image> cog = boxed_path_image::get("cog");
    ASSERT_TRUE(cog);
    tool::handle<boxed_path_image> again = boxed_path_image::get_stock("cog");
    EXPECT_NE(cog.get(), again.get()); // a new object each time
    EXPECT_EQ(cog->text, again->text);
    // Icon names are matched by exact letter case.
    EXPECT_FALSE(boxed_path_image::get("Cog"));
    EXPECT_FALSE(boxed_path_image::get_stock("no-such-icon"));

    // Every icon of the list reads without a syntax error.
    tool::bytes list = get_resource(u"microns-icons.txt");
    // A view of the resource's own bytes, bounded by its length and not by a terminating zero.
    tool::chars all(reinterpret_cast<const char*>(list.start), list.length);
    int lines = 0;
    while (all.length) {
        // A negative index means that no newline is left: the rest is then the last line, and
        // pruning the full length ends the loop. Otherwise one more character is removed, to step
        // over the newline.
        int nl = all.index_of('\n');
        tool::chars line = all.sub(0, nl < 0 ? all.length : size_t(nl));
        all.prune(nl < 0 ? all.length : size_t(nl) + 1);
        // The name is copied because the view runs on past the semicolon, while c_str() gives a
        // text that ends where the name does.
        std::string name(line.start, size_t(line.index_of(';')));
        tool::handle<boxed_path_image> icon = boxed_path_image::get_stock(tool::chars(name.c_str()));
        ASSERT_TRUE(icon) << name;
        recording_path p;
        bool dep;
        EXPECT_TRUE(parse_path_text(&p, icon->text.chars(), sizei(0, 0), pointi(0, 0), dep)) << name;
        EXPECT_FALSE(p.cmds.empty()) << name;
        ++lines;
    }
    // Guards against a loop that stops early and so checks too little. The number has to change
    // whenever an icon is added to the list or taken out.
    EXPECT_EQ(lines, 191);
}

TEST(boxed_path_image, the_list_skips_bad_lines_and_later_lines_win) {
    boxed_path_image::clear_list();
    // Each line is name;box;path. "broken line" has no fields, "half" has three numbers and no
    // path, and "badbox" has a letter among its numbers. The \r\n, the blank line and the missing
    // newline at the end must not disturb the entries around them.
    boxed_path_image::read_list("dot;0 0 10 10;M0 0\r\nbroken line\nhalf;1 2 3\nbadbox;1 2 x 4;M0 0\n"
                                "dot;0 0 20 20;M1 1\n\nlast;0 0 5 5;M2 2");
    tool::handle<boxed_path_image> dot = boxed_path_image::get_stock("dot");
    ASSERT_TRUE(dot);
    // The second "dot" line replaces both the box and the path of the first, so nothing of the 10
    // by 10 entry is left.
    EXPECT_EQ(dot->view_box, recti(0, 0, 20, 20));
    EXPECT_EQ(dot->text, "M1 1");
    EXPECT_TRUE(boxed_path_image::get_stock("last"));
    EXPECT_FALSE(boxed_path_image::get_stock("half"));
    EXPECT_FALSE(boxed_path_image::get_stock("badbox"));
    boxed_path_image::clear_list(); // the next use reads the built-in list again
    EXPECT_FALSE(boxed_path_image::get_stock("dot"));
    EXPECT_TRUE(boxed_path_image::get_stock("cog"));
}

TEST(path_image, to_value_gives_the_text) {
    tool::handle<path_image> p = new path_image("M0 0 L5 5");
    EXPECT_EQ(p->to_value().get(), u"M0 0 L5 5");
    EXPECT_EQ(p->to_value().units(), 6u);
    EXPECT_TRUE(p->is_valid());
    EXPECT_TRUE(p->is_vector());
    // Being a vector image it has no bitmap to hand out, whatever size is asked for.
    EXPECT_FALSE(p->get_bitmap(nullptr, sizei(5, 5)));
}

TEST(stock_image, names_ids_and_sharing) {
    tool::handle<stock_image> disk = stock_image::get("disk");
    ASSERT_TRUE(disk);
    // The same name gives the same object, unlike boxed_path_image, which makes a new one for each
    // request. The mirror test below relies on this when it compares pointers.
    EXPECT_EQ(disk.get(), stock_image::get("disk").get());
    EXPECT_EQ(disk->url, "stock:disk");
    EXPECT_EQ(disk->class_name(), tool::chars("stock_image"));
    // These ids pin down the order of the stock images; inserting a name among them would shift
    // the numbers after it.
    EXPECT_EQ(stock_image::get("arrow-left-hollow")->id, 100);
    EXPECT_EQ(stock_image::get("circle")->id, 114);
    EXPECT_EQ(stock_image::get("frame")->id, 115);
    EXPECT_EQ(stock_image::get("chevron-down-hollow")->id, 119);
    // Only the whole name matches: not another letter case, a trailing space, a mere beginning
    // such as "dis" or a longer text.
    for (const char* unknown : {"Disk", "disk ", "dis", "arrow", "", "chevron-down-hollow-x"})
        EXPECT_FALSE(stock_image::get(tool::chars(unknown))) << unknown;
}

TEST(stock_image, mirrors_swap_left_and_right_in_the_same_form) {
    static const struct { const char* from; const char* to; } cases[] = {
        {"arrow-left", "arrow-right"}, {"arrow-right-hollow", "arrow-left-hollow"}, {"arrow-w", "arrow-e"},
        {"arrow-e-hollow", "arrow-w-hollow"}, {"chevron-left", "chevron-right"}, {"arrow-ne", "arrow-nw"},
        {"arrow-nw-hollow", "arrow-ne-hollow"}, {"arrow-se", "arrow-sw"}, {"arrow-sw", "arrow-se"},
        {"arrow-up", "arrow-up"}, {"checkmark", "checkmark"}, {"circle", "circle"}, {"chevron-up", "chevron-up"},
    };
    // The mirror keeps the hollow form and the naming series, so "arrow-w" becomes "arrow-e" and
    // not "arrow-right". Images with no left or right in their name map to themselves.
    for (const auto& c : cases)
        EXPECT_EQ(stock_image::get(tool::chars(c.from))->mapped_left_to_right().get(),
                  stock_image::get(tool::chars(c.to)).get())
            << c.from;
}

TEST(stock_image, sizes_follow_the_desktop_resolution) {
    resolution_provider* d = resolution_provider::desktop();
    // The desktop provider is shared, so the old value is put back at the end. The checks between
    // are EXPECT and not ASSERT, since a failed ASSERT would return before that.
    sizei saved = d->pixels_per_inch();
    d->pixels_per_inch(sizei(96, 96));
    EXPECT_EQ(stock_image::get("arrow-left")->dim(), sizei(4, 7));
    EXPECT_EQ(stock_image::get("chevron-up-hollow")->dim(), sizei(7, 6));
    d->pixels_per_inch(sizei(144, 120));
    EXPECT_EQ(stock_image::get("arrow-left")->dim(), sizei(6, 8)); // 4 × 1.5, 7 × 1.25 truncated
    // This id is passed straight to the constructor and not found by name; the size is 1 by 1 even
    // at the raised resolution.
    tool::handle<stock_image> beyond = new stock_image(42);
    EXPECT_EQ(beyond->dim(), sizei(1, 1));
    d->pixels_per_inch(saved);
}

namespace {

// A theme whose parts are images that count their draws.
class counting_image : public image {
public:
    // Both overloads add to one counter, so the tests need not know which of them a theme image
    // calls.
    void draw(graphics*, const geom::rect_t<float>&, const recti&, uint8_t) override { ++draws; }
    void draw(graphics*, const recti&, const recti&, uint8_t) override { ++draws; }
    sizei dim() const override { return sizei(3, 4); }
    int draws = 0;
};

class fake_theme : public theme {
public:
    // Id 0 has no part, and every other id gets the same one, so the counter tells how often this
    // theme was drawn from, whatever the id.
    tool::handle<image> get_image_impl(unsigned id) override {
        if (id == 0) return {};
        return part;
    }
    // Each theme owns its own part, which lets a test tell which of two themes did the drawing.
    tool::handle<counting_image> part = new counting_image();
};

} // namespace

TEST(theme, every_part_has_its_own_class_part_and_state) {
    std::set<std::tuple<int, int, int>> seen;
    for (unsigned id = 1; id <= 215; ++id) {
        theme::part_def d = theme::get_part_def(id);
        EXPECT_TRUE(d.cls >= 0 && d.cls <= 13) << id;
        EXPECT_GE(d.part, 1) << id;
        // insert() reports false in `second` when the triple is already there, so two ids with
        // equal numbers fail here.
        EXPECT_TRUE(seen.insert({d.cls, d.part, d.state}).second) << "id " << id << " repeats another's numbers";
    }
    // Goes from name to id to numbers. An unknown name would give id 0 and with it part 0, which
    // no real part has.
    auto def = [](const char* name) { return theme::get_part_def(theme::get_image_id(tool::chars(name))); };
    static const struct {
        const char* a;
        const char* b;
        bool same_part; // same class and part
        bool same_state;
    } pairs[] = {
        {"button-normal", "button-hover", true, false},
        {"button-normal", "check-normal", false, true},
        {"h-scrollbar-thumb-normal", "v-scrollbar-thumb-normal", false, true},
        {"radio-checked-hover", "radio-hover", true, false},
        {"list-view-item-selected-not-focus", "list-view-item-normal", true, false},
    };
    for (const auto& p : pairs) {
        theme::part_def a = def(p.a), b = def(p.b);
        // A part number counts only together with its class, so both must agree before two names
        // are taken as the same part.
        EXPECT_EQ(a.cls == b.cls && a.part == b.part, p.same_part) << p.a << " " << p.b;
        EXPECT_EQ(a.state == b.state, p.same_state) << p.a << " " << p.b;
    }
    EXPECT_EQ(def("check-normal").cls, def("groupbox-normal").cls) << "both of the button class";
    EXPECT_EQ(def("h-scrollbar-base").state, 0);
    EXPECT_EQ(def("edit-hot").state, def("edit-normal").state + 1);
    // The ids just outside 1 to 215 answer with part 0 and are not read beyond the table.
    EXPECT_EQ(theme::get_part_def(0).part, 0);
    EXPECT_EQ(theme::get_part_def(216).part, 0);
}

TEST(theme, parts_are_shared_by_id) {
    tool::handle<fake_theme> fake = new fake_theme();
    // Replaces the theme for the whole process until the set_current(nullptr) near the end.
    theme::set_current(fake);
    EXPECT_EQ(theme::get_image_id("radio-hover"), 1u);
    EXPECT_EQ(theme::get_image_id("button-normal"), 45u);
    EXPECT_EQ(theme::get_image_id("h-trackbar-thumb-down-focus"), 215u);
    EXPECT_EQ(theme::get_image_id("Button-Normal"), 0u);
    tool::handle<theme_image> a = fake->get_image("button-normal"), b = fake->get_image("button-normal");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->id, 45u);
    EXPECT_EQ(a->url, "theme:button-normal");

    // Unknown names all become id 0 and share one image, which keeps the url of the first name
    // asked for; that is why u2 carries the name given for u1.
    tool::handle<theme_image> u1 = fake->get_image("no-such-part"), u2 = fake->get_image("another-unknown");
    EXPECT_EQ(u1.get(), u2.get());
    EXPECT_EQ(u1->id, 0u);
    EXPECT_EQ(u2->url, "theme:no-such-part");
    // A part fills the area it is given, so the answer is 30 by 20 and not the 3 by 4 of the image
    // itself.
    EXPECT_EQ(a->dim_for_area(recti(0, 0, 30, 20)), sizei(30, 20));

    // Every operation asks the theme current at that moment.
    a->draw(nullptr, recti(0, 0, 30, 20), recti(0, 0, 3, 4), 255);
    u1->draw(nullptr, recti(0, 0, 30, 20), recti(0, 0, 3, 4), 255); // id 0 draws nothing
    EXPECT_EQ(fake->part->draws, 1);
    EXPECT_EQ(a->dim(), sizei(3, 4));
    tool::handle<fake_theme> other = new fake_theme();
    theme::set_current(other);
    // `a` was obtained from the first theme but holds no tie to it: the first counter stays at 1
    // and the second rises.
    a->draw(nullptr, recti(0, 0, 30, 20), recti(0, 0, 3, 4), 255);
    EXPECT_EQ(fake->part->draws, 1);
    EXPECT_EQ(other->part->draws, 1);
    theme::set_current(nullptr);
    EXPECT_EQ(a->dim(), sizei(0, 0)); // the empty theme has no parts
    a->draw(nullptr, recti(0, 0, 30, 20), recti(0, 0, 3, 4), 255);
    EXPECT_EQ(other->part->draws, 1);
}

namespace {
// Replaces the loader of bitmap_list with one that counts its calls and fails for the name "none".
class counting_list : public bitmap_list {
public:
    tool::handle<bitmap> load(tool::wchars name, int flag) override {
        ++loads;
        if (name == tool::wchars(u"none")) return {};
        // A new bitmap for each call, so equal pointers in the test can only come from the list's
        // own store.
        return new bitmap(sizei(2, 2), true);
    }
    int loads = 0;
};
} // namespace

TEST(bitmap_list, asks_its_loader_once_per_name) {
    counting_list list;
    tool::handle<bitmap> a = list.get(u"a", 0);
    EXPECT_TRUE(a);
    EXPECT_EQ(list.get(u"a", 0).get(), a.get());
    EXPECT_FALSE(list.get(u"none", 0));
    EXPECT_FALSE(list.get(u"none", 0));
    // Four requests, two loads: one for "a" and one for "none". A failure is remembered too, so a
    // missing bitmap is not looked for again.
    EXPECT_EQ(list.loads, 2);
}

TEST(bitmap_list, loads_built_in_bitmaps_by_name) {
    bitmap_list list;
    tool::handle<bitmap> b = list.get(u"no-image.png", 0);
    ASSERT_TRUE(b);
    EXPECT_GT(b->dim().x, 0);
    EXPECT_EQ(list.get(u"no-image.png", 0).get(), b.get());
    EXPECT_FALSE(list.get(u"no-such-image.png", 0));
    // The resource exists, as the icon test shows, but its bytes do not decode to a bitmap.
    EXPECT_FALSE(list.get(u"microns-icons.txt", 0)) << "not an image";
}

TEST(built_in_resources, are_found_by_name_in_any_letter_case) {
    EXPECT_FALSE(get_resource(u"microns-icons.txt").is_empty());
    // Equal start pointers show that both spellings reach the same stored bytes. Icon and theme
    // part names, in contrast, depend on letter case.
    EXPECT_EQ(get_resource(u"MICRONS-Icons.txt").start, get_resource(u"microns-icons.txt").start);
    EXPECT_TRUE(get_resource(u"no-such-item.css").is_empty());
    EXPECT_TRUE(get_resource(nullptr).is_empty());
}

} // namespace path_image_test
