// Enter, Shift+Enter and Ctrl+Enter in the rich text editor, lists applied
// and removed, and the block helpers they stand on, on a page shaped with
// real fonts (the caret lands on caret positions that layout answers).
#include <array>
#include <random>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "editor_page.h"
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/attribute_bag.h"
#include "html/layout/block.h"
#include "html/layout/layout_data.h"
#include "html/view/key_names.h"

namespace richtext_breaks_test {

namespace {

using html::bookmark;
using html::element;
using html::behavior::richtext_ctl;
using paint_test::utf8;

struct richtext_breaks : paint_test::editor_page<richtext_ctl> {
    void open(const std::string& content) {
        close();
        shown.line_feeds = true; // the content's LF as "|"
        load("<style>#e { font: 16px 'DejaVu Sans' } p, ul, ol, dl, pre, blockquote { margin: 0 }</style>"
             "<div id=e>" + content + "</div>",
             400, 300);
        attach(new richtext_ctl());
    }
    int check(const char16_t* name) {
        return html::query_command(*w, e, e, tool::wchars(name), tool::value()).value.get_int(-1);
    }
    // Selects from the anchor to the caret, each "id:offset" in the element's text.
    void select(const char16_t* anchor_id, int anchor_at, const char16_t* caret_id, int caret_at) {
        ed->select(*w, at(caret_id, caret_at), at(anchor_id, anchor_at));
    }
};

TEST_F(richtext_breaks, enter_breaks_by_where_the_caret_stands) {
    static const struct {
        const char* content;
        int offset;
        const char* out;
        const char* caret;
    } cases[] = {
        {"<p id=t>abcdef</p>", 3, "<p>abc</p><p>def</p>", "def:0"},
        {"<h1 id=t>ab</h1>", 2, "<h1>ab</h1><p></p>", ":0"},
        {"<h1 id=t>ab</h1>", 0, "<p></p><h1>ab</h1>", "ab:0"},
        {"<ul><li id=t>ab</li></ul>", 2, "<ul><li>ab</li><li></li></ul>", ":0"},
        {"<dl><dt id=t>ab</dt></dl>", 2, "<dl><dt>ab</dt><dd></dd></dl>", ":0"},
        {"<dl><dd id=t>ab</dd></dl>", 2, "<dl><dd>ab</dd><dt></dt></dl>", ":0"},
        {"<pre id=t>abcd</pre>", 2, "<pre>ab|cd</pre>", "ab|cd:3"},
        {"<p id=t>ab cd</p>", 2, "<p>ab</p><p> cd</p>", " cd:1"},
        // An empty item leaves its list: after, before or between the halves.
        {"<ul><li>a</li><li id=t>&nbsp;</li></ul>", 0, "<ul><li>a</li></ul><p>~</p>", "~:0"},
        {"<ul><li id=t>&nbsp;</li><li>b</li></ul>", 0, "<p>~</p><ul><li>b</li></ul>", "~:0"},
        {"<ul><li>a</li><li id=t>&nbsp;</li><li>c</li></ul>", 0, "<ul><li>a</li></ul><p>~</p><ul><li>c</li></ul>",
         "~:0"},
        // A nested one moves a level out and stays an item.
        {"<ul><li>a<ul><li id=t>&nbsp;</li></ul></li></ul>", 0, "<ul><li> <text>a</text></li><li>~</li></ul>", "~:0"},
        {"<blockquote><p>a</p><p id=t>&nbsp;</p></blockquote>", 0, "<blockquote><p>a</p></blockquote><p>~</p>", "~:0"},
        {"<p id=t>&nbsp;</p>", 0, "<p>~</p><p></p>", ":0"},
        // Text containers keep the text before the caret bare.
        {"<table><tr><td id=t>abcd</td></tr></table>", 2,
         "<table><tbody><tr><td>ab<p>cd</p></td></tr></tbody></table>", "cd:0"},
        {"<blockquote id=t>abcd</blockquote>", 2, "<blockquote>ab<p>cd</p></blockquote>", "cd:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        open(c.content);
        const std::string before = content();
        ed->select(*w, at(u"t", c.offset), bookmark());
        ASSERT_TRUE(command(u"edit:insert-break"));
        EXPECT_EQ(content(), c.out);
        EXPECT_EQ(where(ed->caret), c.caret);
        EXPECT_EQ(ed->undo_stack.size(), 1);
        EXPECT_EQ(caption(), "insert break");
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(content(), before);
    }
}

// Layout parses style attributes into the element's own declarations: the
// value, the halves Enter makes and undo still carry the author's text.
TEST_F(richtext_breaks, inline_styles_survive_layout_in_the_value_and_across_a_break) {
    open("<p>x<span id=t style=\"color:red; font-size:20px\">abcd</span></p>");
    auto value = [&] {
        tool::value v;
        EXPECT_TRUE(ed->get_value(*w, e, v));
        std::string s = paint_test::utf8(v.get(u"").chars());
        while (!s.empty() && s[0] == ' ') s.erase(0, 1);
        return s;
    };
    EXPECT_EQ(value(), "<p>x<span id=\"t\" style=\"color:red; font-size:20px\">abcd</span></p>");

    ed->select(*w, at(u"t", 2), bookmark());
    ASSERT_TRUE(command(u"edit:insert-break"));
    w->commit_update(false);
    EXPECT_EQ(value(), "<p>x<span id=\"t\" style=\"color:red; font-size:20px\">ab</span></p>"
                       "<p><span style=\"color:red; font-size:20px\">cd</span></p>");
    ASSERT_TRUE(ed->undo(*w));
    w->commit_update(false);
    EXPECT_EQ(value(), "<p>x<span id=\"t\" style=\"color:red; font-size:20px\">abcd</span></p>");

    // Content set after layout comes back as it went in.
    const tool::ustring set(u"<p><b style=\"color:blue\">b</b> <i style=\"text-decoration:underline\">i</i></p>");
    ASSERT_TRUE(ed->set_value(*w, e, tool::value(set)));
    w->commit_update(false);
    EXPECT_EQ(value(), tool::string(set.chars()).c_str());
}

TEST_F(richtext_breaks, enter_over_a_selection_removes_it_in_the_same_step) {
    open("<p id=a>abc</p><p id=b>def</p>");
    select(u"a", 1, u"b", 2);
    ASSERT_TRUE(command(u"edit:insert-break"));
    EXPECT_EQ(content(), "<p>a</p><p>f</p>");
    EXPECT_EQ(where(ed->caret), "f:0");
    EXPECT_EQ(ed->undo_stack.size(), 1);
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abc</p><p>def</p>");
}

TEST_F(richtext_breaks, enter_in_a_row_group_changes_nothing) {
    open("<table><tbody id=g><tr><td>A</td></tr></tbody></table>");
    const std::string before = content();
    EXPECT_FALSE(ed->insert_break(*w, bookmark(by_id(u"g"), 0, false), bookmark(by_id(u"g"), 0, false)));
    EXPECT_EQ(content(), before);
    EXPECT_EQ(ed->undo_stack.size(), 0);
}

TEST_F(richtext_breaks, an_operation_that_gives_up_after_the_removal_undoes_it) {
    open("<p id=a>abc</p><p id=b>def</p>");
    // An element already in the document cannot go in: the insertion fails
    // after the selection went, and the removal is undone with it.
    tool::handle<element> placed(by_id(u"b"));
    select(u"a", 1, u"a", 3);
    EXPECT_FALSE(ed->insert_element(*w, ed->anchor, ed->caret, placed));
    EXPECT_EQ(content(), "<p>abc</p><p>def</p>");
    EXPECT_EQ(ed->undo_stack.size(), 0);
    // The selection is back (undo puts the caret where the anchor was).
    EXPECT_EQ(where(ed->anchor), "abc:3");
    EXPECT_EQ(where(ed->caret), "abc:1");
}

TEST_F(richtext_breaks, shift_and_ctrl_enter) {
    open("<p id=t>abcd</p>");
    ed->select(*w, at(u"t", 2), bookmark());
    ASSERT_TRUE(command(u"edit:insert-soft-break"));
    EXPECT_EQ(content(), "<p>ab<br></br>cd</p>");
    EXPECT_EQ(where(ed->caret), "cd:0");
    EXPECT_EQ(caption(), "insert element");

    open("<pre id=t>abcd</pre>");
    ed->select(*w, at(u"t", 2), bookmark());
    ASSERT_TRUE(command(u"edit:insert-soft-break"));
    EXPECT_EQ(content(), "<pre>ab|cd</pre>");
    EXPECT_EQ(caption(), "insert text");

    // In a paragraph Ctrl+Enter is Enter, a selection removed in the same step.
    open("<p id=t>abcdef</p>");
    select(u"t", 1, u"t", 3);
    ASSERT_TRUE(command(u"edit:insert-block-break"));
    EXPECT_EQ(content(), "<p>a</p><p>def</p>");
    EXPECT_EQ(caption(), "insert break");
    EXPECT_EQ(ed->undo_stack.size(), 1);

    // In a division: a new paragraph inside it.
    open("<div id=t>abcd</div>");
    ed->select(*w, at(u"t", 4), bookmark());
    ASSERT_TRUE(command(u"edit:insert-block-break"));
    EXPECT_EQ(content(), "<div>abcd<p></p></div>");
    EXPECT_EQ(where(ed->caret), ":0");
    EXPECT_EQ(caption(), "split paragraph");
    ed->select(*w, at(u"t", 2), bookmark());
    ASSERT_TRUE(command(u"edit:insert-block-break"));
    EXPECT_EQ(content(), "<div>ab<p>cd</p><p></p></div>");
    ASSERT_TRUE(ed->undo(*w));
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<div>abcd</div>");
}

TEST_F(richtext_breaks, lists_are_applied_joined_and_retyped) {
    static const struct {
        const char* content;
        const char16_t *from, *to;
        const char16_t* name;
        const char* out;
    } cases[] = {
        {"<p id=a>a</p><p>b</p><p id=c>c</p>", u"a", u"c", u"format:toggle-list:ol",
         "<ol><li>a</li><li>b</li><li>c</li></ol>"},
        {"<ul><li>x</li></ul><p id=a>a</p><p id=c>c</p>", u"a", u"c", u"format:toggle-list:ul",
         "<ul><li>x</li><li>a</li><li>c</li></ul>"},
        {"<p id=a>a</p><p id=c>c</p><ul><li>x</li></ul>", u"a", u"c", u"format:toggle-list:ul",
         "<ul><li>a</li><li>c</li><li>x</li></ul>"},
        {"<p id=a>a</p><p>b</p><p>c</p><p id=c>d</p>", u"a", u"c", u"format:toggle-list:dl",
         "<dl><dt>a</dt><dd>b</dd><dt>c</dt><dd>d</dd></dl>"},
        {"<p>x</p><ul><li id=a>a</li><li id=c>c</li></ul>", u"a", u"c", u"format:toggle-list:ol",
         "<p>x</p><ol><li>a</li><li>c</li></ol>"},
        // Blank text between the blocks goes along.
        {"<p id=a>a</p>\n<p>b</p> <!-- c --> <p id=c>c</p>", u"a", u"c", u"format:toggle-list:ol",
         "<ol><li>a</li>|<li>b</li>  <li>c</li></ol>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        open(c.content);
        const std::string before = content();
        select(c.from, 0, c.to, 1);
        EXPECT_EQ(check(c.name), 0);
        ASSERT_TRUE(command(c.name));
        EXPECT_EQ(content(), c.out);
        EXPECT_EQ(check(c.name), 1);
        EXPECT_EQ(ed->undo_stack.size(), 1);
        EXPECT_EQ(caption(), "apply list");
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(content(), before);
    }
    EXPECT_FALSE(command(u"format:toggle-list:UL"));
}

TEST_F(richtext_breaks, attributes_go_on_a_new_list_only) {
    html::attribute_bag atts;
    atts.set(html::ATTR_CLASS, tool::wchars(u"x"));
    open("<p id=a>a</p><p>b</p>");
    ed->select(*w, at(u"a", 1), bookmark());
    ASSERT_TRUE(ed->apply_list(*w, ed->anchor, ed->caret, html::tag::UL, atts));
    EXPECT_EQ(content(), "<ul.x><li>a</li></ul><p>b</p>");
    open("<ul><li>x</li></ul><p id=a>a</p>");
    ed->select(*w, at(u"a", 1), bookmark());
    ASSERT_TRUE(ed->apply_list(*w, ed->anchor, ed->caret, html::tag::UL, atts));
    EXPECT_EQ(content(), "<ul><li>x</li><li>a</li></ul>");
}

TEST_F(richtext_breaks, a_cell_selection_makes_one_list_in_the_first_cell) {
    open("<table><tr><td id=a>A</td><td id=b>B</td></tr></table>");
    select(u"a", 0, u"b", 1);
    ASSERT_EQ(ed->get_selection_type(*w), html::selection_ctx::SEL_CELLS);
    ASSERT_TRUE(command(u"format:toggle-list:ul"));
    EXPECT_EQ(content(), "<table><tbody><tr><td><ul><li>A</li><li>B</li></ul></td><td></td></tr></tbody></table>");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<table><tbody><tr><td>A</td><td>B</td></tr></tbody></table>");
}

TEST_F(richtext_breaks, items_leave_their_lists) {
    static const struct {
        const char* content;
        const char* out;
        const char16_t* name;
    } cases[] = {
        {"<ul><li>a</li><li id=t>b</li><li>c</li></ul>", "<ul><li>a</li></ul><p>b</p><ul><li>c</li></ul>",
         u"format:toggle-list:ul"},
        {"<ul><li id=t>a</li><li>b</li></ul>", "<p>a</p><ul><li>b</li></ul>", u"format:toggle-list:ul"},
        {"<ul><li id=t>a</li></ul>", "<p>a</p>", u"format:toggle-list:ul"},
        {"<dl><dt>a</dt><dd id=t>b</dd></dl>", "<dl><dt>a</dt></dl><p>b</p>", u"format:toggle-list:dl"},
        {"<dl><dd id=t>b</dd><dt>a</dt></dl>", "<p>b</p><dl><dt>a</dt></dl>", u"format:toggle-list:dl"},
        {"<dl><dt>a</dt><dd id=t>b</dd><dt>c</dt></dl>", "<dl><dt>a</dt></dl><p>b</p><dl><dt>c</dt></dl>",
         u"format:toggle-list:dl"},
        // Outdented: an item of the outer list carrying the items that followed.
        {"<ul><li>a<ul><li id=t>b</li><li>c</li></ul></li></ul>",
         "<ul><li> <text>a</text></li><li>b<ul><li>c</li></ul></li></ul>", u"format:toggle-list:ul"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        open(c.content);
        const std::string before = content();
        ed->select(*w, at(u"t", 1), bookmark());
        EXPECT_EQ(check(c.name), 1);
        ASSERT_TRUE(command(c.name));
        EXPECT_EQ(content(), c.out);
        EXPECT_EQ(caption(), "remove list");
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(content(), before);
    }
    // The whole list at once.
    open("<p>x</p><ul><li id=a>a</li><li>b<ul><li>c</li></ul></li><li id=c>d</li></ul>");
    select(u"a", 0, u"c", 1);
    ASSERT_TRUE(command(u"format:toggle-list:ul"));
    EXPECT_EQ(content(), "<p>x</p><p>a</p><div> <text>b</text><ul><li>c</li></ul></div><p>d</p>");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>x</p><ul><li>a</li><li> <text>b</text><ul><li>c</li></ul></li><li>d</li></ul>");

    // No item of the kind: nothing recorded.
    open("<ul><li id=t>a</li></ul>");
    ed->select(*w, at(u"t", 1), bookmark());
    bookmark s = ed->anchor, f = ed->caret;
    EXPECT_FALSE(ed->remove_list(*w, s, f, html::tag::OL, html::attribute_bag()));
    EXPECT_EQ(ed->undo_stack.size(), 0);
    EXPECT_EQ(content(), "<ul><li>a</li></ul>");
}

TEST_F(richtext_breaks, block_helpers) {
    namespace hb = html::behavior;
    open("<div id=d><ul><li id=l></li></ul></div><p id=p><span id=s>x</span></p>");
    element* root = ed->editing_root();
    EXPECT_EQ(hb::get_block_container(by_id(u"s"), root), root);
    EXPECT_EQ(hb::get_block_container(by_id(u"l"), root), by_id(u"l")->parent_element());
    EXPECT_EQ(hb::get_block_container(by_id(u"d"), root), by_id(u"d"));
    EXPECT_EQ(hb::get_block(by_id(u"s"), root), by_id(u"p"));

    tool::handle<element> purged(by_id(u"l"));
    tool::handle<hb::action> a(new hb::action(ed, tool::wchars(u"t")));
    hb::purge_empty_blocks(*w, ed, a, purged);
    EXPECT_EQ(purged.get(), root);
    EXPECT_EQ(content(), "<p><span>x</span></p>");
    a->undo(*w, ed);
    EXPECT_EQ(content(), "<div><ul><li></li></ul></div><p><span>x</span></p>");

    tool::array<tool::handle<element>> list;
    for (const char16_t* id : {u"l", u"d", u"p", u"s", u"p"}) list.push(by_id(id));
    hb::flatten_list(list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].get(), by_id(u"d"));
    EXPECT_EQ(list[2].get(), by_id(u"p"));

    // Runs: [text, SPAN, DIV, text] cut into [text, SPAN], [DIV], [text].
    tool::array<tool::handle<html::node>> nodes;
    nodes.push(new html::text(tool::wchars(u"a")));
    nodes.push(new element(html::tag::SPAN));
    nodes.push(new element(html::tag::DIV));
    nodes.push(new html::text(tool::wchars(u"b")));
    tool::slice<tool::handle<html::node>> rest = nodes.items();
    EXPECT_EQ(hb::get_block_nodes(rest).length, 0u);
    EXPECT_EQ(hb::get_inline_nodes(rest).length, 2u);
    EXPECT_EQ(hb::get_inline_nodes(rest).length, 0u);
    const auto blocks = hb::get_block_nodes(rest);
    ASSERT_EQ(blocks.length, 1u);
    EXPECT_EQ(blocks[0].get(), nodes[2].get());
    EXPECT_EQ(rest.length, 1u);
    EXPECT_EQ(rest[0].get(), nodes[3].get());
}

TEST_F(richtext_breaks, enter_restyles_the_paragraphs_it_touches_not_the_document) {
    // Enter in the middle of 200 paragraphs restyles the one split and the
    // new one. With a rule that matches by place the paragraphs it looked at
    // are restyled too: every later one moves one place down.
    static const struct {
        const char* rule;
        int near, later;
    } cases[] = {
        {"", 2, 0},
        {"#e > p:nth-child(2n) { color: red }", 103, 99},
    };
    std::string content;
    for (int i = 0; i < 200; ++i) content += "<p id=p" + std::to_string(i) + ">para" + std::to_string(i) + "</p>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        close();
        load(std::string("<style>#e { font: 16px 'DejaVu Sans' } p { margin: 0 } ") + c.rule + "</style><div id=e>" +
                 content + "</div>",
             400, 300);
        attach(new richtext_ctl());
        w->set_focus(e, 0, false);
        // The first edit marks the content modified, which restyles it all once.
        ed->select(*w, at(u"p0", 4), bookmark());
        ASSERT_TRUE(w->on_key(0, html::KEY_ENTER, 0, 0));
        ed->select(*w, at(u"p100", 2), bookmark());
        w->commit_update(false);
        posted(); // the idle pass resolves the styles that edit dropped
        // clear_style takes the bit away from each element it clears.
        for (const tool::handle<html::node>& n : e->children)
            if (n->is_element()) static_cast<element*>(n.get())->flags |= element::STYLE_CLEARED_AUX;
        ASSERT_TRUE(w->on_key(0, html::KEY_ENTER, 0, 0));
        w->commit_update(false);
        element* split = by_id(u"p100");
        EXPECT_EQ(utf8(split->get_node_text().chars()), "pa");
        EXPECT_EQ(utf8(split->next_sibling_element()->get_node_text().chars()), "ra100");
        int near = 0, later = 0;
        for (const tool::handle<html::node>& n : e->children)
            if (n->is_element() && !(static_cast<element*>(n.get())->flags & element::STYLE_CLEARED_AUX))
                ++(n->node_index() > split->node_index() + 1 ? later : near);
        EXPECT_LE(near, c.near);
        EXPECT_EQ(later, c.later);
        // The moved paragraphs match the rule by their new places.
        element* a = by_id(u"p101");
        element* b = by_id(u"p102");
        EXPECT_EQ(a->get_style(*w)->color == b->get_style(*w)->color, !*c.rule);
    }
}

// Edits lay out what they change and move the rest: after each, every box
// of the editor stands where a fresh page of the same content puts it.
TEST_F(richtext_breaks, edited_blocks_lay_out_as_a_fresh_page_does) {
    using box = std::array<int, 5>;
    // As a window shows them: after the update, the idle pass and a paint.
    auto boxes = [&] {
        w->commit_update(false);
        posted();
        snapshot();
        std::vector<box> out;
        // In the order of the laid-out list, as painting and the caret walk it.
        for (element* c = html::block::ui_child(*e, 0); c && out.size() < 100; c = c->next_ui_element()) {
            const html::recti r = c->border_box(*w, element::TO_PARENT);
            out.push_back({int(c->tag_id()), r.s.x, r.s.y, r.width(), r.height()});
        }
        const html::recti r = e->border_box(*w, element::TO_PARENT);
        out.push_back({0, r.s.x, r.s.y, r.width(), r.height()});
        // The extent of its content, as scrolling reads it, and how far it may grow.
        out.push_back({1, e->layout->extent_width, e->layout->extent_height, e->layout->max_content_height, 0});
        return out;
    };
    auto page = [&](const std::string& rules, const std::string& content) {
        close();
        load("<style>#e { font: 16px 'DejaVu Sans' } p { margin: 0 } " + rules + "</style><div id=e>" + content +
                 "</div>",
             400, 300);
        attach(new richtext_ctl());
        w->set_focus(e, 0, false);
    };
    auto key = [&](int code) { ASSERT_TRUE(w->on_key(0, code, 0, 0)); };
    auto type = [&](const std::string& text) {
        for (char c : text) ASSERT_TRUE(w->on_key(html::KEY_CHAR, c, 0, 0));
    };
    auto paras = [](const char* between) {
        std::string out;
        for (int i = 0; i < 40; ++i) out += "<p id=p" + std::to_string(i) + ">para " + std::to_string(i) + "</p>" + between;
        return out;
    };
    const std::string long_line(120, 'w');
    static const struct {
        const char* rules;
        const char* extra; // markup before the paragraphs
        const char* what;
        const char* between = ""; // markup between the paragraphs
    } cases[] = {
        {"", "", "enter"},
        {"p { margin: 6px 0 14px } #p20 { margin-top: 30px }", "", "enter"},
        {"#e > p:nth-child(3n) { margin-bottom: 9px; padding-top: 3px }", "", "enter"},
        {"", "<div style='float: left; width: 60px; height: 200px'></div>", "enter"},
        {"#p30 { clear: both }", "<div style='float: right; width: 60px; height: 40px'></div>", "enter"},
        {"#e { height: 2000px } #p25 { height: 2% }", "", "enter"},
        {"p { margin: 4px 0 }", "", "wrap"},
        {"p { margin: 4px 0 }", "", "unwrap"}, // the widest paragraph narrows again
        {"p { margin: 5px 0 8px }", "", "join"},
        {"#e > p:nth-child(2n) { margin-top: 7px }", "", "undo"},
        // White space, comments and hidden elements between the paragraphs.
        {"p { margin: 3px 0 9px }", "", "enter", "\n  "},
        {"p { margin: 3px 0 9px }", "", "enters", "\n  "},
        {"", "", "enters"},
        {"", "", "join", "<!-- c --> <b hidden>x</b>"},
        {"", "", "undo", "\n"},
        // Margins that collapse through empty boxes, a relative one.
        {"p { margin: 8px 0 } #p22, #p24 { height: 0; margin: 12px 0 } #p21 { position: relative; top: 5px }", "",
         "enter"},
        // An inline box among the blocks: its run is set up anew.
        {"", "<span style='display: inline-block; width: 20px'>i</span>", "enter"},
        // The editor as wide as its widest paragraph: the new paragraph of a
        // split grows past every other one.
        {"#e { display: inline-block }", "", "widen"},
        {"#e { display: inline-block }", "", "wrap"},
        // A paragraph above the edit wider than the editor.
        {"#p5 { min-width: 150% }", "", "enter"},
        {"#p5 { min-width: 150% }", "", "join"},
        {"#p5 { max-height: 90px }", "", "join"},
        // A paragraph removed alone, as a script removes it: the ones after
        // close the gap.
        {"p { margin: 3px 0 5px; padding: 1px }", "", "remove"},
        {"p { margin: 3px 0 5px }", "", "remove", "\n"},
        // A paragraph as wide as its text.
        {"#p20 { width: max-content }", "", "wrap"},
        // Above it, children placed otherwise than in the flow.
        {"#p5 { position: absolute; right: 0 } #p6 { position: relative; z-index: 1; top: 3px }", "", "join"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rules) + " " + c.extra + " " + c.what + " [" + c.between + "]");
        page(c.rules, c.extra + paras(c.between));
        const std::vector<box> first = boxes();
        const std::string what = c.what;
        ed->select(*w, at(u"p20", 2), bookmark());
        if (what == "wrap" || what == "unwrap") {
            type(long_line); // the paragraph grows by lines
            if (what == "unwrap") {
                boxes();
                while (ed->undo(*w)) {
                }
            }
        } else if (what == "join") {
            ed->select(*w, at(u"p20", 0), bookmark());
            key(html::KEY_BACKSPACE);
            key(html::KEY_BACKSPACE);
        } else if (what == "remove") {
            ASSERT_TRUE(by_id(u"p21")->remove(true, w.get()));
        } else if (what == "widen") {
            key(html::KEY_ENTER);
            type(long_line);
        } else {
            key(html::KEY_ENTER);
            key(html::KEY_ENTER);
            if (what != "enters") type("x");
        }
        if (what == "undo") {
            for (int i = 0; i < 3 && ed->undo(*w);) ++i;
            EXPECT_EQ(boxes(), first);
        }
        const std::vector<box> edited = boxes();
        tool::value v;
        ASSERT_TRUE(ed->get_value(*w, e, v));
        page(c.rules, utf8(v.get(u"").chars()));
        EXPECT_EQ(edited, boxes());
    }
}

// Seeded runs of keys (letters, spaces, Enter, Backspace, Delete, arrows,
// Shift with them, undo) in an editor of 60 paragraphs: after each few keys
// the editor's boxes stand where a fresh page of its value puts them.
TEST_F(richtext_breaks, keys_lay_out_as_a_fresh_page_does) {
    using box = std::array<int, 5>;
    auto boxes = [&] {
        w->commit_update(false);
        posted();
        snapshot();
        std::vector<box> out;
        for (element* c = html::block::ui_child(*e, 0); c; c = c->next_ui_element()) {
            const html::recti r = c->border_box(*w, element::TO_PARENT);
            out.push_back({int(c->tag_id()), r.s.x, r.s.y, r.width(), r.height()});
        }
        const html::recti r = e->border_box(*w, element::TO_PARENT);
        out.push_back({0, r.s.x, r.s.y, r.width(), r.height()});
        out.push_back({1, e->layout->extent_width, e->layout->extent_height, 0, 0});
        return out;
    };
    auto page = [&](const std::string& content) {
        close();
        load("<style>#e { font: 16px 'DejaVu Sans' } p { margin: 2px 0 6px; padding-top: 1px } "
             "p:nth-child(5n) { margin-top: 9px }</style><div id=e>" +
                 content + "</div>",
             400, 300);
        attach(new richtext_ctl());
        w->set_focus(e, 0, false);
    };
    // One window for the fresh pages, released at the end: the fixture makes
    // its window before the application object, so a second window released
    // meanwhile can be the application's last holder and take the stock
    // style sheet with it.
    tool::handle<paint_test::pixel_window> fresh = new paint_test::pixel_window();
    fresh->on_size({400, 300});
    static const int keys[] = {html::KEY_ENTER, html::KEY_BACKSPACE, html::KEY_DELETE, html::KEY_LEFT,
                               html::KEY_RIGHT, html::KEY_UP_ARROW, html::KEY_DOWN_ARROW, html::KEY_END};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        std::string content;
        for (int i = 0; i < 60; ++i) {
            content += "<p id=p" + std::to_string(i) + ">";
            for (int k = 0, n = 1 + pick(12); k < n; ++k) content += "word" + std::to_string(pick(100)) + " ";
            content += "</p>";
        }
        page(content);
        const tool::handle<html::ctl> held(ed);
        ed->select(*w, at(u"p30", 0), bookmark());
        std::string done;
        for (int step = 0; step < 30; ++step) {
            for (int k = 0, n = 1 + pick(4); k < n; ++k) {
                const int r = pick(20);
                if (r < 8) {
                    const char ch = r < 2 ? ' ' : char('a' + pick(26));
                    ASSERT_TRUE(w->on_key(html::KEY_CHAR, ch, 0, 0));
                    done += ch;
                } else if (r < 18) {
                    const int key = keys[pick(int(std::size(keys)))];
                    const unsigned alts = pick(5) == 0 ? html::ALT_SHIFT : 0;
                    w->on_key(0, key, alts, 0);
                    done += "<" + std::to_string(key) + (alts ? "s>" : ">");
                } else {
                    ed->undo(*w);
                    done += "<undo>";
                }
                ASSERT_TRUE(e->behavior.get()) << "seed " << seed << " step " << step << ": " << done;
                // Some keys reach the window at once, some after a paint.
                if (pick(3) == 0) boxes();
            }
            const std::vector<box> edited = boxes();
            tool::value v;
            ASSERT_TRUE(ed->get_value(*w, e, v));
            const std::string value = utf8(v.get(u"").chars());
            // A fresh page of the value, in the second window.
            fresh->load_markup("<html><body style='margin:0'><style>#e { font: 16px 'DejaVu Sans' } "
                               "p { margin: 2px 0 6px; padding-top: 1px } p:nth-child(5n) { margin-top: 9px }"
                               "</style><div id=e>" +
                               value + "</div></body></html>");
            fresh->commit_update(false);
            element* fe = fresh->doc()->find_by_id(tool::wchars(u"e"), true, false);
            // With an editor on it, as the first page has: the editor puts a
            // blank text before a leading block.
            richtext_ctl* fresh_ed = new richtext_ctl();
            ASSERT_TRUE(fe->attach_behavior(*fresh, fresh_ed));
            fresh->commit_update(false);
            fresh->snapshot();
            std::vector<box> expected;
            for (element* c = html::block::ui_child(*fe, 0); c; c = c->next_ui_element()) {
                const html::recti r = c->border_box(*fresh, element::TO_PARENT);
                expected.push_back({int(c->tag_id()), r.s.x, r.s.y, r.width(), r.height()});
            }
            const html::recti r = fe->border_box(*fresh, element::TO_PARENT);
            expected.push_back({0, r.s.x, r.s.y, r.width(), r.height()});
            expected.push_back({1, fe->layout->extent_width, fe->layout->extent_height, 0, 0});
            fe->detach_behavior(*fresh, fresh_ed);
            ASSERT_EQ(edited, expected) << "seed " << seed << " step " << step << ": " << done;
            done += " | ";
        }
    }
    fresh->stop();
}

// Enter, a letter and a letter that adds a line move the later paragraphs,
// none placed in the width again, and pass over the earlier ones; the
// editor's list of laid-out children is patched or kept, not set up again:
// the cost follows the paragraph, not the document.
TEST_F(richtext_breaks, edits_place_only_the_paragraphs_they_change) {
    std::string paras;
    for (int i = 0; i < 300; ++i) paras += "<p id=p" + std::to_string(i) + ">para " + std::to_string(i) + "</p>";
    // A paragraph placed in the width again gets its x back.
    const int shifted = 1000;
    auto mark = [&] {
        for (element* c = e->first_element(); c; c = e->next_child(c)) c->set_x_pos(c->layout->x + shifted);
    };
    auto placed = [&] {
        int n = 0;
        for (element* c = e->first_element(); c; c = e->next_child(c))
            if (c->layout->x < shifted) ++n;
        return n;
    };
    auto y_of = [&](const char16_t* id) { return by_id(id)->border_box(*w, element::TO_PARENT).s.y; };
    // A list set up again until the next layout notes the one it replaced.
    auto list_kept = [&] { return html::block::data_of(*e)->placed.is_empty(); };
    // As a window runs an edit: the update, the idle pass and a paint. The
    // paragraphs above the edit are not visited: a y put off by one there
    // stays so.
    auto edit = [&](int cmd, int key) {
        mark();
        html::layout_data& top = *by_id(u"p0")->layout;
        const int y0 = ++top.y;
        ASSERT_TRUE(w->on_key(cmd, key, 0, 0));
        w->commit_update(false);
        EXPECT_TRUE(list_kept());
        posted();
        snapshot();
        EXPECT_EQ(by_id(u"p0")->layout->y, y0);
        by_id(u"p0")->layout->y = y0 - 1;
    };
    for (const std::string what : {"enter", "letter", "line"}) {
        SCOPED_TRACE(what);
        open(paras);
        w->set_focus(e, 0, false);
        ed->select(*w, at(u"p150", 2), bookmark());
        ASSERT_TRUE(w->on_key(0, html::KEY_ENTER, 0, 0)); // the first edit restyles all once
        w->commit_update(false);
        posted();
        snapshot();
        const int before = y_of(u"p200");
        if (what == "enter") {
            edit(0, html::KEY_ENTER);
            EXPECT_LE(placed(), 2);
            EXPECT_GT(y_of(u"p200"), before);
        } else if (what == "letter") {
            edit(html::KEY_CHAR, 'w');
            EXPECT_LE(placed(), 1);
            EXPECT_EQ(y_of(u"p200"), before);
        } else {
            // Words until the paragraph of the caret (the second half of
            // p150) takes a second line.
            element* para = by_id(u"p151")->prev_sibling_element();
            auto height = [&] { return para->border_box(*w, element::TO_PARENT).height(); };
            const int h = height();
            for (int i = 0; i < 500 && height() == h; ++i) edit(html::KEY_CHAR, i % 3 == 2 ? ' ' : 'w');
            ASSERT_GT(height(), h);
            EXPECT_EQ(placed(), 1);
            EXPECT_GT(y_of(u"p200"), before);
        }
    }
}

// The figures of the notes: run with --gtest_also_run_disabled_tests.
TEST_F(richtext_breaks, DISABLED_figures) {
    std::string content;
    const std::string words = "The quick brown fox jumps over the lazy dog while the editor keeps its undo history. ";
    for (int i = 0; i < 10000; ++i) content += "<p id=p" + std::to_string(i) + ">" + words + "</p>";
    open(content);
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point t0) { return std::chrono::duration<double, std::milli>(clock::now() - t0).count(); };
    const int n = getenv("FIGURE_ENTERS") ? atoi(getenv("FIGURE_ENTERS")) : 50;
    ed->select(*w, at(u"p5000", 40), bookmark());
    auto t0 = clock::now();
    for (int i = 0; i < n; ++i) ASSERT_TRUE(command(u"edit:insert-break"));
    std::printf("Enter in the middle: %.0f us\n", ms(t0) * 1000 / n);
    if (getenv("FIGURE_ENTERS_ONLY")) return;
    open(content);
    ed->select(*w, at(u"p9999", 1), at(u"p0", 0));
    t0 = clock::now();
    ASSERT_TRUE(command(u"format:toggle-list:ul"));
    std::printf("apply a list over 10,000 paragraphs: %.0f ms\n", ms(t0));
    t0 = clock::now();
    ASSERT_TRUE(command(u"format:toggle-list:ul"));
    std::printf("remove it: %.0f ms\n", ms(t0));
    EXPECT_EQ(by_id(u"p5000")->tag_id(), html::tag::P);
}

} // namespace

} // namespace richtext_breaks_test
