// The clipboard model: the HTML fragment format and the data object.
#include <gtest/gtest.h>
#include <string>
#include "html/dom/element_style_fixture.h"
#include "html/layout/text/selection_ctx.h"
#include "html/view/clipboard.h"

namespace clipboard_test {

using namespace html::clipboard;

namespace {

std::string str(tool::bytes b) { return std::string(reinterpret_cast<const char*>(b.start), b.length); }
// The result only points into the string. A temporary made from a literal lives until the end of
// the full statement, long enough for the call it is passed to, but the view must not be stored.
tool::bytes bytes_of(const std::string& s) { return tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }

const std::string written =
    "Version:1.0\r\nStartHTML:00000110\r\nEndHTML:00000169\r\nStartFragment:00000116\r\nEndFragment:00000144\r\n"
    "SourceUrl:u\r\n<html><!--StartFragment--><b>x</b><!--EndFragment--></html>";

} // namespace

TEST(clipboard_fragment, writes_the_header_offsets_and_reads_them_back) {
    tool::array<unsigned char> out;
    html_cf(bytes_of("<b>x</b>"), tool::chars("u"), out);
    ASSERT_EQ(out.size(), 169);
    EXPECT_EQ(str(out.items()), written);

    uint32_t sh, eh, sf, ef;
    tool::string url;
    EXPECT_TRUE(html::parse_cf_html(out.items(), sh, eh, sf, ef, url));
    EXPECT_EQ(sh, 110u);
    EXPECT_EQ(eh, 169u);
    EXPECT_EQ(sf, 116u);
    EXPECT_EQ(ef, 144u);
    tool::handle<html_item> it = html_item::from_cf_html(out.items());
    // The item takes the StartHTML to EndHTML range, markers included, not just the fragment.
    EXPECT_EQ(str(it->html.items()), written.substr(110));
    EXPECT_EQ(it->url, "u");

    // Marked HTML keeps its own markers; a start marker without its end gives nothing.
    html_cf(bytes_of("a<!--StartFragment-->b<!--EndFragment-->"), tool::chars(""), out);
    EXPECT_NE(str(out.items()).find("<html>a<!--StartFragment-->b"), std::string::npos);
    // The buffer still holds the page written before, so a size of 0 shows that a refused call
    // empties it.
    html_cf(bytes_of("<!--StartFragment-->x"), tool::chars("u"), out);
    EXPECT_EQ(out.size(), 0);
}

TEST(clipboard_fragment, foreign_headers_are_read_with_care) {
    uint32_t sh, eh, sf, ef;
    tool::string url;
    // Names in any case; no EndFragment still parses once StartHTML is reached.
    std::string upper = "sourceurl:x:y\r\nVERSION:1.0\r\nSTARTHTML:72\r\nENDHTML:87\r\nSTARTFRAGMENT:78\r\n<html>ab</html>";
    // The five header lines take 15 + 13 + 14 + 12 + 18 = 72 bytes, which is where the HTML
    // starts; six more for the html tag give 78.
    EXPECT_TRUE(html::parse_cf_html(bytes_of(upper), sh, eh, sf, ef, url));
    EXPECT_EQ(sh, 72u);
    EXPECT_EQ(sf, 78u);
    EXPECT_EQ(ef, 0u);
    // Only the first colon splits the name from the value, so an address keeps its own colons.
    EXPECT_EQ(url, "x:y");
    // Without a StartHTML that is reached and without all four: false.
    EXPECT_FALSE(html::parse_cf_html(bytes_of("StartHTML:900\r\nEndHTML:950\r\n"), sh, eh, sf, ef, url));

    // Offsets past 32 bits, signed or spaced ones read as 0.
    for (const char* bad : {"99999999999999999999", "4294967296", "-5", "+5", " x"}) {
        // 4294967296 is 2 to the power 32, the first value that does not fit. EndHTML still reads
        // as 9, so a bad number spoils its own field and not the ones after it.
        std::string h = std::string("StartHTML:") + bad + "\r\nEndHTML:9\r\n";
        html::parse_cf_html(bytes_of(h), sh, eh, sf, ef, url);
        EXPECT_EQ(sh, 0u) << bad;
        EXPECT_EQ(eh, 9u);
    }
    // In the first case the end, 5, lies before the start, 9. In the second the two header lines
    // take 14 bytes each, so the data starts at 28 and the end is cut from 4000 to 31.
    struct {
        const char* in;
        const char* html;
    } cases[] = {
        // No range: all the bytes.
        {"StartHTML:9\r\nEndHTML:5\r\nxyz", "StartHTML:9\r\nEndHTML:5\r\nxyz"},
        // An end past the data is clamped to it.
        {"StartHTML:28\r\nEndHTML:4000\r\n<p>", "<p>"},
        // A start past the data gives nothing.
        {"StartHTML:500\r\nEndHTML:4000\r\n<p>", ""},
    };
    for (const auto& c : cases) {
        tool::handle<html_item> it = html_item::from_cf_html(bytes_of(c.in));
        EXPECT_EQ(str(it->html.items()), c.html) << c.in;
    }
}

TEST(clipboard_fragment, refuses_pages_the_offsets_cannot_describe) {
    // The room left for the page is the limit less 97 for the fixed header lines, 12 for an empty
    // SourceUrl line, 13 for the html tags and 38 for the two markers. The 1 added makes it one
    // byte too long; taking that byte off again must fill the limit exactly.
    std::string page(max_fragment - 97 - 12 - 13 - 38 + 1, 'x');
    tool::array<unsigned char> out;
    html_cf(bytes_of(page), tool::chars(""), out);
    EXPECT_EQ(out.size(), 0);
    page.resize(page.size() - 1);
    html_cf(bytes_of(page), tool::chars(""), out);
    EXPECT_EQ(size_t(out.size()), max_fragment);
}

TEST(clipboard_data, holds_one_item_of_each_kind_in_place) {
    tool::handle<data> d = new data();
    d->add(new text_item(u"one"));
    d->add(new link_item(u"http://a/", u"A"));
    tool::handle<text_item> second = new text_item(u"two");
    d->add(second);
    ASSERT_EQ(d->items.size(), 2);
    // The new text takes the place of the old at index 0 instead of going to the end, so the order
    // of the kinds is kept.
    EXPECT_EQ(d->items[0].get(), second.get());
    d->add(second);
    EXPECT_EQ(d->items.size(), 2);

    EXPECT_EQ(str(second->bytes()), "two");
    // The address and the caption are joined by a zero byte. The length 11 is given because the
    // string would otherwise end at that byte.
    EXPECT_EQ(str(static_cast<link_item*>(d->find(cf_link))->bytes()), std::string("http://a/\0A", 11));
    tool::handle<file_item> f = new file_item();
    f->files.push(tool::ustring(u"/a"));
    f->files.push(tool::ustring(u"/b\u00e9"));
    // Files are separated by a zero byte with none after the last, and the names are written as
    // UTF-8: 2 + 1 + 2 + 2 bytes, the é taking two.
    EXPECT_EQ(str(f->bytes()), std::string("/a\0/b\xc3\xa9", 7));
    EXPECT_EQ(str(html_item().bytes()), "");
    EXPECT_EQ(f->format_name(), tool::chars("file"));
}

// The platform's clipboard is reached through what it installs; with none
// installed nothing is read and a write reports that nothing was written.
TEST(system_clipboard, empty_until_installed_then_reached_through_the_installed_one) {
    // install() returns the provider it replaces; it is kept here so that the end of the test can
    // put it back.
    provider* was = install(nullptr);
    tool::ustring text;
    EXPECT_EQ(available_formats(), 0u);
    EXPECT_FALSE(set_text(u"a"));
    EXPECT_FALSE(get(text));
    tool::handle<data> none = get(cf_text | cf_html);
    EXPECT_TRUE(!none || none->items.is_empty());

    struct one_text : provider {
        void available_formats(const std::function<bool(clipboard_format)>& f) override { f(cf_text); }
        using provider::available_formats;
        bool get(tool::ustring& out) override {
            out = tool::ustring(u"<a&b>");
            return true;
        }
        using provider::get;
        bool set(tool::wchars t, tool::bytes h) override {
            written = tool::string(t).c_str() + std::string("|") + str(h);
            return true;
        }
        using provider::set;
        // Inside this struct the name means this member and not the expected fragment at the top.
        std::string written;
    } mine;
    EXPECT_EQ(install(&mine), nullptr);
    EXPECT_TRUE(set_text(u"x"));
    // The part after the bar is the HTML, empty because set_text() passes only text.
    EXPECT_EQ(mine.written, "x|");
    EXPECT_EQ(available_formats(), uint32_t(cf_text));
    tool::array<unsigned char> escaped;
    ASSERT_TRUE(get_text(escaped));
    // get_text() into bytes gives the text escaped for use as HTML, while the item read below
    // holds it as it was.
    EXPECT_EQ(str(escaped.items()), "&lt;a&amp;b&gt;");
    // A mask is read through the readers; JSON stands for text.
    tool::handle<data> d = get(cf_json);
    ASSERT_TRUE(d && d->find(cf_text));
    EXPECT_EQ(std::string(tool::string(static_cast<text_item*>(d->find(cf_text))->text.chars()).c_str()), "<a&b>");
    EXPECT_EQ(install(was), &mine);
}

namespace {

struct clipboard_selection : html_test::element_style {
    struct sel_view : html_test::fake_view {
        // The view is a member of the fixture and not a heap object. The extra reference keeps its
        // count from falling to zero, and the view from being deleted, when handles to it are
        // released.
        sel_view() { add_ref(); }
    } rv;
};

} // namespace

TEST_F(clipboard_selection, a_range_gives_text_and_html) {
    doc = html_test::parse("<p #p>a&lt;bc</p>");
    doc->pview(&rv);
    html::application::set_stock_styles(tool::chars("p { display: block }"), false);
    html::node* text = by_id(u"p")->children[0];
    tool::handle<html::selection_ctx> sel = new html::selection_ctx();
    // The text node holds a<bc after parsing. The range runs from before character 1 to after
    // character 2, the flag meaning "after", so it covers the < and the b.
    sel->anchor = html::bookmark(text, 1, false);
    sel->caret = html::bookmark(text, 2, true);
    tool::array<char16_t> plain;
    text_cf(rv, *sel, plain);
    EXPECT_EQ(std::string(tool::string(plain.items()).c_str()), "<b");
    tool::array<unsigned char> html;
    html_cf(rv, *sel, html);
    // The plain text has the bare character, and the HTML output has to escape it again.
    EXPECT_NE(str(html.items()).find("<!--StartFragment-->&lt;b<!--EndFragment-->"), std::string::npos) << str(html.items());
    // A caret is no selection: the HTML output is left as it was.
    sel->anchor = sel->caret;
    sel->set_caret_to(rv, sel->caret, true);
    html_cf(rv, *sel, html);
    // This overload leaves the earlier page in the buffer, unlike the one taking bytes, which
    // empties it when it refuses.
    EXPECT_NE(html.size(), 0);
}

} // namespace clipboard_test
