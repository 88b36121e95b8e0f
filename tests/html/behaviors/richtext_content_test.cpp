// The rich text editor's content in and out on a headless view: the
// canonical document shape, loading, values and text, the modified state,
// the "richtext" passport, and merging new markup change by change.
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/editing/transaction.h"
#include "html/behaviors/richtext.h"
#include "html/dom/document.h"
#include "html/dom/document_commands.h"
#include "html/dom/dom_builder.h"
#include "html/dom/markup_istream.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/ostreams.h"
#include "html/view/request.h"
#include "html/view/view_callback.h"
#include "richtext_fixture.h"
#include "sdk/eom_passport.h"
#include "tool/environment.h"
#include "tool/object_proxy.h"

namespace {

using html::bookmark;
using html::element;
using html::behavior::action;
using html::behavior::richtext_ctl;
using html_test::strings;

// The temporary tool::string lives until the returned std::string has been built from it.
std::string text_utf8(tool::wchars s) { return tool::string(s).c_str(); }
// The bytes are passed as they are, with no conversion, so markup reaches the parser in the
// encoding of the literal.
tool::bytes markup_bytes(const std::string& s) { return tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }
tool::value ustr(const char* s) { return tool::value(tool::ustring(tool::string(s))); }

// The content as markup.
std::string markup_of(const element* el) {
    // Only the content is emitted, not the element's own tag, so a whole document reads as
    // "<body>...</body>" without HTML around it. A null element gives an empty string.
    html::ostream_w os;
    if (el) el->emit_content(os, nullptr);
    return text_utf8(os.out.items());
}

// A script function: the body gets the call's one argument.
struct fake_function : tool::object_proxy {
    std::function<tool::value(const tool::value&)> body;
    tool::ustring class_name() override { return {}; }
    unsigned size() override { return 0; }
    tool::value get_by_index(unsigned) override { return {}; }
    bool set_by_index(unsigned, const tool::value&) override { return false; }
    tool::value get_by_key(const tool::value&) override { return {}; }
    bool set_by_key(const tool::value&, const tool::value&) override { return false; }
    tool::value get_user_data() override { return {}; }
    bool set_user_data(const tool::value&) override { return false; }
    bool equal(tool::object_proxy* o) override { return o == this; }
    tool::value invoke(const tool::value&, unsigned argc, const tool::value* argv) override {
        // A call without arguments still reaches the body, with an undefined value in place of the
        // first one.
        return body(argc ? argv[0] : tool::value());
    }
    bool visit(const visitor&) override { return true; }
    tool::value isolate() override { return {}; }
    // Nothing is released here; the test keeps the object alive through its own handle.
    void free_reference() override {}
};

// Turns a name into a number for the passport. The same name gives the same number throughout the
// process, which is what lets call and prop find members by name. Setting the lowest bit keeps the
// result from being zero.
UINT64 content_atom(const char* name) { return std::hash<std::string>()(name) | 1; }

// The editor is driven mostly through its passport, as a script would do it: call and prop look
// members up by atom and pass values as the plain C type. Events sent to the document gather in
// heard until posted takes them.
struct richtext_content : html_test::controls {
    element* e = nullptr;
    richtext_ctl* ed = nullptr;
    strings heard;
    eom_passport_t* p = nullptr;

    void open(const std::string& content = "", const std::string& atts = "") {
        // The paragraph beside the editor gives the tests something that a change to the content
        // must not reach.
        load("<div id=e" + atts + ">" + content + "</div><p id=out>outside</p>", "#e { height: 100px }");
        e = at(u"e");
        ed = new richtext_ctl();
        ASSERT_TRUE(e->attach_behavior(*w, ed));
        w->doc()->attach_behavior(*w, new html_test::edit_events(heard));
        // The passport asks the plugin API for the atoms of its names, so a table with just that
        // function is put in place while the passport is fetched. The table is a local, so the
        // former pointer has to be back before this function returns.
        const OSTREL_API* saved = html::view::plugin_api;
        OSTREL_API table{};
        table.OstrelAtomValue_api = &content_atom;
        html::view::plugin_api = &table;
        p = ed->asset_get_passport();
        html::view::plugin_api = saved;
        ASSERT_TRUE(p);
    }
    tool::value call(const char* name, std::vector<tool::value> args = {}) {
        tool::value out;
        for (UINT64 i = 0; i < p->method_count; ++i)
            if (p->methods[i].name == content_atom(name))
                p->methods[i].func(ed, UINT(args.size()), reinterpret_cast<VALUE*>(args.data()),
                                   reinterpret_cast<VALUE*>(&out));
        return out;
    }
    tool::value prop(const char* name) {
        tool::value out;
        for (UINT64 i = 0; i < p->property_count; ++i)
            if (p->properties[i].name == content_atom(name)) p->properties[i].getter(ed, reinterpret_cast<VALUE*>(&out));
        return out;
    }
    // A value that is no error reads as "-", which keeps it apart from an error with an empty
    // text.
    static std::string error_of(const tool::value& v) { return v.is_error() ? text_utf8(v.get().chars()) : "-"; }
    strings posted() {
        // Idle work is run until none is left, but for at most eight rounds, so work that keeps
        // renewing itself cannot hang a test.
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        strings out;
        // The swap also empties heard, so each call returns just what came since the one before.
        out.swap(heard);
        return out;
    }
    html::document* doc() { return ed->content_document(); }
    // Loads markup as the editor's content document.
    void load_content(const std::string& markup, const char* url = "file:///d/c.htm") {
        ed->load_html(*w, e, tool::string(url), markup_bytes(markup), tool::string());
        w->commit_update(false);
    }
    // The markup parsed into a content document as it stands, unchecked.
    void put(const std::string& markup) {
        // The document is built by hand instead of through load_html, which would leave the
        // content in canonical shape already. It gets its flag, its view and its place in the
        // editor before the parser fills it.
        e->clear(w.get());
        tool::handle<html::document> d = new html::document(tool::string("file:///d/c.htm"));
        d->flags |= element::ANONYMOUS;
        d->pview(w.get());
        e->append(d.get(), w.get());
        html::istream in(d->url, markup_bytes(markup));
        html::parse_html(w.get(), in, d, nullptr, nullptr);
    }
    static html::node* first_text(html::node* n) {
        // A text of a single space is passed over, because layout puts such a text before a first
        // block as a place for the caret.
        if (n->is_text()) return n->chars() == tool::wchars(u" ") ? nullptr : n;
        if (n->is_element())
            for (const auto& c : static_cast<element*>(n)->children)
                if (html::node* t = first_text(c)) return t;
        return nullptr;
    }
    // Types at the end of the first text of the editing root.
    bool type(const char16_t* chars) {
        return ed->exec_action(*w, tool::wchars(u"insert text"), [&](action* a) {
            html::node* n = first_text(ed->editing_root());
            if (!n) return false;
            // The position is given as the last character with true for the side behind it: in
            // "abc" that is index 2, behind the c.
            bookmark b(n, int(n->chars().length) - 1, true);
            // Typing runs inside exec_action, so it becomes an undoable step; answering false when
            // there is no text to type into lets the action fail.
            return html::behavior::insert_text_step::exec(*w, ed, a, b, tool::wchars(chars));
        });
    }
    struct range {
        bookmark start, end;
    };
    range selected() {
        range r;
        // The ends come back in document order, whichever of the two is the anchor.
        ed->normalized(r.start, r.end);
        return r;
    }
    // The texts of the element's TEXT children (layout may put a space text
    // before a first block).
    strings paragraphs() {
        strings out;
        // Only direct TEXT children count; a P or a DIV in the same place is left out.
        for (const auto& c : e->children)
            if (c->is_element() && static_cast<element*>(c.get())->tag_id() == unsigned(html::tag::TEXT))
                out.push_back(text_utf8(static_cast<element*>(c.get())->get_node_text().chars()));
        return out;
    }
    int undo_state() {
        const html::command_state s = html::query_command(*w, e, e, tool::wchars(u"edit:undo"), tool::value());
        return s.handled ? s.value.get_int(-1) : -1;
    }
    static int steps(action* a) {
        // The atomic changes of an action form a linked chain, so a count of 0 means that the
        // action changed nothing.
        int n = 0;
        for (html::behavior::atomic_action* s = a->chain.get(); s; s = s->next.get()) ++n;
        return n;
    }
};

// --- the canonical shape

TEST_F(richtext_content, the_canonical_check_restructures_what_is_out_of_place_and_undo_restores_it) {
    // Stray text from outside the body goes to its end, behind the paragraph. A STYLE between
    // paragraphs moves to a head made for it and takes the space after it along. A P directly
    // under HTML gets a body around it.
    static const struct {
        const char* markup;
        bool restructured;
        const char* after;
    } cases[] = {
        {"<html><body><p>a</p></body></html>", false, "<body><p>a</p></body>"},
        {"<html><!-- c --> <body><p>a</p></body></html>", false, "<body><p>a</p></body>"},
        {"<html>x<body><p>a</p></body></html>", true, "<body><p>a</p>x</body>"},
        {"<html><body><p>a</p><style>p{}</style> <p>b</p></body></html>", true,
         "<head><style>p{}</style> </head><body><p>a</p><p>b</p></body>"},
        {"<html><p>a</p></html>", true, "<body><p>a</p></body>"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        // Only put leaves the markup in its faulty shape; a normal load would have nothing left
        // for the check to do.
        put(c.markup);
        const std::string before = markup_of(doc());
        tool::handle<action> a = new html::behavior::range_action(ed, tool::wchars(u"merge"));
        EXPECT_EQ(ed->check_cannonic_document_structure(*w, e, a), c.restructured);
        // When the check answers false, the content has to read exactly as before, so before and
        // not the table is the measure.
        EXPECT_EQ(markup_of(doc()), c.restructured ? std::string(c.after) : before);
        a->undo(*w, ed);
        EXPECT_EQ(markup_of(doc()), before);

        // The same check again on the restored content, now with no action to record into. It must
        // come to the same answer and the same shape.
        EXPECT_EQ(ed->check_cannonic_document_structure(*w, e), c.restructured);
        EXPECT_EQ(markup_of(doc()), c.after);
    }
}

TEST_F(richtext_content, adjacent_texts_are_joined_and_the_undoable_check_creates_a_missing_body) {
    open();
    put("<html><p>a</p></html>");
    html::document* d = doc();
    // Two texts and no body: both meet in the body that is made.
    d->append(new html::text(tool::wchars(u"x")), w.get());
    // Appended one by one, x and y are two neighbouring text nodes, which the parser would not
    // have produced.
    d->append(new html::text(tool::wchars(u"y")), w.get());
    w->commit_update(false);
    tool::handle<action> a = new html::behavior::range_action(ed, tool::wchars(u"merge"));
    ASSERT_TRUE(ed->check_cannonic_document_structure(*w, e, a));
    EXPECT_EQ(markup_of(d), "<body><p>a</p>xy</body>");
    element* body = static_cast<element*>(d->children[0].get());
    // One P and one joined text. The markup alone would read "xy" for two texts as well, so the
    // children are counted.
    EXPECT_EQ(body->children.size(), 2);
    a->undo(*w, ed);
    EXPECT_EQ(markup_of(d), "<p>a</p>xy");
    // After undo there are the P and two separate texts again; here too the markup could not tell.
    EXPECT_EQ(d->children.size(), 3);
}

// --- values and text

TEST_F(richtext_content, set_text_makes_one_paragraph_per_line_and_values_leave_a_caret_place) {
    open("<p>old</p>");
    // The CR LF pair counts as one line end, so two paragraphs come out and not three.
    ASSERT_TRUE(ed->set_text(*w, *e, tool::wchars(u"a\r\nb")));
    EXPECT_EQ(paragraphs(), strings({"a", "b"}));
    tool::ustring text;
    ed->get_text(*w, *e, text);
    // Every child's text; the caret place layout puts before a first block adds none.
    EXPECT_EQ(text_utf8(text.chars()), "ab");

    // Empty text still makes one empty paragraph, because the caret needs somewhere to stand.
    ed->set_text(*w, *e, tool::wchars());
    EXPECT_EQ(paragraphs(), strings({""}));
    EXPECT_TRUE(ed->caret.valid());
    // The last child is taken, since a space text from layout may stand before the only paragraph.
    EXPECT_TRUE(ed->caret.node->belongs_to(e->children[e->children.size() - 1], true));

    ed->set_value(*w, e, tool::value(tool::ustring(u"")));
    EXPECT_EQ(paragraphs(), strings({""}));
    auto* only = static_cast<element*>(e->children[e->children.size() - 1].get());
    EXPECT_EQ(only->tag_id(), unsigned(html::tag::TEXT));
    // The flag marks the paragraph as made by the editor and not by the value, which had no
    // content.
    EXPECT_TRUE(only->state & element::STATE_SYNTHETIC);

    ed->set_value(*w, e, ustr("<p>one</p><p>two</p>"));
    tool::value v;
    ASSERT_TRUE(ed->get_value(*w, e, v));
    EXPECT_EQ(text_utf8(v.get().chars()), "<p>one</p><p>two</p>");
    // A value is put straight into the editor's element, with no document of its own inside, so
    // the element itself serves as the body.
    EXPECT_TRUE(prop("document").is_null());
    EXPECT_EQ(html::element_of(prop("body")), e);
}

TEST_F(richtext_content, every_load_or_set_starts_clean_and_the_first_edit_makes_the_content_modified) {
    open("<p>old</p>");
    // The entries cover the element's own value and text, a load of a document, and the passport
    // methods; each has to leave the same clean state behind.
    const std::function<void()> loads[] = {
        [&] { ed->set_value(*w, e, ustr("<p>x</p>")); },
        [&] { ed->set_text(*w, *e, tool::wchars(u"x")); },
        [&] { load_content("<p>x</p>"); },
        [&] { call("loadEmpty"); },
        [&] { call("sourceToContent", {ustr("<p>x</p>"), ustr("a.htm")}); },
        [&] { call("bytesToContent", {tool::value::make_bytes(markup_bytes("<p>x</p>")), ustr("a.htm")}); },
    };
    int i = 0;
    for (const auto& load : loads) {
        SCOPED_TRACE(i++);
        ASSERT_TRUE(type(u"z")); // an old step the load must forget
        load();
        // Whatever the load itself sent is thrown away here, so the next reading holds only the
        // events of the edit.
        posted();
        EXPECT_FALSE(ed->is_modified());
        // The default of true makes the line fail if the property gives no boolean at all.
        EXPECT_FALSE(prop("isModified").get_bool(true));
        EXPECT_EQ(undo_state(), 2); // nothing to undo
        ASSERT_TRUE(type(u"q"));
        // Order and number count too. Going back to the loaded state sends 26/0 where the edit
        // sent 26/1, so a listener can follow the modified state both ways.
        EXPECT_EQ(posted(), strings({"26/1", "4/1"}));
        EXPECT_TRUE(prop("isModified").get_bool());
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(posted(), strings({"26/0", "4/4"}));
    }
}

// --- loading

TEST_F(richtext_content, a_src_request_loads_its_data_and_focus_moves_to_the_new_document) {
    // An array and not a pointer to a literal, since mkdtemp writes the generated name over the X
    // characters.
    char dir[] = "/tmp/h161-src-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string file = std::string(dir) + "/c.htm";
    std::ofstream(file) << "<html><body><p id=in>loaded</p></body></html>";
    // The editor is attached by the style sheet here, not by open, so the behavior has to be known
    // before the page is loaded.
    html::behavior::init_richtext();
    // The page's own URL lies in the new folder, and the relative src resolves against it to the
    // file just written.
    load("<div id=e src='c.htm'></div>", "#e { height: 100px; behavior: richtext }",
         ("file://" + std::string(dir) + "/a.htm").c_str());
    // The data arrives in idle rounds; without them the editor would still be waiting for its
    // request.
    for (int i = 0; i < 8 && w->run_idle();) ++i;
    e = at(u"e");
    ASSERT_TRUE(e);
    ed = dynamic_cast<richtext_ctl*>(e->get_named_behavior(tool::chars("richtext")));
    ASSERT_TRUE(ed);
    EXPECT_FALSE(ed->pending_request);
    ASSERT_TRUE(doc());
    EXPECT_EQ(markup_of(doc()), "<body><p id=\"in\">loaded</p></body>");
    EXPECT_EQ(ed->editing_root()->tag_id(), unsigned(html::tag::BODY));
    // The content is in memory by now, so the file can go.
    std::remove(file.c_str());
    rmdir(dir);

    // Data of the pending request arriving with the focus inside.
    auto deliver = [&](const char* url, const std::string& markup, bool ok, bool pending) {
        tool::handle<html::request> rq = new html::request(tool::chars(url), html::RT_DATA_HTML);
        rq->element = e;
        rq->data.push(markup_bytes(markup));
        rq->succeeded = ok;
        // Being stored in pending_request is what makes a request the editor's own; everything
        // else about the two kinds is alike.
        if (pending) ed->pending_request = rq;
        ed->on_data_arrived(*w, e, rq);
        // The awaited request counts as consumed even when it failed, and the stranger's does not.
        // In all cases no request is left pending.
        EXPECT_EQ(rq->consumed, pending ? 1 : 255);
        EXPECT_FALSE(ed->pending_request);
    };
    // The focus must be inside before the data comes, or there would be nothing to hand over to
    // the new document.
    w->set_focus(e, 0, false);
    deliver("file:///d/n.htm", "<p>next</p>", true, true);
    EXPECT_EQ(markup_of(doc()), "<body><p>next</p></body>");
    EXPECT_EQ(w->focus_element.ptr(), doc());
    EXPECT_TRUE(ed->caret.valid());
    // A failed fetch and a stranger's data leave the content alone.
    deliver("file:///d/f.htm", "", false, true);
    deliver("file:///d/x.htm", "<p>stranger</p>", true, false);
    EXPECT_EQ(markup_of(doc()), "<body><p>next</p></body>");
}

TEST_F(richtext_content, a_content_style_sheet_applies_inside_the_loaded_document_only) {
    // Each source of style has its own colour: red from the editor's content style, blue from the
    // content's own sheet, green from the style attribute. The computed colour then tells which
    // one applied.
    const std::string sheet = "/tmp/h161-content-style.css", own = "/tmp/h161-content-own.css";
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // page asks for it.
    std::ofstream(sheet) << "p { color: rgb(255,0,0) }";
    std::ofstream(own) << "p { color: rgb(0,0,255) }";
    open("", " content-style='file://" + sheet + "'");
    // The content's own sheets and style attributes stay inert: only the
    // editor's content style applies.
    load_content("<html><head><link rel=stylesheet href='file://" + own + "'></head>"
                 "<body><p id=in>x</p><p id=styled style='color: rgb(0,255,0)'>y</p></body></html>");
    w->commit_update(false);
    EXPECT_FALSE(doc()->styles_enabled);
    EXPECT_FALSE(doc()->scripts_enabled);
    for (const char16_t* id : {u"in", u"styled"}) {
        element* inside = doc()->find_by_id(tool::wchars(id), true, false);
        ASSERT_TRUE(inside);
        // Both paragraphs have to be red, the one with a green style attribute included.
        EXPECT_EQ(inside->get_style(*w)->color, gool::color_v::literal(255, 0, 0)) << tool::string(tool::ustring(id)).c_str();
    }
    EXPECT_FALSE(doc()->load_style(tool::string(("file://" + own).c_str())));
    // The same P rule would turn the paragraph outside red if the sheet reached the whole page.
    EXPECT_NE(at(u"out")->get_style(*w)->color, gool::color_v::literal(255, 0, 0));
    EXPECT_TRUE(markup_of(doc()).find("style=") != std::string::npos) << "the attribute itself is kept";
    std::remove(sheet.c_str());
    std::remove(own.c_str());
}

// --- the passport

TEST_F(richtext_content, load_takes_markup_bytes_or_a_url_and_refuses_anything_else) {
    open();
    // The refusal comes before anything is touched, so there is still no content document
    // afterwards.
    EXPECT_EQ(error_of(call("load", {tool::value(123)})), "html,url expected");
    EXPECT_TRUE(prop("document").is_null());
    EXPECT_EQ(call("load", {ustr("<p>s</p>"), ustr("s.htm")}).get_bool(), true);
    EXPECT_EQ(markup_of(doc()), "<body><p>s</p></body>");
    // The relative name is resolved against the page's URL before it becomes the document's own.
    EXPECT_EQ(text_utf8(prop("url").get().chars()), "file:///d/s.htm");
    EXPECT_EQ(html::element_of(prop("document")), doc());
    EXPECT_EQ(ed->editing_root()->tag_id(), unsigned(html::tag::BODY));
    EXPECT_EQ(call("load", {tool::value::make_bytes(markup_bytes("<p>b</p>")), ustr("b.htm")}).get_bool(), true);
    EXPECT_EQ(markup_of(doc()), "<body><p>b</p></body>");
    // A URL alone is fetched: true whatever comes of it; a file that is not
    // there leaves the content as it was.
    EXPECT_EQ(call("load", {ustr("x.htm")}).get_bool(), true);
    EXPECT_FALSE(ed->pending_request);
    EXPECT_EQ(markup_of(doc()), "<body><p>b</p></body>");

    EXPECT_TRUE(call("loadEmpty").get_bool());
    // An empty document still gets a body with an empty paragraph, which gives the caret its
    // place.
    EXPECT_EQ(markup_of(doc()), "<body><p></p></body>");
    EXPECT_EQ(text_utf8(prop("url").get().chars()), "about:blank");
    EXPECT_TRUE(ed->caret.valid());

    // The two methods differ in their source: bytesToContent takes no string as markup, and it
    // needs a string as URL.
    EXPECT_EQ(error_of(call("bytesToContent", {ustr("s"), ustr("u.htm")})), "bad source");
    EXPECT_EQ(error_of(call("bytesToContent", {tool::value::make_bytes(markup_bytes("<p/>")), tool::value(1)})),
              "bad document url");
    // The url property names the content document.
    EXPECT_TRUE(ed->api_set_url(tool::ustring(u"file:///d/renamed.htm")));
    EXPECT_EQ(text_utf8(prop("url").get().chars()), "file:///d/renamed.htm");
    ed->set_value(*w, e, ustr("<p>x</p>"));
    // Setting a value removed the content document, so there is nothing to carry a URL: the setter
    // answers false and the property is empty.
    EXPECT_FALSE(ed->api_set_url(tool::ustring(u"file:///d/y.htm")));
    EXPECT_EQ(text_utf8(prop("url").get().chars()), "");
}

// What the content asks for (an image of a paragraph) is bound to the editor
// once, however often the request passes it: its listeners hear of it once.
TEST_F(richtext_content, the_contents_requests_are_bound_to_the_editor_once) {
    open();
    call("load", {ustr("<html><body><p>a<img src='i.png'></p></body></html>"), ustr("file:///d/r.htm")});
    element* body = ed->editing_root();
    ASSERT_TRUE(body);
    html::document* content = body->doc();
    ASSERT_TRUE(content);
    // Both an image and a style request are tried, each with a fresh request object, so one kind
    // cannot add to the other's count.
    for (int kind : {html::RT_DATA_IMAGE, html::RT_DATA_STYLE}) {
        tool::handle<html::request> rq = new html::request(tool::chars("file:///d/i.png"), kind);
        rq->element = content; // as the document's image registry asks
        content->on_data_request(*w, rq);
        // The second pass of the same request is the one that could add the editor again.
        content->on_data_request(*w, rq);
        int bound = 0;
        for (html::element* r : rq->requesters) bound += r == e;
        EXPECT_EQ(bound, 1) << kind;
    }
}

TEST_F(richtext_content, content_to_source_and_back_restores_content_url_and_selection) {
    open();
    call("load", {ustr("<html><body><p>hello</p><p>world</p></body></html>"), ustr("r.htm")});
    EXPECT_TRUE(call("contentToSource").get_array());
    // With no selection both offsets are undefined; at a caret they are equal.
    ed->select(*w, bookmark(), bookmark());
    tool::value out = call("contentToSource");
    // The array holds source, URL and the two selection offsets, in the order in which
    // sourceToContent takes them back.
    ASSERT_EQ(int(out.get_array()->items.size()), 4);
    EXPECT_TRUE(out.get_array()->items[2].is_undefined());
    EXPECT_TRUE(out.get_array()->items[3].is_undefined());
    element* body = ed->editing_root();
    // Counted from the end, because layout may have put a space text before the first paragraph.
    html::node* world = static_cast<element*>(body->children[body->children.size() - 1].get())->children[0];
    ed->select(*w, bookmark(world, 2, false), bookmark());
    out = call("contentToSource");
    // The two defaults differ, so values that are no integers cannot pass as equal.
    EXPECT_EQ(out.get_array()->items[2].get_int(-1), out.get_array()->items[3].get_int(-2));

    // The caret stands at 4 and the anchor at 1, which selects "orl" in "world"; the range
    // restored below has to show the same 1 and 4.
    ed->select(*w, bookmark(world, 4, false), bookmark(world, 1, false));
    out = call("contentToSource");
    // A copy, as each round below may swap the offsets in its own list of arguments.
    const std::vector<tool::value> back(out.get_array()->items.begin(), out.get_array()->items.end());
    const std::string source = markup_of(doc());
    // Swapped offsets select the same range.
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        std::vector<tool::value> args = back;
        if (swap) std::swap(args[2], args[3]);
        ASSERT_TRUE(call("sourceToContent", args).get_bool());
        EXPECT_EQ(markup_of(doc()), source);
        EXPECT_EQ(text_utf8(prop("url").get().chars()), "file:///d/r.htm");
        const range n = selected();
        ASSERT_TRUE(n.start.valid() && n.end.valid());
        EXPECT_EQ(text_utf8(n.start.node->chars()), "world");
        EXPECT_EQ(n.start.caret_index(), 1);
        EXPECT_EQ(n.end.caret_index(), 4);
    }
    // Offsets past the text mark nothing.
    EXPECT_TRUE(call("sourceToContent", {ustr("<p>abc</p>"), ustr("r.htm"), tool::value(5), tool::value(999999)}).get_bool());
    EXPECT_EQ(markup_of(doc()), "<body><p>abc</p></body>");
    const std::string bytes_out(reinterpret_cast<const char*>(call("contentToBytes").get_bytes().start),
                                call("contentToBytes").get_bytes().length);
    EXPECT_EQ(bytes_out, "<body><p>abc</p></body>");
}

TEST_F(richtext_content, save_writes_a_marked_utf8_file_when_file_access_is_allowed) {
    open();
    call("load", {ustr("<p>s\u00e9</p>"), ustr("s.htm")});
    // Typing makes the content modified, which the failed and the successful save below are told
    // apart by.
    ASSERT_TRUE(type(u"!"));
    char dir[] = "/tmp/h161-save-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/out.htm";
    // The flags are global to the process, so they are kept and put back for the tests that
    // follow.
    const int features = runtime_features;
    runtime_features = 0;
    EXPECT_EQ(error_of(call("save", {ustr(path.c_str())})), "file I/O is disabled");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    runtime_features = 1;
    // A folder that does not exist: nothing saved, still modified.
    EXPECT_FALSE(call("save", {ustr((std::string(dir) + "/no/out.htm").c_str())}).get_bool(true));
    EXPECT_TRUE(prop("isModified").get_bool());
    // A file URL is taken as well as the plain path used above, and a save that worked clears the
    // modified state.
    EXPECT_TRUE(call("save", {ustr(("file://" + path).c_str())}).get_bool());
    EXPECT_FALSE(prop("isModified").get_bool(true));
    runtime_features = features;
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    // The file starts with the UTF-8 byte order mark EF BB BF, and the accented letter is written
    // as the two bytes C3 A9 before the typed mark.
    EXPECT_EQ(got.str(), "\xEF\xBB\xBF<body><p>s\xC3\xA9!</p></body>");
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_F(richtext_content, update_commits_a_truthy_transaction_as_one_step_and_rolls_back_the_rest) {
    open();
    call("load", {ustr("<p id=t>abc</p>"), ustr("u.htm")});
    tool::handle<fake_function> f = new fake_function();
    auto fn = [&] { return tool::value::make_proxy(f.get(), 4); };
    auto edit = [&](const tool::value& t) {
        // The script function gets the transaction as its argument, and changes have to be made
        // through it to be part of the step.
        auto* tr = static_cast<html::behavior::transact_ctx*>(t.get_asset());
        element* p = doc()->find_by_id(tool::wchars(u"t"), true, false);
        tr->set_attr(p, tool::chars("class"), tool::wchars(u"x"));
    };
    // A first argument that is no function gives undefined and no error.
    EXPECT_TRUE(call("update", {ustr("no"), ustr("cap")}).is_undefined());

    // The edit is really made before false is returned, so unchanged markup proves a rollback and
    // not just an idle call.
    f->body = [&](const tool::value& t) { return edit(t), tool::value(false); };
    EXPECT_FALSE(call("update", {fn(), ustr("cap")}).get_bool(true));
    EXPECT_EQ(markup_of(doc()), "<body><p id=\"t\">abc</p></body>");
    EXPECT_FALSE(ed->can_undo());

    f->body = [&](const tool::value& t) -> tool::value {
        edit(t);
        throw std::runtime_error("thrown");
    };
    // An exception from the function does not leave the method; it comes back as an error value
    // with its text.
    EXPECT_EQ(error_of(call("update", {fn(), ustr("cap")})), "thrown");
    EXPECT_EQ(markup_of(doc()), "<body><p id=\"t\">abc</p></body>");
    // No action may stay open after a throw, or later edits would be gathered into it.
    EXPECT_FALSE(ed->open_action);

    // The number 1 is enough: any truthy answer commits, not just a boolean true.
    f->body = [&](const tool::value& t) { return edit(t), tool::value(1); };
    EXPECT_TRUE(call("update", {fn(), ustr("cap")}).get_bool());
    EXPECT_EQ(markup_of(doc()), "<body><p id=\"t\" class=\"x\">abc</p></body>");
    ASSERT_EQ(ed->undo_stack.size(), 1);
    EXPECT_EQ(text_utf8(ed->top()->caption.chars()), "cap");
    // The next edit is a step of its own.
    ASSERT_TRUE(type(u"d"));
    EXPECT_EQ(ed->undo_stack.size(), 2);
}

// --- merging

struct merging : richtext_content {
    tool::handle<action> a;
    bool merge(const std::string& markup) {
        // Each merge gets a new action, so steps and undo speak of the latest one alone. It is not
        // on the editor's undo stack unless a test pushes it there.
        a = new html::behavior::range_action(ed, tool::wchars(u"merge"));
        return ed->do_merge_html(*w, e, a, tool::string("file:///d/m.htm"), markup_bytes(markup), tool::string(), nullptr);
    }
    // Every node of the content, in document order.
    std::vector<html::node*> nodes() {
        // Plain pointers are gathered to compare identity: equal lists mean the very same node
        // objects, not merely equal markup.
        std::vector<html::node*> out;
        std::function<void(html::node*)> walk = [&](html::node* n) {
            out.push_back(n);
            if (n->is_element())
                for (const auto& c : static_cast<element*>(n)->children) walk(c);
        };
        walk(doc());
        return out;
    }
};

TEST_F(merging, identical_markup_changes_nothing_and_keeps_every_node) {
    open();
    const std::string markup = "<html><body><p id=a>one <b>bold</b></p><ul><li>x</li></ul></body></html>";
    load_content(markup);
    const std::vector<html::node*> before = nodes();
    const std::string source = markup_of(doc());
    ASSERT_TRUE(merge(markup));
    EXPECT_EQ(steps(a), 0);
    // The first list was taken after a commit as well, so nodes that layout adds are in both.
    w->commit_update(false);
    EXPECT_EQ(nodes(), before);
    EXPECT_EQ(markup_of(doc()), source);
}

TEST_F(merging, a_changed_paragraph_keeps_its_nodes_and_swapped_ones_keep_their_identity) {
    open();
    load_content("<html><body><p>one</p><p id=k>two</p></body></html>");
    element* body = ed->editing_root();
    // Counted from the end, past any space text that layout put before the first paragraph.
    html::node* first = body->children[body->children.size() - 2];
    html::node* text = static_cast<element*>(first)->children[0];
    ASSERT_TRUE(merge("<html><body><p>uno</p><p id=k>two</p></body></html>"));
    EXPECT_EQ(steps(a), 1);
    // One step of this type means that the characters were replaced inside the existing text node,
    // so positions that refer to the node still have it.
    EXPECT_TRUE(dynamic_cast<html::behavior::replace_text*>(a->chain.get()));
    EXPECT_EQ(body->children[body->children.size() - 2].get(), first);
    EXPECT_EQ(static_cast<element*>(first)->children[0].get(), text);
    EXPECT_EQ(text_utf8(text->chars()), "uno");

    html::node* keyed = body->children[body->children.size() - 1];
    // Swapping the two paragraphs must move nodes and not build new ones; both old pointers have
    // to turn up among the children.
    ASSERT_TRUE(merge("<html><body><p id=k>two</p><p>uno</p></body></html>"));
    EXPECT_EQ(markup_of(doc()), "<body><p id=\"k\">two</p><p>uno</p></body>");
    std::vector<html::node*> now(body->children.begin(), body->children.end());
    EXPECT_NE(std::find(now.begin(), now.end(), keyed), now.end());
    EXPECT_NE(std::find(now.begin(), now.end(), first), now.end());
    a->undo(*w, ed);
    // Only the second merge is undone, so "uno" from the first stays.
    EXPECT_EQ(markup_of(doc()), "<body><p>uno</p><p id=\"k\">two</p></body>");
}

TEST_F(merging, marks_select_the_merged_range_unless_the_canonical_check_moved_things) {
    open();
    load_content("<html><body><p>one</p></body></html>");
    // The bytes C2 86 and C2 87 are the control characters U+0086 and U+0087, which mark start and
    // end of the range and do not enter the content. The literal is split before the e, which
    // would otherwise be read as one more hex digit of the escape.
    ASSERT_TRUE(merge("<html><body><p>o\xC2\x86n\xC2\x87" "e</p></body></html>"));
    const range n = selected();
    ASSERT_TRUE(n.start.valid() && n.end.valid());
    EXPECT_EQ(n.start.caret_index(), 1);
    // The marks enclose the n of "one", hence the range from 1 to 2.
    EXPECT_EQ(n.end.caret_index(), 2);
    EXPECT_EQ(markup_of(doc()), "<body><p>one</p></body>");

    // The stray text makes the canonical check move things, after which the marked positions are
    // no longer used and the selection ends up empty.
    ASSERT_TRUE(merge("<html>stray<body><p>o\xC2\x86n\xC2\x87" "e</p></body></html>"));
    EXPECT_FALSE(ed->caret.valid());
    EXPECT_FALSE(ed->anchor.valid());

    // Empty markup keeps the content and clears the selection.
    ed->select(*w, n.start, bookmark());
    const std::string kept = markup_of(doc());
    ASSERT_TRUE(merge(""));
    EXPECT_EQ(steps(a), 0);
    EXPECT_EQ(markup_of(doc()), kept);
    EXPECT_FALSE(ed->caret.valid());
}

TEST_F(merging, attribute_changes_are_recorded_and_the_merge_is_one_undoable_step) {
    open();
    load_content("<html><body><p class=a>x</p><p>gone</p></body></html>");
    const std::string before = markup_of(doc());
    // The class changes from a to b on a kept paragraph, and "gone" gives way to two new blocks,
    // so several kinds of change meet in one action.
    ASSERT_TRUE(merge("<html><body><p class=b>x</p><div>new</div><p>more</p></body></html>"));
    EXPECT_EQ(markup_of(doc()), "<body><p class=\"b\">x</p><div>new</div><p>more</p></body>");
    // The merge only recorded its steps; pushing the action is what lets the editor's own undo and
    // redo reach it.
    ed->push(*w, a);
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(markup_of(doc()), before);
    ASSERT_TRUE(ed->redo(*w));
    EXPECT_EQ(markup_of(doc()), "<body><p class=\"b\">x</p><div>new</div><p>more</p></body>");
}

// Random pairs of small documents: the merge ends with the text of the
// second, and undo brings back the first. Layout wraps inline runs beside
// blocks into TEXT paragraphs of their own and puts spaces before first
// blocks, so markup is compared without those.
TEST_F(merging, random_document_pairs_merge_and_undo) {
    open();
    // A fixed seed gives the same documents in every run, so a failing round can be repeated.
    std::mt19937 rng(161);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::function<std::string(int)> make = [&](int depth) {
        static const char* tags[] = {"p", "div", "b", "i", "ul", "li", "span"};
        static const char* words[] = {"a", "bb", " ", "c d", "e"};
        std::string out;
        for (int i = 0, n = pick(4); i < n; ++i) {
            // From depth 3 on only words are made, so elements nest at most three deep and the
            // recursion ends.
            if (depth > 2 || pick(3) == 0) {
                out += words[pick(5)];
                continue;
            }
            const char* t = tags[pick(7)];
            out += std::string("<") + t;
            // Three ids for many elements make duplicates within a document likely, and the merge
            // has to cope with those as well.
            if (pick(3) == 0) out += " id=k" + std::to_string(pick(3));
            if (pick(3) == 0) out += " class=c" + std::to_string(pick(2));
            out += ">" + make(depth + 1) + "</" + t + ">";
        }
        return out;
    };
    // Drops every space, also those inside words and tags: "c d" becomes "cd". Both sides of a
    // comparison pass through it, so they stay comparable.
    auto plain = [&] {
        std::string s = markup_of(doc()), out;
        for (size_t i = 0; i < s.size();) {
            if (s.compare(i, 6, "<text>") == 0) i += 6;
            else if (s.compare(i, 7, "</text>") == 0) i += 7;
            else if (s[i] == ' ') ++i;
            else out += s[i++];
        }
        return out;
    };
    for (int round = 0; round < 60; ++round) {
        const std::string one = "<html><body>" + make(0) + "</body></html>";
        // About one document in four has no body tag, which brings the canonical check into the
        // merge.
        const std::string two = (pick(4) == 0 ? "<html>" : "<html><body>") + make(0) + "</body></html>";
        SCOPED_TRACE(one + " -> " + two);
        load_content(two);
        // The goal is what a plain load of the second document gives, so merging and loading are
        // held to the same result.
        const std::string expected = plain();
        load_content(one);
        const std::string original = plain();
        ASSERT_TRUE(merge(two));
        // Layout has to run before the reading, because both expected texts were taken after a
        // commit too.
        w->commit_update(false);
        EXPECT_EQ(plain(), expected);
        a->undo(*w, ed);
        w->commit_update(false);
        EXPECT_EQ(plain(), original);
    }
}

} // namespace

namespace {

// Figures for the notes, run on demand: loading, saving and merging a
// document of about 1 MB with one paragraph changed.
TEST_F(merging, DISABLED_figures_for_a_megabyte_document) {
    open();
    std::string body;
    // At some 70 bytes each this makes well over 10,000 paragraphs, so number 5000 surely exists.
    for (int i = 0; body.size() < 1000000; ++i)
        body += "<p>Paragraph " + std::to_string(i) + " holds a line of ordinary words to fill a page.</p>";
    const std::string markup = "<html><body>" + body + "</body></html>";
    std::string changed = markup;
    // The 14 characters of "Paragraph 5000" are replaced by 14 others and the space behind them
    // stays, so the size of the document does not change.
    changed.replace(changed.find("Paragraph 5000 "), 14, "Changed p 5000");
    auto ms = [](auto f) {
        const long long t0 = tool::get_msec_ticks();
        f();
        return tool::get_msec_ticks() - t0;
    };
    const long long load = ms([&] { load_content(markup); });
    const int features = runtime_features;
    // Saving needs file access, which is switched on just for the measured call.
    runtime_features = 1;
    const long long save = ms([&] { call("save", {ustr("/tmp/h161-figures.htm")}); });
    runtime_features = features;
    std::remove("/tmp/h161-figures.htm");
    const long long merged = ms([&] {
        merge(changed);
        // The commit is timed as well, so the figure includes bringing the view up to date.
        w->commit_update(false);
    });
    // One changed paragraph has to stay one step, or the time would be that of a much coarser
    // replacement.
    EXPECT_EQ(steps(a), 1);
    std::printf("1 MB document (%zu bytes): load %lld ms, save %lld ms, merge %lld ms\n", markup.size(), load, save,
                merged);
}

} // namespace
