// Masked fields: the two mask notations, typing, stepping with and without
// the containing control's answer, keys, commands and the values.
#include <chrono>
#include <cstdio>
#include "controls_fixture.h"
#include "html/behaviors/masked_edit.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"

namespace masked_edit_test {

using namespace html_test;
using html::element;
namespace b = html::behavior;

namespace {

// Types into masked input fields, steps their groups and checks the text of the groups, the
// field's value and the notices sent. load_field() builds the field with a button behind it,
// attaches a log and gives the field the focus; define() replaces the mask through the script
// method. The log can also answer step requests, which lets a test play the containing control. A
// current group of -1 means that no group is selected, and several checks set it first because the
// selected group is displayed differently.
constexpr int BACKSPACE = 259, INSERT = 260, DEL = 261, RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265, HOME = 268,
              END = 269;

std::string s(const tool::ustring& u) { return tool::string(u).c_str(); }

std::string show(const tool::value& v) {
    if (v.is_undefined()) return "undefined";
    // Lists are written recursively, as in "[3,4]". Numbers and texts look the same here, so the
    // result does not tell 7 from "7".
    int n = 0;
    if (b::list_length(v, n)) {
        std::string out = "[";
        for (int i = 0; i < n; ++i) out += (i ? "," : "") + show(b::list_item(v, i));
        return out + "]";
    }
    return s(v.get(u""));
}

// "code/reason" of "input" (4) and "statechange" (0x95); answers the step
// request (0x14) with `answer` when one is set, logging "20/reason".
struct masked_log : html::ctl {
    explicit masked_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // The sinking pass is skipped, so an event that passes the root both ways is logged once.
        if (e.is_sinking()) return false;
        if (code == b::MASKED_STEP_REQUEST) {
            log.push_back("20/" + std::to_string(e.reason()) + " " + show(e.data));
            // Without an answer the request stays unhandled, and the group then steps by itself.
            if (answer.is_undefined()) return false;
            // The answer travels back in the event's data, and returning true is what makes the
            // field use it.
            e.data = answer;
            return true;
        }
        // Besides step requests only code 4 is logged.
        if (code == 4) log.push_back("4/" + std::to_string(e.reason()));
        return false;
    }
    std::vector<std::string>& log;
    tool::value answer;
};

struct masked : controls {
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        b::init_masked_edit();
    }
    // Points to the log of the latest load_field() call; a test sets its answer through it. The
    // entries go to seen, which is shared by successive logs.
    masked_log* notices = nullptr;
    std::vector<std::string> seen;
    void load_field(const std::string& attrs, const std::string& after = "") {
        load("<input #x type=masked " + attrs + "><button #next>next</button>" + after);
        notices = new masked_log(seen);
        w->doc()->attach_behavior(*w, notices);
        // The focus goes in before heard() empties the log, so a test starts with a focused field
        // and without the notices of loading and focusing.
        w->set_focus(x(), 0, false);
        heard();
    }
    // Looked up on each call, since load_field() can run several times in a test and replaces the
    // element.
    element* x() { return at(u"x"); }
    // Null if the element has no behavior of this type.
    b::masked_edit_ctl* ctl() { return dynamic_cast<b::masked_edit_ctl*>(x()->behavior.get()); }
    std::string text() { return s(x()->get_text(*w)); }
    std::string value() {
        tool::value v;
        x()->get_value(*w, v, 0);
        return show(v);
    }
    // Each group's text between bars.
    std::string groups() {
        std::string out;
        for (auto& g : ctl()->groups) out += "|" + s(g.text());
        return out + "|";
    }
    void define(const tool::value& def) {
        tool::value r;
        ASSERT_TRUE(w->call_behavior_method(x(), tool::chars("mask"), &def, 1, r));
    }
    void type(const char* chars) {
        // The 2 marks a typed character; a key going down has 0, as in the figures test.
        for (const char* p = chars; *p; ++p) key(*p, 0, 2);
    }
    std::vector<std::string> heard() {
        // Empties the fixture's own record as well. The swap below leaves seen empty, so each call
        // answers only what came since the last.
        events();
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
};

tool::value number_group(int width, int max = b::masked_edit_ctl::UNSET) {
    tool::value g = tool::value::make_map();
    g.set_item("type", tool::value(tool::ustring(u"integer")));
    g.set_item("width", tool::value(width));
    // Without a max the group is limited by its width alone: two digits go up to 99.
    if (max != b::masked_edit_ctl::UNSET) g.set_item("max", tool::value(max));
    return g;
}

tool::value list_of(std::initializer_list<tool::value> items) {
    tool::value a = tool::value::make_array();
    for (const tool::value& v : items) a.push(v);
    return a;
}

TEST_F(masked, string_mask_makes_groups_between_literals) {
    load_field("mask='(###) ###-####'");
    ASSERT_TRUE(ctl());
    ASSERT_EQ(ctl()->groups.size(), 3u);
    EXPECT_EQ(ctl()->groups[0].width, 3u);
    EXPECT_EQ(ctl()->groups[1].width, 3u);
    EXPECT_EQ(ctl()->groups[2].width, 4u);
    // The ten characters "(###) ###-" come before the last group.
    EXPECT_EQ(ctl()->groups[2].start, 10u);
    EXPECT_EQ(text(), "(   )    -    ");

    struct row {
        const char* mask;
        const char* applied;
        const char* groups;
        const char* value;
    } rows[] = {
        {"##-##", "12-34", "|12|34|", "12-34"},
        {"##-##", "12ab34", "|12|  |", "undefined"}, // letters take the places and are refused
        {"@@-__", "a1-b2", "|a |b2|", "a -b2"},
        {"00", "7", "|07|", "07"},
    };
    // In "a1-b2" the @ group refuses the digit and keeps its place blank, while the _ group takes
    // a letter and a digit. The 0 mask pads 7 to "07". An empty # group makes the whole value
    // undefined.
    for (const row& r : rows) {
        load_field(std::string("mask='") + r.mask + "'");
        x()->set_value(*w, tool::value(tool::ustring(tool::string(r.applied))), 0);
        ctl()->set_current_group(*w, x(), -1);
        EXPECT_EQ(groups(), r.groups) << r.applied;
        EXPECT_EQ(value(), r.value) << r.applied;
    }
}

TEST_F(masked, placeholder_fills_empty_groups_except_the_current_one) {
    load_field("mask='##-##' placeholder='_'");
    ctl()->set_current_group(*w, x(), -1);
    EXPECT_EQ(groups(), "|__|__|");
    // Selecting a group takes its placeholder away, so typing starts in blank places; deselecting
    // it brings the placeholder back.
    ctl()->set_current_group(*w, x(), 1);
    EXPECT_EQ(groups(), "|__|  |");
    EXPECT_TRUE(has(ctl()->groups[1].span.ptr(), element::STATE_CURRENT));
    ctl()->set_current_group(*w, x(), -1);
    EXPECT_EQ(groups(), "|__|__|");
    EXPECT_EQ(value(), "undefined") << "empty number groups are not valid";
}

TEST_F(masked, definition_groups_validate_and_step) {
    load_field("");
    define(list_of({number_group(2, 31)}));
    ASSERT_EQ(ctl()->groups.size(), 1u);
    // 3 can still become 30 or 31, so the group waits for a second digit. The 4 typed further down
    // cannot, as 40 is above 31, and counts as complete at once.
    type("3");
    EXPECT_EQ(groups(), "| 3|");
    EXPECT_NE(focus_id(), "next") << "30 and 31 are still to come";
    type("5");
    EXPECT_EQ(groups(), "|31|") << "35 is held at the maximum";
    EXPECT_EQ(value(), "[31]");
    EXPECT_EQ(focus_id(), "next") << "the only group is full";
    // A digit no second digit keeps within the maximum is the whole number.
    define(list_of({number_group(2, 31)}));
    w->set_focus(x(), 0, false);
    ctl()->set_current_group(*w, x(), 0);
    type("4");
    EXPECT_EQ(groups(), "| 4|");
    EXPECT_EQ(focus_id(), "next") << "4 fills the group";
    w->set_focus(x(), 0, false);

    define(list_of({number_group(2)}));
    x()->set_value(*w, list_of({tool::value(99)}), 0);
    ctl()->set_current_group(*w, x(), 0);
    // The steps wrap at both ends: 99 goes up to 0, and 0 goes down to 99.
    key(UP);
    EXPECT_EQ(groups(), "| 0|") << "past the largest two-digit number back to 0";
    key(DOWN);
    EXPECT_EQ(groups(), "|99|");
    key(HOME);
    EXPECT_EQ(groups(), "| 0|");
    key(END);
    EXPECT_EQ(groups(), "|99|");

    // A wide group's largest number and a long typed number are held at the int range.
    define(list_of({number_group(12)}));
    ctl()->set_current_group(*w, x(), 0);
    // Twelve digits would allow 999999999999, which does not fit an int, so the limit is
    // 2147483647.
    key(END);
    EXPECT_EQ(value(), "[2147483647]");
    x()->set_value(*w, tool::value(tool::ustring(u"999999999999")), 0);
    EXPECT_EQ(value(), "[2147483647]");

    // A list inside the definition makes a group that chooses among its items. A letter picks the
    // item that starts with it, in either case, and a space steps on, from PM round to AM.
    define(list_of({list_of({tool::value(u"AM"), tool::value(u"PM")})}));
    ctl()->set_current_group(*w, x(), 0);
    type("p");
    EXPECT_EQ(groups(), "|PM|");
    type(" ");
    EXPECT_EQ(groups(), "|AM|");
    type("z");
    EXPECT_EQ(groups(), "|AM|") << "no item starts with z";
    key(UP);
    EXPECT_EQ(groups(), "|PM|");

    tool::value e = tool::value::make_map();
    e.set_item("type", tool::value(tool::ustring(u"enum")));
    define(list_of({e}));
    ctl()->set_current_group(*w, x(), -1);
    // With no items there is nothing to step to; the group shows a text that says so.
    ctl()->groups[0].increment(*w, x(), 1);
    EXPECT_EQ(groups(), "|{no items!}|");
}

TEST_F(masked, text_groups_take_the_text_area_filter) {
    load_field("");
    tool::value g = tool::value::make_map();
    g.set_item("type", tool::value(tool::ustring(u"text")));
    g.set_item("width", tool::value(4));
    // The filter reads a~c as a range and \z as the single character z; the doubled backslash is
    // C++ escaping.
    g.set_item("filter", tool::value(u"a~c\\z"));
    tool::value inverted = tool::value::make_map();
    inverted.set_item("width", tool::value(2));
    inverted.set_item("filter", tool::value(u"^x"));
    // The plain text between the two maps is a literal, so it makes no group of its own.
    define(list_of({g, tool::value(u"-"), inverted}));
    ctl()->set_current_group(*w, x(), 0);
    type("adbz");
    EXPECT_EQ(groups(), "|abz |  |") << "d is outside a~c and \\z";
    ctl()->set_current_group(*w, x(), 1);
    type("xy");
    EXPECT_EQ(groups(), "|abz |y |") << "everything but x";
}

TEST_F(masked, typing_fills_groups_moves_on_and_leaves_the_field) {
    load_field("mask='##-####'");
    type("123456");
    EXPECT_EQ(groups(), "|12|3456|");
    EXPECT_EQ(focus_id(), "next") << "a full field hands the focus on";
    const std::vector<std::string> got = heard();
    // One input notice per typed character, although the text runs over from the first group into
    // the second.
    EXPECT_EQ(std::count(got.begin(), got.end(), "4/0"), 6);

    w->set_focus(x(), 0, false);
    EXPECT_EQ(ctl()->current, 0) << "focus by code selects the first group";
    key(DEL);
    EXPECT_EQ(groups(), "|  |    |") << "Delete clears every group";
    // Both groups are cleared, but only one notice is sent, with reason 3.
    EXPECT_EQ(heard(), strings{"4/3"});

    type("9");
    key(RIGHT);
    EXPECT_EQ(ctl()->current, 1);
    // The second group is empty, so this Backspace only moves back; the next one erases the 9.
    key(BACKSPACE);
    EXPECT_EQ(ctl()->current, 0) << "Backspace in an empty group goes back";
    key(BACKSPACE);
    EXPECT_EQ(groups(), "|  |    |");
    key(LEFT);
    EXPECT_EQ(ctl()->current, 0) << "Left at the first group is not taken";

    // A refused character changes nothing.
    type("x");
    EXPECT_EQ(groups(), "|  |    |");
    x()->set_attr(html::ATTR_VALUE, tool::wchars(), w.get());
}

TEST_F(masked, read_only_fields_refuse_edits) {
    load_field("mask='##' readonly");
    type("1");
    key(DEL);
    key(UP);
    EXPECT_EQ(groups(), "|  |");
    // The log would hold step requests too, so the Up key did not even ask for a step.
    EXPECT_TRUE(heard().empty());
}

TEST_F(masked, the_wheel_steps_the_current_group) {
    load_field("mask='##'");
    x()->set_value(*w, tool::value(tool::ustring(u"5")), 0);
    // The wheel delta is a signed 16-bit number in the low half: -120 becomes 0xFF88. Without the
    // uint16_t cast the sign would fill the upper half as well.
    html::event_mouse down(x(), 6, {0, 0}, uint32_t(uint16_t(int16_t(-120))));
    EXPECT_TRUE(ctl()->on(*w, x(), down));
    EXPECT_EQ(groups(), "| 4|");
    html::event_mouse up(x(), 6, {0, 0}, 120);
    EXPECT_TRUE(ctl()->on(*w, x(), up));
    EXPECT_EQ(groups(), "| 5|");
}

TEST_F(masked, a_step_request_answer_replaces_the_value) {
    load_field("");
    define(list_of({number_group(2), tool::value(u"."), number_group(2)}));
    x()->set_value(*w, list_of({tool::value(3), tool::value(4)}), 0);
    ctl()->set_current_group(*w, x(), 1);
    heard();
    // The answer replaces the whole value, so the first group changes too although the second is
    // the current one.
    notices->answer = list_of({tool::value(7), tool::value(8)});
    key(UP);
    EXPECT_EQ(groups(), "| 7| 8|");
    EXPECT_EQ(ctl()->current, 1);
    strings got = heard();
    ASSERT_FALSE(got.empty());
    // The reason holds the step in its upper 16 bits and the current group in the lower ones: up
    // in group 1 is 65537. Down is -1, which as 16 bits is 0xFFFF. The data is the value before
    // the step.
    EXPECT_EQ(got[0], "20/" + std::to_string((1 << 16) | 1) + " [3,4]");
    notices->answer = tool::value();
    key(DOWN);
    EXPECT_EQ(groups(), "| 7| 7|") << "unanswered, the group steps itself";
    got = heard();
    EXPECT_EQ(got[0], "20/" + std::to_string((0xFFFFu << 16) | 1) + " [7,8]");
}

TEST_F(masked, commands_methods_and_script_mask) {
    load_field("mask='##-##'");
    html::event_command q(x(), x());
    q.cmd = 0;
    q.name = tool::ustring(u"edit:selectall");
    EXPECT_TRUE(x()->on(*w, q));
    EXPECT_EQ(q.data.get_int(-1), 2) << "select all is shown disabled";
    q.name = tool::ustring(u"edit:copy");
    // Cleared so that the 2 left by the query before cannot pass for the answer about copy.
    q.data = tool::value();
    EXPECT_TRUE(x()->on(*w, q));
    EXPECT_EQ(q.data.get_int(-1), 0);

    // The element of the first group is remembered to show that a new string mask of the same
    // shape does not rebuild it.
    element* first = ctl()->groups[0].span.ptr();
    tool::value m(u"##/##"), r;
    EXPECT_TRUE(w->call_behavior_method(x(), tool::chars("mask"), &m, 1, r));
    EXPECT_EQ(ctl()->groups[0].span.ptr(), first) << "a string mask keeps the groups";
    EXPECT_EQ(s(ctl()->templ), "##/##");

    // Shift+Insert pastes the clipboard's text through the mask.
    ASSERT_TRUE(html::clipboard::set_text(tool::wchars(u"56/78")));
    key(INSERT, html::ALT_SHIFT);
    EXPECT_EQ(groups(), "|56|78|");

    tool::value one(1);
    EXPECT_TRUE(w->call_behavior_method(x(), tool::chars("selectGroup"), &one, 1, r));
    EXPECT_EQ(ctl()->current, 1);
    tool::value yes(true);
    EXPECT_TRUE(w->call_behavior_method(x(), tool::chars("selectAll"), &yes, 1, r));
    EXPECT_EQ(ctl()->current, -1);
    EXPECT_FALSE(w->call_behavior_method(x(), tool::chars("nope"), &yes, 1, r));

    // A failed definition keeps the template.
    tool::value bad(5);
    // True only says that the method exists: the definition 5 is refused and the mask stays.
    EXPECT_TRUE(w->call_behavior_method(x(), tool::chars("mask"), &bad, 1, r));
    EXPECT_EQ(s(ctl()->templ), "##/##");
}

TEST_F(masked, figures) {
    using clock = std::chrono::steady_clock;
    load_field("mask='########'");
    const auto t0 = clock::now();
    for (int i = 0; i < 400; ++i) {
        html::event_key c(x(), 2, uint32_t('0' + i % 10));
        c.alts = 0;
        // Handed straight to the control, so the figure leaves out the fixture's own key handling.
        ctl()->on(*w, x(), c);
    }
    const double typed = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / 400;
    // Typing may have left another group or none selected, and a step needs a current one.
    ctl()->set_current_group(*w, x(), 0);
    const auto t1 = clock::now();
    for (int i = 0; i < 400; ++i) {
        // Down and up alternate, so the value goes back and forth between two neighbours.
        html::event_key k(x(), 0, i % 2 ? UP : DOWN);
        k.alts = 0;
        ctl()->on(*w, x(), k);
    }
    const double stepped = std::chrono::duration<double, std::micro>(clock::now() - t1).count() / 400;
    printf("masked edit: %.1f us per typed character, %.1f us per step request\n", typed, stepped);
    // The limit is 20 ms per event, far above a normal run, so only a gross slowdown fails.
    EXPECT_LT(typed, 20000.0);
    EXPECT_LT(stepped, 20000.0);
}

} // namespace

} // namespace masked_edit_test
