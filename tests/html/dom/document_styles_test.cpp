// The document's style sheets: style elements and links as the view loads
// a document, their keys, the language filter, sheets loaded once, sheets
// by URL, and sheet data that arrives later.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "../view/headless_window.h"
#include "gool/cursor.h"
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/dom/document.h"
#include "html/dom/image_ref.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/request.h"

using tool::handle;

namespace {

// Keeps debug messages instead of printing them. The text and its two numbers go into parallel
// vectors at the same index, so a test that clears one has to clear the other.
struct printing_window : html_test::headless_window {
    std::vector<std::string> printed;
    std::vector<std::pair<unsigned, unsigned>> printed_by; // subsystem, severity
    void do_debug_print(unsigned subsystem, unsigned severity, tool::wchars text) override {
        printed.push_back(tool::string(text).c_str());
        printed_by.push_back({subsystem, severity});
    }
};

// The sheet keys of the document's rules (the parser adds a character of
// its own to each).
std::string keys_of(html::document* d) {
    // One entry per rule and not per sheet, so a sheet of two rules gives "A,A". The last
    // character of each key is cut off before joining.
    std::string out;
    for (auto& r : static_cast<html::style_bag*>(d->get_style_bag())->rules) {
        if (!out.empty()) out += ",";
        std::string k = r->origin_key.c_str();
        out += k.substr(0, k.size() - 1);
    }
    return out;
}

// A style sheet file of the text; removed at the end of the test.
struct sheet_file {
    std::string path;
    explicit sheet_file(const std::string& text) {
        // mkstemp() overwrites the six X with a unique ending, so the name has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/ostrel_sheet_XXXXXX";
        int fd = mkstemp(name);
        ::close(fd);
        path = name;
        // The stream is a temporary, closed at the end of this statement; the text is therefore in
        // the file before any document asks for it.
        std::ofstream(path) << text;
    }
    ~sheet_file() { std::remove(path.c_str()); }
    // The path starts with a slash, so the result has the three slashes of a file URL.
    std::string url() const { return "file://" + path; }
};

struct document_styles : ::testing::Test {
    handle<printing_window> w = new printing_window();
    // The document is borrowed from the window. A test that loads again takes the new pointer and
    // drops the old one, along with any elements found in it.
    html::document* load(const std::string& markup) {
        w->load_html(tool::bytes((const unsigned char*)markup.data(), markup.size()), tool::string("file:///t/page.htm"));
        return w->doc();
    }
    // Searches depth first in document order, so the result is the earliest match. The starting
    // element itself is not considered, and null means no match. Text nodes are passed over before
    // the cast, which would be wrong for them.
    static html::element* first(html::element* in, unsigned tag) {
        for (auto& n : in->children) {
            if (!n->is_element()) continue;
            auto* e = static_cast<html::element*>(n.get());
            if (e->tag_id() == tag) return e;
            if (html::element* found = first(e, tag)) return found;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(document_styles, style_elements_take_the_document_keys_in_order) {
    html::document* d = load("<style>p{color:red}</style><style>div{color:blue}</style><p>x</p>");
    EXPECT_EQ(keys_of(d), "A,B");
    // The same element again is the same sheet, skipped.
    html::element* style = first(d, html::tag::STYLE);
    tool::ustring text = u"p{color:green}";
    // The text is new but the element is not, and the element decides: the call returns false and
    // no key is used up.
    EXPECT_FALSE(d->load_style(style, text));
    EXPECT_EQ(keys_of(d), "A,B");
}

// The two elements share URL and source line, so telling sheets apart by those alone would lose
// the second.
TEST_F(document_styles, two_style_elements_on_one_line_both_load) {
    html::document* d = load("<style>p{color:red}</style> <style>p{color:blue}</style>");
    EXPECT_EQ(keys_of(d), "A,B");
}

// The filter compares whole language names: "DE" matches de, but "de-ch" does not. The page's
// language comes from the html element, and a mismatch has to leave exactly one message.
TEST_F(document_styles, the_language_filter_matches_any_letter_case) {
    static const struct {
        const char* lang;
        bool loads;
    } cases[] = {{"DE", true}, {"en", true}, {"fr", false}, {"de-ch", false}};
    for (const auto& c : cases) {
        // One window serves all rows, so the messages of the previous row have to go first.
        w->printed.clear();
        w->printed_by.clear();
        html::document* d =
            load(std::string("<html lang=") + c.lang + "><style forlang='en;de'>p{color:red}</style><p>x</p></html>");
        EXPECT_EQ(keys_of(d), c.loads ? "A" : "") << c.lang;
        EXPECT_EQ(w->printed.size(), c.loads ? 0u : 1u) << c.lang;
        // The size check above does not end the test when it fails, so the first message is read
        // only if there is one.
        if (!c.loads && !w->printed.empty()) {
            EXPECT_EQ(w->printed_by[0], (std::pair<unsigned, unsigned>(2, 1)));
            EXPECT_NE(w->printed[0].find("style declaration skipped, language " + std::string(c.lang) +
                                         " mismatch en;de at (file:///t/page.htm(1))"),
                      std::string::npos)
                << w->printed[0];
            // Skipped by the filter counts as done.
            tool::ustring again = u"p{color:blue}";
            EXPECT_TRUE(d->load_style(first(d, html::tag::STYLE), again)) << c.lang;
            EXPECT_EQ(keys_of(d), "") << c.lang;
        }
    }
}

TEST_F(document_styles, linked_sheets_load_once_and_not_when_disabled) {
    sheet_file sheet("p { color: red } div { color: blue }");
    html::document* d = load("<link rel=stylesheet href='" + sheet.url() + "'><link rel=stylesheet href='" +
                             sheet.url() + "'><p>x</p>");
    EXPECT_EQ(keys_of(d), "A,A"); // two rules of one sheet, parsed once
    html::element* p = first(d, html::tag::P);
    ASSERT_TRUE(p);
    // The colour shows that the linked rules really reach the paragraph, beyond being listed in
    // the bag.
    EXPECT_EQ(p->get_style(*w)->color, gool::color_v::literal(255, 0, 0));

    d = load("<link rel=stylesheet disabled href='" + sheet.url() + "'><p>x</p>");
    EXPECT_EQ(keys_of(d), "");
    // The same address under another rel value is not taken as a style sheet.
    d = load("<link rel=icon href='" + sheet.url() + "'><p>x</p>");
    EXPECT_EQ(keys_of(d), "");
}

// Tries the same element under three conditions. A refused attempt must not be remembered: the
// last call still returns true and gets the key A, as if the earlier ones had not happened.
TEST_F(document_styles, no_sheets_for_a_document_with_styles_off_or_anonymous) {
    html::document* d = load("<p>x</p>");
    html::element* style = new html::element(html::tag::STYLE);
    d->append(style, nullptr);
    tool::ustring text = u"p{color:red}";
    d->styles_enabled = 0;
    EXPECT_FALSE(d->load_style(style, text));
    d->styles_enabled = 1;
    d->flags |= html::element::ANONYMOUS;
    d->handle_style(style);
    EXPECT_EQ(keys_of(d), "");
    d->flags &= ~html::element::ANONYMOUS;
    EXPECT_TRUE(d->load_style(style, text));
    EXPECT_EQ(keys_of(d), "A");
}

// The first load succeeds; a repeat of the same address and a file that does not exist both return
// false and add no rules, so a single z remains.
TEST_F(document_styles, a_sheet_by_url_takes_the_key_z_once) {
    sheet_file sheet("p { color: red }");
    html::document* d = load("<p>x</p>");
    EXPECT_TRUE(d->load_style(tool::string(sheet.url().c_str())));
    EXPECT_FALSE(d->load_style(tool::string(sheet.url().c_str())));
    EXPECT_FALSE(d->load_style(tool::string("file:///no/such/sheet.css")));
    EXPECT_EQ(keys_of(d), "z");
    handle<html::document> alone = new html::document(tool::string("file:///t/x.htm"));
    EXPECT_FALSE(alone->load_style(tool::string(sheet.url().c_str()))); // no view
}

// Delivers a request by hand, twice. The rules must be added once, whereas the behavior is told
// both times.
TEST_F(document_styles, arriving_sheet_data_is_parsed_once_then_the_document_restyled) {
    html::document* d = load("<p>x</p>");
    html::element* p = first(d, html::tag::P);
    ASSERT_TRUE(p);
    // Reading the style now makes sure blue is not there beforehand, so the blue found at the end
    // must come from the late sheet.
    EXPECT_NE(p->get_style(*w)->color, gool::color_v::literal(0, 0, 255));
    // The document's behaviors hear of the data last, each time it comes.
    struct listener : html::ctl {
        html::document* d;
        std::vector<std::string> keys_seen;
        explicit listener(html::document* d) : d(d) { subscription = html::HANDLE_DATA_ARRIVED; }
        bool on_data_arrived(html::view&, html::element*, html::request*) override {
            // Takes the keys at the moment of the call. Finding "C" already in the first record
            // proves that the sheet was parsed before the behavior was told.
            keys_seen.push_back(keys_of(d));
            return false;
        }
    };
    handle<listener> heard = new listener(d);
    d->behavior = heard.get();
    handle<html::request> rq = new html::request("file:///t/late.css", html::RT_DATA_STYLE);
    // No fetch is made: key and data are filled in here, and the rules take over this key.
    rq->origin_key = "C";
    const char css[] = "p { color: blue }";
    rq->data.push((const unsigned char*)css, sizeof css - 1);
    d->on_data_arrived(*w, rq);
    d->on_data_arrived(*w, rq);
    // Detached after the two deliveries, so the next request is not recorded.
    d->behavior = nullptr;
    EXPECT_EQ(keys_of(d), "C");
    EXPECT_EQ(heard->keys_seen, (std::vector<std::string>{"C", "C"}));
    // The request's media text holds the sheet back while it does not hold.
    w->media_vars[tool::string("tv")] = tool::value(false);
    handle<html::request> tv = new html::request("file:///t/tv.css", html::RT_DATA_STYLE);
    tv->origin_key = "D";
    tv->media = u"tv";
    const char tv_css[] = "p { color: green }";
    tv->data.push((const unsigned char*)tv_css, sizeof tv_css - 1);
    d->on_data_arrived(*w, tv);
    EXPECT_EQ(keys_of(d), "C");
    EXPECT_EQ(p->get_style(*w)->color, gool::color_v::literal(0, 0, 255));
}

TEST_F(document_styles, pages_cover_the_document_up_to_a_thousand) {
    w->on_size({320, 200});
    // Reused for several documents, and each call has to start it afresh: if pages were appended,
    // the third entry below would be 100 to 199 and not 200 to 299.
    tool::array<gool::geom::range_t<int>> pages;
    EXPECT_EQ(load("")->paginate(*w, 100, pages), 1);
    EXPECT_EQ(pages[0], gool::geom::range_t<int>(0, 99));
    // With no margins and automatic heights the div alone sets the length. 250 pixels at 100 per
    // page make three pages, the last one at full height up to 299. Ranges include both ends.
    html::document* d = load("<style>html,body { margin: 0; height: auto } div { height: 250px }</style><div></div>");
    EXPECT_EQ(d->paginate(*w, 100, pages), 3);
    EXPECT_EQ(pages[2], gool::geom::range_t<int>(200, 299));
    d = load("<style>html,body { margin: 0; height: auto } div { height: 200000px }</style><div></div>");
    // 200000 pixels would need 2000 pages; the count stops at 1000.
    EXPECT_EQ(d->paginate(*w, 100, pages), 1000);
    // Without a language of its own the document speaks the view's.
    EXPECT_EQ(d->get_lang(), w->get_lang());
}

TEST_F(document_styles, arriving_images_and_cursors_reach_their_handlers_once) {
    html::document* d = load("<p>x</p>");
    const char bytes[] = "not an image";
    static const struct {
        int kind;
        const char* url;
    } cases[] = {{html::RT_DATA_IMAGE, "file:///t/i.png"}, {html::RT_DATA_CURSOR, "file:///t/c.cur"}};
    for (const auto& c : cases) {
        tool::string url(c.url);
        // Looks into the registry that belongs to the kind of the row.
        auto known = [&] { return c.kind == html::RT_DATA_IMAGE ? d->images.exists(url) : d->cursors.exists(url); };
        handle<html::request> rq = new html::request(c.url, c.kind);
        rq->data.push((const unsigned char*)bytes, sizeof bytes - 1);
        d->on_data_arrived(*w, rq);
        EXPECT_TRUE(known()) << c.url; // kept even when it does not decode
        // The entry is taken out between the deliveries, so a second handling would show by
        // putting it back. The other registry simply has nothing under this address.
        d->images.remove(url);
        d->cursors.remove(url);
        d->on_data_arrived(*w, rq); // delivered already
        EXPECT_FALSE(known()) << c.url;
    }
}

TEST_F(document_styles, the_last_counted_request_of_a_parsed_document_completes_it) {
    html::document* d = load("<p>x</p>");
    html::element* p = first(d, html::tag::P);
    ASSERT_TRUE(p);
    // Lets the work left over from loading finish, so it cannot add to the later count. The limit
    // of 100 rounds keeps the test from hanging if there is always more to do.
    for (int i = 0; i < 100 && w->run_idle(); ++i) {}
    auto completions = [&] {
        int n = 0;
        // Counts just the events with code 152 whose target is the document itself.
        for (const auto& e : w->sent) n += e.code == 152 && e.target == d;
        return n;
    };
    int before = completions();
    // Nothing listens on this port: each request fails at once and its end
    // waits in the view's queue. A raw request is not counted.
    std::vector<handle<html::request>> sent;
    for (int kind : {html::RT_DATA_IMAGE, html::RT_DATA_STYLE, html::RT_DATA_CURSOR, html::RT_DATA_SCRIPT,
                     html::RT_DATA_RAW}) {
        handle<html::request> rq = new html::request("http://127.0.0.1:9/x", kind);
        // The element ties the request to its document, whose counter is checked below.
        rq->element = p;
        w->fetch_request_data(rq, false);
        sent.push_back(rq);
    }
    // Five requests were sent and the raw one does not count. The check comes before the idle
    // rounds, while the ends are still queued.
    EXPECT_EQ(d->pending_requests, 4);
    for (int i = 0; i < 100 && w->run_idle(); ++i) {}
    EXPECT_EQ(d->pending_requests, 0);
    // Four counted requests end, but only the one that brings the counter to 0 may send the event,
    // hence exactly one more than before.
    EXPECT_EQ(completions(), before + 1);
}
