// A layout at a new width is the layout a view would have made at that width
// from the start: a view, and a frame inside one, laid out at one width and
// then at another, hold the boxes of a fresh layout at the second width.
#include <string>
#include <vector>
#include "html/behaviors/families.h"
#include "html/behaviors/frame.h"
#include "html/behaviors/textarea.h"
#include "html/css/properties.h"
#include "html/dom/bookmark.h"
#include "html/layout/layout_validation.h"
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

// A press finds the page as the next paint shows it. The update after a
// mark lays the marked text area out again with its box and leaves placing
// them to the paint (meanwhile the area, inline among the box's children,
// stood at the box's top): a click before that paint puts the caret on the
// word under the pointer, not a line below it.
TEST_F(relayout, a_press_before_the_paint_finds_a_marked_block_where_the_paint_puts_it) {
    html::behavior::init_edits();
    new_window();
    w->dispatch_behavior_events = true;
    w->fake_mouse = false;
    load("<style>body { font: 14px 'DejaVu Sans' } .row { flow: horizontal } .box { width: 240px }"
         "#t { width: 220px; height: 120px; font: 14px 'DejaVu Sans' } #t::mark(misspell) { font-style: italic }</style>"
         "<div class=row><div class=box>\n <div>notes</div>\n <textarea id=t>wrold and more words\nline two\n"
         "line three\nline four</textarea>\n</div></div>",
         400, 300);
    snapshot();
    auto* area = dynamic_cast<html::behavior::textarea_ctl*>(by_id(u"t")->behavior.get());
    ASSERT_TRUE(area);
    html::node* text = area->text_node();
    const gool::recti r = html::bookmark(text, 2, false).get_caret_rect(*w);
    const html::pointi on_word(r.s.x + 2, (r.s.y + r.e.y) / 2);
    tool::chars misspell[] = {tool::chars("misspell")};
    ASSERT_NE(html::apply_marks(*w, html::bookmark(text, 0, false), html::bookmark(text, 4, true),
                                tool::slice<tool::chars>(misspell, 1)),
              0u);
    // The window's update, then, before its paint, the area alone laid out
    // where it stands (as the window's own updates do in place), not the
    // box around it.
    w->commit_update(false);
    html::measure_inplace(*w, *by_id(u"t"), false);
    w->on_mouse(html::MOUSE_DOWN, 1, 0, on_word, 4);
    w->on_mouse(html::MOUSE_UP, 1, 0, on_word, 4);
    ASSERT_TRUE(area->caret.valid());
    EXPECT_GE(area->caret.caret_index(), 1);
    EXPECT_LE(area->caret.caret_index(), 3);
}

// A change still queued waits for after the press: the window does not show
// it yet, and the link under the pointer takes the press though the block
// above it is about to grow.
TEST_F(relayout, a_press_leaves_a_queued_change_for_after_it) {
    w->fake_mouse = false;
    load("<div id=name style=\"font: 14px 'DejaVu Sans'\">file.htm</div>"
         "<a id=link href=next.htm style=\"display: block; font: 14px 'DejaVu Sans'\">next</a>");
    snapshot();
    const gool::recti l = box(u"link");
    by_id(u"name")->set_attr(html::ATTR_STYLE, tool::wchars(u"height: 60px"), w.get());
    const html::pointi on_link((l.s.x + l.e.x) / 2, (l.s.y + l.e.y) / 2);
    w->on_mouse(html::MOUSE_DOWN, 1, 0, on_link, 4);
    EXPECT_EQ(w->pressed_element.ptr(), by_id(u"link"));
    w->on_mouse(html::MOUSE_UP, 1, 0, on_link, 4);
    snapshot();
    EXPECT_EQ(box(u"link").s.y, 60) << "the change applies after the press";
}

} // namespace

} // namespace relayout_test
