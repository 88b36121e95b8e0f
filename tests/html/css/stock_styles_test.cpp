// The stock style sheets: parsed once from the built-in resources, the
// behaviors and style sets they give the built-in elements, and the host's
// replacing and appending.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <cctype>
#include "gool/image.h"
#include "gool/name.h"
#include "html/css/stock_styles.h"
#include "html/css/style_def.h"
#include "html/css/style_records.h"
#include "tool/resources.h"
#include "style_sheet_helpers.h"
#include "value_dump.h"
#include "tool/debug.h"

namespace stock_styles_test {

using namespace html_test;

namespace {

using attrs = std::vector<std::pair<const char*, const char*>>;

// Builds an element outside any tree, owned by the returned handle. An attribute given with an
// empty value is still set, so {"multiple", ""} stands for a bare attribute that selectors can
// match by presence.
eh make(const char* tag_name, const attrs& a = {}) {
    eh e(new element(html::tag::symbol(tool::chars(tag_name), true)));
    for (const auto& [name, value] : a)
        e->atts.set(gool::name::symbol(tool::chars(name)), tool::wchars(tool::ustring(tool::chars(value)).c_str()));
    return e;
}

// Diagnostics of the style subsystem that reach the process-wide sink.
struct sink {
    // The sink hands its own address to the process-wide output, so it must stay in scope for as
    // long as messages are to be collected. The destructor puts the default printer back, so that
    // nothing later calls into a dead object.
    sink() { tool::setup_debug_output(this, record); }
    ~sink() { tool::setup_debug_output(nullptr, tool::default_debug_printer); }
    static void record(void* self, unsigned subsystem, unsigned, const char16_t* text, unsigned n) {
        // Only subsystem 2, the style subsystem, is kept. The text comes with its length, so the
        // string is built from both instead of relying on a terminating zero.
        if (subsystem == 2) static_cast<sink*>(self)->lines.push_back(tool::string(tool::wchars(text, n)).c_str());
    }
    std::vector<std::string> lines;
};

// What the element's style assembly takes from the stock bag: its matching
// rules, then the rules of its set (the base set when its appearance is
// none). A child with no set of its own is inside its parent's, as the
// inherited style-set gives it.
struct cascade {
    // Besides the collected rules, the list carries the style_set, style_set_base and appearance
    // that those rules assigned.
    html::style_list list;
    tool::handle<html::style> st;
    // The set whose rules were really added. It differs from list.style_set when the base set was
    // taken instead or when the parent's set was used.
    tool::string set;
};

// The order matters: rules_for must run first because it fills in the set names, the set's rules
// are added next, and apply then turns the complete list into a style. Nothing is stored on the
// element, so a caller that needs the style there must assign it.
cascade stock_cascade(html::style_bag* bag, element* e, html::document* doc) {
    cascade c;
    bag->rules_for(e, doc, c.list);
    tool::string set = c.list.style_set;
    // Appearance 1 is none. For an input with std-edit and std-edit-base this picks std-edit-base;
    // an element without a base set keeps its normal set.
    if (c.list.appearance == 1 && !c.list.style_set_base.is_empty()) set = c.list.style_set_base;
    // Only the direct parent is consulted, and only through a style already stored on it. A test
    // of a control's part must therefore assign the control's style before it calls this for the
    // part.
    if (set.is_empty() && e->parent_element() && e->parent_element()->style)
        set = e->parent_element()->style->style_set;
    // With no set found, the style comes from the bag's own matching rules alone.
    if (!set.is_empty()) bag->style_set_rules_for(e, c.list, set);
    c.st = apply(c.list, e, true);
    c.set = set;
    return c;
}

std::string behavior_of(html::style_bag* bag, element* e, html::document* doc) {
    // The cascade is a temporary that ends with this statement, so the behavior is copied into a
    // std::string before its style handle is released.
    return stock_cascade(bag, e, doc).st->behavior.c_str();
}

// Every declaration of the bag and its sets names a known property.
void unknown_properties(html::style_bag* bag, std::vector<std::string>& out, int depth = 0) {
    // Property ids below 241 count as known. For the others the symbol name is recorded, so that a
    // failure shows the property as the sheet spelled it.
    for (const auto& r : bag->rules)
        for (const auto& d : r->declarations->declarations)
            if (d.id >= 241) out.push_back(html::cssa::symbol_name(d.id).c_str());
    // Sets can hold sets of their own. The limit lets the walk check the bag at depth 0 and nested
    // sets down to depth 4, and it also bounds the recursion should sets refer to each other.
    if (depth < 4)
        for (int i = 0; i < bag->named_sets.size(); ++i) unknown_properties(bag->named_sets[i].get(), out, depth + 1);
}

struct stock_fixture : ::testing::Test {
    // The stock styles are process-wide, so they are dropped before and after each test. Otherwise
    // a sheet appended or replaced by one test would show up in the next. Bag pointers from
    // stock() must not be kept beyond a test.
    void SetUp() override { html::application::destroy_stock_styles(); }
    void TearDown() override { html::application::destroy_stock_styles(); }
    html::style_bag* stock() { return html::application::stock_styles(); }
    tool::handle<html::document> doc{new html::document(tool::string("file:///doc.htm"))};
    // The element under a body of the document, inside the given ancestors.
    element* place(eh e, std::vector<eh> ancestors = {}) {
        // Each call adds a fresh body to the document, so elements placed earlier stay in the tree
        // but share no parent with the new one. Sibling or child selectors therefore see only what
        // this call built.
        eh parent = make("body");
        doc->append(parent, nullptr);
        for (eh& a : ancestors) {
            // The parent moves down one level per step, so ancestors are listed outermost first:
            // {toolbar, div} gives body > toolbar > div > element.
            parent->append(a, nullptr);
            parent = a;
        }
        parent->append(e, nullptr);
        // The handle passed in ends with the call, so the returned plain pointer relies on the
        // tree to keep the element alive.
        return e.get();
    }
};

} // namespace

TEST_F(stock_fixture, parsed_once_without_diagnostics) {
    // The sink has to be in place before the first stock() call, since that call does the parsing
    // and would send its diagnostics elsewhere.
    sink s;
    html::style_bag* bag = stock();
    ASSERT_TRUE(bag);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(s.lines.empty()) << s.lines.front();
    EXPECT_EQ(stock(), bag) << "the second call parses nothing";
    EXPECT_EQ(html::application::stock_styles_doc()->url, "ostrel:ux-master.css");
    EXPECT_TRUE(html::application::stock_styles_doc()->stock);

    ASSERT_GT(bag->rules.size(), 50);
    bool base_rule = false, ux_rule = false;
    for (const auto& r : bag->rules) {
        // A single space is the origin key of stock rules. The same key is expected after a host
        // replaces the sheet, as the last fixture test checks.
        EXPECT_EQ(r->origin_key, " ");
        // A rule keeps the address of the sheet it was written in, so imported rules can be told
        // apart from those of the importing sheet. Finding both addresses proves that the import
        // was loaded.
        base_rule |= r->url == "ostrel:master-base.css";
        ux_rule |= r->url == "ostrel:ux-master.css";
    }
    EXPECT_TRUE(base_rule && ux_rule) << "the relative import resolves inside the built-in scheme";
    std::vector<std::string> unknown;
    unknown_properties(bag, unknown);
    EXPECT_TRUE(unknown.empty()) << unknown.front();

    // What the sheets define besides rules.
    for (const char* c : {"WINDOW_BORDER_RADIUS", "WIDGET_BORDER_RADIUS", "STD-OUTLINE-FOCUS", "STD-CHECK-NO",
                          "STD-CHECK-YES", "STD-CHECK-MANY", "STD-CHECK-SIZE", "STD-CHECK-YES-SIZE",
                          "SMALL-ICON-SIZE"})
        EXPECT_FALSE(bag->get_const(tool::chars(c)).is_undefined()) << c;
    for (const char16_t* m : {u"POPUP_SHAPE", u"POPUP_LIST_SHAPE", u"POPUP_ITEM_SHAPE", u"STD-BUTTON-NORMAL",
                              u"STD-BUTTON-DEFAULT", u"STD-OPTION-FOCUS", u"STD-MENU-ITEM-HOVER",
                              u"STD-TB-BUTTON-CHECKED"})
        EXPECT_TRUE(html::find_mixin(bag, tool::wchars(m))) << html_test::utf8_of(tool::wchars(m));
    EXPECT_TRUE(bag->key_frames.exists(tool::ustring(u"std-progress-slide")));
    for (const char* set : {"std-v-scrollbar", "std-h-scrollbar"}) {
        // The slider is looked up by name, without an element, so the set must offer a style for
        // it even with an empty state.
        html::style_bag* sb = bag->get_named_set(tool::chars(set));
        ASSERT_TRUE(sb) << set;
        EXPECT_TRUE(sb->style_for(u"slider", html::ui_state(), nullptr)) << set;
    }
}

// The theme declares every colour variable on html, and again (all but the
// border radius) for the dark theme.
TEST_F(stock_fixture, theme_variables_light_and_dark) {
    // This list must match the light theme exactly: the loop below finds names missing from the
    // sheet, and the size check at the end finds variables missing here. A variable added to the
    // theme has to be added here too.
    static const char* const names[] = {
        "panel", "panel-text", "document", "document-text", "accent", "accent-lite", "accent-dark",
        "widget-back", "widget-text", "widget-border", "button-face", "button-pressed",
        "button-pressed-alt", "button-text", "button-text-alt", "button-hover", "widget-disabled",
        "widget-disabled-text", "button-scrollbar", "slider-scrollbar", "slider-scrollbar-hover",
        "info-back", "border-radius", "highlight", "highlight-nf", "highlight-focus", "highlight-text",
        "highlight-hover", "selection", "selection-text", "selection-nf", "selection-nf-text",
        "danger-color", "success-color", "warning-color", "hyperlink"};
    // These are borrowed pointers into the bag's rules, valid only while the stock bag lives.
    std::vector<html::style_prop_list*> themes;
    for (const auto& r : stock()->rules)
        if (r->tag_name == "html" && !r->declarations->variables.is_empty()) themes.push_back(r->declarations);
    // This is an assertion that ends the test because the lines after it index both entries. A
    // third html rule with variables would also fail here.
    ASSERT_EQ(themes.size(), 2u);
    // The light theme is the one that also sets the document's colours.
    if (themes[0]->declarations.is_empty()) std::swap(themes[0], themes[1]);
    for (const char* n : names) {
        bool light = false, dark = false;
        for (const auto& v : themes[0]->variables) light |= v.key == tool::string(n);
        for (const auto& v : themes[1]->variables) dark |= v.key == tool::string(n);
        EXPECT_TRUE(light) << n;
        // Both sides are booleans, so the check works in two directions: "panel" must be present
        // in the dark theme, while "border-radius" must be absent from it.
        EXPECT_EQ(dark, std::string(n) != "border-radius") << n;
    }
    EXPECT_EQ(themes[0]->variables.size(), int(std::size(names)));
}

TEST_F(stock_fixture, built_in_resources) {
    stock_style_resource r = get_stock_style_resource();
    EXPECT_EQ(html_test::utf8_of(tool::wchars(r.name)), "ux-master.css");
    // Comparing the start addresses shows that both lookups lead to the same built-in bytes, not
    // merely to equal text.
    EXPECT_EQ(r.data.start, get_resource(u"ux-master.css").start);
    EXPECT_FALSE(get_resource(u"master-base.css").is_empty());
}

// Every row of the three tables: the element's sets and its behavior.
TEST_F(stock_fixture, elements_get_their_sets_and_behaviors) {
    // The set and base columns are checked against what the matching rules assigned, the behavior
    // column against the finished style. Elements can share a set and still differ: a text input
    // and a password input both get std-edit, yet end with edit and password.
    struct row {
        const char* tag;
        attrs a;
        const char* set;      // expected style-set ("" none)
        const char* base;     // expected style-set-base
        const char* behavior; // through the sets
    } rows[] = {
        {"input", {}, "std-edit", "std-edit-base", "edit"},
        {"input", {{"type", "text"}}, "std-edit", "std-edit-base", "edit"},
        {"widget", {{"type", "text"}}, "std-edit", "std-edit-base", "edit"},
        {"input", {{"type", "password"}}, "std-edit", "std-edit-base", "password"},
        {"widget", {{"type", "currency"}}, "std-edit", "std-edit-base", "edit"},
        {"input", {{"type", "number"}}, "std-number-edit", "std-number-edit-base", "number"},
        {"widget", {{"type", "decimal"}}, "std-number-edit", "std-number-edit-base", "decimal"},
        {"input", {{"type", "integer"}}, "std-number-edit", "std-number-edit-base", "integer"},
        {"button", {}, "std-button", "std-button-base", "button"},
        {"input", {{"type", "submit"}}, "std-button", "std-button-base", "button"},
        {"input", {{"type", "reset"}}, "std-button", "std-button-base", "button"},
        {"widget", {{"type", "button"}}, "std-button", "std-button-base", "button"},
        {"widget", {{"type", "menu"}}, "std-button-menu", "std-button-base", "button popup-menu"},
        {"button", {{"type", "menu"}}, "std-button-menu", "std-button-base", "button popup-menu"},
        {"button", {{"type", "selector"}}, "std-selector", "std-button-base", "button popup-selector"},
        {"input", {{"type", "radio"}}, "std-radio", "std-radio-base", "radio"},
        {"button", {{"type", "radio"}}, "std-radio", "std-radio-base", "radio"},
        {"input", {{"type", "checkbox"}}, "std-checkbox", "std-checkbox-base", "check"},
        {"widget", {{"type", "checkbox"}}, "std-checkbox", "std-checkbox-base", "check"},
        {"toggle", {}, "std-toggle", "std-toggle-base", "toggle"},
        {"toggle", {{"type", "radio"}}, "std-toggle", "std-toggle-base", "radio"},
        {"button", {{"type", "toggle"}}, "std-toggle", "std-toggle-base", "toggle"},
        {"popup", {}, "std-popup", "std-popup-base", ""},
        {"progress", {}, "std-progress", "std-progress-base", "progress"},
        {"input", {{"type", "progress"}}, "std-progress", "std-progress-base", "progress"},
        {"meter", {}, "std-meter", "std-meter-base", "progress"},
        {"select", {{"size", "5"}}, "std-select", "std-select-base", "select"},
        {"select", {{"type", "list"}, {"multiple", "checkmarks"}}, "std-select-checkmarks", "std-select-base",
         "select-checkmarks"},
        {"widget", {{"type", "select"}, {"multiple", ""}}, "std-select-multiple", "std-select-base",
         "select-multiple"},
        {"switch", {}, "std-select-switch", "std-select-switch-base", "select"},
        {"select", {{"type", "tree"}}, "std-tree", "std-tree-base", "tree-view"},
        {"widget", {{"type", "tree"}, {"multiple", "checkmarks"}}, "std-tree-checkmarks", "std-tree-base",
         "tree-checkmarks"},
        {"select", {}, "std-select-dropdown", "std-select-dropdown-base", "dropdown-select"},
        {"select", {{"size", "1"}}, "std-select-dropdown", "std-select-dropdown-base", "dropdown-select"},
        {"select", {{"type", "dropdown"}, {"multiple", ""}}, "std-select-dropdown", "std-select-dropdown-base",
         "dropdown-multi-select"},
        {"popup", {{"type", "select"}}, "std-select-popup", "std-select-popup-base", "select"},
        {"textarea", {}, "std-textarea", "std-textarea-base", "textarea"},
        {"plaintext", {}, "std-plaintext", "std-plaintext-base", "plaintext"},
        {"plaintext", {{"linenumbers", ""}}, "std-plaintext-numbers", "std-plaintext-numbers-base", "plaintext"},
        {"htmlarea", {}, "std-htmlarea", "std-htmlarea-base", "richtext"},
        {"input", {{"type", "hslider"}}, "std-hslider", "std-hslider-base", "slider"},
        {"widget", {{"type", "vslider"}}, "std-vslider", "std-vslider-base", "slider"},
        {"frame", {{"type", "pager"}}, "std-pager", "", "pager"},
        {"menu", {{"class", "popup"}}, "std-popup-menu", "std-popup-menu-base", "menu"},
        {"menu", {{"class", "context"}}, "std-popup-menu", "std-popup-menu-base", "menu"},
        {"input", {{"type", "calendar"}}, "std-calendar", "std-calendar-base", "calendar"},
        {"widget", {{"type", "date"}}, "std-date", "std-date-base", "date"},
        {"input", {{"type", "masked"}}, "std-masked-edit", "std-masked-edit-base", "masked-edit"},
        {"input", {{"type", "time"}}, "std-time-edit", "std-time-edit-base", "time"},
        {"details", {}, "std-details", "std-details-base", ""},
        {"terminal", {}, "std-terminal", "", "terminal"},
        // Direct assignments.
        {"form", {}, "", "", "form"},
        {"a", {{"href", "x.htm"}}, "", "", "hyperlink"},
        {"lottie", {}, "", "", "lottie"},
        {"widget", {{"type", "vscrollbar"}}, "", "", "scroll-bar"},
        {"input", {{"type", "hscrollbar"}}, "", "", "scroll-bar"},
        {"iframe", {}, "", "", "frame"},
        {"frame", {{"history", ""}}, "", "", "history frame"},
        {"frameset", {{"cols", "1*,1*"}}, "", "", "frame-set"},
        {"frameset", {{"rows", "1*"}, {"history", ""}}, "", "", "history frame-set"},
        {"menu", {{"class", "window"}}, "", "", "sys-menu-bar"},
        {"div", {{"selectable", ""}}, "", "", "selectable"},
    };
    html::style_bag* bag = stock();
    for (const row& r : rows) {
        // The label joins tag and attributes, for example "input type=password", so that a failure
        // in the loop names its row.
        std::string name = r.tag;
        for (const auto& [k, v] : r.a) name += std::string(" ") + k + "=" + v;
        element* e = place(make(r.tag, r.a));
        cascade c = stock_cascade(bag, e, doc.get());
        EXPECT_EQ(c.list.style_set, r.set) << name;
        // An empty base, as for the pager frame or the terminal, means that there is no separate
        // set to fall back on when the appearance is none.
        EXPECT_EQ(c.list.style_set_base, r.base) << name;
        EXPECT_EQ(c.st->behavior, r.behavior) << name;
    }
    // Rows that depend on the parent: buttons of tool bars (directly or in
    // a div), a button's menu, a menu in a system menu bar.
    struct nested {
        const char* parents; // tag names, outermost first
        // Null leaves the type attribute out altogether, which is not the same as an empty type.
        const char* type;    // the button's type, or null
        const char* set;
        const char* behavior;
    } in_toolbar[] = {
        {"toolbar", nullptr, "std-toolbar-button", "clickable"},
        {"toolbar div", nullptr, "std-toolbar-button", "clickable"},
        {"toolbar", "checkbox", "std-toolbar-button", "check"},
        {"toolbar div", "radio", "std-toolbar-button", "radio"},
        {"toolbar", "menu", "std-toolbar-button-menu", "clickable popup-menu"},
        {"toolbar div", "menu", "std-toolbar-button-menu", "clickable popup-menu"},
    };
    for (const nested& r : in_toolbar) {
        std::vector<eh> parents;
        // The parents are found by searching for these two names in this fixed order, not by
        // splitting the string. "toolbar div" gives a toolbar with a div inside; another tag name
        // in the table would be ignored until it is added here.
        for (const char* p : {"toolbar", "div"})
            if (std::string(r.parents).find(p) != std::string::npos) parents.push_back(make(p));
        attrs a;
        if (r.type) a.push_back({"type", r.type});
        element* e = place(make("button", a), parents);
        cascade c = stock_cascade(bag, e, doc.get());
        std::string name = std::string(r.parents) + " > button " + (r.type ? r.type : "");
        EXPECT_EQ(c.list.style_set, r.set) << name;
        // Plain, checkable and menu buttons of a tool bar have different themed sets or behaviors
        // but share this one base.
        EXPECT_EQ(c.list.style_set_base, "std-toolbar-button-base") << name;
        EXPECT_EQ(c.st->behavior, r.behavior) << name;
    }
    cascade button_menu = stock_cascade(bag, place(make("menu"), {make("button", {{"type", "menu"}})}), doc.get());
    EXPECT_EQ(button_menu.list.style_set, "std-popup-menu");
    EXPECT_EQ(button_menu.st->behavior, "menu");
    // A menu inside a system menu bar.
    EXPECT_EQ(behavior_of(bag, place(make("menu"), {make("menu", {{"class", "window"}})}), doc.get()), "sys-menu");
    // The context menus of the text controls and the selectable area.
    EXPECT_EQ(stock_cascade(bag, place(make("input")), doc.get()).st->context_menu_text, "ostrel:menu-edit.htm");
    EXPECT_EQ(stock_cascade(bag, place(make("htmlarea")), doc.get()).st->context_menu_text,
              "ostrel:menu-richtext.htm");
    EXPECT_EQ(stock_cascade(bag, place(make("p", {{"selectable", ""}})), doc.get()).st->context_menu_text,
              "ostrel:menu-selectable.htm");
}

// Parts inside controls: their behavior comes from the set of the control.
TEST_F(stock_fixture, parts_of_controls) {
    // The control is the direct parent of the part. Its attributes matter as much as the part's:
    // the caption of a select is clickable, but with the editable attribute on the select it
    // becomes edit.
    struct row {
        const char* control;
        attrs a;
        const char* part;
        attrs part_attrs;
        // Here "none" is the literal behavior value that the sheet assigns. It differs from the
        // empty string, which the other tables use for an element that gets no behavior at all.
        const char* behavior;
    } rows[] = {
        {"input", {{"type", "number"}}, "caption", {}, "edit"},
        {"input", {{"type", "number"}}, "button", {}, "clickable"},
        {"select", {}, "caption", {}, "clickable"},
        {"select", {{"editable", ""}}, "caption", {}, "edit"},
        {"select", {}, "popup", {{"class", "list"}}, "select"},
        {"select", {{"multiple", ""}}, "popup", {}, "select-checkmarks"},
        {"select", {}, "button", {}, "clickable"},
        {"select", {{"multiple", ""}}, "var", {}, "clickable"},
        {"input", {{"type", "hslider"}}, "button", {}, "none"},
        {"widget", {{"type", "vslider"}}, "div", {{"class", "slider"}}, "none"},
        {"input", {{"type", "date"}}, "caption", {}, "masked-edit"},
        {"input", {{"type", "date"}}, "button", {}, "none"},
        {"input", {{"type", "time"}}, "caption", {}, "masked-edit"},
        {"input", {{"type", "time"}}, "button", {}, "clickable"},
        {"menu", {{"class", "popup"}}, "menu", {}, "menu"},
    };
    html::style_bag* bag = stock();
    for (const row& r : rows) {
        std::string name = std::string(r.control) + " > " + r.part;
        // The handle is kept because the control is needed again after it has been placed, when
        // its style is computed and stored.
        eh control = make(r.control, r.a);
        element* part = place(make(r.part, r.part_attrs), {control});
        // This must come after placing and before the part is examined. The control's style
        // carries its set name, and the part finds it there: the caption of a number input becomes
        // edit only through the set of that input.
        control->style = stock_cascade(bag, control.get(), doc.get()).st;
        EXPECT_EQ(behavior_of(bag, part, doc.get()), r.behavior) << name;
    }
}

// The themed sets derive from the base sets and add only the look: with
// appearance none the element keeps the behavior and loses the theme.
TEST_F(stock_fixture, appearance_none_keeps_the_behavior_only) {
    html::style_bag* bag = stock();
    html::style_bag* themed = bag->get_named_set("std-edit");
    html::style_bag* base = bag->get_named_set("std-edit-base");
    ASSERT_TRUE(themed && base);
    // A derived set sits one level above the set it derives from, whatever the level of the base
    // is.
    EXPECT_EQ(themed->level, base->level + 1);
    // The themed set lists the base's rule objects themselves, not copies, so taking the themed
    // set alone is enough to get the base rules as well.
    for (const auto& r : base->rules) EXPECT_GE(themed->rules.index_of(r), 0) << "the same rule objects";

    element* plain = place(make("input"));
    cascade themed_look = stock_cascade(bag, plain, doc.get());
    EXPECT_EQ(themed_look.set, "std-edit");
    // The border serves as the sign of the theme: it must be defined here and undefined in the
    // bare case below, while both cases keep the edit set family.
    EXPECT_TRUE(themed_look.st->border_style[0].is_defined()) << "the theme draws a border";

    eh e = make("input", {{"style", "appearance: none"}});
    element* bare = place(e);
    // The steps of stock_cascade are written out because the appearance has to be set between
    // collecting the matching rules and choosing the set.
    html::style_list list;
    bag->rules_for(bare, doc.get(), list);
    list.appearance = 1; // as the element's appearance none gives it
    // An empty or different base would make the checks below meaningless, so the test stops here
    // in that case.
    ASSERT_EQ(list.style_set_base, "std-edit-base");
    bag->style_set_rules_for(bare, list, list.style_set_base);
    tool::handle<html::style> st = apply(list, bare, true);
    EXPECT_EQ(st->behavior, "edit");
    EXPECT_FALSE(st->border_style[0].is_defined()) << "none of the theme's looks";
}

TEST_F(stock_fixture, documents_fall_back_to_the_stock_sets) {
    // The document hands out the stock set object itself, hence the comparison of pointers.
    EXPECT_EQ(doc->get_named_style_set("std-button"), stock()->get_named_set("std-button"));
    // "none" and an undefined name both give a null set, so callers have to test the result.
    EXPECT_FALSE(doc->get_named_style_set("none"));
    EXPECT_FALSE(doc->get_named_style_set("no-such-set"));
    // A document that defines the set uses its own.
    sheet_fixture f;
    // The helper fixture has its own document, so the set defined here does not reach the doc
    // member used above.
    f.parse(u"@set std-button { :root { color: red } }");
    html::style_bag* own = f.doc->get_named_style_set("std-button");
    ASSERT_TRUE(own);
    // A document's own set takes precedence over the stock set of the same name and leaves the
    // stock one in place.
    EXPECT_NE(own, stock()->get_named_set("std-button"));
    // A document's set derives from a stock set.
    f.parse(u"@set my-edit < std-edit-base { :root { color: blue } }", "B");
    html::style_bag* mine = f.doc->get_named_style_set("my-edit");
    ASSERT_TRUE(mine);
    // The level is counted from the stock base, which shows that the name after "<" was resolved
    // through the fallback to the stock sets.
    EXPECT_EQ(mine->level, stock()->get_named_set("std-edit-base")->level + 1);
    // This covers both sheets parsed above: neither redefining a stock set name nor deriving from
    // a stock set may produce a message.
    EXPECT_TRUE(f.messages().empty());
}

TEST_F(stock_fixture, hosts_append_to_or_replace_the_sheet) {
    html::style_bag* bag = stock();
    // These two elements are placed once and examined again after each change of the sheet. That
    // works because stock_cascade collects the rules anew on every call.
    element* b = place(make("button"));
    element* in = place(make("input"));
    // Same selector, same specificity and level: the appended rule is later.
    html::application::set_stock_styles(tool::chars("form { behavior: my-form; }"), true);
    // Appending adds to the existing bag, so pointers obtained before it still refer to the
    // current stock styles.
    EXPECT_EQ(stock(), bag);
    EXPECT_EQ(behavior_of(bag, place(make("form")), doc.get()), "my-form");
    // Rules that the appended text does not touch keep their effect.
    EXPECT_EQ(behavior_of(bag, b, doc.get()), "button");

    // A replacement without the edit sets leaves inputs without the edit
    // behavior.
    html::application::set_stock_styles(tool::chars("button { behavior: plain; }"), false);
    // After a replacement the bag has to be fetched again; the pointer taken at the start of the
    // test is no longer used from here on.
    html::style_bag* replaced = stock();
    EXPECT_EQ(html::application::stock_styles_doc()->url, "ostrel:master.css");
    EXPECT_TRUE(html::application::stock_styles_doc()->stock);
    // The input is unchanged, but the rule that assigned its set went away with the old sheet, so
    // neither a set nor a behavior is left.
    EXPECT_EQ(behavior_of(replaced, in, doc.get()), "");
    EXPECT_EQ(behavior_of(replaced, b, doc.get()), "plain");
    // The document's fallback follows the replacement too: it looks in the current stock bag,
    // where the edit sets no longer exist.
    EXPECT_FALSE(doc->get_named_style_set("std-edit"));
    for (const auto& r : replaced->rules) EXPECT_EQ(r->origin_key, " ");
}

// Every built-in resource the stock sheets name ("ostrel:NAME") is in the
// built-in archive, and the images among them decode.
TEST(stock_sheets, every_resource_they_name_is_built_in) {
    // Counts the names found, so that a search which matches nothing cannot pass unnoticed.
    int named = 0;
    for (const char16_t* sheet : {u"ux-master.css", u"master-base.css"}) {
        tool::bytes b = get_resource(sheet);
        ASSERT_GT(b.length, 0u);
        // The resource is given as start and length, so the string is built from both and does not
        // depend on a terminating zero.
        const std::string text(reinterpret_cast<const char*>(b.start), b.length);
        for (size_t at = text.find("ostrel:"); at != std::string::npos; at = text.find("ostrel:", at + 1)) {
            // Seven is the length of "ostrel:". For "ostrel:menu-edit.htm" followed by a bracket
            // or a quote, the scan stops at that character and the name is "menu-edit.htm".
            size_t end = at + 7;
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold for bytes outside ASCII.
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                         text[end] == '.' || text[end] == '_'))
                ++end;
            const std::string name = text.substr(at + 7, end - at - 7);
            ++named;
            // Widening byte by byte is enough here, since the scan admits only letters, digits and
            // three punctuation marks.
            const std::u16string wide(name.begin(), name.end());
            tool::bytes item = get_resource(wide.c_str());
            EXPECT_GT(item.length, 0u) << name << " named by the stock sheets is not built in";
            // The size test keeps the subtraction from wrapping around for short names. An empty
            // item is skipped because the check above has already reported it.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && item.length) {
                EXPECT_TRUE(gool::image::create(item, tool::chars(name.c_str()))) << name;
            }
        }
    }
    // The count is of mentions over both sheets, so a resource named twice counts twice.
    EXPECT_GE(named, 8);
}

} // namespace stock_styles_test
