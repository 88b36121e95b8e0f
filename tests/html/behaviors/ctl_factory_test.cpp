// The registry of named behavior factories, the start-up registration and
// the "windowed" behavior.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "html/behaviors/families.h"
#include "html/behaviors/windowed_element.h"
#include "html/dom/restyle_fixture.h"

using namespace html_test;
using html::element;

namespace {

// Checks how behavior factories are registered, replaced and asked for behaviors by name, and how
// the "windowed" behavior gets and gives up its native window. The registry outlives a single
// test, so the registry fixture removes the test names afterwards. A factory passes itself to the
// behavior it makes, which lets a test see which factory answered. For "windowed", a view that
// records requests stands in for the platform, and the test follows the behavior from attaching
// through size changes and drawing to detaching.
struct named_ctl : html::ctl {
    explicit named_ctl(const html::ctl_factory* f) : factory(f) {}
    const char* behavior_name() const override { return factory->name.c_str(); }
    const html::ctl_factory* factory;
};

// Makes named behaviors, or none when `makes_none`.
struct test_factory : html::ctl_factory {
    explicit test_factory(const char* name, bool makes_none = false) : ctl_factory(name), makes_none(makes_none) {}
    // The product keeps a plain pointer to this factory and reads its name through it, so the
    // factory must live as long as behavior_name() may be called.
    html::ctl* create(element*) override { return makes_none ? nullptr : new named_ctl(this); }
    bool makes_none;
};

struct registry : ::testing::Test {
    ~registry() override {
        // Both names are removed after every test of this fixture, including one that never added
        // them.
        for (const char* n : {"test-button", "test-none"}) html::ctl_factory::remove(n);
    }
};

TEST_F(registry, a_factory_replaces_the_one_registered_under_its_name) {
    // This handle keeps the first factory alive after it is replaced, so its count can still be
    // read: 1 for the handle alone, 2 with the registry's reference.
    tool::handle<test_factory> first(new test_factory("test-button"));
    html::ctl_factory::add(first.get());
    EXPECT_EQ(first->get_ref_count(), 2);
    html::ctl_factory::add(first.get());
    EXPECT_EQ(first->get_ref_count(), 2) << "the same factory again changes nothing";

    // No element is needed here, since the test factory ignores the one it is given.
    tool::handle<html::ctl> made = html::ctl_factory::produce(nullptr, "test-button");
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->behavior_name(), "test-button");
    EXPECT_FALSE(html::ctl_factory::produce(nullptr, "Test-button")) << "names are case-sensitive";
    EXPECT_FALSE(html::ctl_factory::produce(nullptr, "test-unknown"));

    tool::handle<test_factory> second(new test_factory("test-button"));
    html::ctl_factory::add(second.get());
    EXPECT_EQ(first->get_ref_count(), 1) << "the replaced factory is released";
    made = html::ctl_factory::produce(nullptr, "test-button");
    ASSERT_TRUE(made);
    // The two factories share a name, so the name cannot tell them apart; the stored pointer can.
    // The cast holds because this factory makes nothing but named_ctl.
    EXPECT_EQ(static_cast<named_ctl*>(made.get())->factory, second.get());

    // No handle is kept, so the registry holds the one reference to this factory until the fixture
    // removes the name.
    html::ctl_factory::add(new test_factory("test-none", true));
    EXPECT_FALSE(html::ctl_factory::produce(nullptr, "test-none")) << "a factory making nothing";
}

// The names the families register at start-up, in their order.
const char* const startup_names[] = {
    "clickable", "button", "check", "radio", "switch", "label", "toggle", "frame", "history", "frame-set", "form",
    "style-bag", "hyperlink", "selectable", "textarea", "edit", "password", "select", "select-multiple",
    "select-checkmarks", "tree", "tree-view", "tree-checkmarks", "dropdown-select", "dropdown-multi-select",
    "file-icon", "shell-icon", "file-thumbnail", "calendar", "date", "time", "masked-edit", "slider", "progress",
    "menu-bar", "menu", "popup-menu", "popup-selector", "number", "integer", "decimal", "swipe", "swipe-touch",
    "scroll-bar", "column-resizer", "expandable-list", "collapsible-list", "details", "virtual-list",
    "sticky-scroll", "marquee", "lottie", "richtext", "plaintext", "terminal", "output", "video", "custom-video",
    "video-coordinator", "windowed"};

TEST_F(registry, every_registered_name_makes_a_behavior_of_that_name) {
    namespace b = html::behavior;
    // The family functions run first and init(true) after them, all before the first name is asked
    // for.
    for (void (*f)() : {b::init_buttons, b::init_frame, b::init_hyperlink, b::init_htmlarea, b::init_edits,
                        b::init_selects, b::init_image, b::init_datetime, b::init_masked_edit, b::init_bars,
                        b::init_menu, b::init_numeric_edit, b::init_gestures, b::init_scrollbar, b::init_table_ctl,
                        b::init_lists, b::init_virtual_list, b::init_effects, b::init_lottie, b::init_richtext,
                        b::init_plaintext, b::init_terminal, b::init_output, b::init_media, b::init_pager})
        f();
    b::init(true);
    int made = 0;
    for (const char* name : startup_names) {
        tool::handle<html::ctl> c = html::ctl_factory::produce(nullptr, name);
        if (!c) continue; // a family not built yet, or "sticky-scroll"
        EXPECT_STREQ(c->behavior_name(), name);
        ++made;
    }
    // Names that produce nothing are skipped above, so without this check an empty registry would
    // pass the loop.
    EXPECT_GE(made, 1);
    EXPECT_FALSE(html::ctl_factory::produce(nullptr, "sticky-scroll"));
    EXPECT_FALSE(html::ctl_factory::produce(nullptr, "Button"));
    b::init(false);
    EXPECT_TRUE(html::ctl_factory::produce(nullptr, "windowed")) << "factories outlive init(false)";
}

// A native window of the platform, only as far as "windowed" sees it.
struct element_window : html::iwindow {
    html::pointi screen_pos() override { return {}; }
    html::pointi client_screen_pos() override { return {}; }
    html::pointi cursor_pos() override { return {}; }
    html::sizei client_dim() override { return {}; }
    html::sizei window_dim() override { return {}; }
    void invalidate(const html::recti&) override {}
    void update() override {}
    html::recti screen_workarea() override { return {}; }
    element* root() const override { return nullptr; }
    // Never drawn into here: only its identity counts.
    gool::graphics* surface() override { return reinterpret_cast<gool::graphics*>(&marker); }
    // Its address, cast to a graphics pointer, is what surface() returns, so each window has a
    // surface of its own to compare. The pointer must not be used for drawing.
    int marker = 0;
};

// Replaces window creation and closing with two lists, so a test can count the requests and see
// their arguments.
class windowing_view : public restyle_view {
public:
    tool::handle<html::iwindow> create_window(element* el, element* anchor, int type, int mode,
                                              std::function<html::recti()> placement) override {
        // The placement callback is called at once, so the list holds the box as it was at the
        // time of the request.
        made.push_back({el, anchor, type, mode, placement()});
        return new element_window();
    }
    bool close_popup(element* el, bool restore_focus) override {
        closed.push_back(el);
        return true;
    }
    struct request {
        element* el;
        element* anchor;
        int type, mode;
        html::recti box;
    };
    std::vector<request> made;
    std::vector<element*> closed;
};

struct windowed : test::with_application {
    // The view is declared before the document that points to it, so it is destroyed after the
    // document.
    windowing_view v;
    tool::handle<html::document> doc = parse("<body><div id=w></div></body>");
    element* w = nullptr;
    void SetUp() override {
        doc->pview(&v);
        w = doc->find_by_id(tool::wchars(u"w"), true, false);
    }
};

TEST_F(windowed, an_empty_box_gets_its_window_at_the_first_size_change) {
    html::behavior::init(true);
    tool::handle<html::ctl> c = html::ctl_factory::produce(w, "windowed");
    ASSERT_TRUE(c);
    // The concrete type is needed for get_type() and the window member; the pointer stays valid
    // while the handle above holds the behavior.
    auto* we = static_cast<html::behavior::windowed_element*>(c.get());
    EXPECT_EQ(we->get_type(), 37);
    ASSERT_TRUE(w->attach_behavior(v, c.get()));
    EXPECT_TRUE(v.made.empty()) << "no box yet";
    // Attaching made no request; the first size change makes it, with no anchor, type 3 and mode
    // 5. The second call below must add none, as the window already exists.
    w->behavior->on_size_changed(v, w);
    ASSERT_EQ(v.made.size(), 1u);
    EXPECT_EQ(v.made[0].el, w);
    EXPECT_EQ(v.made[0].anchor, nullptr);
    EXPECT_EQ(v.made[0].type, 3);
    EXPECT_EQ(v.made[0].mode, 5);
    w->behavior->on_size_changed(v, w);
    EXPECT_EQ(v.made.size(), 1u) << "one window";

    int elsewhere = 0;
    // The address of a local variable serves as a surface that cannot equal the window's own.
    gool::graphics* other = reinterpret_cast<gool::graphics*>(&elsewhere);
    gool::graphics* own = we->window->surface();
    for (gool::graphics* g : {other, own}) {
        const bool hidden = g == other;
        // On a foreign surface the background, content and foreground calls return true, and on
        // the window's own surface they return false. The outline call returns false on both.
        EXPECT_EQ(we->draw_background(v, w, g, {}), hidden);
        EXPECT_EQ(we->draw_content(v, w, g, {}), hidden);
        EXPECT_EQ(we->draw_foreground(v, w, g, {}), hidden);
        EXPECT_FALSE(we->draw_outline(v, w, g, {})) << "the outline is drawn";
    }

    w->detach_behavior(v, c.get());
    // Detaching asks the view to close the window of this element exactly once.
    EXPECT_EQ(v.closed, (std::vector<element*>{w}));
}

} // namespace
