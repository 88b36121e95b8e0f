// List boxes and trees: selection by mouse, keys, letters and values, and
// what they tell listeners.
#include <chrono>
#include "controls_fixture.h"
#include "html/behaviors/selects.h"
#include "html/layout/layout_data.h"
#include "html/view/update_queue.h"
#include "html/view/event.h"

namespace selects_test {

using namespace html_test;
using html::element;
namespace b = html::behavior;

namespace {

// State bits are 64 bits wide and can be joined, so one `has` call can ask for `CURRENT | CHECKED`
// together.
constexpr uint64_t CURRENT = element::STATE_CURRENT, CHECKED = element::STATE_CHECKED;
constexpr uint64_t ANCHOR = element::STATE_ANCHOR, EXPANDED = element::STATE_EXPANDED;
constexpr uint64_t COLLAPSED = element::STATE_COLLAPSED, INCOMPLETE = element::STATE_INCOMPLETE;
constexpr int SPACE = 32, RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265, PGUP = 266, PGDN = 267, END = 269;
constexpr unsigned CTRL = 1, SHIFT = 2;

// A null element reads as "-", so a list without a current option can be compared as plain text.
std::string id_of(const element* e) { return e ? tool::string(e->atts.get(html::ATTR_ID)).c_str() : "-"; }

// Puts the type in front of the text so that the number 2 ("i:2") and the string 2 ("s:2") can't
// pass for each other. Arrays recurse, giving "[s:a,i:2]"; an empty array gives "[]", which
// differs from "undefined".
std::string text_of(const tool::value& v) {
    if (v.is_undefined()) return "undefined";
    if (v.is_array()) {
        std::string s = "[";
        for (int i = 0; auto& x : v.get_array()->items) s += (i++ ? "," : "") + text_of(x);
        return s + "]";
    }
    // Any type other than int and float is marked "s:", so this prefix alone doesn't prove that a
    // value is a string.
    const char* kind = v.type() == tool::value::T_INT ? "i:" : v.type() == tool::value::T_FLOAT ? "f:" : "s:";
    return kind + std::string(tool::string(v.get(u"")).c_str());
}

// The list's notices as "code/reason@source"; it may take (handle) or
// refuse (prevent the default of) codes it is told to.
struct notice_log : html::ctl {
    // Keeps a reference to the caller's log, which must outlive this handler.
    explicit notice_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    // Sinking events are passed over, so an event is noted on its way up and not also on its way
    // down. Codes are written in decimal: 0x16 shows as "22" and 0x17 as "23". 144 and 145 don't
    // pass this filter, so those entries in the tree tests don't come from here.
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        if (e.is_sinking() || !(code == 5 || code == 6 || code == 12 || code == 14 || code == 0x16 || code == 0x17))
            return false;
        // Logged before the answer is worked out, so a taken or refused notice still appears in
        // the expected lists.
        log.push_back(std::to_string(code) + "/" + std::to_string(e.reason()) + "@" + id_of(e.source()));
        // Refusing only sets a flag on the event; the handler still returns false unless the same
        // code is also in `take`.
        if (code == refuse) e.cmd |= html::DECLINED;
        return code == take;
    }
    std::vector<std::string>& log;
    // -1 matches none of the codes that get past the filter, so a new log neither takes nor
    // refuses.
    int take = -1, refuse = -1;
};

// Each test calls load_list first, acts through the mouse and key helpers or the list's own
// methods, then compares `marks`, `value` and `events` as text. `events` returns only what came
// since its previous call, which is why some tests call it just to drop earlier entries.
struct selects : controls {
    // Hides the base's function of the same name, so it has to call it. The behaviors are set up
    // before any load_list, whose CSS refers to them by name.
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        b::init_selects();
    }
    // Replaced by every load_list, so `take` and `refuse` go back to -1 after a second load in the
    // same test.
    notice_log* notices = nullptr;
    // Options 20 px high from y 0, in a list of the behavior.
    void load_list(const std::string& body, const std::string& behavior, const std::string& css = "") {
        // The body must hold an element with id l. With these rules option n of a flat list covers
        // y 20n to 20n + 19, so a click at {5, 25} hits the second one. The caller's css comes
        // last and therefore wins over these rules at equal specificity.
        load(body, "#l { behavior: " + behavior + "; margin: 0; padding: 0; border: none } option { display: block;"
                   " height: 20px; margin: 0; padding: 0 } " + css);
        notices = new notice_log(log);
        // Attached to the document, an ancestor of the list and its options, so that notices
        // bubbling up from either of them arrive here.
        w->doc()->attach_behavior(*w, notices);
        // Keys go to the focused element, so without this the key tests would not reach the list.
        w->set_focus(at(u"l"), 0, false);
    }
    // The cast is unchecked: it holds only while the first behavior on #l is a select_ctl or
    // derives from it.
    b::select_ctl* list() { return static_cast<b::select_ctl*>(at(u"l")->behavior.get()); }
    // Stays undefined when the list has nothing to report, which the tests read as "no selection".
    tool::value value() {
        tool::value v;
        at(u"l")->get_value(*w, v, 0);
        return v;
    }
    // An undefined value clears the selection; several tests use that to start the keys from no
    // current option.
    void set(const tool::value& v) { at(u"l")->set_value(*w, v, 0); }
    // Each option's marks: "*" current, "+" checked, "a" anchor, "~" mixed.
    std::string marks(std::initializer_list<const char16_t*> ids) {
        std::string s;
        for (const char16_t* id : ids) {
            const element* e = at(id);
            // Marks come in a fixed order and each entry ends with a space, so expected strings
            // end with one too. "a*a " is option a, current and anchor, not two options.
            s += id_of(e) + ((e->state & CURRENT) ? "*" : "") + ((e->state & CHECKED) ? "+" : "") +
                 ((e->state & ANCHOR) ? "a" : "") + ((e->state & INCOMPLETE) ? "~" : "") + " ";
        }
        return s;
    }
    // Reads the list's own pointer and not the CURRENT bit, so together with `marks` it shows
    // whether the two agree.
    std::string current() { return id_of(list()->current_option.ptr()); }
};

// Two options begin with B so that type-ahead has something to cycle through. There are no value
// attributes, so an option's value is its text.
const char* FRUIT = "<div id=l><option id=a>Apple</option><option id=b>Banana</option>"
                    "<option id=c>Blueberry</option><option id=d>Cherry</option></div>";

TEST_F(selects, attach_reads_selected_and_a_popup_list_starts_at_its_first_option) {
    load_list(FRUIT, "select");
    EXPECT_EQ(current(), "-");
    EXPECT_EQ(text_of(value()), "undefined");
    EXPECT_EQ(at(u"l")->ctl_type(*w), 8);

    load_list("<div id=l><option id=a>1</option><option id=b selected>2</option></div>", "select");
    EXPECT_TRUE(has(at(u"b"), CURRENT | CHECKED));
    EXPECT_EQ(text_of(value()), "s:2");

    load_list("<div id=host><popup id=l type=select><option id=a>1</option><option id=b>2</option></popup></div>",
              "select", "popup { display: block }");
    // Being current isn't enough to give a value: the first option has no check mark, so the value
    // stays undefined.
    EXPECT_EQ(marks({u"a", u"b"}), "a* b ");
    EXPECT_EQ(text_of(value()), "undefined");
    EXPECT_EQ(list()->get_control_element(*w, at(u"l")), at(u"host"));
    EXPECT_EQ(list()->get_options_element(at(u"l")), at(u"l")) << "its options are itself";
}

TEST_F(selects, values_convert_and_find_options_the_keys_skip) {
    load_list("<div id=l><option id=a value=1>x</option><option id=b value=2 disabled>y</option>"
              "<option id=c value=''>z</option><option id=d>  Plain text </option>"
              "<option id=e key=k>w</option></div>",
              "select");
    set(tool::value(2));
    EXPECT_EQ(marks({u"b"}), "b*+ ") << "a disabled option is still found by value";
    EXPECT_EQ(text_of(value()), "s:2");
    set(tool::value());
    EXPECT_EQ(marks({u"a", u"b"}), "a b ");
    // Three sources of a value: an empty value attribute counts as a value and doesn't fall back
    // to the text, text is trimmed when there is no attribute, and a key attribute serves as well.
    for (auto [id, want] : {std::pair{u"c", "s:"}, {u"d", "s:Plain text"}, {u"e", "s:k"}}) {
        // The value is built with the list's own converter, so what is looked up has the same form
        // as what the list compares it with.
        at(u"l")->behavior->set_value(*w, at(u"l"), b::option_value(*w, list()->value_converter, at(id)));
        EXPECT_EQ(text_of(value()), want);
    }
    set(tool::value());
    // Nothing is current after the clear, so the first Down lands on a and the second passes over
    // the disabled b to c.
    key(DOWN);
    key(DOWN);
    EXPECT_EQ(current(), "c") << "keys skip the disabled option";
    EXPECT_EQ(events().size(), 2u * 4u) << "each move: 12 for the check, 12, the change copy, 6";

    // With as=numeric the attribute texts become numbers where they can: 12 an int, 1.5 a float,
    // while abc stays a string.
    load_list("<div id=l as=numeric><option id=a value=12>x</option><option id=b value=1.5>y</option>"
              "<option id=c value=abc>z</option></div>",
              "select");
    for (auto [v, want] : {std::pair{12, "i:12"}}) {
        set(tool::value(v));
        EXPECT_EQ(text_of(value()), want);
    }
    set(tool::value(1.5));
    EXPECT_EQ(text_of(value()), "f:1.5");
    set(tool::value(tool::ustring(u"abc")));
    EXPECT_EQ(text_of(value()), "s:abc");
    EXPECT_EQ(events(), strings{}) << "values set by script notify nothing";
}

TEST_F(selects, a_click_asks_then_posts_once_unless_taken_or_refused) {
    load_list(FRUIT, "select");
    click({5, 25});
    // The order matters to listeners: 12 comes before 23, and 6 arrives last. With nothing checked
    // beforehand there is a single 12 from the list, with reason 1.
    EXPECT_EQ(events(), (strings{"12/1@l", "12/0@b", "23/0@l", "6/0@l"})) << "the check, the ask, the posted change";
    EXPECT_EQ(marks({u"a", u"b"}), "a b*+ ");
    click({5, 25});
    EXPECT_EQ(events(), strings{}) << "a press on the selection changes nothing";

    notices->take = 12;
    click({5, 45});
    // Now b was checked, so the list sends 12 with reason 0 before the one with reason 1. Taking
    // 12 stops both 23 and 6, yet c has already become current.
    EXPECT_EQ(events(), (strings{"12/0@l", "12/1@l", "12/0@c"})) << "a taken 12 posts nothing";
    EXPECT_EQ(current(), "c");
    notices->take = -1;
    // 0x17 is the "23" in the log. It is still logged when refused, but the 6 that would follow is
    // missing.
    notices->refuse = 0x17;
    click({5, 65});
    EXPECT_EQ(events(), (strings{"12/0@l", "12/1@l", "12/0@d", "23/0@l"})) << "a refused change drops the post";

    load_list("<div id=host><popup id=l type=select><option id=a>1</option><option id=b>2</option></popup></div>",
              "select", "popup { display: block }");
    click({5, 25});
    // A popup list ends with 14 where a plain list sends 23 and then 6. The refusal set above is
    // gone, since load_list made a new log.
    EXPECT_EQ(events(), (strings{"12/1@l", "12/0@b", "14/0@l"})) << "the first option was current, never checked";
}

TEST_F(selects, letters_cycle_and_arrows_pages_and_ends_move) {
    load_list(FRUIT, "select");
    std::string seen;
    for (char16_t ch : u"bbb") {
        // The range over the literal includes its terminating zero, which must not be sent as a
        // typed letter.
        if (!ch) break;
        w->on_key(2, ch, 0, 0);
        seen += current() + " ";
    }
    // The search starts after the current option and wraps: Banana, Blueberry, then Banana again.
    EXPECT_EQ(seen, "b c b ");
    EXPECT_FALSE(w->on_key(2, 'b', CTRL, 0)) << "a letter with Ctrl is no type-ahead";
    EXPECT_FALSE(w->on_key(2, 'z', 0, 0));
    key(RIGHT);
    EXPECT_EQ(current(), "d") << "one column: Right goes to the last";
    key(LEFT);
    EXPECT_EQ(current(), "a");
    key(END);
    EXPECT_EQ(current(), "d");
    EXPECT_FALSE(key(DOWN)) << "nothing after the last";

    set(tool::value());
    // With no current option Page Down starts at the first option and Page Up, below, at the last.
    key(PGDN);
    EXPECT_EQ(current(), "a");
    set(tool::value());
    key(PGUP);
    EXPECT_EQ(current(), "d");
    key(UP);
    EXPECT_EQ(current(), "c");
    EXPECT_EQ(marks({u"c", u"d"}), "c*+ d ");
}

TEST_F(selects, pages_move_by_the_lists_height) {
    std::string body = "<div id=l>";
    for (int i = 0; i < 20; ++i) body += "<option id=o" + std::to_string(i) + ">" + std::to_string(i) + "</option>";
    // 100 px show five rows of 20, o0 to o4, out of 400 px of options. A page moves four rows, so
    // the keys go o0, o4, o8 and back to o4.
    load_list(body + "</div>", "select", "#l { height: 100px; overflow: hidden }");
    key(DOWN);
    key(PGDN);
    EXPECT_EQ(current(), "o4") << "the last option inside the box";
    key(PGDN);
    EXPECT_EQ(current(), "o8") << "the option a list height below";
    key(PGUP);
    EXPECT_EQ(current(), "o4");
}

TEST_F(selects, dragging_the_pressed_mouse_selects_and_release_frees_the_capture) {
    load_list(FRUIT, "select");
    move({5, 5});
    press({5, 5});
    EXPECT_EQ(w->get_capture(), at(u"l"));
    // The last argument marks the button as held. Passing over b leaves no mark on it, as each
    // step of the drag replaces the selection.
    move({5, 25}, 1);
    move({5, 45}, 1);
    EXPECT_EQ(marks({u"a", u"b", u"c"}), "a b c*+ ");
    release({5, 45});
    EXPECT_EQ(w->get_capture(), nullptr);
    move({5, 65});
    EXPECT_EQ(current(), "c") << "moves without the button select nothing";
}

TEST_F(selects, sizes_follow_the_options_and_the_size_attribute) {
    load_list(FRUIT, "select");
    int h = 0;
    ASSERT_TRUE(list()->get_auto_height(*w, at(u"l"), h));
    // Without a size attribute the height is eight rows, although this list has only four options.
    EXPECT_EQ(h, 20 * 8);
    int wd = 0;
    list()->get_auto_width(*w, at(u"l"), wd);
    EXPECT_EQ(wd, at(u"l")->max_content_width(*w) + 16);

    // A want of -1 stands for "no height given" and isn't compared with h. Size 3 gives 3 * 20 =
    // 60; 2000000000 * 20 doesn't fit an int, so the height stops at INT_MAX.
    for (auto [size, want] : {std::pair{"3", 60}, {"0", -1}, {"-2", -1}, {"2000000000", INT_MAX}}) {
        at(u"l")->set_attr(html::ATTR_SIZE, tool::ustring(tool::string(size)).chars(), w.get());
        h = -1;
        EXPECT_EQ(list()->get_auto_height(*w, at(u"l"), h), want >= 0) << size;
        if (want >= 0) EXPECT_EQ(h, want) << size;
    }
}

TEST_F(selects, a_popup_list_is_at_least_its_owner_and_at_most_two_fifths_of_the_work_area) {
    load_list("<div id=host><popup id=l type=select><option id=a>1</option></popup></div>", "select",
              "popup { display: block } #host { height: 30px }");
    const int work = w->screen_workarea().height();
    // One row is 20 px and is raised to the owner's 30; four rows are 80 and stay; 1000 rows are
    // cut to two fifths of the work area less the owner's height. A work area of 1030 would give
    // 400. The middle case needs a cap of at least 80, thus a work area of at least 230.
    for (auto [size, want] : {std::pair{"1", 30}, {"4", 80}, {"1000", (work - 30) * 2 / 5}}) {
        at(u"host")->set_attr(html::ATTR_SIZE, tool::ustring(tool::string(size)).chars(), w.get());
        int h = 0;
        list()->get_auto_height(*w, at(u"l"), h);
        EXPECT_EQ(h, want) << size;
    }
}

// --- multiple and checkmarks

const char* ABC = "<div id=l><option id=a value=a>A</option><option id=b value=b>B</option>"
                  "<option id=c value=c>C</option><option id=d value=2>D</option></div>";

TEST_F(selects, ctrl_toggles_and_shift_extends_from_the_anchor) {
    load_list(ABC, "select-multiple");
    EXPECT_EQ(at(u"l")->ctl_type(*w), 9);
    // Press (4) and release (3) are sent directly here so that both carry the modifier keys.
    w->on_mouse(4, 1, SHIFT, {5, 25}, 4);
    w->on_mouse(3, 1, SHIFT, {5, 25}, 4);
    EXPECT_EQ(marks({u"a", u"b"}), "a b* ") << "no anchor: current only";
    click({5, 5});
    w->on_mouse(4, 1, CTRL, {5, 5}, 4);
    // Checked between press and release, which shows that the press does the toggling.
    EXPECT_EQ(marks({u"a"}), "a*a ") << "unchecked, still current and anchor";
    w->on_mouse(3, 1, CTRL, {5, 5}, 4);
    w->on_mouse(4, 1, CTRL, {5, 5}, 4);
    w->on_mouse(3, 1, CTRL, {5, 5}, 4);
    EXPECT_EQ(marks({u"a"}), "a*+a ") << "Ctrl-click again checks it";
    // A plain click leaves d as the only checked option and makes it the anchor for the Shift
    // presses that follow.
    click({5, 65});
    w->on_mouse(4, 1, SHIFT, {5, 25}, 4);
    w->on_mouse(3, 1, SHIFT, {5, 25}, 4);
    EXPECT_EQ(marks({u"a", u"b", u"c", u"d"}), "a b*+ c+ d+a ") << "anchor to option, nothing else";
    // Ctrl keeps what is checked and adds the range from a to the anchor d. The anchor itself
    // doesn't move, so the later Shift+Down still measures from d.
    w->on_mouse(4, 1, CTRL | SHIFT, {5, 5}, 4);
    w->on_mouse(3, 1, CTRL | SHIFT, {5, 5}, 4);
    // A multiple list reads value=2 as an int, while the plain select list above reads the same
    // attribute as "s:2".
    EXPECT_EQ(text_of(value()), "[s:a,s:b,s:c,i:2]") << "Ctrl+Shift adds the range";
    EXPECT_FALSE(key(UP, SHIFT)) << "no option above the first";
    // The cursor goes from a to b and the range is made anew as b to d, so a loses its check.
    key(DOWN, SHIFT);
    EXPECT_EQ(marks({u"a", u"b", u"c", u"d"}), "a b*+ c+ d+a ") << "Shift+Down stretches from the anchor";
}

TEST_F(selects, a_multiple_value_checks_leaves_and_reads_back) {
    load_list(ABC, "select-multiple");
    tool::value v = tool::value::make_array();
    v.push(tool::value(tool::ustring(u"a")));
    v.push(tool::value(tool::ustring(u"c")));
    // Matches no option: it is ignored and doesn't spoil the other two.
    v.push(tool::value(tool::ustring(u"none")));
    set(v);
    EXPECT_EQ(marks({u"a", u"b", u"c"}), "a+ b c+ ");
    EXPECT_EQ(current(), "-");
    EXPECT_EQ(text_of(value()), "[s:a,s:c]");
    set(tool::value(tool::ustring(u"2")));
    // The string "2" finds option d, whose value reads back as an int; a new value replaces the
    // earlier checks.
    EXPECT_EQ(text_of(value()), "[i:2]");
    set(tool::value::make_array());
    EXPECT_EQ(text_of(value()), "undefined");
    EXPECT_EQ(events(), strings{});
}

TEST_F(selects, checkmarks_toggle_by_space_icon_and_ctrl_a) {
    load_list("<div id=l><option id=a>A</option><option id=b selected>B</option><option id=c selected>C</option>"
              "</div>",
              "select-checkmarks");
    EXPECT_EQ(marks({u"a", u"b", u"c"}), "a b*+ c+ ") << "only the first pre-selected option is current";
    key(SPACE);
    EXPECT_EQ(marks({u"b"}), "b* ");
    EXPECT_EQ(events(), (strings{"12/0@l", "22/1@b"}));
    key(UP);
    EXPECT_EQ(marks({u"a", u"b"}), "a* b ") << "keys move only the current state";
    EXPECT_EQ(events(), (strings{"22/1@a"}));
    // The checks are mixed at this point, so the first Ctrl+A checks every option. The second
    // finds them all checked and clears them.
    key('A', CTRL);
    EXPECT_EQ(marks({u"a", u"b", u"c"}), "a*+ b+ c+ ");
    key('A', CTRL);
    EXPECT_EQ(marks({u"a", u"b", u"c"}), "a* b c ");
    events();

    click({5, 45});
    EXPECT_EQ(marks({u"c"}), "c* ") << "a click on the text moves current only";
    // A release over the option's own icon toggles it.
    html::event_mouse up(at(u"c"), 3, {5, 45}, 1);
    up.on_icon = at(u"c");
    // This release is handed to the list without a press before it, so the pressed state is set by
    // hand.
    at(u"l")->state |= element::STATE_PRESSED;
    EXPECT_TRUE(list()->on(*w, at(u"l"), up));
    EXPECT_EQ(marks({u"c"}), "c*+ ");
}

// --- trees

const char* TREE = "<div id=l><option id=n1 expanded><caption id=t1>Fruit</caption>"
                   "<option id=x>Apple</option><option id=y>Pear</option></option>"
                   "<option id=z>Loose</option></div>";
// load_list fixes options at 20 px; the attribute selector outranks that rule and lets a node
// written as expanded grow around its children. Collapsed nodes hide only their child options, so
// the caption stays visible.
const char* TREE_CSS = "caption { display: block; height: 20px } option:collapsed > option { display: none }"
                       " option[expanded] { height: auto }";

// In a "tree" list the current item of a node is its caption (t1), while in the "tree-view" test
// below it is the node option itself.
TEST_F(selects, tree_keys_walk_captions_and_children) {
    load_list(TREE, "tree", TREE_CSS);
    // These tests rely on the parser keeping an option nested inside another; if it closed the
    // outer one, there would be no tree to walk.
    ASSERT_EQ(at(u"x")->parent_element(), at(u"n1"));
    ASSERT_TRUE(at(u"n1")->get_state() & element::STATE_TREE_NODE);
    list()->select_option(*w, at(u"l"), at(u"z"), 0, b::select_ctl::SET_SELECTED);
    EXPECT_FALSE(key(RIGHT)) << "a leaf cannot expand";
    list()->select_option(*w, at(u"l"), at(u"t1"), 0, b::select_ctl::SET_SELECTED);
    key(RIGHT);
    EXPECT_EQ(current(), "x") << "Right on an open caption: its first child";
    events();
    // Left works in two steps: from the child to the caption of its node, then from the caption to
    // closing the node, which is reported as 144.
    key(LEFT);
    EXPECT_EQ(current(), "t1");
    key(LEFT);
    EXPECT_TRUE(at(u"n1")->state & COLLAPSED);
    EXPECT_EQ(events(), (strings{"144/0@n1"}));
    // The direction is read from the list's state, so setting the bit is enough to swap the
    // meaning of Left and Right.
    at(u"l")->state |= element::STATE_RTL;
    key(LEFT);
    EXPECT_TRUE(at(u"n1")->state & EXPANDED) << "right to left: Left expands";
    EXPECT_EQ(events(), (strings{"145/0@n1"}));
}

TEST_F(selects, tree_view_left_climbs_to_the_parent_node) {
    load_list("<div id=l><option id=n1 expanded><caption>A</caption><option id=n2><caption>B</caption>"
              "<option id=x>x</option></option></option></div>",
              "tree-view", TREE_CSS);
    list()->select_option(*w, at(u"l"), at(u"n2"), 0, b::select_ctl::SET_CURRENT);
    // n2 has no expanded attribute, so it starts closed. That matters for the next key: Left on an
    // open node would close it instead of climbing.
    ASSERT_TRUE(at(u"n2")->state & COLLAPSED);
    key(LEFT);
    EXPECT_EQ(marks({u"n1", u"n2"}), "n1* n2 ") << "the parent node, not checked";
    key(RIGHT);
    EXPECT_EQ(current(), "n2") << "Right on an open node: into it";
    events();
    // A press on a node's own icon opens it; the release there is swallowed.
    for (int cmd : {4, 3}) {
        // The list must answer true to both events but toggle once. If the release toggled as
        // well, n2 would end closed and the log would hold more than the single 145.
        html::event_mouse e(at(u"n2"), cmd, {5, 25}, 1);
        e.on_icon = at(u"n2");
        EXPECT_TRUE(list()->on(*w, at(u"l"), e)) << cmd;
    }
    EXPECT_TRUE(at(u"n2")->state & EXPANDED);
    EXPECT_EQ(events(), (strings{"145/0@n2"}));
}

// The leaves are p, q and s. Node n depends on p and q, and the root r on n and s, so one toggle
// can be followed up two levels.
const char* CHECK_TREE = "<div id=l><option id=r expanded><caption id=rc>All</caption>"
                         "<option id=n expanded><caption id=nc>N</caption><option id=p>p</option>"
                         "<option id=q>q</option></option><option id=s>s</option></option></div>";

TEST_F(selects, checkmark_trees_derive_nodes_from_their_leaves) {
    load_list(CHECK_TREE, "tree-checkmarks", TREE_CSS);
    EXPECT_EQ(at(u"l")->ctl_type(*w), 9);
    // Valid only because the list was loaded with tree-checkmarks; toggle_checkmark is called
    // through the derived type.
    b::tree_checkmarks_ctl* t = static_cast<b::tree_checkmarks_ctl*>(list());
    t->toggle_checkmark(*w, at(u"l"), at(u"p"), 0);
    // p is checked and q isn't, so n is mixed, and a mixed child makes r mixed as well.
    EXPECT_EQ(marks({u"r", u"n", u"p", u"q"}), "r~ n~ p+ q ");
    EXPECT_EQ(events(), (strings{"23/1@p", "23/1@p", "6/1@p"})) << "the sent 0x17, then the post's own copy";
    t->toggle_checkmark(*w, at(u"l"), at(u"r"), 0);
    EXPECT_EQ(marks({u"r", u"n", u"p", u"q", u"s"}), "r+ n+ p+ q+ s+ ") << "a mixed node checks all";
    // A caption stands for its node: n was fully checked, so p and q are both cleared. s keeps its
    // check, which leaves r mixed.
    t->toggle_checkmark(*w, at(u"l"), at(u"nc"), 0);
    EXPECT_EQ(marks({u"r", u"n", u"q", u"s"}), "r~ n q s+ ");
    t->toggle_checkmark(*w, at(u"l"), at(u"p"), 0);
    t->toggle_checkmark(*w, at(u"l"), at(u"q"), 0);
    EXPECT_EQ(marks({u"r", u"n"}), "r+ n+ ") << "the last leaf checks its node and the root";
    // Only leaves appear in the value; r and n are checked too but add no entries.
    EXPECT_EQ(text_of(value()), "[s:p,s:q,s:s]");
    events();

    notices->take = 0x17;
    t->toggle_checkmark(*w, at(u"l"), at(u"s"), 0);
    // Unlike 12 in a plain list, taking this code doesn't hold back the 6. The reason is 0 because
    // s was checked and is now cleared.
    EXPECT_EQ(events(), (strings{"23/0@s", "23/0@s", "6/0@s"})) << "a taken 0x17 still posts 6";
    notices->take = -1;
    key(DOWN);
    EXPECT_EQ(marks({u"s"}), "s ") << "arrows check nothing";
    EXPECT_EQ(events().back(), "6/1@r") << "the cursor moved to the first option";

    tool::value v = tool::value::make_array();
    v.push(tool::value(tool::ustring(u"q")));
    set(v);
    // Setting a value replaces the earlier checks, and the nodes are derived again from the
    // leaves.
    EXPECT_EQ(marks({u"r", u"n", u"q"}), "r~ n~ q+ ");
}

TEST_F(selects, space_toggles_the_current_tree_option) {
    load_list(CHECK_TREE, "tree-checkmarks", TREE_CSS);
    // The same flag that checks an option in a plain list only moves the cursor in this kind of
    // tree.
    list()->select_option(*w, at(u"l"), at(u"n"), 0, b::select_ctl::SET_SELECTED);
    EXPECT_EQ(marks({u"n"}), "n* ") << "moving the cursor never checks";
    key(SPACE);
    // Space on a node checks its leaves p and q; s is still unchecked, so the root becomes mixed.
    EXPECT_EQ(marks({u"n", u"p", u"q", u"r"}), "n*+ p+ q+ r~ ");
}

// --- script interface

TEST_F(selects, script_entry_points) {
    load_list("<div id=l><option id=a value=3>x</option><option id=b value=4 selected>y</option></div>", "select");
    // The number 3 finds the option although its value reads back as the string "s:3".
    EXPECT_EQ(list()->api_option_by_value(tool::value(3)), at(u"a"));
    EXPECT_EQ(list()->api_option_by_value(tool::value()), nullptr);
    EXPECT_EQ(list()->api_current_option(), at(u"b"));
    // A null option clears both the current and the checked mark and counts as success.
    EXPECT_TRUE(list()->api_set_current_option(nullptr));
    EXPECT_EQ(marks({u"a", u"b"}), "a b ");
    EXPECT_EQ(text_of(value()), "undefined");
    EXPECT_TRUE(list()->api_set_current_option(at(u"a")));
    EXPECT_EQ(text_of(value()), "s:3");
    EXPECT_EQ(events(), strings{});

    load_list("<div id=l><option id=a selected>x</option><option id=b selected>y</option></div>", "select-checkmarks");
    EXPECT_EQ(list()->api_current_option(), at(u"a"));
    list()->api_set_current_option(at(u"b"));
    EXPECT_EQ(marks({u"a", u"b"}), "a+ b*+ ") << "moving current keeps the checks";
}

TEST_F(selects, a_press_on_a_tree_view_nodes_arrow_in_its_padding_opens_and_closes_it) {
    // The id selector outranks the zero padding from load_list, so the node's content starts at x
    // 16 and leaves room for the arrow.
    load_list(TREE, "tree-view", std::string(TREE_CSS) + " #n1 { padding-left: 16px }");
    element* n1 = at(u"n1");
    ASSERT_TRUE(n1->state & EXPANDED);
    // Where painting put the arrow: left of the content origin, in the padding.
    int16_t* icon = n1->layout->icon_box;
    // Relative to the content origin. The press at {7, 9} lies at x 7 - 16 = -9, between -14 and
    // -3, and y 9 lies between 4 and 15. The later click at x 40 is at 24, well outside.
    icon[0] = -14, icon[1] = 4, icon[2] = -3, icon[3] = 15;
    move({7, 9});
    press({7, 9});
    release({7, 9});
    EXPECT_TRUE(n1->state & COLLAPSED) << "the view marks the press as on the node's icon";
    press({7, 9});
    release({7, 9});
    EXPECT_TRUE(n1->state & EXPANDED);
    events();
    click({40, 9});
    EXPECT_TRUE(n1->state & EXPANDED) << "a click on the caption's text leaves the node as it is";
    events();
}

// A state whose style changes an option's height moves the options below it
// (restyling an option by its state must still lay the list out when needed).
TEST_F(selects, option_states_that_change_sizes_lay_the_list_out_again) {
    load_list("<div id=l><option id=a>a</option><option id=b>b</option><option id=c>c</option></div>", "select",
              "option:current { height: 40px } option:checked { background: red }");
    // Positions are only current after `settle`, so read them after it and not straight after a
    // key.
    auto y = [&](const char16_t* id) { return at(id)->view_pos(*w).y; };
    // What the view does before it paints: restyle what was dropped (a
    // size change goes to the update queue), apply the queue, measure.
    auto settle = [&] {
        events();
        w->doc()->resolve_styles(*w);
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    };
    key(DOWN);
    settle();
    key(DOWN);
    settle();
    EXPECT_EQ(marks({u"a", u"b"}), "a b*+ ");
    // a has shrunk back to 20 px, so b starts at 20 and, being 40 px high, puts c at 60.
    EXPECT_EQ(y(u"c") - y(u"b"), 40) << "b grew: c moved down";
    key(DOWN);
    settle();
    EXPECT_EQ(y(u"c") - y(u"b"), 20) << "b is back to its own height";
    EXPECT_EQ(at(u"c")->border_box(*w).height(), 40);
}

// --- figures (printed, bounded loosely)

TEST_F(selects, ten_thousand_options) {
    using clock = std::chrono::steady_clock;
    std::string body = "<div id=l>";
    for (int i = 0; i < 10000; ++i)
        body += "<option value=" + std::to_string(i) + ">" + char('A' + i % 26) + std::to_string(i) + "</option>";
    body += "</div>";
    auto t0 = clock::now();
    load_list(body, "select", "#l { height: 200px; overflow: auto }");
    const double attach_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    // Makes the first option current outside the timing, so that the loop measures moves from one
    // option to the next.
    key(DOWN);
    t0 = clock::now();
    for (int i = 0; i < 10; ++i) key(DOWN);
    const double down_us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / 10;
    t0 = clock::now();
    // Letters repeat every 26 options, so each press has to search past 25 others for the next
    // match.
    for (int i = 0; i < 20; ++i) w->on_key(2, 'q', 0, 0);
    const double letter_us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / 20;
    t0 = clock::now();
    for (int i = 0; i < 20; ++i) set(tool::value(9000 + i));
    const double set_us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / 20;
    // 9000 + 19 is the last value set; the check proves that the timed calls really found their
    // options.
    EXPECT_EQ(text_of(value()), "s:9019");
    events();
    printf("10000 options: load and attach %.1f ms, ArrowDown %.0f us, type-ahead %.0f us, set_value %.0f us\n",
           attach_ms, down_us, letter_us, set_us);
}

TEST_F(selects, ten_thousand_node_checkmark_tree) {
    using clock = std::chrono::steady_clock;
    std::string body = "<div id=l><option id=r expanded><caption>all</caption>";
    // 100 groups of one node and 99 leaves, plus the root, make 10001 options. The groups aren't
    // marked expanded, so the toggle has to reach leaves inside closed nodes.
    for (int i = 0; i < 100; ++i) {
        body += "<option><caption>g</caption>";
        for (int k = 0; k < 99; ++k) body += "<option>x</option>";
        body += "</option>";
    }
    load_list(body + "</option></div>", "tree-checkmarks", TREE_CSS);
    b::tree_checkmarks_ctl* t = static_cast<b::tree_checkmarks_ctl*>(list());
    auto t0 = clock::now();
    t->toggle_checkmark(*w, at(u"l"), at(u"r"), 0);
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    // The root's check is derived from its leaves, so this one bit stands for all 9900 of them.
    EXPECT_TRUE(at(u"r")->state & CHECKED);
    events();
    printf("10000-node checkmark tree: root toggle %.1f ms\n", ms);
}

} // namespace

} // namespace selects_test
