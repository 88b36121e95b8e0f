/*
 * Checks what a change of an attribute sets off: dropped styles, queued layout updates, state
 * bits, the id lookup, and messages to behaviors. The fixture puts two neighbouring probes, e and
 * next, into a body; calls on the view land in v.calls, while behaviors write to the log that the
 * fixture shares with the view. A typical test clears these records, changes one attribute through
 * set_attr or remove_attr, then compares what was recorded. Later tests cover replacing a whole
 * attribute set, asking which attributes the style sheets depend on, and reading a setting from an
 * attribute or a style variable.
 */
#include <gtest/gtest.h>
#include "gool/name.h"
#include "html/dom/context.h"
#include "html/dom/generated_content.h"
#include "restyle_fixture.h"

using namespace html_test;

namespace {

// The order of creation matters: next directly follows e, so it is the sibling that a change on e
// reaches first. The log member is a reference into v, so clearing it clears the view's log too.
struct element_attributes : restyle {
    tool::handle<probe> e, next;
    std::vector<std::string>& log = v.log;

    void setup(const std::string& css = "") {
        load("<body id=body></body>", css);
        html::element* body = by_id(u"body");
        e = add_probe(body, tag::DIV, u"e");
        next = add_probe(body, tag::DIV, u"n");
        e->behavior = new logging_ctl("e", &log);
        // Building the tree makes view calls of its own; they are dropped here so that a test sees
        // just what its own changes cause.
        v.calls.clear();
    }
};

TEST_F(element_attributes, set_attr_restyles_by_what_depends_on_the_attribute) {
    // The [name] rule is there for the loop further down: it is what turns name into an attribute
    // that a selector tests.
    setup("[name] { color: red }");
    // The current value: nothing changes, nobody is told.
    e->atts.set(attr_id("title"), u"t");
    // The value was stored directly in atts, which bypasses set_attr, so this call finds an equal
    // value and returns false without side effects.
    EXPECT_FALSE(e->set_attr(attr_id("title"), u"t", &v));
    EXPECT_TRUE(v.calls.empty());
    EXPECT_TRUE(log.empty());

    // Presentation of the element alone (bgcolor): repaint kind 2, the
    // element's and the next sibling's styles dropped, the layout kept.
    e->set_attr(attr_id("bgcolor"), u"red", &v);
    EXPECT_EQ(count("mutator_rq", e.get(), 4), 1);
    EXPECT_EQ(count("drop_styles", e.get()), 1);
    EXPECT_EQ(count("drop_styles", next.get()), 1);
    EXPECT_EQ(v.of("add_to_update").size(), 1u);
    EXPECT_EQ(v.of("add_to_update")[0].kind, 2);
    EXPECT_EQ(v.of("refresh").size(), 1u);
    EXPECT_EQ(e->layout_tree_drops, 0);
    EXPECT_EQ(log, std::vector<std::string>{"attr e " + std::to_string(attr_id("bgcolor"))});

    // Deep ones (lang, dir, or one a selector tests): the layout tree, kind 5.
    for (const char* name : {"lang", "dir", "name"}) {
        v.calls.clear();
        // The counter is never reset between passes, so each pass compares with the value it had
        // just before the change.
        int drops = e->layout_tree_drops;
        e->set_attr(attr_id(name), u"x", &v);
        EXPECT_GT(e->layout_tree_drops, drops) << name;
        ASSERT_FALSE(v.of("add_to_update").empty()) << name;
        EXPECT_EQ(v.of("add_to_update").back().kind, 5) << name;
    }
    // A class reaches the subtree's styles too, but only their styles go:
    // kind 2, the layout kept until a new style changes a box.
    v.calls.clear();
    int kept = e->layout_tree_drops;
    e->set_attr(attr_id("class"), u"x", &v);
    EXPECT_EQ(e->layout_tree_drops, kept);
    EXPECT_EQ(count("drop_styles", e.get()), 1);
    ASSERT_EQ(v.of("add_to_update").size(), 1u);
    EXPECT_EQ(v.of("add_to_update")[0].kind, 2);

    // An image's width sizes it: kind 4, no restyle.
    tool::handle<probe> img = add_probe(by_id(u"body"), 61);
    v.calls.clear();
    EXPECT_FALSE(img->set_attr(attr_id("width"), u"20", &v)); // no hook: false, still stored
    // Comparing the entire list also proves that no drop_styles or refresh call came along with
    // the update.
    EXPECT_EQ(v.calls, (std::vector<call>{{"add_to_update", img.get(), 4}}));

    // Inside a batch the view collects the change: nothing queued here, the
    // batch restyles the element when it ends; what else reads the attribute
    // (the subtree for a deep one) loses its style now. The behaviors are
    // still told.
    v.calls.clear();
    log.clear();
    // Clearing accept_mutations puts the view into its batch state. The same class change that
    // kept the layout tree above now drops it.
    v.accept_mutations = false;
    int drops = e->layout_tree_drops;
    e->set_attr(attr_id("class"), u"y", &v);
    EXPECT_TRUE(v.of("add_to_update").empty());
    EXPECT_EQ(count("drop_styles", e.get()), 0);
    EXPECT_GT(e->layout_tree_drops, drops);
    EXPECT_EQ(log.size(), 1u);
}

// A class that a rule tests left of '~' changes what every later sibling
// matches: all of them lose their styles, in a batch too. Through '+' or on
// the right of '~' only the next one does, and so for a change that neither
// adds nor removes a class tested left of '~' (every class change in a long
// list restyled the whole list after it).
TEST_F(element_attributes, a_class_restyles_the_later_siblings_that_rules_read_it_from) {
    // The number follows from what the rules read, not from whether a sibling matches. With
    // "div:not(.a) ~ p" the siblings are divs and can't match p, yet all three lose their styles.
    // Going from "a" to "c a" under ".a ~ div" keeps class a, so just the next one does; going
    // from "b a" to "b" removes it, so all three do. A rule on the class attribute itself, such as
    // [class^=a], counts for any class change, even "b" to "b c", where neither value starts with
    // a.
    static const struct {
        const char* rules;
        int later; // of the three later siblings, how many lose their styles
        const char* from = nullptr; // the class before, none when null
        const char* to = "a";       // after; removed when null
    } cases[] = {
        {".a + div { color: red }", 1},
        {"div ~ .a { color: red }", 1},
        {".a ~ div { color: red }", 3},
        {"div.a ~ * { color: red }", 3},
        {".b + .a ~ div { color: red }", 3},
        {".a ~ div b { color: red }", 3},
        {"div:not(.a) ~ p { color: red }", 3},
        {".a ~ div { color: red }", 1, nullptr, "b c"},
        {".a ~ div { color: red }", 1, "a", "c a"},
        {".a ~ div { color: red }", 3, "b a", "b"},
        {".a ~ div { color: red }", 3, "a", nullptr},
        {".a ~ div { color: red }", 1, "b", nullptr},
        {"[title] ~ div { color: red }", 1},
        {"[class] ~ div { color: red }", 3},
        {"[class^=a] ~ div { color: red }", 3, "b", "b c"},
    };
    for (const auto& c : cases)
        for (bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.rules) + " from " + (c.from ? c.from : "none") + " to " + (c.to ? c.to : "none") +
                         (batch ? " in a batch" : ""));
            // A fresh document for each pass keeps classes and siblings of the previous case from
            // leaking into this one.
            setup(c.rules);
            html::element* body = by_id(u"body");
            // The two added probes go behind next in the body, so the array lists the siblings
            // after e in document order.
            tool::handle<probe> later[] = {next, add_probe(body, tag::DIV), add_probe(body, tag::DIV)};
            // The starting class is set before the calls are cleared, so that the styles it drops
            // are not counted for the change under test.
            if (c.from) e->set_attr(attr_id("class"), tool::ustring(tool::chars(c.from)).chars(), &v);
            v.calls.clear();
            // Set on every pass, both ways, because all passes share the one view and the previous
            // pass may have left it in a batch.
            v.accept_mutations = !batch;
            if (c.to) e->set_attr(attr_id("class"), tool::ustring(tool::chars(c.to)).chars(), &v);
            else e->remove_attr(attr_id("class"), &v);
            int dropped = 0;
            // The comparison adds at most one per sibling, however many times its styles were
            // dropped.
            for (const auto& l : later) dropped += count("drop_styles", l.get()) > 0;
            EXPECT_EQ(dropped, c.later);
        }
}

TEST_F(element_attributes, a_disconnected_element_only_stores_the_value) {
    setup();
    tool::handle<html::element> loose(new html::element(tag::DIV));
    // The element has no document, so the value is stored and the call answers true, but the
    // disabled state bit stays off. The first removal finds the attribute and returns true; the
    // second finds nothing and returns false.
    EXPECT_TRUE(loose->set_attr(html::ATTR_DISABLED, u"", &v));
    EXPECT_TRUE(loose->atts.exists(html::ATTR_DISABLED));
    EXPECT_FALSE(loose->state & html::element::STATE_DISABLED);
    EXPECT_TRUE(loose->remove_attr(html::ATTR_DISABLED, &v));
    EXPECT_FALSE(loose->remove_attr(html::ATTR_DISABLED, &v));
    EXPECT_TRUE(v.calls.empty());
}

TEST_F(element_attributes, hooks_keep_states_in_step) {
    setup();
    static const struct {
        unsigned attr;
        const char16_t* value;
        uint64_t bit;
        bool on;
    } cases[] = {
        {html::ATTR_DISABLED, u"", html::element::STATE_DISABLED, true},
        {html::ATTR_DISABLED, u"no", html::element::STATE_DISABLED, false},
        {html::ATTR_DISABLED, u"off", html::element::STATE_DISABLED, false},
        {html::ATTR_DISABLED, u"false", html::element::STATE_DISABLED, false},
        {html::ATTR_DISABLED, u"disabled", html::element::STATE_DISABLED, true},
        {48, u"", html::element::STATE_READONLY, true},
        {48, u"false", html::element::STATE_READONLY, false},
        {html::ATTR_HREF, u"x.htm", html::element::STATE_LINK, true},
        {html::ATTR_HREF, u"", html::element::STATE_LINK, false},
    };
    // The rows run in order on the same element, so each starts from the state the last one left.
    // The empty value turns disabled on, "no" has to turn it off again, "off" and "false" must
    // leave it off, and "disabled" turns it back on. The call returns true even where the bit does
    // not change.
    for (const auto& c : cases) {
        EXPECT_TRUE(e->set_attr(c.attr, c.value, &v));
        EXPECT_EQ(bool(e->state & c.bit), c.on) << utf8(c.value);
    }
    // The table ends with an empty href and thus no link state, so both attributes are set again
    // to give the removals below bits to clear.
    e->set_attr(html::ATTR_DISABLED, u"", &v);
    e->set_attr(html::ATTR_HREF, u"y", &v);
    EXPECT_TRUE(e->remove_attr(html::ATTR_DISABLED, &v));
    EXPECT_TRUE(e->remove_attr(html::ATTR_HREF, &v));
    EXPECT_FALSE(e->state & (html::element::STATE_DISABLED | html::element::STATE_LINK));
    // Removing dir (no hook) changes no state and answers false.
    e->set_attr(attr_id("dir"), u"rtl", &v);
    EXPECT_FALSE(e->remove_attr(attr_id("dir"), &v));
}

TEST_F(element_attributes, a_type_change_keeps_the_value) {
    setup();
    e->value = tool::value(42);
    e->set_attr(12, u"number", &v);
    // The assignment above writes the field directly and is not counted; the one counted set comes
    // from the type change, which puts the same value back.
    EXPECT_EQ(e->value_sets, 1);
    EXPECT_EQ(e->value.get_int(), 42);
}

TEST_F(element_attributes, lang_dir_and_theme_reach_the_subtree) {
    setup();
    tool::handle<probe> child = add_probe(e.get(), tag::SPAN);
    child->behavior = new logging_ctl("c", &log);
    // The child starts with a language and theme of its own in its rare data, to show that a
    // change on the parent empties what is held there.
    child->rare_for_write().lang = u"fr";
    child->rare_for_write().theme = u"dark";
    log.clear();
    e->set_attr(html::ATTR_LANG, u"de", &v);
    // The order is part of the check: the element hears of the language first, then its
    // descendants, and the general attribute message comes last and goes to e alone.
    EXPECT_EQ(log, (std::vector<std::string>{"lang e", "lang c", "attr e 13"}));
    EXPECT_TRUE(child->rare->lang.is_empty());
    EXPECT_GE(e->layout_tree_drops, 1);
    log.clear();
    e->set_attr(html::ATTR_THEME, u"x", &v);
    EXPECT_EQ(log, (std::vector<std::string>{"theme e", "theme c", "attr e 124"}));
    EXPECT_TRUE(child->rare->theme.is_empty());
    log.clear();
    // Called directly and not through set_attr, so the log has no closing attr entry this time.
    e->on_dir_change(&v);
    EXPECT_EQ(log, (std::vector<std::string>{"dir e", "dir c"}));
}

TEST_F(element_attributes, ids_follow_the_attribute) {
    setup();
    e->set_attr(html::ATTR_ID, u"one", &v);
    EXPECT_EQ(doc->get_element_by_id(u"one"), e.get());
    e->set_attr(html::ATTR_ID, u"two", &v);
    EXPECT_EQ(doc->get_element_by_id(u"one"), nullptr) << "the old id is forgotten";
    EXPECT_EQ(doc->get_element_by_id(u"two"), e.get());
    // An id that names another element now stays with it.
    next->set_attr(html::ATTR_ID, u"two", &v);
    e->set_attr(html::ATTR_ID, u"three", &v);
    EXPECT_EQ(doc->get_element_by_id(u"two"), next.get());
    // By now e is called "three", so next is the last holder of "two" and the lookup must come
    // back empty.
    next->remove_attr(html::ATTR_ID, &v);
    EXPECT_EQ(doc->get_element_by_id(u"two"), nullptr);
}

TEST_F(element_attributes, set_attributes_replaces_all_but_the_id) {
    setup();
    e->set_attr(attr_id("title"), u"old", &v);
    e->set_attr(attr_id("lang"), u"en", &v);
    html::attribute_bag bag;
    bag.set(html::ATTR_ID, u"other");
    bag.set(attr_id("title"), u"new");
    bag.set(html::ATTR_CLASS, u"k");
    html::document_context ctx(doc.get(), &v);
    // With false as the last argument the id in the bag is skipped and e keeps "e". Title is
    // overwritten, class is added, and lang goes because the bag lacks it.
    EXPECT_TRUE(e->set_attributes(ctx, bag, false));
    EXPECT_EQ(utf8(e->atts.get(html::ATTR_ID)), "e");
    EXPECT_EQ(utf8(e->atts.get(attr_id("title"))), "new");
    EXPECT_EQ(utf8(e->atts.get(html::ATTR_CLASS)), "k");
    EXPECT_FALSE(e->atts.exists(attr_id("lang")));
    EXPECT_FALSE(e->set_attributes(ctx, bag, false)) << "nothing changes the second time";
    // Title and class already match the bag, so the true result comes from the id alone, which
    // changes from "e" to "other".
    EXPECT_TRUE(e->set_attributes(ctx, bag, true));
    EXPECT_EQ(utf8(e->atts.get(html::ATTR_ID)), "other");
}

TEST_F(element_attributes, sensitivity_follows_the_sheets_and_generated_content) {
    load("<div id=d><span id=s></span></div>", "[data-k] { color: red } #s::before { content: attr(data-c) }",
         "input[value] { color: blue }");
    html::element* d = by_id(u"d");
    bool deep = false;
    // The result says whether a change of the attribute matters to this element; deep says whether
    // it reaches further than the element itself. Since deep goes from true to false between class
    // and bgcolor, the call writes it both ways.
    EXPECT_TRUE(d->is_sensitive_attr(html::ATTR_CLASS, deep));
    EXPECT_TRUE(deep);
    EXPECT_TRUE(d->is_sensitive_attr(attr_id("bgcolor"), deep));
    EXPECT_FALSE(deep);
    EXPECT_TRUE(d->is_sensitive_attr(attr_id("data-k"), deep)) << "a selector of the document tests it";
    EXPECT_TRUE(deep);
    EXPECT_TRUE(d->is_sensitive_attr(html::ATTR_VALUE, deep)) << "the stock sheet tests it";
    EXPECT_FALSE(d->is_sensitive_attr(attr_id("data-none"), deep));
    // The attr(data-c) rule belongs to the ::before of s, so the attribute means nothing to d,
    // though both share one sheet.
    EXPECT_FALSE(d->is_sensitive_attr(attr_id("data-c"), deep));
    html::element* s = by_id(u"s");
    // Getting the style of s has to come first, because the next line goes through s->generated.
    // Once the ::before has its style too, s reports data-c as an attribute it depends on.
    s->get_style(v, doc.get());
    s->generated->before->get_style(v, doc.get());
    EXPECT_TRUE(s->is_sensitive_attr(attr_id("data-c"), deep)) << "generated content reads it";
    for (const char* name : {"width", "height", "x", "y"}) EXPECT_TRUE(html::element::is_positioned_attr(attr_id(name)));
    EXPECT_FALSE(html::element::is_positioned_attr(attr_id("size")));
}

TEST_F(element_attributes, attribute_or_variable) {
    load("<div id=p href=up><a id=a href=here></a><a id=b></a><a id=c></a><b id=t target=own></b></div>",
         "#a { --target: attr(href) } #b { --target: parent-attr(href) } #c { --target: attr(missing) }"
         "#t { --target: attr(href) } a { --flag: attr(href) } #c { --flag: false }");
    tool::ustring out;
    // Here a has no target attribute, so the variable answers with its own href; b reads the
    // parent's href through parent-attr and gets "up". For c the attribute named in attr() does
    // not exist: the call still succeeds, and the text holds the name "missing".
    EXPECT_TRUE(by_id(u"a")->get_attr_or_var("target", out));
    EXPECT_EQ(utf8(out), "here");
    EXPECT_TRUE(by_id(u"b")->get_attr_or_var("target", out));
    EXPECT_EQ(utf8(out), "up");
    EXPECT_TRUE(by_id(u"c")->get_attr_or_var("target", out));
    EXPECT_NE(utf8(out).find("missing"), std::string::npos) << utf8(out);
    // This element has both a target attribute and a --target variable, and the attribute wins.
    // The last check, on p, has neither and returns false.
    EXPECT_TRUE(by_id(u"t")->get_attr_or_var("target", out));
    EXPECT_EQ(utf8(out), "own");
    EXPECT_FALSE(by_id(u"p")->get_attr_or_var("target", out));

    bool on = false;
    // The return value says whether a setting was found, and on carries it. The href "here" counts
    // as true. For c the id rule overrides the rule for a, so the call succeeds with on set to
    // false, unlike b, where nothing is found.
    EXPECT_TRUE(by_id(u"a")->get_bool_attr_or_var("flag", on));
    EXPECT_TRUE(on);
    EXPECT_FALSE(by_id(u"b")->get_bool_attr_or_var("flag", on)) << "attr() of a missing attribute";
    EXPECT_TRUE(by_id(u"c")->get_bool_attr_or_var("flag", on));
    EXPECT_FALSE(on);
    // The plain attribute works without any variable, and "off" is read as false, just as it is
    // for the disabled attribute.
    by_id(u"p")->atts.set(attr_id("flag"), u"off");
    EXPECT_TRUE(by_id(u"p")->get_bool_attr_or_var("flag", on));
    EXPECT_FALSE(on);
}

} // namespace
