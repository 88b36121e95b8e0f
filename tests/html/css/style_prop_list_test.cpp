/*
 * Exercises the containers that hold declarations: a parsed list, the ordered list of such lists
 * that is applied to a style, a rule that forwards to its own list, and a map changed at run time.
 * A parsed list keeps each declaration it is given and settles conflicts when read, while the map
 * keeps one entry per property and tells whether a set changed anything. Properties are addressed
 * by the numeric id that lookup finds for their name.
 */
#include <gtest/gtest.h>
#include <initializer_list>
#include "gool/name.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/css/style_def.h"
#include "html/css/style_prop_list.h"
#include "tool/function_value.h"

namespace style_prop_list_test {

using V = tool::value;

namespace {

unsigned id(const char* name) { return html::cssa::lookup(name); }
// The red component sits in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
V red() { return V::make_color(0x0000FF); }
V blue() { return V::make_color(0xFF0000); }
V text(const char16_t* s) { return V(tool::wchars(s)); }

// Builds a list whose single, normal declaration names a style set; the returned handle keeps it
// alive.
tool::handle<html::style_prop_list> named(const char16_t* set) {
    tool::handle<html::style_prop_list> l(new html::style_prop_list());
    l->set(id("style-set"), text(set), false);
    return l;
}

} // namespace

TEST(style_prop_list, later_declaration_wins_in_the_value) {
    html::style_prop_list l;
    l.set(id("color"), red(), false);
    l.set(id("color"), blue(), false);
    // Both declarations stay in the list. Only the map made by to_value reduces them to one entry
    // per name, with the later one winning.
    EXPECT_EQ(l.declarations.size(), 2);
    EXPECT_FALSE(l.has_important());
    V v = l.to_value();
    EXPECT_TRUE(v.is_map());
    EXPECT_EQ(v.get_item("color"), blue());
    EXPECT_EQ(l.definition().get_item("type"), text(u"default-style"));
}

TEST(style_prop_list, important_declaration_reads_as_a_call) {
    html::style_prop_list l;
    l.set(id("color"), red(), true);
    l.set(id("color"), blue(), false);
    EXPECT_TRUE(l.has_important());
    // Red was set first, but an important declaration is not displaced by a later normal one. It
    // reads as a function named "!important" with the value as its only parameter, so the flag
    // survives in the value.
    V c = l.to_value().get_item("color");
    ASSERT_TRUE(c.is_function());
    EXPECT_EQ(c.get_function()->name, u"!important");
    ASSERT_EQ(c.get_function()->params.size(), 1);
    EXPECT_EQ(c.get_function()->params.value(0), red());
}

TEST(style_prop_list, value_slices) {
    html::style_prop_list l;
    V one[] = {V(1)};
    V two[] = {V(1), V(2)};
    // A slice of one is stored as the bare value. Two values become an array, and so does an empty
    // slice, so a reader must expect an array without elements.
    l.set(id("width"), tool::slice<V>(one, 1), false);
    l.set(id("margin"), tool::slice<V>(two, 2), false);
    l.set(id("padding"), tool::slice<V>(), false);
    EXPECT_EQ(l.declarations[0].val, V(1));
    ASSERT_TRUE(l.declarations[1].val.is_array());
    EXPECT_EQ(l.declarations[1].val.nth_element(1), V(2));
    EXPECT_TRUE(l.declarations[2].val.is_array());
}

TEST(style_prop_list, recorded_names_and_appearance) {
    html::style_prop_list l;
    // This value marks an appearance that is not set. Setting "none" turns it into 1, and setting
    // an undefined value brings the mark back.
    EXPECT_EQ(l.appearance, 0x80000000u);
    l.set(id("style-set"), text(u"x"), false);
    l.set(id("style-set-base"), text(u"y"), true);
    l.set(id("appearance"), text(u"none"), false);
    EXPECT_EQ(l.style_set, "x");
    EXPECT_EQ(l.style_set_base, "y");
    EXPECT_EQ(l.appearance, 1u);
    l.set(id("style-set"), text(u""), false);
    EXPECT_TRUE(l.style_set.is_empty());
    l.set(id("appearance"), V(), false);
    EXPECT_EQ(l.appearance, 0x80000000u);
}

TEST(style_prop_list, variables_change_only_when_different) {
    html::style_prop_list l;
    // The result tells whether the stored value changed. Undefined for a missing name changes
    // nothing, 1 after 1 changes nothing, and 2 after 1 replaces the value in place, so one
    // variable remains.
    EXPECT_FALSE(l.set_var("missing", V()));
    EXPECT_TRUE(l.set_var("x", V(1)));
    EXPECT_FALSE(l.set_var("x", V(1)));
    EXPECT_TRUE(l.set_var("x", V(2)));
    EXPECT_EQ(l.variables.size(), 1);

    tool::handle<html::style> s(new html::style());
    // Variables need nothing of the context.
    alignas(16) char context[64] = {};
    l.apply_variables(reinterpret_cast<const html::element_context&>(context), *s);
    V got;
    // The style files its variables under the name's symbol, not under the string used in set_var.
    ASSERT_TRUE(s->variables.get(gool::name::symbol("x"), got));
    EXPECT_EQ(got, V(2));
}

TEST(style_list, pushing_collects_the_last_names) {
    html::style_list a;
    // The empty name in the middle is passed over and "b" is the last real one. In the second list
    // the empty name comes last and "a" stays.
    for (const char16_t* n : {u"a", u"", u"b"}) a.push(named(n), 127);
    EXPECT_EQ(a.style_set, "b");
    EXPECT_EQ(a.items.size(), 3);

    html::style_list b;
    for (const char16_t* n : {u"a", u""}) b.push(named(n), 3);
    EXPECT_EQ(b.style_set, "a");
    // Each entry keeps the part mask it was pushed with.
    EXPECT_EQ(b.items[1].parts, 3u);

    tool::handle<html::style_prop_list> imp(new html::style_prop_list());
    imp->set(id("color"), red(), true);
    b.push(imp, 127);
    // The two lists pushed before have no important declaration, so only this one counts.
    EXPECT_EQ(b.important_count, 1u);
}

TEST(style_def, forwards_to_its_declarations) {
    tool::handle<html::style_def> rule(new html::style_def());
    tool::string out;
    unsigned appearance = 0x80000000u;
    // A rule without declarations leaves the caller's string as it was and reports nothing
    // important, so callers need no check of their own.
    rule->get_style_set(out);
    EXPECT_TRUE(out.is_empty());
    EXPECT_FALSE(rule->has_important());

    rule->declarations = named(u"menu");
    rule->declarations->set(id("appearance"), text(u"none"), true);
    rule->get_style_set(out);
    rule->get_appearance(appearance);
    EXPECT_EQ(out, "menu");
    EXPECT_EQ(appearance, 1u);
    EXPECT_TRUE(rule->has_important());
    EXPECT_TRUE(rule->definition().get_item("properties").get_item("style-set").is_string());
}

TEST(style_prop_map, run_time_set) {
    html::style_prop_map m;
    // True means that the map changed. The same value again, or undefined for a property that is
    // not there, gives false.
    EXPECT_TRUE(m.set(id("color"), red()));
    EXPECT_FALSE(m.set(id("color"), red()));
    EXPECT_FALSE(m.set(id("width"), V()));
    EXPECT_TRUE(m.set(id("width"), V(1)));
    // A new value moves the property to the end.
    EXPECT_TRUE(m.set(id("color"), blue()));
    ASSERT_EQ(m.declarations.size(), 2);
    EXPECT_EQ(m.declarations[1].id, id("color"));
    EXPECT_EQ(m.declarations[1].val, blue());
    // Undefined removes.
    EXPECT_TRUE(m.set(id("width"), V()));
    EXPECT_EQ(m.declarations.size(), 1);
    // Important is ignored: a map holds normal declarations only.
    EXPECT_TRUE(m.set(id("height"), V(3), true));
    EXPECT_FALSE(m.has_important());
    EXPECT_EQ(m.definition().get_item("type"), text(u"runtime-style"));
}

TEST(style_prop_map, change_type_and_layout_check) {
    html::style_prop_map m;
    m.set(id("display"), text(u"none"));
    EXPECT_FALSE(m.needs_layout_check);
    m.set(id("display"), text(u"block"));
    EXPECT_TRUE(m.needs_layout_check);
    m.set(id("display"), text(u"none"));
    // The flag is sticky: none to block raised it, and going back to none does not lower it.
    EXPECT_TRUE(m.needs_layout_check);

    html::style_prop_map c;
    c.set(id("color"), red());
    c.set(id("width"), V(1));
    // max_change holds the strongest change type of the properties set so far, not that of the
    // last one, so setting color again cannot reduce it.
    EXPECT_EQ(c.max_change, std::max(html::cssa::symbol_change_type(id("color")),
                                     html::cssa::symbol_change_type(id("width"))));
    c.set(id("color"), blue());
    EXPECT_EQ(c.max_change, std::max(html::cssa::symbol_change_type(id("color")),
                                     html::cssa::symbol_change_type(id("width"))));
}

} // namespace style_prop_list_test
