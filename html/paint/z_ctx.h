#pragma once
// html::z_ctx: the stacking context an element's layout data holds by value.
// It lists the positioned elements whose positioning container the element
// is, ordered by effective z-index (equal values in push order), with their
// positions relative to the container's content box, and paints and
// hit-tests them below and above the container's content. A stacking root
// also gathers, on every paint and hit test, the z-indexed elements of the
// positioned descendants that do not form contexts of their own.
//
// Stale entries (left the document, left the container's subtree, moved to
// another container) are repaired lazily whenever a pass meets them.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace gool {
class graphics;
}

namespace html {

class z_ctx {
public:
    using pointi = gool::geom::point_t<int>;

    z_ctx() = default;
    z_ctx(const z_ctx&) = delete;
    z_ctx& operator=(const z_ctx&) = delete;
    ~z_ctx();

    // Lists el in owner's context (taking it out of its former one first).
    void push(view& v, element* owner, element* el);
    // Takes el out; its z-parent is reset.
    void remove(element* el, element* owner);
    // Recomputes every position (html::reposition), moving entries that
    // changed container.
    void replace(view& v, element* owner);
    // Positions are recomputed at the next pass.
    void request_replace();
    // Unlists everything.
    void clear();
    // Paints the positioned descendants behind the content (above false)
    // or in front of it; origin is the owner's content origin after scrolling.
    // The lower pass runs once per paint of the owner however many of its
    // layers ask for it; the upper pass or end_paint closes the paint.
    void draw(view& v, gool::graphics* g, pointi origin, element* owner, bool above);
    void end_paint();
    // Appends to out the z-indexed elements of el's context, looking through
    // the contexts of positioned elements that form none of their own;
    // with root, sorts them by z-index (stable: equal values keep order).
    void z_index_stack(view& v, element* el, tool::array<tool::handle<element>>& out, bool root);
    // The element hit at a point, or null: content_point in the owner's
    // unscrolled content coordinates, box_point relative to its content origin.
    element* find_element(view& v, pointi content_point, pointi box_point, element* owner, FIND_MODE mode,
                          bool stacked_first);

    // The stored position of el, false when el is not listed.
    bool position_of(const element* el, pointi& out) const;
    bool lists(const element* el) const;
    // Positions must be recomputed before they are read.
    bool is_stale() const;
    bool is_empty() const;
    int size() const;
    // The listed element at index i (in paint order).
    element* at(int i) const;
    // The effective z-index that orders the entries.
    static int effective_z_index(const element& el);

private:
    struct record;
    void unlist(int i);
    // The entry at i belongs to another container now: it is moved there.
    bool moved_away(view& v, element* owner, int i);
    record* rec = nullptr;
};

} // namespace html
