// The "selectable" area on a page shaped with real fonts: focus and the
// fading caret, selections and their notifications, navigation keys,
// commands, copy, mouse selection and dragging out; the view's highlighter;
// and script transactions of an editor built on the area (a small fake
// editor stands in for the rich text editor).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "sdk/eom_passport.h"
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/editing/transaction.h"
#include "html/behaviors/families.h"
#include "html/behaviors/highlighted_ctl.h"
#include "html/behaviors/htmlarea.h"
#include "html/behaviors/richtext.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/document_commands.h"
#include "html/dom/text.h"
#include "gool/name.h"
#include "html/view/clipboard.h"
#include "html/view/view_callback.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"
#include "page_fixture.h"
#include "../behaviors/editing/editing_fixture.h"
#include "tool/error.h"
#include "tool/function_value.h"
#include "tool/utf8.h"

namespace htmlarea_test {

namespace {

using html::bookmark;
using html::element;
using html::pointi;
using html::recti;
using html::behavior::htmlarea_ctl;

// The text is copied into the std::string before the temporaries holding it are destroyed. It goes
// through c_str, so an embedded zero would cut it short.
std::string utf8_of(tool::wchars s) { return tool::string(tool::utf8(s)).c_str(); }

// "statechange" as the document hears it.
struct state_listener : html::ctl {
    int heard = 0;
    state_listener() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        // The event passes the document while sinking as well; counting only the other pass gives
        // one count an event. Returning false leaves it to other handlers.
        if (!e.is_sinking() && e.event_code() == htmlarea_ctl::STATE_CHANGE_EVENT) ++heard;
        return false;
    }
};

// One page with a selectable area, and short forms for carets, keys, mouse and commands. The three
// pointers are not owning: open sets them for the page it loads, so those taken before another
// open must not be used.
struct area : paint_test::page {
    element* a = nullptr;
    htmlarea_ctl* ctl = nullptr;
    state_listener* states = nullptr;

    // Has to run before a page loads, or the area would get no behavior and open would fail its
    // checks.
    static void SetUpTestSuite() { html::behavior::init_htmlarea(); }
    void TearDown() override { w->stop(); }

    void open(const std::string& content = "<p id=p1>hello world again</p><p id=p2>second line here</p>"
                                           "<p id=p3>third paragraph</p>",
              const std::string& css = "") {
        w->dispatch_behavior_events = true;
        w->fake_mouse = false;
        load("<style>#a { font: 16px 'DejaVu Sans'; width: 360px; margin: 0; padding: 0 } p { margin: 0 } " + css +
                 "</style><div id=a selectable>" + content + "</div>",
             400, 300);
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        states = new state_listener();
        // Listens on the document rather than on the area, so a count also shows that the event
        // travels up the tree.
        w->doc()->attach_behavior(*w, states);
        a = by_id(u"a");
        // A failed ASSERT returns from open only, not from the test that called it, which would go
        // on with null pointers.
        ASSERT_TRUE(a && a->behavior);
        ctl = dynamic_cast<htmlarea_ctl*>(a->behavior.get());
        ASSERT_TRUE(ctl);
    }
    // The element must exist and its first child must be a text node, since the cast is unchecked.
    // In "x<b>abc</b>" it gives the x.
    html::text* text_of(const char16_t* id) { return static_cast<html::text*>(by_id(id)->children[0].get()); }
    bookmark at(const char16_t* id, int offset) { return bookmark(text_of(id), offset, false); }
    // "p1:3" for a caret before the fourth character of p1's text.
    std::string where(const bookmark& b) {
        // The name is the id of the node's parent, so a caret in a text directly inside a
        // paragraph is named after that paragraph. An invalid bookmark reads "none".
        if (!b.valid()) return "none";
        element* p = b.node->parent_element();
        return utf8_of(p->atts.get(gool::name::symbol("id")).chars()) + ":" + std::to_string(b.caret_index());
    }
    std::string caret() { return where(ctl->caret); }
    std::string anchor() { return where(ctl->anchor); }
    // The middle of the glyph between two caret places, so offset + 1 must still lie in the text.
    // A press there lands on offset: mid(p1, 6) points at the "w" of "world" and gives p1:6.
    pointi mid(const char16_t* id, int offset) {
        const recti r = at(id, offset).get_caret_rect(*w), n = at(id, offset + 1).get_caret_rect(*w);
        return {(r.s.x + n.s.x) / 2, (r.s.y + r.e.y) / 2};
    }
    bool key(int k, unsigned alts = 0) { return w->on_key(0, k, alts, 0); }
    void mouse(int cmd, unsigned buttons, pointi p, unsigned alts = 0) { w->on_mouse(cmd, buttons, alts, p, 4); }
    // Command 2 moves with no button down, 4 presses and 3 releases, all at one point, so it never
    // turns into a drag.
    void click(pointi p, unsigned button = 1) {
        mouse(2, 0, p);
        mouse(4, button, p);
        mouse(3, button, p);
    }
    void settle() {
        // Runs idle work until none is left, but eight rounds at most, so work that keeps queueing
        // itself can't hang a test.
        for (int i = 0; i < 8 && w->run_idle();) ++i;
    }
    // Commands are sent to the area itself. The result tells whether the name was handled and
    // carries a value with the state.
    html::command_state query(const char16_t* name) {
        return html::query_command(*w, a, a, tool::wchars(name), tool::value());
    }
    bool run(const char16_t* name) { return html::exec_command(*w, a, a, tool::wchars(name), tool::value()); }
};

TEST_F(area, focus_places_a_caret_that_fades_out) {
    open();
    EXPECT_EQ(a->ctl_type(), 12);
    EXPECT_TRUE(ctl->is_readonly(a));
    EXPECT_EQ(caret(), "none");
    // A focus change of another element only repaints.
    html::event_focus other(by_id(u"p2"), a, 1, 0, 0);
    ctl->on(*w, a, other);
    EXPECT_EQ(caret(), "none");

    // Focus that does not come from the mouse puts the caret at the first place in the content.
    w->set_focus(a, 0, false);
    EXPECT_EQ(caret(), "p1:0");
    EXPECT_TRUE(ctl->is_collapsed());
    EXPECT_EQ(ctl->caret_alpha, 255u);
    std::vector<uint32_t> fade;
    bool going = true;
    // The limit of 100 ends the loop should the timer never answer false. The value of the last
    // tick is stored too, since going is tested only afterwards.
    while (going && fade.size() < 100) {
        going = ctl->on_timer(*w, a, htmlarea_ctl::CARET_TIMER, html::TIMER_INTERNAL);
        fade.push_back(ctl->caret_alpha);
    }
    // 49 ticks of 5 take 255 down to 10 (255 - 245). The fiftieth goes straight to 0 and answers
    // false, which ends the timer.
    ASSERT_EQ(fade.size(), 50u);
    EXPECT_EQ(fade.front(), 250u);
    EXPECT_EQ(fade[48], 10u);
    EXPECT_EQ(fade.back(), 0u);
    // Painting the caret at alpha 0 draws nothing; its colour is the selection background's.
    ctl->caret_alpha = 255;
    const html::style* st = a->get_style(*w);
    // Only the colour bytes are compared with the style; the top byte is the caret's own alpha,
    // checked in the next line.
    EXPECT_EQ(ctl->selection_caret_color(*w) & 0xFFFFFFu, st->text_selection_background_color.to_argb() & 0xFFFFFFu);
    EXPECT_EQ(ctl->selection_caret_color(*w) >> 24, 255u);
    EXPECT_EQ(ctl->selection_fore_color(*w) >> 24, 0xD8u);
    ctl->show_caret(*w, true); // already at 255: nothing restarts
    EXPECT_EQ(ctl->caret_alpha, 255u);
    html::event_focus out(a, nullptr, 0, 0, 0);
    ctl->on(*w, a, out);
    // Losing the focus hides the caret at once, with no fading ticks.
    EXPECT_EQ(ctl->caret_alpha, 0u);
}

TEST_F(area, a_mouse_focus_leaves_the_caret_to_the_press) {
    open();
    // The press that goes with a mouse focus brings its own place, so here the caret stays invalid
    // instead of going to p1:0.
    html::event_focus in(a, nullptr, 1, 1, 0);
    ctl->on(*w, a, in);
    EXPECT_EQ(caret(), "none");
}

TEST_F(area, selections_notify_once_and_follow_content_changes) {
    open();
    // Drains what loading has queued before the count is reset, so only the selections below are
    // counted.
    settle();
    states->heard = 0;
    // The caret comes first and the anchor second, here and in the other select calls.
    EXPECT_TRUE(ctl->select(*w, at(u"p1", 5), at(u"p1", 0)));
    EXPECT_TRUE(ctl->select(*w, at(u"p1", 4), at(u"p1", 0)));
    settle();
    EXPECT_EQ(states->heard, 1); // coalesced
    EXPECT_EQ(caret() + " " + anchor(), "p1:4 p1:0");
    EXPECT_TRUE(ctl->select(*w, at(u"p1", 2), at(u"p1", 2)));
    EXPECT_TRUE(ctl->is_collapsed());
    EXPECT_TRUE(ctl->select(*w, bookmark(), bookmark()));
    EXPECT_EQ(caret(), "none");
    settle();
    // The collapse to p1:2 and the clearing share one notification, because no idle work ran
    // between them: one before, two in total.
    EXPECT_EQ(states->heard, 2); // clearing reports too

    ctl->select(*w, at(u"p2", 3), at(u"p1", 1));
    // The handle keeps p2 alive once it is out of the tree, while the caret still refers to its
    // text.
    tool::handle<element> p2(by_id(u"p2"));
    p2->remove(true, w.get());
    html::event_behavior changed(a, a, html::CONTENT_CHANGED, 0);
    // The event is not consumed, yet both ends are dropped, even the anchor, whose paragraph is
    // still in the document.
    EXPECT_FALSE(ctl->on(*w, a, changed));
    EXPECT_EQ(caret() + " " + anchor(), "none none");

    // Not attached: nothing to select.
    htmlarea_ctl loose;
    // A control without an element refuses even a valid bookmark.
    EXPECT_FALSE(loose.select(*w, at(u"p1", 1), bookmark()));
}

TEST_F(area, a_caret_box_is_three_pixels_larger_than_bar_and_glyph) {
    open();
    const bookmark b = at(u"p2", 2);
    html::caret_metrics m;
    ASSERT_TRUE(b.get_caret_metrics(*w, m, false));
    // The two ends of the bar may differ in x, so the box runs from the smaller rounded down to
    // the larger rounded up, plus one. With both at 20.4 that is 20 to 22.
    recti want(pointi(int(std::floor(std::min(m.x1, m.x2))), m.caret_v_bar().s.y),
               pointi(int(std::ceil(std::max(m.x1, m.x2))) + 1, m.caret_v_bar().e.y));
    // The glyph box joins the bar, and the sum is then moved from the coordinates of m.el to those
    // of the area, in which get_bookmark_place answers.
    want |= m.box;
    want.offset(m.el->rel_pos(*w, a));
    recti box;
    ASSERT_TRUE(ctl->get_bookmark_place(*w, b, box));
    EXPECT_EQ(box, recti(want.s.x - 3, want.s.y - 3, want.e.x + 3, want.e.y + 3));
    // Outside the element: no place.
    EXPECT_FALSE(ctl->get_bookmark_place(*w, bookmark(), box));
}

TEST_F(area, navigation_keys_move_and_extend_the_caret) {
    open();
    w->set_focus(a, 0, false);
    // An invalid anchor gives a bare caret rather than a range.
    ctl->select(*w, at(u"p1", 2), bookmark());
    EXPECT_TRUE(key(html::KEY_RIGHT, html::ALT_CONTROL)); // inside a word: to its end
    // In "hello world again" the first word ends at 5 and the second at 11.
    EXPECT_EQ(caret(), "p1:5");
    EXPECT_TRUE(key(html::KEY_RIGHT, html::ALT_CONTROL)); // at a word end: to the next word's end
    EXPECT_EQ(caret(), "p1:11");
    EXPECT_TRUE(key(html::KEY_LEFT, html::ALT_SHIFT)); // Shift extends by one
    EXPECT_EQ(caret() + " " + anchor(), "p1:10 p1:11");
    EXPECT_TRUE(key(html::KEY_LEFT, html::ALT_SHIFT));
    // Two extensions have made the range 9 to 11. Plain Left only collapses it, so the caret is at
    // 9 and not at 8.
    EXPECT_TRUE(key(html::KEY_LEFT)); // a range collapses to its start
    EXPECT_EQ(caret() + " " + anchor(), "p1:9 p1:9");
    EXPECT_TRUE(key(html::KEY_RIGHT));
    EXPECT_EQ(caret(), "p1:10");
    EXPECT_FALSE(key(html::KEY_RIGHT, html::ALT_OPTION)); // Alt is the history's

    // Vertical moves keep the starting x. Down, down and up therefore return to the same place in
    // p2, though the glyphs of the lines differ in width.
    const int column = ctl->caret_point.x;
    EXPECT_TRUE(key(html::KEY_DOWN_ARROW));
    const std::string second = caret();
    EXPECT_EQ(second.substr(0, 3), "p2:");
    EXPECT_TRUE(key(html::KEY_DOWN_ARROW));
    EXPECT_EQ(caret().substr(0, 3), "p3:");
    EXPECT_TRUE(key(html::KEY_UP_ARROW));
    EXPECT_EQ(caret(), second);
    EXPECT_EQ(ctl->caret_point.x, column);

    EXPECT_TRUE(key(html::KEY_END, html::ALT_CONTROL));
    EXPECT_EQ(caret(), "p3:15");
    EXPECT_TRUE(key(html::KEY_HOME, html::ALT_CONTROL | html::ALT_SHIFT));
    // Ctrl+Home with Shift leaves the anchor at the end of the text, 15 characters into "third
    // paragraph".
    EXPECT_EQ(caret() + " " + anchor(), "p1:0 p3:15");
    EXPECT_TRUE(key(html::KEY_END));
    // End acts on the caret's line, not the anchor's: the range is given up and the caret goes to
    // 17, the length of p1's text.
    EXPECT_EQ(caret(), "p1:17");
}

// What other programs paste from a copied article: its blocks one a line,
// with this system's line ends and without the markup's indentation.
TEST_F(area, copied_text_has_lf_line_ends_and_no_indentation) {
    open("\n  <h1>Title</h1>\n  <p>A <b>bold</b>\n     word.</p>\n  <ul>\n    <li>one</li>\n    <li>two</li>\n  </ul>\n"
         "  <table><tr><td>c1</td><td>c2</td></tr></table>\n  <p>end</p>\n");
    w->set_focus(a, 0, false);
    EXPECT_TRUE(run(u"edit:selectall"));
    EXPECT_TRUE(key('C', html::ALT_CONTROL));
    tool::ustring s;
    // Reads the plain text form that the copy has put on the clipboard; the HTML form is stored
    // beside it.
    html::clipboard::get(s);
    // A block that ends a block (the last item of a list) ends two lines.
    EXPECT_EQ(utf8_of(s.chars()), "Title\nA bold word.\none\ntwo\n\nc1\nc2\n\nend");
}

TEST_F(area, commands_answer_and_copy_writes_html_and_text) {
    open("<p id=p1>hello <b>world</b> again</p><div id=e selectable></div>");
    w->set_focus(a, 0, false);
    EXPECT_TRUE(query(u"edit:cut").handled); // any name with a caret
    // Being handled doesn't mean it can run: the area is read-only, so cut answers false.
    EXPECT_FALSE(run(u"edit:cut"));
    // Empty: "select all" is disabled.
    element* e = by_id(u"e");
    const html::command_state empty = html::query_command(*w, e, e, tool::wchars(u"edit:selectall"), tool::value());
    EXPECT_TRUE(empty.handled);
    EXPECT_EQ(empty.value.get_int(), 2);

    // A known text first, so that a copy which wrote anything, even an empty string, would show.
    html::clipboard::set_text(tool::wchars(u"before"));
    EXPECT_FALSE(run(u"edit:copy")); // collapsed: the clipboard stays
    tool::ustring s;
    html::clipboard::get(s);
    EXPECT_EQ(utf8_of(s.chars()), "before");

    // The caret sits at the end of the text inside B and the anchor three characters into "hello
    // ", so the range crosses an element border and comes out as "lo world".
    ctl->select(*w, bookmark(by_id(u"p1")->children[1]->first_node(), 5, false), at(u"p1", 3));
    EXPECT_TRUE(key('C', html::ALT_CONTROL));
    html::clipboard::get(s);
    EXPECT_EQ(utf8_of(s.chars()), "lo world");
    tool::array<unsigned char> html;
    tool::string url;
    // The local array named html doesn't get in the way: before :: only namespaces and types are
    // looked up, so html::clipboard still finds the namespace.
    ASSERT_TRUE(html::clipboard::get_html(html, url));
    const std::string fragment(reinterpret_cast<const char*>(html.head()), html.size());
    // Unlike the plain text, the HTML form keeps the tags within the range.
    EXPECT_NE(fragment.find("<b>world</b>"), std::string::npos) << fragment;

    EXPECT_TRUE(run(u"edit:selectall"));
    // The empty div is selected as well but adds neither text nor a line end.
    EXPECT_EQ(utf8_of(ctl->get_selection_text(*w).chars()), "hello world again");
}

TEST_F(area, the_mouse_selects_words_blocks_and_ranges) {
    open();
    // The press sets the anchor and the move with the button held takes the caret along, across
    // the paragraph border.
    mouse(2, 0, mid(u"p1", 0));
    mouse(4, 1, mid(u"p1", 0));
    mouse(2, 1, mid(u"p2", 3));
    mouse(3, 1, mid(u"p2", 3));
    EXPECT_EQ(anchor() + " " + caret(), "p1:0 p2:3");
    EXPECT_EQ(ctl->press_state, htmlarea_ctl::PRESS_NONE);

    // A press inside the selection and a release without moving collapse it there.
    click(mid(u"p1", 6));
    EXPECT_EQ(caret() + " " + anchor(), "p1:6 p1:6");

    ctl->select(*w, at(u"p1", 11), at(u"p1", 6));
    click(mid(u"p1", 8), 2); // a right click inside keeps the selection
    EXPECT_EQ(caret() + " " + anchor(), "p1:11 p1:6");
    click(mid(u"p2", 2), 2); // outside it moves the caret
    EXPECT_EQ(caret() + " " + anchor(), "p2:2 p2:2");

    // Command 5 takes the word under the point, here "world" from 6 to 11, and leaves the caret at
    // its start.
    mouse(5, 1, mid(u"p1", 7));
    EXPECT_EQ(caret() + " " + anchor(), "p1:6 p1:11");
    // Command 15 takes the whole block: "second line here" is 16 characters long.
    mouse(15, 1, mid(u"p2", 7));
    EXPECT_EQ(caret() + " " + anchor(), "p2:0 p2:16");
}

TEST_F(area, a_drag_of_the_selection_offers_copy_only) {
    open();
    ctl->select(*w, at(u"p1", 11), at(u"p1", 6));
    unsigned offered = 0;
    std::string dragged;
    // Stands in for the real drag loop: it notes what the area offers and returns at once. The
    // mode comes in by reference, holding the operations allowed.
    w->drag_loop = [&](html::clipboard::data* d, unsigned& mode, element*, gool::bitmap* image, pointi) {
        offered = mode;
        // find may give null; dragged then stays empty and the comparison below fails instead of
        // the test crashing.
        if (auto* t = static_cast<html::clipboard::text_item*>(d->find(html::clipboard::cf_text)))
            dragged = utf8_of(t->text.chars());
        EXPECT_TRUE(d->find(html::clipboard::cf_html));
        EXPECT_TRUE(image);
        return true;
    };
    html::event_mouse press(a, 4, mid(u"p1", 8), 1);
    EXPECT_FALSE(ctl->perform_drag(*w, a, press)); // a copy, not a move
    EXPECT_EQ(offered, 1u);
    EXPECT_EQ(dragged, "world");
    ctl->select(*w, at(u"p1", 3), bookmark());
    // A bare caret has no text to drag, even with the same press.
    EXPECT_FALSE(ctl->perform_drag(*w, a, press));
}

TEST_F(area, a_selection_is_painted) {
    open("<p id=p1>hello world again</p>", "#a { text-selection: #000 #00F; }");
    const recti word = recti(at(u"p1", 6).get_caret_rect(*w).s, at(u"p1", 11).get_caret_rect(*w).e);
    // Counts columns of the word's middle row with strong blue and weak red. White fails on red
    // and a black glyph on blue, so only the selection's #00F counts.
    auto blue_columns = [&](raster::image* img) {
        int n = 0;
        for (int x = word.s.x; x < word.e.x; ++x) {
            const uint32_t p = img->pixel(x, (word.s.y + word.e.y) / 2);
            n += (p & 0xFF) > 0x80 && ((p >> 16) & 0xFF) < 0x80;
        }
        return n;
    };
    EXPECT_EQ(blue_columns(snapshot().get()), 0);
    w->set_focus(a, 0, false); // a selection shows while the view has a focus
    ctl->select(*w, at(u"p1", 11), at(u"p1", 6));
    // More than half and not all, because the black glyphs cover part of the row.
    EXPECT_GT(blue_columns(snapshot().get()), word.width() / 2);
}

TEST_F(area, figures_for_keys_and_copy) {
    using clock = std::chrono::steady_clock;
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "<p>paragraph " + std::to_string(i) + " of the long article</p>";
    open(many);
    w->set_focus(a, 0, false);
    // Starts from the first caret place in the content, so each Down has further paragraphs to
    // move into.
    ctl->select(*w, ctl->attached_element()->first_content_caret_pos(*w), bookmark());
    for (int i = 0; i < 4; ++i) key(html::KEY_DOWN_ARROW); // the first moves lay the document out
    w->commit_update(false);
    const int keys = 200;
    auto start = clock::now();
    // Right and Down take turns, 100 each, so the figure is an average of a horizontal and a
    // vertical move.
    for (int i = 0; i < keys; ++i) key(i % 2 ? html::KEY_DOWN_ARROW : html::KEY_RIGHT);
    const double per_key = std::chrono::duration<double, std::micro>(clock::now() - start).count() / keys;

    std::string big;
    while (big.size() < (1u << 20)) big += "<p>one line of a megabyte of selected text, copied as <b>HTML</b></p>";
    // Loads a new page in the same window; run below goes to the new area, because open has
    // replaced the pointers.
    open(big);
    run(u"edit:selectall");
    start = clock::now();
    EXPECT_TRUE(run(u"edit:copy"));
    const double copy_ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    std::printf("selectable area: %.0f us a navigation key in 10,000 paragraphs, %.0f ms to copy 1 MB\n", per_key,
                copy_ms);
    // The limit is 5 seconds a key, so it only catches a runaway. The copy time is printed but not
    // bounded.
    EXPECT_LT(per_key, 5e6);
}

// --- the view's highlighter

TEST_F(area, the_highlighter_moves_between_elements_of_its_view) {
    open();
    element* p1 = by_id(u"p1");
    element* p2 = by_id(u"p2");
    EXPECT_EQ(w->highlighter_image(), nullptr); // no highlighter yet
    // Clearing when nothing is highlighted changes nothing, hence false.
    EXPECT_FALSE(w->set_highlighted(nullptr));
    EXPECT_EQ(w->get_highlighted(), nullptr);
    EXPECT_TRUE(w->set_highlighted(p1));
    EXPECT_EQ(w->get_highlighted(), p1);
    EXPECT_FALSE(w->highlighter->fore_image); // decoded at the first paint
    snapshot();
    // Kept only to compare addresses: the same pointer after the move to p2 shows that the image
    // was not decoded again.
    gool::image* decoded = w->highlighter->fore_image.get();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(w->highlighter_image(), decoded); // the view hands out the highlighter's image
    EXPECT_TRUE(w->set_highlighted(p2));
    EXPECT_EQ(w->get_highlighted(), p2);
    // The highlighter has been moved, not added a second time: it no longer sits on p1.
    EXPECT_FALSE(p1->get_behavior(1) == w->highlighter.get());
    snapshot();
    EXPECT_EQ(w->highlighter->fore_image.get(), decoded); // once per highlighter

    tool::handle<paint_test::pixel_window> other = new paint_test::pixel_window();
    other->on_size({100, 100});
    other->load_markup("<html><body><p id=x>x</p></body></html>");
    element* x = other->doc()->find_by_id(tool::wchars(u"x"), true, false);
    // An element of another window is refused, and the call also ends the highlight on p2.
    EXPECT_FALSE(w->set_highlighted(x));
    EXPECT_EQ(w->get_highlighted(), nullptr);
    other->stop();
}

} // namespace

// --- script transactions over a fake rich text editor

namespace {

using html::behavior::action;
using html::behavior::transact_ctx;

// Supplies the operations a transaction needs from its editor by passing them to the real editing
// functions. Finished actions collect in stack, where a test can count them and undo them by hand.
struct fake_editor : html::behavior::richtext_ctl {
    std::vector<tool::handle<action>> stack;
    void push(html::view& v, action* a) override {
        // An action without steps is dropped, so the stack holds only actions that changed
        // something. The others are closed before they are stored.
        if (!a->step_count()) return;
        a->close(this);
        stack.push_back(a);
    }
    bookmark delete_range_in(html::view& v, action* a, const bookmark& anchor_at, const bookmark& caret_at,
                             bool) override {
        bookmark s = anchor_at, e = caret_at;
        // remove_range gets its ends in document order: an anchor at 5 with a caret at 2 becomes 2
        // to 5.
        if (e < s) bookmark::swap(s, e);
        return html::behavior::remove_range(v, this, a, s, e, true);
    }
    bool do_insert_html(html::view& v, action* a, tool::bytes html, bookmark pos,
                        html::clipboard::html_item*) override {
        // An insertion counts as successful only if it added something.
        return html::behavior::insert_html_at(v, this, a, pos, tool::string(), html).length > 0;
    }
};

// The low bit is always set, so an atom is never 0. The passport and the lookup in call both use
// this function, which is what makes their names match.
UINT64 atom_of(const char* name) { return std::hash<std::string>()(name) | 1; }

// Holds a transaction by its asset count, as the script value does.
struct held {
    transact_ctx* p = nullptr;
    held& operator=(transact_ctx* n) {
        // The new count is taken before the old one is released; the other way round, assigning
        // the pointer already held could destroy it.
        if (n) n->asset_add_ref();
        if (p) p->asset_release();
        p = n;
        return *this;
    }
    ~held() { *this = nullptr; }
    transact_ctx* operator->() const { return p; }
    transact_ctx* get() const { return p; }
};

// Opens a page, puts the fake editor on its area and starts a transaction. Tests then call the
// transaction's methods by name through its passport, the way a script does. p comes from the
// current t, so both are set together in begin.
struct transaction : area {
    fake_editor* ed = nullptr;
    held t;
    eom_passport_t* p = nullptr;

    void open_editor(const std::string& content) {
        open(content);
        ed = new fake_editor();
        // The editor joins the area's element beside the selectable behavior already there; ed is
        // only a plain pointer to it.
        a->attach_behavior(*w, ed);
        // Laid out as an editor: an editable block that starts with a block
        // gets a leading text node first (a caret can stand before the block).
        w->commit_update(false);
        begin();
    }
    void begin(const char16_t* caption = u"script edit") {
        t = new transact_ctx(a, tool::wchars(caption));
        const OSTREL_API* saved = html::view::plugin_api;
        OSTREL_API table{};
        table.OstrelAtomValue_api = &atom_of;
        // Names in the passport are turned into atoms through this table, so it must be in place
        // during the call. It is a local with a single entry filled, and the saved one is put back
        // before it goes out of scope.
        html::view::plugin_api = &table;
        p = t->asset_get_passport();
        html::view::plugin_api = saved;
    }
    // An unknown name matches no method and returns an untouched value, so a misspelt call shows
    // up only in what the test checks next.
    tool::value call(const char* name, std::vector<tool::value> args = {}) {
        tool::value out;
        for (UINT64 i = 0; i < p->method_count; ++i)
            if (p->methods[i].name == atom_of(name))
                p->methods[i].func(t.get(), UINT(args.size()), reinterpret_cast<VALUE*>(args.data()),
                                   reinterpret_cast<VALUE*>(&out));
        return out;
    }
    static tool::value node(html::node* n) { return tool::value(static_cast<tool::resource*>(n)); }
    static tool::value str(const char16_t* s) { return tool::value(tool::ustring(s)); }
    std::string html() { return html_test::dump(a); }
    static const tool::value& item(const tool::value& v, int i) { return v.get_array()->items[i]; }
    // Minus one for anything that is not an array keeps it apart from an empty array.
    static int count(const tool::value& v) { return v.is_array() ? int(v.get_array()->items.size()) : -1; }
    tool::value last_position() {
        tool::value out;
        p->properties[0].getter(t.get(), reinterpret_cast<VALUE*>(&out));
        return out;
    }
    // A value that is no error reads "-", so a call that unexpectedly succeeds fails the
    // comparison with a readable text.
    static std::string error_of(const tool::value& v) { return v.is_error() ? utf8_of(v.get().chars()) : "-"; }
    // "[P, 1]" of a position array.
    std::string pos(const tool::value& v) {
        // A position is an array of exactly two items, the node and the offset. An element is
        // shown by its id, any other node as "text".
        if (count(v) != 2) return "undefined";
        element* e = html::element_of(item(v, 0));
        html::node* n = html::node_of(item(v, 0));
        const std::string name = e ? utf8_of(e->atts.get(gool::name::symbol("id")).chars()) : n ? "text" : "?";
        return "[" + name + ", " + std::to_string(item(v, 1).get_int()) + "]";
    }
};

TEST_F(transaction, rollback_restores_document_and_selection) {
    open_editor("<p id=p1>hello</p><p id=p2>world</p>");
    const std::string before = html();
    ed->select(*w, at(u"p1", 2), at(u"p1", 1));
    // Lets go of the transaction begun by open_editor before another starts, so that the new one
    // begins with the selection just made.
    t = nullptr;
    begin();
    EXPECT_EQ(ed->open_action.get(), t->act.get());
    call("setAttribute", {node(by_id(u"p1")), str(u"class"), str(u"x")});
    // The position returned is where the inserted text starts, 2, not where it ends.
    EXPECT_EQ(pos(call("insertText", {node(text_of(u"p2")), tool::value(2), str(u"--")})), "[text, 2]");
    call("setText", {node(by_id(u"p1")), str(u"")});
    EXPECT_NE(html(), before);
    t->rollback();
    EXPECT_EQ(html(), before);
    // The same range again (undo puts the caret where the anchor was).
    bookmark s, e;
    // Puts the two ends in document order, so the check holds whichever of them is the caret.
    ed->normalized(s, e);
    EXPECT_EQ(where(s) + " " + where(e), "p1:1 p1:2");
    EXPECT_FALSE(ed->open_action);
    EXPECT_TRUE(ed->stack.empty());
}

TEST_F(transaction, commit_leaves_one_undo_step_that_reverses_every_call) {
    open_editor("<p id=p1>hello</p><p id=p2>world</p>");
    const std::string before = html();
    call("setTag", {node(by_id(u"p2")), str(u"h3")});
    // The offset counts children of p1 here: 1 is the place after its text, so B becomes the
    // second child and text_of still finds "hello" below.
    call("insertHTML", {node(by_id(u"p1")), tool::value(1), str(u"<b>bold</b>")});
    call("setText", {node(text_of(u"p1")), str(u"HELLO")});
    EXPECT_EQ(html_test::dump(by_id(u"p1")) + " " + html_test::dump(by_id(u"p2")),
              "p[id=p1](\"HELLO\" b(\"bold\")) h3[id=p2](\"world\")");
    t->commit();
    // Three calls have made a single entry, so one undo below has to reverse all of them.
    ASSERT_EQ(ed->stack.size(), 1u);
    EXPECT_EQ(utf8_of(ed->stack[0]->caption.chars()), "script edit");
    EXPECT_FALSE(ed->open_action);
    ed->stack[0]->undo(*w, ed);
    EXPECT_EQ(html(), before);
    // After the end a transaction changes nothing.
    EXPECT_FALSE(call("setText", {node(by_id(u"p1")), str(u"x")}).get_bool());
    EXPECT_EQ(html(), before);
}

TEST_F(transaction, positions_splits_and_errors) {
    open_editor("<p id=p1>x<b id=b1>abcdef</b></p><p id=p2>0123456789</p>");
    // A split inside B inside P answers the place between the two Bs.
    html::node* abc = by_id(u"b1")->children[0].get();
    // "abcdef" is cut at 3 and so is the B around it, up to p1. Its children are then x, B with
    // "abc" and B with "def"; index 2 lies between the Bs.
    EXPECT_EQ(pos(call("split", {node(abc), tool::value(3), node(by_id(u"p1"))})), "[p1, 2]");
    EXPECT_EQ(pos(call("insertText", {node(text_of(u"p2")), tool::value(4), str(u"xyz")})), "[text, 4]");
    // The property repeats the position returned by the latest edit.
    EXPECT_EQ(pos(last_position()), "[text, 4]");

    // A text node without a parent, so there is nowhere to insert beside it. The errors come back
    // as values whose text is compared word for word.
    tool::handle<html::text> loose(new html::text(tool::wchars(u"loose")));
    EXPECT_EQ(error_of(call("insertHTML", {node(loose), tool::value(0), str(u"<i>x</i>")})),
              "invalid insertion position");
    EXPECT_EQ(error_of(call("insertNode", {node(loose), tool::value(0), node(new html::text(tool::wchars(u"n")))})),
              "invalid insert position");
    EXPECT_EQ(error_of(call("setText", {tool::value(), str(u"x")})), "invalid node");
    EXPECT_EQ(error_of(call("wrap", {node(by_id(u"p2")), tool::value(0), node(loose), tool::value(1),
                                     node(new element(html::tag::symbol(tool::chars("em"), true)))})),
              "invalid range");
    // An error of the editing operation reaches the script with its message.
    EXPECT_EQ(error_of(call("insertHTML", {node(text_of(u"p2")), tool::value(2), str(u"<i>x</i>")})),
              "at.node->is_element()");
}

TEST_F(transaction, delete_range_in_either_order_and_set_text) {
    open_editor("<p id=p1>0123456789</p><p id=p2>0123456789</p><div id=d><i>a</i><i>b</i></div>");
    // Offsets 2 to 5 take out 2, 3 and 4 and leave "0156789"; the call below gives the same range
    // backwards.
    call("deleteRange", {node(text_of(u"p1")), tool::value(2), node(text_of(u"p1")), tool::value(5)});
    call("deleteRange", {node(text_of(u"p2")), tool::value(5), node(text_of(u"p2")), tool::value(2)});
    EXPECT_EQ(utf8_of(text_of(u"p1")->chars()), "0156789");
    EXPECT_EQ(utf8_of(text_of(u"p2")->chars()), "0156789");
    EXPECT_TRUE(call("setText", {node(by_id(u"d")), str(u"")}).get_bool());
    EXPECT_EQ(by_id(u"d")->n_children(), 0);
    EXPECT_TRUE(call("setText", {node(by_id(u"d")), str(u"")}).get_bool()); // already empty
    EXPECT_TRUE(call("setText", {node(by_id(u"d")), str(u"new")}).get_bool());
    EXPECT_EQ(html_test::dump(by_id(u"d")), "div[id=d](\"new\")");
    // Text children go too, not only elements.
    EXPECT_TRUE(call("setText", {node(by_id(u"d")), str(u"newer")}).get_bool());
    EXPECT_EQ(html_test::dump(by_id(u"d")), "div[id=d](\"newer\")");
    element* em = new element(html::tag::symbol(tool::chars("em"), true));
    // The range covers p1's first child, its text, which moves into EM while EM takes its place in
    // p1.
    const tool::value r = call("wrap", {node(by_id(u"p1")), tool::value(0), node(by_id(u"p1")), tool::value(1), node(em)});
    EXPECT_EQ(count(r), 4);
    EXPECT_EQ(em->parent_element(), by_id(u"p1"));
    const tool::value u = call("unwrap", {node(em)});
    EXPECT_TRUE(u.is_array());
    EXPECT_FALSE(em->parent_element());
}

TEST_F(transaction, without_an_editor_it_changes_nothing) {
    // Calls open and not open_editor, so the area has no editor to bind to and p stays null; the
    // transaction's methods are therefore called directly.
    open("<p id=p1>hello</p>");
    t = new transact_ctx(a, tool::wchars(u"x"));
    EXPECT_FALSE(t->is_bound());
    const std::string before = html();
    EXPECT_FALSE(t->set_text(by_id(u"p1"), tool::wchars(u"x")));
    // Failure shows here as an invalid bookmark, where set_text answers false.
    EXPECT_FALSE(t->insert_html(at(u"p1", 0), tool::bytes()).valid());
    t->commit();
    t->rollback();
    EXPECT_EQ(html(), before);
}

} // namespace

} // namespace htmlarea_test
