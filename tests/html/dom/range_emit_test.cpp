/*
 * Checks what the HTML and plain-text emitters write for a range between two bookmarks, and for a
 * list of table cells. A test first calls load, which parses markup, puts the document on the
 * fixture's view and sets the stock styles that decide what is block, preformatted or hidden. It
 * then builds bookmarks from text nodes or element edges. The helpers emit the range into a fresh
 * stream and return it as a string, so exact output, markers and line ends included, can be
 * compared.
 */
#include <gtest/gtest.h>
#include "html/behaviors/ctl.h"
#include "html/dom/range_emit.h"
#include "html/view/ostreams.h"
#include "element_style_fixture.h"

using namespace html_test;
using html::bookmark;

namespace {

// What image elements' behavior answers as their control type.
class image_ctl : public html::ctl {
public:
    int get_type() const override { return 39; }
};

class range_view : public fake_view {
public:
    // Holds one reference of its own, so handles that come and go cannot bring the count to zero
    // and delete a view that is a member of the fixture.
    range_view() { add_ref(); }
};

struct range_emit : element_style {
    range_view rv;

    void load(const std::string& markup) {
        doc = parse(markup);
        doc->pview(&rv);
        html::application::set_stock_styles(
            tool::chars("p, div, pre, table, tr, td { display: block } b, span, img { display: inline }"
                        "pre { white-space: pre } .hidden { display: none }"),
            false);
    }
    // Looks at direct children only. The count n drops only on text nodes, because the test for
    // text comes first, so n = 1 means the second text however many elements lie between. Returns
    // null when there are too few texts.
    html::node* text_in(const char16_t* id, int n = 0) {
        element* e = by_id(id);
        for (const nh& c : e->children)
            if (c->is_text() && n-- == 0) return c;
        return nullptr;
    }
    std::string out(html::ostream_8& os) { return std::string(reinterpret_cast<const char*>(os.out.head()), os.out.size()); }
    std::string as_html(const bookmark& a, const bookmark& b, element* root) {
        html::ostream_8 os;
        os.escaping = true;
        html::emit_range_html(rv, os, a, b, root);
        return out(os);
    }
    std::string as_text(const bookmark& a, const bookmark& b) {
        html::ostream_8 os;
        html::emit_range_text(rv, os, a, b);
        return out(os);
    }
    // From the first character of the element's first text to the last of its last.
    std::string text_of(const char16_t* id) {
        html::node *first = nullptr, *last = nullptr;
        html::node_iterator it(by_id(id));
        tool::handle<html::node> n;
        // Ends at the first node outside the element, so text of later siblings stays out. The
        // element must contain at least one text, since both ends are used without a null check.
        while (it.next(n) && n->belongs_to(by_id(id), true)) {
            if (!n->is_text()) continue;
            if (!first) first = n;
            last = n;
        }
        return as_text(first->start_pos(), last->end_pos());
    }
};

} // namespace

TEST_F(range_emit, html_between_two_sibling_spans) {
    load("<p #p>aa<b #b1>xy</b><b #b2>zw</b>bb</p>");
    // With false the bookmark lies before the character at that index: the range starts before the
    // y of "xy" and stops before the w of "zw", leaving "y" and "z".
    bookmark from(text_in(u"b1"), 1, false), to(text_in(u"b2"), 1, false);
    EXPECT_EQ(as_html(from, to, doc),
              "<b id=\"b1\"><!--StartFragment-->y</b><b id=\"b2\">z<!--EndFragment--></b>");
    EXPECT_EQ(as_html(from, to, nullptr), "<b id=\"b1\">y</b><b id=\"b2\">z</b>");
}

TEST_F(range_emit, html_of_a_whole_paragraph) {
    load("<div><p #p>a<b>b</b>&amp;</p><p>next</p></div>");
    element* p = by_id(u"p");
    EXPECT_EQ(as_html(p->start_pos(), p->end_pos(), doc),
              "<!--StartFragment--><p id=\"p\">a<b>b</b>&amp;</p><!--EndFragment-->");
}

TEST_F(range_emit, html_inside_one_text) {
    load("<p #p>a&lt;bc</p>");
    // The parsed text has four characters, the entity counting as one. With true the end lies
    // after index 2, so indexes 1 and 2 are written, the less-than sign and b.
    bookmark from(text_in(u"p"), 1, false), to(text_in(u"p"), 2, true);
    EXPECT_EQ(as_html(from, to, doc), "<!--StartFragment-->&lt;b<!--EndFragment--></html>");
    // Without a root no markers and no dangling end tag.
    EXPECT_EQ(as_html(from, to, nullptr), "&lt;b");
}

TEST_F(range_emit, html_across_element_edges) {
    load("<div #d><p #p1>one</p><p #p2>two</p></div>");
    element* p1 = by_id(u"p1");
    element* p2 = by_id(u"p2");
    // From a paragraph's start to the other's end inside their div.
    EXPECT_EQ(as_html(p1->start_pos(), p2->end_pos(), doc),
              "<!--StartFragment--><p id=\"p1\">one</p><p id=\"p2\">two</p><!--EndFragment-->");
    // From the middle of the first text to the end of the second paragraph.
    EXPECT_EQ(as_html(bookmark(text_in(u"p1"), 1, false), p2->end_pos(), doc),
              "<p id=\"p1\"><!--StartFragment-->ne</p><p id=\"p2\">two</p><!--EndFragment-->");
}

TEST_F(range_emit, text_forms) {
    load("<div #two><p>one</p><p>two</p></div>"
         "<p #ws>a  \n  b</p>"
         "<pre #pre>a\nb</pre>"
         "<p #br>a<br>b</p>"
         "<p #img>a<img #pic alt=pic>b</p>"
         "<p #hid>a<span .hidden>x</span>b</p>");
    // With this control attached the image contributes its alt text, which is why the case below
    // expects "pic" between a and b.
    by_id(u"pic")->attach_behavior(rv, new image_ctl);
    static const struct {
        const char16_t* id;
        // Expected line ends are CR LF, whether they come from a block boundary, a br or a line
        // feed kept by pre. Nothing follows the last block, a run of white space shrinks to one
        // space, and hidden text is left out.
        const char* text;
    } cases[] = {
        {u"two", "one\r\ntwo"}, {u"ws", "a b"}, {u"pre", "a\r\nb"},
        {u"br", "a\r\nb"},      {u"img", "apicb"}, {u"hid", "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_of(c.id), c.text) << tool::string(tool::wchars(c.id)).c_str();
    // Invalid ends write nothing.
    EXPECT_EQ(as_text(bookmark(), by_id(u"ws")->end_pos()), "");
}

TEST_F(range_emit, cells_as_a_table_and_as_text) {
    load("<table #t><tr><td #c1>c1</td><td #c2>c2</td></tr><tr><td #c3>c3</td></tr></table>");
    tool::array<tool::handle<element>> cells;
    for (const char16_t* id : {u"c1", u"c2", u"c3"})
        cells.push(by_id(id));
    html::ostream_8 os;
    // Only the cells are passed, yet the rows around them are written too. The table tag comes out
    // without its id, while the cells keep theirs.
    html::emit_cell_range_html(rv, os, by_id(u"t"), cells.items());
    EXPECT_EQ(out(os), "<table><!--StartFragment--><tr><td id=\"c1\">c1</td><td id=\"c2\">c2</td></tr>"
                       "<tr><td id=\"c3\">c3</td></tr><!--EndFragment--></table>");
    html::ostream_8 text;
    // As text, every cell ends with its own CR LF, the last included, and a new row adds nothing
    // more.
    html::emit_cell_range_text(rv, text, by_id(u"t"), cells.items());
    EXPECT_EQ(out(text), "c1\r\nc2\r\nc3\r\n");
}
