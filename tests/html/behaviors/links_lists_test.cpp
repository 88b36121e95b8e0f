// Hyperlinks, expandable and collapsible lists and details.
#include "controls_fixture.h"
#include "gool/name.h"
#include "html/behaviors/lists.h"

using namespace html_test;
using html::element;

namespace {

// Loads small documents and sends them pointer, key and script input, then checks the state flags
// of the elements and the events that were posted. events() answers what came since its last call,
// so a bare call to it throws away what a setup step caused. The list tests share a layout of
// fixed heights, which lets a click's y coordinate choose the item and the part of it that is hit.
constexpr uint64_t EXPANDED = element::STATE_EXPANDED, COLLAPSED = element::STATE_COLLAPSED;
constexpr uint64_t CURRENT = element::STATE_CURRENT;
constexpr int SPACE = 32, ENTER = 257, DOWN = 264;

// Keeps an undefined value apart from an empty text, which would otherwise compare equal.
std::string text_of(const tool::value& v) {
    return v.is_undefined() ? "undefined" : tool::string(v.get(u"")).c_str();
}

TEST_F(controls, a_link_clicks_where_it_was_pressed_and_released) {
    load("<a id=l href='b.htm'>link</a><a id=off disabled href=x>x</a><div id=out></div>",
         "a { behavior: hyperlink } #l { position: absolute; left: 0; top: 0; width: 60px; height: 20px }"
         "#out { position: absolute; left: 200px; top: 200px; width: 50px; height: 50px }");
    element* l = at(u"l");
    move({5, 5});
    press({5, 5});
    EXPECT_EQ(focus_id(), "l");
    move({7, 7}, 1);
    move({220, 220}, 1);
    move({221, 221}, 1);
    release({221, 221});
    EXPECT_EQ(events(), strings{}) << "released outside";

    move({5, 5});
    press({5, 5});
    move({7, 7}, 1);
    move({220, 220}, 1);
    move({221, 221}, 1);
    // The pointer goes back over the link before the release, so the same press now ends in a
    // click; the first round let go over #out and got nothing.
    move({6, 6}, 1);
    release({6, 6});
    EXPECT_EQ(events(), (strings{"128/0@l"})) << "out and back in";

    key(ENTER);
    key_up(ENTER);
    // Enter goes down and up twice, yet one click is expected. The second time a Space release
    // comes between the two.
    key(ENTER);
    key_up(SPACE);
    key_up(ENTER);
    EXPECT_EQ(events(), (strings{"128/1@l"}));

    // The reason tells the sources apart: 0 for the pointer, 1 for the keyboard, 2 for this call.
    l->a11y_do_default_action(*w); // what the script method click sends
    EXPECT_EQ(events(), (strings{"128/2@l"}));

    EXPECT_EQ(at(u"off")->tab_index(), element::NO_TAB_INDEX);
    EXPECT_EQ(l->tab_index(), 0);
    tool::value v;
    // The value is the href resolved against the document's address, not the attribute as written.
    l->get_value(*w, v, 0);
    EXPECT_EQ(text_of(v), "file:///d/b.htm");
    // An undefined value removes the attribute rather than leaving it empty.
    l->set_value(*w, tool::value(), 0);
    EXPECT_FALSE(l->atts.exists(html::ATTR_HREF));
}

struct lists : controls {
    // Items 30 px high; the caption is the item's top 10 px.
    void load_list(const char* behavior) {
        // Two items are marked default to show that only the first opens. The third has a
        // paragraph of class Caption in place of a caption element, and a body below it at y 70 to
        // 80 for clicks that must miss.
        load("<ul id=list><li id=i1><caption id=c1>1</caption></li><li id=i2 default><caption id=c2>2</caption>"
             "</li><li id=i3 default><p class=Caption id=c3>3</p><p id=body3>b</p></li></ul>",
             std::string("#list { behavior: ") + behavior +
                 "; margin: 0; padding: 0 } li { display: block; height: 30px } "
                 "caption, p { display: block; height: 10px; margin: 0 }");
    }
    std::string states() {
        std::string s;
        for (const char16_t* id : {u"i1", u"i2", u"i3"}) {
            const element* e = at(id);
            // One letter per item, E for expanded, c for collapsed, - for neither, with * after
            // the current one: "cE*c" is a current, open second item.
            s += (e->state & EXPANDED) ? "E" : (e->state & COLLAPSED) ? "c" : "-";
            if (e->state & CURRENT) s += "*";
        }
        return s;
    }
};

TEST_F(lists, the_first_default_item_opens_and_captions_switch_items) {
    load_list("expandable-list");
    EXPECT_EQ(states(), "cEc");
    click({5, 35}); // the open item's caption
    EXPECT_EQ(events(), strings{});
    // y 65 is in the third caption (60 to 70). The old item's 144 comes before the new item's 145.
    click({5, 65});
    EXPECT_EQ(states(), "ccE*");
    EXPECT_EQ(events(), (strings{"144/0@i2", "145/0@i3"}));
    click({5, 75}); // in the item, outside its caption
    EXPECT_EQ(states(), "ccE*");
    EXPECT_EQ(events(), strings{});
    w->set_focus(at(u"list"), 0, false);
    key(DOWN); // the last item has no next
    EXPECT_EQ(states(), "ccE*");
    // 265 is the Up key: the second item opens again and the third closes.
    key(265);
    EXPECT_EQ(states(), "cE*c");
}

TEST_F(lists, a_collapsible_list_closes_the_open_item) {
    load_list("collapsible-list");
    click({5, 5});
    EXPECT_EQ(states(), "E*Ec") << "the default item is not current: it stays open";
    events();
    // A second click closes the item but leaves it current, hence "c*".
    click({5, 5});
    EXPECT_EQ(states(), "c*Ec");
    EXPECT_EQ(events(), (strings{"144/0@i1"}));
    click({5, 5});
    EXPECT_EQ(states(), "E*Ec");
    EXPECT_EQ(events(), (strings{"145/0@i1"}));
}

TEST_F(controls, a_list_without_an_open_item_takes_the_arrow_and_stays) {
    load("<div id=list><div id=a></div><div id=b></div></div>", "#list { behavior: expandable-list }");
    w->set_focus(at(u"list"), 0, false);
    EXPECT_TRUE(key(DOWN));
    EXPECT_FALSE(at(u"a")->state & EXPANDED);
    EXPECT_FALSE(at(u"b")->state & EXPANDED);
}

TEST_F(controls, details_follow_open_and_their_summary) {
    load("<details id=no open=no><summary id=s1>s</summary>x</details>"
         "<details id=plain><summary id=s2><span id=inner>s</span></summary>x</details>"
         "<details id=yes open><summary>s</summary>x</details>",
         "details { behavior: details } summary { behavior: button }");
    element* no = at(u"no");
    element* plain = at(u"plain");
    // open=no counts as closed, a missing attribute sets neither flag, and a bare open expands.
    EXPECT_TRUE(no->state & COLLAPSED);
    EXPECT_FALSE(plain->state & (EXPANDED | COLLAPSED));
    EXPECT_TRUE(at(u"yes")->state & EXPANDED);

    html::method_params click(html::method_params::CLICK_METHOD);
    at(u"s2")->call_behavior_method(*w, click);
    events();
    EXPECT_TRUE(plain->state & EXPANDED);
    // Sent from the span inside the summary, not from the summary itself, so plain must stay as it
    // was.
    html::behavior::send_event(*w, at(u"inner"), at(u"inner"), 0, 0);
    EXPECT_TRUE(plain->state & EXPANDED) << "a click of the summary's content is no summary click";
    events();

    at(u"yes")->remove_attr(gool::name::symbol(tool::chars("open")), w.get());
    EXPECT_TRUE(at(u"yes")->state & COLLAPSED);
    at(u"s1")->call_behavior_method(*w, click);
    // There is no events() call since the removal above, so a notice from it would show up in this
    // list.
    EXPECT_EQ(events(), (strings{"!0/1@s1", "145/0@no"})) << "removing open posts nothing";
    EXPECT_TRUE(no->state & EXPANDED);
}

} // namespace
