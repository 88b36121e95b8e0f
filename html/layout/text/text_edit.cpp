// Edits laid out in place: the paragraphs an edit of one text node touched
// are shaped and flowed again, and the runs, glyphs and lines of the rest
// are kept, shifted by what the edit added or took. A key into a long text
// then costs what its paragraph and the shift cost, not a new shaping and
// breaking of the whole text.
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/text_flow.h"
#include "html/view/view.h"
#include "tool/unicode.h"

namespace html::tflow {

namespace {

// Replaces a[from, to) with the items of s.
template <typename T> void splice(tool::array<T>& a, int from, int to, tool::slice<T> s) {
    const int n = a.size(), k = int(s.length), grow = k - (to - from);
    if (grow > 0) {
        a.size((long long)n + grow);
        T* p = a.head();
        std::move_backward(p + to, p + n, p + n + grow);
    } else if (grow < 0) {
        T* p = a.head();
        std::move(p + to, p + n, p + to + grow);
        a.size((long long)n + grow);
    }
    T* p = a.head();
    for (int i = 0; i < k; ++i) p[from + i] = s[size_t(i)];
}

bool is_line_end(char16_t c) { return c == u'\n' || c == u'\r'; }

// The first run of the node, -1 for none.
int first_run_of(const text_flow& f, const node* n) {
    for (int i = 0; i < f.runs.size(); ++i)
        if (f.runs[i].node.get() == n) return i;
    return -1;
}

// The index of the run that starts at pos, cutting the run that holds pos
// in two when pos falls inside it; -1 when pos is inside a cluster.
int run_starting_at(text_flow& f, uint32_t pos) {
    int lo = 0, hi = f.runs.size();
    while (lo < hi) { // the first run ending after pos
        int mid = (lo + hi) / 2;
        if (f.runs[mid].end() <= pos) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= f.runs.size() || f.runs[lo].start == pos) return lo;
    text_run& r = f.runs[lo];
    const uint32_t k = pos - r.start;
    const uint32_t g = f.cluster_of(pos);
    // A cluster that reaches back before pos cannot be cut.
    if (f.cluster_of(pos - 1) == g && !f.cluster_map.is_empty()) return -1;
    text_run back = r;
    back.start = pos;
    back.length = r.length - k;
    back.source_offset = r.source_offset + k;
    back.glyph_start = r.glyph_start + g;
    back.glyph_count = r.glyph_count - g;
    r.length = k;
    r.glyph_count = g;
    if (!f.cluster_map.is_empty())
        for (uint32_t p = pos; p < back.end(); ++p) f.cluster_map[int(p)] = uint16_t(f.cluster_map[int(p)] - g);
    f.runs.insert(lo + 1, back);
    return lo + 1;
}

} // namespace

bool is_space_separator(unsigned c) {
    // Latin-1 answered without the tables, which are searched per property.
    if (c < 0x100) return c == 0x20 || c == 0xA0;
    return tool::ucisprop(c, 0x2040, 0);
}

bool is_breaking_space(char16_t c) { return (c == u'\t' || is_space_separator(c)) && !is_no_break_space(c); }

void break_pair(LINE_BREAKPOINT& before, LINE_BREAKPOINT& at, char16_t p, char16_t c) {
    if (is_breaking_space(p) && !is_breaking_space(c)) {
        before = with_break_after(before, BREAK_ALLOWED);
        at = with_break_before(at, BREAK_ALLOWED);
    } else if ((p == 0x0D && c != 0x0A) || p == 0x0A) {
        before = with_break_after(before, BREAK_MANDATORY);
        at = with_break_before(at, BREAK_ALLOWED);
    }
}

void text_flow::rebreak_pair(uint32_t i) {
    if (i >= uint32_t(chars.size())) return;
    if (i == 0) {
        // Nothing before the text's first character to break after: the
        // character that ends an emptied text keeps no flag of what it followed.
        breakpoints[0] = with_break_before(breakpoints[0], BREAK_PROHIBITED);
        return;
    }
    LINE_BREAKPOINT& before = breakpoints[int(i - 1)];
    LINE_BREAKPOINT& at = breakpoints[int(i)];
    before = with_break_after(before, BREAK_PROHIBITED);
    at = with_break_before(at, BREAK_PROHIBITED);
    break_pair(before, at, chars[int(i - 1)], chars[int(i)]);
}

void text_flow::text_edit::merge(const text_edit& next) {
    // Both as ranges of the text between the two edits: this one's
    // inserted characters and the next one's removed ones.
    const uint32_t s = std::min(at, next.at);
    const uint32_t e = std::max(at + inserted, next.at + next.removed);
    const uint32_t before = e - inserted + removed, after = e - next.removed + next.inserted;
    at = s;
    removed = before - s;
    inserted = after - s;
}

bool text_flow::note_edit(html::node& n, uint32_t at, uint32_t removed, uint32_t inserted, int raw_min,
                          int raw_max) {
    if ((!analysed && !edit) || in_flow || in_hit_test || inline_set || lines.is_empty() || (fctx && !fctx->is_empty()) ||
        (edit && edit->node.get() != &n)) {
        edit.reset();
        return false;
    }
    const int first = first_run_of(*this, &n);
    if (first < 0) return false;
    const uint32_t base = runs[first].start - runs[first].source_offset;
    const text_edit e{base + at, removed, inserted};
    if (!edit) {
        edit = std::make_unique<pending_edit>();
        edit->node = &n;
        edit->lines = edit->shape = e;
        edit->old_min = raw_min;
        edit->old_max = raw_max;
        edit->glyphs_laid_out = uint32_t(glyphs.size());
    } else {
        edit->lines.merge(e);
        if (edit->shape_pending) edit->shape.merge(e);
        else edit->shape = e;
    }
    edit->shape_pending = true;
    analysed = false;
    return true;
}

bool text_flow::reshape_edit(view& v, element& el) {
    if (!edit || !edit->shape_pending || !edit->node || !edit->node->is_text() || in_flow || inline_set) {
        edit.reset();
        return false;
    }
    pending_edit& pe = *edit;
    auto* t = static_cast<html::text*>(pe.node.get());
    const tool::wchars text = t->chars();
    const text_edit e = pe.shape;
    const style* st = el.style.get();
    // Text that keeps its white space and no letter spacing: its flattened
    // characters are its own, one for one.
    if (!st || !st->white_space.is_defined() || st->white_space.raw() < 2 || !st->letter_spacing.is_zero()) {
        edit.reset();
        return false;
    }
    // The node's runs follow each other and hold its old text whole.
    const int first = first_run_of(*this, t);
    if (first < 0) {
        edit.reset();
        return false;
    }
    const uint32_t base = runs[first].start - runs[first].source_offset;
    int last = first;
    for (int i = first + 1; i < runs.size() && runs[i].node.get() == t; ++i) {
        if (runs[i].start != runs[i - 1].end() || runs[i].source_offset != runs[i].start - base) {
            edit.reset();
            return false;
        }
        last = i;
    }
    const uint32_t old_len = uint32_t(text.length) - e.inserted + e.removed;
    if (runs[first].source_offset != 0 || runs[last].end() - base != old_len || e.at < base ||
        e.at - base + e.inserted > text.length) {
        edit.reset();
        return false;
    }
    for (int i = last + 1; i < runs.size(); ++i)
        if (runs[i].node.get() == t) {
            edit.reset();
            return false;
        }
    // The paragraphs the edit touched, in the node's new text.
    uint32_t p0 = e.at - base, p1 = p0 + e.inserted;
    while (p0 > 0 && !is_line_end(text[p0 - 1])) --p0;
    while (p1 < text.length && !is_line_end(text[p1])) ++p1;
    if (p1 < text.length) ++p1;
    // A CR the edit put before a LF, or a LF after a CR, makes one line end
    // of two characters: the text is then no longer its flow's one for one.
    auto cr_lf_at = [&](uint32_t i) { return i > 0 && i < text.length && text[i - 1] == u'\r' && text[i] == u'\n'; };
    if ((p0 == 0 && base > 0 && !is_line_end(chars[int(base - 1)])) || cr_lf_at(p0) || cr_lf_at(p1)) {
        edit.reset();
        return false;
    }
    const uint32_t from = base + p0, old_to = base + p1 - e.inserted + e.removed;
    const int ra = run_starting_at(*this, from);
    const int rb = ra < 0 ? -1 : run_starting_at(*this, old_to);
    if (ra < 0 || rb < 0) {
        edit.reset();
        return false;
    }

    // The paragraphs anew, shaped as a text node of their own.
    text_flow piece;
    if (p1 > p0) {
        tool::handle<html::text> part(new html::text(text.sub(p0, p1)));
        if (t->marks.size() > int(p0))
            part->marks = t->marks.sub(int(p0), std::min(int(p1), t->marks.size()));
        part->parent = &el;
        tool::handle<node> nodes[1] = {part.get()};
        v.setup_text_flow(&el, piece, tool::slice<tool::handle<node>>(nodes, 1));
        part->parent = nullptr;
        if (uint32_t(piece.chars.size()) != p1 - p0) {
            edit.reset();
            return false;
        }
        piece.drop_plain_maps();
    }
    // What the paragraphs gave the intrinsic widths before, up to the line
    // feed that ends the last (in a node after this one).
    {
        uint32_t to = old_to;
        while (to < uint32_t(chars.size()) && !(to > from && chars[int(to - 1)] == u'\n')) ++to;
        int mn = 0, mx = 0;
        calc_min_max(v, el, from, to, mn, mx);
        pe.removed_min = std::max(pe.removed_min, mn);
        pe.removed_max = std::max(pe.removed_max, mx);
    }

    const uint32_t ga = runs[ra].glyph_start;
    const uint32_t gb = rb < runs.size() ? runs[rb].glyph_start : uint32_t(glyphs.size());
    const int dchars = int(p1 - p0) - int(old_to - from);
    const int dglyphs = int(piece.glyphs.size()) - int(gb - ga);
    // An empty map or offset list stands for the plain one: either side
    // that has one makes the other's plain entries real, from the runs as
    // they stand before either moves (the places of the runs after the edit
    // are the new text's).
    if (cluster_map.is_empty() != piece.cluster_map.is_empty()) {
        text_flow& plain = cluster_map.is_empty() ? *this : piece;
        plain.cluster_map.size(plain.chars.size());
        for (const text_run& r : plain.runs)
            for (uint32_t p = r.start, k = 0; k < r.length; ++p, ++k) plain.cluster_map[int(p)] = uint16_t(k);
    }
    if (glyph_offsets.is_empty() != piece.glyph_offsets.is_empty()) {
        text_flow& plain = glyph_offsets.is_empty() ? *this : piece;
        plain.glyph_offsets.size(plain.glyphs.size());
    }
    for (text_run& r : piece.runs) {
        r.node = t;
        r.start += from;
        r.source_offset += p0;
        r.glyph_start += ga;
    }
    for (int i = rb; i < runs.size(); ++i) {
        if (runs[i].node.get() == t) runs[i].source_offset = uint32_t(int(runs[i].source_offset) + dchars);
        runs[i].start = uint32_t(int(runs[i].start) + dchars);
        runs[i].glyph_start = uint32_t(int(runs[i].glyph_start) + dglyphs);
    }
    splice(chars, int(from), int(old_to), piece.chars.items());
    splice(breakpoints, int(from), int(old_to), piece.breakpoints.items());
    if (!cluster_map.is_empty()) splice(cluster_map, int(from), int(old_to), piece.cluster_map.items());
    splice(glyphs, int(ga), int(gb), piece.glyphs.items());
    if (!used_advances.is_empty()) splice(used_advances, int(ga), int(gb), piece.advances.items());
    splice(advances, int(ga), int(gb), piece.advances.items());
    if (!glyph_offsets.is_empty()) splice(glyph_offsets, int(ga), int(gb), piece.glyph_offsets.items());
    splice(runs, ra, rb, piece.runs.items());
    rebreak_pair(from);
    rebreak_pair(from + (p1 - p0));
    pe.shape_pending = false;
    analysed = true;
    return true;
}

namespace {

// The paragraphs an edit touched, [from, to), in the flow's text after it.
void edited_paragraphs(const text_flow& f, const text_flow::text_edit& e, uint32_t& from, uint32_t& to) {
    const uint32_t n = uint32_t(f.chars.size());
    from = std::min(e.at, n);
    to = std::min(e.at + e.inserted, n);
    while (from > 0 && f.chars[int(from - 1)] != u'\n') --from;
    while (to < n && f.chars[int(to)] != u'\n') ++to;
    if (to < n) ++to;
}

} // namespace

bool text_flow::edited_min_max(view& v, element& el, int& min_width, int& max_width) {
    if (!edit || edit->shape_pending || edit->old_min < 0 || edit->old_max < 0) return false;
    uint32_t from = 0, to = 0;
    edited_paragraphs(*this, edit->lines, from, to);
    int mn = 0, mx = 0;
    calc_min_max(v, el, from, to, mn, mx);
    // The rest keeps its widths: the widest is the new paragraphs' unless
    // the paragraphs shaped away were as wide as the widest before.
    auto next = [](int now, int before, int removed, int& out) {
        if (now >= before) out = now;
        else if (removed < before) out = before;
        else return false;
        return true;
    };
    return next(mn, edit->old_min, edit->removed_min, min_width) &&
           next(mx, edit->old_max, edit->removed_max, max_width);
}

int text_flow::reflow_edit(view& v, element& el) {
    if (!edit || edit->shape_pending || in_flow || inline_set || lines.is_empty() || (fctx && !fctx->is_empty())) {
        edit.reset();
        return -1;
    }
    const style* s = el.style.get();
    if (!s || used_text_align(*s) == 4) {
        edit.reset();
        return -1;
    }
    const text_edit e = edit->lines;
    const uint32_t glyphs_before = edit->glyphs_laid_out;
    edit.reset();
    uint32_t from = 0, to = 0;
    edited_paragraphs(*this, e, from, to);
    const int dchars = int(e.inserted) - int(e.removed);
    const uint32_t old_to = uint32_t(int(to) - dchars);
    // The old lines [l0, l1) held the paragraphs: l0 starts at `from`, l1 at old_to.
    auto first_line_from = [&](uint32_t pos) {
        int lo = 0, hi = lines.size();
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (lines[mid].start < pos) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    const int l0 = first_line_from(from), l1 = first_line_from(old_to);
    if (l0 >= lines.size() || lines[l0].start != from || l1 <= l0 || lines[l1 - 1].end != old_to ||
        (l1 < lines.size() && lines[l1].start != old_to)) {
        return -1;
    }
    auto first_run_on = [&](int line) {
        int lo = 0, hi = glyph_runs.size();
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (int(glyph_runs[mid].line) < line) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    const int g0 = first_run_on(l0), g1 = first_run_on(l1);
    const int y0 = lines[l0].y;
    const int old_end = lines[l1 - 1].y + lines[l1 - 1].height;

    bool was_in_flow = in_flow;
    in_flow = true;
    // The paragraphs are laid out into lines and runs of their own, the
    // flow's standing aside, then take the old ones' place: the lines and
    // runs after them move within their arrays, never copied out and back,
    // as a long marked text has a run per word.
    tool::array<line_info> kept_lines;
    tool::array<glyph_run> kept_runs;
    kept_lines.take(lines);
    kept_runs.take(glyph_runs);
    if (!used_advances.is_empty() && to > from) {
        // The pass starts from the shaped advances, as a whole pass does.
        cluster_position_t a, b;
        set_cluster_position(a, from);
        set_cluster_position(b, to);
        const uint32_t ga = get_cluster_glyph_start(a), gb = get_cluster_glyph_start(b);
        for (uint32_t g = ga; g < gb && g < uint32_t(advances.size()); ++g) used_advances[int(g)] = advances[int(g)];
    }
    tab_column = {};
    const bool wrap = !s->white_space.is_defined() || s->white_space.raw() == 0 || s->white_space.raw() == 3;
    const bool trim = !s->white_space.is_defined() || s->white_space.raw() < 2;
    cluster_position_t start;
    set_cluster_position(start, from);
    const int y = flow_lines(v, el, wrap, trim, start, to, y0);
    tool::array<line_info> new_lines;
    tool::array<glyph_run> new_runs;
    new_lines.take(lines);
    new_runs.take(glyph_runs);
    lines.take(kept_lines);
    glyph_runs.take(kept_runs);
    // Numbered as the lines and runs before them stand.
    for (int i = 0; i < new_lines.size(); ++i) {
        line_info& l = new_lines[i];
        // A line without runs keeps run 0, as a whole pass leaves it.
        const bool has_runs = int(l.first_glyph_run) < new_runs.size() &&
                              int(new_runs[int(l.first_glyph_run)].line) == i;
        if (has_runs) {
            l.first_glyph_run += uint32_t(g0);
            l.last_glyph_run += uint32_t(g0);
        }
    }
    for (glyph_run& r : new_runs) r.line += uint32_t(l0);
    const int dy = y - old_end;
    const int dlines = new_lines.size() - (l1 - l0);
    const int druns = new_runs.size() - (g1 - g0);
    const int dglyphs = int(glyphs.size()) - int(glyphs_before);
    splice(lines, l0, l1, new_lines.items());
    splice(glyph_runs, g0, g1, new_runs.items());
    for (int i = l0 + new_lines.size(); i < lines.size(); ++i) {
        line_info& l = lines[i];
        l.y += dy;
        l.start = uint32_t(int(l.start) + dchars);
        l.end = uint32_t(int(l.end) + dchars);
        l.first_glyph_run = uint32_t(int(l.first_glyph_run) + druns);
        l.last_glyph_run = uint32_t(int(l.last_glyph_run) + druns);
    }
    for (int i = g0 + new_runs.size(); i < glyph_runs.size(); ++i) {
        glyph_run& r = glyph_runs[i];
        r.line = uint32_t(int(r.line) + dlines);
        r.glyph_start = uint32_t(int(r.glyph_start) + dglyphs);
    }
    run_order.clear();
    in_flow = was_in_flow;
    const line_info& l = lines.last();
    return length_sum(length_sum(l.y, l.height), inner_side(*this, SIDE_BOTTOM));
}

} // namespace html::tflow
