/*
 * Checks how an element's inline declarations are parsed, edited, applied and removed. The fixture
 * loads a single div and keeps a watched element `w`, while the fake view `v` records the calls
 * made to it. The tests write through the style attribute, the run-time setters or the
 * `inline_rules` map itself. They then read the result from the computed style, from the map's
 * size and from the recorded update calls. After a change they call `drop_style` where a fresh
 * cascade must be seen, because `get_style` could otherwise answer from the style it already has.
 */
#include <gtest/gtest.h>
#include "html/css/properties.h"
#include "html/css/property_text.h"
#include "gool/name.h"
#include "html/dom/context.h"
#include "element_style_fixture.h"

using namespace html_test;
using html::size_v;

namespace {

struct inline_style : element_style {
    unsigned id(const char* name) { return html::cssa::lookup(name); }
    tool::handle<watched> w;
    void SetUp() override {
        load("<div id=p></div>");
        w = add_watched(by_id(u"p"), tag::DIV);
    }
    // Filters the recorded calls by element, so updates queued for other elements don't disturb
    // the counts. The kinds stay in call order, which lets a test compare whole sequences.
    std::vector<int> queued() {
        std::vector<int> kinds;
        for (const call& c : v.of("add_to_update"))
            if (c.el == w.get()) kinds.push_back(c.kind);
        return kinds;
    }
};

TEST_F(inline_style, the_style_attribute_is_parsed_into_the_map_and_applies) {
    w->atts.set(html::ATTR_STYLE, u"width: 7px; color: red");
    html::style* st = w->get_style(v, doc.get());
    EXPECT_EQ(tool::string(w->atts.get(html::ATTR_STYLE)), tool::string("width: 7px; color: red"))
        << "the author's text stays for serialising and cloning";
    ASSERT_TRUE(w->inline_rules);
    EXPECT_EQ(st->width.unit, size_v::PX);
    // `number()` counts in thousandths of the unit, so 7px reads as 7000.
    EXPECT_EQ(st->width.number(), 7000);
    EXPECT_FALSE(st->private_flag) << "own declarations leave the style shareable";
}

// The attribute is parsed once: a later cascade keeps what was set at run
// time, the same text set again starts over, removing them all takes it.
TEST_F(inline_style, run_time_declarations_outlive_the_cascade_until_the_attribute_is_set) {
    w->set_attr(html::ATTR_STYLE, u"width: 7px", &v);
    w->get_style(v, doc.get());
    w->set_style_attribute(id("width"), tool::wchars(u"3px"));
    w->drop_style(nullptr);
    // The attribute still said 7px when the style was dropped, so 3000 shows that the new cascade
    // used the edited map and did not parse the text again.
    EXPECT_EQ(w->get_style(v, doc.get())->width.number(), 3000);

    // A shortcut for equal attribute text would leave 3000 in the map and fail the check below.
    w->set_attr(html::ATTR_STYLE, u"width: 7px", &v);
    w->drop_style(nullptr);
    EXPECT_EQ(w->get_style(v, doc.get())->width.number(), 7000);

    // Both the attribute and the map have to go: with the text left behind, the next cascade could
    // parse 7px back in.
    w->remove_style_attributes();
    EXPECT_FALSE(w->atts.exists(html::ATTR_STYLE));
    w->drop_style(nullptr);
    EXPECT_TRUE(w->get_style(v, doc.get())->width.is_undefined());
}

TEST_F(inline_style, setters_queue_the_maps_accumulated_kind) {
    w->set_style_attribute(id("color"), tool::wchars(u"red"));
    w->set_style_attribute(id("width"), tool::value(tool::ustring(u"3px")));
    w->set_style_attribute(id("color"), tool::wchars(u"blue"));
    int color_kind = html::cssa::symbol_change_type(id("color"));
    int most = std::max(color_kind, int(html::cssa::symbol_change_type(id("width"))));
    // The first edit finds color alone in the map. From the second on width is there too, so even
    // the third edit, which touches color alone, queues the larger of the two kinds.
    EXPECT_EQ(queued(), (std::vector<int>{color_kind, most, most}));
    // Removing what is not set changes nothing and queues nothing.
    w->remove_style_attribute(id("height"));
    EXPECT_EQ(queued().size(), 3u);
    w->remove_style_attribute(id("width"));
    EXPECT_EQ(queued().size(), 4u);
    // Color was set twice but holds one entry, and width is gone, which leaves one declaration.
    EXPECT_EQ(w->inline_rules->declarations.size(), 1);
}

TEST_F(inline_style, zoom_drops_the_layout_tree_once_per_edit) {
    w->set_style_attribute(240, tool::wchars(u"2"));
    EXPECT_EQ(w->layout_tree_drops, 1);
    html::style_prop_list list;
    html::parse_style_prop_list(doc.get(), &list, u"zoom: 2; width: 1px; zoom: 3; width: 2px");
    // The parsed list keeps duplicates, so the setter below really meets zoom twice.
    ASSERT_EQ(list.declarations.size(), 4);
    html::document_context ctx(doc.get(), &v);
    w->set_style_attributes(ctx, list);
    // The count goes from 1 to 2, not 3: the two zoom declarations in the list cost one drop
    // between them.
    EXPECT_EQ(w->layout_tree_drops, 2);
    w->get_style(v, doc.get());
    EXPECT_EQ(w->style->width.number(), 2000) << "the later declaration wins";
    EXPECT_EQ(w->style->zoom.val(0), 3.0f);
}

TEST_F(inline_style, removing_and_setting_without_a_map_or_a_view) {
    w->remove_style_attribute(id("width"));
    EXPECT_FALSE(w->inline_rules) << "no map is made to remove from";

    // A document without a view: stored, nothing queued.
    doc->pview(nullptr);
    w->set_style_attribute(id("width"), tool::wchars(u"4px"));
    ASSERT_TRUE(w->inline_rules);
    EXPECT_EQ(w->inline_rules->declarations.size(), 1);
    EXPECT_TRUE(queued().empty());
    w->remove_style_attributes();
    EXPECT_FALSE(w->inline_rules) << "released without a view too";
    EXPECT_TRUE(queued().empty());

    doc->pview(&v);
    w->set_style_attribute(id("width"), tool::wchars(u"4px"));
    // Forgets the update queued by the setter, so the count below belongs to the removal alone.
    v.calls.clear();
    w->remove_style_attributes();
    EXPECT_FALSE(w->inline_rules);
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(inline_style, apply_a_style_overlays_the_map_without_a_cascade) {
    // Fills `cascaded_style`, which the overlay below starts from.
    w->get_style(v, doc.get());
    html::style* shared = w->cascaded_style.get();
    EXPECT_FALSE(shared->private_flag);
    // Writing the map directly goes around the setters, so whatever width appears later must come
    // from `apply_a_style`.
    w->inline_rules = new html::style_prop_map();
    (void)html::parse_attribute_value(doc.get(), *w->inline_rules, id("width"), tool::ustring(u"9px"));
    html::style* st = w->apply_a_style(v, doc.get(), false);
    // Other elements may use the same cascaded record, so the 9px must land in a private copy;
    // written in place, it would show up on them as well.
    EXPECT_NE(st, shared);
    EXPECT_TRUE(st->private_flag);
    EXPECT_EQ(w->style.get(), st);
    EXPECT_EQ(st->width.number(), 9000);
    EXPECT_TRUE(shared->width.is_undefined()) << "the shared record is untouched";
}

TEST_F(inline_style, style_variables) {
    w->get_style(v, doc.get());
    EXPECT_TRUE(w->set_style_variable(&v, "gap", tool::value(tool::ustring(u"4px")), false));
    EXPECT_FALSE(w->set_style_variable(&v, "gap", tool::value(tool::ustring(u"4px")), false)) << "equal value";
    // One drop and one queued update cover both calls above, so setting an equal value costs
    // nothing.
    EXPECT_EQ(w->layout_tree_drops, 1);
    EXPECT_EQ(queued(), std::vector<int>{html::CHANGE_LAYOUT});

    v.calls.clear();
    EXPECT_TRUE(w->set_style_variable(&v, "ink", tool::value::make_color(0xFF010203u), false));
    EXPECT_EQ(w->layout_tree_drops, 1) << "a colour restyles at once";
    EXPECT_TRUE(queued().empty());
    tool::value ink;
    // Read without another `get_style`, which shows that the colour reached the current style
    // during the call.
    EXPECT_TRUE(w->style->variables.get(gool::name::symbol("ink"), ink));

    tool::dictionary<tool::string, tool::value, 11> vars;
    // The result tells whether a variable changed: an empty set and an equal 4px answer false, 5px
    // answers true.
    EXPECT_FALSE(w->set_style_variables(&v, vars));
    vars[tool::string("gap")] = tool::value(tool::ustring(u"4px"));
    EXPECT_FALSE(w->set_style_variables(&v, vars)) << "nothing changed";
    vars[tool::string("gap")] = tool::value(tool::ustring(u"5px"));
    EXPECT_TRUE(w->set_style_variables(&v, vars));
}

} // namespace
