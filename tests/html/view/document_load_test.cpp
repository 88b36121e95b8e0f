// A document enters and leaves the view: lifecycle events in order, refusal,
// SVG documents, pushed start content, fragments and mutation batches.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "html/view/window_params.h"
#include "headless_window.h"
#include "html/dom/document.h"
#include "html/dom/insert_html.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/request.h"
#include "tool/async/dispatch.h"

namespace document_load_test {

using namespace html_test;
using tool::handle;
using ev = headless_window::sent_event;

namespace {

struct loading_window : headless_window {
    bool decline_close = false;
    int fetches = 0;
    std::vector<std::string> loaded_methods;
    std::vector<int> window_states;
    bool send_behavior_event(html::event_behavior& e) override {
        headless_window::send_behavior_event(e);
        if (decline_close && e.event_code() == 0xC1) e.cmd |= html::DECLINED;
        return false;
    }
    bool fetch_request_data(html::request* rq, bool wait) override {
        ++fetches;
        return html::view::fetch_request_data(rq, wait);
    }
    bool on_data_loaded(html::request* rq) override {
        loaded_methods.push_back(rq->method.c_str());
        return html::view::on_data_loaded(rq);
    }
    bool set_window_state(int state) override {
        window_states.push_back(state);
        return true;
    }
};

using lw = handle<loading_window>;

void drain(headless_window* w) {
    for (int i = 0; i < 100 && w->run_idle(); ++i) {}
}

tool::bytes bytes_of(const std::string& s) { return tool::bytes((const unsigned char*)s.data(), s.size()); }

} // namespace

TEST(document_load, lifecycle_of_a_first_and_a_replacing_document) {
    lw w(new loading_window());
    EXPECT_TRUE(w->load_url("data:text/html,<p>one</p>", false));
    handle<html::document> one = w->doc();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pview(), w.get());
    EXPECT_EQ(w->sent, (std::vector<ev>{{0xC0, one, 0}, {0xC4, one, 0}}));
    w->sent.clear();
    drain(w);
    EXPECT_EQ(w->sent, (std::vector<ev>{{0xC3, one, 0}, {0x15, nullptr, 1}, {0x98, one, 1}, {0x1E, one, 1}}));
    EXPECT_FALSE(w->invalidated.empty()); // the whole client area
    // Ready, parsed and loaded; made by the view.
    EXPECT_TRUE(one->state & html::element::STATE_READY);
    EXPECT_EQ(one->load_state, 1);
    EXPECT_TRUE(one->loaded && one->made_by_view);

    w->sent.clear();
    EXPECT_TRUE(w->load_url("data:text/html,<p>two</p>", false));
    handle<html::document> two = w->doc();
    ASSERT_TRUE(two);
    EXPECT_NE(two, one);
    EXPECT_EQ(one->pview(), nullptr); // detached
    EXPECT_FALSE(one->loaded);
    drain(w);
    EXPECT_EQ(w->sent, (std::vector<ev>{{0xC1, one, 2},
                                        {0xC6, one, 0},
                                        {0xC2, one, 0},
                                        {0xC2, nullptr, 0}, // the named "close"
                                        {0xC0, two, 0},
                                        {0xC4, two, 0},
                                        {0xC3, two, 1},
                                        {0x15, nullptr, 3},
                                        {0x98, two, 1},
                                        {0x1E, two, 1}}));
    EXPECT_EQ(std::string(two->url.c_str()), "data:text/html,<p>two</p>");

    // Data that arrives empty loads nothing.
    EXPECT_FALSE(w->load_url("data:text/html,", false));
    EXPECT_EQ(w->doc(), two.get());
}

TEST(document_load, a_declined_close_request_keeps_the_document) {
    lw w(new loading_window());
    w->load_url("data:text/html,<p id=a>one</p>", false);
    handle<html::document> one = w->doc();
    drain(w);
    w->sent.clear();
    w->decline_close = true;
    w->load_url("data:text/html,<p>two</p>", false);
    EXPECT_EQ(w->doc(), one.get());
    EXPECT_EQ(one->pview(), w.get());
    EXPECT_EQ(w->sent, (std::vector<ev>{{0xC1, one, 2}}));

    // A forced unload (the window stops) cannot be refused.
    w->sent.clear();
    w->stop();
    EXPECT_EQ(w->doc(), nullptr);
    EXPECT_EQ(w->sent, (std::vector<ev>{{0xC6, one, 0}, {0xC2, one, 0}, {0xC2, nullptr, 0}}));
    // A stopped view loads nothing.
    w->load_url("data:text/html,<p>three</p>", false);
    EXPECT_EQ(w->doc(), nullptr);
}

TEST(document_load, unload_clears_input_state_and_posted_work) {
    lw w(new loading_window());
    w->load_url("data:text/html,<p id=a>one</p>", false);
    handle<html::element> p = w->doc()->find_by_id(tool::wchars(u"a"), true, false);
    ASSERT_TRUE(p);
    w->focus_element = p;
    w->hover_element = p;
    w->capture_element = p;
    w->set_event_capture(p);
    bool ran = false;
    w->post_function([&] { ran = true; }, tool::async::waiting::no);
    w->load_url("data:text/html,<p>two</p>", false);
    EXPECT_TRUE(ran); // run before the document went
    EXPECT_FALSE(w->focus_element.ptr());
    EXPECT_FALSE(w->hover_element.ptr());
    EXPECT_FALSE(w->capture_element.ptr());
    EXPECT_FALSE(w->get_event_capture());
    // The queues hold only what the new document posted.
    for (auto& e : w->posted_events) EXPECT_EQ(e->target.get() ? e->target.get() : w->doc(), w->doc());
    EXPECT_TRUE(w->posted_functors.is_empty());
}

// A request that completed while the document unloads for another load
// (its dispatch was posted) must not put its document in under the unload:
// the unload would then drop it without unloading it, and the document and
// its script objects would outlive the view.
TEST(document_load, a_load_posted_before_an_unload_does_not_slip_in) {
    lw w(new loading_window());
    w->load_url("data:text/html,<p>one</p>", false);
    handle<html::document> one = w->doc();
    handle<html::document> seen_by_posted;
    w->post_function(
        [&] {
            w->load_url("data:text/html,<p>posted</p>", false);
            seen_by_posted = w->doc();
        },
        tool::async::waiting::no);
    w->load_url("data:text/html,<p id=last>last</p>", false);
    ASSERT_TRUE(w->doc());
    EXPECT_TRUE(w->doc()->find_by_id(tool::wchars(u"last"), true, false)) << "the later load wins";
    ASSERT_TRUE(seen_by_posted);
    EXPECT_EQ(seen_by_posted, one) << "nothing replaced the document while it unloaded";
    EXPECT_EQ(one->pview(), nullptr);
}

TEST(document_load, svg_markup_makes_an_svg_document) {
    lw w(new loading_window());
    w->load_html(bytes_of("<!-- a --><svg xmlns='http://www.w3.org/2000/svg'><rect/></svg>"), "x.svg");
    ASSERT_TRUE(w->doc());
    EXPECT_EQ(w->doc()->tag, unsigned(html::tag::SVG));
    w->load_html(bytes_of("<p>x</p>"), "x.htm");
    EXPECT_EQ(w->doc()->tag, unsigned(html::tag::HTML));
}

TEST(document_load, start_content_pushed_or_fetched) {
    lw w(new loading_window());
    html::window_params none;
    EXPECT_FALSE(w->set_start_content_from(none));

    std::string markup = "<html window-state=maximized><p>start</p></html>";
    html::window_params pushed;
    pushed.url = "app://start.htm";
    pushed.html = bytes_of(markup);
    EXPECT_TRUE(w->set_start_content_from(pushed));
    EXPECT_EQ(w->fetches, 0);
    ASSERT_TRUE(w->doc());
    EXPECT_EQ(std::string(w->doc()->url.c_str()), "app://start.htm");
    EXPECT_EQ(w->loaded_methods, std::vector<std::string>{"-push-"});
    EXPECT_EQ(w->window_states, std::vector<int>{3});

    html::window_params fetched;
    fetched.url = "data:text/html,<p>fetched</p>";
    EXPECT_TRUE(w->set_start_content_from(fetched));
    EXPECT_EQ(w->fetches, 1);
    EXPECT_EQ(std::string(w->doc()->url.c_str()), "data:text/html,<p>fetched</p>");
}

TEST(document_load, window_state_attribute_values) {
    struct { const char* value; int state; } cases[] = {
        {"shown", 1}, {"hidden", 4}, {"minimized", 2}, {"maximized", 3}, {"full-screen", 5}, {"odd", 1}};
    for (auto& c : cases) {
        lw w(new loading_window());
        w->load_html(bytes_of(std::string("<html window-state=") + c.value + "><p>x</p></html>"), "x.htm");
        EXPECT_EQ(w->window_states, std::vector<int>{c.state}) << c.value;
    }
    lw w(new loading_window());
    w->load_html(bytes_of("<p>x</p>"), "x.htm");
    EXPECT_TRUE(w->window_states.empty());
}

TEST(document_load, construct_element_from_html) {
    lw w(new loading_window());
    handle<html::element> el;
    EXPECT_FALSE(w->construct_element_from_html(bytes_of("<p>a</p>"), el)); // no document
    w->load_html(bytes_of("<p>x</p>"), "x.htm");

    EXPECT_TRUE(w->construct_element_from_html(bytes_of("<span>a</span>"), el));
    ASSERT_TRUE(el);
    EXPECT_EQ(el->tag, unsigned(html::tag::SPAN));
    EXPECT_FALSE(el->parent.ptr()); // detached from the temporary div

    el = nullptr;
    EXPECT_TRUE(w->construct_element_from_html(bytes_of("<b>a</b><i>b</i>"), el));
    ASSERT_TRUE(el);
    EXPECT_EQ(el->tag, unsigned(html::tag::DIV));
    EXPECT_EQ(el->children.size(), 2);

    // Blank text and comments around one element (a file's last line break)
    // still give that element; real text beside it keeps the div.
    static const struct {
        const char* html;
        unsigned tag;
    } cases[] = {{"\n <menu><li>a</li></menu>\n", html::tag::MENU},
                 {"<!-- c --><menu></menu>\r\n", html::tag::MENU},
                 {"<menu></menu> text", html::tag::DIV},
                 {"text", html::tag::DIV}};
    for (const auto& c : cases) {
        el = nullptr;
        EXPECT_TRUE(w->construct_element_from_html(bytes_of(c.html), el)) << c.html;
        ASSERT_TRUE(el) << c.html;
        EXPECT_EQ(el->tag, c.tag) << c.html;
    }
}

TEST(document_load, set_element_html_detects_utf16) {
    lw w(new loading_window());
    w->load_html(bytes_of("<div id=d></div>"), "x.htm");
    handle<html::element> d = w->doc()->find_by_id(tool::wchars(u"d"), true, false);
    ASSERT_TRUE(d);
    struct { std::string bytes; } cases[] = {
        {std::string("<\0p\0>\0x\0<\0/\0p\0>\0", 16)},           // UTF-16LE without a mark
        {std::string("\0<\0p\0>\0x\0<\0/\0p\0>", 16)},           // UTF-16BE without a mark
        {std::string("\xFF\xFE<\0p\0>\0x\0<\0/\0p\0>\0", 18)},   // UTF-16LE with a mark
        {std::string("\xEF\xBB\xBF<p>x</p>")},                   // UTF-8 with a mark
        {std::string("<p>x</p>")},
    };
    for (auto& c : cases) {
        handle<html::element> at = d;
        EXPECT_TRUE(w->set_element_html(at, bytes_of(c.bytes), html::SE_REPLACE_CONTENT, tool::string()));
        ASSERT_EQ(d->children.size(), 1);
        ASSERT_TRUE(d->children[0]->is_element());
        EXPECT_EQ(static_cast<html::element*>(d->children[0].get())->tag, unsigned(html::tag::P));
    }
}

TEST(mutation_batch, push_twice_absorb_inside_report_outside) {
    lw w(new loading_window());
    w->load_html(bytes_of("<div id=a><p id=b>x</p></div><div id=c></div>"), "x.htm");
    handle<html::element> a = w->doc()->find_by_id(tool::wchars(u"a"), true, false);
    handle<html::element> b = w->doc()->find_by_id(tool::wchars(u"b"), true, false);
    handle<html::element> c = w->doc()->find_by_id(tool::wchars(u"c"), true, false);
    EXPECT_TRUE(w->mutator_rq(b, 1)); // no batch
    {
        html::view::mutator_scope outer(*w, a);
        EXPECT_TRUE(outer.pushed);
        {
            html::view::mutator_scope inner(*w, a);
            EXPECT_FALSE(inner.pushed);
        }
        EXPECT_TRUE(w->has_mutation_scope()); // the second scope did not pop
        EXPECT_FALSE(w->mutator_rq(b, 1));
        EXPECT_FALSE(w->mutator_rq(a, 2));
        EXPECT_TRUE(w->mutator_rq(c, 1));
        EXPECT_EQ(w->mutator_stack.last().kinds, 3u);
    }
    EXPECT_FALSE(w->has_mutation_scope());
}

} // namespace document_load_test
