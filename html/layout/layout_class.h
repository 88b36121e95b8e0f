#pragma once
// Layout kinds. An element is laid out by the stateless object of its kind
// (`html::block`, `html::text_block`, ...), which carries the kind's
// operations; the element keeps a pointer to it plus the kind's layout data.
// Re-typing an element swaps that pointer and the data; the element object
// itself never changes class.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace gool {
class graphics;
class image;
} // namespace gool
namespace tool {
class value;
}

namespace html {

struct caret_metrics;
class image_ref;

// Layout kind ids.
enum LAYOUT_KIND : int {
    LAYOUT_BLOCK = 0,
    LAYOUT_VERTICAL = 1, // documents
    LAYOUT_HORIZONTAL = 2,
    LAYOUT_HORIZONTAL_WRAP = 3,
    LAYOUT_VERTICAL_WRAP = 4,
    LAYOUT_GRID = 5,
    LAYOUT_TABLE = 7,
    LAYOUT_TABLE_FIXED = 8,
    LAYOUT_STACK = 9,
    LAYOUT_TEXT_BLOCK = 10,
    LAYOUT_TABLE_ROW = 11,
    LAYOUT_TABLE_BODY = 12,
    LAYOUT_NONE = 14, // every new element
    LAYOUT_IMAGE = 15,
    LAYOUT_SVG_ROOT = 16,
    LAYOUT_SVG_ELEMENT = 17,
    LAYOUT_DETACHED = 18, // elements outside any document
};

// The operations of one layout kind. This base is the kind of an element that
// has no layout yet: it measures nothing and knows no caret stops.
class layout_class {
public:
    virtual ~layout_class() = default;
    virtual LAYOUT_KIND kind() const { return LAYOUT_NONE; }
    // Whether an element of this kind answers kind k: k itself or a kind this
    // one derives from (a table is a vertical block and a block).
    virtual bool is_of_kind(const layout_class& k) const { return &k == this; }
    // Re-types the element into this kind and gives it a fresh layout data of
    // the kind's class, unless both are already in place; answers the element.
    virtual element* setup_on(view& v, element& el) const;
    // A fresh layout data of the kind's class, and whether d is of that class.
    virtual layout_data* create_data() const;
    virtual bool owns_data(const layout_data& d) const;

    // An attribute of the element was set or removed.
    virtual void on_attribute_change(element& el) const {}
    // The attribute (its id) was set or `removed`, after the element's own
    // handling: a kind showing what an attribute names takes it up.
    virtual void on_attr_change(element& el, unsigned id, bool removed) const {}
    // The document's word that a registered image arrived or failed.
    virtual void accept_image(view& v, element& el, const image_ref& ref) const {}
    // The element leaves its document (before its children do).
    virtual void stray(view* v, element& el) const {}
    // The image the kind shows as the element's foreground; null leaves the
    // foreground to the element.
    virtual gool::image* provide_fore_image(view& v, element& el) const { return nullptr; }
    // The kind paints a foreground even when the style sets none.
    virtual bool has_foreground() const { return false; }
    // Paints the foreground layer instead of the element and answers true;
    // false leaves it to the element.
    virtual bool draw_foreground(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p) const {
        return false;
    }

    // Predicates the element forwards.
    virtual bool is_layout_container() const { return false; }
    virtual bool is_block_container() const { return false; }
    // The children are arranged in a row.
    virtual bool is_horizontal_flow() const { return false; }
    // The element's own automatic size; UNDEFINED_INT when it has none.
    virtual int auto_width(view& v, element& el) const { return UNDEFINED_INT; }
    virtual int auto_height(view& v, element& el) const { return UNDEFINED_INT; }
    // Appends the children the kind lays out and answers true; false leaves
    // the answer to the element (its child elements).
    virtual bool ui_content_children(const element& el,
                                     tool::array<tool::handle<element>>& out) const {
        return false;
    }
    // The intrinsic widths into the element's layout data.
    virtual void calc_intrinsic_widths(view& v, element& el) const {}
    // The height the element declares when its kind decides it; UNDEFINED_INT
    // leaves it to the element's style.
    virtual int declared_height(view& v, element& el) const { return UNDEFINED_INT; }

    // Rows and columns of the laid-out children. A block's children are one
    // column of rows; kinds without children answer none.
    using element_list = tool::array<tool::handle<element>>;
    virtual int n_rows(const element& el) const { return 0; }
    virtual int n_cols(const element& el) const { return 0; }
    // Appends the children of a row (a null handle for a row out of range).
    virtual void get_row(const element& el, int row, element_list& out) const {}
    // Replaces `out` with the children of a column.
    virtual void get_col(const element& el, int col, element_list& out) const {}
    // The column's horizontal extent in the content box.
    virtual bool get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const {
        return false;
    }
    // The row's vertical extent (its margin boxes) in the content box.
    virtual bool get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const {
        return false;
    }
    // The row (column) under a content-box coordinate.
    virtual bool get_row_at(view& v, const element& el, int y, int& row) const { return false; }
    virtual bool get_col_at(view& v, const element& el, int x, int& col) const { return false; }
    virtual element* at(const element& el, int row, int col) const { return nullptr; }

    // Lays the element out in the width and answers its height (and the mirror).
    virtual int layout_width(view& v, element& el, int width) const { return 0; }
    virtual int layout_height(view& v, element& el, int height) const { return 0; }
    // Hit testing: the child element under a point of the element's content
    // box (exact: only a child whose box holds the point; else the nearest);
    // null when none. The caret position nearest a point.
    virtual element* find_child_element(view& v, element& el, gool::geom::point_t<int> p,
                                        FIND_MODE m, bool exact) const {
        return nullptr;
    }
    virtual bookmark find_text_pos(view& v, element& el, gool::geom::point_t<int> p,
                                   FIND_MODE m) const;
    // The shift the kind gives a child (or other element it places) beyond
    // its laid-out position; no kind moves its children after placing them.
    virtual gool::geom::point_t<int> child_shift(view& v, const element& el, const element* child) const {
        return {};
    }
    // Paints the laid-out children with the content origin at p; `clip`
    // lets the element's overflow clip them.
    virtual void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                              bool clip) const {}
    // Narrows a horizontal range, in the child's coordinates, to what the
    // element's floats leave free at the rows (given in the child's coordinates).
    virtual void content_x_range_at(view& v, element& el, gool::geom::range_t<int> rows,
                                    element* child, gool::geom::range_t<int>& r) const {}
    // The baseline from the top of the margin box; UNDEFINED_INT leaves it
    // to the element's default.
    virtual int inline_baseline(view& v, element& el) const { return UNDEFINED_INT; }
    // The first (last) line's top in the element, height and baseline from
    // the line's top; the element's default walks its children.
    virtual bool get_first_line_metrics(view& v, element& el, int& y, int& height,
                                        int& baseline) const;
    virtual bool get_last_line_metrics(view& v, element& el, int& y, int& height,
                                       int& baseline) const;
    // The element as an inline block: its height, the ascent from the top of
    // its margin box and the descent; false leaves them to the element's default.
    virtual bool get_inline_block_metrics(view& v, element& el, int& ascent, int& descent,
                                          int& height) const {
        return false;
    }

    // The element dropped its content layout; a kind that keeps more (shaped
    // text) drops that too.
    virtual void on_drop_content_layout(view* v, element& el) const {}
    // After the set-up has placed the children (row groups drop the rows
    // that only spans reached).
    virtual void fixup_layout(view& v, element& el) const {}
    // After the element's borders and paddings of one axis were measured
    // into its layout data (tables in the collapsing model adjust them).
    virtual void adjust_borders(view& v, element& el, bool vertical) const {}

    // The area the content covers, in the content box; false leaves it to
    // the element's default.
    virtual bool get_content_outline(view& v, const element& el,
                                     gool::geom::rect_t<int>& out) const {
        return false;
    }

    // A vertical (horizontal) scrollbar appeared or disappeared and the
    // element was laid out again (a table body adjusts its columns).
    virtual void on_vscrollbar_show(view& v, element& el) const {}
    virtual void on_hscrollbar_show(view& v, element& el) const {}

    // The first (last) node of the element's content; the element's first
    // (last) child node for kinds that do not flow text.
    virtual node* first_visible_node(const element& el) const;
    virtual node* last_visible_node(const element& el) const;
    // The element whose style a child of el may share: its previous sibling.
    virtual element* similar_neighbour(element& el, element* child) const;

    // Text blocks: whether a text position is a caret stop of the block's lines.
    virtual bool is_caret_pos_at(view& v, const element& el, const bookmark& b) const {
        return false;
    }
    // Text blocks: where the caret stands at a text position of the block's
    // lines; false when the position has no metrics.
    virtual bool get_caret_metrics(view& v, const element& el, const bookmark& b,
                                   caret_metrics& out) const {
        return false;
    }
    // Text blocks: caret movement that the text node leaves to the block.
    virtual bool advance_caret_pos(view& v, element& el, bookmark& b, int dir,
                                   tool::array<char16_t>* out) const {
        return false;
    }
    // Text blocks: appends the text of the block's content to the element's
    // UI text and answers true; other kinds leave it to the element.
    virtual bool get_ui_text(view& v, const element& el, tool::array<char16_t>& out) const {
        return false;
    }

    // The element's value when no behavior answers; false leaves it unanswered.
    virtual bool get_value(view& v, element& el, tool::value& out, unsigned flag) const { return false; }
    virtual bool set_value(view& v, element& el, const tool::value& val, unsigned flag) const {
        return false;
    }

    static const layout_class& none();
};

// Elements that live outside a document (and document fragments): never laid out.
class detached_layout : public layout_class {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_DETACHED; }
    static const detached_layout& instance();
};

} // namespace html
