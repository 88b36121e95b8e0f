// The native-window interface and the view's debug output.
#include <gtest/gtest.h>
#include "headless_window.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"

using namespace html_test;

TEST(iwindow, keyword_lists) {
    // Words combine from left to right: "light" is 1 and "ultra" adds 0x10, giving 0x11. "none"
    // and "source-auto" reset what came before, so "none light" is still 1. An unknown word is
    // skipped as long as another one is known; with no known word the parse fails.
    static const struct {
        bool corners;
        const char16_t* text;
        bool ok;
        int32_t code;
    } cases[] = {
        {false, u"light ultra", true, 0x11},
        {false, u"dark source-desktop", true, 0x202},
        {false, u"light source-auto", true, 0},
        {false, u"ultra none", true, 0},
        {false, u"none light", true, 1},
        {false, u"light bogus", true, 1},
        {false, u"  LIGHT  ", true, 1},
        {false, u"light\tultra", false, int32_t(0x80000000u)}, // only spaces cut
        {false, u"bogus words", false, int32_t(0x80000000u)},
        {false, u"", false, int32_t(0x80000000u)},
        {false, u"inherit", true, int32_t(0x80000001u)},
        {true, u"ROUND", true, 3},
        {true, u"round-small", true, 2},
        {true, u"not-round round", true, 3},
        {true, u"ultra", false, int32_t(0x80000000u)},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, which shows that a failed parse writes its code too
        // and doesn't leave the variable alone.
        int32_t code = 42;
        tool::wchars text(c.text);
        // Each property has its own word list: "ultra" is known to the blur parser and refused by
        // the one for corners.
        bool ok = c.corners ? html::parse_window_corners(text, code) : html::parse_blur_behind(text, code);
        EXPECT_EQ(ok, c.ok) << tool::string(text).c_str();
        EXPECT_EQ(code, c.code) << tool::string(text).c_str();
    }
}

TEST(iwindow, refresh_sizes_and_assets) {
    hw w(new headless_window());
    w->on_size({300, 200});
    ASSERT_TRUE(w->pixels);
    EXPECT_EQ(w->pixels->dim(), html::sizei(300, 200));
    // An empty rectangle stands for the whole window: this one runs from 10 to 10 across, and is
    // recorded as 0, 0, 300, 200 just like the plain refresh below.
    w->refresh_rect(html::recti(10, 10, 10, 40)); // empty
    w->refresh_rect(html::recti(1, 2, 3, 4));
    w->refresh();
    // A view without a document repaints nothing on a size change.
    ASSERT_EQ(w->invalidated.size(), 3u);
    for (int i : {0, 2}) EXPECT_EQ(w->invalidated[i], html::recti(0, 0, 300, 200));
    EXPECT_EQ(w->invalidated[1], html::recti(1, 2, 3, 4));

    // The asset answers only the engine's identifier; its count never keeps
    // the window alive.
    eom_asset_t* a = w->asset();
    // Its own address serves as a marker: a refused query must leave out untouched, while an
    // accepted one overwrites it with the asset.
    void* out = &out;
    EXPECT_FALSE(a->isa->asset_query_interface(a, "some.other.interface", &out));
    EXPECT_EQ(out, &out);
    EXPECT_TRUE(a->isa->asset_query_interface(a, html::asset_interface_id, &out));
    EXPECT_EQ(out, a);
    EXPECT_EQ(html::iwindow::from_asset(a), static_cast<html::iwindow*>(w.get()));
    long long refs = w->get_ref_count();
    a->isa->asset_add_ref(a);
    a->isa->asset_release(a);
    // One release more than was added. If the asset shared the window's count, this would take
    // away a reference that w still holds.
    a->isa->asset_release(a);
    EXPECT_EQ(w->get_ref_count(), refs);
}

namespace {

// With v set, the console prints to the view from inside its own output call, which would recurse
// without end if the view sent the echo back to it. With v null it only records.
struct console : html::view_debug_output {
    html::view* v = nullptr;
    std::vector<std::string> got;
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        got.push_back(tool::string(text).c_str());
        if (v) v->debug_printf(0, 0, "echo"); // must not come back here
    }
};

struct host : html::view_debug_output {
    std::vector<std::string> got;
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        got.push_back(tool::string(text).c_str());
    }
};

} // namespace

TEST(view_debug, kept_messages_reach_a_later_console) {
    hw w(new headless_window());
    tool::handle<host> h(new host());
    w->set_host_output(h);
    // Debug mode is still off, so the message goes to the host but isn't stored for a later
    // console.
    w->debug_printf(0, 1, "not kept");
    w->set_debug_mode(true);
    // The ring holds 200 messages, so of m0 to m249 the first fifty are pushed out and m50 is the
    // oldest left. The host gets all 250 as they come, plus the one before them.
    for (int i = 0; i < 250; ++i) w->debug_printf(0, 1, "m%d", i);
    EXPECT_EQ(h->got.size(), 251u);
    tool::handle<console> c(new console());
    c->v = w; // it echoes every message it gets
    // Cleared before the console is installed, so that the host's list below holds nothing but
    // echoes.
    h->got.clear();
    // Installing a console replays the kept messages to it at once, which is why its v had to be
    // set before this call.
    w->set_debug_output(c);
    ASSERT_EQ(c->got.size(), 200u);
    EXPECT_EQ(c->got.front(), "m50");
    EXPECT_EQ(c->got.back(), "m249");
    // The echoes took the host's way and were kept; none came back.
    EXPECT_EQ(h->got, std::vector<std::string>(200, "echo"));
    // The replayed messages are gone from the ring; these 200 are the echoes, printed while the
    // console was busy and kept for the next one.
    EXPECT_EQ(w->kept_messages.count, 200u);

    // While it handles a live message too.
    c->got.clear();
    h->got.clear();
    w->debug_printf(3, 2, "from script");
    EXPECT_EQ(c->got, (std::vector<std::string>{"from script"}));
    EXPECT_EQ(h->got, (std::vector<std::string>{"echo"}));
    // Handling the message, echo included, leaves c installed as the console.
    EXPECT_EQ(w->console_output.get(), c.get());

    // A quiet console installed later empties the ring.
    tool::handle<console> quiet(new console());
    w->set_debug_output(quiet);
    // It receives the kept echoes. As its v is null it prints nothing back, so the ring ends up
    // empty.
    EXPECT_EQ(quiet->got.size(), 200u);
    EXPECT_EQ(w->kept_messages.count, 0u);
    c->v = nullptr;
}

TEST(view_debug, default_mode_and_current_view) {
    hw w(new headless_window());
    int saved = html::view::default_debug_mode;
    // This view was never started and has set no mode of its own, so it follows the global default
    // at each call: 1 gives true, and 0 then gives false.
    html::view::default_debug_mode = 1;
    EXPECT_TRUE(w->get_debug_mode());
    html::view::default_debug_mode = 0;
    EXPECT_FALSE(w->get_debug_mode());
    html::view::default_debug_mode = saved;

    tool::handle<host> h(new host());
    w->set_host_output(h);
    {
        html::current_view_state cv(w);
        // A null view means the current one, which the scope has just made w, so the text reaches
        // w's host.
        html::debug_printf(nullptr, 0, 1, "through the current view");
    }
    EXPECT_EQ(h->got, (std::vector<std::string>{"through the current view"}));
}

TEST(view_debug, error_report_lists_the_ancestry) {
    hw w(new headless_window());
    tool::handle<host> h(new host());
    w->set_host_output(h);
    tool::handle<html::document> d(new html::document());
    tool::handle<html::element> body(new html::element(html::tag::BODY)), div(new html::element(html::tag::DIV));
    d->append(body, nullptr);
    body->append(div, nullptr);
    div->atts.set(html::ATTR_ID, tool::wchars(u"a"));
    div->atts.set(html::ATTR_CLASS, tool::wchars(u"b"));
    w->error_report("m", div);
    // The message comes first, then the chain from the element outwards, with the document itself
    // printed as html. Each tag name, id, class and closing bracket is an output call of its own,
    // so a host must not take one call for one line.
    EXPECT_EQ(h->got, (std::vector<std::string>{"m\n", "\t<div", "#a", ".b", ">", "\tin <body", ">", "\tin <html",
                                                ">"}));
}
