#pragma once
// html::text_block: the layout kind of an element whose whole content is one
// text flow (paragraphs, list markers, the content of text inputs). The
// element's layout data is the flow itself; the kind shapes it lazily (once
// per content change), flows it on every width change, measures it for its
// parent's block layout and splits it across pages.
//
// While the element's layout is being set up (element::LAYOUT_SETTING_UP)
// every measuring and caret entry answers 0, false or nothing, and so does a
// re-entrant call while the flow is being set up or flowed (`in_flow`).
#include <atomic>
#include "gool/geom.h"
#include "html/layout/layout_class.h"
#include "html/layout/text/text_flow.h"

namespace tool {
class spell_checker;
}

namespace html {

class text_block : public layout_class {
public:
    // The flow as the element's layout data, told apart by its own marker.
    class layout_data : public tflow::text_flow {
    public:
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override { return m == class_marker(); }
        static const void* class_marker();
    };
    using page_range = gool::geom::range_t<int>;

    LAYOUT_KIND kind() const override { return LAYOUT_TEXT_BLOCK; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.is_of_type(layout_data::class_marker());
    }
    bool is_layout_container() const override { return true; }
    bool is_block_container() const override { return true; }
    // Re-types the element and flows its laid-out nodes.
    element* setup_on(view& v, element& el) const override;
    // The inline elements of the flow, in order.
    bool ui_content_children(const element& el, element_list& out) const override;

    // The min-content and max-content widths of the flow plus the
    // horizontal borders and paddings.
    void calc_intrinsic_widths(view& v, element& el) const override;
    // Flows the text at max(client width, min-content width), at least at
    // the max-content width when lines do not wrap; answers the content
    // height. A second pass at the same width answers from the cache.
    int layout_width(view& v, element& el, int width) const override;
    // Applies vertical-align to the content shift; answers the width of
    // the last width pass.
    int layout_height(view& v, element& el, int height) const override;
    bool is_caret_pos_at(view& v, const element& el, const bookmark& b) const override;
    bool advance_caret_pos(view& v, element& el, bookmark& b, int dir,
                           tool::array<char16_t>* out) const override;
    // Painting, caret geometry and hit testing (text_block_paint.cpp). With
    // element::LAYOUT_SETTING_UP set nothing is painted and every query
    // answers false, null or the empty bookmark.
    // The glyph runs at origin - content shift, between the stacking
    // context's lower and upper layers; a block that scrolls paints clipped
    // and scrolled instead.
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override;
    // Caret metrics of a position inside the block; the element's own
    // (its border box) for one outside; zero width at the box's left edge
    // when the flow has no runs.
    bool get_caret_metrics(view& v, const element& el, const bookmark& b, caret_metrics& out) const override;
    // The inline element under the point, else an inline block (neither
    // floated, positioned nor a popup) that finds something there.
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override;
    // The caret position nearest the point; the empty bookmark outside the
    // element; the text node's start in a placeholder block.
    bookmark find_text_pos(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m) const override;
    static void draw_content_scrollable(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                                        bool clip);
    // The glyph runs with the selection's and the composition's glyph
    // ranges highlighted, then the caret (the drop target's first).
    static void draw_selection(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                               selection_ctx& sel);
    // The glyph runs alone, without selection.
    static void draw_glyphs(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p);
    // ::before's UI text, the flow's text, ::after's UI text.
    bool get_ui_text(view& v, const element& el, tool::array<char16_t>& out) const override;

    // Makes the element a text block laid out over `nodes` (normally its
    // run of inline content); answers the element.
    static element* setup_on(view& v, element& el, tool::slice<tool::handle<node>> nodes);
    // Shapes the flow over the nodes again.
    static void init(view& v, element& el, tool::slice<tool::handle<node>> nodes);
    // The element's flow, made a text block with an analysed flow first.
    static layout_data* get_layout_data(view& v, element& el);
    // The flow when the element's layout data already is one, else null.
    static layout_data* data_of(const element& el);

    // The nodes of the first and last text runs; null without runs, the
    // element's first or last child while the flow is not made yet.
    node* first_visible_node(const element& el) const override;
    node* last_visible_node(const element& el) const override;
    // The style of the text at a position of the flow: one style holds for
    // the whole block, the block's own.
    static html::style* get_style_at(view& v, element& el, int index);

    // Exactly one child, a text node without text.
    static bool is_placeholder(const element& el);
    static bool is_empty(const element& el);
    // The first (last) line's top, height and baseline offset. The first
    // measures the block in place when its layout is stale; the last is
    // not available when the block clips or scrolls vertically.
    bool get_first_line_metrics(view& v, element& el, int& y, int& height, int& baseline) const override;
    bool get_last_line_metrics(view& v, element& el, int& y, int& height, int& baseline) const override;
    // Forgets the shaped content (kept while the flow is flowed or hit-tested).
    static void drop_content_layout(view& v, element& el);
    // The characters [at, at + removed) of the text node n, laid out in
    // the block, became [at, at + inserted) (the node holds the change):
    // unlike a drop of the content layout, the next layout shapes and flows
    // again only the paragraphs the edit touched. False, and nothing done,
    // when the block is not laid out or cannot take the edit so.
    static bool note_edit(view& v, element& el, node& n, uint32_t at, uint32_t removed, uint32_t inserted);
    // Forgets the lines and measures but keeps the shaped content, for a
    // change of the box alone (its borders, paddings, margins or sizes):
    // the next layout flows the same text at the new width. False, and
    // nothing done, when the flow is not shaped or is in use.
    static bool drop_lines(element& el);
    // Flows shaped and flows laid out in this process: what a change costs
    // is counted, not timed.
    static inline std::atomic<uint64_t> flows_set_up{0}, flows_laid_out{0};
    void on_drop_content_layout(view* v, element& el) const override {
        if (v) drop_content_layout(*v, el);
    }
    // The layout changed: the spelling is checked again.
    static void drop_layout(element& el);

    // Places the block on the page {top, bottom} (document coordinates,
    // bottom inclusive). Answers 1 when the block fits, the number of its
    // lines that fit when the page cuts it, 0 when it starts below or moves
    // on; `out` grows by where the page must end; `count` counts what
    // the page holds.
    static int paginate(view& v, element& el, page_range page, page_range& out, int& count, int page_no);
    // Clears the block's and its lines' page numbers.
    static void drop_pagination(view& v, element& el);

    // The block is in a view and has UI text.
    static bool has_visible_text(view& v, const element& el);
    // The accessible name: a non-empty "aria-label"; else the trimmed texts
    // of the "aria-labelledby" elements (ids split at single spaces) joined
    // by a space; else the trimmed UI text when the block has visible text
    // or takes focus. False when that gives nothing.
    static bool a11y_get_name(view& v, element& el, tool::ustring& out);

    // Checks the spelling of the block's inline elements, then, once per
    // layout, of the block's own text (text_block_spelling.cpp).
    static void check_spelling(view& v, element& el, tool::spell_checker& checker);

    // The element ignores text layout while its layout is being set up.
    static bool is_off(const element& el);

    static const text_block& instance();
};

// Checks the spelling of the element: a text block checks itself, any
// other element its laid-out children.
void check_spelling(view& v, element& el, tool::spell_checker& checker);
// Clears the "misspell" marks between the positions, then hands the visible
// text of each text node there to the checker and marks every word it
// reports "misspell". Always true.
bool perform_spell_check(view& v, tool::spell_checker& checker, const bookmark& start, const bookmark& end);
// Checks the paragraphs of the text node n holding its characters [from,
// to) (to the node's end when to < 0): their "misspell" marks become those a
// check of the whole node gives, since no word crosses a line break. Answers
// where the last paragraph checked ends, and the characters whose marks
// changed, [changed_from, changed_to), empty when none did; the caller lays
// them out again.
int check_paragraphs(view& v, tool::spell_checker& checker, node& n, int from, int to, int& changed_from,
                     int& changed_to);

} // namespace html
