// Delivery of events to elements and behaviors, the view's own behaviors,
// posting behavior events, native values and size notifications.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_factory.h"
#include "html/dom/document.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"

using namespace html_test;
using namespace html;

namespace {

using log_t = std::vector<std::string>;

// Records every call as "<who><phase>": "~" while sinking.
class probe : public ctl {
public:
    probe(std::string who, uint32_t groups, log_t* log) : who(std::move(who)), log(log) { subscription = groups; }
    const char* behavior_name() const override { return who.c_str(); }
    bool note(element* el, const event& e) {
        log->push_back((e.is_sinking() ? "~" : "") + who);
        if (on_event) on_event(el);
        return handles;
    }
    bool on(view& v, element* el, event_mouse& e) override { return note(el, e); }
    bool on(view& v, element* el, event_key& e) override { return note(el, e); }
    bool on(view& v, element* el, event_focus& e) override { return note(el, e); }
    bool on(view& v, element* el, event_command& e) override { return note(el, e); }
    bool on(view& v, element* el, event_scroll& e) override { return note(el, e); }
    bool on(view& v, element* el, event_behavior& e) override {
        if (decline_change && e.event_code() == CHANGE) e.cmd |= DECLINED;
        return note(el, e);
    }
    bool on(view& v, element* el, event_exchange& e) override { return note(el, e); }
    bool on(view& v, element* el, event_gesture& e) override { return note(el, e); }
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override {
        log->push_back(who + "timer");
        return true;
    }
    bool get_value(view& v, element* el, tool::value& out) override {
        if (value.is_undefined()) return false;
        out = value;
        return true;
    }
    void on_size_changed(view& v, element* el) override {
        log->push_back(who + "size");
        if (on_event) on_event(el);
    }

    std::string who;
    log_t* log;
    bool handles = false;
    bool decline_change = false;
    tool::value value;
    std::function<void(element*)> on_event;
};

// A window that delivers for real and records its window-level hooks.
class window : public headless_window {
public:
    bool send_behavior_event(event_behavior& e) override { return view::send_behavior_event(e); }
    bool on_element_timer(element* el, timer_def& t) override { return view::on_element_timer(el, t); }
    bool on(view& v, element* t, event_behavior& e) override { return hook(e); }
    bool on(view& v, element* t, event_scroll& e) override { return hook(e); }
    bool on(view& v, element* t, event_mouse& e) override { return hook(e); }
    bool hook(const event& e) {
        log.push_back(e.is_sinking() ? "~hook" : "hook");
        return false;
    }
    log_t log;
};

// An element that leaves a note in the window's log for each own visit.
class node_el : public element {
public:
    node_el(std::string name, log_t* log) : element(0), name(std::move(name)), log(log) {}
    bool on(view& v, event_behavior& e) override { return visit(v, e); }
    bool on(view& v, event_scroll& e) override { return visit(v, e); }
    bool on(view& v, event_mouse& e) override { return visit(v, e); }
    using element::on;
    template <class E> bool visit(view& v, E& e) {
        log->push_back((e.is_sinking() ? "~" : "") + name);
        return v.on_element_event(this, e);
    }
    bool default_set_value(view& v, const tool::value& val, unsigned flag) override {
        log->push_back(name + "default");
        return true;
    }
    std::string name;
    log_t* log;
};

struct tree {
    tool::handle<window> w{new window()};
    tool::handle<document> doc{new document()};
    tool::handle<node_el> a, b, c;
    tree() {
        doc->pview(w);
        w->root_doc = doc;
        a = new node_el("a", &w->log);
        b = new node_el("b", &w->log);
        c = new node_el("c", &w->log);
        doc->append(a.get(), nullptr);
        a->append(b.get(), nullptr);
        b->append(c.get(), nullptr);
    }
    ~tree() { w->detach_all_behaviors(); }
    tool::handle<probe> attach(element* el, std::string who, uint32_t groups) {
        tool::handle<probe> p(new probe(std::move(who), groups, &w->log));
        tool::handle<ctl>* link = &el->behavior;
        while (*link) link = &(*link)->next;
        *link = p.get();
        return p;
    }
    tool::handle<probe> attach_to_view(std::string who, uint32_t groups) {
        tool::handle<probe> p(new probe(std::move(who), groups, &w->log));
        w->attach_behavior(p);
        return p;
    }
    std::string joined() const {
        std::string s;
        for (auto& x : w->log) s += (s.empty() ? "" : " ") + x;
        return s;
    }
};

} // namespace

TEST(delivery, bubbling_behavior_event_order) {
    tree t;
    t.attach_to_view("V", HANDLE_BEHAVIOR_EVENT);
    t.attach(t.b, "B1", HANDLE_BEHAVIOR_EVENT)->handles = true;
    t.attach(t.b, "B2", HANDLE_BEHAVIOR_EVENT);
    t.attach(t.b, "Bk", HANDLE_KEY);
    event_behavior e(t.c, t.c, 0x17, 0);
    EXPECT_TRUE(t.w->send_behavior_event(e));
    // The handled event still reaches every receiver, both behaviors of b included.
    EXPECT_EQ(t.joined(), "~hook ~V ~a ~b ~B1 ~B2 ~c c b B1 B2 a V hook");
}

TEST(delivery, non_bubbling_events) {
    tree t;
    t.attach_to_view("V", HANDLE_BEHAVIOR_EVENT | HANDLE_SCROLL);
    event_dispatch ctx(*t.w);
    event_scroll s(t.b, 0xD, 10, true, 4, 0);
    ctx.send(t.b.get(), s, false);
    EXPECT_EQ(t.joined(), "~hook ~V ~b b V hook");

    t.w->log.clear();
    event_behavior load(t.c, t.c, LOAD, 0);
    ctx.send(t.c.get(), load, false);
    EXPECT_EQ(t.joined(), "~hook ~V ~c c V hook");

    // Sent at once, a non-bubbling event reaches its target alone.
    t.w->log.clear();
    event_behavior err(t.c, t.c, LOAD + 1, 0);
    t.w->send_behavior_event(err);
    EXPECT_EQ(t.joined(), "c");
}

TEST(delivery, disabled_elements_miss_input_groups) {
    tree t;
    t.attach(t.b, "B", 0xFFFFFFFF);
    t.b->state |= element::STATE_DISABLED;
    event_mouse m(t.b, 4, {}, 1);
    event_key k(t.b, 0, 65);
    event_focus f(t.b, nullptr, 2, 0, 0);
    event_scroll s(t.b, 0xD, 0, true, 4, 0);
    event_command c(t.b, nullptr);
    event_behavior bh(t.b, t.b, 0x17, 0);
    event_exchange x(t.b, 3);
    event_gesture g(t.b, 3);
    t.w->on_element_event(t.b, m);
    t.w->on_element_event(t.b, k);
    t.w->on_element_event(t.b, f);
    t.w->on_element_event(t.b, s);
    t.w->on_element_event(t.b, c);
    EXPECT_EQ(t.joined(), "");
    t.w->on_element_event(t.b, bh);
    t.w->on_element_event(t.b, x);
    t.w->on_element_event(t.b, g);
    EXPECT_EQ(t.joined(), "B B B");
}

TEST(delivery, a_behavior_moving_its_element_away_ends_the_walk) {
    tree t;
    auto first = t.attach(t.c, "C1", HANDLE_MOUSE);
    first->handles = true;
    first->on_event = [](element* el) { el->remove(true, nullptr); };
    t.attach(t.c, "C2", HANDLE_MOUSE);
    event_mouse m(t.c, 4, {}, 1);
    EXPECT_TRUE(t.w->on_element_event(t.c, m));
    EXPECT_EQ(t.joined(), "C1");
}

TEST(delivery, event_capture_gets_bubbling_events_first) {
    tree t;
    tool::handle<node_el> side(new node_el("s", &t.w->log));
    t.doc->append(side.get(), nullptr);
    t.w->set_event_capture(side);
    auto cap = t.attach(side, "S", HANDLE_BEHAVIOR_EVENT);
    event_behavior e(t.c, t.c, 0x17, 0);
    t.w->send_behavior_event(e);
    EXPECT_EQ(t.joined(), "~hook ~s ~S s S hook ~hook ~a ~b ~c c b a hook");

    t.w->log.clear();
    cap->handles = true;
    event_behavior e2(t.c, t.c, 0x17, 0);
    EXPECT_TRUE(t.w->send_behavior_event(e2));
    EXPECT_EQ(t.joined(), "~hook ~s ~S s S hook");
}

TEST(delivery, timers_and_interest) {
    tree t;
    timer_def td;
    td.id = 7;
    t.attach(t.b, "B", HANDLE_BEHAVIOR_EVENT);
    EXPECT_FALSE(t.w->on_element_timer(t.b, td));
    t.attach(t.b, "T", HANDLE_TIMER);
    EXPECT_TRUE(t.w->on_element_timer(t.b, td));
    EXPECT_FALSE(t.w->on_element_timer(nullptr, td));

    for (uint32_t code : {0x21u, 0x8021u}) {
        tool::handle<element> el(new element(0));
        el->wants_event_handler(HANDLE_BEHAVIOR_EVENT, code);
        EXPECT_TRUE(el->flags & element::WANTS_SIZE_CHANGE) << code;
        EXPECT_FALSE(el->flags & element::WANTS_VISIBILITY_CHANGE);
    }
    tool::handle<element> el(new element(0));
    el->wants_event_handler(HANDLE_MOUSE, 0x21);
    EXPECT_FALSE(el->flags & element::WANTS_SIZE_CHANGE);
}

TEST(delivery, get_enabled) {
    tree t;
    EXPECT_EQ(get_enabled(*t.w, t.c), t.c.get());
    t.b->state |= element::STATE_DISABLED;
    // Above the outermost disabled ancestor, never inside the disabled subtree.
    EXPECT_EQ(get_enabled(*t.w, t.c), t.a.get());
    t.doc->state |= element::STATE_DISABLED;
    EXPECT_EQ(get_enabled(*t.w, t.c), nullptr);
    EXPECT_EQ(get_enabled(*t.w, nullptr), nullptr);
}

TEST(view_behaviors, attach_detach_and_lookup) {
    tree t;
    t.attach_to_view("x", HANDLE_BEHAVIOR_EVENT);
    t.attach_to_view("y", HANDLE_BEHAVIOR_EVENT);
    t.w->detach_behavior(tool::chars("x"));
    ASSERT_TRUE(t.w->view_behaviors);
    EXPECT_STREQ(t.w->view_behaviors->behavior_name(), "y");
    EXPECT_FALSE(t.w->view_behaviors->next);

    struct factory : ctl_factory {
        factory() : ctl_factory(tool::chars("probe-test")) {}
        ctl* create(element* el) override { return new probe("made", 0, nullptr); }
    };
    ctl_factory::add(new factory());
    EXPECT_TRUE(t.w->create_behavior_for(t.a, tool::chars("probe-test")));
    EXPECT_FALSE(t.w->create_behavior_for(t.a, tool::chars("nonesuch")));
    ctl_factory::remove(tool::chars("probe-test"));

    tool::value out;
    EXPECT_TRUE(t.w->call_behavior_method(t.a, tool::chars("_applied_style_rules_"), nullptr, 0, out));
    EXPECT_TRUE(out.is_array());
    EXPECT_FALSE(t.w->call_behavior_method(t.a, tool::chars("_x"), nullptr, 0, out));
}

TEST(view_behaviors, posting) {
    tree t;
    auto b = t.attach(t.a, "A", HANDLE_BEHAVIOR_EVENT);
    t.w->post_behavior_event(event_behavior(t.c, t.c, 0x17, 1), true);
    t.w->post_behavior_event(event_behavior(t.c, t.c, 0x18, 1), true);
    t.w->post_behavior_event(event_behavior(t.c, t.c, 0x17, 1), true);
    ASSERT_EQ(t.w->posted_events.size(), 2);
    EXPECT_EQ(t.w->posted_events[1]->event_code(), 0x17);

    // An input notification is sent as "change" first; refusing it stops the post.
    t.w->posted_events.clear();
    t.w->log.clear();
    t.w->post_behavior_event(event_behavior(t.c, t.c, INPUT_CHANGED, 0), false);
    EXPECT_EQ(t.w->posted_events.size(), 1);
    EXPECT_EQ(t.joined(), "~hook ~a ~A ~b ~c c b a A hook");
    b->decline_change = true;
    t.w->post_behavior_event(event_behavior(t.c, t.c, INPUT_CHANGED, 0), false);
    EXPECT_EQ(t.w->posted_events.size(), 1);
}

TEST(view_behaviors, values_and_sizes) {
    tree t;
    t.attach(t.b, "B1", HANDLE_SIZE);
    auto second = t.attach(t.b, "B2", 0);
    second->value = tool::value(42);
    tool::value out;
    EXPECT_TRUE(t.w->get_element_native_value(t.b.get(), out, 0));
    EXPECT_EQ(out, tool::value(42));
    EXPECT_TRUE(t.w->set_element_native_value(t.b.get(), tool::value(1), 0));
    EXPECT_EQ(t.joined(), "bdefault");

    EXPECT_TRUE(t.w->may_have_on_size_handler(t.b));
    EXPECT_FALSE(t.w->may_have_on_size_handler(t.a));
    t.w->log.clear();
    auto first = t.attach(t.c, "C1", HANDLE_SIZE);
    first->on_event = [&](element* el) { el->behavior = first->next; };
    t.attach(t.c, "C2", HANDLE_SIZE);
    t.w->on_element_client_size_changed(t.c);
    EXPECT_EQ(t.joined(), "C1size C2size");
}
