// Frame sets and style bags on a headless view: sizes from "cols", dragging
// the gap between frames, the state array; sheets that come and go with
// their element.
#include <chrono>
#include <cstdio>
#include "controls_fixture.h"
#include "gool/cursor.h"
#include "html/behaviors/frame_set.h"
#include "html/behaviors/style_bag_ctl.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"

namespace {

using html::behavior::frame_set_ctl;

// The fixture drives a frame set both ways: some tests call the behavior's on() directly with
// hand-made events, others move the pointer through the view. Either way the sizes are read back
// from the last layout, so a test changes something, calls settle() and then compares.
struct frame_sets : html_test::controls {
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        html::behavior::init_frame();
    }
    // The numbers are chosen for easy sums: each gap takes 3px, so three columns share 406 - 2 * 3
    // = 400px and two columns share 403px. The tests name the frame set "s", which fs() and
    // mouse() rely on.
    void page(const std::string& body, const std::string& more = "") {
        load(body, "frameset { behavior: frame-set; width: 406px; height: 100px; border-spacing: 3px } "
                   "frameset[cols] { flow: horizontal } frameset[rows] { flow: vertical } "
                   "frameset > section { display: block } " + more);
        settle();
    }
    // The order matters: queued events may change attributes or load documents, the commit brings
    // styles up to date, and the measure then computes the boxes that width() and height() read.
    // Without this call those two return the sizes of the previous layout.
    void settle() {
        events();
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    }
    // The cast is unchecked and callers use the result at once, so the id must belong to an
    // element that already carries the behavior.
    frame_set_ctl* fs(const char16_t* id = u"s") {
        return static_cast<frame_set_ctl*>(at(id)->get_named_behavior("frame-set"));
    }
    int width(const char16_t* id) { return at(id)->dim().x; }
    int height(const char16_t* id) { return at(id)->dim().y; }
    // Gives the styled width as text, which tells a flexible frame ("1*") from a fixed one
    // ("...px") where the laid-out pixel width can't. It is empty when there is no style or no
    // width is set.
    std::string css_width(const char16_t* id) {
        const html::style* s = at(id)->get_style(*w);
        return s && s->width.is_defined() ? tool::string(s->width.to_string()).c_str() : "";
    }
    // Two pixels past the frame's right edge falls inside the 3px spacing, and ten pixels down
    // keeps clear of the top edge. This suits frames laid out side by side, not rows.
    html::pointi gap_after(const char16_t* id) {
        const html::recti b = at(id)->border_box(*w, html::element::TO_VIEW);
        return {b.e.x + 2, b.s.y + 10};
    }
    html::event_mouse mouse(int cmd, html::pointi p, unsigned buttons = 0) {
        html::event_mouse e(at(u"s"), cmd, p, buttons);
        // These events go straight to the behavior and skip the view's dispatch, so the position
        // relative to the frame set is worked out here.
        e.pos_local = p - at(u"s")->border_box(*w, html::element::TO_VIEW).s;
        return e;
    }
};

TEST_F(frame_sets, cols_give_fixed_widths_and_shares_of_the_rest) {
    page("<frameset id=s cols='100px, 2*, 30%'><section id=a></section><section id=b></section>"
         "<section id=c></section></frameset>");
    EXPECT_EQ(width(u"a"), 100);
    const int rest = width(u"b") + width(u"c");
    EXPECT_NEAR(rest, 406 - 100 - 6, 2);
    // The percentage acts as a share of 0.3 beside the 2*, not as 30% of the whole set. Of the
    // 300px left over, b gets about 300 * 2 / 2.3 = 261px and c about 39px, a ratio near 6.7.
    EXPECT_NEAR(double(width(u"b")) / width(u"c"), 2.0 / 0.3, 0.2);
    // Two lengths for three frames: refused, nothing changes.
    tool::value two = tool::value::make_array();
    // Lengths are given in thousandths of the unit, so 50000 stands for 50px.
    two.push(tool::value::make_length(50000, tool::value::PX));
    two.push(tool::value::make_length(50000, tool::value::PX));
    tool::value out;
    // The return value says that the method name is known, while the outcome of the call is in
    // "out". Hence a refused state still returns true here, and the default passed to get_bool()
    // makes an unset result fail the next check.
    EXPECT_TRUE(fs()->on_x_method_call(*w, at(u"s"), tool::chars("framesetState"), &two, 1, out));
    EXPECT_FALSE(out.get_bool(true));
    // Without arguments the same method reads the state instead of setting it. The first entry
    // must still be the 100px from the markup, which shows that the refused array left no partial
    // change.
    EXPECT_TRUE(fs()->on_x_method_call(*w, at(u"s"), tool::chars("framesetState"), nullptr, 0, out));
    ASSERT_TRUE(out.is_array());
    EXPECT_EQ(tool::string(out.nth_element(0).get()), tool::string("100px"));
    EXPECT_EQ(css_width(u"a"), "100px");
    // Three texts are parsed as lengths.
    tool::value three = tool::value::make_array();
    for (const char16_t* t : {u"50px", u"1*", u"1*"}) three.push(tool::value(t));
    EXPECT_TRUE(fs()->set_state(*w, three));
    settle();
    EXPECT_EQ(width(u"a"), 50);
    // After 50px and two gaps, 406 - 50 - 6 = 350px remain, so the equal shares come to 175px
    // each.
    EXPECT_NEAR(width(u"b"), width(u"c"), 1);
}

TEST_F(frame_sets, dragging_the_gap_resizes_and_leaves_the_larger_frame_flexible) {
    page("<frameset id=s cols='1*, 1*'><section id=a></section><section id=b></section></frameset>");
    const int a0 = width(u"a");
    ASSERT_GT(a0, 150);
    // The resize cursor over the gap.
    html::event_mouse probe = mouse(0xFFF, gap_after(u"a"));
    EXPECT_TRUE(fs()->on(*w, at(u"s"), probe));
    EXPECT_EQ(probe.cursor.get(), gool::cursor::system(7));

    // The start point is taken once, before the press. Asking for the gap again during the drag
    // would give a moving origin, whereas each step below is an offset from this fixed point.
    const html::pointi start = gap_after(u"a");
    auto down = mouse(4, start, 1);
    EXPECT_TRUE(fs()->on(*w, at(u"s"), down));
    const auto t0 = std::chrono::steady_clock::now();
    int steps = 0;
    // Twelve moves run from 5 to 60 pixels. The offsets don't add up: the last one alone decides
    // the final width, which is why a ends at a0 + 60 and not at the sum of the steps.
    for (int dx = 5; dx <= 60; dx += 5, ++steps) {
        auto move = mouse(2, {start.x + dx, start.y}, 1);
        fs()->on(*w, at(u"s"), move);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / steps;
    // The release is at the position of the last move, so it adds no travel of its own.
    auto up = mouse(3, {start.x + 60, start.y}, 1);
    fs()->on(*w, at(u"s"), up);
    settle();
    std::printf("[ figures  ] %.1f us per splitter drag step\n", us);
    EXPECT_EQ(width(u"a"), a0 + 60);
    EXPECT_EQ(css_width(u"a"), "1*") << "the larger frame is the flexible one";
    EXPECT_NE(css_width(u"b").find("px"), std::string::npos);
    const int b_fixed = width(u"b");
    // A wider frame set grows only the flexible frame.
    at(u"s")->set_style_attribute(html::cssa::lookup("width"), tool::value::make_length(506000, tool::value::PX));
    at(u"s")->drop_style(w.get());
    settle();
    EXPECT_EQ(width(u"b"), b_fixed);
    // The set grows from 406 to 506px and b keeps its pixels, so all 100 go to a on top of the 60
    // dragged.
    EXPECT_EQ(width(u"a"), a0 + 160);
}

TEST_F(frame_sets, a_drag_stops_at_the_min_content_width) {
    page("<frameset id=s cols='200px, 1*'><section id=a></section><section id=b></section></frameset>",
         "#a { min-width: 150px }");
    const html::pointi start = gap_after(u"a");
    auto down = mouse(4, start, 1);
    // Following the pointer would leave a at 200 - 150 = 50px. Its min-width holds it at 150px, so
    // the splitter stops while the pointer goes on.
    fs()->on(*w, at(u"s"), down);
    auto move = mouse(2, {start.x - 150, start.y}, 1);
    fs()->on(*w, at(u"s"), move);
    auto up = mouse(3, {start.x - 150, start.y}, 1);
    fs()->on(*w, at(u"s"), up);
    settle();
    EXPECT_EQ(width(u"a"), 150);
}

TEST_F(frame_sets, one_visible_frame_takes_the_whole_set) {
    page("<frameset id=s rows='30px, 1*'><section id=a></section><section id=b></section></frameset>");
    EXPECT_EQ(height(u"a"), 30);
    at(u"b")->set_attr(html::ATTR_STYLE, u"display: none", w.get());
    settle();
    // Hiding b changes its style, and this event, naming b as its target, is what is handed to the
    // frame set about it. The second settle() then lays out the outcome: a fills the full 100px
    // height despite its 30px row.
    html::event_behavior e(at(u"b"), at(u"b"), 17, 0);
    fs()->on(*w, at(u"s"), e);
    settle();
    EXPECT_EQ(height(u"a"), 100);
    EXPECT_EQ(width(u"a"), 406);
}

// The pointer as the window hands it to the view: the frame set lies below
// other content, its frames hold documents, and the drag runs into a frame.
TEST_F(frame_sets, a_pointer_drag_over_the_gap_between_documents_resizes_them) {
    // The 40px header shifts the frame set down, so view coordinates and frame set coordinates
    // differ and a mix-up of the two would show.
    page("<header id=top style='height: 40px'></header><frameset id=s cols='100px, 1*'>"
         "<frame id=a src='data:text/html,<p>left</p>'></frame>"
         "<frame id=b src='data:text/html,<p>right</p>'></frame></frameset>",
         "frame { behavior: frame; display: block }");
    settle();
    ASSERT_TRUE(at(u"a")->first_element() && at(u"a")->first_element()->is_document());
    const int a0 = width(u"a"), b0 = width(u"b");
    const html::pointi gap = gap_after(u"a");
    // The view's hit test gives the gap to the nearer frame's document: the
    // frame set must still take the press there.
    ASSERT_NE(w->find_element(gap, html::FIND_INPUT), at(u"s"));
    // Emptied so that the cursor checked below comes from this move and not from an earlier one.
    w->cursors.clear();
    move(gap);
    ASSERT_FALSE(w->cursors.empty());
    EXPECT_EQ(w->cursors.back(), gool::cursor::system(7)) << "the resize cursor over the gap";
    press(gap);
    // Into the left frame's document and back out to the right.
    for (int dx = -10; dx >= -40; dx -= 10) move({gap.x + dx, gap.y}, 1);
    settle();
    const int narrowed = width(u"a");
    EXPECT_LT(narrowed, a0 - 20) << "dragging into the left frame";
    EXPECT_GE(narrowed, at(u"a")->min_content_width(*w)) << "never below the frame's min-content width";
    // The button has not been released since the press, so this continues the same drag. Offsets
    // still count from the original gap: the narrowing is undone on the way back and the frame
    // ends about 30px wider than at the start.
    for (int dx = -30; dx <= 30; dx += 10) move({gap.x + dx, gap.y}, 1);
    release({gap.x + 30, gap.y});
    settle();
    EXPECT_GT(width(u"a"), a0 + 20);
    // A drag moves width from one frame to the other, so the sum stays the same.
    EXPECT_EQ(width(u"a") + width(u"b"), a0 + b0);
    EXPECT_EQ(w->get_capture(), nullptr) << "the release ends the capture";
}

struct style_bags : html_test::controls {
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        html::behavior::init_frame();
    }
    gool::color_v colour(const char16_t* id) {
        // Committing first makes pending style and attachment changes take effect, so a colour
        // read right after a change is the new one.
        w->commit_update(false);
        return at(id)->get_style(*w)->color;
    }
    html::behavior::style_bag_ctl* bag(const char16_t* id = u"sb") {
        return static_cast<html::behavior::style_bag_ctl*>(at(id)->get_named_behavior("style-bag"));
    }
    bool call(const char* name) {
        tool::value out;
        // This reports whether the method name was known; the method's own result is dropped. The
        // tests judge the effect by the paragraph's colour.
        return bag()->on_x_method_call(*w, at(u"sb"), tool::chars(name), nullptr, 0, out);
    }
};

TEST_F(style_bags, a_bag_adds_its_rules_while_attached_and_enabled) {
    load("<p id=p>x</p><div id=host></div>", "p { color: blue } .bag { behavior: style-bag; display: none }");
    const gool::color_v blue = colour(u"p");
    html::element* sb = new html::element(html::tag::symbol(tool::chars("div"), true));
    sb->atts.set(html::ATTR_ID, tool::ustring(u"sb"));
    sb->atts.set(html::ATTR_CLASS, tool::ustring(u"bag"));
    // The rules are put in before the element joins the document, so the text is already there
    // when the behavior attaches. No view is passed, because the element has none yet.
    sb->append(new html::text(u"p { color: red }"), nullptr);
    at(u"host")->append(sb, w.get());
    const gool::color_v red = colour(u"p");
    EXPECT_NE(red, blue);
    ASSERT_TRUE(bag());

    EXPECT_TRUE(call("deactivate"));
    EXPECT_EQ(colour(u"p"), blue);
    EXPECT_TRUE(call("activate"));
    EXPECT_EQ(colour(u"p"), red);
    EXPECT_TRUE(call("activate"));
    EXPECT_TRUE(call("deactivate"));
    EXPECT_EQ(colour(u"p"), blue) << "activating twice left no second copy";
    // Switched on again so that the text set next shows in the colour.
    EXPECT_TRUE(call("activate"));

    EXPECT_TRUE(bag()->set_text(*w, *at(u"sb"), u"p { color: green }"));
    const gool::color_v green = colour(u"p");
    EXPECT_NE(green, red);

    at(u"sb")->state_on(*w, html::element::STATE_DISABLED);
    // The same event is sent for disabling and for enabling. What tells the two apart is the
    // element's state, which therefore has to change before the event goes out.
    html::event_behavior off(at(u"sb"), at(u"sb"), 18, 0);
    bag()->on(*w, at(u"sb"), off);
    EXPECT_EQ(colour(u"p"), blue);
    at(u"sb")->state_off(*w, html::element::STATE_DISABLED);
    html::event_behavior on(at(u"sb"), at(u"sb"), 18, 0);
    bag()->on(*w, at(u"sb"), on);
    EXPECT_EQ(colour(u"p"), green);

    at(u"sb")->remove(true, w.get());
    EXPECT_EQ(colour(u"p"), blue) << "removing the element takes its rules out";

    html::behavior::style_bag_ctl loose;
    // Neither side is in place here: the behavior was not attached to anything and the element is
    // in no document, so there is nowhere to add the rules and the call has to say so.
    tool::handle<html::element> outside(new html::element(html::tag::symbol(tool::chars("div"), true)));
    EXPECT_FALSE(loose.set_text(*w, *outside, u"p { color: red }"));
}

} // namespace
