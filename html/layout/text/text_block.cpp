#include "html/layout/text/text_block.h"
#include <algorithm>
#include <cstdlib>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/a11y_names.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/box_measure.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_setup.h"
#include "html/layout/layout_validation.h"
#include "html/layout/pagination.h"
#include "html/view/view.h"

namespace html {

namespace {

// Holds the flow for the duration of an operation: a drop or a re-typing
// started from inside (a behavior reacting to a measure) cannot free it.
using flow_hold = tool::handle<text_block::layout_data>;

int style_code(const code_v& c, int unset) { return c.is_defined() ? c.raw() : unset; }

} // namespace

const void* text_block::layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

const text_block& text_block::instance() {
    static const text_block k;
    return k;
}

bool text_block::is_off(const element& el) { return (el.flags & element::LAYOUT_SETTING_UP) != 0; }

text_block::layout_data* text_block::data_of(const element& el) {
    return el.layout && el.layout->is_of_type(layout_data::class_marker())
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

// ---- becoming a text block

namespace {

// Re-types the element in place and gives it a fresh flow unless it holds one.
void retype(element& el) {
    el.flags |= element::LAYOUT_SET;
    if (el.kind != &text_block::instance()) el.kind = &text_block::instance();
    if (!text_block::data_of(el)) el.layout = text_block::instance().create_data();
}

} // namespace

element* text_block::setup_on(view& v, element& el) const {
    node_list nodes;
    el.get_nodes(v, nodes);
    return setup_on(v, el, nodes.items());
}

element* text_block::setup_on(view& v, element& el, tool::slice<tool::handle<node>> nodes) {
    retype(el);
    init(v, el, nodes);
    return &el;
}

tool::handle<element> element::create_text_block(view& v, tool::wchars text) {
    tool::handle<element> block(new element(tag::MARKER));
    if (text.length) block->append(new html::text(text), nullptr);
    block->parent = this;
    block->set_layout_parent(this);
    block->flags |= MARKER_BLOCK;
    text_block::setup_on(v, *block, block->children.items());
    return block;
}

void text_block::init(view& v, element& el, tool::slice<tool::handle<node>> nodes) {
    flow_hold f(data_of(el));
    if (!f) return;
    // Copied first when they are the flow's own array, which setup refills.
    node_list copy;
    const tool::handle<node>* own = f->nodes.head();
    if (own && nodes.start >= own && nodes.start < own + f->nodes.size()) {
        copy.push(nodes);
        nodes = copy.items();
    }
    bool was = f->in_flow;
    f->in_flow = true;
    flows_set_up.fetch_add(1, std::memory_order_relaxed);
    try {
        f->setup(v, el, nodes);
    } catch (...) {
        f->in_flow = was;
        throw;
    }
    f->in_flow = was;
    f->analysed = true;
}

text_block::layout_data* text_block::get_layout_data(view& v, element& el) {
    if (!data_of(el)) retype(el);
    layout_data* f = data_of(el);
    if (f->analysed || f->in_flow) return f;
    if (f->edit && f->reshape_edit(v, el)) return f;
    node_list nodes;
    el.get_nodes(v, nodes);
    init(v, el, nodes.items());
    return f;
}

node* text_block::first_visible_node(const element& el) const {
    const layout_data* f = data_of(el);
    if (!f) return el.first_node();
    return f->runs.size() ? f->runs[0].node.get() : nullptr;
}

node* text_block::last_visible_node(const element& el) const {
    const layout_data* f = data_of(el);
    if (!f) return el.last_node();
    return f->runs.size() ? f->runs.last().node.get() : nullptr;
}

html::style* text_block::get_style_at(view& v, element& el, int index) { return el.get_style(v, nullptr); }

bool text_block::ui_content_children(const element& el, element_list& out) const {
    if (layout_data* f = data_of(el))
        for (const tool::handle<node>& n : f->nodes)
            if (n->is_element()) out.push(tool::handle<element>(static_cast<element*>(n.get())));
    return true;
}

bool text_block::is_placeholder(const element& el) {
    return el.children.size() == 1 && el.children[0]->is_text() &&
           el.children[0]->chars().length == 0;
}

bool text_block::is_empty(const element& el) { return el.is_empty() || is_placeholder(el); }

bool text_block::get_ui_text(view& v, const element& el, tool::array<char16_t>& out) const {
    element& e = const_cast<element&>(el);
    flow_hold f(get_layout_data(v, e));
    // Generated parts that the flow does not lay out itself come around its text.
    auto outside = [&](element* g) {
        if (!g) return false;
        for (const tool::handle<node>& n : f->nodes)
            if (n.get() == g) return false;
        return true;
    };
    element* before = el.generated ? el.generated->before.get() : nullptr;
    element* after = el.generated ? el.generated->after.get() : nullptr;
    if (outside(before)) before->get_ui_text(v, out);
    f->get_text(v, out);
    if (outside(after)) after->get_ui_text(v, out);
    return true;
}

// ---- accessibility

bool text_block::has_visible_text(view& v, const element& el) {
    if (!el.pview()) return false;
    tool::array<char16_t> text;
    el.get_ui_text(v, text);
    return !text.is_empty();
}

bool text_block::a11y_get_name(view& v, element& el, tool::ustring& out) {
    tool::ustring a;
    if (el.atts.get(ATTR_ARIA_LABEL, a) && a.length()) {
        out = a;
        return true;
    }
    if (el.atts.get(ATTR_ARIA_LABELLEDBY, a)) return text_of_ids(v, el, a.chars(), out);
    if (has_visible_text(v, el) || (el.get_state() & element::STATE_FOCUSABLE)) {
        tool::array<char16_t> text;
        el.get_ui_text(v, text);
        out = tool::ustring(trim_white(text.items()));
        return !out.chars().is_empty();
    }
    return false;
}

// ---- measuring

void text_block::calc_intrinsic_widths(view& v, element& el) const {
    flow_hold f(get_layout_data(v, el));
    if (f->in_flow || is_off(el)) return;
    const style& s = *el.style;
    int ox = style_code(s.overflow_x, 0), oy = style_code(s.overflow_y, 0);
    auto scrolls = [](int o) { return o >= OVERFLOW_SCROLL && o <= 5; };
    bool remeasure = s.box_sizing.is_defined() ? (s.box_sizing.raw() & 0xFF) != 0 : scrolls(ox) || scrolls(oy);
    if (remeasure) {
        element* p = el.parent.ptr();
        gool::geom::size_t<int> container = p ? p->dim() : v.client_dim();
        el.measure_borders_x(v, container);
        el.measure_borders_y(v, container);
    }
    int mn = 0, mx = 0;
    if (!(f->edit && f->edited_min_max(v, el, mn, mx))) f->calc_min_max(v, el, mn, mx);
    // Like the content height, the intrinsic widths hold only the inner
    // border and padding: the outer ones are added by whoever places the box.
    int extra = inner_extras(*f, SIDE_LEFT, SIDE_RIGHT);
    f->min_content_width = length_sum(mn, extra);
    f->max_content_width = length_sum(mx, extra);
}

namespace {

// The width the lines are flowed at: the client width, at least the
// min-content width unless the text overflows unseen, and at least the
// max-content width when lines do not wrap.
int flow_width(view& v, element& el, const text_block::layout_data& f, bool with_max) {
    const recti client = el.client_rect(v);
    int avail = std::abs(client.e.x - client.s.x);
    if (style_code(el.style->overflow_x, 0) != OVERFLOW_NONE) avail = std::max(avail, pos_value(f.min_content_width));
    const int ws = style_code(el.style->white_space, 0);
    if (with_max && (ws == 1 || ws == 2)) avail = std::max(avail, pos_value(f.max_content_width));
    return avail;
}

} // namespace

bool text_block::note_edit(view& v, element& el, node& n, uint32_t at, uint32_t removed, uint32_t inserted) {
    layout_data* f = data_of(el);
    // The lines must be those of the shaped text: flowed since it was shaped.
    if (!f || el.kind != &instance() || is_off(el) || (!f->edit && f->min_content_height == UNDEFINED_INT))
        return false;
    const int extra = inner_extras(*f, SIDE_LEFT, SIDE_RIGHT);
    auto raw = [&](int w) { return w == UNDEFINED_INT ? -1 : std::max(0, w - extra); };
    const int width = flow_width(v, el, *f, true);
    const bool first = !f->edit;
    if (!f->note_edit(n, at, removed, inserted, raw(f->min_content_width), raw(f->max_content_width))) return false;
    if (first) f->edit->flowed_width = width;
    el.drop_minmax_dim();
    return true;
}

int text_block::layout_width(view& v, element& el, int width) const {
    tool::handle<style> hold_style(el.style);
    flow_hold f(get_layout_data(v, el));
    if (f->in_flow || is_off(el)) return 0;
    f->width = width;
    // The text takes at least its min-content width, measured first when
    // unknown so that the first pass flows at the same width as the next.
    auto available = [&] { return flow_width(v, el, *f, false); };
    bool measured = f->min_content_width == UNDEFINED_INT;
    if (measured) calc_intrinsic_widths(v, el);
    int avail = available();
    if (!measured && f->min_content_height != UNDEFINED_INT && f->laid_out_width == avail)
        return pos_value(f->min_content_height);
    if (!measured && (el.flags & element::WANTS_SIZE_CHANGE)) {
        calc_intrinsic_widths(v, el);
        avail = available();
    }

    // The block holds the floats met in its lines when it is a formatting
    // root of its own; the previous holder comes back after the pass. Its
    // floats are placed anew, and it grows to hold the lowest of them.
    tool::handle<element> previous = v.bfc;
    if (el.is_floats_container(v)) v.bfc = &el;
    if (floats_ctx* fc = el.layout->fctx.get()) fc->reset(v);

    int ws = style_code(el.style->white_space, 0);
    if (ws == 1 || ws == 2) avail = std::max(avail, pos_value(f->max_content_width));
    f->laid_out_width = avail;
    f->laid_out_height = 0;
    // An edit flows its own paragraphs again when the width holds.
    flows_laid_out.fetch_add(1, std::memory_order_relaxed);
    int h = f->edit && f->edit->flowed_width == avail ? f->reflow_edit(v, el) : -1;
    f->edit.reset();
    if (h < 0) h = f->flow_text(v, el);
    if (floats_ctx* fc = el.layout->fctx.get(); fc && !fc->is_empty())
        h = std::max(h, fc->get_max_y(v, &el, CLEAR_BOTH));
    v.bfc = previous;
    f->min_content_height = f->max_content_height = h;
    return std::max(h, 0);
}

int text_block::layout_height(view& v, element& el, int height) const {
    flow_hold f(get_layout_data(v, el));
    if (f->in_flow || is_off(el)) return 0;
    f->height = height;
    int va = style_code(el.style->vertical_align, VALIGN_BASELINE);
    if (va == 0) va = VALIGN_BASELINE;
    bool inline_block = style_code(el.style->display, -1) == display_code::INLINE_BLOCK;
    // An inline block's vertical-align places it on its line; its
    // content-vertical-align (a button's, an edit's) places its lines in it.
    if (el.style->content_vertical_align.is_defined()) {
        va = el.style->content_vertical_align.raw();
        inline_block = false;
    }
    if (!inline_block) {
        int content = pos_value(f->min_content_height);
        if (va == VALIGN_TOP) f->content_dy = 0;
        else if (va == VALIGN_MIDDLE) f->content_dy = (content - height) / 2;
        else if (va == VALIGN_BOTTOM) f->content_dy = content - height;
    }
    recti client = el.client_rect(v);
    f->laid_out_width = std::abs(client.e.x - client.s.x);
    f->laid_out_height = std::abs(client.e.y - client.s.y);
    return f->width;
}

bool text_block::get_first_line_metrics(view& v, element& el, int& y, int& height,
                                        int& baseline) const {
    if (is_off(el)) return false;
    if (!el.layout->is_valid()) measure_inplace(v, el, false);
    flow_hold f(get_layout_data(v, el));
    if (f->lines.is_empty()) return false;
    const tflow::line_info& l = f->lines[0];
    y = l.y, height = l.height, baseline = l.baseline;
    return true;
}

bool text_block::get_last_line_metrics(view& v, element& el, int& y, int& height,
                                       int& baseline) const {
    if (style_code(el.style->overflow_y, 0) > 0 || is_off(el)) return false;
    flow_hold f(get_layout_data(v, el));
    if (f->lines.is_empty()) return false;
    const tflow::line_info& l = f->lines.last();
    y = l.y, height = l.height, baseline = l.baseline;
    return true;
}

void text_block::drop_content_layout(view& v, element& el) {
    layout_data* f = data_of(el);
    if (f && !f->in_flow && !f->in_hit_test) f->drop();
}

bool text_block::drop_lines(element& el) {
    layout_data* f = data_of(el);
    if (!f || !f->analysed || f->in_flow || f->in_hit_test || (f->fctx && !f->fctx->is_empty())) return false;
    el.drop_minmax_dim();
    f->lines.clear();
    f->glyph_runs.clear();
    f->used_advances.clear();
    // A mark's style derives from the element's, which changed.
    for (tflow::text_run& r : f->runs)
        if (r.mark) r.style = nullptr;
    return true;
}

void text_block::drop_layout(element& el) {
    if (layout_data* f = data_of(el)) f->spelling_checked = false;
}

// ---- caret

bool text_block::advance_caret_pos(view& v, element& el, bookmark& b, int dir, tool::array<char16_t>* out) const {
    if (is_off(el)) return false;
    flow_hold f(get_layout_data(v, el));
    return f->advance_caret_pos(v, el, b, dir, out);
}

// ---- pagination

int text_block::paginate(view& v, element& el, page_range page, page_range& out, int& count, int page_no) {
    flow_hold f(get_layout_data(v, el));
    if (f->lines.is_empty()) return paginate_element(v, el, page, out, count, page_no);
    int doc_y = el.doc_pos(v).y;
    recti mb = el.margin_box(v);
    int top = doc_y + mb.s.y, bottom = doc_y + mb.e.y;
    int page_h = std::max(page.e - page.s, 0);
    auto percent = [&](int value) { return int(int64_t(value) * page_h / 100); };
    bool out_empty = out.s >= out.e;
    if (bottom < page.s) return 0;
    if (top >= page.e) {
        f->first_page = f->last_page = 0;
        return 0;
    }
    const style& s = *el.style;
    // A page never ends at or above its own top: that would not advance.
    int before = page_break_value(s.page_break_before);
    if (before >= 0 && top - page.s > 0 && top - page.s > percent(before) && count > 0) {
        f->first_page = f->last_page = int16_t(page_no + 1);
        if (out_empty)
            out = {top, bottom};
        else if (!mb.is_empty())
            out = {std::min(out.s, top), std::max(out.e, bottom)};
        return 0;
    }
    int height = mb.is_empty() ? 0 : bottom - top;
    if (page_break_value(s.page_break_inside) == 100 && height <= page_h && bottom >= page.e && count > 0 &&
        top > page.s) {
        out.s = std::min(out.s, top);
        return 0;
    }
    if (top >= page.s && bottom <= page.e) {
        int after = page_break_value(s.page_break_after);
        if (after >= 0 && bottom - page.s > percent(after)) out.s = std::min(out.s, bottom);
        f->first_page = f->last_page = int16_t(page_no);
        count += 1;
        return 1;
    }
    if (f->first_page == 0) f->first_page = int16_t(page_no);
    int n = 0;
    for (; n < f->lines.size(); ++n) {
        tflow::line_info& l = f->lines[n];
        int line_top = l.y + doc_y - f->content_dy;
        int line_bottom = line_top + l.height;
        if (line_bottom <= page.s) continue;
        if (line_bottom > page.e) {
            // A line that starts at the page top and still does not fit is
            // cut: ending the page before it would not advance.
            if (line_top <= page.s) {
                l.page = page_no;
                continue;
            }
            if (out_empty)
                out = {line_top, line_bottom};
            else if (l.height > 0)
                out = {std::min(out.s, line_top), std::max(out.e, line_bottom)};
            break;
        }
        l.page = page_no;
    }
    if (n == f->lines.size()) f->last_page = int16_t(page_no);
    count += n;
    return n;
}

void text_block::drop_pagination(view& v, element& el) {
    drop_element_pagination(v, el);
    if (layout_data* f = data_of(el))
        for (tflow::line_info& l : f->lines) l.page = 0;
}

} // namespace html
