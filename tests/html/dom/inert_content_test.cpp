// Content from outside rebuilt from the inert lists: each list entry held to
// the reason it is there, style declarations read by the style parser, and
// menus and includes of lower trust built inert in a local document.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/dom/dom_builder.h"
#include "html/dom/inert_content.h"
#include "html/view/event.h"
#include "html/view/ostreams.h"
#include "../fake_view.h"

namespace inert_content_test {

namespace {

using namespace html_test;

// Turns wide text into bytes that compare with the plain literals below. The result is built from
// c_str, so it ends at the first zero character.
std::string utf8(tool::wchars s) { return std::string(tool::string(s).c_str()); }

// Writes the children only, so the expected texts leave out the tag of e itself; a test that cares
// about that tag checks it separately. An element without children gives an empty string.
std::string markup(const element* e) {
    html::ostream_w os;
    for (const auto& c : e->children) c->emit(os, nullptr);
    return utf8(os.out.items());
}

// source is the URL the content came from, against which its relative URLs resolve. A refusal
// comes back as "(refused)", which no expected text equals, so it can't be mistaken for content
// that was stripped down to nothing.
std::string inert(const std::string& html, const std::string& source = "", bool menu = false) {
    tool::array<unsigned char> out;
    // Borrows the storage of html, so the string has to stay alive and unchanged until
    // inert_markup returns.
    const tool::bytes in(reinterpret_cast<const unsigned char*>(html.data()), html.size());
    if (!html::inert_markup(in, tool::string(source.c_str()), menu, out)) return "(refused)";
    return std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size()));
}

// Each entry of the lists, with why it may stand in a local document. A name
// added to a list without a row here (or a row without the name) fails.
const struct {
    const char* name;
    const char* why;
} kept_elements[] = {
    {"html", "the fragment's root"}, {"body", "the fragment's root"}, {"p", "text"}, {"div", "text"},
    {"span", "text"}, {"br", "text"}, {"hr", "text"}, {"h1", "headings"}, {"h2", "headings"},
    {"h3", "headings"}, {"h4", "headings"}, {"h5", "headings"}, {"h6", "headings"}, {"b", "phrase"},
    {"i", "phrase"}, {"u", "phrase"}, {"s", "phrase"}, {"strike", "phrase"}, {"em", "phrase"},
    {"strong", "phrase"}, {"small", "phrase"}, {"big", "phrase"}, {"sub", "phrase"}, {"sup", "phrase"},
    {"code", "phrase"}, {"pre", "text"}, {"kbd", "phrase"}, {"samp", "phrase"}, {"var", "phrase"},
    {"tt", "phrase"}, {"q", "phrase"}, {"cite", "phrase"}, {"dfn", "phrase"}, {"abbr", "phrase"},
    {"mark", "phrase"}, {"ins", "edits"}, {"del", "edits"}, {"font", "old formatting"},
    {"center", "old formatting"}, {"nobr", "old formatting"}, {"wbr", "line breaking"},
    {"bdi", "direction"}, {"bdo", "direction"}, {"ruby", "annotations"}, {"rt", "annotations"},
    {"rp", "annotations"}, {"time", "phrase"}, {"blockquote", "text"}, {"address", "text"},
    {"ul", "lists"}, {"ol", "lists"}, {"li", "lists"}, {"dl", "lists"}, {"dt", "lists"}, {"dd", "lists"},
    {"table", "tables"}, {"caption", "tables"}, {"thead", "tables"}, {"tbody", "tables"},
    {"tfoot", "tables"}, {"tr", "tables"}, {"td", "tables"}, {"th", "tables"}, {"colgroup", "tables"},
    {"col", "tables"}, {"a", "a link to the network or mail only (href checked)"},
    {"img", "pixels only: no script or page URL (src checked)"}, {"figure", "sections"},
    {"figcaption", "sections"}, {"section", "sections"}, {"article", "sections"}, {"aside", "sections"},
    {"header", "sections"}, {"footer", "sections"}, {"main", "sections"}, {"nav", "sections"},
    {"hgroup", "sections"}, {"details", "the stock expander, no URL"}, {"summary", "the expander's caption"},
};

// An attribute is judged together with its element, with * for a row tied to no particular one.
// That is why border has a row for img and another for table, and type has three: allowing a name
// on one element says nothing about the others.
const struct {
    const char* name;
    const char* element;
    const char* why;
} kept_attributes[] = {
    {"id", "*", "the page's own anchors and scripts find content by it"},
    {"class", "*", "styled by the page's own sheets"},
    {"style", "*", "rebuilt from the inert properties"},
    {"title", "*", "text"}, {"lang", "*", "text"}, {"dir", "*", "text"}, {"align", "*", "layout"},
    {"valign", "*", "layout"}, {"width", "*", "layout"}, {"height", "*", "layout"}, {"bgcolor", "*", "colour"},
    {"href", "a", "checked: the network or mail only"}, {"name", "a", "an anchor"},
    {"src", "img", "checked: no script or page URL"}, {"alt", "img", "text"}, {"border", "img", "layout"},
    {"border", "table", "layout"}, {"cellpadding", "table", "layout"}, {"cellspacing", "table", "layout"},
    {"start", "ol", "numbering"}, {"reversed", "ol", "numbering"}, {"type", "ol", "numbering"},
    {"type", "ul", "markers"}, {"type", "li", "markers"}, {"value", "li", "numbering"},
    {"colspan", "td", "layout"}, {"rowspan", "td", "layout"}, {"nowrap", "td", "layout"},
    {"colspan", "th", "layout"}, {"rowspan", "th", "layout"}, {"nowrap", "th", "layout"},
    {"scope", "th", "table headers"}, {"span", "col", "layout"}, {"span", "colgroup", "layout"},
    {"color", "font", "colour"}, {"face", "font", "type"}, {"size", "font", "type"},
    {"datetime", "time", "text"}, {"datetime", "del", "text"}, {"datetime", "ins", "text"},
    {"open", "details", "the expander's state"},
};

// A shorthand and its parts are separate names: border, border-top and border-top-color each need
// a row, since the comparison below knows nothing of one standing for another.
const struct {
    const char* name;
    const char* why;
} kept_properties[] = {
    {"color", "colour"}, {"font", "type"}, {"font-family", "type: installed fonts only, no @font-face"},
    {"font-size", "type"}, {"font-style", "type"}, {"font-variant", "type"}, {"font-variant-ligatures", "type"},
    {"font-variant-caps", "type"}, {"font-weight", "type"}, {"letter-spacing", "type"}, {"line-height", "type"},
    {"text-align", "text"}, {"text-decoration", "text"}, {"text-decoration-style", "text"},
    {"text-decoration-line", "text"}, {"text-decoration-color", "text"}, {"text-decoration-thickness", "text"},
    {"text-indent", "text"}, {"text-shadow", "text"}, {"text-transform", "text"}, {"white-space", "text"},
    {"word-wrap", "text"}, {"word-break", "text"}, {"tab-size", "text"}, {"direction", "text"},
    {"vertical-align", "in the line"}, {"display", "flow kinds only: no popup or window"},
    {"visibility", "shown or not"}, {"float", "in the flow"}, {"clear", "in the flow"}, {"width", "box"},
    {"height", "box"}, {"min-width", "box"}, {"min-height", "box"}, {"max-width", "box"},
    {"max-height", "box"}, {"box-sizing", "box"}, {"margin", "box"}, {"margin-top", "box"},
    {"margin-right", "box"}, {"margin-bottom", "box"}, {"margin-left", "box"}, {"padding", "box"},
    {"padding-top", "box"}, {"padding-right", "box"}, {"padding-bottom", "box"}, {"padding-left", "box"},
    {"border", "box"}, {"border-top", "box"}, {"border-right", "box"}, {"border-bottom", "box"},
    {"border-left", "box"}, {"border-color", "box"}, {"border-style", "box"}, {"border-width", "box"},
    {"border-top-color", "box"}, {"border-top-style", "box"}, {"border-top-width", "box"},
    {"border-right-color", "box"}, {"border-right-style", "box"}, {"border-right-width", "box"},
    {"border-bottom-color", "box"}, {"border-bottom-style", "box"}, {"border-bottom-width", "box"},
    {"border-left-color", "box"}, {"border-left-style", "box"}, {"border-left-width", "box"},
    {"border-radius", "box"}, {"border-top-left-radius", "box"}, {"border-top-right-radius", "box"},
    {"border-bottom-right-radius", "box"}, {"border-bottom-left-radius", "box"}, {"border-collapse", "tables"},
    {"border-spacing", "tables"}, {"background", "pixels: url() checked as an image"},
    {"background-color", "colour"}, {"background-image", "pixels: url() checked as an image"},
    {"background-position", "pixels"}, {"background-repeat", "pixels"}, {"background-size", "pixels"},
    {"list-style", "markers: url() checked as an image"}, {"list-style-type", "markers"},
    {"list-style-position", "markers"}, {"list-style-image", "markers: url() checked as an image"},
    {"opacity", "pixels"}, {"box-shadow", "pixels"},
};

// The static tags that are neither listed nor active: they give way to their
// content. A new static tag fails here until it is judged.
const char* const unwrapped_static_tags[] = {
    "_unknown", "text", "::before", "::after", "::marker", "::shade", "dir", "form", "label",
    "fieldset", "legend", "picture", "g", "path", "rect", "circle",
    "ellipse", "line", "polyline", "polygon", "switch", "use", "defs", "mask", "radialgradient",
    "lineargradient", "stop", "_service", "_fragment", "_total",
};

// Takes the name column only; the why texts are for the reader and no test looks at them. A row
// entered twice disappears in the set without a failure.
template <class T, size_t N> std::set<std::string> names_of(const T (&rows)[N]) {
    std::set<std::string> out;
    for (const T& r : rows) out.insert(r.name);
    return out;
}

// Gives the lists of the html namespace the same form as the tables here, so neither order nor
// repetition counts when the two are compared.
std::set<std::string> names_of(tool::slice<const char*> list) {
    std::set<std::string> out;
    for (const char* n : list) out.insert(n);
    return out;
}

} // namespace

TEST(inert_lists, every_entry_is_judged_with_its_reason) {
    EXPECT_EQ(names_of(html::inert_element_names()), names_of(kept_elements));
    EXPECT_EQ(names_of(html::inert_property_names()), names_of(kept_properties));
    // Name and element are joined into one key, such as border@img and border@table. With names
    // alone these two would fall together, and the loss of one of them would go unnoticed.
    std::set<std::string> listed, judged;
    for (const html::inert_attribute& a : html::inert_attributes()) listed.insert(std::string(a.name) + "@" + a.element);
    for (const auto& a : kept_attributes) judged.insert(std::string(a.name) + "@" + a.element);
    EXPECT_EQ(listed, judged);
    // No list holds what the others call active, and every static tag has
    // its fate: kept, gone with its content, or giving way to it.
    const std::set<std::string> kept = names_of(html::inert_element_names()),
                                active = names_of(html::active_element_names()),
                                unwrapped = names_of(tool::slice<const char*>(unwrapped_static_tags,
                                                                              std::size(unwrapped_static_tags)));
    // A name on both lists would have two fates at once: staying in the markup, and going together
    // with its content.
    for (const std::string& a : active) EXPECT_FALSE(kept.count(a)) << a;
    // Walks the tag numbers themselves rather than a list of names, so a tag added below
    // STATIC_COUNT is met here without any change to this loop.
    for (unsigned t = 0; t < html::tag::STATIC_COUNT; ++t) {
        const std::string name = html::tag::symbol_name(t).c_str();
        // Each count is 0 or 1, and one hit is enough: script gives 0 + 1 + 0, div gives 1 + 0 +
        // 0. A tag found nowhere gives 0 and is named in the message.
        EXPECT_EQ(kept.count(name) + active.count(name) + unwrapped.count(name) > 0, true)
            << "static tag <" << name << "> is not judged";
    }
    // Whatever binds or moves content over the page is no inert property.
    for (const char* p : {"behavior", "prototype", "aspect", "context-menu", "style-set", "style-set-base", "role",
                          "accept-drop", "draggable", "drop", "popup-position", "position", "z-index", "transform",
                          "cursor", "content", "appearance", "mapping", "vertical-scrollbar", "horizontal-scrollbar",
                          "pointer-events", "hit-margin", "foreground-image"})
        EXPECT_FALSE(names_of(html::inert_property_names()).count(p)) << p;
}

TEST(inert_lists, style_is_read_by_the_style_parser_and_written_back_listed_only) {
    static const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // Brackets, quotes, comments and escapes mean what the parser reads,
        // never what a splitter of the text would see.
        {"x: (; prototype: C url(http://127.0.0.1:9/c.js); )", ""},
        {"x: (; behavior: frame; )", ""},
        {"color:red;\"behavior:frame\"", "color: #ff0000"},
        {"pro/**/totype: Evil url(e.js); be/* */havior: frame", ""},
        {"asp\\65 ct: f; prototype : X url(x.js)", ""},
        {"-behavior: frame; _behavior: frame; behavior : frame; BEHAVIOR: frame", ""},
        {"color: blue; context-menu: url(http://127.0.0.1:9/menu.htm)", "color: #0000ff"},
        {"style-set: pill; style-set-base: x; role: window-caption; accept-drop: selector(*)", ""},
        {"position: fixed; z-index: 99; top: 0; display: block", "display: block"},
        {"--p: prototype; var(--p): x; @mixin; color: red !important", "color: #ff0000 !important"},
        // Images load pixels only: a script or a page in a URL takes the declaration.
        {"background: url(javascript:alert(1)); list-style-image: url('data:text/html,x')", ""},
        {"background-image: url(pic.png)", "background-image: url(http://127.0.0.1:9/a/pic.png)"},
        // What the parser reads is written as it reads it back.
        {"font-family: \"Times New Roman\", serif; font-size: 12pt", "font-family: \"Times New Roman\", serif; font-size: 12pt"},
        {"margin: 0 4px; border: 1px solid rgb(1, 2, 3)", "margin: 0 4px; border: 1px solid rgb(1, 2, 3)"},
        {"width: calc(1px + 2px); height: 50%", "height: 50%"},
    };
    // The whole output is compared, so a dropped declaration may leave nothing behind, not even a
    // semicolon. A listed name alone does not save a declaration: from "width: calc(1px + 2px);
    // height: 50%" only the height comes back.
    for (const auto& c : cases) {
        // The second argument is the address of the page the style came from. It lies in the
        // directory /a/, so url(pic.png) is written back as the full address of /a/pic.png.
        const tool::ustring out =
            html::inert_style(tool::ustring(tool::chars(c.in)).chars(), tool::string("http://127.0.0.1:9/a/b.htm"));
        EXPECT_EQ(utf8(out.chars()), c.out) << c.in;
    }
    // Every registered property the list does not hold goes.
    const std::set<std::string> kept = names_of(html::inert_property_names());
    // Goes by property id, so the names need not be repeated here. The upper bound is a plain
    // number: an id above 240 is not visited until it is raised.
    for (unsigned id = 0; id <= 240; ++id) {
        const std::string name = html::cssa::symbol_name(id).c_str();
        // Listed properties are left out because they may rightly keep one of the values tried
        // below, as width keeps a length.
        if (kept.count(name)) continue;
        // Three kinds of value are tried, a length, a keyword and a name with a url(), because a
        // property may reject one kind as malformed. An empty answer to a single value could then
        // come from the parser instead of from the list.
        const std::string text = name + ": 1px; " + name + ": none; " + name + ": x url(x.js)";
        EXPECT_EQ(utf8(html::inert_style(tool::ustring(tool::chars(text.c_str())).chars(), tool::string()).chars()), "")
            << name;
    }
}

// An element has one of three fates, and the second case shows how they combine. The form gives
// way to its content, in which the input and the button go whole while the bare text stays;
// script, style, iframe, include, svg, menu, popup and widget take their content with them. What
// is left of it all is the one word "kept".
TEST(inert_lists, markup_keeps_listed_elements_and_attributes_and_drops_what_runs) {
    static const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<p id=a class=b onclick=x style='color:red; behavior: frame' contenteditable>t</p>",
         "<p id=\"a\" class=\"b\" style=\"color: #ff0000\">t</p>"},
        // What runs or loads goes with its content; other elements give way to theirs.
        {"<script>1</script><style>p{}</style><iframe>f</iframe><include src='file:///etc/hostname'>i</include>"
         "<svg><a href='javascript:1'><text>s</text></a></svg><menu class=context><li>m</li></menu><popup>p</popup>"
         "<form action='http://127.0.0.1:9/'><input value=v><button>b</button>kept</form><widget>w</widget>",
         "kept"},
        {"<x-custom behavior=frame src='http://127.0.0.1:9/f.htm'><b>in</b></x-custom><label for=x>l</label>",
         "<b>in</b>l"},
        {"<div src='http://127.0.0.1:9/f.htm' style='behavior: frame' prototype='E url(e.js)'>d</div>", "<div>d</div>"},
        // Links go to the network or mail; a relative one is of where the content came from.
        {"<a href='evil.htm'>r</a><a href='file:///tmp/x.htm'>f</a><a href=' java\tscript:1'>j</a>"
         "<a href='mailto:a@b' target=_top>m</a>",
         "<a href=\"http://127.0.0.1:9/a/evil.htm\">r</a><a>f</a><a>j</a><a href=\"mailto:a@b\">m</a>"},
        {"<img src='pic.png' onerror=x><img src='data:image/svg+xml,<svg/>'><img src='data:image/png;base64,AA=='>",
         "<img src=\"http://127.0.0.1:9/a/pic.png\"/><img/><img src=\"data:image/png;base64,AA==\"/>"},
    };
    // The source is a network page in /a/, so evil.htm and pic.png come back as full addresses. A
    // URL that is turned down costs the element only that attribute: the a and the img remain,
    // without href or src.
    for (const auto& c : cases) EXPECT_EQ(inert(c.in, "http://127.0.0.1:9/a/b.htm"), c.out) << c.in;
    // Content that tells no source (a drop, a paste of bare markup) keeps
    // only URLs that name their scheme: a relative one would be read as the
    // landing document's own.
    EXPECT_EQ(inert("<img src=x><a href='p.htm'>a</a><a href='#n'>n</a><img src='http://127.0.0.1:9/i.png'>"
                    "<p style='background-image: url(pic.png); color: red'>p</p>"),
              "<img/><a>a</a><a href=\"#n\">n</a><img src=\"http://127.0.0.1:9/i.png\"/><p style=\"color: #ff0000\">p</p>");
    // Deep nesting of elements that give way is flattened without recursion.
    std::string deep;
    // Each round opens two elements and closes neither, so the text ends up 400 levels deep. Both
    // x-a and label give way, which leaves the z alone.
    for (int i = 0; i < 200; ++i) deep += "<x-a><label>";
    EXPECT_EQ(inert(deep + "z"), "z");
}

// Menus and includes named by a URL of lower trust, in a local document.
struct lower_trust_markup : testing::Test {
    // Declared before doc, so it is built first and destroyed last: the document that points to it
    // is gone before the view is.
    fake_view v;
    // The file URL is what makes this a local document; content fetched from the network counts as
    // lower in trust by comparison with it.
    tool::handle<html::document> doc{new html::document(tool::string("file:///app/pages/index.htm"))};
    lower_trust_markup() {
        // The view is a plain member whose lifetime is that of the fixture, not that of its
        // reference count. This reference is held so that the ones documents take and give back
        // are not the last.
        v.add_ref();
        doc->pview(&v);
        // The text of this file is a marker: where "local secret" turns up in a result, an include
        // of a local file was carried out.
        v.files["file:///app/secret.htm"] = "<p id=secret>local secret</p>";
    }
    // The body of the destructor runs before the members are destroyed, so the document lets go of
    // the view while both still exist.
    ~lower_trust_markup() override { doc->pview(nullptr); }
};

TEST_F(lower_trust_markup, a_menu_from_the_network_is_built_inert_and_a_local_one_whole) {
    const char* menu = "<menu class=context id=evil><li id=m1 onclick='x()'>One</li>"
                       "<li><include src='file:///app/secret.htm'></include></li>"
                       "<li id=m3 style='prototype: N url(http://127.0.0.1:9/n.js); color: red'>Three</li>"
                       "<script>1</script></menu>";
    // One text is served under both addresses, so a difference between the two menus can come only
    // from where they were fetched.
    v.files["http://127.0.0.1:9/menu.htm"] = menu;
    v.files["file:///app/pages/menu.htm"] = menu;
    eh owner = el(tag::DIV);
    // The owner joins the local document before it asks for a menu, so that the menu's URL is
    // judged against a page on this machine.
    doc->append(owner.get(), nullptr);
    html::event_behavior e{owner.get(), owner.get(), 0x10, 0};
    element* net = owner->create_context_menu(v, "http://127.0.0.1:9/menu.htm", e);
    ASSERT_NE(net, nullptr);
    // The menu element itself has to survive here, although a menu inside ordinary inert markup
    // goes with its content, as the list test above shows. markup leaves this tag out, hence the
    // separate check.
    EXPECT_EQ(net->tag_id(), unsigned(tag::MENU));
    // Three items remain. The first has lost its onclick, the second is empty because only the
    // include inside it went, and the third keeps color but not prototype. The script leaves no
    // trace.
    EXPECT_EQ(markup(net), "<li id=\"m1\">One</li><li></li><li id=\"m3\" style=\"color: #ff0000\">Three</li>");
    // The second menu gets an event of its own, so nothing the first call may have stored in e can
    // influence it.
    html::event_behavior e2{owner.get(), owner.get(), 0x10, 0};
    element* local = owner->create_context_menu(v, "file:///app/pages/menu.htm", e2);
    ASSERT_NE(local, nullptr);
    // The control for the network menu: the included text and, below, the onclick are both
    // present, so it is the address that decides and not the fact of being a menu. Only these two
    // marks are looked for, not the whole markup.
    EXPECT_NE(markup(local).find("local secret"), std::string::npos) << "a local menu includes as it did";
    EXPECT_NE(markup(local).find("onclick"), std::string::npos);
}

TEST_F(lower_trust_markup, an_include_from_the_network_goes_in_inert) {
    // Each piece meets a different rule: the p loses onclick and behavior but keeps color, the
    // script and the nested include go whole, and the div stays without its src.
    v.files["http://127.0.0.1:9/inc.htm"] =
        "<p id=n onclick=x style='behavior: frame; color: red'>net</p><script>1</script>"
        "<include src='file:///app/secret.htm'></include><div src='http://127.0.0.1:9/f.htm'>f</div>";
    // The onclick is there to be found again: it shows that a local include goes in unchanged.
    v.files["file:///app/pages/inc.htm"] = "<p onclick=x>local</p>";
    // Both includes stand in one page, the network one first, so the test also shows that trust is
    // decided for each include and that the first does not make the second inert.
    const std::string page = "<html><body><include src='http://127.0.0.1:9/inc.htm'></include>"
                             "<include src='inc.htm'></include></body></html>";
    // The bytes are loaded under the address of index.htm, which makes the page local and lets the
    // relative inc.htm resolve to the file beside it.
    tool::handle<html::document> d =
        html::load_html(&v, tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()),
                        tool::string("file:///app/pages/index.htm"));
    element* body = d->find_by_tag(tag::BODY, true, false);
    // Stops the test here, since markup would read through the null pointer.
    ASSERT_TRUE(body);
    EXPECT_EQ(markup(body), "<p id=\"n\" style=\"color: #ff0000\">net</p><div>f</div><p onclick=\"x\">local</p>");
    // The fixture detaches only its own doc; this document was made by the test, which has to do
    // the same for it.
    d->pview(nullptr);
}

// A style sheet from the network in a local document, by every road a sheet
// comes: it keeps only the declarations of the inert list, whatever it
// imports keeps its trust, and it neither defines nor uses the names the
// document's own rules bind by. The same sheet from this machine binds all.
TEST_F(lower_trust_markup, a_style_sheet_from_the_network_applies_only_the_inert_list) {
    // One sheet tries each way of binding at once: @set, @const and @mixin define names, #a, #b
    // and #c bind directly, and @own in #c borrows a mixin defined by the page. The color in #a is
    // the listed property that has to come through on every road.
    const std::string sheet =
        "@import url(file:///app/pages/chained.css);\n"
        "@set S { :root { prototype: Y; } }\n"
        "@const P: \"(console.log('c'), Element)\";\n"
        "@mixin net { behavior: frame; }\n"
        "#a { prototype: X url(http://127.0.0.1:9/e.js); color: #ff0000; --v: 1; }\n"
        "#b { aspect: \"localHelper\"; behavior: frame; }\n"
        "#c { context-menu: url(http://127.0.0.1:9/m.htm); @own; }\n";
    // The same text again under two addresses. The link to s.css in the last road resolves to the
    // local one, which makes that road the control.
    v.files["http://127.0.0.1:9/s.css"] = sheet;
    v.files["file:///app/pages/s.css"] = sheet;
    // A local file, but its trust follows the sheet that imports it. Reached from the network
    // sheet, #d gets its blue color and no prototype; reached from the local sheet, it gets both.
    v.files["file:///app/pages/chained.css"] = "#d { prototype: Z; color: #0000ff; }";
    // Stands in the head before the sheet under test, so @own has a definition to find when the
    // sheet is allowed to use it.
    const std::string own = "<style>@mixin own { behavior: frame; }</style>";
    // One element for each rule. Only chained.css has a rule for d, so the style of d tells
    // whether the import was followed.
    const std::string body = "<div id=a>a</div><div id=b>b</div><div id=c>c</div><div id=d>d</div></body></html>";
    const struct {
        const char* road;
        std::string head;
        const char* later; // delivered after the page, when the road waits for its data
        bool bound;        // the control: a sheet of this machine binds
    } roads[] = {
        {"<link>", "<link rel=stylesheet href='http://127.0.0.1:9/s.css'>", nullptr, false},
        {"@import", "<style>@import url(http://127.0.0.1:9/s.css);</style>", nullptr, false},
        {"<style src>", "<style src='http://127.0.0.1:9/s.css'></style>", nullptr, false},
        {"@import arriving later", "<style>@import url(http://127.0.0.1:9/s.css);</style>", "http://127.0.0.1:9/s.css",
         false},
        {"a local <link>", "<link rel=stylesheet href='s.css'>", nullptr, true},
    };
    for (const auto& r : roads) {
        // Set anew in each round because the view is shared by all roads. While it is on, the page
        // loads without its sheet, which then waits for deliver.
        v.delay_data = r.later != nullptr;
        const std::string page = "<html><head>" + own + r.head + "</head><body>" + body;
        tool::handle<html::document> d =
            html::load_html(&v, tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()),
                            tool::string("file:///app/pages/index.htm"));
        if (r.later) {
            // Switched off before the delivery, so that what the arriving sheet requests in its
            // turn is not held back as well.
            v.delay_data = false;
            // Fails when nothing was waiting for the sheet. The round would then only repeat the
            // plain @import road and say nothing about late arrival.
            ASSERT_TRUE(v.deliver(r.later)) << r.road;
            (void)v.deliver("file:///app/pages/chained.css"); // when it waits too
        }
        // Gives null for an id that is not in the document, which the assertion below catches
        // before any field is read.
        auto style_of = [&](const char16_t* id) {
            element* e = d->get_element_by_id(tool::wchars(id));
            return e ? e->get_style(v, d.get()) : nullptr;
        };
        // The styles are asked for after the delivery, so that they reflect the late sheet too.
        // The fourth is called dd because d is already the document.
        html::style *a = style_of(u"a"), *b = style_of(u"b"), *c = style_of(u"c"), *dd = style_of(u"d");
        ASSERT_TRUE(a && b && c && dd) << r.road;
        // Without this check, a sheet that was never loaded would pass as one that binds nothing:
        // the negative checks below hold for an empty sheet as well.
        EXPECT_EQ(a->color, gool::color_v::literal(255, 0, 0)) << r.road << ": a listed property applies";
        EXPECT_EQ(dd->color, gool::color_v::literal(0, 0, 255)) << r.road << ": so in what the sheet imports";
        // The aspect declared in #b shows up here. A null list and an empty one both count as no
        // handlers, and the pointer is tested first because size is read through it.
        const bool handlers = b->handlers.get() && b->handlers->size();
        // Asks for all six signs of binding, among them the behavior of c, which can come only
        // through the page's own mixin, and the prototype of d, which comes only through the
        // import.
        const bool bound = !a->prototype_class.is_empty() && handlers && !b->behavior.is_empty() &&
                           !c->context_menu_text.is_empty() && !c->behavior.is_empty() && !dd->prototype_class.is_empty();
        // Asks for at least one of the same six signs, so it is not the opposite of bound: with
        // three of them present, bound is false and any is true. A sheet that binds in part
        // therefore fails on both kinds of road. A new sign has to be added to both expressions.
        const bool any = !a->prototype_class.is_empty() || handlers || !b->behavior.is_empty() ||
                         !c->context_menu_text.is_empty() || !c->behavior.is_empty() || !dd->prototype_class.is_empty();
        if (r.bound)
            EXPECT_TRUE(bound) << r.road;
        else
            EXPECT_FALSE(any) << r.road << ": a declaration that binds applied";
        // get_named_set and constants are reached through style_bag, hence the cast. It is not
        // checked at run time and relies on the document's bag being of that type.
        const auto* bag = static_cast<html::style_bag*>(d->get_style_bag());
        EXPECT_EQ(bag->get_named_set(tool::chars("S")) != nullptr, r.bound) << r.road << ": @set";
        // The page itself defines a mixin but no constant, so a count above zero can come only
        // from the @const P of the sheet.
        EXPECT_EQ(bag->constants.size() != 0, r.bound) << r.road << ": @const";
        // This round's document gives up the view before it is released, since the next round
        // loads its page through the same view.
        d->pview(nullptr);
    }
}

} // namespace inert_content_test
