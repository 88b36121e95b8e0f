// The element defaults layout asks about lines: where the first and last
// line of text lie, how an inline block sits on its line, how far sub- and
// superscripts shift; and float scanning ahead of layout and the element a
// label or scrollbar targets. Layout kinds answer the line questions first.
#include <algorithm>
#include "gool/font.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/layout/box_measure.h"
#include "html/layout/used_size.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_validation.h"
#include "html/view/view.h"

namespace html {

namespace {

bool overflows_y(const element& e) { return e.style && e.style->overflow_y.val(0) > 0; }

// Measures only a layout that exists but is no longer valid; an element without one is left alone.
void make_measured(view& v, element& e) {
    if (e.layout && !e.layout->is_valid()) measure_inplace(v, e, false);
}

int font_h(view& v, const style* s) {
    gool::font* f = s ? v.get_font(const_cast<style*>(s)) : nullptr;
    if (!f) return 0;
    int a = 0, d = 0, h = 0;
    f->metrics(a, d, h);
    return h;
}

} // namespace

bool in_static_flow(view& v, const element& e) {
    if (!e.style || e.takes_no_space() || e.is_out_of_flow(&v)) return false;
    return !(e.state & element::STATE_POPUP) && !e.is_detached();
}

// The default hands the question back to the element, whose base_ version asks the children
// through their own kinds. A base_ version must therefore not call get_first_line_metrics on the
// same element, or the two would call each other without end.
bool layout_class::get_first_line_metrics(view& v, element& el, int& y, int& height,
                                          int& baseline) const {
    return el.base_first_line_metrics(v, y, height, baseline);
}

bool layout_class::get_last_line_metrics(view& v, element& el, int& y, int& height,
                                         int& baseline) const {
    return el.base_last_line_metrics(v, y, height, baseline);
}

bool element::get_first_line_metrics(view& v, int& y, int& height, int& baseline) {
    return kind->get_first_line_metrics(v, *this, y, height, baseline);
}

bool element::get_last_line_metrics(view& v, int& y, int& height, int& baseline) {
    return kind->get_last_line_metrics(v, *this, y, height, baseline);
}

// The first child in the flow that has a line decides. Content that overflows vertically in a
// scrolling or clipping way, a positive overflow_y, offers no line at all.
bool element::base_first_line_metrics(view& v, int& y, int& height, int& baseline) {
    if (overflows_y(*this)) return false;
    tool::array<tool::handle<element>> kids;
    collect_ui_children(kids);
    for (const tool::handle<element>& c : kids)
        if (in_static_flow(v, *c) && c->get_first_line_metrics(v, y, height, baseline)) {
            // Each level adds the child's offset, so y ends up relative to the element first
            // asked: a line at 3 in a child placed at 20 gives 23.
            y += c->rel_pos(v, this).y;
            return true;
        }
    return false;
}

bool element::base_last_line_metrics(view& v, int& y, int& height, int& baseline) {
    if (overflows_y(*this)) return false;
    // A line break has no children to ask; its line is made from its font alone, and all three
    // numbers are 0 without a font.
    if (is_br()) {
        gool::font* f = v.get_font(style.get());
        int a = 0, d = 0, h = 0;
        if (f) f->metrics(a, d, h);
        y = 0, baseline = a, height = a + d;
        return true;
    }
    // The element and each child tried are measured first, since the offsets added below come from
    // the finished layout.
    make_measured(v, *this);
    tool::array<tool::handle<element>> kids;
    collect_ui_children(kids);
    for (int i = kids.size(); i-- > 0;) {
        element& c = *kids[i];
        make_measured(v, c);
        if (in_static_flow(v, c) && c.get_last_line_metrics(v, y, height, baseline)) {
            y += c.rel_pos(v, this).y;
            // The child's bottom outer distance joins the height at each level, while the baseline
            // stays as the line gave it. The surplus shows up as descent in
            // get_inline_block_metrics.
            height += c.outer_distance(v).e.y;
            return true;
        }
    }
    return false;
}

void element::get_inline_block_metrics(view& v, int& ascent, int& descent, int& height) {
    ascent = descent = height = 0;
    if (kind->get_inline_block_metrics(v, *this, ascent, descent, height)) return;
    // Reset again, as the kind may have written to the outputs before declining.
    ascent = descent = height = 0;
    int va = style ? style->vertical_align.val(0) : 0;
    if (va == VALIGN_AUTO) va = VALIGN_BASELINE;
    if (va > 9) return;
    const sizei box = dim();
    // The mask 910 has bits 1, 2, 3, 7, 8 and 9 set, and 112 below has bits 4, 5 and 6. Both
    // depend on the numbering of the VALIGN constants. This first group reports only a height and
    // leaves ascent and descent at 0.
    if ((1 << va) & 910) { // top, middle, bottom and the three text- alignments
        height = min_height(v, box) + outer_int_y_extra(v);
        return;
    }
    if (!((1 << va) & 112)) return; // sub, super, baseline
    int y = 0, h = 0, b = 0;
    if (get_last_line_metrics(v, y, h, b)) {
        recti outer = outer_distance(v);
        // With y 5, h 20, b 15 and outer distances of 4, ascent is 15 + 5 + 4 = 24 and descent 4 +
        // 5 = 9. For a block container with a min_height of 40 the height is 48, more than 33, so
        // ascent grows to 39 and descent stays.
        ascent = b + y + outer.s.y;
        descent = outer.e.y + std::max(h - b, 0);
        if (is_block_container()) {
            height = outer.s.y + outer.e.y + min_height(v, box);
            if (descent + ascent < height) ascent = height - descent;
        }
        return;
    }
    // Without a line: the layout's own baseline (from the content top) when
    // it keeps one, else the bottom margin edge stands on the baseline.
    const int outer = margin_box(v).height();
    const int base = layout ? layout->baseline : UNDEFINED_INT;
    if (base == UNDEFINED_INT) {
        ascent = outer;
        return;
    }
    // With an outer height of 50, a top distance of 4 and a baseline at 30, ascent is 34 and
    // descent 16. The cap at the outer height keeps descent from going below 0.
    ascent = std::min(outer, outer_distance(v).s.y + base);
    descent = outer - ascent;
}

// Negative shifts go up. With an own font height of 12 in a parent of 16, super gives 6 - 16 - 1 =
// -11 and sub gives 6. Shifts of nested elements add up until the parent is `stop` or an ancestor
// is neither sub nor super.
int element::get_baseline_shift(view& v, const element* stop) const {
    const element* p = parent.ptr();
    if (!p || !style) return 0;
    int va = style->vertical_align.val(0);
    if (va != VALIGN_SUB && va != VALIGN_SUPER) return 0;
    int own = font_h(v, style.get());
    int shift = va == VALIGN_SUPER ? own / 2 - font_h(v, p->style.get()) - 1 : own / 2;
    if (p != stop) shift += p->get_baseline_shift(v, stop);
    return shift;
}

// Follows the chain of first child elements down to the first float and registers just that one
// with the container; false means the chain ended without one.
bool element::scan_floats(view& v, element* container) {
    if (!container) return false;
    if (!layout) check_layout(v);
    if (!layout) return false;
    element* e = first_element();
    if (!e) return false;
    int side = e->float_side(v);
    if (!side) return e->scan_floats(v, container);
    if (!e->layout) e->check_layout(v);
    if (!e->layout) return false;
    // Called for its effect on the layout data: it resolves the child's margins, borders and
    // paddings, and its answer is not used. Width is set before the height is computed, and both
    // before the float is pushed.
    premeasure(v, e, e->style.get(), dim(), {});
    sizei box = dim();
    e->set_width(v, computed_width(v, *e, box.x));
    e->set_height(v, computed_height(v, *e, box));
    floats_ctx* f = container->fctx(v, true);
    int y = rel_pos(v, container).y;
    if (side == 1) f->push_left(v, y, e);
    else f->push_right(v, y, e);
    return true;
}

// Falls back to the element itself when it has no "for", no document or no match, so the answer is
// never null.
element* element::get_target(view& v, bool deep) {
    tool::ustring sel, at;
    if (!get_attr_or_var("for", sel)) return this;
    get_attr_or_var("at", at);
    document* d = doc();
    element* found = d ? find_first_ex(&v, d, sel.chars(), at.chars(), deep) : nullptr;
    return found ? found : this;
}

// The position is the index of the last child, 2 for three children; an element without children
// gives 0 instead of -1.
bookmark element::end_pos() const {
    return bookmark(const_cast<element*>(this), std::max(int(children.size()) - 1, 0), true);
}

} // namespace html
