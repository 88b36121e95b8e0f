// Popups of the view: placement beside an anchor, showing and closing,
// tooltips and the context menu, over a headless window whose platform
// makes recording popup windows.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "gool/name.h"
#include "popup_host.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/view/popup.h"
#include "html/view/popup_placement.h"
#include "html/view/key_names.h"

using namespace html_test;
using html::element;
using html::pointi;
using html::recti;

namespace {

// --- Placement alone.

struct placement_case {
    const char* name;
    uint32_t placement;
    int attachment;
    recti anchor;
    recti margins;
    bool rtl;
    int type;
    recti expected;
    uint32_t placement_after;
    int attachment_after;
};

TEST(popup_placement, table) {
    const recti work(0, 0, 1000, 800);
    const placement_case cases[] = {
        // bottom-left near the screen bottom is retried above as top-left.
        {"bottom-left flips", 0, 9, {100, 760, 200, 780}, {}, false, 2, {100, 660, 180, 760}, 0, 1},
        {"bottom-left fits", 0, 9, {100, 100, 200, 120}, {}, false, 2, {100, 120, 180, 220}, 0, 9},
        // The left margin separates a right-middle popup from its anchor.
        {"right-middle margin", 0, 5, {100, 100, 200, 200}, {4, 0, 0, 0}, false, 2, {204, 100, 284, 200}, 0, 5},
        {"2 ltr", 2, 0, {100, 100, 200, 120}, {}, false, 2, {100, 120, 180, 220}, 2, 0},
        {"2 rtl aligns right edges", 2, 0, {100, 100, 200, 120}, {}, true, 2, {120, 120, 200, 220}, 2, 0},
        {"18 goes above as 8", 18, 0, {100, 760, 200, 780}, {}, false, 2, {100, 660, 180, 760}, 8, 0},
        {"type 3 stays off screen", 18, 0, {100, 760, 200, 780}, {}, false, 3, {100, 780, 180, 880}, 18, 0},
        {"32 ltr", 32, 0, {}, {}, false, 2, {300, 301, 380, 401}, 32, 0},
        {"32 rtl", 32, 0, {}, {}, true, 2, {220, 301, 300, 401}, 32, 0},
        {"popup point 7 on anchor point 3", 0x70003, 0, {100, 100, 200, 120}, {}, false, 2, {200, 120, 280, 220}, 0x70003, 0},
        {"22 flips to 20", 22, 0, {900, 100, 990, 120}, {}, false, 2, {820, 60, 900, 160}, 20, 0},
        // At a point: the popup's keypad point on it, top-left when none;
        // an attachment of the style does not move it beside the anchor.
        {"at a point", 0xFFFF0007, 9, {100, 100, 200, 120}, {}, false, 2, {300, 300, 380, 400}, 0xFFFF0007, 0},
        {"centred on a point", 0xFFFF0005, 0, {}, {}, false, 2, {260, 250, 340, 350}, 0xFFFF0005, 0},
        {"at a point, default", 0xFFFF0000, 0, {}, {2, 3, 0, 0}, false, 2, {302, 303, 382, 403}, 0xFFFF0000, 0},
    };
    for (const auto& c : cases) {
        html::popup_place_input in;
        in.anchor = c.anchor;
        in.workarea = work;
        in.size = {80, 100};
        in.margins = c.margins;
        in.at = {300, 300};
        in.attachment = c.attachment;
        in.window_type = c.type;
        in.rtl = c.rtl;
        uint32_t p = c.placement;
        html::popup_place_result r;
        html::place_popup(in, p, r);
        EXPECT_EQ(r.rect.s, c.expected.s) << c.name;
        EXPECT_EQ(r.rect.e, c.expected.e) << c.name;
        EXPECT_EQ(p, c.placement_after) << c.name;
        EXPECT_EQ(r.attachment, c.attachment_after) << c.name;
    }
}

TEST(popup_placement, hpos_vpos_and_screen_fitting) {
    html::popup_place_input in;
    in.anchor = {100, 100, 200, 120};
    in.workarea = {0, 0, 1000, 800};
    in.size = {80, 100};
    in.rtl = true;
    uint32_t p = 2;
    html::popup_place_result r;
    html::place_popup(in, p, r);
    EXPECT_EQ(tool::ustring(r.hpos), tool::ustring(u"at-right"));
    EXPECT_EQ(tool::ustring(r.vpos), tool::ustring(u"at-bottom"));
    recti big(-50, 0, 2000, 10);
    EXPECT_FALSE(html::replace_on_screen({0, 0, 1000, 800}, big, {}, 1));
    EXPECT_EQ(big.s.x, 0);
    EXPECT_EQ(big.e.x, 1000);
    recti off(-50, 0, 10, 10);
    EXPECT_FALSE(html::replace_on_screen({0, 0, 1000, 800}, off, {}, 3));
    EXPECT_EQ(off.s.x, -50);
}

// --- The view's popups.

// Logs the behavior events an element hears while bubbling, answers the
// tooltip request and command queries as told.
struct listener : html::ctl {
    listener(std::vector<std::string>& log, std::string id) : log(log), id(std::move(id)) {
        subscription = html::HANDLE_BEHAVIOR_EVENT | html::HANDLE_COMMAND;
    }
    bool on(html::view& v, element* el, html::event_behavior& e) override {
        if (e.is_sinking()) return false;
        log.push_back(id + ":" + std::to_string(e.event_code()));
        if (e.event_code() == 0x9F && !tooltip_text.empty()) {
            e.set_data(tool::value(tool::ustring(tooltip_text.c_str())));
            return true;
        }
        if (e.event_code() == 0x10 && menu) {
            e.set_source(menu);
            if (move_menu_to.x) {
                tool::value m = e.get_data();
                m.set_item("x", tool::value(move_menu_to.x));
                m.set_item("y", tool::value(move_menu_to.y));
            }
            return true;
        }
        if (false) {
            tool::value m = e.get_data();
            m.set_item("x", tool::value(move_menu_to.x));
            m.set_item("y", tool::value(move_menu_to.y));
        }
        return false;
    }
    bool on(html::view& v, element* el, html::event_command& e) override {
        if (e.is_sinking() || e.cmd != 0) return false;
        if (e.name == tool::ustring(u"edit:cut")) e.command_result = tool::value(2);
        else if (e.name == tool::ustring(u"edit:copy")) e.command_result = tool::value(1);
        else return false;
        return true;
    }
    std::vector<std::string>& log;
    std::string id;
    std::u16string tooltip_text;
    pointi move_menu_to;
    element* menu = nullptr; // supplied as the context menu
};

tool::bytes bytes_of(const std::string& s) { return tool::bytes((const unsigned char*)s.data(), s.size()); }

struct popups : ::testing::Test {
    tool::handle<popup_window> w{new popup_window()};
    std::vector<std::string> log;

    void SetUp() override {
        w->dispatch_behavior_events = true;
        w->fake_mouse = false;
        w->load_html(bytes_of("<style>body { margin: 0 } .b { display: block; position: absolute; width: 100px; height: 20px }"
                              "#a { left: 10px; top: 10px } #b { left: 10px; top: 100px }"
                              "menu { display: none; width: 60px; height: 40px; margin: 0; padding: 0 }"
                              "#cell { display: block; position: absolute; left: 200px; top: 10px; width: 30px;"
                              " white-space: nowrap; overflow: hidden; text-overflow: ellipsis }"
                              "#plain { context-menu: none }"
                              "</style><body>"
                              "<div class=b id=a tabindex=0 title=\"Hello\"><menu id=m1><li id=i1>One</li></menu></div>"
                              "<div class=b id=b tooltip=\"<b>x</b>\"><span id=inner>in</span></div>"
                              "<div class=b id=plain style=\"top:200px\">p</div>"
                              "<div class=b id=custom style=\"top:300px\">c</div>"
                              "<div class=b id=both title=\"T\" tooltip=\"H\" style=\"top:400px\"></div>"
                              "<div class=b id=ghost titleid=nothing style=\"top:500px\"></div>"
                              "<menu id=m2><li>Two</li></menu>"
                              "<menu id=m3><li id=f3 tabindex=0>Three</li></menu>"
                              "<menu id=cm><li command=\"edit:cut\">Cut</li><li command=\"edit:copy\">Copy</li></menu>"),
                     "x.htm");
        w->on_size({800, 600});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    }
    void TearDown() override { w->stop(); }
    element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    tool::handle<listener> listen(element* el, const char* id) {
        tool::handle<listener> l(new listener(log, id));
        el->attach_behavior(*w, l.get());
        return l;
    }
    bool heard(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
    void drain() {
        for (int i = 0; i < 8 && w->run_idle(); ++i) {}
    }
};

TEST_F(popups, showing_beside_the_anchor) {
    element *a = at(u"a"), *m = at(u"m1");
    listen(a, "a");
    ASSERT_TRUE(w->show_popup(m, a, 2, 2, pointi(), 1));
    ASSERT_EQ(w->made.size(), 1u);
    // "popuprequest" went out while placing; "popupready" is posted.
    EXPECT_TRUE(heard("a:7"));
    EXPECT_FALSE(heard("a:8"));
    drain();
    EXPECT_TRUE(heard("a:8"));
    EXPECT_TRUE(a->state & element::STATE_OWNS_POPUP);
    EXPECT_TRUE(m->state & element::STATE_POPUP);
    EXPECT_EQ(w->popup_anchor(m), a);
    EXPECT_EQ(w->popup_of_anchor(a), m);
    EXPECT_TRUE(w->is_anchored_popup(m));
    // Below the anchor, left edges aligned, in screen pixels (client at 100,120).
    const recti f = w->made[0]->frame;
    EXPECT_EQ(f.s, pointi(110, 150));
    EXPECT_EQ(m->atts.get(gool::name::symbol("vpos")), tool::ustring(u"at-bottom"));
    // The root sits in the view where the window shows it.
    EXPECT_EQ(m->border_box(*w, element::TO_VIEW).s, pointi(10, 30));

    // A menu for another anchor closes the first.
    element *b = at(u"b"), *m2 = at(u"m2");
    ASSERT_TRUE(w->show_popup(m2, b, 2, 2, pointi(), 1));
    EXPECT_FALSE(m->state & element::STATE_POPUP);
    EXPECT_EQ(w->made[0]->dismissed, 1);
    EXPECT_TRUE(heard("a:19"));
    drain();
    EXPECT_TRUE(heard("a:9"));
    EXPECT_FALSE(a->state & element::STATE_OWNS_POPUP);
}

// At a point of the view, as a script's popupAt or popup with x and y ask:
// the popup's keypad point lands there, in screen pixels (client at 100,120).
TEST_F(popups, showing_at_a_point_of_the_view) {
    element* m = at(u"m2");
    ASSERT_TRUE(w->show_popup(m, w->doc(), 2, 0xFFFF0007, pointi(10, 20), 1));
    ASSERT_EQ(w->made.size(), 1u);
    EXPECT_EQ(w->made[0]->frame.s, pointi(110, 140));
    EXPECT_EQ(m->border_box(*w, element::TO_VIEW).s, pointi(10, 20));
    w->close_popup(m, false);
    // Its middle on the point, beside an anchor of the page.
    ASSERT_TRUE(w->show_popup(m, at(u"b"), 2, 0xFFFF0005, pointi(300, 200), 1));
    const recti f = w->made.back()->frame;
    EXPECT_EQ(pointi((f.s.x + f.e.x) / 2, (f.s.y + f.e.y) / 2), pointi(400, 320));
}

// The window losing the focus closes the popup, the focus inside it or on
// the page; with no focus at all it stays.
TEST_F(popups, losing_the_focus_closes_the_popups) {
    element *a = at(u"a"), *m = at(u"m3"), *f = at(u"f3");
    ASSERT_TRUE(w->show_popup(m, a, 2, 2, pointi(), 1));
    w->on_focus(false);
    EXPECT_TRUE(m->state & element::STATE_POPUP);
    w->set_focus(f, 1, false);
    ASSERT_EQ(w->focus_element.ptr(), f);
    w->on_focus(false);
    EXPECT_FALSE(m->state & element::STATE_POPUP);
    EXPECT_TRUE(w->popup_windows.is_empty());
    drain();
    EXPECT_FALSE(a->state & element::STATE_OWNS_POPUP);
    // Shown at a point of the view, the focus on the page.
    w->on_focus(true);
    w->set_focus(a, 1, false);
    ASSERT_TRUE(w->show_popup(m, w->doc(), 2, 0xFFFF0007, pointi(10, 20), 1));
    w->on_focus(false);
    EXPECT_FALSE(m->state & element::STATE_POPUP);
}

TEST_F(popups, refusals) {
    element *a = at(u"a"), *m = at(u"m1");
    w->refuse_windows = true;
    EXPECT_FALSE(w->show_popup(m, a, 2, 2, pointi(), 1));
    EXPECT_FALSE(m->state & element::STATE_POPUP);
    EXPECT_FALSE(a->state & element::STATE_OWNS_POPUP);
}

TEST_F(popups, closing_a_menu_closes_its_submenu_and_gives_the_focus_back) {
    element *a = at(u"a"), *m = at(u"m1"), *i1 = at(u"i1"), *m2 = at(u"m2");
    w->set_focus(a, 0, false);
    ASSERT_TRUE(w->show_popup(m, a, 2, 2, pointi(), 1));
    ASSERT_TRUE(w->show_popup(m2, i1, 2, 6, pointi(), 1)); // a submenu keeps its parent menu
    EXPECT_TRUE(m->state & element::STATE_POPUP);
    w->set_focus(i1, 0, false);
    EXPECT_TRUE(w->close_popup(m, true));
    EXPECT_FALSE(m2->state & element::STATE_POPUP);
    EXPECT_FALSE(m->state & element::STATE_POPUP);
    EXPECT_EQ(w->made[1]->dismissed, 1);
    drain();
    EXPECT_EQ(w->focus_element.ptr(), a);
    EXPECT_TRUE(w->popup_windows.is_empty());

    // Without restore the saved focus is dropped.
    ASSERT_TRUE(w->show_popup(m, a, 2, 2, pointi(), 1));
    ASSERT_EQ(w->made.size(), 3u);
    EXPECT_EQ(w->made[2]->pfocus(), a);
    w->close_popup(m, false);
    EXPECT_EQ(w->made[2]->pfocus(), nullptr);
}

TEST_F(popups, a_hover_inside_a_closing_popup_moves_to_the_anchor) {
    element *a = at(u"a"), *m = at(u"m1"), *i1 = at(u"i1");
    ASSERT_TRUE(w->show_popup(m, a, 2, 2, pointi(), 1));
    listen(i1, "i1");
    w->hover_element = i1;
    w->close_popup(m, false);
    EXPECT_EQ(w->hover_element.ptr(), a);
}

TEST_F(popups, owned_popups) {
    element *a = at(u"a"), *m = at(u"m2");
    ASSERT_TRUE(w->show_popup(m, a, 2, 2, pointi(), 1));
    w->close_owned_popups(a);
    EXPECT_FALSE(m->state & element::STATE_POPUP);
    // A popup whose root lies inside the element is left to it.
    element* m1 = at(u"m1");
    ASSERT_TRUE(w->show_popup(m1, a, 2, 2, pointi(), 1));
    w->close_owned_popups(a);
    EXPECT_TRUE(m1->state & element::STATE_POPUP);
}

TEST_F(popups, tooltips) {
    tool::handle<element> tip, anchor;
    uint32_t placement = 0;
    auto tooltip_at = [&](pointi p) {
        tip = nullptr;
        anchor = nullptr;
        placement = 0;
        return w->request_tooltip_at(p, tip, anchor, placement);
    };
    ASSERT_TRUE(tooltip_at({20, 15}));
    EXPECT_EQ(anchor.get(), at(u"a"));
    EXPECT_EQ(placement, 32u);
    EXPECT_EQ(tip->atts.get(html::ATTR_ROLE), tool::ustring(u"tooltip"));
    EXPECT_EQ(tip->get_text(*w), tool::ustring(u"Hello"));

    // The walk goes up from the span to the "tooltip" attribute's HTML.
    ASSERT_TRUE(tooltip_at({15, 105}));
    EXPECT_EQ(anchor.get(), at(u"b"));
    tool::ustring text;
    bool is_html = false;
    ASSERT_TRUE(w->request_tooltip_at(pointi(15, 105), text, is_html));
    EXPECT_TRUE(is_html);
    ASSERT_TRUE(w->request_tooltip_at(pointi(15, 405), text, is_html));
    EXPECT_EQ(text, tool::ustring(u"T"));
    EXPECT_FALSE(is_html);

    EXPECT_FALSE(tooltip_at({15, 505})); // a "titleid" that names nothing

    auto l = listen(at(u"a"), "a");
    l->tooltip_text = u"From the handler";
    ASSERT_TRUE(w->request_tooltip_at(pointi(20, 15), text, is_html));
    EXPECT_EQ(text, tool::ustring(u"From the handler"));
}

TEST_F(popups, context_menu) {
    element* custom = at(u"custom");
    auto l = listen(custom, "c");
    l->menu = at(u"cm");
    w->on_mouse(2, 0, 0, {20, 305}, 4);
    ASSERT_EQ(w->hover_element.ptr(), custom);
    ASSERT_TRUE(w->on_context_menu({20, 305}));
    element* cm = at(u"cm");
    EXPECT_TRUE(cm->state & element::STATE_POPUP);
    ASSERT_FALSE(w->made.empty());
    // At the pointer, a row below its hot spot: the client's screen origin
    // is (100, 120).
    EXPECT_EQ(w->made.back()->frame.s, pointi(120, 426));
    // Items by the context element's answers to their queries.
    element* cut = cm->children[0]->element_of();
    EXPECT_TRUE(cut->state & element::STATE_DISABLED);
    element* copy = nullptr;
    for (auto& c : cm->children)
        if (element* e = c->element_of(); e && e != cut) copy = e;
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->state & element::STATE_CHECKED);
    EXPECT_FALSE(copy->state & element::STATE_DISABLED);
    // While it is open a second right click shows nothing.
    w->hover_element = custom;
    EXPECT_FALSE(w->on_context_menu({20, 305}));
    w->close_popup(cm, false);
    drain();

    // A handler moves it.
    l->move_menu_to = {50, 60};
    ASSERT_TRUE(w->on_context_menu({20, 305}));
    EXPECT_EQ(w->made.back()->frame.s, pointi(150, 181));
    w->close_popup(cm, false);
    drain();

    // The Menu key: under the focus element (a list: under its current item).
    l->move_menu_to = {};
    w->focus_element = custom;
    ASSERT_TRUE(w->on_key_nothandled(0 /* keydown */, html::KEY_MENU, 0));
    EXPECT_TRUE(cm->state & element::STATE_POPUP);
    const recti box = custom->border_box(*w, element::TO_VIEW);
    EXPECT_EQ(w->made.back()->frame.s, pointi(box.s.x, box.e.y) + pointi(100, 120));
}

// The stock menu of a text area comes from a built-in resource: it is built
// outside the document and must be styled and measured as a menu in it is.
TEST_F(popups, a_context_menu_loaded_by_url_is_laid_out) {
    w->load_html(bytes_of("<style>body { margin: 0 } textarea { width: 200px; height: 100px }</style>"
                          "<body><textarea id=t></textarea>"),
                 "y.htm");
    w->on_size({800, 600});
    w->commit_update(false);
    w->doc()->measure(*w, w->client_size);
    element* t = at(u"t");
    ASSERT_TRUE(t);
    w->on_mouse(2, 0, 0, {20, 20}, 4);
    ASSERT_EQ(w->hover_element.ptr(), t);
    ASSERT_TRUE(w->on_context_menu({20, 20}));
    ASSERT_FALSE(w->made.empty());
    element* menu = w->made.back()->root();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->tag_id(), html::tag::MENU);
    const recti box = menu->border_box(*w, element::TO_VIEW);
    const html::sizei frame = w->made.back()->frame.size();
    int items = 0, heights = 0;
    for (auto& c : menu->children) {
        element* li = c->element_of();
        if (!li || li->tag_id() != html::tag::LI) continue;
        ++items;
        const recti r = li->border_box(*w, element::TO_VIEW);
        EXPECT_GT(r.height(), 0) << items; // no font here: the padding
        EXPECT_GT(r.width(), 20) << items;
        heights += r.height();
        EXPECT_EQ(r & box, r) << items;
    }
    EXPECT_EQ(items, 5);
    EXPECT_GE(frame.y, heights);
    EXPECT_GT(frame.x, 20);
    w->close_popup(menu, false);
    drain();

    // The Menu key with the focus in the text area shows the same menu.
    w->set_focus(t, 0, false);
    const size_t before = w->made.size();
    ASSERT_TRUE(w->on_key(0, html::KEY_MENU, 0, 0));
    ASSERT_GT(w->made.size(), before);
    EXPECT_EQ(w->made.back()->root()->tag_id(), html::tag::MENU);
}

TEST_F(popups, context_menu_none_marks_the_event_handled) {
    element* plain = at(u"plain");
    html::event_behavior e(nullptr, plain, 0x10, 1);
    w->send_behavior_event(e);
    EXPECT_EQ(e.cmd & ~html::DECLINED, 0x10010);
}

TEST_F(popups, hit_test_and_blur_behind) {
    tool::handle<test_popup> p(new test_popup());
    EXPECT_EQ(p->hit_test(*w, {1, 1}), 0); // no root
    element *a = at(u"a"), *m = at(u"m1");
    ASSERT_TRUE(w->show_popup(m, a, 2, 2, pointi(), 1));
    EXPECT_EQ(w->made[0]->hit_test(*w, {5, 5}), 0); // nobody answers "mousehittest"
    EXPECT_TRUE(p->set_blurbehind(1));
    EXPECT_EQ(p->get_blurbehind(), 0x101u);
    EXPECT_FALSE(p->set_blurbehind(0x101));
    EXPECT_TRUE(p->set_blurbehind(0x10));
    EXPECT_EQ(p->get_blurbehind(), 0u);
    EXPECT_FALSE(p->perform_window_move());
}

} // namespace
