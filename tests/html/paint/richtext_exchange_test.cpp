// The rich text editor's exchange with the outside on a page shaped with real
// fonts: cut and paste, HTML fragments and images inserted as one undoable
// step, drops of dragged content, spell-check marks and the context menu's
// corrections, media variables.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "editor_page.h"
#include "gool/bitmap.h"
#include "gool/name.h"
#include "html/behaviors/editing/action.h"
#include "html/behaviors/richtext.h"
#include "html/dom/document_commands.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text_marks.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "tool/spell_checker.h"

namespace richtext_exchange_test {

namespace {

using html::bookmark;
using html::element;
using html::behavior::richtext_ctl;
namespace cb = html::clipboard;
using paint_test::strings;
using paint_test::utf8;

std::string dump(html::node* n) { return paint_test::markup(n, {.classes = false}); }

tool::bytes bytes_of(const std::string& s) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

tool::handle<cb::html_item> html_item(const std::string& html) {
    tool::handle<cb::html_item> h(new cb::html_item());
    h->html.push(bytes_of(html));
    return h;
}

// A clipboard or drag data object of the given items.
tool::handle<cb::data> data_of(std::initializer_list<cb::item*> items) {
    tool::handle<cb::data> d(new cb::data());
    for (cb::item* it : items) d->add(it);
    return d;
}

std::string fragment(const std::string& inner) {
    return "<html><body><!--StartFragment-->" + inner + "<!--EndFragment--></body></html>";
}

// Answers the behavior events of one code as handled, noting what they carried.
struct taker : html::ctl {
    taker(int code, std::function<void(html::event_behavior&)> f) : code(code), f(std::move(f)) {
        subscription = html::HANDLE_BEHAVIOR_EVENT;
    }
    bool on(html::view&, element*, html::event_behavior& e) override {
        if (e.is_sinking() || e.event_code() != code) return false;
        f(e);
        return take;
    }
    int code;
    std::function<void(html::event_behavior&)> f;
    bool take = true;
};

// The editor with the bytes each insertion was handed.
struct recording_editor : richtext_ctl {
    bool do_insert_html(html::view& v, html::behavior::action* a, tool::bytes html, bookmark pos,
                        cb::html_item* item) override {
        handed.push_back(std::string(reinterpret_cast<const char*>(html.start), html.length));
        return richtext_ctl::do_insert_html(v, a, html, pos, item);
    }
    strings handed;
};

struct richtext_exchange : paint_test::editor_page<recording_editor> {
    void TearDown() override {
        close();
        cb::set(static_cast<cb::data*>(nullptr));
    }
    void open(const std::string& content, const std::string& atts = "") {
        close();
        shown.classes = false;
        load("<style>#e { font: 16px 'DejaVu Sans' } p, ul, table { margin: 0 }</style><div id=e" + atts + ">" +
                 content + "</div>",
             600, 300);
        w->dispatch_behavior_events = true;
        attach(new recording_editor());
    }
    int state(const char16_t* name) {
        const html::command_state s = html::query_command(*w, e, e, tool::wchars(name), tool::value());
        return s.handled ? s.value.get_int(-1) : -1;
    }
    bool command(const char16_t* name, const tool::value& param = tool::value()) {
        return html::exec_command(*w, e, e, tool::wchars(name), param);
    }
    // The middle of the character at the offset, in view coordinates.
    html::pointi point_at(const char16_t* id, int offset) {
        snapshot(); // laid out as painted
        const gool::recti r = bookmark(text_of(id), offset, false).get_caret_rect(*w);
        return html::pointi(r.s.x + 2, (r.s.y + r.e.y) / 2);
    }
    bool exchange(int code, cb::data* d, html::pointi p, bool own = false, uint32_t mode = 1) {
        html::event_exchange x(e, code);
        x.pos_in_view = p;
        x.exchange_data = d;
        x.drag = mode;
        if (own) x.src = e;
        const bool r = ed->on(*w, e, x);
        refused = (x.cmd & html::DECLINED) != 0;
        return r;
    }
    bool refused = false;
};

// --- cut and paste

TEST_F(richtext_exchange, paste_takes_the_html_and_paste_text_the_text) {
    open("<p id=t>abcd</p>");
    ed->select(*w, at(u"t", 2), bookmark());
    cb::set(data_of({new cb::text_item(tool::wchars(u"plain")), html_item(fragment("<b>bold</b>")).get()}));
    EXPECT_EQ(state(u"edit:paste"), 0);
    EXPECT_EQ(state(u"edit:paste-text"), 0);
    ASSERT_TRUE(command(u"edit:paste"));
    EXPECT_EQ(content(), "<p>ab<b>bold</b>cd</p>");
    EXPECT_EQ(caption(), "insert html");
    EXPECT_EQ(ed->undo_stack.size(), 1);
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcd</p>");
    ed->select(*w, at(u"t", 2), bookmark());
    ASSERT_TRUE(command(u"edit:paste-text"));
    EXPECT_EQ(content(), "<p>abplaincd</p>");
    EXPECT_EQ(where(ed->caret), "abplaincd:7");

    // A file list is no paste (a link on the system clipboard also carries
    // its caption as text, so only a link in drag data comes alone).
    tool::handle<cb::file_item> files(new cb::file_item());
    files->files.push(tool::ustring(u"/tmp/x.txt"));
    cb::set(data_of({files.get()}));
    EXPECT_FALSE(ed->can_paste(*w));
    EXPECT_EQ(state(u"edit:paste"), 2);
    EXPECT_EQ(state(u"edit:paste-text"), 2);
    EXPECT_FALSE(command(u"edit:paste"));
    tool::handle<cb::item> link(new cb::link_item(tool::wchars(u"http://127.0.0.1/"), tool::wchars(u"x")));
    for (cb::item* only : {static_cast<cb::item*>(files.get()), link.get()})
        EXPECT_FALSE(ed->paste(*w, data_of({only}), bookmark()));
    EXPECT_EQ(content(), "<p>abplaincd</p>");
    cb::set(data_of({new cb::text_item(tool::wchars(u"plain"))}));
    EXPECT_TRUE(ed->can_paste(*w));
    open("<p id=t>abcd</p>", " readonly");
    ed->select(*w, at(u"t", 2), bookmark());
    EXPECT_FALSE(ed->can_paste(*w));
    EXPECT_EQ(content(), "<p>abcd</p>");
}

TEST_F(richtext_exchange, cut_copies_then_deletes_as_one_step) {
    open("<p id=a>abcd</p><p id=b>efgh</p>");
    cb::set(data_of({new cb::text_item(tool::wchars(u"kept"))}));
    ed->select(*w, at(u"a", 2), bookmark());
    EXPECT_EQ(state(u"edit:cut"), 2);
    EXPECT_FALSE(ed->cut(*w)); // a caret: nothing to cut
    tool::ustring on_clipboard;
    cb::get(on_clipboard);
    EXPECT_EQ(utf8(on_clipboard.chars()), "kept");

    ed->select(*w, at(u"b", 2), at(u"a", 2));
    EXPECT_EQ(state(u"edit:cut"), 0);
    ASSERT_TRUE(command(u"edit:cut"));
    EXPECT_EQ(content(), "<p>abgh</p>");
    EXPECT_EQ(where(ed->caret), "abgh:2");
    EXPECT_TRUE(ed->is_collapsed());
    EXPECT_EQ(caption(), "delete range");
    cb::get(on_clipboard);
    EXPECT_NE(utf8(on_clipboard.chars()).find("cd"), std::string::npos);
    // What was cut pastes back as HTML: its two paragraphs split the one at the caret.
    ASSERT_TRUE(command(u"edit:paste"));
    EXPECT_EQ(content(), "<p>ab</p><p>cd</p><p>ef</p><p>gh</p>");
    EXPECT_EQ(caption(), "insert html");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abgh</p>");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcd</p><p>efgh</p>");
    EXPECT_EQ(ed->undo_position, 0);

    // A read-only editor copies but does not cut.
    open("<p id=a>abcd</p>", " readonly");
    ed->select(*w, at(u"a", 3), at(u"a", 1));
    EXPECT_FALSE(ed->cut(*w));
    EXPECT_EQ(content(), "<p>abcd</p>");
}

// --- HTML fragments

TEST_F(richtext_exchange, fragments_go_in_by_what_they_hold_and_where_the_caret_stands) {
    static const struct {
        const char* content;
        const char16_t* id;
        int offset; // -1: an empty text appended to the element, the caret in it
        std::string html;
        bool result;
        const char* out;
        const char* caret;
    } cases[] = {
        // Two paragraphs split the one they land in.
        {"<p id=t>abcd</p>", u"t", 2, fragment("<p>one</p><p>two</p>"), true,
         "<p>ab</p><p>one</p><p>two</p><p>cd</p>", "two:3"},
        // Markers inside one paragraph: inline nodes, no new paragraph.
        {"<p id=t>abcd</p>", u"t", 2,
         "<html><body><p>x<!--StartFragment--><b>bold</b> text<!--EndFragment-->y</p></body></html>", true,
         "<p>ab<b>bold</b> textcd</p>", " text:5"},
        // Blocks at an empty text replace its paragraph.
        {"<p>one</p><p id=t></p>", u"t", -1, fragment("<p>two</p><p>three</p>"), true,
         "<p>one</p><p>two</p><p>three</p>", "three:5"},
        // A list in an empty item: its items join the list.
        {"<ul><li>a</li><li id=t></li></ul>", u"t", -1, fragment("<ul><li>x</li><li>y</li></ul>"), true,
         "<ul><li>a</li><li>x</li><li>y</li></ul>", "y:1"},
        // Without markers, the body's content.
        {"<p id=t>abcd</p>", u"t", 4, "<html><body><i>it</i></body></html>", true, "<p>abcd<i>it</i></p>", "it:2"},
        // Markers with nothing between: nothing.
        {"<p id=t>abcd</p>", u"t", 2, fragment(""), false, "<p>abcd</p>", "none"},
        // A UTF-16 byte-order mark before UTF-8 bytes: still UTF-8.
        {"<p id=t>abcd</p>", u"t", 2, "\xFF\xFE" + fragment("<b>\xC3\xA9</b>"), true,
         "<p>ab<b>\xC3\xA9</b>cd</p>", "\xC3\xA9:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content + std::string(" + ") + c.html);
        open(c.content);
        bookmark pos;
        if (c.offset < 0) {
            tool::handle<html::text> empty(new html::text());
            by_id(c.id)->append(tool::handle<html::node>(empty.get()), w.get());
            w->commit_update(false);
            pos = bookmark(empty, 0, false);
        } else {
            pos = at(c.id, c.offset);
        }
        const std::string before = content();
        ed->select(*w, pos, bookmark());
        EXPECT_EQ(ed->insert_html(*w, bytes_of(c.html), bookmark(), nullptr), c.result);
        EXPECT_EQ(content(), c.out);
        if (!c.result) {
            EXPECT_EQ(ed->undo_stack.size(), 0);
            continue;
        }
        EXPECT_EQ(where(ed->caret), c.caret);
        EXPECT_EQ(ed->undo_stack.size(), 1);
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(content(), before);
    }
}

TEST_F(richtext_exchange, rows_go_before_or_after_the_row_at_whose_edge_the_caret_stands) {
    for (bool start : {true, false}) {
        SCOPED_TRACE(start ? "start" : "end");
        open("<table><tr id=r><td>a</td></tr></table>");
        element* row = by_id(u"r");
        const bookmark pos = start ? row->start_pos() : row->end_pos();
        ASSERT_TRUE(start ? pos.at_table_row_start() : pos.at_table_row_end());
        ASSERT_TRUE(ed->insert_html(*w, bytes_of(fragment("<table><tr><td>x</td></tr><tr><td>y</td></tr></table>")),
                                    pos, nullptr));
        const std::string rows = start ? "<tr><td>x</td></tr><tr><td>y</td></tr><tr><td>a</td></tr>"
                                       : "<tr><td>a</td></tr><tr><td>x</td></tr><tr><td>y</td></tr>";
        EXPECT_NE(content().find(rows), std::string::npos) << content();
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_NE(content().find("<tr><td>a</td></tr></t"), std::string::npos) << content();
    }
}

TEST_F(richtext_exchange, a_selection_is_replaced_and_a_later_position_follows_its_removal) {
    open("<p id=t>abcdefgh</p>");
    // No position: the selection goes.
    ed->select(*w, at(u"t", 4), at(u"t", 2));
    ASSERT_TRUE(ed->insert_html(*w, bytes_of(fragment("<i>X</i>")), bookmark(), nullptr));
    EXPECT_EQ(content(), "<p>ab<i>X</i>efgh</p>");
    ASSERT_TRUE(ed->undo(*w));
    // A position after the selection: removed, then inserted where that position went.
    ed->select(*w, at(u"t", 4), at(u"t", 2));
    ASSERT_TRUE(ed->insert_html(*w, bytes_of(fragment("<i>X</i>")), at(u"t", 6), nullptr));
    EXPECT_EQ(content(), "<p>abef<i>X</i>gh</p>");
    ASSERT_TRUE(ed->undo(*w));
    // Before it: the selection stays.
    ed->select(*w, at(u"t", 4), at(u"t", 2));
    ASSERT_TRUE(ed->insert_html(*w, bytes_of(fragment("<i>X</i>")), at(u"t", 1), nullptr));
    EXPECT_EQ(content(), "<p>a<i>X</i>bcdefgh</p>");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcdefgh</p>");
}

TEST_F(richtext_exchange, an_image_goes_in_as_one_img_of_a_data_url) {
    open("<p id=t>abcd</p>");
    ed->select(*w, at(u"t", 2), bookmark());
    tool::handle<gool::bitmap> img(new gool::bitmap(gool::geom::size_t<int>(4, 3), true));
    ASSERT_TRUE(ed->insert_image(*w, img.get(), bookmark()));
    ASSERT_EQ(ed->handed.size(), 1u);
    const std::string& b = ed->handed[0];
    const std::string head = "\xEF\xBB\xBF<html><body><!--StartFragment--><img src='data:";
    const std::string tail = "' /><!--EndFragment--></body></html>";
    EXPECT_EQ(b.substr(0, head.size()), head);
    ASSERT_GT(b.size(), tail.size());
    EXPECT_EQ(b.substr(b.size() - tail.size()), tail);
    EXPECT_EQ(content(), "<p>ab<img></img>cd</p>");
    EXPECT_EQ(caption(), "insert html");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcd</p>");

    // A "pasteimage" handler takes it over.
    int offered = 0;
    w->doc()->attach_behavior(*w, new taker(141, [&](html::event_behavior& ev) { offered += ev.get_data().get_resource() ? 1 : 0; }));
    EXPECT_TRUE(ed->paste(*w, data_of({new cb::image_item(img.get())}), bookmark()));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(content(), "<p>abcd</p>");
    EXPECT_EQ(ed->undo_stack.size(), 1);
}

TEST_F(richtext_exchange, a_pastehtml_handler_takes_over_or_hands_a_root_of_its_own) {
    open("<p id=t>abcd</p>");
    ed->select(*w, at(u"t", 2), bookmark());
    tool::handle<cb::html_item> item = html_item(fragment("<b>bold</b>"));
    item->url = "http://127.0.0.1/page";
    strings keys;
    auto* t = new taker(143, [&](html::event_behavior& ev) {
        keys.clear();
        ev.get_data().visit([&](const tool::value& k, const tool::value& val) {
            keys.push_back(utf8(k.get().chars()) + "=" + utf8(val.get().chars()));
            return true;
        });
    });
    w->doc()->attach_behavior(*w, t);
    EXPECT_TRUE(ed->paste(*w, data_of({item.get()}), bookmark()));
    EXPECT_EQ(keys, strings({"url=http://127.0.0.1/page"})); // empty title and generator left out
    EXPECT_EQ(content(), "<p>abcd</p>");

    // A replacement root in no document is inserted instead.
    t->take = false;
    tool::handle<element> own(new element(html::tag::DIV));
    own->append(tool::handle<html::node>(new html::text(tool::wchars(u"R"))), nullptr);
    t->f = [&](html::event_behavior& ev) { ev.set_source(own); };
    // (A fragment whose ends lie in different blocks takes the root's content.)
    const std::string split = "<html><body><!--StartFragment--><p>x</p><div><p>y<!--EndFragment--></p></div></body></html>";
    EXPECT_TRUE(ed->paste(*w, data_of({html_item(split).get()}), bookmark()));
    EXPECT_EQ(content(), "<p>abRcd</p>");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcd</p>");
    // One inside a document is refused: its nodes would leave it unrecorded.
    t->f = [&](html::event_behavior& ev) { ev.set_source(e); };
    EXPECT_FALSE(ed->paste(*w, data_of({html_item(split).get()}), bookmark()));
    EXPECT_EQ(content(), "<p>abcd</p>");
    t->f = [&](html::event_behavior& ev) { ev.set_source(nullptr); };
    EXPECT_FALSE(ed->paste(*w, data_of({item.get()}), bookmark()));
    EXPECT_EQ(content(), "<p>abcd</p>");
}

// --- content from outside

// The view's messages, one string each.
struct said : html::view_debug_output {
    void output(unsigned, unsigned, tool::wchars text) override { lines.push_back(utf8(text)); }
    strings lines;
};

struct richtext_outside : richtext_exchange {
    // The editor's value: its content as markup, attributes and comments included.
    std::string source() {
        tool::value v;
        EXPECT_TRUE(ed->get_value(*w, e, v));
        return utf8(v.get().chars());
    }
    // A drop through the view, as the desktop delivers one.
    bool drop_at(cb::data* d, html::pointi p) {
        unsigned long mode = 1;
        w->on_drag_enter(mode, d, p, nullptr);
        w->on_drag_over(mode, d, p, nullptr);
        return w->on_drop(mode, d, p, nullptr);
    }
    tool::handle<said> messages = new said();
};

TEST_F(richtext_outside, pasted_dropped_and_inserted_html_loses_what_would_run_or_load) {
    static const struct {
        const char* html;
        const char* out;   // the value after a script's markup went in after "ab"
        const char* inert; // after a paste or a drop (null: nothing was left to go in)
    } cases[] = {
        {"<p>a</p><script>RAN.push(1)</script><p>b</p>", "<p id=\"t\">ab</p><p>a</p><p>b</p><p>cd</p>",
         "<p id=\"t\">ab</p><p>a</p><p>b</p><p>cd</p>"},
        // A relative address of content that names no source has nothing to
        // resolve against but the local page: it goes.
        {"<img src='x.png' onerror='RAN.push(1)'>", "<p id=\"t\">ab<img src=\"x.png\"/>cd</p>",
         "<p id=\"t\">ab<img/>cd</p>"},
        {"<svg onload='RAN.push(1)'><script>1</script><circle r=5 /></svg>",
         "<p id=\"t\">ab<svg><circle r=\"5\"></circle></svg>cd</p>", nullptr},
        {"<a href=' JaVa\tScript:RAN.push(1)' title=t>link</a><a href='vbscript:x'>v</a>",
         "<p id=\"t\">ab<a title=\"t\">link</a><a>v</a>cd</p>", "<p id=\"t\">ab<a title=\"t\">link</a><a>v</a>cd</p>"},
        {"<div ONCLICK='RAN.push(1)'>click me</div>", "<p id=\"t\">ab</p><div>click me</div><p>cd</p>",
         "<p id=\"t\">ab</p><div>click me</div><p>cd</p>"},
        {"<style>p{behavior:url(x.js)}</style><i styleset='x.css#s'>s</i>", "<p id=\"t\">ab<i>s</i>cd</p>",
         "<p id=\"t\">ab<i>s</i>cd</p>"},
        {"<object data='javascript:1'><param name=a value=b>fallback</object><embed src='x.so'></embed>e",
         "<p id=\"t\">abecd</p>", "<p id=\"t\">abecd</p>"},
        {"<meta http-equiv='refresh' content='0;url=javascript:1'><link rel=stylesheet href=x.css><base "
         "href='http://127.0.0.1/'></base>m",
         "<p id=\"t\">abmcd</p>", "<p id=\"t\">abmcd</p>"},
        {"<iframe src='data:text/html,x'></iframe><frame src='x.htm'></frame><frameset cols='1,1'><frame></frame></frameset>f",
         "<p id=\"t\">abfcd</p>", "<p id=\"t\">abfcd</p>"},
        {"<include src='file:///etc/hostname'>fallback</include>i", "<p id=\"t\">abicd</p>", "<p id=\"t\">abicd</p>"},
        {"<reactor>x</reactor><component>y</component>z", "<p id=\"t\">abzcd</p>", "<p id=\"t\">abzcd</p>"},
        // Links to HTML or SVG data: pages go, data: images stay.
        {"<a href='Data:text/html,<script>RAN.push(1)</script>'>h</a><a href='data:image/svg+xml,<svg/>'>s</a>"
         "<img src='data:image/png;base64,AA=='>",
         "<p id=\"t\">ab<a>h</a><a>s</a><img src=\"data:image/png;base64,AA==\"/>cd</p>",
         "<p id=\"t\">ab<a>h</a><a>s</a><img src=\"data:image/png;base64,AA==\"/>cd</p>"},
        // Animations that would set a handler, a link or a style come out.
        {"<svg><set attributeName='onclick' to='RAN.push(1)'/><animate attributeName=' HREF' values='x'/>"
         "<animate attributeName='r' values='1;2'/></svg>",
         "<p id=\"t\">ab<svg><animate attributeName=\"r\" values=\"1;2\"></animate></svg>cd</p>", nullptr},
        // Controls, forms and elements of no list give way to their text.
        {"<form action='http://127.0.0.1:9/'><input value=v>text<x-tag behavior=frame>x</x-tag></form>",
         "<p id=\"t\">ab</p><form action=\"http://127.0.0.1:9/\"><input value=\"v\"/>text<x-tag behavior=\"frame\">x</x-tag></form><p>cd</p>",
         "<p id=\"t\">abtextxcd</p>"},
    };
    for (int how = 0; how < 3; ++how) {
        const char* const ways[] = {"paste", "drop", "insert-html"};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(ways[how]) + ": " + c.html);
            open("<p id=t>abcd</p>");
            ed->select(*w, at(u"t", 2), bookmark());
            // The system clipboard's own form: a start marker right after
            // <html> (the parse drops it) and an end marker.
            tool::handle<cb::data> d = data_of({html_item(std::string("<html><!--StartFragment-->") + c.html +
                                                          "<!--EndFragment--></html>")
                                                    .get()});
            const char* expected = how == 2 ? c.out : c.inert;
            bool went_in = false;
            if (how == 0) {
                cb::set(d);
                went_in = command(u"edit:paste");
            } else if (how == 1) {
                ASSERT_TRUE(drop_at(d, point_at(u"t", 2)));
                went_in = ed->undo_stack.size() > 0;
            } else {
                went_in = command(u"edit:insert-html", tool::value(tool::ustring(tool::chars(c.html))));
            }
            EXPECT_EQ(went_in, expected != nullptr);
            EXPECT_EQ(source(), expected ? expected : "<p id=\"t\">abcd</p>");
            if (expected) EXPECT_EQ(caption(), "insert html");
        }
    }

    // Style declarations that attach behaviours or name scripts go; the rest stays.
    open("<p id=t>abcd</p>");
    ed->select(*w, at(u"t", 2), bookmark());
    cb::set(data_of({html_item(fragment("<b style='color:red; background:url(javascript:alert(1)); behavior:frame;"
                                        "Prototype: X url(x.js); asp\\65 ct:f;/**/behavior:frame;be/* */havior:frame'>x</b>"))
                         .get()}));
    ASSERT_TRUE(command(u"edit:paste"));
    snapshot();
    element* b = e->find_by_tag(html::tag::symbol(tool::chars("b"), false), false, false);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->behavior);
    EXPECT_EQ(b->get_style(*w)->color.to_argb(), 0xFFFF0000u);
    // Nothing but active content: nothing to insert.
    cb::set(data_of({html_item(fragment("<script>1</script><iframe></iframe>")).get()}));
    EXPECT_FALSE(command(u"edit:paste"));
}

// What a page of the network put on the clipboard or dragged: every road it
// tried to bind code, a menu, a frame or an include in the local editor.
TEST_F(richtext_outside, html_from_a_page_binds_nothing_it_names) {
    const std::string P = "http://127.0.0.1:9";
    const std::string payload =
        "<div id=c1 style=\"color:red; context-menu: url(" + P + "/menu.htm)\">c1</div>"
        "<div id=c2 style=\"style-set: pill; style-set-base: x\">c2</div>"
        "<div id=c3 style=\"background:yellow; beh&#x61;vior: frame\">c3</div>"
        "<div id=c12 style=\"role: window-caption; accept-drop: selector(*)\">c12</div>"
        "<div id=c15 style=\"pro/**/totype: Evil url(" + P + "/evil.js)\">c15</div>"
        "<div id=c16 style=\"prototype&#x3a; Evil url(" + P + "/evil.js)\">c16</div>"
        "<div id=c17 style='color:red;\"behavior:frame\"'>c17</div>"
        "<div id=c18 style=\"x: (; behavior: frame; )\" src=\"" + P + "/framed.htm\">c18</div>"
        "<div id=c25 style=\"x: (; prototype: NEvil url(" + P + "/nevil.js); )\">c25</div>"
        "<div id=c19 style=\"-behavior: frame; _behavior: frame; behavior : frame\">c19</div>"
        "<span id=c20 behavior=frame src=\"" + P + "/evil.htm\" prototype=\"Evil url(" + P + "/evil.js)\">c20</span>"
        "<details id=c21 open><summary>c21</summary><include src=\"file:///etc/hostname\"></include></details>"
        "<popup id=c22>c22</popup><output id=c23>c23</output><select id=c24><option>one</option></select>"
        "<a id=c6 href=\"" + P + "/x.htm\" target=_top>c6</a>"
        "<menu class=context><li>m</li></menu><frame src=\"" + P + "/f.htm\"></frame>";
    for (int how = 0; how < 3; ++how) {
        // A script's drag with an image names the window's document as its source.
        SCOPED_TRACE(how == 0 ? "paste" : how == 1 ? "drop" : "drop from the window's document");
        open("<p id=t>abcd</p>");
        ed->select(*w, at(u"t", 2), bookmark());
        tool::handle<cb::html_item> item = html_item(fragment(payload));
        item->url = tool::string((P + "/w.htm").c_str());
        tool::handle<cb::data> d = data_of({item.get()});
        if (how == 0) {
            cb::set(d);
            ASSERT_TRUE(command(u"edit:paste"));
        } else if (how == 1) {
            ASSERT_TRUE(drop_at(d, point_at(u"t", 2)));
        } else {
            html::event_exchange x(e, 3);
            x.pos_in_view = point_at(u"t", 2);
            x.exchange_data = tool::handle<tool::resource>(d.get());
            x.drag = 1;
            x.src = w->doc();
            ASSERT_TRUE(ed->on(*w, e, x));
        }
        snapshot();
        const std::string got = source();
        for (const char* word : {"behavior", "prototype", "context-menu", "style-set", "role", "accept-drop", "src=",
                                 "include", "<frame", "<menu", "<popup", "<output", "<select", "target", "c22", "one"})
            EXPECT_EQ(got.find(word), std::string::npos) << word << " in " << got;
        EXPECT_NE(got.find("<a id=\"c6\" href=\"http://127.0.0.1:9/x.htm\">c6</a>"), std::string::npos) << got;
        // Laid out and styled: only the stock behaviours of a link and an
        // expander, and no menu.
        int checked = 0;
        for (html::node* n = e->first_element(); n; n = html::node_iterator::step_forward(n, e)) {
            if (!n->is_element()) continue;
            element* el = static_cast<element*>(n);
            const html::style* st = el->get_style(*w);
            EXPECT_TRUE(st->context_menu.is_empty() && st->context_menu_text.is_empty()) << el->node_def().c_str();
            const std::string tag = html::tag::symbol_name(el->tag_id()).c_str();
            const std::string stock = tag == "a" ? "hyperlink" : tag == "details" ? "details" : tag == "summary" ? "button" : "";
            for (tool::handle<html::ctl> c(el->behavior); c; c = c->next)
                EXPECT_EQ(std::string(c->behavior_name()), stock) << el->node_def().c_str();
            ++checked;
        }
        EXPECT_GE(checked, 14);
        element* c1 = e->find_by_id(tool::wchars(u"c1"), false, false);
        ASSERT_TRUE(c1);
        EXPECT_EQ(c1->get_style(*w)->color.to_argb(), 0xFFFF0000u) << "what is inert stays";
    }
    // The editor's own selection dragged within it is the document's own
    // content: only what runs goes.
    open("<p id=t>abcd</p>");
    ed->select(*w, at(u"t", 1), at(u"t", 0));
    tool::handle<cb::data> mine = data_of({html_item(fragment("<x-tag data-k=1 onclick='f()'>a</x-tag>")).get()});
    EXPECT_TRUE(exchange(3, mine, point_at(u"t", 3), true, 1));
    EXPECT_EQ(source(), "<p id=\"t\">abc</p><x-tag data-k=\"1\">a</x-tag><p>d</p>");
}

TEST_F(richtext_outside, markup_nested_past_the_limit_is_refused_at_once_and_said_once) {
    open("<p id=t>abcd</p>");
    w->console_output = tool::handle<html::view_debug_output>(messages.get());
    // Plain nesting and misnested inline chains that every paragraph cuts
    // off and the next tag reopens: a megabyte of either.
    std::string bold, chains;
    while (bold.size() < 1000000) bold += "<b>";
    while (chains.size() < 1000000) chains += "<i><b><u><span><p>";
    const struct {
        const std::string* html;
        const char* said;
    } cases[] = {
        {&bold, "HTML to insert nests deeper than the 512 levels limit: not inserted\n"},
        {&chains, "HTML to insert makes more than the 131072 elements limit: not inserted\n"},
    };
    for (const auto& c : cases) {
        ed->select(*w, at(u"t", 2), bookmark());
        cb::set(data_of({html_item(*c.html).get()}));
        messages->lines.clear();
        EXPECT_FALSE(command(u"edit:paste"));
        EXPECT_EQ(content(), "<p>abcd</p>");
        EXPECT_EQ(ed->undo_stack.size(), 0);
        EXPECT_EQ(messages->lines, strings({c.said}));
    }
    // Misnesting within the limits goes in, with no word per element, and
    // chains cut off by paragraphs come back no more often than there are tags.
    std::string paragraphs;
    for (int i = 0; i < 40; ++i) paragraphs += "<i><b><u><span><p>x";
    ed->select(*w, at(u"t", 2), bookmark());
    cb::set(data_of({html_item(paragraphs).get()}));
    messages->lines.clear();
    EXPECT_TRUE(command(u"edit:paste"));
    EXPECT_TRUE(messages->lines.empty()) << messages->lines[0];
    int elements = 0;
    for (html::node* n = e; n; n = html::node_iterator::step_forward(n, e)) elements += n->is_element() ? 1 : 0;
    EXPECT_LE(elements, 2 * 40 * 5 + 4);
    EXPECT_GE(elements, 40 * 5);

    // Past the size limit nothing is parsed.
    cb::set(data_of({html_item(std::string(size_t(16) << 20, 'x') + "y").get()}));
    const int steps = ed->undo_stack.size();
    EXPECT_FALSE(command(u"edit:paste"));
    EXPECT_EQ(ed->undo_stack.size(), steps);
    EXPECT_EQ(messages->lines.back(), "pasted HTML is larger than the 16 MB limit\n");
    w->console_output = tool::handle<html::view_debug_output>();
}

// --- drag and drop

TEST_F(richtext_exchange, drops_insert_html_and_the_own_selection_moves_in_one_step) {
    open("<p id=t>abcdefgh</p>");
    auto files = new cb::file_item();
    files->files.push(tool::ustring(u"/tmp/x"));
    EXPECT_TRUE(exchange(7, data_of({new cb::text_item(tool::wchars(u"t")), files}), html::pointi()));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(exchange(7, data_of({new cb::link_item(tool::wchars(u"http://127.0.0.1/"), tool::wchars(u"x"))}), html::pointi()));
    EXPECT_TRUE(refused);
    tool::handle<cb::data> both = data_of({new cb::text_item(tool::wchars(u"T")), html_item(fragment("<b>H</b>")).get()});
    EXPECT_TRUE(exchange(7, both, html::pointi()));
    EXPECT_FALSE(refused);
    // (The desktop's drags always carry a file list, empty but for dragged files.)
    EXPECT_TRUE(exchange(7, data_of({new cb::text_item(tool::wchars(u"t")), new cb::file_item()}), html::pointi()));
    EXPECT_FALSE(refused);

    // The drop caret follows the pointer and goes on "dragleave".
    EXPECT_TRUE(exchange(2, both, point_at(u"t", 1)));
    EXPECT_TRUE(ed->target.valid());
    EXPECT_TRUE(exchange(1, both, html::pointi()));
    EXPECT_FALSE(ed->target.valid());

    // From elsewhere, through the view: the HTML goes in and the editor takes the focus.
    ed->select(*w, at(u"t", 6), at(u"t", 4));
    unsigned long mode = 1;
    const html::pointi p = point_at(u"t", 1);
    w->on_drag_enter(mode, both, p, nullptr);
    w->on_drag_over(mode, both, p, nullptr);
    EXPECT_TRUE(ed->target.valid());
    EXPECT_TRUE(w->on_drop(mode, both, p, nullptr));
    EXPECT_EQ(content(), "<p>a<b>H</b>bcdefgh</p>");
    EXPECT_TRUE(e->state & element::STATE_FOCUS);
    EXPECT_FALSE(ed->target.valid());
    ASSERT_TRUE(ed->undo(*w));

    tool::handle<cb::data> cd = data_of({new cb::text_item(tool::wchars(u"cd")), html_item(fragment("cd")).get()});
    // Onto itself: nothing.
    ed->select(*w, at(u"t", 4), at(u"t", 2));
    EXPECT_FALSE(exchange(2, cd, point_at(u"t", 3), true, 2));
    EXPECT_FALSE(exchange(3, cd, point_at(u"t", 3), true, 2));
    EXPECT_EQ(content(), "<p>abcdefgh</p>");
    // After itself: moved, one step.
    const int steps = ed->undo_position;
    EXPECT_TRUE(exchange(3, cd, point_at(u"t", 6), true, 2));
    EXPECT_EQ(content(), "<p>abefcdgh</p>");
    EXPECT_EQ(ed->undo_position, steps + 1);
    EXPECT_EQ(caption(), "insert html");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcdefgh</p>");
    // Before itself: moved too, one step.
    ed->select(*w, at(u"t", 4), at(u"t", 2));
    EXPECT_TRUE(exchange(3, cd, point_at(u"t", 1), true, 2));
    EXPECT_EQ(content(), "<p>acdbefgh</p>");
    EXPECT_EQ(ed->undo_position, steps + 1);
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcdefgh</p>");
    // A copy of it (Ctrl held): the old content kept.
    ed->select(*w, at(u"t", 4), at(u"t", 2));
    EXPECT_TRUE(exchange(3, cd, point_at(u"t", 1), true, 1));
    EXPECT_EQ(content(), "<p>acdbcdefgh</p>");

    open("<p id=t>abcd</p>", " readonly");
    for (int code : {0, 1, 2, 3, 7}) EXPECT_FALSE(exchange(code, both, point_at(u"t", 1))) << code;
    EXPECT_EQ(content(), "<p>abcd</p>");
}

// --- spelling and the context menu

struct richtext_spelling : richtext_exchange {
    // The misspelled words of the element's first text, as "start-end".
    strings misspelled(const char16_t* id) {
        strings out;
        html::node* n = text_of(id);
        const int len = int(n->chars().length);
        int start = -1;
        for (int i = 0; i <= len; ++i) {
            bool marked = false;
            if (i < len) {
                bookmark a(n, i, false), b(n, i, false);
                tool::ustring word;
                marked = html::get_marks_span(a, b, word, tool::chars("misspell"));
            }
            if (marked && start < 0) start = i;
            if (!marked && start >= 0) {
                out.push_back(std::to_string(start) + "-" + std::to_string(i));
                start = -1;
            }
        }
        return out;
    }
    element* menu() {
        load_menu_once();
        return m.get();
    }
    void load_menu_once() {
        if (m) return;
        m = new element(html::tag::symbol(tool::chars("menu"), true));
        tool::handle<element> li(new element(html::tag::LI));
        li->set_attr(html::ATTR_CLASS, tool::wchars(u"table-operations"), nullptr);
        li->append(tool::handle<html::node>(new html::text(tool::wchars(u"Table operations"))), nullptr);
        m->append(tool::handle<html::node>(li.get()), nullptr);
        e->parent_element()->append(tool::handle<html::node>(m.get()), w.get());
    }
    html::event_behavior setup(tool::value data = tool::value::make_map()) {
        html::event_behavior ev(menu(), e, 15, 1);
        ev.set_data(data);
        w->send_behavior_event(ev);
        return ev;
    }
    void settle() {
        for (int i = 0; i < 8 && w->run_idle();) ++i;
    }
    tool::handle<element> m;
};

TEST_F(richtext_spelling, words_are_marked_a_while_after_the_last_input) {
    w->input_lang = u"en-US";
    w->deliver_element_timers = true;
    open("<p id=t>good wrold</p>");
    w->advance(400);
    EXPECT_EQ(misspelled(u"t"), strings({"5-10"}));
    ed->select(*w, at(u"t", 10), bookmark());
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u" xqzt"), bookmark()));
    settle();
    w->advance(300);
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u" "), bookmark()));
    settle();
    w->advance(300);
    EXPECT_EQ(misspelled(u"t"), strings({"5-10"})); // the last input restarted the wait
    w->advance(100);
    EXPECT_EQ(misspelled(u"t"), strings({"5-10", "11-15"}));

    for (const char* atts : {" spellcheck=off", " readonly"}) {
        SCOPED_TRACE(atts);
        open("<p id=t>good wrold</p>", atts);
        w->element_timers.clear();
        w->deliver_element_timers = false;
        EXPECT_FALSE(ed->can_spell_check(*w));
        EXPECT_TRUE(ed->rq_spell_check(*w));
        for (uint64_t id : w->element_timers) EXPECT_NE(id, richtext_ctl::SPELL_TIMER);
        w->deliver_element_timers = true;
        w->advance(1000);
        EXPECT_TRUE(misspelled(u"t").empty());
    }
}

TEST_F(richtext_spelling, the_menu_offers_the_guesses_in_order_and_one_replaces_the_word) {
    w->input_lang = u"en-US";
    w->deliver_element_timers = true;
    open("<p id=t>good wrold</p>");
    w->advance(400);
    ed->select(*w, at(u"t", 7), bookmark());
    setup();
    EXPECT_EQ(where(ed->anchor), "good wrold:5");
    EXPECT_EQ(where(ed->caret), "good wrold:10");
    ASSERT_TRUE(m->atts.exists(gool::name::symbol("has-misspells")));
    auto* box = static_cast<element*>(m->children[0].get());
    EXPECT_EQ(utf8(box->atts.get(html::ATTR_CLASS).chars()), "suggestions");
    const tool::array<tool::ustring> guesses = ed->spell_checker->guesses(tool::wchars(u"wrold"));
    ASSERT_GT(guesses.size(), 0);
    // The guesses, then a separator before the editing commands.
    ASSERT_EQ(box->children.size(), guesses.size() + 1);
    EXPECT_EQ(static_cast<element*>(box->children.last().get())->tag_id(), html::tag::HR);
    element* world = nullptr;
    for (int i = 0; i < guesses.size(); ++i) {
        auto* li = static_cast<element*>(box->children[i].get());
        EXPECT_EQ(utf8(li->atts.get(html::ATTR_CLASS).chars()), "replacement");
        EXPECT_EQ(dump(li), utf8(guesses[i].chars()));
        if (dump(li) == "world") world = li;
    }
    ASSERT_TRUE(world);
    // The clipboard plays no part in choosing one. The menu's click on the
    // item (its source the editor the menu was opened for) runs the item's
    // command at the editor.
    cb::set(static_cast<cb::data*>(nullptr));
    EXPECT_EQ(utf8(world->atts.get(gool::name::symbol("command")).chars()), "edit:replace-word");
    html::event_behavior click(e, world, 11, 0);
    EXPECT_TRUE(w->send_behavior_event(click));
    EXPECT_EQ(content(), "<p>good world</p>");
    EXPECT_EQ(caption(), "insert text");
    EXPECT_EQ(ed->undo_stack.size(), 1);
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>good wrold</p>");

    // A second menu on a correct word: no suggestions left over.
    ed->select(*w, at(u"t", 1), bookmark());
    setup();
    EXPECT_FALSE(m->atts.exists(gool::name::symbol("has-misspells")));
    EXPECT_EQ(static_cast<element*>(m->children[0].get())->children.size(), 0);
}

TEST_F(richtext_spelling, a_keyboard_menu_opens_at_the_caret_and_table_operations_need_a_cell) {
    open("<p id=t>abcd</p><table><tr><td id=c>x</td></tr></table>");
    ed->select(*w, at(u"t", 2), bookmark());
    w->commit_update(false);
    const html::event_behavior ev = setup();
    gool::recti r;
    ASSERT_TRUE(ed->get_caret_place(*w, e, r));
    r.offset(e->view_pos(*w));
    EXPECT_EQ(ev.get_data().get_item("x").get_int(-1), r.e.x);
    EXPECT_EQ(ev.get_data().get_item("y").get_int(-1), r.e.y);
    auto* tables = static_cast<element*>(m->children.last().get());
    EXPECT_TRUE(tables->state & element::STATE_DISABLED);
    tool::value given = tool::value::make_map();
    given.set_item("x", tool::value(3));
    EXPECT_EQ(setup(given).get_data().get_item("x").get_int(-1), 3); // a mouse-opened menu keeps its place

    ed->select(*w, at(u"c", 1), bookmark());
    setup();
    EXPECT_FALSE(tables->state & element::STATE_DISABLED);
    open("<table><tr><td id=c>x</td></tr></table>", " readonly");
    ed->select(*w, at(u"c", 1), bookmark());
    m = nullptr;
    setup();
    EXPECT_TRUE(static_cast<element*>(m->children.last().get())->state & element::STATE_DISABLED);
}

TEST_F(richtext_spelling, an_input_language_change_brings_its_dictionary) {
    w->input_lang = u"xx-XX"; // no dictionary of its own: the installed English one checks
    open("<p id=t>good wrold</p>");
    ed->spell_check(*w);
    EXPECT_TRUE(ed->spell_checker);
    EXPECT_EQ(misspelled(u"t"), strings({"5-10"}));
    w->input_lang = u"en-US";
    html::event_behavior change(e, e, 25, 0);
    ed->on(*w, e, change);
    EXPECT_TRUE(ed->spell_checker);
    EXPECT_EQ(misspelled(u"t"), strings({"5-10"}));
}

TEST_F(richtext_exchange, media_variables_are_set_or_reset_and_loaded_documents_read_them) {
    open("<p>x</p>");
    tool::value a = tool::value::make_map();
    a.set_item("one", tool::value(1));
    a.set_item("two", tool::value(2));
    ed->set_media_vars(*w, e, a, false, false);
    tool::value b = tool::value::make_map();
    b.set_item("two", tool::value(20));
    ed->set_media_vars(*w, e, b, false, false);
    EXPECT_EQ(ed->media_variables.size(), 2);
    EXPECT_EQ(ed->media_variables[tool::string("two")].get_int(0), 20);
    ed->set_media_vars(*w, e, b, true, false);
    EXPECT_EQ(ed->media_variables.size(), 1);
    ASSERT_TRUE(ed->load_html(*w, e, tool::string(), bytes_of("<html><body><p>y</p></body></html>"), tool::string()));
    html::document* d = ed->content_document();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->media_vars_provider, static_cast<html::media_vars_provider*>(ed));
}

// Pasting a megabyte of HTML and undoing it; one spell check of 100 KB. Printed.
TEST_F(richtext_spelling, DISABLED_paste_and_spell_check_figures) {
    using clock = std::chrono::steady_clock;
    auto ms_since = [](clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    };
    open("<p id=t>start</p>");
    std::string body;
    while (body.size() < 1000000) body += "<p>Some <b>pasted</b> text in a paragraph of its own wrold.</p>";
    ed->select(*w, at(u"t", 5), bookmark());
    auto t0 = clock::now();
    ASSERT_TRUE(ed->insert_html(*w, bytes_of(fragment(body)), bookmark(), nullptr));
    const double paste_ms = ms_since(t0);
    t0 = clock::now();
    ASSERT_TRUE(ed->undo(*w));
    const double undo_ms = ms_since(t0);
    EXPECT_EQ(content(), "<p>start</p>");

    w->input_lang = u"en-US";
    std::string text;
    while (text.size() < 100000) text += "<p>Some text to check for the wrold and its speling.</p>";
    open(text);
    t0 = clock::now();
    ed->spell_check(*w);
    const double spell_ms = ms_since(t0);
    std::printf("richtext: paste of 1 MB HTML %.0f ms, undo %.0f ms, spell check of 100 KB %.0f ms\n", paste_ms,
                undo_ms, spell_ms);
}

} // namespace

} // namespace richtext_exchange_test
