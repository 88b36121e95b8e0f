// SVG content painted and hit: the root's view-box mapping, `switch` and
// `defs`, group opacity as one layer, text placed by its anchor, and hits
// through transforms, paths and clipping overflow.
#include "html/dom/element.h"
#include "svg_doc_fixture.h"

namespace svg_render_test {

namespace {

using svg_test::svg_doc;

constexpr uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;

TEST_F(svg_doc, the_root_maps_its_view_box_onto_its_content_box) {
    load("<svg width=200 height=100 viewBox='0 0 100 100' style='margin-left: 10px'>"
         "<rect x=0 y=0 width=50 height=50 fill=red /></svg>");
    tool::handle<raster::image> img = paint();
    uint32_t white = img->pixel(399, 299); // the page
    // Scale 1 (the smaller factor), centred: x offset 50, plus the margin.
    EXPECT_EQ(img->pixel(55, 5), white);
    EXPECT_EQ(img->pixel(65, 5), red);
    EXPECT_EQ(img->pixel(105, 45), red);
    EXPECT_EQ(img->pixel(115, 55), white);
}

TEST_F(svg_doc, switch_draws_its_first_g_and_defs_nothing) {
    load("<svg width=100 height=100>"
         "<switch><rect width=100 height=50 fill=red /><g><rect y=50 width=100 height=50 fill=blue /></g></switch>"
         "<defs><rect width=100 height=100 fill=red /></defs></svg>");
    tool::handle<raster::image> img = paint();
    uint32_t white = img->pixel(399, 299); // the page
    EXPECT_EQ(img->pixel(50, 25), white);
    EXPECT_EQ(img->pixel(50, 75), blue);
}

TEST_F(svg_doc, a_translucent_group_is_one_layer) {
    load("<svg width=100 height=100><g opacity=0.502>"
         "<rect width=60 height=60 fill=blue /><rect x=30 y=30 width=60 height=60 fill=blue /></g></svg>");
    tool::handle<raster::image> img = paint();
    uint32_t white = img->pixel(399, 299); // the page
    uint32_t single = img->pixel(10, 10), overlap = img->pixel(45, 45);
    EXPECT_NE(single, white);
    EXPECT_EQ(overlap, single); // the children composed first, then blended once
}

TEST_F(svg_doc, text_stands_at_its_anchor) {
    struct {
        const char* anchor;
        const char* dir;
        int x;
    } cases[] = {{"start", "ltr", 100}, {"middle", "ltr", 80}, {"end", "ltr", 60}, {"end", "rtl", 100}, {"start", "rtl", 60}};
    for (auto& c : cases) {
        load(std::string("<svg width=300 height=100><text id=t x=100 y=50 text-anchor=") + c.anchor +
             " style='display: block; width: 40px; direction: " + c.dir + "'>T</text></svg>");
        paint();
        html::element* t = el(u"t");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->pos(v).x, c.x) << c.anchor << " " << c.dir;
    }
}

TEST_F(svg_doc, hits_go_through_transforms_and_paths) {
    load("<svg id=root width=200 height=100>"
         "<g id=moved transform='translate(10,0)'><rect id=r width=10 height=10 /></g>"
         "<path id=ring d='M100 0 L150 0 L150 50 L100 50 Z' fill=none stroke=black stroke-width=10 />"
         "<rect id=under x=0 y=50 width=40 height=40 /><rect id=over x=20 y=50 width=40 height=40 />"
         "<rect id=clip x=100 y=60 width=20 height=20 style='overflow: hidden'>"
         "<rect id=kid x=100 y=60 width=50 height=20 /></rect><g id=group style='overflow: hidden'><rect id=inner x=160 y=60 width=20 height=20 /></g></svg>");
    html::element* root = el(u"root");
    ASSERT_TRUE(root);
    auto hit = [&](int x, int y) -> std::string {
        html::element* e = root->find_element(v, gool::pointi(x, y), html::FIND_MODE(0), true);
        if (!e) return "-";
        tool::ustring id = e->atts.get(html::ATTR_ID);
        return tool::string(id).c_str();
    };
    EXPECT_EQ(hit(15, 5), "r");      // 15 in the parent is 5 in the moved group
    EXPECT_EQ(hit(5, 5), "root");    // left of the moved rectangle
    EXPECT_EQ(hit(148, 25), "ring"); // inside the fill area
    EXPECT_EQ(hit(152, 25), "root"); // on the stroke outside the fill: no hit
    EXPECT_EQ(hit(30, 60), "over");  // the later of two
    EXPECT_EQ(hit(10, 60), "under");
    EXPECT_EQ(hit(110, 70), "kid");
    EXPECT_EQ(hit(130, 70), "root");  // outside the clipping rectangle
    EXPECT_EQ(hit(170, 70), "inner"); // a group has no path to clip with
}

} // namespace

} // namespace svg_render_test
