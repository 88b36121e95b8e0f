// The document's image registry, fetching and arrival, image maps and cursors.
#include <gtest/gtest.h>
#include "gool/cursor.h"
#include "gool/image.h"
#include "gool/resolution_provider.h"
#include "html/css/style.h"
#include "html/dom/image_map.h"
#include "../fake_view.h"

using namespace html_test;

namespace {

// Raw BGRA bytes of a w × h picture, each pixel the colour of its column's cell
// (cells cells wide): opaque, red rising by 0x40 per cell.
std::string raw_image(int w, int h, int cell_w = 1) {
    // The header is the four letters, then width and height as four bytes each, highest byte
    // first: a 2 × 1 picture goes on with 0 0 0 2 0 0 0 1.
    std::string s = "BGRA";
    for (int v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
    // With w = 8 and cell_w = 2 the reds are 0x20, 0x60, 0xA0 and 0xE0, two columns each. A fifth
    // cell would wrap round to 0x20, so four is the most that can be told apart.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s += std::string{0, 0, char(0x40 * (x / cell_w) + 0x20), char(0xFF)};
    return s;
}

struct images_fixture : ::testing::Test {
    images_fixture() {
        doc = new html::document(tool::string("file:///app/index.htm"));
        doc->pview(&v);
        v.root_doc = doc;
    }
    // View and document point at each other, so both links are cut before the members are
    // destroyed, doc first and v after it.
    ~images_fixture() override {
        doc->pview(nullptr);
        v.root_doc = nullptr;
    }
    // register_image writes the resolved URL back into its argument, so it needs a named string;
    // this gives it one where the test has no use for the result.
    html::image_ref reg(const char* url) {
        tool::string u(url);
        return doc->register_image(u);
    }
    fake_view v;
    tool::handle<html::document> doc;
};

} // namespace

TEST_F(images_fixture, registration_resolves_shares_and_releases) {
    tool::string u("img\\a.png");
    html::image_ref a = doc->register_image(u);
    EXPECT_STREQ(u.c_str(), "file:///app/img/a.png") << "written back resolved, with / for \\";
    EXPECT_STREQ(a.rec->url.c_str(), "file:///app/img/a.png");
    // 255 is the status before anything was asked for; once an answer is in, or none is needed, it
    // is 1.
    EXPECT_EQ(a.rec->status, 255);
    html::image_ref b = reg("img/a.png");
    EXPECT_EQ(a.rec, b.rec) << "one record per URL";
    EXPECT_TRUE(reg("").is_null());

    // The view answers from this map within the fetch, as long as delay_data is off.
    v.files["file:///app/img/a.png"] = raw_image(2, 2);
    a.fetch(v, doc);
    b.fetch(v, doc);
    EXPECT_EQ(v.fetched, (std::vector<std::string>{"file:///app/img/a.png"})) << "one request for both";
    ASSERT_TRUE(a.get_image());
    EXPECT_EQ(a.get_image()->dim(), gool::sizei(2, 2));

    // Releasing clears the reference passed in. The record stays in the registry while another
    // reference holds it and goes with the last one.
    doc->release_image(b);
    EXPECT_TRUE(b.is_null());
    EXPECT_TRUE(doc->get_image("file:///app/img/a.png")) << "a still holds it";
    doc->release_image(a);
    EXPECT_FALSE(doc->get_image("file:///app/img/a.png")) << "only the registry held it";
}

TEST_F(images_fixture, a_child_document_shares_the_root_record) {
    html::image_ref root_ref = reg("file:///app/a.png");
    tool::handle<html::element> frame = el(tag::DIV);
    doc->append(frame.get(), nullptr);
    tool::handle<html::document> child(new html::document(tool::string("file:///app/sub/page.htm")));
    frame->append(child.get(), nullptr);
    tool::string u("../a.png");
    EXPECT_EQ(child->register_image(u).rec, root_ref.rec);
    EXPECT_EQ(child->images.size(), 0);
    tool::string other("b.png");
    child->register_image(other);
    EXPECT_EQ(child->images.size(), 1) << "unknown to the root: the child's own";
}

TEST_F(images_fixture, fetching_by_scheme) {
    // Schemes known without a request answer false and make none.
    for (const char* url : {"stock:arrow-down", "icon:0 0 10 10;M0 0L10 10", "path:M0 0L5 5", "theme:button"}) {
        html::image_ref r = reg(url);
        EXPECT_FALSE(r.fetch(v, doc)) << url;
        // Nothing has to arrive for these, so they count as settled at once.
        EXPECT_EQ(r.rec->status, 1) << url;
    }
    EXPECT_TRUE(v.fetched.empty());
    // The picture is made from the URL itself, without data from the view.
    EXPECT_TRUE(reg("icon:0 0 10 10;M0 0L10 10").get_image());

    // Undecodable data: a null image with status 1, never asked for again.
    v.files["file:///app/bad.png"] = "not an image at all";
    html::image_ref bad = reg("bad.png");
    bad.fetch(v, doc);
    EXPECT_FALSE(bad.get_image());
    EXPECT_EQ(bad.rec->status, 1);
    bad.fetch(v, doc);
    // The one request is for bad.png, since the schemes above made none. The second fetch stopped
    // at the settled status.
    EXPECT_EQ(v.fetched.size(), 1u) << "not requested again";

    // A pending request: true while it is on its way; the request names the document.
    v.delay_data = true;
    html::image_ref late = reg("late.png");
    // The result means "still expected", not "loaded": the request waits in the view and there is
    // no picture yet.
    EXPECT_TRUE(late.fetch(v, doc));
    ASSERT_EQ(v.waiting.size(), 1u);
    EXPECT_EQ(v.waiting[0]->element.ptr(), doc.get());
    EXPECT_EQ(v.waiting[0]->data_type, html::RT_DATA_IMAGE);
    EXPECT_TRUE(late.fetch(v, doc)) << "still expected, not requested again";
    EXPECT_EQ(v.waiting.size(), 1u);
}

TEST_F(images_fixture, a_fragment_url_loads_its_base_once) {
    v.files["file:///app/pic.png"] = raw_image(2, 1);
    // The two fragments share one base record under the URL without "#", and that record is what
    // gets fetched.
    html::image_ref x = reg("pic.png#x");
    html::image_ref y = reg("pic.png#y");
    ASSERT_TRUE(x.base);
    EXPECT_EQ(x.base, y.base);
    EXPECT_STREQ(x.base->url.c_str(), "file:///app/pic.png");
    x.fetch(v, doc);
    y.fetch(v, doc);
    EXPECT_EQ(v.fetched, (std::vector<std::string>{"file:///app/pic.png"}));
    ASSERT_TRUE(x.base->image);
    EXPECT_EQ(x.get_image(), x.base->image.get()) << "a bitmap answers itself for any fragment";
    EXPECT_EQ(y.get_image(), x.base->image.get());
}

TEST_F(images_fixture, arrival_stores_refreshes_and_offers) {
    v.delay_data = true;
    v.files["file:///app/bg.png"] = raw_image(1, 1);
    tool::handle<html::element> shown = el(tag::DIV), other = el(tag::DIV);
    doc->append(shown.get(), nullptr);
    doc->append(other.get(), nullptr);
    html::image_ref r = reg("bg.png");
    tool::handle<html::style> st(new html::style());
    // Only this element's style refers to the image; the other one is there to show that it is not
    // redrawn.
    st->background.image = r;
    shown->style = st;
    r.fetch(v, doc);
    // Forgets what registering and fetching logged, so the checks below see the arrival alone.
    v.calls.clear();
    ASSERT_TRUE(v.deliver("file:///app/bg.png"));
    ASSERT_TRUE(r.get_image());
    EXPECT_EQ(r.rec->status, 1);
    EXPECT_EQ(v.of("refresh").size(), 1u);
    EXPECT_EQ(v.of("add_to_update"), (std::vector<call>{{"add_to_update", shown.get(), html::CHANGE_REDRAW}}))
        << "only the element that shows the image";

    // A busy view stores the image but tells nobody.
    v.files["file:///app/fg.png"] = raw_image(1, 1);
    html::image_ref f = reg("fg.png");
    f.fetch(v, doc);
    v.calls.clear();
    // The image must not be lost when it arrives at a busy moment: it is stored, and just the
    // refresh and the redraws are left out.
    v.busy = 1;
    v.deliver("file:///app/fg.png");
    v.busy = 0;
    EXPECT_TRUE(f.get_image());
    EXPECT_TRUE(v.calls.empty());
}

TEST_F(images_fixture, a_child_document_forwards_unknown_arrivals_to_the_root) {
    tool::handle<html::element> frame = el(tag::DIV);
    doc->append(frame.get(), nullptr);
    tool::handle<html::document> child(new html::document(tool::string("file:///app/sub/page.htm")));
    frame->append(child.get(), nullptr);
    // A request made by hand for a URL that neither document has registered.
    tool::handle<html::request> rq(new html::request("file:///app/x.png", html::RT_DATA_IMAGE));
    std::string bytes = raw_image(1, 1);
    rq->data.push(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    child->image_data_arrived(v, rq.get());
    // The child keeps no record of it; the root makes one and stores the picture there.
    EXPECT_EQ(child->images.size(), 0);
    EXPECT_TRUE(doc->get_image("file:///app/x.png"));
}

TEST_F(images_fixture, image_map_items_place_cells) {
    using V = tool::value;
    auto item = [](std::initializer_list<V> members) {
        tool::array<V> a;
        for (const V& m : members) a.push(m);
        return V::make_array(a.items());
    };
    html::document::image_map_source src{tool::string("map.png"), 0};
    // Registers the map "m" anew and writes out what was stored: the grid, then the areas of a and
    // b as left, top, right, bottom in cells, the last two exclusive. A refused registration gives
    // "fails".
    auto areas = [&](gool::sizei grid, std::initializer_list<V> items) {
        tool::array<V> list;
        for (const V& i : items) list.push(i);
        std::string out;
        if (!doc->register_image_map(u"m", {&src, 1}, grid, list.items())) return std::string("fails");
        tool::handle<html::image_map> m;
        doc->image_maps.find(u"m", m);
        out = std::to_string(m->cols) + "x" + std::to_string(m->rows);
        for (const char16_t* n : {u"a", u"b"}) {
            gool::recti r;
            if (m->areas.find(n, r))
                out += " " + std::to_string(r.s.x) + "," + std::to_string(r.s.y) + "," + std::to_string(r.e.x) + "," +
                       std::to_string(r.e.y);
        }
        return out;
    };
    V a(tool::ustring(u"a")), b(tool::ustring(u"b"));
    // An empty grid is raised to one cell.
    EXPECT_EQ(areas({0, 0}, {}), "1x1");
    // Items without a position take the cells in order, from left to right.
    EXPECT_EQ(areas({2, 1}, {item({a}), item({b})}), "2x1 0,0,1,1 1,0,2,1");
    EXPECT_EQ(areas({2, 1}, {a, b}), "2x1 0,0,1,1 1,0,2,1") << "names alone";
    // Cell 5 is index 4: column 4 % 3 = 1 and row 4 / 3 = 1. The next item goes on from there, at
    // column 2 of the same row.
    EXPECT_EQ(areas({3, 2}, {item({a, V(5)}), item({b})}), "3x2 1,1,2,2 2,1,3,2") << "cell 5 counted from 1";
    // Two numbers are column and row, also counted from 1, so 2, 2 is the same cell as 5 above.
    EXPECT_EQ(areas({3, 2}, {item({a, V(2), V(2)}), item({b})}), "3x2 1,1,2,2 2,1,3,2");
    // Two more numbers are width and height in cells: from column 1, row 0, two by two ends at 3,
    // 2.
    EXPECT_EQ(areas({3, 2}, {item({a, V(2), V(1), V(2), V(2)})}), "3x2 1,0,3,2");
    EXPECT_EQ(areas({3, 2}, {item({a, V(1), V(1), V(0), V(1)})}), "fails") << "a width of 0";
    EXPECT_EQ(areas({3, 2}, {item({a, V(1), V(1), V(1)})}), "fails") << "four members";
    // Column 4 in a grid of three.
    EXPECT_EQ(areas({3, 2}, {item({a, V(4), V(1)})}), "fails") << "outside the grid";
    EXPECT_EQ(areas({3, 2}, {item({V(1)})}), "fails") << "no name";
}

TEST_F(images_fixture, image_map_sources_and_fragments) {
    // Four cells across, each its own colour; the 0-resolution source serves
    // only views above 200 ppi.
    v.files["file:///app/cells.png"] = raw_image(8, 3, 2);
    v.files["file:///app/cells2.png"] = raw_image(16, 4, 4);
    // The order of the list does not decide: the first source is passed over at 96 ppi, where the
    // one marked 200 is enough, and is chosen at 300.
    html::document::image_map_source sources[] = {{tool::string("cells2.png"), 0}, {tool::string("cells.png"), 200}};
    tool::value first(tool::ustring(u"first"));
    ASSERT_TRUE(doc->register_image_map(u"cells", {sources, 2}, {4, 1}, {&first, 1}));
    tool::handle<html::image_map> m;
    ASSERT_TRUE(doc->image_maps.find(u"cells", m));
    // Without a current view the desktop's resolution counts.
    gool::resolution_provider* desktop = gool::resolution_provider::desktop();
    // The desktop object is not this test's own, so its resolution is kept and put back at the
    // end.
    const gool::sizei was = desktop->pixels_per_inch();
    desktop->pixels_per_inch(gool::sizei(96, 96));
    EXPECT_STREQ(m->iref().rec->url.c_str(), "file:///app/cells.png");
    desktop->pixels_per_inch(gool::sizei(300, 300));
    EXPECT_STREQ(m->iref().rec->url.c_str(), "file:///app/cells2.png");
    desktop->pixels_per_inch(gool::sizei(96, 96));

    html::image_ref frag = doc->register_image_fragment(u"cells", u"first");
    // Asking twice for the same map and name gives the same record, while an unknown map gives a
    // null reference.
    EXPECT_EQ(doc->register_image_fragment(u"cells", u"first").rec, frag.rec);
    EXPECT_TRUE(doc->register_image_fragment(u"nowhere", u"first").is_null());
    auto* f = static_cast<html::image_map_fragment*>(frag.get_image());
    ASSERT_TRUE(f && f->is_of_type(html::image_map_fragment::marker()));
    // The fragment object exists before its picture. The fetch loads the map's source, and the
    // same object becomes valid.
    EXPECT_FALSE(f->is_valid()) << "no picture yet";
    frag.fetch(v, doc);
    EXPECT_EQ(v.fetched, (std::vector<std::string>{"file:///app/cells.png"}));
    ASSERT_TRUE(f->is_valid());
    // The picture is 8 × 3 and the grid 4 × 1, so a cell is 2 wide and 3 high.
    EXPECT_EQ(f->area(), gool::recti(0, 0, 2, 3));
    gool::argb c = 0;
    // The rectangle counts from the fragment's own corner, not from the picture's.
    ASSERT_TRUE(f->is_solid_color(gool::recti(0, 0, 2, 2), c));
    // The first cell's red is 0x20, with no green or blue; the mask drops the alpha.
    EXPECT_EQ(c & 0xFFFFFF, 0x200000u);

    tool::handle<gool::image> mirrored = f->mapped_left_to_right();
    auto* mf = static_cast<html::image_map_fragment*>(mirrored.get());
    // Column 0 of 4 becomes column 3, which starts at 3 * 2 = 6.
    EXPECT_EQ(mf->area(), gool::recti(6, 0, 8, 3)) << "the rightmost cell";
    ASSERT_TRUE(mf->is_solid_color(gool::recti(0, 0, 2, 2), c));
    EXPECT_EQ(c & 0xFFFFFF, 0x200000u) << "of the mirrored picture: the first cell's pixels";
    tool::handle<gool::image> turned = f->mapped_top_to_right();
    EXPECT_EQ(static_cast<html::image_map_fragment*>(turned.get())->area(), gool::recti(0, 0, 3, 2))
        << "cell sizes swapped: 3 / 1 wide, 8 / 4 high";
    desktop->pixels_per_inch(was);
}

TEST_F(images_fixture, cursors_load_once) {
    // This document was never given a view, so it has nowhere to load from.
    html::document lone(tool::string("file:///app/x.htm"));
    EXPECT_FALSE(lone.load_cursor(tool::string("c.png"), nullptr)) << "no view";
    EXPECT_FALSE(doc->load_cursor(tool::string(), nullptr));

    v.files["file:///app/c.png"] = raw_image(2, 2);
    tool::handle<gool::cursor> c = doc->load_cursor(tool::string("c.png"), nullptr);
    ASSERT_TRUE(c);
    // The same object comes back, without a second request.
    EXPECT_EQ(doc->load_cursor(tool::string("c.png"), nullptr), c);
    gool::sizei hot(1, 1);
    // The query is part of the URL, so this is another file and not the cached cursor with a hot
    // spot.
    tool::handle<gool::cursor> spot = doc->load_cursor(tool::string("c.png?hot"), &hot);
    EXPECT_FALSE(spot) << "no such file";
    v.files["file:///app/junk.cur"] = "junk bytes";
    EXPECT_FALSE(doc->load_cursor(tool::string("junk.cur"), nullptr));
    // Asked again on purpose: the list below must hold junk.cur once.
    EXPECT_FALSE(doc->load_cursor(tool::string("junk.cur"), nullptr));
    EXPECT_EQ(v.fetched, (std::vector<std::string>{"file:///app/c.png", "file:///app/c.png?hot",
                                                   "file:///app/junk.cur"}))
        << "a null cursor is cached too";
}
