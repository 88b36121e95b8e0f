/*
 * Checks how presentational attributes in HTML and SVG markup turn into style declarations. Each
 * test loads markup, has an element build its declaration list through `apply_attributes`, and
 * compares chosen properties with the values expected. The list of the latest element is shared
 * state: `of` and `expect` replace it and `decl` reads it, so a `decl` check speaks of the element
 * named last. Some attributes act on the element itself, so a few tests look at its state bits or
 * its bound style set instead.
 */
#include <gtest/gtest.h>
#include "gool/color.h"
#include "html/css/keyword_tables.h"
#include "html/css/properties.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/dom/presentational_attributes.h"
#include "html/dom/side_data.h"
#include "restyle_fixture.h"

using namespace html_test;
using html::size_v;
using V = tool::value;

namespace {

// Lengths are given in thousandths, so `len(2000, size_v::DIP)` stands for 2 units. With `KEYWORD`
// the number is the keyword's own index and is not scaled.
V len(int64_t thousandths, size_v::unit_type u) { return size_v(thousandths, u).to_value(); }

// Holds the declarations of one element at a time. The handle keeps the list alive between checks,
// and it is null when the attributes set nothing, which several tests rely on.
struct presentational : restyle {
    tool::handle<html::style_prop_list> list;
    // The declarations the element's attributes make.
    html::element* of(const char16_t* id) {
        // The result is used at once without a null test, so the id must exist in the loaded
        // markup.
        html::element* e = by_id(id);
        list = e->apply_attributes(v, doc.get());
        return e;
    }
    // The last declaration of the property; undefined when none.
    V decl(const char* property) const {
        if (!list) return V();
        unsigned id = html::cssa::lookup(property);
        // Searches from the end because a later declaration of the same property overrides an
        // earlier one.
        for (int i = list->declarations.size() - 1; i >= 0; --i)
            if (list->declarations[i].id == id) return list->declarations[i].val;
        return V();
    }
    // Compares just the properties named and ignores further declarations. The list stays in place
    // afterwards, so `decl` calls that follow an `expect` still concern the same element.
    void expect(const char16_t* id, std::initializer_list<std::pair<const char*, V>> decls) {
        of(id);
        for (const auto& d : decls)
            EXPECT_TRUE(decl(d.first).equal(d.second)) << utf8(id) << " " << d.first << ": got "
                                                     << utf8(decl(d.first).get(u"(none)"));
    }
};

TEST_F(presentational, font_sizes) {
    load("<font id=a size=+2></font><font id=b size=-1></font><font id=c size=3></font>"
         "<font id=d size=9></font><font id=e size=0></font><font id=f size=big></font>"
         "<font id=g face=Serif color=#102030 bgcolor=red></font>");
    const V relative = len(0, size_v::REL);
    expect(u"a", {{"font-size", relative}});
    expect(u"b", {{"font-size", relative}});
    // An unsigned size becomes the keyword one above it, after clamping: 3 gives 4, and 0 is first
    // raised to 1 and so gives 2.
    expect(u"c", {{"font-size", len(4, size_v::KEYWORD)}});
    expect(u"d", {{"font-size", len(8, size_v::KEYWORD)}}); // clamped to 7, then + 1
    expect(u"e", {{"font-size", len(2, size_v::KEYWORD)}});
    // The comparison is there to run `of`; the real check is the empty list that follows.
    EXPECT_EQ(of(u"f"), by_id(u"f"));
    EXPECT_FALSE(list) << "a size that is no number sets nothing";
    expect(u"g", {{"font-family", V(tool::ustring(u"Serif"))},
                  {"color", V::make_color_word(gool::color_v::literal(0x10, 0x20, 0x30).word)}});
    EXPECT_FALSE(decl("background-color").is_undefined());
}

TEST_F(presentational, lists_by_nesting_and_type) {
    // The lists nest to depth three, and each UL takes its marker from its depth: 1, 2, 3. Lists
    // inside another list also lose their vertical margins, while the outermost sets none.
    load("<ul id=u1><li><ul id=u2><li><ul id=u3><li><ol id=o2></ol></ul></ul></ul>"
         "<ol id=o1></ol><ul id=t1 type=A><li><ul id=t2 type=square></ul></ul>");
    const V zero = len(0, size_v::PX);
    expect(u"u1", {{"list-style-type", html::list_style_type_to_value(1)}});
    EXPECT_TRUE(decl("margin-top").is_undefined());
    expect(u"u2", {{"list-style-type", html::list_style_type_to_value(2)}, {"margin-top", zero}, {"margin-bottom", zero}});
    expect(u"u3", {{"list-style-type", html::list_style_type_to_value(3)}, {"margin-top", zero}});
    expect(u"o2", {{"margin-top", zero}, {"margin-bottom", zero}});
    EXPECT_TRUE(decl("list-style-type").is_undefined()) << "an OL keeps its sheet's numbering";
    // A top-level OL has neither a marker nor margins to set, so no list is made at all.
    of(u"o1");
    EXPECT_FALSE(list);
    expect(u"t1", {{"list-style-type", html::list_style_type_to_value(8)}});
    // At depth two the marker would be 2, as for u2; the type attribute wins and gives 3.
    expect(u"t2", {{"list-style-type", html::list_style_type_to_value(3)}});
}

TEST_F(presentational, tables_and_cells) {
    load("<table id=t border=2 width=50% height=200 cellspacing=3 align=right><tr><td id=c bgcolor=red nowrap "
         "align=center valign=middle></td></tr></table>"
         "<table id=e border><tr><td id=ec></td></tr></table><table id=n><tr><td id=nc></td></tr></table>");
    // The cell has no border attribute of its own, so the style and width expected on it further
    // down come from the table around it.
    const V solid = html::border_style_to_value(1);
    expect(u"t", {{"border-left-style", solid},
                  {"border-bottom-width", len(2000, size_v::DIP)},
                  {"width", len(500, size_v::SP)},
                  {"height", len(200000, size_v::DIP)},
                  {"float", html::float_to_value(2)}});
    expect(u"c", {{"border-top-style", solid},
                  {"border-top-width", len(2000, size_v::DIP)},
                  {"padding-left", len(3000, size_v::DIP)},
                  {"padding-bottom", len(3000, size_v::DIP)},
                  {"white-space", html::white_space_to_value(1)},
                  {"text-align", html::text_align_value(2)},
                  {"vertical-align", html::vertical_align_value(2)}});
    EXPECT_FALSE(decl("background-color").is_undefined());
    // A border attribute without a value counts as 1, hence 1000, and the cell follows the table
    // here too.
    expect(u"e", {{"border-right-width", len(1000, size_v::DIP)}});
    expect(u"ec", {{"border-right-width", len(1000, size_v::DIP)}});
    // Without a border on the table and without attributes of its own, the cell gets no
    // declarations.
    of(u"nc");
    EXPECT_FALSE(list);
    // Row groups inherit the table's spacing.
    html::element* tbody = by_id(u"t")->first_element();
    // The markup writes no row group; the parser supplies it, so it has no id for `of` and the
    // list is filled by hand for `decl` to read.
    list = tbody->apply_attributes(v, doc.get());
    EXPECT_TRUE(decl("border-spacing-x").equal(V::make_null(V::NULL_INHERIT)));
}

TEST_F(presentational, images_paragraphs_and_direction) {
    load("<img id=i width=100 height=2em align=left bgcolor=#fff><p id=p align=center></p><p id=q align=nowhere></p>"
         "<div id=r dir=rtl><span id=s></span></div><div id=l dir=LTR></div>");
    // A bare number is taken as DIP, so 100 gives 100000, while a written unit is kept and 2em
    // gives 2000 EM.
    expect(u"i", {{"width", len(100000, size_v::DIP)},
                  {"height", len(2000, size_v::EM)},
                  {"float", html::float_to_value(1)}});
    EXPECT_FALSE(decl("background-color").is_undefined());
    expect(u"p", {{"text-align", html::text_align_value(2)}});
    // An unknown alignment word is dropped and does not fall back to a default, which leaves the
    // list null.
    of(u"q");
    EXPECT_FALSE(list);
    html::element* r = of(u"r");
    EXPECT_TRUE(decl("direction").equal(html::direction_to_value(1)));
    EXPECT_TRUE(decl("horizontal-align").equal(html::text_align_value(5)));
    // The direction is kept as a state bit besides the declaration, and that bit is what the child
    // is checked for below.
    EXPECT_TRUE(r->state & html::element::STATE_RTL);
    // The child inherits the state and with it the start alignment.
    html::element* s = by_id(u"s");
    s->get_style(v, doc.get());
    of(u"s");
    EXPECT_TRUE(decl("horizontal-align").equal(html::text_align_value(5)));
    EXPECT_TRUE(s->state & html::element::STATE_RTL);
    of(u"l");
    EXPECT_FALSE(list) << "only the exact words count";
}

TEST_F(presentational, style_sets_from_the_attribute) {
    load("<div id=a styleset=s.css#tabs!></div><div id=b styleset=s.css#tabs!important></div>"
         "<div id=c styleset=s.css#tabs></div><div id=d styleset=s.css></div>");
    static const struct {
        const char16_t* id;
        const char* name;
        bool after;
    } cases[] = {{u"a", "tabs", true}, {u"b", "tabs", true}, {u"c", "tabs", false}};
    for (const auto& c : cases) {
        // `of` has to run first, since applying the attributes is what binds the style set. The
        // name is the part after "#" and stops before "!", which sets the flag with or without a
        // word behind it.
        const html::style_set_holder* h = of(c.id)->forced_style_set();
        ASSERT_TRUE(h) << utf8(c.id);
        EXPECT_STREQ(h->name.c_str(), c.name);
        EXPECT_EQ(h->flag != 0, c.after) << utf8(c.id);
        // Searched for as a part, so the check holds whether or not the address was resolved
        // against the document's.
        EXPECT_NE(std::string(h->url.c_str()).find("s.css"), std::string::npos) << h->url.c_str();
    }
    EXPECT_FALSE(of(u"d")->forced_style_set()) << "no # binds nothing";
}

TEST_F(presentational, svg_presentation_attributes) {
    load("<svg id=svg fill=red width=10><rect id=r stroke-width=2 opacity=0.5 dominant-baseline=central "
         "marker-start=url(#m)></rect><g id=g alignment-baseline=text-top></g><rect id=src stroke=blue></rect>"
         "<use id=u xlink:href=#src fill=green></use></svg>");
    expect(u"svg", {{"width", len(10000, size_v::DIP)}});
    EXPECT_FALSE(decl("fill").is_undefined());
    // `central` maps to the same value that `valign=middle` gives a table cell.
    expect(u"r", {{"vertical-align", html::vertical_align_value(2)}});
    EXPECT_FALSE(decl("stroke-width").is_undefined());
    EXPECT_FALSE(decl("opacity").is_undefined());
    expect(u"g", {{"vertical-align", html::vertical_align_value(7)}});
    // The USE element has no stroke attribute; it is found on the rect that `#src` names, while
    // fill is written on the USE itself.
    of(u"u");
    EXPECT_FALSE(decl("stroke").is_undefined()) << "the referenced element's attributes";
    EXPECT_FALSE(decl("fill").is_undefined());
}

TEST_F(presentational, option_tree_states) {
    load("<select><option id=a><option>x</option></option><option id=b expanded><option></option></option>"
         "<option id=c expanded=false></option><option id=d></option></select>");
    // The three bits are masked out together, so a comparison also fails when a bit is set that
    // should be clear, such as expanded and collapsed at once.
    const uint64_t node = html::element::STATE_TREE_NODE, ex = html::element::STATE_EXPANDED,
                   co = html::element::STATE_COLLAPSED;
    // Nested options alone make a tree node, and it starts collapsed.
    EXPECT_EQ(of(u"a")->state & (node | ex | co), node | co);
    EXPECT_EQ(of(u"b")->state & (node | ex | co), node | ex);
    // This option has no children: the expanded attribute by itself makes it a node, and the value
    // "false" collapses it.
    EXPECT_EQ(of(u"c")->state & (node | ex | co), node | co);
    // With neither children nor the attribute, an option stays a plain one with none of the bits.
    EXPECT_EQ(of(u"d")->state & (node | ex | co), 0u);
}

} // namespace
