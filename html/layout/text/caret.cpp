// Caret positions in a laid-out flow: bookmarks to text positions and back,
// caret geometry, and caret movement. Runs and lines are found by binary
// search, so one operation never walks the whole flow.
#include <algorithm>
#include "gool/font.h"
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/node.h"
#include "html/dom/text.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/text/caret_support.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/text_flow.h"
#include "tool/utf16.h"

namespace html::tflow {

// Converts between a bookmark (a node, an offset in its source text and a before/after side), a
// character index in the flow's `chars` and a glyph index, and builds caret movement, selection
// ranges and caret boxes on those conversions. A request usually turns the bookmark into a text
// position, steps or measures there, and turns the result back through `bookmark_at`. Runs tie the
// numberings together: each one maps a stretch of characters to a node's source offsets and to its
// glyphs. Positions outside the flow come back as `NOT_IN_FLOW`, which callers must test before
// using the number as an index.
bool usable(const bookmark& b) { return b.node && b.pos != UNDEFINED_INT; }

int run_index_at(const text_flow& f, uint32_t pos) {
    const tool::array<text_run>& runs = f.runs;
    if (runs.is_empty()) return -1;
    int lo = 0, hi = runs.size() - 1;
    while (lo < hi) { // the last run starting at or before pos
        // Rounds up so that `lo = mid` always makes progress: with lo 0 and hi 1, rounding down
        // would give 0 again and loop forever. With runs starting at 0, 5 and 9, position 7 first
        // tries run 1 (5 fits), then run 2 (9 does not), and settles on 1.
        int mid = (lo + hi + 1) / 2;
        if (runs[mid].start <= pos) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

int line_index_at(const text_flow& f, uint32_t pos) {
    const tool::array<line_info>& lines = f.lines;
    if (lines.is_empty()) return -1;
    int lo = 0, hi = lines.size() - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (lines[mid].start <= pos) lo = mid;
        else hi = mid - 1;
    }
    return lines[lo].start <= pos ? lo : -1;
}

bookmark bookmark_at(const text_flow& f, uint32_t pos, bool after) {
    int i = run_index_at(f, pos);
    if (i < 0) return {};
    const text_run& r = f.runs[i];
    // A position at or past the run's end is pulled back to its last character, while the caller's
    // `after` is kept. For a run starting at 10 with length 4 and source offset 3, position 14
    // becomes 13 and gives node offset 6.
    if (pos >= r.end() && r.length) pos = r.end() - 1;
    return bookmark(r.node.get(), int32_t(pos - r.start + r.source_offset), after);
}

// The inline block of this flow that holds the node (the node itself
// included); null when the node lies in the flow's own text.
static const text_run* inline_block_run_of(const text_flow& f, element& el, node* n) {
    element* outer = nullptr;
    for (node* p = n; p && p != &el; p = p->layout_parent()) {
        // Overwritten on the way up, so the outermost box below the flow's element wins. Only that
        // one has a placeholder run here; boxes nested in it belong to its own content.
        if (p->is_element() && !is_inline_span_element(*static_cast<element*>(p))) outer = static_cast<element*>(p);
        if (!p->layout_parent() || p->layout_parent() == p) return nullptr; // never reached the flow
    }
    if (!outer) return nullptr;
    for (const text_run& r : f.runs)
        if (r.node.get() == outer) return &r;
    return nullptr;
}

// Tries three answers in turn: the placeholder of the inline block around the node, the run that
// covers the offset, then the closest run edge of the same node. With a run at 10, source offset 3
// and length 4, node offset 5 gives 12, or 13 when `use_after` is set and the bookmark is on the
// after side. Without `use_after` the result names the character itself, whichever side the caret
// is on.
uint32_t text_flow::node_position_2_text_position(element& el, const bookmark& b, bool& rtl, bool use_after) const {
    rtl = false;
    if (!usable(b)) return NOT_IN_FLOW;
    if (runs.is_empty()) return NOT_IN_FLOW;
    if (b.node.get() != &el)
        if (const text_run* r = inline_block_run_of(*this, el, b.node.get())) {
            rtl = r->level() & 1;
            return r->start + (b.after ? 1 : 0);
        }
    int32_t p = pos_value(b.pos);
    const text_run* nearest = nullptr;
    uint32_t best = 0, best_distance = UINT32_MAX;
    for (const text_run& r : runs) {
        if (r.node.get() != b.node.get()) continue;
        if (uint32_t(p) >= r.source_offset && uint32_t(p) < r.source_offset + r.length) {
            rtl = r.level() & 1;
            return uint32_t(p) - r.source_offset + r.start + (use_after && b.after ? 1 : 0);
        }
        // Offsets that no run covers, such as collapsed spaces, snap to a run edge. The strict
        // comparison keeps the earlier candidate on a tie: between a run ending at offset 4 and
        // one starting at 6, offset 5 goes to the end of the first.
        auto consider = [&](uint32_t offset, uint32_t at) {
            uint32_t d = uint32_t(std::abs(int64_t(p) - int64_t(offset)));
            if (d < best_distance) best_distance = d, best = at;
        };
        consider(r.source_offset, r.start);
        consider(r.source_offset + r.length, r.end());
        nearest = &r;
    }
    if (!nearest) return NOT_IN_FLOW;
    rtl = nearest->level() & 1;
    return best;
}

// An `after` position is named as the after side of the character before it. In "ab\n", position 1
// with `after` becomes after "a"; position 2, the final line feed, becomes after "b" with either
// flag; position 3 becomes after the line feed.
bookmark text_flow::text_position_2_node_position(uint32_t t, bool after) const {
    uint32_t n = uint32_t(chars.size());
    if (runs.is_empty() || !n) return {};
    uint32_t last = n - 1;
    if (t > last) {
        t = last;
        after = true;
    } else if (t == last && chars[int(last)] == u'\n') {
        after = last > 0;
        t = last > 0 ? last - 1 : 0;
    } else if (after && t > 0) {
        --t;
    }
    return bookmark_at(*this, t, after);
}

uint32_t text_flow::text_position_2_glyph_index(uint32_t pos) const {
    int i = run_index_at(*this, pos);
    if (i < 0) return 0;
    cluster_position_t c{pos, i, runs[i].end()};
    return get_cluster_glyph_start(c);
}

// The cluster map holds, for each character, its glyph index relative to the run. Take a run at
// character 10 and glyph 20 with map 0, 0, 1, 3: glyph 20 gives character 10, or 11 with `last`;
// glyph 22 appears nowhere in the map and belongs to the cluster of character 12.
uint32_t text_flow::glyph_index_2_text_position(uint32_t g, bool last) const {
    uint32_t n = uint32_t(chars.size());
    if (runs.is_empty() || !n) return 0;
    if (g >= uint32_t(glyphs.size())) return last ? n - 1 : 0;
    // The run holding the glyph (the last one starting at or before it),
    // then its cluster: the map ascends within a run.
    int lo = 0, hi = runs.size() - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (runs[mid].glyph_start <= g) lo = mid;
        else hi = mid - 1;
    }
    const text_run& r = runs[lo];
    uint16_t k = uint16_t(g - r.glyph_start);
    // Without a cluster map characters and glyphs pair one to one, held within the run.
    if (cluster_map.is_empty()) return r.start + std::min<uint32_t>(k, r.length ? r.length - 1 : 0);
    const uint16_t* map = cluster_map.head() + r.start;
    uint32_t at = uint32_t(std::upper_bound(map, map + r.length, k) - map); // past the cluster
    if (at == 0) return r.start;
    uint32_t end = r.start + at; // one past the cluster's last character
    if (last) return end - 1;
    uint16_t first_entry = map[at - 1];
    return r.start + uint32_t(std::lower_bound(map, map + r.length, first_entry) - map);
}

// The first character of the cluster holding pos.
static uint32_t cluster_start(const text_flow& f, uint32_t pos) {
    int i = run_index_at(f, pos);
    if (i < 0) return pos;
    if (f.cluster_map.is_empty()) return pos;
    // The walk back must stop at the run's start: map entries count from each run's own first
    // glyph, so equal values in neighbouring runs do not mean one cluster.
    uint32_t s = f.runs[i].start;
    uint16_t v = f.cluster_map[int(pos)];
    while (pos > s && f.cluster_map[int(pos - 1)] == v) --pos;
    return pos;
}

bool text_flow::next_text_position(uint32_t& pos) const {
    uint32_t n = uint32_t(chars.size());
    if (pos >= n || runs.is_empty()) return false;
    cluster_position_t c;
    set_cluster_position(c, pos);
    advance_cluster_position(c);
    // Moves on by at least one character and never past the end, so a caller that loops until
    // false always finishes.
    pos = std::min(std::max(c.pos, pos + 1), n);
    return true;
}

bool text_flow::prev_text_position(uint32_t& pos) const {
    if (pos == 0 || runs.is_empty()) return false;
    uint32_t n = uint32_t(chars.size());
    pos = cluster_start(*this, std::min(pos, n) - 1);
    return true;
}

// The two fallbacks matter only when no line starts at or before the position, for example when
// there are no lines. The end position then answers -1, which `advance_caret_pos_first` and
// `advance_caret_pos_last` turn down.
bool text_flow::get_line_no(uint32_t pos, int& line) const {
    int i = line_index_at(*this, pos);
    if (i >= 0) {
        line = i;
        return true;
    }
    if (pos == 0) {
        line = 0;
        return true;
    }
    if (pos == uint32_t(chars.size())) {
        line = lines.size() - 1;
        return true;
    }
    return false;
}

// A final line feed is passed over: "ab\n" and "ab" both answer 1, and a flow of one character or
// none answers 0.
uint32_t text_flow::last_caret_pos() const {
    uint32_t n = uint32_t(chars.size());
    if (n <= 1) return 0;
    return chars[int(n - 1)] == u'\n' ? n - 2 : n - 1;
}

bool text_flow::is_caret_pos_at(view& v, const bookmark& b) const {
    // A flow without runs still offers one caret place, the start of a text node.
    if (runs.is_empty()) return b.node && b.node->is_text() && usable(b) && b.node->is_start_pos(b);
    int32_t p = pos_value(b.pos);
    // The offset must name a character that is in a run. Collapsed characters do not count, nor
    // does the offset just past a run; the end of the text is told as the after side of its last
    // character.
    for (const text_run& r : runs)
        if (r.node.get() == b.node.get() && uint32_t(p) >= r.source_offset &&
            uint32_t(p) < r.source_offset + r.length)
            return true;
    return false;
}

// Gives the position before or after the inline block that holds the bookmark; anything else lands
// at 0.
uint32_t text_flow::land_pos(element& el, const bookmark& b) const {
    if (!usable(b) || b.node.get() == &el) return 0;
    const text_run* r = inline_block_run_of(*this, el, b.node.get());
    return r ? r->start + (b.after ? 1 : 0) : 0;
}

// The glyph run holding the glyph: searched on the line of the glyph's
// character first, then everywhere.
static const glyph_run* glyph_run_of(const text_flow& f, uint32_t g) {
    int line = line_index_at(f, f.glyph_index_2_text_position(g, false));
    if (line >= 0) {
        const line_info& li = f.lines[line];
        for (uint32_t i = li.first_glyph_run; i <= li.last_glyph_run && i < uint32_t(f.glyph_runs.size()); ++i) {
            const glyph_run& r = f.glyph_runs[int(i)];
            if (g >= r.glyph_start && g < r.glyph_start + r.glyph_count) return &r;
        }
    }
    return find_glyph_run(f.glyph_runs.items(), g);
}

bool text_flow::get_glyph_metrics(uint32_t g, caret_metrics& out) const {
    if (glyph_runs.is_empty()) return false;
    uint32_t total = uint32_t(glyphs.size());
    bool beyond = !total || g > total - 1;
    if (beyond) g = total ? total - 1 : 0;
    const glyph_run* gr = glyph_run_of(*this, g);
    if (!gr) gr = &glyph_runs[0];
    // Measures from the run's start to the glyph. The `max` keeps the range from running backwards
    // when the fallback run starts after the glyph.
    float s = get_cluster_range_width(gr->glyph_start, std::max(g, gr->glyph_start), used_advance_values());
    float a = used_advance(g);
    // A right-to-left run is measured leftwards from its x, so there x1 is the larger edge. With x
    // 100, s 20 and a 10, left to right gives 120 to 129 and right to left gives 80 to 69. Callers
    // must sort the two before building a box.
    if (gr->level & 1) {
        out.x1 = gr->x - s;
        out.x2 = std::max(0.f, gr->x - s - a) - 1;
    } else {
        out.x1 = gr->x + s;
        out.x2 = out.x1 + a - 1;
    }
    // A flow whose only character is 0x2009 gets a caret of no width, at the glyph's left edge.
    if (g == 0 && chars.size() == 1 && chars[0] == 0x2009) {
        if (gr->level & 1) out.x1 = out.x2;
        else out.x2 = out.x1;
    }
    // Past the last glyph, the caret shrinks to that glyph's far edge.
    if (beyond) out.x1 = out.x2;
    const line_info& line = lines[int(gr->line)];
    out.line = gr->line;
    out.line_top = line.y;
    out.line_bottom = line.y + line.height - 1;
    // Without a font the line's own baseline split stands in, which makes the glyph box as tall as
    // the line.
    int asc = gr->font ? gr->font->ascent : line.baseline;
    int desc = gr->font ? gr->font->descent : line.height - line.baseline;
    out.glyph_top = std::max(line.y, line.y + line.baseline - asc);
    out.glyph_bottom = std::min(out.line_bottom, line.y + line.baseline + desc);
    out.reserved = 0;
    return true;
}

bool text_flow::get_metrics(view& v, element& el, const bookmark& b, caret_metrics& out) {
    if (!usable(b)) return false;
    if (b.node->is_element() && b.node->is_br()) {
        auto* br = static_cast<element*>(b.node.get());
        // Generated content around a br has caret places of its own, so the start and end of the
        // br are measured there by a second call.
        css_content* g = br->generated.get();
        if (g && g->before && b.node->is_start_pos(b)) return get_metrics(v, el, g->before->start_caret_pos(v), out);
        if (g && g->after && b.node->is_end_pos(b)) return get_metrics(v, el, g->after->end_caret_pos(v), out);
    }
    bool rtl = false;
    uint32_t t = node_position_2_text_position(el, b, rtl, false);
    if (t == NOT_IN_FLOW || t == UNKNOWN_POSITION) return false;
    // The caret after a line feed stands at the start of the next line.
    bool next_line = b.after && chars[int(t)] == u'\n';
    if (next_line) ++t;
    if (!get_glyph_metrics(text_position_2_glyph_index(t), out)) return false;
    out.after = next_line ? false : b.after;
    out.el = &el;
    out.element_position = false;
    if (next_line) return true;
    // Sorts the edges for right-to-left glyphs; the box's right and bottom add 1 because the
    // metrics are inclusive. An element gets the full line height, text only the glyph height.
    int l = saturated_length(std::min(out.x1, out.x2)), r = saturated_length(std::max(out.x1, out.x2));
    if (b.node->is_element()) {
        out.element_position = true;
        out.box = {l, out.line_top, r + 1, out.line_bottom + 1};
    } else
        out.box = {l, out.glyph_top, r + 1, out.glyph_bottom + 1};
    return true;
}

bool text_flow::get_sel_glyph_positions(view& v, element& el, const bookmark& a0, const bookmark& b0,
                                        uint32_t& first, uint32_t& end) const {
    if (!usable(a0) || !usable(b0)) return false;
    bool rtl = false;
    uint32_t n = uint32_t(chars.size());
    uint32_t ta = node_position_2_text_position(el, a0, rtl, true);
    uint32_t tb = node_position_2_text_position(el, b0, rtl, true);
    auto inside = [](uint32_t t) { return t != NOT_IN_FLOW && t != UNKNOWN_POSITION; };
    // a is the later of the two.
    bool swap = inside(ta) && inside(tb) ? ta < tb : a0.node == b0.node ? false : a0 < b0;
    const bookmark& a = swap ? b0 : a0;
    const bookmark& b = swap ? a0 : b0;
    if (swap) std::swap(ta, tb);
    uint32_t from, to;
    if (a == b) {
        from = to = inside(ta) ? ta : 0;
    } else if (inside(ta) && inside(tb)) {
        // An end outside the flow stands for the flow's own edge: with only the later end inside,
        // the range runs from 0 to it; with only the earlier inside, from it to the end.
        from = tb, to = ta == 0 ? n : ta;
    } else if (inside(ta)) {
        from = 0, to = ta;
    } else if (inside(tb)) {
        from = tb, to = n;
    } else {
        // With neither end inside, the flow is either wholly covered by the selection or not
        // touched by it.
        bookmark s = el.start_caret_pos(v), e = el.end_caret_pos(v);
        if (!(s >= b && a >= e)) return false;
        from = 0, to = n;
    }
    first = text_position_2_glyph_index(from);
    end = text_position_2_glyph_index(to);
    return true;
}

bool text_flow::advance_caret_pos(view& v, element& el, bookmark& b, int dir, tool::array<char16_t>* out) {
    if (!usable(b)) return false;
    uint32_t n = uint32_t(chars.size());
    bool rtl = false;
    switch (dir) {
    case ADVANCE_LEFT:
        if (!advance_caret_pos_left(v, el, b)) b = el.start_pos();
        return true;
    case ADVANCE_RIGHT:
        if (!advance_caret_pos_right(v, el, b)) b = el.end_pos();
        return true;
    case ADVANCE_NEXT: {
        uint32_t s = node_position_2_text_position(el, b, rtl, true);
        if (s == NOT_IN_FLOW || s == UNKNOWN_POSITION) return false;
        if (s >= n) {
            b = b.after ? el.end_pos() : el.end_caret_pos(v);
            return true;
        }
        // Steps by code point, so a surrogate pair is passed as one; the clamp below ensures
        // progress and stays within the text.
        int step = int(s);
        tool::u16::advance(chars.items(), 1, step);
        uint32_t to = std::min(std::max(uint32_t(step), s + 1), n);
        // Zero characters are the placeholders of inline blocks and are left out of the collected
        // text.
        if (out)
            for (uint32_t i = s; i < to; ++i)
                if (chars[int(i)]) out->push(chars[int(i)]);
        bool was_after = b.after;
        // The side flips with each step while the place moves by one character. In "abc", before
        // "a" goes to after "a"; from there the next step gives before "c", the same place as
        // after "b". No character follows the end, so the line below uses the after side of the
        // last one.
        b = was_after ? bookmark_at(*this, to, false) : bookmark_at(*this, to - 1, true);
        if (to >= n && was_after) b = bookmark_at(*this, n - 1, true);
        return true;
    }
    case ADVANCE_PREV: {
        uint32_t s = node_position_2_text_position(el, b, rtl, true);
        if (s == NOT_IN_FLOW || s == UNKNOWN_POSITION) return false;
        if (s == 0) {
            b = el.start_pos();
            return true;
        }
        int step = int(std::min(s, n));
        tool::u16::advance(chars.items(), -1, step);
        bookmark nb = bookmark_at(*this, uint32_t(step), false);
        nb.after = rtl;
        // A step that changes nothing would leave the caret stuck, so it goes to the element's
        // start instead.
        b = nb == b ? el.start_pos() : nb;
        return true;
    }
    case ADVANCE_LINE_START:
    case ADVANCE_LINE_END: {
        // The after side is ignored on purpose: counting it would put a caret behind a line's last
        // character at the start of the next line.
        uint32_t s = node_position_2_text_position(el, b, rtl, false);
        int line = 0;
        if (s == NOT_IN_FLOW || !get_line_no(std::min(s, n), line)) return false;
        bool first = dir == ADVANCE_LINE_START;
        // The two helpers work in visual order, left end and right end, so a right-to-left element
        // swaps them.
        if (el.style && el.style->is_right_to_left()) first = !first;
        return first ? advance_caret_pos_first(v, el, line, b) : advance_caret_pos_last(v, el, line, b);
    }
    case ADVANCE_FIRST: b = bookmark_at(*this, 0, false); return usable(b);
    case ADVANCE_LAST: {
        uint32_t p = last_caret_pos();
        b = bookmark_at(*this, p, chars[int(p)] != u'\n');
        return usable(b);
    }
    default: return true;
    }
}

bool text_flow::advance_caret_pos_left(view& v, element& el, bookmark& b) {
    bool rtl = false;
    uint32_t s = node_position_2_text_position(el, b, rtl, true);
    // A caret from outside the flow enters at the visual end of the last line; moving right, it
    // enters at the start of the first line.
    if (s == NOT_IN_FLOW || s == UNKNOWN_POSITION) return advance_caret_pos_last(v, el, lines.size() - 1, b);
    uint32_t p = s;
    // Going left in a right-to-left run means going forward in the text, hence the swapped steps.
    if (rtl ? !next_text_position(p) : !prev_text_position(p)) return false;
    if (rtl) // the same place, said as the character before it
        b = p > 0 ? bookmark_at(*this, p - 1, true) : bookmark_at(*this, 0, false);
    else
        b = text_position_2_node_position(p, false);
    return usable(b);
}

bool text_flow::advance_caret_pos_right(view& v, element& el, bookmark& b) {
    bool rtl = false;
    uint32_t s = node_position_2_text_position(el, b, rtl, true);
    if (s == NOT_IN_FLOW || s == UNKNOWN_POSITION) return advance_caret_pos_first(v, el, 0, b);
    uint32_t p = s;
    if (rtl ? !prev_text_position(p) : !next_text_position(p)) return false;
    b = text_position_2_node_position(p, !rtl);
    return usable(b);
}

bool text_flow::advance_caret_pos_first(view& v, element& el, int line, bookmark& b) {
    tool::array<index_direction> order;
    if (line < 0 || !text_positions_in_visual_order(uint32_t(line), order)) return false;
    if (order.is_empty()) {
        b = bookmark_at(*this, 0, false);
        return usable(b);
    }
    index_direction e = order[0];
    // The low bits of an entry are the text position and `INDEX_RTL` its direction. The left edge
    // of a right-to-left character is its after side.
    b = bookmark_at(*this, e & ~INDEX_RTL, (e & INDEX_RTL) != 0);
    return usable(b);
}

bool text_flow::advance_caret_pos_last(view& v, element& el, int line, bookmark& b) {
    tool::array<index_direction> order;
    if (line < 0 || !text_positions_in_visual_order(uint32_t(line), order)) return false;
    if (order.is_empty()) {
        b = bookmark_at(*this, 0, false);
        return usable(b);
    }
    index_direction e = order.last();
    uint32_t p = e & ~INDEX_RTL;
    bool ltr = !(e & INDEX_RTL);
    // A line feed or 0x2009 at the line's end is not a place to stand behind. On a line starting
    // at 5 with "ab\n", entry 7 becomes 6, after "b"; if it is the line's only character, the
    // caret stays before it.
    if ((chars[int(p)] == u'\n' || chars[int(p)] == 0x2009) && p > lines[line].start) {
        b = bookmark_at(*this, p - 1, ltr);
    } else if (chars[int(p)] == u'\n' || chars[int(p)] == 0x2009) {
        b = bookmark_at(*this, p, false);
    } else
        b = bookmark_at(*this, p, ltr);
    step_back_to_caret_pos(v, b);
    return usable(b);
}

void step_back_to_caret_pos(view& v, bookmark& b) {
    // Only inside a text block do nodes answer caret positions; a few steps at most.
    element* block = usable(b) ? b.node->text_container(true) : nullptr;
    if (!block || !block->is_text_block()) return;
    // Each step tests the bookmark again, since going backward may take it into another node; the
    // limit of 64 ends the search even if no node accepts the position.
    for (int i = 0; i < 64 && usable(b) && b.node->is_connected() && b.node->element_of(); ++i) {
        if (b.node->is_caret_pos(v, b)) return;
        char16_t ch = 0;
        node* n = b.node.get();
        if (!n->advance_backward(b, ch)) return;
    }
}

} // namespace html::tflow
