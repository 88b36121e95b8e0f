#pragma once
// html::selection_ctx: the selection state of an editing or selecting
// behavior (text areas, editors, selectable areas mix it in): anchor and
// caret, a drag-and-drop target, the input composition range and, for
// table-cell selections, the cells. The view reaches the active one through
// view::get_selection_ctx; text blocks paint with it.
//
// Selection types: 0 none, 1 caret (collapsed), 2 range, 3 one element as a
// whole, 4 a rectangle of cells of one table body.
#include <cstdint>
#include <functional>
#include "gool/color.h"
#include "gool/geom.h"
#include "html/dom/bookmark.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/weak.h"

namespace gool {
class graphics;
}

namespace html {

struct caret_metrics;

class selection_ctx : public virtual tool::resource {
public:
    enum SELECTION_TYPE : int { SEL_NONE = 0, SEL_CARET = 1, SEL_RANGE = 2, SEL_ELEMENT = 3, SEL_CELLS = 4 };
    static constexpr int32_t UNDEFINED_TYPE = INT32_MIN;

    ~selection_ctx() override;

    // What behaviors override.
    virtual int clear_comp_chars(view& v) { return 0; }
    virtual int drop_comp_chars(view& v) { return 0; }
    virtual gool::argb selection_back_color(view& v) { return 0xFF000000; }
    virtual gool::argb selection_fore_color(view& v) { return 0xFFFFFFFF; }
    virtual gool::argb selection_text_color(view& v) { return 0xFF000000; }
    virtual gool::argb selection_caret_color(view& v) { return 0xFF000000; }
    virtual bool allow_text_selection_on(element* text_block) { return false; }
    virtual void draw_caret(view& v, gool::graphics* g, const caret_metrics& m) {}
    // Moves the caret (and, unless keep_anchor, the anchor) and forces the
    // next get_selection_type to classify again. An invalid position clears
    // both, or with keep_anchor leaves them as they are.
    virtual void set_caret_to(view& v, const bookmark& pos, bool keep_anchor);
    virtual int get_selection_type(view& v);
    virtual bool select(view& v, const bookmark& start, const bookmark& end) { return false; }
    // Calls f for each selected cell until it answers true; answers whether one did.
    virtual bool each_selected_cell(view& v, const std::function<bool(element*)>& f);
    virtual bool is_on_selection(view& v, const bookmark& pos);
    // The element lies wholly inside the selection.
    virtual bool covers_element(view& v, element* el);
    // The first element inside the selection that matches the selector, and
    // all of them (true when there are any): editors that know their content
    // answer; the base selection answers none.
    virtual element* selection_contains(view& v, tool::wchars selector) { return nullptr; }
    virtual bool selection_contains(view& v, tool::wchars selector, tool::array<tool::handle<element>>& out) {
        return false;
    }

    // {start, end} in document order.
    void normalized(bookmark& start, bookmark& end) const;
    // One unit per character position between anchor and caret (U+0000
    // where the position is no caret position).
    tool::ustring get_selection_text(view& v);
    tool::ustring get_ime_selection_text(view& v);
    int get_range_count(view& v);
    bool get_range(view& v, int index, bookmark& start, bookmark& end);
    // The one selected cell, or the cell holding the caret when the anchor
    // lies in that cell too; null otherwise.
    element* get_current_cell() const;
    // A table-cell selection over more than one row or column.
    bool is_multi_cell() const { return first_row != last_row || first_col != last_col; }

    bookmark anchor;
    bookmark caret;
    bookmark target;
    bookmark ime_start;
    bookmark ime_end;
    gool::geom::point_t<int> caret_point;
    int32_t cached_type = UNDEFINED_TYPE;
    int32_t reserved = UNDEFINED_TYPE;
    tool::weak_handle<element> table;
    uint32_t first_row = 0, last_row = uint32_t(-1), first_col = 0, last_col = uint32_t(-1);
    tool::array<tool::handle<element>> selected_cells;

private:
    // Classifies into `cells`; answers the type to cache (UNDEFINED_TYPE to
    // classify again next time).
    int32_t classify(view& v, tool::array<tool::handle<element>>& cells);
    void walk_text(view& v, const bookmark& a, const bookmark& b, tool::ustring& out);
};

} // namespace html
