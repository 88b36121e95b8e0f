/*
 * Markup is parsed into documents, and the resulting trees are mostly compared as text. A fake
 * view answers the requests: includes come from its files map, so an entry has to be there before
 * the load that wants it, and the view keeps the fetches, media evaluations and messages for the
 * tests to check. The meta tests look beyond the tree, at the code page left in the input stream
 * and the aliases left in the document.
 */
#include <gtest/gtest.h>
#include "html/dom/document.h"
#include "parse_helpers.h"

using namespace html_test;

namespace {
// The base of relative URLs: inc.htm resolves to a file beside doc.htm, which is the key the tests
// put into files.
const char* const doc_url = "file:///d/doc.htm";

// The page arrives as bytes under doc_url, so it is not fetched itself and fetched lists its
// includes only.
tool::handle<html::document> load(fake_view& v, const std::string& markup) {
    return html::load_html(&v, bytes_of(markup), tool::string(doc_url));
}
} // namespace

TEST(includes, splice_the_loaded_document) {
    fake_view v;
    v.files["file:///d/inc.htm"] = "<i>in</i>";
    EXPECT_EQ(tree(load(v, "<p>a<include src=inc.htm />b</p>")), R"(p("a" i("in") "b"))");
    EXPECT_EQ(v.fetched, (std::vector<std::string>{"file:///d/inc.htm"}));

    // Content of a loaded include is the fallback: it goes, nested includes too.
    EXPECT_EQ(tree(load(v, "<include src=inc.htm>old<include src=x>n</include>old</include>after")),
              R"(i("in") "after")");
    // A relative URL inside an included document resolves against that document.
    v.files["file:///d/sub/outer.htm"] = "<include src=inner.htm />";
    // Registered under sub/ only: resolved against the page, inner.htm would name a file that is
    // not in the map.
    v.files["file:///d/sub/inner.htm"] = "<b>deep</b>";
    EXPECT_EQ(tree(load(v, "<include src='sub/outer.htm' />")), R"(b("deep"))");
}

TEST(includes, a_failed_include_keeps_its_content_up_to_its_end_tag) {
    fake_view v;
    EXPECT_EQ(tree(load(v, "<div><include src=missing.htm><b>f</b></include><p>after</div>")),
              R"(div(include(b("f")) p("after")))");
    EXPECT_EQ(tree(load(v, "<p>a<include src=missing.htm />b")), R"(p("a" "b"))");
    // Without a view nothing is loaded.
    EXPECT_EQ(tree(parse("<include src=x>f</include>y")), R"(include("f") "y")");
}

TEST(includes, a_cycle_shows_an_error_paragraph) {
    fake_view v;
    // The file exists, so the error below comes from the cycle and not from a failed load.
    v.files[doc_url] = "<include src=doc.htm />";
    auto d = load(v, "<include src=doc.htm />");
    ASSERT_EQ(d->children.size(), 1);
    EXPECT_EQ(html_of(d->children[0]),
              "<p style=\"color:red\">ERROR: cyclic INCLUDE of url file:///d/doc.htm</p>");
}

TEST(includes, utf16_data_inside_utf8) {
    fake_view v;
    std::string wide("\xFF\xFE", 2);
    // Low byte first, then a zero, to match the FF FE mark: E9 becomes U+00E9, which is C3 A9 in
    // UTF-8, the same bytes the page holds after the include.
    for (char c : std::string("<b>\xE9</b>"))
        wide += c, wide += '\0';
    v.files["file:///d/w.htm"] = wide;
    EXPECT_EQ(tree(load(v, "<include src=w.htm />\xC3\xA9")), "b(\"\xC3\xA9\") \"\xC3\xA9\"");
}

TEST(includes, media_conditions) {
    fake_view v;
    v.files["file:///d/inc.htm"] = "<i>in</i>";
    EXPECT_EQ(tree(load(v, "<include src=inc.htm media='' />")), R"(i("in"))");
    // An empty condition includes without asking the view; the counter adds up over loads, so 1
    // below is the second load's.
    EXPECT_EQ(v.media_evaluations, 0);
    EXPECT_EQ(tree(load(v, "<include src=inc.htm media='(width > 100)' />")), R"(i("in"))");
    EXPECT_EQ(v.media_evaluations, 1);
    v.media_result = false;
    EXPECT_EQ(tree(load(v, "<include src=inc.htm media='(width > 100)'>no</include>")),
              R"(include("no"))");
    EXPECT_TRUE(v.messages.empty());
    EXPECT_EQ(tree(load(v, "\n<include src=inc.htm media='(width >' />x")), R"("x")");
    EXPECT_EQ(v.messages, (std::vector<fake_view::message>{
                              {2, 1, "error parsing media section at (file:///d/doc.htm(2))\n"}}));
}

TEST(meta, encodings) {
    static const struct {
        const char* markup;
        unsigned code_page;
    } cases[] = {
        {"<meta charset=utf-16le><p>x", 1200},
        {"<meta http-equiv=Content-Type content='text/html; CHARSET= utf-7 '>x", 65000},
        {"<meta http-equiv=content-type content=text/html>x", 0}, // "system" fixes nothing
        {"<meta charset=nonsense><meta charset=utf-8>x", 65001},
        {"\xEF\xBB\xBF<meta charset=utf-16le>x", 65001}, // a byte-order mark wins
    };
    // The stream is made here, not by load_html, so its code page can be read after parsing.
    for (const auto& c : cases) {
        tool::handle<html::document> d(new html::document(tool::string("URL")));
        std::string markup = c.markup;
        html::istream in(d->url, bytes_of(markup));
        html::parse_html(nullptr, in, d, nullptr, nullptr);
        EXPECT_EQ(in.code_page, c.code_page) << c.markup;
        EXPECT_EQ(tree(d).find("meta"), std::string::npos) << c.markup;
    }
}

TEST(meta, aliases) {
    fake_view v;
    auto d = load(v, "<meta alias=home href=start.htm><meta alias=empty>");
    // Alias metas stay in the tree, unlike those that set an encoding.
    EXPECT_EQ(tree(d), "meta meta");
    tool::string url;
    EXPECT_TRUE(d->url_aliases.find(tool::string("home"), url));
    EXPECT_EQ(url, "file:///d/start.htm");
    EXPECT_FALSE(d->url_aliases.exists(tool::string("empty")));
}
