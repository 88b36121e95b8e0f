// The behavior base class: settings from attributes or style variables, the
// walks that offer events to an element's behaviors, the default "value"
// handling and the asset hosts hold.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "html/behaviors/calendar.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/dropdowns.h"
#include "html/behaviors/editing/transaction.h"
#include "html/behaviors/form.h"
#include "html/behaviors/frame_set.h"
#include "html/behaviors/history.h"
#include "html/behaviors/masked_edit.h"
#include "html/behaviors/media.h"
#include "html/behaviors/passport.h"
#include "html/behaviors/selects.h"
#include "html/behaviors/slider.h"
#include "html/behaviors/vlist.h"
#include "html/dom/generated_content.h"
#include "html/dom/restyle_fixture.h"
#include "html/view/iwindow.h"
#include "html/view/view.h"
#include "sdk/ostrel.h"

namespace ctl_test {

using namespace html_test;
using html::element;

namespace {

// Reads settings through a plain behavior that is not attached to an element: get_attr is handed
// the element as an argument, so one reader can serve all the cases below.
struct settings : restyle {
    html::ctl reader;
};

TEST_F(settings, an_attribute_else_a_style_variable_else_the_default) {
    // Each id is one case. The parent carries y=9 and the children use other numbers, so a result
    // shows by itself which source was read: #attr holds x=4 and y=3 under a variable of 8, and
    // must answer 4.
    load("<div id=p y=9><b id=none></b><b id=attr x=4 y=3></b><b id=via y=3></b><b id=up y=1></b>"
         "<b id=empty x=''></b><b id=word></b><b id=loop></b><b id=pair></b><b id=before y=3></b>"
         "<b id=lost></b></div>",
         "#via { --x: attr(y) } #up { --x: parent-attr(y) } #attr { --x: 8 } #empty { --x: 5 }"
         "#word { --x: foo } #loop { --x: attr(x) } #pair { --x: attr(z); --z: attr(x) }"
         "#before::before { content: 'b'; --x: attr(y) } #lost { --x: attr(missing) }");
    // The defaults passed in are 7 and 7.5, so an absent setting shows as exactly those in the two
    // number columns, while a present one without a number gives 0. A null text leaves the string
    // overload unchecked for that row.
    static const struct {
        const char16_t* id;
        int as_int;
        double as_double;
        const char* text;
    } cases[] = {
        {u"none", 7, 7.5, ""},   // neither: the defaults
        {u"attr", 4, 4, "4"},    // the attribute wins over the variable
        {u"via", 3, 3, "3"},     // attr(y) reads the element's y
        {u"up", 9, 9, "9"},      // parent-attr(y) reads the parent's
        {u"empty", 5, 5, ""},    // an empty attribute is absent for numbers only
        {u"word", 0, 0, "foo"},  // a variable without a number: present, 0
        {u"loop", 7, 7.5, ""},   // x: attr(x) without x: absent, never endless
        {u"pair", 7, 7.5, ""},   // two variables naming each other: absent
        {u"lost", 0, 0, nullptr}, // attr() of nothing: the variable's own value
    };
    for (const auto& c : cases) {
        element* e = by_id(c.id);
        // The style is computed before the reads, because the cases with --x get their value from
        // the style sheet.
        e->get_style(v, doc.get());
        const std::string id = utf8(tool::wchars(c.id));
        EXPECT_EQ(reader.get_attr(e, "x", 7), c.as_int) << id;
        EXPECT_EQ(reader.get_attr(e, "x", 7.5), c.as_double) << id;
        if (c.text) {
            EXPECT_EQ(utf8(reader.get_attr(e, "x")), c.text) << id;
        }
    }
    element* owner = by_id(u"before");
    owner->get_style(v, doc.get());
    // The ::before element hangs off its owner and is reached once the owner's style has been
    // asked for. The assertion ends the test here rather than letting the next line go through a
    // null pointer.
    ASSERT_TRUE(owner->generated && owner->generated->before);
    element* before = owner->generated->before.get();
    before->get_style(v, doc.get());
    EXPECT_EQ(reader.get_attr(before, "x", 7), 3) << "on ::before attr() reads the owner's attribute";
    // Without an element there is nothing to look up, so the default comes back.
    EXPECT_EQ(reader.get_attr(nullptr, "x", 7), 7);
}

// Subscribes to mouse events; answers `result`, may remove its element.
struct mouse_ctl : html::ctl {
    // The subscription is set in the constructor, so it is in place before the element gets the
    // behavior. The log is held by reference and must outlive the behavior.
    mouse_ctl(std::vector<int>& log, int id, bool result) : log(log), id(id), result(result) {
        subscription = html::HANDLE_MOUSE;
    }
    bool on(html::view& v, element* el, html::event_mouse& e) override {
        // Logged before the removal below, so a behavior that removes its element still leaves its
        // id in the log.
        log.push_back(id);
        // This happens while the view is still walking the element's behaviors, which is the
        // situation the removal test wants.
        if (remove) el->remove(true, &v);
        return result;
    }
    std::vector<int>& log;
    int id;
    bool result;
    bool remove = false;
};

// One element with behaviors that write to a shared log. The ids in the log stand in the order the
// behaviors were called.
struct walks : restyle {
    std::vector<int> log;
    element* e = nullptr;
    void SetUp() override {
        load("<body><div id=e></div></body>");
        e = by_id(u"e");
    }
    // Returns the behavior so that a test can still change its flags after it was attached.
    mouse_ctl* add(int id, bool result) {
        auto* c = new mouse_ctl(log, id, result);
        EXPECT_TRUE(e->attach_behavior(v, c));
        return c;
    }
};

TEST_F(walks, every_subscribed_behavior_hears_the_event_after_one_handled_it) {
    // The first answers true and the second false. The second must still be called, and its false
    // must not undo the first one's true in the result of the whole walk.
    add(1, true);
    add(2, false);
    auto* deaf = new mouse_ctl(log, 3, true);
    // Replaces the mouse subscription before attaching. This behavior would answer true, so its
    // missing 3 in the log shows that it was passed over, not that it declined.
    deaf->subscription = html::HANDLE_KEY;
    e->attach_behavior(v, deaf);
    html::event_mouse down(e, 4, {}, 1);
    EXPECT_TRUE(v.on_element_event(e, down));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // Besides the return value, the event itself carries the mark of having been handled. The mask
    // compares that one bit and ignores the rest of cmd.
    EXPECT_EQ(down.cmd & 0x10000u, 0x10000u);
}

TEST_F(walks, a_handler_removing_its_element_ends_the_walk) {
    // It answers false, so handling cannot be what stops the walk; the removal alone explains why
    // 2 is missing. The element is not touched again after the event.
    add(1, false)->remove = true;
    add(2, false);
    html::event_mouse down(e, 4, {}, 1);
    v.on_element_event(e, down);
    EXPECT_EQ(log, (std::vector<int>{1}));
}

// Keeps what set_value was given.
struct value_ctl : html::ctl {
    // Records the value but leaves the member `value` alone, so what get_value answers is decided
    // by the test and not by earlier sets.
    bool set_value(html::view&, element*, const tool::value& val) override {
        values.push_back(val);
        return true;
    }
    bool get_value(html::view&, element*, tool::value& out) override {
        out = value;
        return true;
    }
    std::vector<tool::value> values;
    tool::value value;
};

TEST_F(walks, a_changed_value_attribute_reaches_set_value_as_text) {
    auto* c = new value_ctl();
    e->attach_behavior(v, c);
    e->set_attr(html::ATTR_VALUE, u"12", &v);
    // A second attribute that must not reach set_value: the count of one below covers both that
    // and a doubled report of the first. It is asserted, since the next lines index the list.
    e->set_attr(gool::name::symbol("title"), u"t", &v);
    ASSERT_EQ(c->values.size(), 1u);
    EXPECT_TRUE(c->values[0].is_string());
    EXPECT_EQ(utf8(c->values[0].get_chars()), "12");
}

TEST_F(walks, accessibility_value_and_editability) {
    auto* c = new value_ctl();
    e->attach_behavior(v, c);
    tool::ustring out;
    c->value = tool::value(5);
    EXPECT_TRUE(c->a11y_get_value(v, e, out));
    EXPECT_EQ(utf8(out), "5");
    // get_value still returns true here. It is the undefined value that makes the accessibility
    // call answer false, and the caller's text then stays as it was.
    c->value = tool::value();
    out = u"kept";
    EXPECT_FALSE(c->a11y_get_value(v, e, out));
    EXPECT_EQ(utf8(out), "kept");
    EXPECT_TRUE(c->is_editable(e));
    // Either state bit alone ends editability, so the read-only bit is cleared again before the
    // disabled one is set.
    e->state |= element::STATE_READONLY;
    EXPECT_FALSE(c->is_editable(e));
    e->state &= ~element::STATE_READONLY;
    e->state |= element::STATE_DISABLED;
    EXPECT_FALSE(c->is_editable(e));
}

// Attached by name, it follows the element's first behavior.
struct external_ctl : html::ctl {
    const char* behavior_name() const override { return "ext"; }
    bool is_external() const override { return true; }
};
struct external_factory : html::ctl_factory {
    external_factory() : ctl_factory("test-ext") {}
    html::ctl* create(element*) override { return new external_ctl(); }
};

TEST_F(walks, an_external_behavior_goes_second_after_a_head_that_is_not) {
    // The name is registered for this test and taken out again at its end, so later tests do not
    // find it.
    html::ctl_factory::add(new external_factory());
    e->attach_behavior(v, tool::chars("test-ext"));
    EXPECT_STREQ(e->behavior->behavior_name(), "ext") << "an empty chain: the head";
    // Empties the chain, so that the second half starts with a head that is not external.
    e->detach_behaviors(&v);
    e->attach_behavior(v, tool::chars("a"));
    e->attach_behavior(v, tool::chars("test-ext"));
    ASSERT_EQ(e->behavior_count(), 2u);
    EXPECT_STREQ(e->behavior_no(0)->behavior_name(), "a");
    EXPECT_STREQ(e->behavior_no(1)->behavior_name(), "ext");
    html::ctl_factory::remove("test-ext");
}

// Counts its deletions.
struct counted_ctl : html::ctl {
    explicit counted_ctl(int& deleted) : deleted(deleted) {}
    ~counted_ctl() override { ++deleted; }
    int& deleted;
};

// The count runs 1 for the host's add_ref, 2 with the engine's handle, 3 after the interface
// query, then 2, 1 and 0 as they are given up. A new behavior therefore starts at zero, and host
// and engine share one counter: whoever lets go last deletes it.
TEST(behavior_asset, counts_on_the_behaviors_one_reference) {
    int deleted = 0;
    auto* c = new counted_ctl(deleted);
    eom_asset_t* a = c->as_asset();
    EXPECT_EQ(html::ctl::from_asset(a), c);
    EXPECT_EQ(a->isa->asset_add_ref(a), 1);
    tool::handle<html::ctl> engine(c);
    EXPECT_EQ(c->get_ref_count(), 2);

    void* out = nullptr;
    // A successful query hands back the same asset and takes a reference for the caller, which the
    // first release below gives back.
    EXPECT_TRUE(a->isa->asset_query_interface(a, html::asset_interface_id, &out));
    EXPECT_EQ(out, a);
    EXPECT_EQ(c->get_ref_count(), 3);
    // Preset to a known address, so a write by the refused query would show. The refusal takes no
    // reference either, or the last release would not reach 0.
    void* untouched = &deleted;
    EXPECT_FALSE(a->isa->asset_query_interface(a, "ostrel.om.other", &untouched));
    EXPECT_EQ(untouched, &deleted);
    EXPECT_EQ(a->isa->asset_get_passport(a), nullptr);

    a->isa->asset_release(a);
    engine = nullptr; // detached: only the host holds it now
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(a->isa->asset_release(a), 0);
    EXPECT_EQ(deleted, 1);
}

// The first letter is enough to prove that the table's function was asked: "value" gives 'v'.
UINT64 fake_atom(const char* name) { return name[0]; }

TEST(behavior_passport, atoms_exist_once_the_api_table_is_known) {
    // The API table is one static pointer shared by the whole program, so it is put back at the
    // end for the tests that follow.
    const OSTREL_API* saved = html::view::plugin_api;
    html::view::plugin_api = nullptr;
    EXPECT_EQ(html::passport_atom("value"), 0u);
    OSTREL_API table{};
    table.OstrelAtomValue_api = &fake_atom;
    html::view::plugin_api = &table;
    EXPECT_EQ(html::passport_atom("value"), uint64_t('v'));
    html::view::plugin_api = saved;
}

// The lowest bit is forced on so that an atom is never 0, the answer that stands for a missing
// table.
UINT64 atom_of(const char* name) { return std::hash<std::string>()(name) | 1; }

// Installs a host API table whose atoms are hashes of the names.
struct with_atoms {
    // Member initializers run before the constructor's body, so this keeps the previous table and
    // not the one installed below.
    const OSTREL_API* saved = html::view::plugin_api;
    OSTREL_API table{};
    with_atoms() {
        table.OstrelAtomValue_api = &atom_of;
        html::view::plugin_api = &table;
    }
    // Restoring in the destructor also covers a test that a failed assertion leaves early.
    ~with_atoms() { html::view::plugin_api = saved; }
};

// These do nothing and are not called here; their addresses serve to recognize the entries in a
// passport.
bool get_nothing(eom_asset_t*, VALUE*) { return true; }
bool set_nothing(eom_asset_t*, VALUE*) { return true; }
bool call_nothing(eom_asset_t*, UINT, VALUE*, VALUE*) { return true; }

TEST(behavior_passport, is_made_once_the_atoms_exist_and_then_kept) {
    static const html::passport_property props[] = {{"size", &get_nothing, &set_nothing}};
    static const html::passport_method methods[] = {{"grow", 2, &call_nothing}};
    // The two template arguments match the one property and one method in the tables above.
    html::static_passport<1, 1> pp;
    const OSTREL_API* saved = html::view::plugin_api;
    html::view::plugin_api = nullptr;
    // The failed attempt must not be remembered: the same object has to build its passport on a
    // later call, once atoms can be made.
    EXPECT_EQ(pp.get("thing", props, methods), nullptr);
    html::view::plugin_api = saved;

    // Declared outside the block because it is compared again after the table is gone.
    eom_passport_t* p;
    {
        with_atoms atoms;
        p = pp.get("thing", props, methods);
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, atom_of("thing"));
    ASSERT_EQ(p->property_count, 1u);
    EXPECT_EQ(p->properties[0].name, atom_of("size"));
    EXPECT_EQ(p->properties[0].setter, &set_nothing);
    ASSERT_EQ(p->method_count, 1u);
    EXPECT_EQ(p->methods[0].name, atom_of("grow"));
    EXPECT_EQ(p->methods[0].params, 2u);
    EXPECT_EQ(pp.get("thing", props, methods), p) << "kept after the table went";
}

// The script names of a passport: "class: prop prop= | method(params)", a
// writable property with "=", names the table of the test does not know "?".
std::string described(const eom_passport_t* p, const std::vector<std::string>& names) {
    // A hash cannot be turned back into its name, so each candidate name is hashed and compared
    // with the atom.
    auto name_of = [&](UINT64 atom) {
        for (const std::string& n : names)
            if (atom_of(n.c_str()) == atom) return n;
        return std::string("?");
    };
    if (!p) return "none";
    std::string s = name_of(p->name) + ":";
    // A property with a setter gets "=", so a read-only one that became writable changes the text.
    for (UINT64 i = 0; i < p->property_count; ++i)
        s += " " + name_of(p->properties[i].name) + (p->properties[i].setter ? "=" : "");
    s += " |";
    for (UINT64 i = 0; i < p->method_count; ++i)
        s += " " + name_of(p->methods[i].name) + "(" + std::to_string(p->methods[i].params) + ")";
    return s;
}

TEST(behavior_passport, behaviors_show_their_script_names) {
    using namespace html::behavior;
    // Must come before the cases: the passports are asked for while the array is built, and one
    // not yet made needs the table for its atoms.
    with_atoms atoms;
    tool::handle<html::ctl> video_coordinator(new video_coordinator_ctl());
    // Most behaviors here are temporaries that are gone before the loop runs, so the passports
    // have to outlive the objects that returned them.
    const struct {
        eom_passport_t* p;
        const char* expected;
    } cases[] = {
        {calendar_ctl().asset_get_passport(), "calendar: mode= | stepUp(1) stepDown(1)"},
        {select_ctl().asset_get_passport(), "select: options currentOption= | optionByValue(1)"},
        {dd_select_ctl().asset_get_passport(), "select: options | showPopup(1) hidePopup(0)"},
        {form_ctl().asset_get_passport(), "form: | submit(0) reset(0)"},
        {frame_set_ctl().asset_get_passport(), "frameset: state= |"},
        {history_ctl().asset_get_passport(), "history: length forwardLength | back(0) forward(0) go(1)"},
        {masked_edit_ctl().asset_get_passport(),
         "masked: groupsCount currentGroup= mask= value= | selectAll(0) selectGroup(1) setGroupValue(2) "
         "getGroupValue(1) groupType(1)"},
        {slider_ctl(nullptr).asset_get_passport(), "slider: min= max= step= |"},
        {vlist_ctl().asset_get_passport(),
         "vlist: firstVisibleItem lastVisibleItem firstVisibleItemIndex lastVisibleItemIndex firstBufferIndex "
         "lastBufferIndex itemsBefore= itemsAfter= itemsTotal slidingWindowSize= | navigate(2) navigateTo(2) "
         "advanceTo(1) scrollBy(1)"},
        {video_coordinator->asset_get_passport(), "videoCoordinator: FPS= |"},
        {transact_ctx::passport(),
         "Transaction: lastPosition | removeAttribute(2) setAttribute(3) setTag(2) setText(2) setInnerHTML(2) "
         "insertHTML(3) insertText(3) insertNode(3) deleteSelection(0) deleteRange(4) deleteNode(1) "
         "collapseSelection(0) split(3) wrap(5) unwrap(1) execCommand(2)"},
    };
    for (const auto& c : cases) {
        // The candidate names come from the expected text itself. A passport entry missing there
        // prints as "?" and fails the comparison, so additions are noticed as well as losses.
        std::vector<std::string> names;
        for (const char* w = c.expected; *w;) {
            // Length of the run up to the next separator. "calendar: mode=" gives 8 for the first
            // name, then 0 at the colon and at the space, then 4 for "mode".
            const size_t n = strcspn(w, " :=()|");
            if (n) names.emplace_back(w, n);
            // At a separator n is 0, and the step of one keeps the loop moving.
            w += n ? n : 1;
        }
        EXPECT_EQ(described(c.p, names), c.expected);
    }
}

} // namespace

} // namespace ctl_test
