#pragma once
// html::update_queue: the view's queue of changed elements waiting to be
// restyled, re-laid and repainted, and of scroll requests that wait for the
// layout. One entry per element keeps the largest change kind; the flush
// applies them in the order they came.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/weak.h"

namespace html {

enum SCROLL_MANNER : int;
class view;

// Resolves the styles dropped at and below the root the view keeps for them.
void resolve_dropped_styles(view& v, element* root);
// Queues a change of dimensions that the element's box alone made (its
// borders, paddings, margins or sizes, not its text): unless another kind
// of change joins it, the element keeps its set-up (a block its list of
// children, a text block its shaped text) and is only laid out again.
void add_box_change(view& v, element* el);

class update_queue {
public:
    virtual ~update_queue() = default;
    // A queued layout root is a proper ancestor of the element; `by` gets it.
    virtual bool is_covered_by(element* el, tool::handle<element>& by);
    // Applies the scroll position after the queued update; a later request
    // for the element replaces the earlier one.
    virtual void request_scroll_pos(tool::handle<element> el, gool::geom::point_t<int> pos,
                                    SCROLL_MANNER manner, bool flag);
    // Makes the element visible after the queued update (replaces a queued
    // request of the element too).
    virtual void request_ensure_visible(tool::handle<element> el, bool flag, SCROLL_MANNER manner);
    // Records the change (idle is requested when the queue was empty).
    void queue(view& v, element* el, STYLE_CHANGE_TYPE kind);
    // Applies what is queued: the changes, then at most 10 passes over the
    // layout roots, then the scroll requests. Never nested.
    virtual void update(view& v);
    bool is_empty() const { return roots.is_empty() && changes.size() == 0; }
    STYLE_CHANGE_TYPE queued_kind(element* el) const;
    // The kind that covers both changes of one element.
    static STYLE_CHANGE_TYPE merged(STYLE_CHANGE_TYPE a, STYLE_CHANGE_TYPE b);

    struct change {
        tool::handle<element> el;
        STYLE_CHANGE_TYPE kind = CHANGE_NONE;
        // Changes that move or size it came: of its box alone, of other kinds.
        bool box = false, other = false;
    };
    struct scroll_request {
        tool::weak_handle<element> el;
        int32_t mode = 255; // 255 a position, else the ensure-visible flag
        gool::geom::point_t<int> pos;
        SCROLL_MANNER manner{};
        bool flag = false;
    };

    int32_t depth = 0;
    int32_t applied = 0;
    bool updating = false;
    bool mouse_check_pending = false;
    bool box_change = false; // the change being queued is one of the box alone
    tool::array<tool::handle<element>> roots, spare_roots;
    // By element, in the order they came. Its index grows with it: a class
    // changed on each of thousands of elements costs the same per element.
    tool::dictionary<unsigned long long, change> changes;
    tool::array<scroll_request> scroll_requests;
    // Roots whose size their content cannot change: laid out again in place.
    // The intrinsic widths they had tell whether their parents must follow.
    struct sized_root {
        tool::weak_handle<element> el;
        tool::handle<tool::resource> data; // its layout data then: set up anew, it is no longer sized
        int32_t width = 0, height = 0, min_width = 0, max_width = 0;
    };
    tool::array<sized_root> sized_roots;

private:
    void do_add(view& v, const change& c);
    // Drops the layout of the element and of the parents that list it, then
    // the content layout of the layout parents above, up to the first that
    // keeps its size whatever its content (a root laid out again in place) or
    // the document; `model` drops a document's whole layout. A chain that
    // ends early makes the document the root. With `list_kept` the element
    // keeps its set-up (its laid-out children, patched in place, or its
    // shaped text): only its content layout goes.
    void invalidate_up(view& v, element* el, bool model, bool list_kept = false);
    // The upper part of that walk, from a layout parent.
    void invalidate_from(view& v, element* p);
    // Records a sized root (its measures before anything is dropped), then
    // drops its content layout and queues it.
    sized_root size_of(element* p) const;
    void queue_sized(view& v, const sized_root& sr);
    void add_root(element* el);
    bool is_root(const element* el) const;
    // Lays a sized root out again at its size; false when it is not one.
    bool relayout_sized_root(view& v, element* r);
    // Styles, layout and measure of a queued root, by how it is placed.
    void remeasure_root(view& v, element* r);
};

} // namespace html
