// The rich text editor's caret: the blink, a colour that stands out from
// the background, the marks at the edges of blocks and table rows, and the
// places of caret and selection that the view scrolls to.
#include <algorithm>
#include "gool/graphics.h"
#include "gool/path.h"
#include "html/behaviors/richtext.h"
#include "html/css/style.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/svg/path_data.h"
#include "html/view/view.h"

namespace html::behavior {

namespace {

// These index MARKS, so both must keep the same order.
enum : int { MARK_BLOCK_START, MARK_BLOCK_END, MARK_ROW_START, MARK_ROW_END };
// Compared with the reserved field of caret_metrics, not with the blink state that the editor
// keeps in its own reserved.
enum : int32_t { CARET_PLAIN = 0, CARET_BLOCK_EDGE = 1, CARET_ROW_EDGE = 2 };

// The hot spot is the point of the shape, in the path's own units, that is laid on the end of the
// caret bar.
struct mark_def {
    pointi hot_spot;
    const char16_t* d;
};
// The negative x in the last row pushes that shape to the right: at scale 1 its left edge lies 5
// pixels past the bar.
const mark_def MARKS[] = {
    {{1, 5}, u"M 0 0 H 1 V 5 H 9 V 6 H 1 V 11 H 0 Z"},
    {{1, 5}, u"M 0 0 H 1 V 5 H 9 V 6 H 1 V 11 H 0 Z"},
    {{1, 1}, u"M 0 0 H 9 V 1 H 1 V 9 H 0 Z"},
    {{-5, 8}, u"M 0 8 H 8 V 0 H 9 V 9 H 0 Z"},
};

bool has_focus(const element* el) { return el->state & (element::STATE_FOCUS | element::STATE_OWNS_FOCUS); }

// A caret that stands out: the inverse of the background, except on middle
// greys (where the inverse is grey too), which get white or black.
gool::argb contrasting(gool::argb back) {
    const unsigned r = (back >> 16) & 0xFF, g = (back >> 8) & 0xFF, b = back & 0xFF;
    // The weights add up to 256, so l / 256 is a brightness from 0 to 255. Grey 0x80 gives 128 *
    // 256 = 32768, which is inside the middle band and not below 32768, so it gets black; grey
    // 0x7F gives 32512 and gets white.
    const unsigned l = 77 * r + 151 * g + 28 * b;
    const gool::argb alpha = back & 0xFF000000u;
    if (l / 256 >= 64 && l / 256 <= 196) return alpha | (l < 32768 ? 0xFFFFFFu : 0u);
    return alpha | (~back & 0xFFFFFFu);
}

// 1 at 96 ppi, 2 at 192; never below 1, so a low-resolution screen still shows the marks.
int mark_scale(int ppi) { return std::max(1, ppi / 96); }

} // namespace

// --- blink

void richtext_ctl::show_caret(view& v, bool on) {
    // Switching on without focus, or in an editor that is not editable, starts no timer and leaves
    // the caret in its unlit phase. The refresh comes last so that the repaint sees the new state.
    if (!self) return;
    if (!on) {
        reserved = UNDEFINED_TYPE;
        v.stop_timer(self, BLINK_TIMER, TIMER_INTERNAL);
    } else if (has_focus(self) && is_editable(self)) {
        reserved = CARET_BLINK_ON;
        v.start_timer(self, BLINK_MS, BLINK_TIMER, TIMER_INTERNAL);
    } else {
        reserved = CARET_BLINK_OFF;
    }
    refresh_selection(v);
}

// Returns true only from the branch that keeps the caret going. Once the focus is lost, the
// selection is no longer collapsed or editing is disabled, the blink state is cleared and false is
// returned.
bool richtext_ctl::on_timer(view& v, element* el, uint64_t id, unsigned kind) {
    if (kind != TIMER_INTERNAL || !self) return false;
    if (id == SPELL_TIMER) {
        spell_check(v);
        return false;
    }
    if (id != BLINK_TIMER) return false;
    if (has_focus(self) && caret == anchor && is_editable(self)) {
        // An editor that merely owns the focus shows an unblinking caret. Neither toggle below
        // leaves CARET_STEADY; show_caret sets CARET_BLINK_ON again.
        if (!(self->state & element::STATE_FOCUS)) reserved = CARET_STEADY;
        else if (reserved == CARET_BLINK_ON) reserved = CARET_BLINK_OFF;
        else if (reserved == CARET_BLINK_OFF) reserved = CARET_BLINK_ON;
        refresh_selection(v);
        return true;
    }
    reserved = UNDEFINED_TYPE;
    refresh_selection(v);
    return false;
}

// --- colour

gool::argb richtext_ctl::selection_caret_color(view& v) {
    if (caret.valid()) {
        element* e = element_of(caret.node.get());
        const html::style* st = e->get_style(v);
        if (st && !st->text_selection_caret_color.is_undefined()) return st->text_selection_caret_color.to_argb();
        gool::argb back = 0xFFFFFFFFu;
        // The nearest background that is not fully transparent decides, and white stands in when
        // no ancestor has one.
        for (element* p = e; p; p = p->parent_element()) {
            const html::style* s = p->get_style(v);
            if (!s || s->background_color.is_undefined()) continue;
            const gool::argb c = s->background_color.to_argb();
            if (gool::alpha_of(c) == 0) continue;
            back = c;
            break;
        }
        return contrasting(back);
    }
    // Without a valid caret only the editor's own style is consulted. A fully transparent
    // background gives black at once, and any other is made opaque before the contrast is taken.
    const html::style* st = self ? self->get_style(v) : nullptr;
    if (st && !st->text_selection_caret_color.is_undefined()) return st->text_selection_caret_color.to_argb();
    gool::argb back = 0xFFFFFFFFu;
    if (st && !st->background_color.is_undefined()) {
        back = st->background_color.to_argb();
        if (gool::alpha_of(back) == 0) return 0xFF000000u;
    }
    return contrasting(back | 0xFF000000u);
}

// --- marks

caret_mark& richtext_ctl::mark(view& v, caret_mark& m, int which) {
    // The path is parsed once and kept in the editor's member that m refers to. If no path could
    // be created, shape stays null, the next call tries again and draw_caret skips the mark.
    if (m.shape) return m;
    m.hot_spot = MARKS[which].hot_spot;
    m.shape = v.create_path();
    if (m.shape) parse_d_path(*m.shape, tool::wchars(MARKS[which].d));
    return m;
}

caret_mark richtext_ctl::block_start(view& v) { return mark(v, block_start_mark, MARK_BLOCK_START); }
caret_mark richtext_ctl::block_end(view& v) { return mark(v, block_end_mark, MARK_BLOCK_END); }
caret_mark richtext_ctl::row_start(view& v) { return mark(v, row_start_mark, MARK_ROW_START); }
caret_mark richtext_ctl::row_end(view& v) { return mark(v, row_end_mark, MARK_ROW_END); }

void richtext_ctl::draw_caret(view& v, gool::graphics* g, const caret_metrics& m) {
    if (!self) return;
    if (!is_editable(self)) {
        // show_caret stops the timer and resets the state, so later draws do not come through here
        // again and request another refresh each time.
        if (reserved != UNDEFINED_TYPE && reserved != 0) show_caret(v, false);
        return;
    }
    if (!g) return;
    const recti bar = m.caret_v_bar();
    if (m.reserved == CARET_PLAIN) {
        // A valid target keeps the bar visible through the unlit phase of the blink.
        if (reserved == CARET_BLINK_ON || reserved == CARET_STEADY || target.valid())
            g->fill(selection_caret_color(v), bar);
        return;
    }
    // Edge marks appear only in the lit phase; neither a steady caret nor a target brings them up.
    if (reserved != CARET_BLINK_ON || (m.reserved != CARET_BLOCK_EDGE && m.reserved != CARET_ROW_EDGE)) return;
    const bool at_end = m.after;
    const caret_mark mk = m.reserved == CARET_BLOCK_EDGE ? (at_end ? block_end(v) : block_start(v))
                                                         : (at_end ? row_end(v) : row_start(v));
    if (!mk.shape) return;
    const gool::sizei ppi = v.pixels_per_inch();
    const int sx = mark_scale(ppi.x), sy = mark_scale(ppi.y);
    const int x = bar.s.x, y = at_end ? bar.e.y - 1 : bar.s.y;
    g->push_state();
    g->set_stroke(gool::argb(0));
    g->set_fill(selection_caret_color(v));
    // The hot spot is scaled before it is subtracted, so it meets the bar at any resolution. With
    // a block start mark at scale 2 and the bar starting at (100, 40), hot spot (1, 5) moves the
    // origin to (98, 30).
    g->translate(gool::geom::point_t<float>(float(x - mk.hot_spot.x * sx), float(y - mk.hot_spot.y * sy)));
    g->scale(gool::geom::size_t<float>(float(sx), float(sy)), gool::geom::point_t<float>(0, 0));
    g->draw_path(mk.shape.get(), false, true);
    g->pop_state();
}

// --- places

bool richtext_ctl::get_caret_place(view& v, element* el, recti& r) {
    caret_metrics m;
    if (!el || !caret.valid() || !caret.get_caret_metrics(v, m, false)) return false;
    r = m.caret_v_bar();
    // The bar is measured from the element named in the metrics, so that element's offset from el
    // is added. On failure r is left untouched.
    if (m.el) r.offset(m.el->rel_pos(v, el));
    return true;
}

bool richtext_ctl::get_selection_place(view& v, element* el, recti& r) {
    if (!el) return false;
    // Cleared first because the rectangles below are merged into it; a selection of another type
    // therefore returns false with r already emptied.
    r = recti();
    switch (get_selection_type(v)) {
    case SEL_CARET:
    case SEL_RANGE:
        r |= caret.get_caret_rect(v);
        r |= anchor.get_caret_rect(v);
        break;
    case SEL_ELEMENT:
    case SEL_CELLS:
        each_selected_cell(v, [&](element* cell) {
            r |= cell->border_box(v, element::TO_VIEW);
            return false;
        });
        break;
    default: return false;
    }
    // The merged rectangles are in view coordinates, so taking away el's own position makes the
    // result relative to el.
    const pointi at = el->view_pos(v);
    r.offset(pointi(-at.x, -at.y));
    return true;
}

bool richtext_ctl::set_target_to(view& v, const bookmark& b) {
    // Refreshed before and after the change, so that the old place is repainted as well as the new
    // one. An invalid bookmark clears the target.
    refresh_selection(v);
    bookmark t = b;
    if (t.valid()) t.node->normalize(t);
    target = t;
    refresh_selection(v);
    return true;
}

} // namespace html::behavior
