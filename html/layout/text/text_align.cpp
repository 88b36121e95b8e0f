// Visual order of a line's runs, the used text alignment and justification.
#include <algorithm>
#include "gool/font.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/text/caret_support.h"
#include "html/layout/text/text_flow.h"
#include "html/view/view.h"

namespace html::tflow {

namespace {


// The "alignment" field of "mapping" (bits 27-29) says "left-to-right" (3):
// left and right swap.
bool alignment_mirrored(const style& s) { return ((s.mapping.word >> 27) & 7u) == 3; }

} // namespace

unsigned used_text_align(const style& s) {
    bool rtl = s.direction.is_defined() && s.direction.raw() == 1;
    int code = s.text_align.is_defined() ? s.text_align.raw() : 0;
    switch (code) {
    case 1: return alignment_mirrored(s) ? ALIGN_RIGHT : ALIGN_LEFT;
    case 2: return ALIGN_CENTER;
    case 3: return alignment_mirrored(s) ? ALIGN_LEFT : ALIGN_RIGHT;
    case 4: return ALIGN_JUSTIFY;
    case 5: return s.direction.is_defined() && s.direction.raw() != 0 ? ALIGN_RIGHT : ALIGN_LEFT;
    case 6: return rtl ? ALIGN_LEFT : ALIGN_RIGHT;
    default: return rtl ? ALIGN_RIGHT : ALIGN_LEFT;
    }
}

// Rule L2 of the bidi algorithm over whole runs: from the innermost level
// outwards, a segment whose level drops by an odd amount on both sides is
// reversed; levels 0,1,1,0 show as 0,2,1,3.
void text_flow::produce_bidi_ordering(uint32_t first, uint32_t count, tool::array<uint32_t>& order) const {
    order.size(0); // keeps the block: a line's buffer is reused for the next
    order.reserve(count);
    for (uint32_t k = 0; k < count; ++k) order.push(first + k);
    if (count < 2) return;
    uint32_t* o = order.head();
    auto level = [&](int k) { return int(runs[int(o[k])].level()); };
    int n = int(count);
    int cur = level(0), s = 0;
    for (int j = 0; j < n; ++j) {
        int next = j + 1 < n ? level(j + 1) : 0;
        if (next >= cur) {
            if (next > cur) cur = next, s = j + 1;
            continue;
        }
        int prev;
        do {
            while (s > 0 && level(s - 1) >= cur) --s;
            prev = s > 0 ? level(s - 1) : 0;
            if (std::min(cur - next, cur - prev) % 2 == 1 && s < j) std::reverse(o + s, o + j + 1);
            cur = std::max(prev, next);
        } while (prev > next);
    }
}

bool text_flow::text_positions_in_visual_order(uint32_t n, tool::array<index_direction>& out) const {
    if (n >= uint32_t(lines.size())) return false;
    const line_info& line = lines[int(n)];
    if (line.end <= line.start || runs.is_empty()) return true;
    // The runs by binary search: a caret query does not walk the flow.
    int first = run_index_at(*this, line.start), last = run_index_at(*this, line.end - 1);
    cluster_position_t a{line.start, first, runs[first].end()}, b{line.end - 1, last, runs[last].end()};
    tool::array<uint32_t> order;
    produce_bidi_ordering(uint32_t(a.run), uint32_t(b.run - a.run + 1), order);
    for (uint32_t i : order) {
        const text_run& r = runs[int(i)];
        uint32_t from = std::max(r.start, line.start), to = std::min(r.end(), line.end);
        if (r.level() & 1)
            for (uint32_t p = to; p > from; --p) out.push((p - 1) | INDEX_RTL);
        else
            for (uint32_t p = from; p < to; ++p) out.push(p);
    }
    return true;
}

void text_flow::produce_justified_advances(view& v, element& el, float l, float r, const cluster_position_t& from,
                                           const cluster_position_t& to) {
    uint32_t g0 = get_cluster_glyph_start(from), g1 = get_cluster_glyph_start(to);
    if (g0 >= g1 || r < l) return;
    int count = 0;
    cluster_position_t c = from;
    while (c.pos < to.pos) {
        if (breakpoints[int(c.pos)] & BREAKPOINT_WHITE_SPACE) ++count;
        uint32_t was = c.pos;
        advance_cluster_position(c);
        if (c.pos == was) break;
    }
    if (!count) return;
    float total = get_cluster_range_width(g0, g1, advances.items()) + edges_between(from.pos, to.pos);
    float extra = ((r - l + 1) - total) / float(count);
    gool::font* f = v.get_font(el.style.get());
    float em = f ? f->size : 0;
    if (extra <= 0 || extra > em) return;
    c = from;
    while (c.pos < to.pos) {
        if (breakpoints[int(c.pos)] & BREAKPOINT_WHITE_SPACE) used_advance_ref(get_cluster_glyph_start(c)) += extra;
        uint32_t was = c.pos;
        advance_cluster_position(c);
        if (c.pos == was) break;
    }
}

} // namespace html::tflow
