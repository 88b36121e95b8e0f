// Delivery of events to elements and behaviors, the view's own behaviors,
// posting behavior events, native values and size notifications.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_factory.h"
#include "html/css/style.h"
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/view_callback.h"
#include <dlfcn.h>
#include <unistd.h>
#include "sh/handle_table.h"
#include "tool/environment.h"
#include "tool/utf8.h"

namespace delivery_test {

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

// A style that sets "-disabled" disables as the state bit does, unless its
// value is false.
TEST(delivery, get_enabled_skips_elements_disabled_by_style) {
    tree t;
    tool::handle<html::style> st(new html::style());
    t.b->style = st;
    st->variables.set(gool::name::symbol("-disabled"), tool::value(true));
    EXPECT_EQ(get_enabled(*t.w, t.c), t.a.get());
    st->variables.set(gool::name::symbol("-disabled"), tool::value(false));
    EXPECT_EQ(get_enabled(*t.w, t.c), t.c.get());
    st->variables.set(gool::name::symbol("-disabled"), tool::value(1));
    EXPECT_EQ(get_enabled(*t.w, t.c), t.a.get());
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
    // The view brings styles up to date before it asks for values: styled
    // first, the behaviors below stay attached.
    for (element* e : {t.a.get(), t.b.get(), t.c.get()}) e->get_style(*t.w);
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

TEST(delivery, mouse_walkers_visit_the_whole_path_in_local_coordinates) {
    // An element placed at a fixed offset in the view.
    struct placed : node_el {
        placed(std::string name, log_t* log, pointi at) : node_el(std::move(name), log), at(at) {}
        gool::geom::rect_t<int> border_box(view&, unsigned reference) const override {
            return reference == 4 ? gool::geom::rect_t<int>(at, at) : gool::geom::rect_t<int>();
        }
        bool on(view& v, event_mouse& e) override {
            log->push_back((e.is_sinking() ? "~" : "") + name + std::to_string(e.pos().x));
            return name == "q";
        }
        using node_el::on;
        pointi at;
    };
    tree t;
    tool::handle<placed> p(new placed("p", &t.w->log, {10, 0})), q(new placed("q", &t.w->log, {30, 0}));
    t.c->append(p.get(), nullptr);
    p->append(q.get(), nullptr);
    t.w->log.clear();
    event_mouse m(q, 4, {35, 5}, 1);
    m.set_bubbles(false); // mouse walkers ignore it
    EXPECT_TRUE(t.w->send_mouse_event(q, m));
    EXPECT_EQ(t.joined(), "~hook ~a ~b ~c ~p25 ~q5 q5 p25 c b a hook");

    // The first handler is recorded; a stop element bounds both walks.
    t.w->log.clear();
    tool::handle<element> first;
    event_mouse m2(q, 4, {35, 5}, 1);
    sink_mouse_event(*t.w, q, t.b, m2, &first);
    EXPECT_EQ(first.get(), q.get());
    EXPECT_EQ(t.joined(), "c p25 q5");

    // A disabled path yields the enabled element above it.
    t.w->log.clear();
    t.c->state |= element::STATE_DISABLED;
    event_mouse m3(q, 4, {35, 5}, 1);
    EXPECT_FALSE(t.w->send_mouse_event(q, m3));
    EXPECT_EQ(t.joined(), "~hook ~a ~b b a hook");
}

namespace {

// The host side of behavior creation, without the host API.
struct host_maker : view_callback {
    host_maker(view* v) : view_callback(v, [](OSTREL_CALLBACK_NOTIFICATION*, void*) { return 0u; }, nullptr) {}
    tool::handle<ctl> create_behavior(element* el, tool::chars name) override {
        asked.push_back(std::string(name.start, name.length));
        return new probe("host", 0, nullptr);
    }
    std::vector<std::string> asked;
};

int plugin_init_calls() {
    tool::string path = tool::utf8(tool::get_home_dir(tool::ustring(u"test_behavior_plugin.so")).chars());
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return 0;
    auto calls = reinterpret_cast<int (*)()>(dlsym(h, "test_plugin_init_calls"));
    int n = calls ? calls() : -1;
    dlclose(h);
    return n;
}

} // namespace

TEST(view_behaviors, native_plugins_and_the_host) {
    ASSERT_TRUE(sh::initialize());
    tree t;
    auto saved = view::make_external_behavior;
    static std::vector<void*> tags;
    view::make_external_behavior = [](tool::chars name, void* proc, void* tag) -> tool::handle<ctl> {
        tags.push_back(tag);
        return proc ? new probe(std::string(name.start, name.length), 0, nullptr) : nullptr;
    };
    tool::handle<ctl> a = t.w->create_behavior_for(t.a, tool::chars("alpha:test_behavior_plugin"));
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->behavior_name(), "alpha");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_NE(tags[0], nullptr);
    EXPECT_EQ(tags[0], host_handle_of(t.a)); // the element's host handle reached the factory
    // Another name of the same library uses the stored factory.
    EXPECT_TRUE(t.w->create_behavior_for(t.b, tool::chars("beta:test_behavior_plugin")));
    EXPECT_EQ(plugin_init_calls(), 1);
    EXPECT_FALSE(t.w->create_behavior_for(t.b, tool::chars("none:test_behavior_plugin")));
    // Only bare names beside the executable load.
    tool::string abs = tool::utf8(tool::get_home_dir(tool::ustring(u"test_behavior_plugin")).chars());
    for (const char* bad : {"x:../view/test_behavior_plugin", "x:./test_behavior_plugin", "x:a\\b", "x:"})
        EXPECT_FALSE(t.w->create_behavior_for(t.b, tool::chars(bad))) << bad;
    EXPECT_FALSE(t.w->create_behavior_for(t.b, (tool::string("x:") + abs).chars()));

    // A library missing once is not tried again, even when it appears later.
    EXPECT_FALSE(t.w->create_behavior_for(t.b, tool::chars("x:late_plugin")));
    tool::string late = tool::utf8(tool::get_home_dir(tool::ustring(u"late_plugin.so")).chars());
    tool::string plugin = tool::utf8(tool::get_home_dir(tool::ustring(u"test_behavior_plugin.so")).chars());
    unlink(late.c_str()); // left by an earlier run that stopped here
    ASSERT_EQ(symlink(plugin.c_str(), late.c_str()), 0);
    EXPECT_FALSE(t.w->create_behavior_for(t.b, tool::chars("x:late_plugin")));
    unlink(late.c_str());
    view::make_external_behavior = saved;

    // A name without ":" reaches the host only through a callback.
    EXPECT_FALSE(t.w->create_behavior_for(t.b, tool::chars("hosted")));
    tool::handle<host_maker> host(new host_maker(t.w));
    t.w->set_host_callback(host);
    EXPECT_TRUE(t.w->create_behavior_for(t.b, tool::chars("hosted")));
    EXPECT_EQ(host->asked, std::vector<std::string>{"hosted"});
    t.w->set_host_callback(nullptr);
}

TEST(view_behaviors, live_regions_announce_content_changes) {
    struct live_el : element {
        live_el() : element(0) {}
        int get_a11y_live(view&) const override { return 2; }
    };
    tree t;
    tool::handle<live_el> live(new live_el());
    t.c->append(live.get(), nullptr);
    event_behavior quiet(t.b, t.b, CONTENT_CHANGED, 1);
    t.w->on_element_event(t.b, quiet);
    EXPECT_TRUE(t.w->posted_events.is_empty());
    event_behavior e(live, live, CONTENT_CHANGED, 1);
    t.w->on_element_event(live, e);
    ASSERT_EQ(t.w->posted_events.size(), 1);
    EXPECT_EQ(t.w->posted_events[0]->event_code(), A11Y_LIVE);
    EXPECT_EQ(t.w->posted_events[0]->reason(), 2u);
    EXPECT_EQ(t.w->posted_events[0]->target.get(), live.get());
}

} // namespace delivery_test
