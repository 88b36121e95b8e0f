/*
 * Exercises how an element works with its attached behaviors, and how it answers for values, focus
 * and events. Small test behaviors (probe, focus_taker, listener and a few local ones) override
 * single hooks and record calls or give fixed answers; the tests attach them, call the element's
 * method and compare what came back. Attachment order decides who is asked first. Where a behavior
 * writes to a list owned by the test, it is detached before that list goes out of scope.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/behaviors/ctl.h"
#include "html/view/event.h"
#include "html/dom/document.h"
#include "parse_helpers.h"

namespace element_behaviors_test {

using namespace html_test;

namespace {

// Counts its attaches and detaches; answers the requests it is told to.
class probe : public html::ctl {
public:
    probe(int type, const char* name, bool answers = false) : type(type), name(name), answers(answers) {}
    int get_type() const override { return type; }
    const char* behavior_name() const override { return name; }
    // The comma operator counts the call and then returns true, so the attach is reported as
    // successful.
    bool attach(html::view&, element*) override { return ++attached, true; }
    void detach(html::view&, element*) override { ++detached; }
    bool get_caret_place(html::view&, element*, html::recti& r) override { return fill(r); }
    bool get_selection_place(html::view&, element*, html::recti& r) override { return fill(r); }
    // The name is written just when the probe answers and the caller passed a place for it, so out
    // may be null.
    bool wants_keyboard(element*, tool::string* out) override {
        if (answers && out) *out = tool::string(name);
        return answers;
    }
    // Puts the probe's type into the rectangle, so a test can tell from the coordinates who
    // answered: type 2 gives a left edge of 2. A probe that does not answer leaves r as it was.
    bool fill(html::recti& r) {
        if (answers) r = html::recti(type, type, type + 1, type + 1);
        return answers;
    }
    int type;
    const char* name;
    bool answers;
    int attached = 0, detached = 0;
};

// Joins the behavior names in list order, so one string comparison checks both membership and
// order: probes "a" and "b" give "ab".
std::string names(element* e) {
    std::string out;
    for (unsigned i = 0; i < e->behavior_count(); ++i) out += e->behavior_no(i)->behavior_name();
    return out;
}

} // namespace

TEST(element_behaviors, the_list_keeps_each_behavior_once_in_attachment_order) {
    fake_view v;
    eh e = el(tag::DIV);
    EXPECT_EQ(e->behavior_no(0), nullptr);
    EXPECT_EQ(e->behavior_name(), tool::string(""));
    EXPECT_EQ(e->get_behavior(0, 0), nullptr);

    // The handles keep both probes alive after they are detached, so their counters can still be
    // read at the end.
    tool::handle<probe> a = new probe(3, "a"), b = new probe(5, "b");
    EXPECT_TRUE(e->attach_behavior(v, a));
    EXPECT_TRUE(e->attach_behavior(v, b));
    EXPECT_TRUE(e->attach_behavior(v, a)); // again: nothing changes
    EXPECT_EQ(a->attached, 1);
    EXPECT_EQ(names(e), "ab");
    EXPECT_EQ(e->behavior_no(2), nullptr);
    EXPECT_EQ(e->behavior_name(), tool::string("a"));

    EXPECT_EQ(e->get_behavior(5), b.get());
    // The second argument is a fallback type: nothing here has type 7, so the behavior of type 5
    // is returned.
    EXPECT_EQ(e->get_behavior(7, 5), b.get());
    EXPECT_EQ(e->get_behavior(7, 0), nullptr); // a second type of 0 matches nothing

    // Detaching a behavior that was not attached must neither call its detach nor disturb the
    // list.
    tool::handle<probe> stray = new probe(9, "s");
    e->detach_behavior(v, stray);
    EXPECT_EQ(stray->detached, 0);
    EXPECT_EQ(names(e), "ab");
    e->detach_behavior(v, a);
    EXPECT_EQ(a->detached, 1);
    EXPECT_EQ(names(e), "b");
    e->detach_behaviors(&v);
}

// The walk holds the current behavior: one that detaches itself is not freed
// under it, and the walk goes on to the next.
TEST(element_behaviors, a_behavior_detaching_itself_survives_the_walk) {
    fake_view v;
    eh e = el(tag::DIV);
    // A plain pointer takes no share in the probe's lifetime. Reading first->detached inside the
    // walk therefore depends on the walk itself holding the behavior.
    probe* first = new probe(1, "x");
    e->attach_behavior(v, first);
    e->attach_behavior(v, new probe(2, "y"));
    std::string seen;
    bool r = e->each_behavior([&](html::ctl* c) {
        seen += c->behavior_name();
        if (c == first) {
            e->detach_behavior(v, c);
            EXPECT_EQ(first->detached, 1); // still alive here
        }
        // False means "go on", so the walk reaches "y" even though "x" has just left the list. As
        // no call returns true, each_behavior returns false as well.
        return false;
    });
    EXPECT_FALSE(r);
    EXPECT_EQ(seen, "xy");
    EXPECT_EQ(names(e), "y");
    e->detach_behaviors(&v);
}

TEST(element_behaviors, requests_go_to_the_first_behavior_that_answers) {
    fake_view v;
    eh e = el(tag::DIV);
    html::recti r;
    EXPECT_FALSE(e->get_caret_location(v, r));
    // The quiet probe comes first and declines, so the search has to go past it. It must then stop
    // at type 2 and not let type 3 overwrite the answer.
    e->attach_behavior(v, new probe(1, "quiet"));
    e->attach_behavior(v, new probe(2, "first", true));
    e->attach_behavior(v, new probe(3, "second", true));
    ASSERT_TRUE(e->get_caret_location(v, r));
    EXPECT_EQ(r.s.x, 2);
    ASSERT_TRUE(e->get_selection_location(v, r));
    EXPECT_EQ(r.s.x, 2);
    tool::string kind;
    ASSERT_TRUE(e->wants_keyboard(v, &kind));
    EXPECT_EQ(kind, tool::string("first"));
    EXPECT_EQ(e->get_selection_ctx(), nullptr);
    e->detach_behaviors(&v);
}

TEST(element_values, the_value_attribute_is_typed_by_as) {
    fake_view v;
    // Conversion needs the whole text to be a number: "12px" and "x1.5" stay strings. So does
    // 99999999999, which is larger than the 32-bit limit of 2147483647. Under "auto" the text
    // decides, so "12" becomes an integer and "words" stays a string; without the attribute, "12"
    // is not converted at all.
    static const struct {
        const char16_t* value;
        const char16_t* as; // null: no attribute
        unsigned tag;
        const char* text;
    } cases[] = {
        {u"12", u"integer", tool::value::T_INT, "12"},
        {u"-7", u"integer", tool::value::T_INT, "-7"},
        {u"12px", u"integer", tool::value::T_STRING, "12px"},
        {u"99999999999", u"integer", tool::value::T_STRING, "99999999999"},
        {u"1.5", u"float", tool::value::T_FLOAT, "1.5"},
        {u"x1.5", u"float", tool::value::T_STRING, "x1.5"},
        {u"12", nullptr, tool::value::T_STRING, "12"},
        {u"12", u"string", tool::value::T_STRING, "12"},
        {u"12", u"auto", tool::value::T_INT, "12"},
        {u"words", u"auto", tool::value::T_STRING, "words"},
    };
    for (const auto& c : cases) {
        eh e = el(tag::DIV);
        e->atts.set(html::ATTR_VALUE, c.value);
        if (c.as) e->atts.set(html::ATTR_AS, c.as);
        tool::value out;
        ASSERT_TRUE(e->get_value(v, out, 0)) << c.text;
        EXPECT_EQ(out.type(), c.tag) << c.text;
        // The text is compared as well as the type, so a converted value must still read back
        // exactly as it was written.
        EXPECT_EQ(utf8(out.get().chars()), c.text);
    }
}

TEST(element_values, key_then_text_and_setting_by_tag) {
    fake_view v;
    eh keyed = el(tag::DIV, {txt(u"content")});
    keyed->atts.set(html::ATTR_KEY, u"k1");
    tool::value out;
    // With the last argument 1 a key is a good enough answer, and the element's text is passed
    // over. Without a key the same call fails, and the argument has to be 0 before the text is
    // returned.
    ASSERT_TRUE(keyed->get_value(v, out, 1));
    EXPECT_EQ(out.get(), u"k1");
    EXPECT_EQ(out.units(), 0xFFFFu);

    eh plain = el(tag::DIV, {txt(u"content")});
    EXPECT_FALSE(plain->get_value(v, out, 1));
    ASSERT_TRUE(plain->get_value(v, out, 0));
    EXPECT_EQ(out.get(), u"content");

    // OPTION and INPUT take the attribute and keep their text.
    eh option = el(tag::OPTION, {txt(u"shown")});
    // The last argument is 1 here, the same value that makes a DIV refuse below. For OPTION the
    // new value goes to the attribute, so what the user sees stays "shown".
    EXPECT_TRUE(option->set_value(v, tool::value(u"v2"), 1));
    EXPECT_EQ(option->atts.get(html::ATTR_VALUE), u"v2");
    EXPECT_EQ(option->get_text(v), u"shown");
    // Others: with the flag nothing changes, without it the text is replaced.
    EXPECT_FALSE(plain->set_value(v, tool::value(u"new"), 1));
    EXPECT_EQ(plain->get_text(v), u"content");
    EXPECT_TRUE(plain->set_value(v, tool::value(u"new"), 0));
    EXPECT_EQ(plain->get_text(v), u"new");
}

namespace {
class focus_taker : public html::ctl {
public:
    bool focusable(const element*) const override { return true; }
};
} // namespace

TEST(element_focus, tab_index_from_the_attribute_state_and_behaviors) {
    // Text that is not a number counts as 0, and a blank after the minus sign is accepted, so "-
    // 2" gives -2. State bits 34 and 60 override even a valid attribute. Bit 33 gives index 0 to
    // an element that has no attribute.
    static const struct {
        const char16_t* attr; // null: no attribute
        uint64_t state;
        int32_t want;
    } cases[] = {
        {u"", 0, 0},
        {u"abc", 0, 0},
        {u"5", 0, 5},
        {u"-1", 0, -1},
        {u"- 2", 0, -2},
        {u"3", 1ull << 34, element::NO_TAB_INDEX},
        {u"3", 1ull << 60, element::NO_TAB_INDEX},
        {nullptr, 0, element::NO_TAB_INDEX},
        {nullptr, 1ull << 33, 0},
    };
    for (const auto& c : cases) {
        eh e = el(tag::DIV);
        if (c.attr) e->atts.set(html::ATTR_TABINDEX, c.attr);
        e->state |= c.state;
        EXPECT_EQ(e->tab_index(), c.want) << (c.attr ? utf8(c.attr) : "none") << " " << c.state;
    }
    fake_view v;
    eh e = el(tag::DIV);
    // Being focusable through a behavior is enough for index 0, with neither an attribute nor a
    // state bit set.
    e->attach_behavior(v, new focus_taker());
    EXPECT_EQ(e->tab_index(), 0);
    e->detach_behaviors(&v);
}

namespace {

// Hears behavior events; handles them on the elements listed in `handles`.
class listener : public html::ctl {
public:
    listener(std::vector<element*>& heard, element* handles) : heard(heard), handles(handles) {
        // The subscription names the kind of event this behavior wants to hear, which here is
        // behavior events.
        subscription = html::HANDLE_BEHAVIOR_EVENT;
    }
    // Records the element before deciding, so the handling element shows up in heard too.
    // Returning true marks the event as handled.
    bool on(html::view&, element* el, html::event_behavior& e) override {
        heard.push_back(el);
        return el == handles;
    }
    std::vector<element*>& heard;
    element* handles;
};

} // namespace

// Not the target, every element of the subtree once; one that handles the
// event keeps it from its own subtree.
TEST(element_events, broadcast_reaches_each_element_once_and_stops_at_a_handler) {
    fake_view v;
    eh leaf = el(tag::SPAN), handler = el(tag::DIV, {el(tag::SPAN)}), side = el(tag::DIV, {leaf});
    eh root = el(tag::DIV, {handler, side});
    std::vector<element*> heard;
    // The root and the handler's child get listeners too, though neither should hear anything. If
    // one did, it would appear in heard and fail the comparison.
    for (element* e : {root.get(), handler.get(), handler->first_element(), side.get(), leaf.get()})
        e->attach_behavior(v, new listener(heard, handler.get()));
    html::event_behavior e(root.get(), root.get(), 199, 0);
    EXPECT_TRUE(root->broadcast(v, e));
    // The root is missing because it is the target, and the handler's span because its parent
    // handled the event. That handling does not stop the rest: side and leaf come later and are
    // still reached. It does make broadcast return true.
    EXPECT_EQ(heard, (std::vector<element*>{handler.get(), side.get(), leaf.get()}));
    // The listeners hold a reference to heard, which is destroyed before the elements declared
    // above it. Detaching them here ends that use in time.
    for (element* x : {root.get(), handler.get(), handler->first_element(), side.get(), leaf.get()})
        x->detach_behaviors(&v);
}

TEST(element_events, a_popup_without_anchor_has_its_parent_as_event_owner) {
    fake_view v;
    eh owner = el(tag::DIV), popup = el(tag::DIV), parent = el(tag::DIV, {popup});
    // The owner stored in the record counts while the element is not a popup. Once it is one, the
    // view's anchor comes first and the parent is the fallback, and the stored owner is passed
    // over.
    popup->rare_for_write().event_owner = owner.get();
    EXPECT_EQ(popup->get_event_owner(&v), owner.get());
    popup->state |= element::STATE_POPUP;
    EXPECT_EQ(popup->get_event_owner(&v), parent.get());
    eh anchor = el(tag::SPAN);
    v.anchor = anchor.get();
    EXPECT_EQ(popup->get_event_owner(&v), anchor.get());
    EXPECT_EQ(parent->get_event_owner(&v), nullptr);
}

// Events from a select's list popup go to the select's side.
TEST(element_events, the_logical_parent_of_an_item_in_a_list_popup_is_the_select) {
    fake_view v;
    eh item = el(tag::OPTION), popup = el(tag::POPUP, {item}), select = el(tag::SELECT, {popup}),
       outer = el(tag::DIV, {select});
    EXPECT_EQ(item->logical_parent(), popup.get());
    // Types 8 and 9 mark the popup as a select's list, so its items report to the select. Type 7
    // does not, and the popup stays the logical parent.
    for (int type : {7, 8, 9}) {
        popup->attach_behavior(v, new probe(type, "list"));
        EXPECT_EQ(item->logical_parent(), type == 7 ? popup.get() : select.get()) << type;
        popup->detach_behaviors(&v);
    }
    popup->attach_behavior(v, new probe(8, "list"));
    // With a behavior of type 10 on the select the answer moves one level further out, from the
    // select to its own parent.
    select->attach_behavior(v, new probe(10, "dropdown"));
    EXPECT_EQ(item->logical_parent(), outer.get()) << "past the dropdown itself";
    // The type 8 behavior is still attached, so the tag alone changes the result.
    popup->tag = tag::DIV;
    EXPECT_EQ(item->logical_parent(), popup.get()) << "only a popup element";
    popup->detach_behaviors(&v);
    select->detach_behaviors(&v);
    eh loose = el(tag::SPAN);
    EXPECT_EQ(loose->logical_parent(), nullptr);
}

TEST(element_events, arrived_html_becomes_the_content_once_and_the_parent_hears) {
    fake_view v;
    tool::handle<html::document> d = parse("<div id=frame>old</div>", &v);
    element* frame = d->find_by_id(u"frame", false, false);
    std::vector<element*> heard;
    tool::handle<html::request> rq = new html::request("data:,x", html::RT_DATA_HTML);
    const std::string body = "<p>new</p>";
    // The length is passed explicitly and covers the eight characters of "new" and its two tags...
    // without a terminating zero.
    rq->data.push(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    struct data_ear : html::ctl {
        std::vector<element*>& heard;
        explicit data_ear(std::vector<element*>& h) : heard(h) { subscription = html::HANDLE_DATA_ARRIVED; }
        bool on_data_arrived(html::view&, element* el, html::request*) override {
            heard.push_back(el);
            return false;
        }
    };
    frame->parent_element()->attach_behavior(v, new data_ear(heard));
    // The result is false although the content was replaced, so it must not be read as "nothing
    // happened".
    EXPECT_FALSE(frame->on_data_arrived(v, rq));
    EXPECT_EQ(html_of(frame), "<div id=\"frame\"><p>new</p></div>");
    EXPECT_EQ(heard, std::vector<element*>{frame->parent_element()});
    // Delivered again (up from a child, say): the content is not replaced twice.
    frame->first_element()->append(txt(u"!"), nullptr);
    frame->on_data_arrived(v, rq);
    EXPECT_EQ(html_of(frame), "<div id=\"frame\"><p>new!</p></div>");
    // The behavior keeps a reference to heard, which goes out of scope before the document does,
    // so it is detached first.
    frame->parent_element()->detach_behaviors(&v);
    d->pview(nullptr);
}

TEST(element_values, an_input_without_behaviors_reads_as_its_attribute_text) {
    fake_view v;
    eh input = el(tag::INPUT);
    tool::value out;
    ASSERT_TRUE(input->get_value(v, out, 1));
    EXPECT_EQ(out.type(), tool::value::T_STRING);
    EXPECT_EQ(out.get(), u"");
    input->atts.set(html::ATTR_VALUE, u"12");
    input->atts.set(html::ATTR_AS, u"integer");
    // On a DIV the same two attributes give an integer. An INPUT without behaviors ignores the
    // "as" attribute and returns the raw text, or an empty string when there is no value.
    ASSERT_TRUE(input->get_value(v, out, 1));
    EXPECT_EQ(out.type(), tool::value::T_STRING);
}

TEST(element_values, a_behavior_answers_emptiness_first) {
    fake_view v;
    // A single blank counts as empty while no behavior has an opinion, which gives the test a true
    // answer to overturn.
    tool::handle<html::document> d = parse("<div id=a> </div>", &v);
    element* a = d->find_by_id(u"a", false, false);
    EXPECT_TRUE(a->is_empty());
    struct full : html::ctl {
        // Two results are given at once: empty is set to false, and the return value true says
        // that the behavior has answered.
        bool is_empty(html::view&, element*, bool& empty) override { return empty = false, true; }
    };
    a->attach_behavior(v, new full());
    EXPECT_FALSE(a->is_empty());
    a->detach_behaviors(&v);
    d->pview(nullptr);
}

} // namespace element_behaviors_test
