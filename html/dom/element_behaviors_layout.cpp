// How an element lets go of its layout when something changes, and the
// validity tests layout asks before it reuses measured sizes.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_data.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace html {

namespace {

// Throws away measured sizes, floats and resolved styles when something changes, and answers
// whether what is left can be reused. Style and layout may point at shared null objects, so the
// validity tests compare against those first and answer false for them. drop_content_layout clears
// one element's measurements and, where it holds floats, its descendants' validity too, while
// drop_layout_tree works down the tree and clears styles as well.
bool has_layout_data(const element& el) {
    return el.style.get() != element::null_style() && el.layout.get() != layout_data::null_data();
}

// Every descendant element's layout becomes invalid: its laid-out width no
// longer matches the one it reported (0, or -1 where 0 was reported).
void invalidate_descendants(element& el) {
    for (const tool::handle<node>& n : el.children) {
        if (!n->is_element()) continue;
        element& c = static_cast<element&>(*n);
        // The null layout data is shared, so a write to it would reach other elements. The walk
        // still goes below such an element, as its children may hold layout of their own.
        if (c.layout.get() != layout_data::null_data()) {
            layout_data& d = *c.layout;
            d.laid_out_width = d.notified_width == 0 ? -1 : 0;
        }
        invalidate_descendants(c);
    }
}

bool intrinsic(const size_v& s) {
    return s.is_keyword(tool::value::MIN_CONTENT) || s.is_keyword(tool::value::MAX_CONTENT);
}

bool given(const size_v& s) { return s.is_defined() && !s.is_auto(); }

} // namespace

bool element::is_layout_valid() const { return has_layout_data(*this) && layout->is_valid(); }

bool element::is_x_minmax_valid() const {
    return has_layout_data(*this) && layout->min_content_width != UNDEFINED_INT &&
           layout->max_content_width != UNDEFINED_INT;
}

bool element::is_y_minmax_valid() const {
    return has_layout_data(*this) && layout->min_content_height != UNDEFINED_INT &&
           layout->max_content_height != UNDEFINED_INT;
}

void element::drop_minmax_dim() {
    if (layout.get() == layout_data::null_data()) return;
    // Uncounting comes first, while the flag and the widths are still in place.
    if (layout->widths_counted) layout_data::uncount(*this);
    layout->drop_minmax_dim();
}

void element::drop_content_layout(view* v) {
    if (!has_layout_data(*this)) return;
    tool::handle<element> self(this);
    // Read before anything is dropped: the test below needs the state at entry.
    const bool was_valid = is_layout_valid();
    drop_minmax_dim();
    kind->on_drop_content_layout(v, *this);
    floats_ctx* f = layout->fctx.get();
    if (!was_valid || !v || !f || f->is_empty()) return;
    invalidate_descendants(*this);
    f->reset(*v);
}

void element::drop_layout_tree(view* v, bool deep) {
    if (deep) drop_cache(v, deep);
    const bool own_style = style.get() != null_style();
    // A shallow drop stops here, children included, when the element has neither the layout flag
    // nor a style of its own.
    if (!deep && !(flags & LAYOUT_SET) && !own_style) return;
    // Hidden elements keep what they had.
    if (own_style && !deep && is_not_rendered(v)) return;
    tool::handle<element> self(this);
    if (layout.get() != layout_data::null_data()) {
        if (v && layout->fctx && !layout->fctx->is_empty()) layout->fctx->reset(*v);
        if (!layout->zctx.is_empty()) layout->zctx.clear();
    }
    if (rare) {
        // get_lang and get_theme return these cached answers before they look anywhere else, so
        // old ones would outlive the change.
        rare->lang = tool::ustring();
        rare->theme = tool::ustring();
    }
    drop_layout(v);
    clear_style();
    each_ui_child([&](element* c) { c->drop_layout_tree(v, deep); });
}

bool element::stops_layout_propagation(view& v) {
    if ((state & STATE_POPUP) || move_ctx) return true;
    if (style.get() == null_style()) return false;
    const html::style& s = *style;
    if (s.overflow_x.val(0) <= 0 && s.overflow_y.val(0) <= 0) return false;
    if (s.position.val(0) > 1 && given(s.left) && given(s.top)) return true;
    if (s.display.val(0) == 1 || intrinsic(s.width) || intrinsic(s.min_width) || intrinsic(s.max_width))
        return false;
    // given() lets min-content and max-content through, so the height needs the intrinsic test as
    // well: a height taken from the content passes changes on.
    if (!given(s.height) || intrinsic(s.height) || intrinsic(s.min_height)) return false;
    return !intrinsic(s.max_height);
}

void element::check_prototypes_tree(view& v) {
    const html::style& s = *style;
    if (!s.prototype_class.is_empty() || s.handlers.get())
        v.on_style_resolved(this, previous_style.get());
    each_ui_child([&](element* c) {
        // A nested document is skipped with its whole subtree.
        if (!c->is_document()) c->check_prototypes_tree(v);
    });
}

} // namespace html
