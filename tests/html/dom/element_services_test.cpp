/*
 * Tries out smaller duties of an element one at a time: records attached to it, size notices,
 * custom events, method calls to behaviors, URLs from attributes, context menus and the images it
 * uses. The first tests need a bare element and at most a fake view. Those built on services bind
 * a document to the view, because resolving URLs, delivering events and loading menus go through
 * it. Posted work stays in the view's lists until a test runs it, which is how merging of repeated
 * posts becomes visible.
 */
#include <gtest/gtest.h>
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/css/keyword_tables.h"
#include "html/dom/side_data.h"
#include "html/dom/size_change_notifier.h"
#include "gool/bitmap.h"
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/view/event.h"
#include "html/view/ostreams.h"
#include "../fake_view.h"

using namespace html_test;

TEST(side_data, line_numbers_and_sequential_ids) {
    eh e = el(tag::STYLE);
    // The lowest int stands for a missing line number, so no real line can be mistaken for it.
    EXPECT_EQ(e->line_no(), int(0x80000000));
    EXPECT_EQ(e->sequential_id(), "");
    e->line_no(5);
    e->line_no(9);
    EXPECT_EQ(e->line_no(), 5);
    // Each call added a record of its own, and reading returns the first one found, so the
    // earliest line number wins.
    EXPECT_EQ(e->side_data().size(), 2);
    e->sequential_id(tool::string("B"));
    EXPECT_EQ(e->sequential_id(), "B");
}

TEST(side_data, reading_delayed_values_drops_them_all) {
    eh e = el(tag::DIV);
    e->line_no(1);
    e->delay_value(tool::value(1));
    e->sequential_id(tool::string("A"));
    // The two delayed values are set on either side of another record, so removing them has to
    // pick them out of the middle and the end.
    e->delay_value(tool::value(2));
    // Returns the earliest delayed value and discards the later one unread. Records of other types
    // keep their order, and a second read finds nothing.
    EXPECT_EQ(e->delayed_value().get_int(0), 1);
    ASSERT_EQ(e->side_data().size(), 2);
    EXPECT_TRUE(e->side_data()[0]->is_of_type(html::line_no_holder::marker()));
    EXPECT_TRUE(e->side_data()[1]->is_of_type(html::sequential_id_holder::marker()));
    EXPECT_TRUE(e->delayed_value().is_undefined());
}

TEST(side_data, applied_html_is_one_record) {
    eh e = el(tag::DIV);
    EXPECT_EQ(e->applied_html(), nullptr);
    e->applied_html(u"<b>1</b>");
    // Unlike line numbers, which pile up, the second text replaces the first within the same
    // record.
    e->applied_html(u"<b>2</b>");
    ASSERT_NE(e->applied_html(), nullptr);
    EXPECT_EQ(*e->applied_html(), u"<b>2</b>");
    EXPECT_EQ(e->side_data().size(), 1);
}

TEST(display_keywords, display_and_float) {
    static const struct {
        const char16_t* word;
        bool ok;
        int32_t code;
    } cases[] = {
        {u"INHERIT", true, html::INHERIT_INT},
        {u"table-row-group", true, 8},
        {u"Block", true, 3},
        {u"none", true, 0},
        {u"table-cell", true, 10},
        {u"flex", false, 77},
    };
    for (const auto& c : cases) {
        // Starts from a value that is no result of the accepted words, so the last row proves that
        // a failed parse leaves the output alone. INHERIT and Block also show that case does not
        // matter.
        html::code_v code(77);
        EXPECT_EQ(html::parse_display(code, c.word), c.ok);
        EXPECT_EQ(code.raw(), c.code);
    }
    // An undefined code and an inherited one must stay distinguishable in script values: the first
    // becomes undefined, the second null.
    EXPECT_TRUE(html::float_to_value(html::UNDEFINED_INT).is_undefined());
    EXPECT_TRUE(html::float_to_value(html::INHERIT_INT).is_null());
    tool::value right = html::float_to_value(2);
    EXPECT_EQ(right.get(u""), u"right");
}

TEST(element, position_tests_read_the_style) {
    // An undefined position behaves like static. Being positioned covers relative too, while being
    // out of flow does not, so a relative element separates the last two columns.
    static const struct {
        int32_t position;
        bool relative, positioned, out_of_flow;
    } cases[] = {
        {html::UNDEFINED_INT, false, false, false},
        {html::style::POSITION_STATIC, false, false, false},
        {html::style::POSITION_RELATIVE, true, true, false},
        {html::style::POSITION_ABSOLUTE, false, true, true},
        {html::style::POSITION_POPUP, false, true, true},
    };
    for (const auto& c : cases) {
        eh e = el(tag::DIV);
        tool::handle<html::style> s(new html::style());
        s->position = c.position;
        e->style = s;
        EXPECT_EQ(e->is_relative(nullptr), c.relative) << c.position;
        EXPECT_EQ(e->is_positioned(nullptr), c.positioned) << c.position;
        EXPECT_EQ(e->is_out_of_flow(nullptr), c.out_of_flow) << c.position;
    }
}

TEST(size_change_notifier, one_notification_per_burst) {
    fake_view v;
    eh e = el(tag::DIV);
    e->flags |= element::LAYOUT_SET;
    html::size_change_notifier::post(v, *e);
    html::size_change_notifier::post(v, *e);
    ASSERT_EQ(v.posted.size(), 1u);
    // A busy window postpones it.
    v.window.busy = 1;
    // False means the notifier has not done its work and has to be run again; the element hears
    // nothing meanwhile.
    EXPECT_FALSE((*v.posted[0])());
    EXPECT_TRUE(v.of("on_element_client_size_changed").empty());
    v.window.busy = 0;
    EXPECT_TRUE((*v.posted[0])());
    EXPECT_EQ(v.of("on_element_client_size_changed").size(), 1u);
    // Once the notifier has run, the element accepts a new one. The list holds 2 because the test
    // ran the first by hand, which does not remove it.
    html::size_change_notifier::post(v, *e);
    EXPECT_EQ(v.posted.size(), 2u);
}

TEST(cssa, symbol_of_a_slice_needs_no_terminator) {
    const char text[] = "display: block";
    // The slice covers the 7 characters of "display" and is followed by a colon, so a search for a
    // terminator would read on into ": block".
    EXPECT_EQ(html::cssa::symbol(tool::chars(text, 7)), html::cssa::lookup("display"));
}

namespace {

struct services : testing::Test {
    fake_view v;
    // The URLs expected below are resolved against this address, so its folder, /app/pages/, shows
    // up in them.
    tool::handle<html::document> doc{new html::document(tool::string("file:///app/pages/index.htm"))};
    services() {
        v.add_ref(); // lives on the stack: event delivery counts it too
        doc->pview(&v);
    }
    // Unbinds the view while it still exists, so a document kept alive by another handle is not
    // left pointing at it.
    ~services() override { doc->pview(nullptr); }
    eh add(eh e) {
        doc->append(e.get(), nullptr);
        return e;
    }
};

// Records the names of the custom events its element hears (bubbling).
struct custom_listener : html::ctl {
    bool on(html::view&, element*, html::event_behavior& e) override {
        // Without the test for SINKING, an event would be recorded on its way down to the element
        // as well.
        if (e.event_code() == html::CUSTOM && !(e.cmd & html::SINKING)) heard.push_back(tool::string(e.name).c_str());
        // False leaves the event unconsumed; the listener observes and does not interfere.
        return false;
    }
    std::vector<std::string> heard;
};

TEST_F(services, custom_events_post_once_and_send_unheard) {
    eh e = add(el(tag::DIV));
    // Nobody listens yet, and the return value says so.
    EXPECT_FALSE(e->send_custom_event(v, u"ping", 7));
    tool::handle<custom_listener> b(new custom_listener());
    b->subscription = html::HANDLE_BEHAVIOR_EVENT;
    ASSERT_TRUE(e->attach_behavior(v, b));
    e->post_custom_event(v, u"ping", 7);
    // Same name and same reason as the event still waiting, so it is merged into that one. With
    // reason 8 below it is queued separately, which makes two deliveries in the end.
    e->post_custom_event(v, u"ping", 7);
    ASSERT_EQ(v.posted_events.size(), 1);
    EXPECT_EQ(v.posted_events[0]->event_code(), html::CUSTOM);
    EXPECT_EQ(v.posted_events[0]->name, u"ping");
    EXPECT_EQ(v.posted_events[0]->reason_word, 7u);
    e->post_custom_event(v, u"ping", 8);
    EXPECT_EQ(v.posted_events.size(), 2) << "another reason is another event";
    v.process_posted_things(false);
    EXPECT_EQ(b->heard, (std::vector<std::string>{"ping", "ping"}));
    e->detach_behaviors(&v);
}

// Answers method 7 when subscribed to method calls.
struct seven : html::ctl {
    bool on_method_call(html::view&, element*, html::method_params& p) override { return p.method_id == 7; }
};

TEST_F(services, method_calls_reach_subscribed_behaviors_and_clicks_focus) {
    eh e = add(el(tag::DIV));
    // The tabindex makes the div focusable, which the click fallback depends on.
    e->atts.set(html::ATTR_TABINDEX, u"0");
    html::method_params click(html::method_params::CLICK_METHOD);
    // The call reports false, as no behavior handled it, and yet has the side effect checked next.
    EXPECT_FALSE(e->call_behavior_method(v, click));
    EXPECT_EQ(v.focus_element.ptr(), e.get()) << "an unhandled click focuses a focusable element";

    tool::handle<seven> b(new seven());
    ASSERT_TRUE(e->attach_behavior(v, b));
    html::method_params m(7);
    // The behavior would answer method 7, so a false result here can come from the missing
    // subscription alone.
    b->subscription = 0;
    EXPECT_FALSE(e->call_behavior_method(v, m)) << "not subscribed";
    b->subscription = html::HANDLE_METHOD_CALL;
    EXPECT_TRUE(e->call_behavior_method(v, m));
}

TEST_F(services, attribute_urls_fall_back_to_style_variables) {
    eh e = add(el(tag::DIV));
    e->atts.set(html::ATTR_SRC, u"../img/a.png");
    tool::string url("unchanged");
    EXPECT_TRUE(e->get_attr_url("src", url));
    // "../img" climbs out of /app/pages/, which gives /app/img/a.png.
    EXPECT_STREQ(url.c_str(), "file:///app/img/a.png");

    tool::handle<html::style> st(new html::style());
    st->variables.set(gool::name::symbol("icon"), tool::value(u"icon.png"));
    // A number is passed on as its text, whereas the string variable above is treated as a
    // relative URL and resolved.
    st->variables.set(gool::name::symbol("size"), tool::value(12));
    e->style = st;
    EXPECT_TRUE(e->get_attr_url("icon", url));
    EXPECT_STREQ(url.c_str(), "file:///app/pages/icon.png");
    EXPECT_TRUE(e->get_attr_url("size", url));
    EXPECT_STREQ(url.c_str(), "12");
    EXPECT_FALSE(e->get_attr_url("missing", url));
    // has_attr consults the style variables too: no attribute named icon was ever set.
    EXPECT_TRUE(e->has_attr("icon"));
    EXPECT_TRUE(e->has_attr("src"));
    EXPECT_FALSE(e->has_attr("missing"));

    eh detached = el(tag::DIV);
    detached->atts.set(html::ATTR_SRC, u"a.png");
    url = tool::string("unchanged");
    // Without a document there is no base to resolve against. The call fails although the
    // attribute exists, and leaves the caller's string as it was.
    EXPECT_FALSE(detached->get_attr_url("src", url));
    EXPECT_STREQ(url.c_str(), "unchanged");
}

TEST_F(services, control_types) {
    // For an input the word must be exactly "hidden": a capital letter gives 0, and so does the
    // same type on a div. The tooltip role counts only while the element is in the popup state, so
    // the last two rows differ in that flag alone.
    static const struct {
        unsigned tag;
        const char16_t* type;
        const char16_t* role;
        bool popup;
        int ctl;
    } cases[] = {
        {tag::INPUT, u"hidden", nullptr, false, 34},
        {tag::INPUT, u"Hidden", nullptr, false, 0},
        {tag::INPUT, u"text", nullptr, false, 0},
        {tag::DIV, u"hidden", nullptr, false, 0},
        {tag::DIV, nullptr, u"tooltip", true, 33},
        {tag::DIV, nullptr, u"tooltip", false, 0},
    };
    for (const auto& c : cases) {
        eh e = add(el(c.tag));
        if (c.type) e->atts.set(html::ATTR_TYPE, c.type);
        if (c.role) e->atts.set(gool::name::symbol("role"), c.role);
        if (c.popup) e->state |= element::STATE_POPUP;
        EXPECT_EQ(e->ctl_type(), c.ctl) << tool::string(tool::wchars(c.type ? c.type : c.role)).c_str();
    }
}

struct typed : html::ctl {
    explicit typed(int t) : type(t) {}
    int get_type() const override { return type; }
    bool is_external() const override { return true; } // keeps attachment order
    int type;
};

TEST_F(services, behaviors_without_a_type_leave_the_control_type_to_the_next) {
    eh hidden = add(el(tag::INPUT));
    hidden->atts.set(html::ATTR_TYPE, u"hidden");
    ASSERT_TRUE(hidden->attach_behavior(v, new html::ctl()));
    EXPECT_EQ(hidden->ctl_type(), 34) << "a behavior of no particular type decides nothing";
    ASSERT_TRUE(hidden->attach_behavior(v, new typed(12)));
    ASSERT_TRUE(hidden->attach_behavior(v, new typed(5)));
    // Attachment order decides between 12 and 5, and a typed behavior also overrides the 34 that
    // the type attribute gave before.
    EXPECT_EQ(hidden->ctl_type(), 12) << "the first typed behavior in the list";
}

// A context menu loaded for an element.
struct context_menus : services {
    eh owner = add(el(tag::DIV));
    // Target and source both start as owner, so a source that turns into the menu is seen to be
    // the work of create_context_menu.
    html::event_behavior e{owner.get(), owner.get(), 0x10, 0};
};

TEST_F(context_menus, the_loaded_menu_is_a_synthetic_popup_and_the_events_source) {
    v.files["file:///app/pages/menu.htm"] = "<menu><li>Copy</li><li>Paste</li></menu>";
    element* menu = owner->create_context_menu(v, "file:///app/pages/menu.htm", e);
    // Stops the test on null, because the checks that follow dereference the menu.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->tag_id(), unsigned(tag::MENU));
    EXPECT_EQ(shape(menu), "li li");
    EXPECT_TRUE(menu->state & element::STATE_SYNTHETIC);
    EXPECT_EQ(e.source(), menu);
    EXPECT_EQ(menu->doc(), doc.get());
    ASSERT_EQ(doc->service_blocks.size(), 1);
    // The document holds the menu through this list, so the plain pointer returned above stays
    // usable without a handle in the test.
    EXPECT_EQ(doc->service_blocks[0].get(), menu);
    EXPECT_EQ(v.of("remove_tooltips").size(), 1u) << "registered as a popup";
    // Serialisation writes what the menu holds, never the menu itself.
    html::ostream_w os;
    menu->emit(os, nullptr);
    EXPECT_EQ(tool::ustring(os.out.items()), u"<li>Copy</li><li>Paste</li>");
}

TEST_F(context_menus, nothing_loaded_leaves_no_trace) {
    v.files["file:///app/pages/empty.htm"] = "";
    eh earlier = el(tag::MENU);
    // Gives the event a source other than owner, so a failed load that reset it to anything else
    // would show.
    e.src = earlier;
    // A file with no content and an address with no file are treated alike: null is returned and
    // the event and the document stay as they were, though both were fetched.
    for (const char* url : {"file:///app/pages/empty.htm", "file:///app/pages/missing.htm"}) {
        EXPECT_EQ(owner->create_context_menu(v, url, e), nullptr) << url;
        EXPECT_EQ(e.source(), earlier.get()) << url;
    }
    EXPECT_TRUE(doc->service_blocks.is_empty());
    EXPECT_EQ(v.fetched.size(), 2u);

    // This time the file exists and has a menu in it, so the null result comes from the missing
    // document and not from the load.
    v.files["file:///app/pages/menu.htm"] = "<menu/>";
    eh detached = el(tag::DIV);
    EXPECT_EQ(detached->create_context_menu(v, "file:///app/pages/menu.htm", e), nullptr);
    EXPECT_EQ(v.fetched.size(), 2u) << "no document: nothing is asked for";
}

struct pictured : html::element {
    using element::element;
    tool::handle<gool::image> provide_fore_image(html::view&) const override { return fore; }
    tool::handle<gool::image> provide_back_image(html::view&) const override { return back; }
    tool::handle<gool::image> fore, back;
};

TEST_F(services, used_images_name_each_image_once_per_element) {
    tool::handle<pictured> outer(new pictured(tag::DIV)), inner(new pictured(tag::DIV));
    add(outer.get());
    outer->append(inner.get(), nullptr);
    tool::handle<gool::image> one(new gool::bitmap(gool::sizei(2, 2), true)), two(new gool::bitmap(gool::sizei(2, 2), true));
    // One image serves outer as both foreground and background, which must produce a single
    // callback.
    outer->fore = outer->back = one;
    inner->back = two;
    std::vector<gool::image*> seen;
    outer->used_images(v, [&](tool::chars, gool::image* img) { seen.push_back(img); });
    // The element itself is reported before its child. With the shared image named once, two
    // callbacks remain for three assigned images.
    EXPECT_EQ(seen, (std::vector<gool::image*>{one.get(), two.get()}));
}

} // namespace
