#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/dom/side_data.h"
#include "parse_helpers.h"

using namespace html_test;

TEST(dom_builder, prologue) {
    fake_view v;
    tool::handle<html::document> d(new html::document(tool::string("URL")));
    std::string markup = "<!-- c -->\n<html lang=en><body>x";
    html::istream in(d->url, bytes_of(markup));
    html::parse_result r = html::parse_html(&v, in, d, nullptr, nullptr);
    EXPECT_TRUE(r.explicit_root);
    ASSERT_EQ(r.nodes.size(), 1);
    EXPECT_EQ(r.nodes[0].get(), d.get());
    EXPECT_EQ(d->atts.get(13), u"en"); // lang
    EXPECT_EQ(tree(d), "body(\"x\")");
    // The view hears of the whole document at the end.
    EXPECT_EQ(v.of("add_to_update"), (std::vector<call>{{"add_to_update", d, html::CHANGE_MODEL}}));
    EXPECT_EQ(v.of("on_document_parsed").size(), 1u);

    tool::handle<html::document> f(new html::document(tool::string("URL")));
    std::string p = "<p>x</p>";
    html::istream in2(f->url, bytes_of(p));
    r = html::parse_html(nullptr, in2, f, nullptr, nullptr);
    EXPECT_FALSE(r.explicit_root);
    ASSERT_EQ(r.nodes.size(), 1);
    EXPECT_EQ(r.nodes[0]->node_name(), "p");
}

TEST(dom_builder, repairs) {
    static const struct {
        const char* in;
        const char* tree;
    } cases[] = {
        {"<p>one<p>two", R"(p("one") p("two"))"},
        {"<p><b class=c>x</p>y", R"(p(b.c("x")) b.c("y"))"},
        {"<b><p>x</b>y</p>z", R"(b(p("x")) "y" "z")"},
        {"<p><b>x<p>y", R"(p(b("x")) p(b("y")))"},
        {"<p><i><b>x</p>y", R"(p(i(b("x"))) i(b("y")))"},
        {"<p>a<div>b", R"(p("a") div("b"))"},
        {"<div><td>x", R"(div(table(tr(td("x")))))"},
        {"<table><tr><td>1", R"(table(tbody*(tr(td("1")))))"},
        {"<table><tr><td>1<td>2<tr><td>3", R"(table(tbody*(tr(td("1") td("2")) tr(td("3")))))"},
        // A row group closes the open one and keeps its own tag and attributes.
        {"<table><tbody><tbody><tr><td>1", R"(table(tbody tbody(tr(td("1")))))"},
        {"<table><tr><td>1<tbody><tr><td>2", R"(table(tbody*(tr(td("1"))) tbody(tr(td("2")))))"},
        {"<table><tr><td>1</td></tr><tfoot class=f><tr><td>2</td></tr></tfoot></table>",
         R"(table(tbody*(tr(td("1"))) tfoot.f(tr(td("2")))))"},
        {"<table><thead><tr><th>h<tbody class=b><tr><td>1<tfoot><tr><td>2",
         R"(table(thead(tr(th("h"))) tbody.b(tr(td("1"))) tfoot(tr(td("2")))))"},
        {"<ul><li>a<li>b", R"(ul(li("a") li("b")))"},
        {"<ul><li>a<ul><li>b</ul>c", R"(ul(li("a" ul(li("b")) "c")))"},
        {"<dl><dt>t<dd>d<dt>u", R"(dl(dt("t") dd("d") dt("u")))"},
        {"<table>abc<tr>", R"("abc" table(tbody*(tr)))"},
        {"<table> <tr>", R"(table(" " tbody*(tr)))"},
        {"<table><tr>\xC2\xA0<td>", "\"\xC2\xA0\" table(tbody*(tr(td)))"},
        {"<body>a<body class=x>b", R"(body("a") "b")"},
        {"<p>x<!--c-->y", R"(p("x" !"c" "y"))"},
        // Stray end tags close nothing and cut nothing off.
        {"<p><b>x</i>y", R"(p(b("x" "y")))"},
        {"<p><b>x</p></b>y", R"(p(b("x")) "y")"},
        {"a</p>b", R"("a" "b")"},
        // End tags may hold white space and attributes before ">".
        {"<p>a</p >b", R"(p("a") "b")"},
        {"<div><p>a</p\nclass=x>b</div >c", R"(div(p("a") "b") "c")"},
        // A "<" that opens no tag is text of the same node.
        {"<p>a < b <= c<i>d</i>", R"(p("a < b <= c" i("d")))"},
        // Invalid UTF-8 never swallows markup.
        {"<p>caf\xE9<br>x", "p(\"caf\xEF\xBF\xBD\" br \"x\")"},
        {"<p>r\xE9sum\xE9</p>y", "p(\"r\xEF\xBF\xBDsum\xEF\xBF\xBD\") \"y\""},
        // Raw text stays one text child; a self-closed raw-text element is empty.
        {"<style>p{}</STYLE>x", R"(style("p{}") "x")"},
        {"<style>p{}</style >x", R"(style("p{}") "x")"},
        // Cut-off formatting is never reopened inside raw text; it waits
        // for the text after it.
        {"<p><b>bold</p><script>var a = 1;</script>after",
         R"(p(b("bold")) script("var a = 1;") b("after"))"},
        {"<p><i>x</p><style>p{}</style><textarea>t</textarea>",
         R"(p(i("x")) style("p{}") i(textarea("t")))"},
        {"<script/><p>x", R"(script p("x"))"},
        {"<br>x<br/>y", R"(br "x" br "y")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree(parse(c.in)), c.tree) << c.in;
}

TEST(dom_builder, implied_closes_report_once) {
    fake_view v;
    parse("<p>one<p>two", &v);
    EXPECT_EQ(v.messages, (std::vector<fake_view::message>{
                              {0, 1, "<p> element is not allowed at (URL(1))\n"}}));
    v.messages.clear();
    parse("\n<ul><li>a\n<li>b", &v);
    EXPECT_EQ(v.messages, (std::vector<fake_view::message>{
                              {0, 1, "<li> element is not allowed at (URL(3))\n"}}));
}

TEST(dom_builder, style_sheets_get_ids_and_lines_with_a_view) {
    fake_view v;
    auto d = parse(
        "<style>a{}</style>\n<link rel=\"stylesheet\" href=x>\n<link rel=icon>\n<script>s</script>"
        "<style>p{}</STYLE>",
        &v);
    ASSERT_EQ(tree(d),
              "style(\"a{}\") \"\n\" link \"\n\" link \"\n\" script(\"s\") style(\"p{}\")");
    auto at = [&](int i) { return static_cast<html::element*>(d->children[i].get()); };
    EXPECT_EQ(at(0)->sequential_id(), "A");
    EXPECT_EQ(at(0)->line_no(), 1);
    EXPECT_EQ(at(2)->sequential_id(), "B");
    EXPECT_EQ(at(2)->line_no(), 2);
    EXPECT_EQ(at(4)->sequential_id(), "");
    EXPECT_EQ(at(6)->line_no(), 4);
    EXPECT_EQ(at(7)->sequential_id(), "C");
    // Without a view nothing is numbered.
    auto plain = parse("<style>a{}</style>");
    EXPECT_EQ(static_cast<html::element*>(plain->children[0].get())->line_no(),
              html::UNDEFINED_INT);
}

TEST(dom_builder, style_keys_stay_ordered_and_prefix_free) {
    EXPECT_EQ(html::document::style_key(65), "A");
    EXPECT_EQ(html::document::style_key(126), "~");
    EXPECT_EQ(html::document::style_key(127), "\x7F"
                                              "0000000000");
    EXPECT_EQ(html::document::style_key(1000), "\x7F"
                                               "0000000873");
    std::vector<std::string> keys;
    for (int c = 65; c < 400; ++c)
        keys.push_back(html::document::style_key(c).c_str());
    for (size_t i = 1; i < keys.size(); ++i) {
        EXPECT_LT(keys[i - 1], keys[i]) << i;
        EXPECT_NE(keys[i].rfind(keys[i - 1], 0), 0u) << i; // no key starts with the one before
    }
}

TEST(dom_builder, long_text_is_cut_into_text_elements) {
    std::string plain(40000, 'x');
    auto d = parse(plain);
    ASSERT_EQ(d->children.size(), 2);
    EXPECT_EQ(d->children[0]->node_name(), "text");
    EXPECT_EQ(d->children[0]->first_node()->chars().length, 32767u);
    EXPECT_EQ(d->children[1]->first_node()->chars().length, 7233u);

    std::string sentences = std::string(20000, 'x') + "." + std::string(19999, 'y');
    d = parse(sentences);
    ASSERT_EQ(d->children.size(), 2);
    EXPECT_EQ(d->children[0]->first_node()->chars().length, 20001u);
    EXPECT_EQ(d->children[1]->first_node()->chars().length, 19999u);
}

TEST(dom_builder, plaintext_becomes_one_text_element_per_line) {
    EXPECT_EQ(tree(parse("<plaintext>  \nline1\n\nline3</plaintext>")),
              R"(plaintext(text("line1") text("") text("line3")))");
}

TEST(dom_builder, selection_markers_become_bookmarks) {
    auto run = [](const std::string& markup, html::bookmark& s, html::bookmark& e) {
        tool::handle<html::document> d(new html::document(tool::string("URL")));
        html::istream in(d->url, bytes_of(markup));
        html::parse_html(nullptr, in, d, &s, &e);
        return d;
    };
    html::bookmark s, e;
    auto d = run("<p>a\xC2\x86"
                 "bc\xC2\x87"
                 "d</p>",
                 s, e);
    html::node* t = d->children[0]->first_node();
    EXPECT_EQ(tree(d), R"(p("abcd"))");
    EXPECT_EQ(s, html::bookmark(t, 1, false));
    EXPECT_EQ(e, html::bookmark(t, 3, false));

    // At the end of a text both stand after its last unit.
    d = run("ab\xC2\x86<b>x\xC2\x87</b>", s, e);
    EXPECT_EQ(s, html::bookmark(d->children[0], 1, true));
    EXPECT_EQ(e, html::bookmark(d->children[1]->first_node(), 0, true));

    // Right before a start tag: the element's start position.
    d = run("\xC2\x86<b>x</b>", s, e);
    EXPECT_EQ(s, d->children[0]->start_pos());
}

TEST(dom_builder, entities_declared_in_the_document) {
    auto d = parse("<!ENTITY who \"world\">hello &who; &platform-cmd-mod;C");
    EXPECT_EQ(tree(d), R"("hello world Ctrl+C")");
}

TEST(dom_builder, nested_entity_declarations_cannot_multiply_without_bound) {
    // Each level names the one below ten times: nine levels would be 10^10
    // characters (the seventh alone took seconds and hundreds of megabytes).
    std::string m = "<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i) {
        m += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            m += "&e" + std::to_string(i - 1) + ";";
        m += "\">";
    }
    auto d = parse(m + "<p>&e9;</p>");
    tool::ustring text = d->get_node_text();
    EXPECT_LE(text.length(), tool::markup::scanner<char16_t>::max_expansion);
    EXPECT_NE(text.chars().index_of(tool::wchars(u"&e")), -1); // past the bound: as written
}

TEST(dom_builder, nesting_and_reopening_are_bounded) {
    fake_view v;
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<div>";
    auto d = parse(deep + "x", &v);
    int depth = 0;
    for (html::node* n = d; n; n = n->last_node())
        ++depth;
    EXPECT_EQ(depth, 513); // the document, 511 levels of elements below it, the text
    EXPECT_EQ(v.messages.size(), 1u);
    // Cut-off formatting comes back for the innermost 16 elements only.
    std::string chain = "<div>";
    for (int i = 0; i < 40; ++i)
        chain += "<b>";
    d = parse(chain + "</div>x");
    depth = 0;
    for (html::node* n = d->last_node(); n->is_element(); n = n->first_node())
        ++depth;
    EXPECT_EQ(depth, 16);
}

TEST(dom_builder, repeated_classes_are_gathered_in_linear_time) {
    EXPECT_EQ(tree(parse("<p class=a .b class=\"\" class=c>x")), R"(p.a.b..c("x"))");
    // 20000 class words in one tag took over half a minute when every word
    // rewrote and re-split the whole value.
    std::string m = "<p";
    for (int i = 0; i < 20000; ++i)
        m += " .a";
    auto start = std::chrono::steady_clock::now();
    auto d = parse(m + ">x");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    auto* p = static_cast<html::element*>(d->children[0].get());
    EXPECT_EQ(p->atts.class_words.size(), 20000);
}

TEST(dom_builder, elements_take_their_attributes_without_room_to_spare) {
    // The reader's bag keeps its room from tag to tag: a tag with many
    // attributes before one with few must not hand its room on.
    auto d = parse("<p class='a b' title=t>x</p><p id=q class=c>y</p><p>z</p>"
                   "<p a=1 b=2 c=3 d=4 e=5 f=6 class='u v w'>m</p><p class=k>n</p>");
    ASSERT_EQ(tree(d), R"(p.a.b("x") p.c("y") p("z") p.u.v.w("m") p.k("n"))");
    for (int i = 0; i < 5; ++i) {
        auto* p = static_cast<html::element*>(d->children[i].get());
        EXPECT_EQ(p->atts.items.capacity(), size_t(p->atts.size()));
        EXPECT_EQ(p->atts.class_words.capacity(), size_t(p->atts.class_words.size()));
    }
    // The words point into the element's own class value.
    auto* p = static_cast<html::element*>(d->children[0].get());
    tool::wchars value = p->atts.at(0).value.chars();
    EXPECT_EQ(p->atts.class_words[1].start, value.start + 2);
}

TEST(dom_builder, stray_table_text_moves_out_in_linear_time) {
    EXPECT_EQ(tree(parse("<table>a<tr>b<tr>c")), R"("a" "b" "c" table(tbody*(tr tr)))");
    // Every moved text renumbered all the nodes before the table: 40000 of
    // them took about a minute.
    std::string m = "<table>";
    for (int i = 0; i < 40000; ++i)
        m += "x<tr>";
    auto start = std::chrono::steady_clock::now();
    auto d = parse(m);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(d->children.size(), 40001);
    EXPECT_EQ(d->children[40000]->node_name(), "table");
}

TEST(dom_builder, raw_text_is_written_back_as_it_stands) {
    auto d = parse("<p><b>bold</p><script>if (a < b && c > d) f(\"&amp;\");</script>after");
    ASSERT_EQ(d->children.size(), 3);
    EXPECT_EQ(html_of(d->children[1]), "<script>if (a < b && c > d) f(\"&amp;\");</script>");
    EXPECT_EQ(html_of(d->children[2]), "<b>after</b>");
}

TEST(dom_builder, a_row_group_keeps_its_attributes) {
    auto d = parse("<table><tr><td>1</td></tr><tfoot class=f id=t><tr><td>2</td></tr></tfoot></table>");
    EXPECT_EQ(html_of(d->children[0]),
              "<table><tr><td>1</td></tr><tfoot class=\"f\" id=\"t\"><tr><td>2</td></tr></tfoot></table>");
}

TEST(dom_builder, runs_of_stray_angle_brackets_make_few_nodes) {
    // Every "<" that opens no tag made a node of its own: 10 MB of them took
    // ten million nodes.
    auto d = parse(std::string(1 << 20, '<'));
    EXPECT_LE(d->children.size(), (1 << 20) / 32767 + 1);
    size_t units = 0;
    auto count = [&units](const html::node* n, auto& self) -> void {
        units += n->chars().length;
        if (n->is_element())
            for (const auto& c : static_cast<const html::element*>(n)->children) self(c.get(), self);
    };
    count(d, count);
    EXPECT_EQ(units, size_t(1) << 20);
}

TEST(dom_builder, at_names_are_counted_however_many_attributes_come_first) {
    // Past eight attributes the reader indexes names itself instead of asking the bag.
    for (int before : {0, 7, 8, 20}) {
        std::string m = "<p";
        for (int i = 0; i < before; ++i)
            m += " a" + std::to_string(i);
        auto d = parse(m + " @x=1 @Y=2>t");
        auto* p = static_cast<html::element*>(d->children[0].get());
        EXPECT_EQ(p->atts.at_names, 2) << before << " attributes first";
    }
}

TEST(dom_builder, many_distinct_attributes_parse_in_linear_time) {
    // Every attribute searched all those before it.
    std::string m = "<p";
    for (int i = 0; i < 100000; ++i)
        m += " q" + std::to_string(i) + "=" + std::to_string(i % 10);
    auto start = std::chrono::steady_clock::now();
    auto d = parse(m + " q5=x>t");
    // About a second in the sanitizer build, 35 s when quadratic; the margin
    // is for loaded machines.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    auto* p = static_cast<html::element*>(d->children[0].get());
    ASSERT_EQ(p->atts.size(), 100000);
    EXPECT_EQ(utf8(p->atts.at(5).value.chars()), "x"); // a repeated name sets the first
    EXPECT_EQ(html::attribute_bag::name_of(p->atts.at(99999)), "q99999");
}

TEST(dom_builder, a_full_document_of_names_leaves_room_for_later_names) {
    // 10,000 distinct attribute names filled the process-wide name table, and
    // every later new name was written back as "UNKNOWN".
    std::string m = "<p";
    for (int i = 0; i < 10000; ++i)
        m += " fill-the-name-table-" + std::to_string(i * 7919) + "=1";
    parse(m + ">x");
    auto d = parse("<p data-late-attribute=5>x</p>");
    EXPECT_EQ(html_of(d->children[0]), "<p data-late-attribute=\"5\">x</p>");
}

// Once the process-wide name table is full, a new attribute name keeps its
// own text rather than turning into a shared "UNKNOWN". Runs in a child
// process, which fills the table.
namespace {
[[noreturn]] void parse_with_a_full_name_table() {
    std::string name(200, 'p');
    for (unsigned n = 0;; ++n) {
        snprintf(name.data(), 9, "%08x", n);
        name[8] = 'p';
        if (gool::name::symbol(tool::chars(name.c_str())) == gool::name::undefined) break;
    }
    std::string m = "<p data-late=1 class=c";
    for (int i = 0; i < 20; ++i)
        m += " late-" + std::to_string(i) + "=" + std::to_string(i);
    auto d = parse(m + " DATA-LATE=2 late-7=x>t</p>");
    std::string want = "<p data-late=\"2\" class=\"c\"";
    for (int i = 0; i < 20; ++i)
        want += " late-" + std::to_string(i) + "=\"" + (i == 7 ? std::string("x") : std::to_string(i)) + "\"";
    want += ">t</p>";
    std::string got = html_of(d->children[0]);
    if (got != want) fprintf(stderr, "%s\n", got.c_str());
    exit(got == want ? 0 : 1);
}
} // namespace

TEST(dom_builder_DeathTest, a_full_name_table_keeps_each_names_text) {
    EXPECT_EXIT(parse_with_a_full_name_table(), ::testing::ExitedWithCode(0), "");
}
