#pragma once
// html::block: the kind of elements whose children flow as one column of
// rows, and the base of the other container kinds. Its layout data keeps the
// laid-out children in flow order; each child's child_index is its place
// there.
#include "html/layout/layout_class.h"
#include "html/layout/layout_data.h"
#include "tool/weak.h"

namespace html {

class block : public layout_class {
public:
    class layout_data : public html::layout_data {
    public:
        layout_data();
        ~layout_data() override; // lets go of the children first

        const void* type_id() const override { return class_marker(); }
        static const void* class_marker();

        // Unlinks every child (last first), empties the list (into `placed`
        // when that may serve) and forgets the layout.
        void drop() override;
        // Appends the child: links an empty parent link to `parent`, sets
        // its layout parent and child index, makes its layout valid, and
        // marks the intrinsic sizes stale.
        void push(view& v, element* parent, element* child) override;
        // Whether the last layout's places are known, the common head and
        // tail of that layout's list and this one.
        bool knows_places() const { return kept_head >= 0 || !placed.is_empty(); }
        void kept_places(int& head, int& tail) const;
        // Forgets the last layout's places (that layout is being replaced).
        void forget_places() {
            placed.clear();
            kept_head = -1;
            kept_tail = 0;
        }
        element* next_child(const element* c) const override;
        element* previous_child(const element* c) const override;

        element_list children;
        // The children as the last layout placed them, noted when the list
        // is dropped and read by the next layout: there the children still
        // in the same places, unchanged, are moved instead of laid out
        // again. Noted only after a layout that met no floats and no
        // flexible heights, with the style and content width it had. Weak:
        // a removed child goes when the list drops it, as before.
        tool::array<tool::weak_handle<element>> placed;
        tool::handle<style> placed_style;
        int32_t placed_width = UNDEFINED_INT;
        // The same after the list was patched in place instead of dropped
        // (patch_laid_out_children): the first `kept_head` children and
        // the last `kept_tail` are in the places the last layout gave them;
        // -1 when `placed` tells.
        int32_t kept_head = -1, kept_tail = 0;
        // The list holds block-level child elements only, set up from
        // nodes that are otherwise white space or take no box: it may be
        // patched in place.
        bool blocks_only = false;
        // The children's part of the content widths as last measured, and
        // the children that gave them; unknown after rows of floats.
        tool::weak_handle<element> widest_min, widest_max;
        int32_t children_min = UNDEFINED_INT, children_max = UNDEFINED_INT;
        // The children whose counted widths went since a point: none, the
        // one named, or several (also when a drop elsewhere did not name
        // its element: `uncounted_elsewhere` moved on from `seen`).
        struct noted_children {
            tool::weak_handle<element> one;
            uint32_t seen = 0;
            bool several = true;
            void note(element* c) {
                if (several || one.ptr() == c) return;
                if (one.ptr()) several = true;
                else one = c;
            }
            // Ends the period: whether only the child named (null: none)
            // changed in it. The next one starts empty.
            bool restart(element*& named) {
                const uint32_t now = uncounted_elsewhere.load(std::memory_order_relaxed);
                const bool known = !several && seen == now;
                named = one.ptr();
                one = nullptr;
                several = false;
                seen = now;
                return known;
            }
        };
        // Since the last count of the content widths, and since the last
        // layout: there the children before the first one changed, all
        // kept in their places, are passed over.
        noted_children uncounted, changed;
        void note_uncounted(element* c) {
            uncounted.note(c);
            changed.note(c);
        }
        // What the last layout gathered from the children up to each one:
        // the widest minimum width and the growth of children 0..i, and the
        // first child it placed other than as a plain box in the flow.
        struct placed_sum {
            int32_t widest, growth;
        };
        tool::array<placed_sum> placed_sums;
        int32_t placed_plain_until = 0;
        int32_t inline_baseline = UNDEFINED_INT; // from the content box's top
        // The children carry vertical springs and no floats are around: the
        // height is laid out by the flexible height layout.
        uint8_t flex_height = 0;
    };

    LAYOUT_KIND kind() const override { return LAYOUT_BLOCK; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.is_of_type(layout_data::class_marker());
    }
    bool is_layout_container() const override { return true; }
    bool is_block_container() const override { return true; }
    bool ui_content_children(const element& el, element_list& out) const override;

    int n_rows(const element& el) const override { return n_ui_children(el); }
    int n_cols(const element& el) const override { return 1; }
    void get_row(const element& el, int row, element_list& out) const override;
    void get_col(const element& el, int col, element_list& out) const override;
    bool get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const override;
    bool get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const override;
    // The child under (width / 2, y).
    bool get_row_at(view& v, const element& el, int y, int& row) const override;
    bool get_col_at(view& v, const element& el, int x, int& col) const override;
    element* at(const element& el, int row, int col) const override;

    // Layout (html/layout/block_layout.cpp).
    // The min- and max-content widths from the children's and the floats'
    // widths, when either is unknown.
    void calc_intrinsic_widths(view& v, element& el) const override;
    // Stacks the children in the width: collapsed margins between them,
    // floats pushed to the formatting context's edges, each child aligned
    // by the block's horizontal alignment. Answers the widest minimum width
    // met; a second call for the same width changes nothing and answers the
    // content height.
    int layout_width(view& v, element& el, int width) const override;
    // The flexible height pass when the children carry vertical springs,
    // else the standard one.
    int layout_height(view& v, element& el, int height) const override;
    // Records the height and aligns the content again when the client
    // height changed; answers the used width.
    static int layout_height_std(view& v, element& el, int height);
    // Before the children are placed (the table kinds prepare their columns).
    virtual void layout_width_start(view& v, element& el, int width) const {}
    void content_x_range_at(view& v, element& el, gool::geom::range_t<int> rows, element* child,
                            gool::geom::range_t<int>& r) const override;
    // Overflow hidden: the bottom of the content box; else the baseline of
    // the first in-flow text block child.
    int inline_baseline(view& v, element& el) const override;
    bool get_inline_block_metrics(view& v, element& el, int& ascent, int& descent,
                                  int& height) const override;

    // Hit testing (html/layout/block_hit.cpp). Points are in the block's
    // content coordinates. The ordered search serves every block unless a
    // child is transformed.
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override;
    // Any arrangement: children from the last; exact asks each child whose
    // box holds the point, nearest the child whose margin box is closest
    // (on a tie the later one).
    virtual element* find_child_element_generic(view& v, element& el, gool::geom::point_t<int> p,
                                                FIND_MODE m, bool exact) const;
    // Whether the generic search and painting take the laid-out child (a
    // grid leaves out children that hold no cell).
    virtual bool is_laid_out_child(const element& el, const element& child) const { return true; }
    // Children stacked top to bottom: a binary search on their hit boxes.
    virtual element* find_child_element_vertical(view& v, element& el, gool::geom::point_t<int> p,
                                                 FIND_MODE m, bool exact) const;
    // The block element under the point answers; above the first child the
    // first one, below the last the last one; else a position on the block
    // itself, after it on its right half.
    bookmark find_text_pos(view& v, element& el, gool::geom::point_t<int> p,
                           FIND_MODE m) const override;

    // Painting (html/layout/block_draw.cpp): more than 8 children are
    // painted from the first one reaching into the clip.
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override;
    virtual void draw_content_generic(view& v, gool::graphics& g, element& el,
                                      gool::geom::point_t<int> p, bool clip) const;
    virtual void draw_content_vertical(view& v, gool::graphics& g, element& el,
                                       gool::geom::point_t<int> p, bool clip) const;

    // The laid-out children: their count and one by index (null outside).
    static int n_ui_children(const element& el);
    static element* ui_child(const element& el, int index);
    // The element's block data, or null when its data is of another class.
    static layout_data* data_of(const element& el);
    // Shares the height among the laid-out children by their flex weights
    // and places them top to bottom (html/layout/flex_height.cpp); answers
    // the used width.
    static int layout_height_flex(view& v, element& el, int height);
    // A block or a vertical flow: both stack their children in one column
    // alike (the flow shares its height out after), so what a layout keeps
    // of the last one, and a list patched in place, serve both.
    static bool stacks_children(const element& el);

    static const block& instance();
};

// The rectangle an element's content is clipped to, in its content
// coordinates: the box its clip-box names (the client area by default);
// an axis whose overflow is visible reaches a window width (horizontally)
// or ten window heights (vertically) further on both sides, so that
// content sticking out still paints. The document's box is never widened.
gool::geom::rect_t<int> clip_rect(view& v, element& el);

// A view point as the window that renders the element sees it: relative to
// its windowed container when that has a window of its own, else unchanged.
gool::geom::point_t<int> rendering_pos(view& v, element& el, gool::geom::point_t<int> p);

} // namespace html
