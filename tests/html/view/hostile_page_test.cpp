// Pages written to hurt: absurd lengths and font sizes, and very wide trees.
// They load, lay out and paint without overflow, leaks or quadratic passes.
#include <gtest/gtest.h>
#include <time.h>
#include <algorithm>
#include <string>
#include "headless_window.h"
#include "html/dom/document.h"
#include "html/layout/layout_data.h"

namespace {

using html_test::headless_window;

tool::handle<headless_window> laid_out(const std::string& page) {
    tool::handle<headless_window> w = new headless_window();
    w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()), "file:///h.htm");
    w->on_size({400, 300});
    w->commit_update(false);
    w->doc()->measure(*w, w->client_size);
    return w;
}

html::element* by_id(headless_window& w, const char16_t* id) { return w.doc()->find_by_id(tool::wchars(id), true, false); }

bool unstyled(const html::element* e) { return !e->style || e->style.get() == html::element::null_style(); }

// Sums of margins, borders and paddings saturate instead of wrapping: the
// sanitizer build stops at a signed overflow.
TEST(hostile_pages, huge_margins_and_letter_spacing_saturate) {
    tool::handle<headless_window> w = laid_out(
        "<body><div id=a style='margin:1e30%;border:1px solid;position:relative'>margin 1e30%</div>"
        "<div id=b style='letter-spacing:1e30%;border:1px solid;position:relative'>letter-spacing 1e30%</div>"
        "<div id=c style='margin:-1e30%;padding:1e30%;border:1px solid'>x</div>"
        "<table><tr><td style='padding:1e30%;border:1px solid'>x</td></tr></table></body>");
    html::element* a = by_id(*w, u"a");
    ASSERT_TRUE(a && a->layout);
    EXPECT_GE(a->layout->x, 0); // placed past its margin, not wrapped round
    ASSERT_TRUE(by_id(*w, u"b"));
    ASSERT_TRUE(by_id(*w, u"c"));
    w->stop();
}

// The layouts, their children and their own boxes with lengths at both ends
// of the range: the sums of margins, borders, paddings and positions
// saturate in each (floats, positioned and inline blocks among them), and
// so do the scroll ranges of the extents they make.
TEST(hostile_pages, layouts_saturate_huge_box_lengths) {
    const char* flows[] = {"", "flow:vertical", "flow:horizontal", "flow:horizontal-wrap", "flow:vertical-wrap",
                           "flow:grid", "flow:columns", "flow:stack", "flow:table", "display:inline-block",
                           "overflow:auto", "flow:grid;overflow:scroll"};
    const char* boxes[] = {
        "margin:1e30%",
        "margin:-1e30%",
        "padding:1e30%",
        "padding:1e30%;box-sizing:border-box;width:1e30%",
        "margin:1e30% -1e30%;padding:1e30% 1e30% 0 0;height:1e30%",
        "position:absolute;padding:1e30%;left:1e30%;right:-1e30%",
        "float:left;margin:1e30%;padding:1e30%;min-width:1e30%",
        "display:inline-block;margin:-1e30% 1e30%;padding:1e30%",
        "margin:1e30px;padding:1e30px;border-spacing:1e30px",
    };
    for (const char* flow : flows)
        for (const char* box : boxes) {
            SCOPED_TRACE(std::string(flow) + " / " + box);
            std::string b = std::string("border:1px solid;") + box;
            std::string page = "<body style='" + b + "'><div id=o style='" + flow + ";" + b + "'>";
            for (int i = 0; i < 3; ++i) page += "<div style='" + b + "'>a b</div>";
            page += "<img style='" + b + ";width:10px;height:10px'><span style='" + b + "'>c</span>";
            tool::handle<headless_window> w = laid_out(page + "</div><p style='" + b + "'>z</p></body>");
            html::element* o = by_id(*w, u"o");
            ASSERT_TRUE(o && o->layout);
            w->stop();
        }
}

// A text far beyond the font size cap is laid out with a font at the cap:
// nothing the rasterizer made for it is lost (the leak check at exit).
TEST(hostile_pages, huge_font_sizes_are_clamped) {
    tool::handle<headless_window> w = laid_out("<body><p id=p style='font-size:100000px'>Hello</p></body>");
    html::element* p = by_id(*w, u"p");
    ASSERT_TRUE(p && p->layout);
    w->stop();
}

// Dropping the styles of a body of many siblings visits each once.
TEST(hostile_pages, dropping_styles_of_many_siblings_reaches_every_one) {
    std::string page = "<body>";
    for (int i = 0; i < 3000; ++i) page += "<p>a</p>";
    tool::handle<headless_window> w = laid_out(page + "<p id=last>z</p></body>");
    html::element* last = by_id(*w, u"last");
    ASSERT_TRUE(last);
    ASSERT_FALSE(unstyled(last));
    w->drop_styles(w->doc());
    EXPECT_TRUE(unstyled(last));
    EXPECT_TRUE(unstyled(w->doc()->first_element()));
    w->stop();
}

// The same costs one step per sibling: sixteen times the siblings take
// about sixteen times as long (more when the large tree falls out of the
// caches), where a search of the siblings for each (the fault this guards
// against) takes some 250 times as long. The thread's own processor time
// and the best of five drops count, so another process taking the core
// between two readings of the clock does not decide.
TEST(hostile_pages, dropping_styles_of_many_siblings_is_linear) {
    auto best_drop_ms = [](int siblings) {
        std::string page = "<body id=b>";
        for (int i = 0; i < siblings; ++i) page += "<p>a</p>";
        tool::handle<headless_window> w = laid_out(page + "</body>");
        html::element* body = by_id(*w, u"b");
        auto cpu_ms = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
        };
        double best = 1e30;
        for (int round = 0; round < 5; ++round) {
            for (html::element* p = body->first_element(); p; p = body->next_child(p)) p->get_style(*w);
            double start = cpu_ms();
            w->drop_styles(w->doc());
            best = std::min(best, cpu_ms() - start);
        }
        w->stop();
        return best;
    };
    double small = best_drop_ms(1000), large = best_drop_ms(16000);
    EXPECT_LT(large, 64 * std::max(small, 0.05)) << small << " ms for 1,000 siblings, " << large << " ms for 16,000";
}

} // namespace
