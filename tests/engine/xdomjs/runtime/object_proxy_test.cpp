// Script objects held as engine values, on their thread and from others.
#include <atomic>
#include <thread>
#include "engine/xdomjs/script_fixture.h"

namespace xdomjs_test {
namespace {

using proxies = script_test;

// Receives what a view writes to its own output.
struct recorded_output : html::view_debug_output {
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        lines.push_back({subsystem, severity, tool::string(text).c_str()});
    }
    std::vector<html_test::fake_view::message> lines;
};

qjs::object_proxy* proxy_of(const tool::value& v) { return static_cast<qjs::object_proxy*>(v.get_proxy()); }

TEST_F(proxies, read_change_and_compare) {
    tool::value arr = unwrap("[1,2,3]");
    qjs::object_proxy* p = proxy_of(arr);
    EXPECT_EQ(p->size(), 3u);
    EXPECT_EQ(p->get_by_index(1), tool::value(2));
    EXPECT_TRUE(p->get_by_index(7).is_undefined());
    EXPECT_EQ(p->class_name(), tool::ustring(u"1,2,3"));
    EXPECT_TRUE(p->set_by_index(0, tool::value(9)));
    EXPECT_EQ(arr.nth_element(0), tool::value(9));

    eval("var o = {a: 'x'}");
    tool::value obj = unwrap("o");
    qjs::object_proxy* q = proxy_of(obj);
    EXPECT_TRUE(q->set_by_key(tool::value(5), tool::value(true)));
    EXPECT_EQ(text(eval("o[5]").get()), "true");
    EXPECT_EQ(q->get_by_key(tool::value(tool::ustring(u"a"))), tool::value(tool::ustring(u"x")));
    EXPECT_EQ(q->size(), 0u);
    EXPECT_EQ(q->class_name(), tool::ustring(u"[object Object]"));
    EXPECT_FALSE(q->set_user_data(tool::value(1)));

    // Two proxies of one object are equal; of another, not.
    tool::value again = unwrap("o");
    EXPECT_NE(again.get_proxy(), obj.get_proxy());
    EXPECT_TRUE(q->equal(again.get_proxy()));
    EXPECT_FALSE(q->equal(p));
    // The proxied value goes back to scripts as itself.
    EXPECT_EQ(script_text(obj, "x => x === o"), "true");
}

TEST_F(proxies, invoke_visit_isolate) {
    tool::value add = unwrap("(function(a, b) { return this.k + a + b; })");
    tool::value self = tool::value::from_pairs({{"k", tool::value(100)}});
    tool::value args[] = {tool::value(1), tool::value(2)};
    EXPECT_EQ(proxy_of(add)->invoke(self, 2, args), tool::value(103));
    // More arguments than the fixed buffer holds.
    tool::value count = unwrap("(function() { return arguments.length; })");
    tool::value many[12];
    EXPECT_EQ(proxy_of(count)->invoke(tool::value(), 12, many), tool::value(12));

    tool::handle<recorded_output> out = new recorded_output();
    view->set_host_output(out);
    tool::value thrower = unwrap("(function() { throw new Error('nope'); })");
    tool::value r = proxy_of(thrower)->invoke(tool::value(), 0, nullptr);
    ASSERT_TRUE(r.is_error());
    EXPECT_EQ(tool::string(r.get()).chars().starts_with(tool::chars("Error: nope")), true) << tool::string(r.get()).c_str();
    EXPECT_FALSE(JS_HasException(ctx));
    ASSERT_EQ(out->lines.size(), 1u); // reported
    EXPECT_EQ(out->lines[0].subsystem, 3u);
    EXPECT_EQ(out->lines[0].severity, 2u);
    EXPECT_EQ(out->lines[0].text.rfind("Error: nope\n", 0), 0u);
    view->set_host_output(nullptr);
    EXPECT_TRUE(proxy_of(unwrap("({})"))->invoke(tool::value(), 0, nullptr).is_undefined());
    // An error string given as an argument is thrown instead of calling.
    tool::value bad = tool::value::make_error("bad arg");
    tool::value r2 = proxy_of(add)->invoke(tool::value(), 1, &bad);
    EXPECT_EQ(r2, tool::value(tool::ustring(u"TypeError: bad arg"), tool::value::STRING_ERROR));
    EXPECT_FALSE(JS_HasException(ctx));

    int calls = 0;
    tool::value pairs = unwrap("({a: 1, b: [2], [Symbol('s')]: 3})");
    EXPECT_TRUE(proxy_of(pairs)->visit([&](const tool::value&, const tool::value&) { return ++calls, false; }));
    EXPECT_EQ(calls, 1);
    std::string keys;
    proxy_of(pairs)->visit([&](const tool::value& k, const tool::value&) {
        keys += tool::string(k.get()).c_str();
        keys += ";";
        return true;
    });
    EXPECT_EQ(keys, "a;b;s;"); // a symbol key by its description
    tool::value items = unwrap("[5,6]");
    std::string seen;
    proxy_of(items)->visit([&](const tool::value& k, const tool::value& v) {
        seen += std::to_string(k.get_int()) + "=" + std::to_string(v.get_int()) + " ";
        return true;
    });
    EXPECT_EQ(seen, "0=5 1=6 ");

    tool::value plain;
    ASSERT_TRUE(proxy_of(unwrap("({a: [1, {b: 2}], f: 'x'})"))->isolate(plain));
    ASSERT_TRUE(plain.is_map());
    tool::value a = plain.get_item("a");
    ASSERT_TRUE(a.is_array());
    EXPECT_TRUE(a.nth_element(1).is_map());
    EXPECT_EQ(a.nth_element(1).get_item("b"), tool::value(2));
    // A cycle ends in undefined instead of running the stack out.
    tool::value cyclic;
    EXPECT_TRUE(proxy_of(unwrap("(() => { const c = {}; c.self = c; return c; })()"))->isolate(cyclic));
    EXPECT_TRUE(cyclic.is_map());
}

TEST_F(proxies, after_the_context_let_go) {
    tool::value arr = unwrap("[1,2,3]");
    tool::value fn = unwrap("(function() {})");
    qjs::object_proxy* p = proxy_of(arr);
    holder = nullptr; // the document replaces its context
    EXPECT_EQ(p->size(), 0u);
    EXPECT_TRUE(p->get_by_key(tool::value(tool::ustring(u"length"))).is_undefined());
    tool::value out(7);
    EXPECT_FALSE(p->isolate(out));
    EXPECT_EQ(out, tool::value(7));
    EXPECT_FALSE(proxy_of(fn)->visit([](const tool::value&, const tool::value&) { return true; }));
    make_context(view.get());
}

// Engine code holds proxies through the library's interface alone: its text
// and its letting go reach the runtime's proxy, which then leaves its
// context's list and answers empty.
TEST_F(proxies, the_library_interface_reaches_the_runtime) {
    tool::value arr = unwrap("[4,5]");
    tool::object_proxy* p = arr.get_proxy();
    EXPECT_EQ(p->class_name(), tool::ustring(u"4,5"));
    EXPECT_TRUE(p->is_linked());
    p->free_reference();
    EXPECT_FALSE(p->is_linked());
    EXPECT_EQ(p->size(), 0u);
    EXPECT_TRUE(p->class_name().is_empty());
}

// A proxy let go while its context lives, even without a view, leaves the
// context's list: destroying the context later reaches no freed proxy.
TEST_F(proxies, a_dropped_proxy_leaves_its_context) {
    holder = nullptr;
    make_context(nullptr);
    {
        tool::value a = unwrap("[1]");
        tool::value b = unwrap("({})");
        EXPECT_EQ(proxy_of(a)->size(), 1u); // a window-less proxy works on its thread
    }
    // Dropped on another thread: the deletion comes back to this one.
    tool::value c = unwrap("[2]");
    std::thread([v = std::move(c)]() mutable { v.clear(); }).join();
    tool::async::dispatch::local()->run_posted();
    holder = nullptr; // frees every listed proxy: none of them is gone
    make_context(view.get());
}

TEST_F(proxies, other_threads_wait_for_the_views_thread) {
    tool::value arr = unwrap("[10,20,30]");
    std::atomic<bool> done{false};
    unsigned size = 0;
    tool::value item;
    bool stored = false;
    std::thread worker([&] {
        qjs::object_proxy* p = proxy_of(arr);
        size = p->size();
        item = p->get_by_index(2);
        stored = p->set_by_key(tool::value(tool::ustring(u"x")), tool::value(1));
        done = true;
    });
    pump_until([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(item, tool::value(30));
    EXPECT_TRUE(stored);
}

} // namespace
} // namespace xdomjs_test
