// A layout at a new width is the layout a view would have made at that width
// from the start: a view, and a frame inside one, laid out at one width and
// then at another, hold the boxes of a fresh layout at the second width.
#include <string>
#include <vector>
#include "html/behaviors/families.h"
#include "html/behaviors/frame.h"
#include "html/css/properties.h"
#include "html/dom/bookmark.h"
#include "html/layout/text_marks.h"
#include "page_fixture.h"

namespace relayout_test {

using namespace paint_test;

namespace {

// Every element's border box in view coordinates, in document order, each
// named by its path for a failure.
std::vector<std::pair<std::string, gool::recti>> all_boxes(html::view& v, html::element& root) {
    std::vector<std::pair<std::string, gool::recti>> out;
    auto walk = [&](auto& self, html::element& el, const std::string& path) -> void {
        out.push_back({path, el.border_box(v, html::element::TO_VIEW)});
        int i = 0;
        for (const tool::handle<html::node>& n : el.children)
            if (n->is_element()) {
                auto& c = static_cast<html::element&>(*n);
                self(self, c, path + "/" + c.tag_selector_text().c_str() + "[" + std::to_string(i++) + "]");
            }
    };
    walk(walk, root, "root");
    return out;
}

// A style attribute giving the width in pixels.
tool::ustring width_style(int px) {
    tool::ustring s;
    s.format(u"width:%dpx", px);
    return s;
}

struct relayout : page {
    static void SetUpTestSuite() { html::behavior::init_frame(); }
    // A window of its own for each layout compared.
    void new_window() {
        w->stop();
        w = new pixel_window();
    }
    // The boxes of the content in a frame of the width inside the window, or
    // in the window itself (frame = false); `then` a second width to lay
    // the same view out at.
    std::vector<std::pair<std::string, gool::recti>> boxes(const std::string& content, bool frame, int width,
                                                           int then = 0) {
        new_window();
        if (!frame) {
            load(content, width, 300);
            if (then) w->on_size({then, 300});
            return all_boxes(*w, *w->doc());
        }
        load("<style>frame { behavior: frame; display: block; height: 300px }</style><frame id=f></frame>", 600, 300);
        html::element* f = by_id(u"f");
        f->set_attr(html::ATTR_STYLE, width_style(width).chars(), w.get());
        auto* fc = static_cast<html::behavior::frame_ctl*>(f->get_named_behavior("frame"));
        std::string inner = "<html><body style='margin:0'>" + content + "</body></html>";
        EXPECT_TRUE(fc->load(*w, f, tool::string("file:///inner.htm"),
                             tool::bytes(reinterpret_cast<const unsigned char*>(inner.data()), inner.size()), tool::string()));
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        if (then) {
            // As a frame set's splitter does: a new width, the frame's
            // styles dropped and its container measured at once.
            f->set_style_attribute(html::cssa::lookup("width"), tool::value::make_length(then * 1000, tool::value::PPX));
            f->drop_style(w.get());
            f->request_delayed_measure(*w, true);
            html::element* set = f->parent.ptr();
            set->drop_minmax_dim();
            set->commit_measure(*w);
        }
        html::document* d = html::behavior::frame_ctl::root(f);
        return d ? all_boxes(*w, *d) : decltype(all_boxes(*w, *d)){};
    }
};

// An inline image keeps its height on its line (its line is an anonymous
// paragraph, whose style a frame set's splitter drops with the frame's), a
// paragraph its lines, a block of code its height.
TEST_F(relayout, at_a_new_width_gives_the_first_layout_at_that_width) {
    static const struct {
        const char* what;
        const char* content;
    } pages[] = {
        {"an image on a line of its own above blocks",
         "<style>body { font: 14px 'DejaVu Sans' } a { display: block; margin: 4px 0 } img { width: 48px; height: 48px }"
         "</style><img><p>Pages</p><a href=form.htm>The form</a><a href=about.htm>About these frames</a>"},
        {"a paragraph that wraps above a control",
         "<div style=\"padding:10px; font:14px 'DejaVu Sans'\"><p>Choose a colour of the list below:</p>"
         "<select><option>Red</option><option>Yellow</option></select><div>value: Red</div><button>OK</button></div>"},
        {"code with an italic comment",
         "<pre style=\"padding:8px; border:1px solid #ddd; font:13px 'DejaVu Sans Mono'\">// totals of a list\n"
         "const prices = [1.5, 20];\n<i>// a comment</i>\nconsole.log(\"total: \" + total);</pre>"},
    };
    const int widths[][2] = {{400, 120}, {120, 400}, {400, 260}};
    for (bool frame : {false, true})
        for (const auto& pc : pages)
            for (const auto& wd : widths) {
                SCOPED_TRACE(std::string(pc.what) + (frame ? " in a frame" : "") + " at " + std::to_string(wd[0]) +
                             " then " + std::to_string(wd[1]));
                auto got = boxes(pc.content, frame, wd[0], wd[1]);
                auto want = boxes(pc.content, frame, wd[1]);
                ASSERT_EQ(got.size(), want.size());
                ASSERT_GT(got.size(), 3u);
                for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].second, want[i].second) << got[i].first;
            }
}

// Code whose comment is marked with a taller line has the height its lines
// give it from the first paint on, as a layout at a new width gives it: the
// mark lays the block and its parents out again, not only paints them.
TEST_F(relayout, marked_text_has_the_height_of_its_lines) {
    const std::string content = "<style>pre::mark(comment) { line-height: 40px }</style>"
                                "<pre id=p style='margin:0; font:system; line-height:20px'>// totals of a price list\n"
                                "const prices = [1.5, 20, 0x1F];</pre><div id=after>after</div>";
    auto laid_out = [&](int width, int then) {
        new_window();
        load(content, width, 300);
        snapshot();
        html::node* text = by_id(u"p")->children[0].get();
        tool::chars comment[] = {tool::chars("comment")};
        EXPECT_NE(html::apply_marks(*w, html::bookmark(text, 0, false), html::bookmark(text, 24, false),
                                    tool::slice<tool::chars>(comment, 1)),
                  0u);
        snapshot(); // the update and a paint, as the window makes them
        if (then) {
            w->on_size({then, 300});
            snapshot();
        }
        return std::pair{box(u"p"), box(u"after")};
    };
    for (auto [a, b] : {std::pair{300, 0}, std::pair{600, 300}}) {
        SCOPED_TRACE(std::to_string(a) + " then " + std::to_string(b));
        auto [pre, after] = laid_out(a, b);
        EXPECT_EQ(pre.height(), 40 + 20);
        EXPECT_EQ(after.s.y, pre.e.y) << "what follows stands below the block";
    }
}

} // namespace

} // namespace relayout_test
