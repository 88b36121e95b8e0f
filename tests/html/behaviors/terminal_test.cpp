// The "terminal" behavior: its size, the rows and marks it mirrors into the
// document, the events it posts, reading back and the caret with the focus.
#include <string>
#include "controls_fixture.h"
#include "gool/font.h"
#include "gool/name.h"
#include "html/behaviors/terminal.h"
#include "html/css/style.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "tool/utf8.h"

using namespace html_test;
using html::element;
namespace b = html::behavior;

namespace {

// Behavior events heard at the root: "bell", "23" (change), "149" (statechange).
struct heard : html::ctl {
    // The log is held by reference, so it has to outlive the handler that the document keeps.
    explicit heard(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        // An event passes on its way down and again on its way up. Skipping the way down keeps one
        // event from being logged twice.
        if (e.is_sinking()) return false;
        const int code = e.event_code();
        // Custom events are logged by name, the two known codes as decimal text. Other codes are
        // dropped, so the expected lists below say nothing about them.
        if (code == html::CUSTOM) log.push_back(tool::string(tool::utf8(e.name.chars())).c_str());
        else if (code == 23 || code == 149) log.push_back(std::to_string(code));
        return false;
    }
    std::vector<std::string>& log;
};

// A monospace font of known measures: "0" advances 7.4 px (7 whole).
struct mono_font : gool::font {
    // Ascent plus descent make a row 12 px high, the factor behind the 10 * 12 expected for ten
    // rows.
    mono_font() { ascent = 9, descent = 3; }
    bool has_glyph_for(unsigned) const override { return true; }
    unsigned glyph_index(unsigned cp) const override { return cp; }
    // The fraction tells truncating from rounding late: 400 / 7 gives 57 columns where 400 / 7.4
    // would give 54, and 40 columns take 280 px, not 296.
    float measure_ch_width() const override { return 7.4f; }
};

struct terminal : controls {
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        b::init_terminal();
    }
    element* t = nullptr;
    b::terminal_ctl* ctl = nullptr;

    // Loads a fresh document, so a test may call this again, but pointers taken from an earlier
    // document are stale afterwards. A failed ASSERT here leaves this helper and not the test that
    // called it.
    void open(const std::string& attrs = "", const std::string& css = "") {
        load("<div id=t tabindex=0 " + attrs + "></div>",
             "#t { behavior: terminal; font: 10px monospace; width: 400px; height: 200px; overflow: auto }"
             " text { display: block; white-space: pre } " + css);
        w->doc()->attach_behavior(*w, new heard(log));
        t = at(u"t");
        ASSERT_TRUE(t && t->behavior);
        ctl = dynamic_cast<b::terminal_ctl*>(t->behavior.get());
        ASSERT_TRUE(ctl);
        // Drops what loading posted, so a test's first events() holds just what the test caused.
        events();
    }
    // Fails the test when the element does not handle the method. A method that is handled but
    // refuses its argument still passes here and shows that in the returned value.
    tool::value call(const char* name, std::initializer_list<tool::value> args = {}) {
        tool::value out;
        EXPECT_TRUE(w->call_behavior_method(t, tool::chars(name), args.begin(), args.size(), out)) << name;
        return out;
    }
    tool::value write(const std::string& utf8) { return call("write", {tool::value(tool::ustring(tool::chars(utf8.data(), utf8.size())))}); }
    // Needs a terminal that has a model. With "rows=1" there is none, so that case asks
    // ctl->model() instead.
    size_t rows() const { return b::tmt_screen(ctl->model())->rows; }
    size_t columns() const { return b::tmt_screen(ctl->model())->columns; }
    // Null when the row has no element yet or its first node is not text.
    html::text* row_text(int r) {
        element* row = t->child(r);
        html::node* n = row ? row->first_node() : nullptr;
        return n && n->is_text() ? static_cast<html::text*>(n) : nullptr;
    }
    // "-" means there is no row, "" a row of blanks. For a blank row the search returns npos, and
    // npos + 1 wraps to 0, which gives the empty string.
    std::string row(int r) {
        html::text* n = row_text(r);
        if (!n) return "-";
        std::string s = tool::string(tool::utf8(n->chars())).c_str();
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // The headless view has no fonts of its own.
    void use_mono_font() { t->style->font = new mono_font(); }
};

TEST_F(terminal, sizes_from_attributes_and_from_the_width) {
    open();
    EXPECT_EQ(rows(), 24u);
    EXPECT_EQ(columns(), 80u);
    // Its first size change fits the columns to the width (400 / 7).
    use_mono_font();
    // Without a rows attribute the same call also takes the screen from 24 rows to 512.
    ctl->on_size_changed(*w, t);
    EXPECT_EQ(rows(), 512u);
    EXPECT_EQ(columns(), 57u);
    // Height starts at -1, so the 0 expected below must have been written by the call.
    int width = 0, height = -1;
    EXPECT_FALSE(ctl->get_auto_width(*w, t, width));
    EXPECT_TRUE(ctl->get_auto_height(*w, t, height));
    EXPECT_EQ(height, 0);

    open("rows=10 columns=40");
    EXPECT_EQ(rows(), 10u);
    EXPECT_EQ(columns(), 40u);
    use_mono_font();
    EXPECT_TRUE(ctl->get_auto_width(*w, t, width));
    EXPECT_EQ(width, 40 * 7);
    EXPECT_TRUE(ctl->get_auto_height(*w, t, height));
    EXPECT_EQ(height, 10 * 12);
    // 57 columns would fit the width, but the columns attribute holds them at 40.
    ctl->on_size_changed(*w, t);
    EXPECT_EQ(columns(), 40u);

    // Large sizes are cut to 3000 rows, while a single row is below the model's minimum of two and
    // leaves the control without a model. Its methods must still answer then: write says true,
    // read gives undefined.
    open("rows=5000");
    EXPECT_EQ(rows(), 3000u);
    open("rows=1");
    EXPECT_FALSE(ctl->model());
    EXPECT_EQ(call("write", {tool::value(tool::ustring(u"x"))}), tool::value(true));
    EXPECT_TRUE(call("read").is_undefined());
    EXPECT_TRUE(ctl->api_property(0).is_undefined());
}

TEST_F(terminal, writes_become_rows_with_one_update) {
    open("rows=4 columns=10");
    write("one\r\n");
    write("two\r\n");
    write("three");
    // Three writes before the events are fetched share one change and one statechange.
    EXPECT_EQ(events(), (strings{"23", "149"}));
    EXPECT_EQ(t->n_children(), 4); // through the row after the last written
    EXPECT_EQ(row(0), "one");
    EXPECT_EQ(row(2), "three");
    EXPECT_EQ(row_text(0)->length(), 10); // trailing blanks are kept
    EXPECT_EQ(ctl->api_property(2), tool::value(2)); // caretRow
    EXPECT_EQ(ctl->api_property(3), tool::value(5)); // caretColumn
    // Nothing written, nothing posted.
    EXPECT_EQ(write(""), tool::value(true));
    // Empty bytes are accepted like empty text. A number is refused with false, and neither posts
    // an event.
    EXPECT_EQ(call("write", {tool::value::make_bytes(tool::bytes())}), tool::value(true));
    EXPECT_EQ(call("write", {tool::value(5)}), tool::value(false));
    EXPECT_TRUE(events().empty());
    // The bell changes no cell, so no 23 or 149 comes with it.
    write("\x07");
    EXPECT_EQ(events(), (strings{"bell"}));
    // Clearing and scrolling leave no stale rows in the document.
    call("clear");
    EXPECT_EQ(events(), (strings{"23", "149"}));
    EXPECT_EQ(row(0), "");
    EXPECT_EQ(row(2), "");
    // Five lines on four rows push "a" off the top, leaving b, c, d and e.
    write("a\r\nb\r\nc\r\nd\r\ne");
    events();
    EXPECT_EQ(row(0), "b");
    EXPECT_EQ(row(3), "e");
    // The screen shrinks to its top two rows, "b" and "c". The elements of the rows beyond it stay
    // in the document but are blanked, hence "" and not "-" for row 3.
    call("resize", {tool::value(2), tool::value(10)});
    events();
    EXPECT_EQ(row(1), "c");
    EXPECT_EQ(row(3), "");
}

TEST_F(terminal, read_gives_a_row_from_a_column) {
    open("rows=4 columns=10");
    write("\xC3\xA9" "a  \r\nxyz");
    // With no arguments reading starts at the caret, here row 1 column 3, and runs to the row's
    // end: 10 - 3 = 7 blanks.
    EXPECT_EQ(call("read"), tool::value::symbol(tool::chars("       ")));
    // A limit of 2 gives the accented letter alone, which is two bytes in UTF-8, although "a"
    // stands in the next cell.
    EXPECT_EQ(call("read", {tool::value(0), tool::value(0), tool::value(2)}), tool::value::symbol(tool::chars("\xC3\xA9")));
    EXPECT_EQ(call("read", {tool::value(1), tool::value(1)}), tool::value::symbol(tool::chars("yz       ")));
    EXPECT_TRUE(call("read", {tool::value(4)}).is_undefined());
    EXPECT_TRUE(call("read", {tool::value(0), tool::value(10)}).is_undefined());
    EXPECT_TRUE(call("read", {tool::value(0), tool::value(-1)}).is_undefined());
    // Arguments that are no numbers count as absent.
    EXPECT_EQ(call("read", {tool::value(tool::ustring(u"0")), tool::value(), tool::value(-3)}),
              tool::value::symbol(tool::chars("")));
    // The caret now supplies both the row and the column that the next read leaves out.
    call("moveCaret", {tool::value(0), tool::value(1)});
    EXPECT_EQ(call("read", {tool::value(), tool::value(), tool::value(1)}), tool::value::symbol(tool::chars("a")));
}

TEST_F(terminal, attributes_become_marks) {
    open("rows=2 columns=12");
    // U+1F600 then red text: the red run starts after the surrogate pair.
    write("\xF0\x9F\x98\x80\x1b[31mred\x1b[0m \x1b[1;2;44mX\x1b[7;32mI\x1b[0m\xED\xA0\x80");
    events();
    html::text* n = row_text(0);
    ASSERT_TRUE(n);
    // Positions are UTF-16 units, not cells: the emoji takes 0 and 1, "red" 2 to 4, the blank 5,
    // "X" 6, "I" 7 and the lone surrogate 8.
    auto has = [&](int i, const char* cls) { return n->marks_at_contains(i, tool::chars(cls)); };
    EXPECT_FALSE(has(1, "red"));
    EXPECT_TRUE(has(2, "red"));
    EXPECT_TRUE(has(4, "red"));
    EXPECT_FALSE(has(5, "red"));
    for (const char* cls : {"bold", "dim", "background-blue"}) EXPECT_TRUE(has(6, cls)) << cls;
    // Inverse swaps the two colors before they become classes: green on blue is marked "blue" with
    // "background-green". Bold carries over from the run before.
    for (const char* cls : {"inverse", "blue", "background-green", "bold"}) EXPECT_TRUE(has(7, cls)) << cls;
    EXPECT_FALSE(has(7, "background-blue"));
    // A lone surrogate from the decoder shows as the replacement character.
    EXPECT_EQ(n->chars()[8], u'\xFFFD');
    // Marks are replaced: plain text over the red run leaves no red.
    write("\x1b[1;2H\x1b[0mplain");
    events();
    EXPECT_FALSE(has(2, "red"));
    EXPECT_FALSE(has(6, "bold"));
}

TEST_F(terminal, focus_shows_the_caret_and_requests_inside_focus_the_terminal) {
    open("noime rows=3 columns=10");
    // The caret blinks by an element timer, so without this advance() would not change its state.
    w->deliver_element_timers = true;
    write("ab");
    events();
    // The focus is asked for a row inside the terminal and must land on the terminal itself.
    EXPECT_TRUE(w->set_focus(t->child(1), 0, false));
    EXPECT_EQ(w->focus_element.ptr(), t);
    EXPECT_EQ(ctl->caret_state(), 2);
    html::event_focus got(t, nullptr, 2, 0, 0);
    ctl->on(*w, t, got);
    EXPECT_EQ(got.handler_answer, 0); // "noime": no text input
    // The caret changes state each 500 ms: 2 on focus, then 1, then 2 again.
    w->advance(500);
    EXPECT_EQ(ctl->caret_state(), 1);
    w->advance(500);
    EXPECT_EQ(ctl->caret_state(), 2);
    // The attribute is looked up on each focus event, so removing it changes the next answer
    // without a new control.
    t->atts.remove(gool::name::symbol("noime"));
    html::event_focus again(t, nullptr, 2, 0, 0);
    ctl->on(*w, t, again);
    EXPECT_EQ(again.handler_answer, 1);
    // Keys pass the control by.
    html::event_key k(t, 0, 'a');
    EXPECT_FALSE(ctl->on(*w, t, k));
    w->set_focus(nullptr, 0, false);
    EXPECT_EQ(ctl->caret_state(), b::terminal_ctl::UNDEFINED);
}

TEST_F(terminal, a_posted_update_after_detach_does_nothing) {
    open("rows=3 columns=10");
    write("pending");
    // The update is still waiting when the control goes. Fetching the events lets it run, and it
    // must build no rows. ctl is not used after this line.
    t->detach_behavior(*w, ctl);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(t->n_children(), 0);
}

} // namespace
