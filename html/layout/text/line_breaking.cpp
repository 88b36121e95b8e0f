// Line breaking: the flow is cut into bricks (words with their trailing
// spaces, inline blocks), bricks are fitted into the space the floats leave,
// and every line is handed to line-box construction.
#include <algorithm>
#include "gool/font.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/inline_box.h"
#include "html/layout/text/text_flow.h"
#include "html/view/view.h"

namespace html::tflow {

namespace {

bool is_code(const code_v& c, int code) { return c.is_defined() && c.raw() == code; }

// The inline element a placeholder run stands for; null for a text run.
element* inline_element_of(const text_flow& flow, const text_run& r) {
    if (!r.node || !r.node->is_element() || !flow.is_placeholder(r)) return nullptr;
    auto* e = static_cast<element*>(r.node.get());
    return is_inline_span_element(*e) ? nullptr : e;
}

// The "::before" of a <br> ends its line.
bool is_br_before(const element& e) {
    element* p = e.parent_element();
    return p && p->is_br() && e.pseudo_element_tag() == tag::BEFORE;
}

constexpr unsigned TAB_SIZE_DEFAULT = 8;

unsigned tab_size_of(const style* s) {
    if (!s || !s->tab_size.is_defined() || s->tab_size.raw() <= 0) return TAB_SIZE_DEFAULT;
    return unsigned(s->tab_size.raw());
}

// The inline element's layout is brought up to date before it is measured.
void check_inline_layout(view& v, element* e) {
    if (e) e->check_layout(v);
}

} // namespace

unsigned spaces_for_tab(tool::wchars line, uint32_t index, unsigned tab_size) {
    if (line.length == 0 || index >= line.length || line[index] != u'\t') return 1;
    if (!tab_size) tab_size = TAB_SIZE_DEFAULT;
    unsigned column = 0;
    for (uint32_t i = 0; i < index; ++i) column += line[i] == u'\t' ? tab_size - column % tab_size : 1;
    return tab_size - column % tab_size;
}

float text_flow::get_tab_width(view& v, element& el, uint32_t line_start, const cluster_position_t& from,
                               const cluster_position_t& to) {
    if (from.pos >= to.pos) return 0;
    unsigned size = tab_size_of(el.style.get());
    gool::font* f = v.get_font(el.style.get());
    float ch = f ? f->ch_width() : 0;
    // Columns are counted on from the last tab measured on this line, so a
    // line of many tabs is walked once.
    if (tab_column.line_start != line_start || tab_column.pos > from.pos)
        tab_column = {line_start, line_start, 0};
    float width = 0;
    for (uint32_t p = tab_column.pos; p < to.pos && p < uint32_t(chars.size()); ++p) {
        unsigned span = chars[int(p)] == u'\t' ? size - tab_column.column % size : 1;
        if (p >= from.pos && chars[int(p)] == u'\t') {
            float w = float(span) * ch;
            // Only the lines place the tab: the intrinsic widths count
            // columns from the paragraph's start, not from the line's.
            if (in_flow) {
                cluster_position_t c = from;
                set_cluster_position(c, p);
                used_advance_ref(get_cluster_glyph_start(c)) = w;
            }
            width += w;
        }
        tab_column.column += span;
        tab_column.pos = p + 1;
    }
    return width;
}

bool text_flow::advance_cluster_position_next_brick(view& v, cluster_position_t& c, bool& mandatory) const {
    mandatory = false;
    uint32_t n = uint32_t(chars.size());
    if (c.pos >= n || runs.is_empty()) return false;
    if (inline_element_of(*this, runs[c.run])) {
        advance_cluster_position(c);
        return true;
    }
    while (c.pos < n) {
        uint32_t was = c.pos;
        advance_cluster_position(c);
        if (c.pos <= was) set_cluster_position(c, was + 1);
        unsigned a = break_after(breakpoints[int(c.pos - 1)]);
        if (a != BREAK_PROHIBITED) {
            mandatory = a == BREAK_MANDATORY;
            break;
        }
    }
    return true;
}

bool text_flow::advance_cluster_position_next_brick(view& v, element& el, const cluster_position_t& line_start,
                                                     const cluster_position_t& from, cluster_position_t& to,
                                                     html::element*& inline_el, float& brick_width,
                                                     float& trailing_width, bool& mandatory,
                                                     float max_brick_width) {
    brick_width = trailing_width = 0;
    mandatory = false;
    inline_el = nullptr;
    uint32_t n = uint32_t(chars.size());
    to = from;
    if (from.pos >= n || runs.is_empty()) return false;

    if (element* e = inline_element_of(*this, runs[from.run])) {
        e->check_layout(v);
        inline_el = e;
        if (!e->is_out_of_flow(&v)) {
            measure_inline_block(v, el, pos_value(width), *e);
            brick_width = float(room_along_line(e->margin_box(v)));
        }
        if (is_br_before(*e)) mandatory = true;
        advance_cluster_position(to);
        if (to.pos <= from.pos) set_cluster_position(to, from.pos + 1);
        brick_width += edges_between(from.pos, to.pos);
        return true;
    }

    cluster_position_t c = from;
    for (int taken = 0;; ++taken) {
        cluster_position_t next = c;
        advance_cluster_position(next);
        if (next.pos <= c.pos) set_cluster_position(next, c.pos + 1);
        // The sides of inline boxes that start or end here belong to the
        // brick, whose spaces may go at a line end while the sides stay.
        float edges = edges_between(c.pos, next.pos);
        if (!is_breakable_space(c.pos)) {
            float cw = get_cluster_range_width(c, next) + edges;
            if (taken > 0 && max_brick_width <= cw + brick_width) break; // the piece is full: ends before c
            brick_width += trailing_width + cw; // spaces inside a brick belong to it
            trailing_width = 0;
        } else if (chars[int(c.pos)] == u'\t') {
            trailing_width += get_tab_width(v, el, line_start.pos, c, next);
            brick_width += edges;
        } else {
            trailing_width += get_cluster_range_width(c, next);
            brick_width += edges;
        }
        to = next;
        if (next.pos >= n) break;
        unsigned a = break_after(breakpoints[int(next.pos - 1)]);
        if (a != BREAK_PROHIBITED) {
            mandatory = a == BREAK_MANDATORY;
            break;
        }
        if (element* e = inline_element_of(*this, runs[next.run])) {
            check_inline_layout(v, e);
            break;
        }
        c = next;
    }
    return true;
}

bool text_flow::fit_text(view& v, element& el, bool wrap, int y, const cluster_position_t& start, uint32_t text_end,
                         FIT_TEXT_MODE mode, cluster_position_t& end, x_range& range, element_list& left_floats,
                         element_list& right_floats, inline_el_list& flexible, float& brick_width,
                         float& line_width) {
    end = start;
    brick_width = line_width = 0;
    if (start.pos >= text_end) return false;
    const style* s = el.style.get();
    range = v.get_x_space_at(y, &el);
    if (start.pos == 0 && s && !s->text_indent.is_zero()) {
        int indent = int(pixels(v, &el, s->text_indent, {pos_value(width), 0}).width_f());
        if (s->is_right_to_left()) range.e -= indent;
        else range.s += indent;
    }
    float available = float(std::max(0, range.e - range.s));
    bool break_all = s && is_code(s->word_break, 2);
    bool break_word = s && is_code(s->word_wrap, 1);
    float max_brick = break_all ? 1.f : break_word ? available : 10000.f;

    float w = 0, t = 0;
    int taken = 0;
    cluster_position_t from = start;
    while (from.pos < text_end) {
        cluster_position_t to;
        element* e = nullptr;
        float b = 0, trailing = 0;
        bool mandatory = false;
        if (!advance_cluster_position_next_brick(v, el, start, from, to, e, b, trailing, mandatory, max_brick)) break;
        if (e) {
            if (e->is_positioned_layer(v)) {
                e->check_positioned_containment(v);
            } else if (e->is_relative(&v)) {
                el.flags |= element::RELATIVE_CONTENT;
            } else if (e->is_out_of_flow(&v)) {
                from = end = to; // passed over: no width, not counted
                continue;
            }
            if (int side = e->float_side(v)) {
                element_list& deferred = side == 1 ? left_floats : right_floats;
                if (taken > 0 && float(range.e - range.s) < float(room_along_line(e->margin_box(v))) + w)
                    deferred.push(e);
                else if (left_floats.is_empty() && right_floats.is_empty()) {
                    range = side == 1 ? v.push_left(e, y, &el) : v.push_right(e, y, &el);
                    ++taken;
                } else
                    deferred.push(e);
                available = std::min(available, float(std::max(0, range.e - range.s)));
                from = end = to;
                continue;
            }
        }
        if (wrap && w + b > available) {
            if (taken > 0) break;
            brick_width = b;
            if (mode == FIT_NORMAL) return false;
            w += b + trailing;
            t = trailing;
            taken = 1;
            end = to;
            break;
        }
        if (e && e->horizontal_weight(v) > 0) flexible.push({e, runs[from.run].glyph_start});
        ++taken;
        t = b > 0 ? trailing : t + trailing; // a line feed or <br> keeps the spaces before it trailing
        w += b + trailing;
        from = end = to;
        if (mandatory) break;
    }
    line_width = w - t;
    return taken > 0;
}

int text_flow::flow_text(view& v, element& el) {
    bool was_in_flow = in_flow;
    in_flow = true;
    reset_glyph_runs();
    tab_column = {};
    if (chars.is_empty() || runs.is_empty()) {
        in_flow = was_in_flow;
        return 0;
    }
    const style* s = el.style.get();
    bool wrap = !s || !s->white_space.is_defined() || s->white_space.raw() == 0 || s->white_space.raw() == 3;
    bool trim = !s || !s->white_space.is_defined() || s->white_space.raw() < 2;
    // Lines stand in the element's content box: only the border and padding
    // that box-sizing puts inside it frame them; the outer ones are the
    // parent's to place.
    cluster_position_t start;
    set_cluster_position(start, 0);
    int y = flow_lines(v, el, wrap, trim, start, uint32_t(chars.size()), inner_side(*this, SIDE_TOP));
    y = length_sum(y, inner_side(*this, SIDE_BOTTOM));
    // What the lines hold is kept until the next pass without room to
    // grow, and the line builder's scratch order goes.
    trim_room(glyph_runs);
    trim_room(lines);
    trim_room(used_advances);
    if (inline_set) trim_room(inline_set->fragments);
    run_order.clear();
    in_flow = was_in_flow;
    return y;
}

int text_flow::flow_lines(view& v, element& el, bool wrap, bool trim, cluster_position_t start, uint32_t stop,
                          int y) {
    uint32_t n = uint32_t(chars.size());
    element_list left, right;
    inline_el_list flexible;
    while (start.pos < stop && start.pos < n) {
        left.clear(), right.clear(), flexible.clear();
        cluster_position_t end;
        x_range range;
        float brick = 0, line_width = 0;
        if (!fit_text(v, el, wrap, y, start, n, FIT_NORMAL, end, range, left, right, flexible, brick, line_width)) {
            y = v.find_free_space(&el, y, saturated_length(double(brick) + 0.5));
            left.clear(), right.clear(), flexible.clear();
            fit_text(v, el, wrap, y, start, n, FIT_OVERFLOW_FIRST, end, range, left, right, flexible, brick,
                     line_width);
        }
        // A line that took nothing still moves on by one cluster.
        if (end.pos <= start.pos) {
            end = start;
            advance_cluster_position(end);
            if (end.pos <= start.pos) set_cluster_position(end, start.pos + 1);
        }
        int height = 0;
        setup_line(v, el, trim, y, range.s, range.e, line_width, flexible, start, end, height);
        y = length_sum(y, height);
        for (auto& f : left) v.push_left(f.get(), y, &el);
        for (auto& f : right) v.push_right(f.get(), y, &el);
        start = end;
    }
    return y;
}

} // namespace html::tflow
