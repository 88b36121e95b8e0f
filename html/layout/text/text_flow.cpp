/*
 * Fills a flow with shaped text and maps between its characters, clusters and glyphs. During
 * shaping, runs sit in a text_analysis as a list linked by index, so a run can be cut while the
 * indexes of the others stay valid. setup has the view shape the text, then finds inline boxes,
 * adds letter spacing into the advances and compacts the arrays last. Layout walks the result with
 * cluster cursors and appends glyph runs, which reset_glyph_runs empties for a new pass. An empty
 * cluster map means one glyph per character, and empty used advances mean the shaped ones apply.
 */
#include "html/layout/text/text_flow.h"
#include "gool/font.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/text/flatten.h"
#include "html/view/view.h"

namespace html::tflow {

// ---- runs

text_run::text_run() = default;
text_run::text_run(const text_run&) = default;
text_run::text_run(text_run&&) noexcept = default;
text_run& text_run::operator=(const text_run&) = default;
text_run& text_run::operator=(text_run&&) noexcept = default;
text_run::~text_run() = default;

element* text_run::get_element() const { return node ? node->element_of() : nullptr; }

html::style* text_run::get_style(view& v) {
    element* el = get_element();
    if (!el) return nullptr;
    // An unmarked run reads the element's current style each time; only a mark style is kept in
    // the run, so it stays as first resolved.
    if (!mark) return el->style.get();
    if (!style) style = el->resolve_style_for_mark(v, mark);
    return style.get();
}

gool::font* text_run::get_used_font(view& v) {
    if (!font) {
        // Without a style nothing is cached and null is answered, so a later call tries again.
        html::style* s = get_style(v);
        if (s) font = v.get_font(s);
    }
    return font.get();
}

glyph_run::glyph_run() = default;
glyph_run::glyph_run(const glyph_run&) = default;
glyph_run::glyph_run(glyph_run&&) noexcept = default;
glyph_run& glyph_run::operator=(const glyph_run&) = default;
glyph_run& glyph_run::operator=(glyph_run&&) noexcept = default;
glyph_run::~glyph_run() = default;

element* glyph_run::get_element() const { return node ? node->element_of() : nullptr; }

element* glyph_run::get_inline_block_element() const {
    if (glyph_count != 1 || !node || !node->is_element()) return nullptr;
    auto* el = static_cast<element*>(node.get());
    return is_inline_span_element(*el) ? nullptr : el;
}

const glyph_run* find_glyph_run(tool::slice<glyph_run> runs, uint32_t glyph) {
    for (const glyph_run& r : runs)
        if (glyph >= r.glyph_start && glyph < r.glyph_start + r.glyph_count) return &r;
    // An index on a boundary belongs to the run that starts there, so this second search matters
    // mainly after the last glyph: with runs [0,3) and [3,5), 3 finds the second run above and 5
    // finds it here.
    for (const glyph_run& r : runs)
        if (r.glyph_start + r.glyph_count == glyph) return &r;
    return nullptr;
}

// ---- text analysis

text_run& text_analysis::run(uint32_t index) {
    if (index >= uint32_t(linked_runs.size())) return tool::array<linked_run>::null_item().run;
    return linked_runs[int(index)].run;
}

void text_analysis::set_current_run(uint32_t pos) {
    // An out-of-range current_run reads an empty run, which contains no position, so the search
    // below follows.
    if (run(current_run).contains(pos)) return;
    for (int i = 0; i < linked_runs.size(); ++i)
        if (linked_runs[i].run.contains(pos)) {
            current_run = uint32_t(i);
            return;
        }
    current_run = 0;
}

void text_analysis::split_current_run(uint32_t pos) {
    if (current_run >= uint32_t(linked_runs.size())) return;
    const text_run& cur = linked_runs[int(current_run)].run;
    if (pos <= cur.start || pos >= cur.end()) return; // at the end there is nothing to cut off
    uint32_t k = pos - cur.start;
    // The copy keeps the old `next`, so the back part stays linked to what followed. Cutting a run
    // with start 10 and length 8 at 14 gives k = 4: the front is [10,14), the back [14,18) with
    // its source offset 4 further on.
    linked_run back = linked_runs[int(current_run)];
    back.run.start += k;
    back.run.source_offset += k;
    back.run.length -= k;
    uint32_t back_index = uint32_t(linked_runs.size());
    linked_runs.push(std::move(back));
    // Looked up again because the push may have moved the array, which would leave `cur` dangling.
    linked_run& front = linked_runs[int(current_run)];
    front.run.length = k;
    front.next = back_index;
    current_run = back_index;
}

text_run* text_analysis::fetch_next_run(uint32_t& length) {
    if (current_run >= uint32_t(linked_runs.size())) return nullptr;
    uint32_t index = current_run;
    const text_run& cur = linked_runs[int(index)].run;
    if (cur.length > length) split_current_run(cur.start + length); // current is now the back part
    else current_run = linked_runs[int(index)].next;
    // Read by index after the split, which may have reallocated the runs. With `length` 5 and a
    // run of 8, the front 5 are answered and `length` becomes 0; a run of 3 would leave 2.
    text_run& r = linked_runs[int(index)].run;
    length -= r.length < length ? r.length : length;
    return &r;
}

// ---- the flow

text_flow::text_flow() = default;
text_flow::~text_flow() = default;

void text_flow::drop() {
    analysed = false;
    edit.reset();
    uncount_widths();
    box_placed = false;
    min_content_width = min_content_height = UNDEFINED_INT;
    max_content_width = max_content_height = UNDEFINED_INT;
    // A running pass or hit test still reads the arrays, so only the flags, cached sizes and
    // pending edit are reset then.
    if (in_flow || in_hit_test) return;
    chars.clear();
    runs.clear();
    breakpoints.clear();
    cluster_map.clear();
    glyphs.clear();
    advances.clear();
    used_advances.clear();
    glyph_offsets.clear();
    glyph_runs.clear();
    lines.clear();
    nodes.clear();
    inline_set.reset();
}

bool text_flow::setup(view& v, element& el, tool::slice<tool::handle<html::node>> content) {
    nodes = content;
    // The lines of the text before are no longer those of this one.
    edit.reset();
    min_content_height = max_content_height = UNDEFINED_INT;
    // The flow lays out what it holds: its nodes (generated parts included),
    // and the inline blocks inside its inline spans; children it does not
    // hold directly are laid out through their span.
    for (const tool::handle<html::node>& c : el.children) c->set_layout_parent(nullptr);
    for (const tool::handle<html::node>& n : nodes) n->set_layout_parent(&el);
    bool done = v.setup_text_flow(&el, *this, nodes.items());
    // Placeholders are known only after shaping, so inline blocks nested in spans get their layout
    // parent here.
    for (text_run& r : runs)
        if (is_placeholder(r) && r.node && r.node->is_element() &&
            !is_inline_span_element(static_cast<element&>(*r.node)))
            r.node->set_layout_parent(&el);
    find_inline_boxes(v, el);
    html::style* last = nullptr;
    for (text_run& r : runs) {
        html::style* s = r.get_style(v);
        if (!s || s == last) continue;
        last = s;
        // One call covers the whole flow, and it adds to the advances in place, so the loop must
        // stop after the first style with spacing or the widths would grow twice.
        if (!s->letter_spacing.is_zero()) {
            apply_letter_spacing(v, el);
            break;
        }
    }
    // A flow is shaped once and laid out again and again: its arrays keep
    // no room to grow. Most hold a few items, for which growth keeps room
    // for four, and a page of many short paragraphs would hold that room
    // in each.
    drop_plain_maps();
    used_advances.clear();
    trim_room(nodes);
    trim_room(chars);
    trim_room(runs);
    trim_room(breakpoints);
    trim_room(cluster_map);
    trim_room(glyphs);
    trim_room(advances);
    trim_room(glyph_offsets);
    return done;
}

void text_flow::drop_plain_maps() {
    // Offsets that are all zero read as an empty array.
    bool offset = false;
    for (const gool::geom::point_t<float>& o : glyph_offsets) offset = offset || o.x != 0 || o.y != 0;
    if (!offset) glyph_offsets.clear();
    // A map that gives each character a glyph of its own reads as empty:
    // glyph and character indexes are then the same.
    bool identity = cluster_map.size() == chars.size() && glyphs.size() == chars.size();
    for (int i = 0; identity && i < runs.size(); ++i) {
        const text_run& r = runs[i];
        // Glyph and character numbering must agree per run as well as in total. A run longer than
        // 65536 characters never passes, as the 16-bit map entries cannot count that far, so
        // cluster_of loses nothing when it narrows the offset.
        identity = r.glyph_count == r.length && r.glyph_start == r.start;
        for (uint32_t p = r.start; identity && p < r.end(); ++p) identity = cluster_map[int(p)] == p - r.start;
    }
    if (identity) cluster_map.clear();
}

void text_flow::apply_letter_spacing(view& v, element& el) {
    if (runs.is_empty()) return;
    uint32_t n_chars = uint32_t(chars.size());
    cluster_position_t c;
    set_cluster_position(c, 0);
    html::style* current = nullptr;
    float spacing = 0;
    while (c.pos < n_chars) {
        cluster_position_t n = c;
        advance_cluster_position(n);
        // The second test ends the loop if the cursor cannot move on.
        if (n.pos >= n_chars || n.pos == c.pos) break; // the flow's last cluster gets none
        text_run& r = runs[c.run];
        element* block = is_placeholder(r) && r.node && r.node->is_element() ? static_cast<element*>(r.node.get())
                                                                               : nullptr;
        // An inline block is laid out here and gets no spacing after it.
        if (block && !is_inline_span_element(*block)) {
            block->check_layout(v);
            c = n;
            continue;
        }
        html::style* s = r.get_style(v);
        if (!s) s = el.style.get();
        // Lengths are converted to pixels only when the style changes from one cluster to the
        // next.
        if (s != current) {
            current = s;
            spacing = s->letter_spacing.is_zero() ? 0.f : pixels(v, r.get_element(), s->letter_spacing, {0, 0}).width_f();
        }
        if (spacing != 0) {
            text_run& next = runs[n.run];
            html::style* ns = n.run != c.run ? next.get_style(v) : s;
            // At the border to a run of another style that sets no letter spacing, the gap is left
            // out: in a spaced "ab" followed by a plain "c", only "a" is widened.
            bool into_plain = ns && ns != s && ns->letter_spacing.is_undefined();
            if (!into_plain) {
                uint32_t g = get_cluster_glyph_start(n);
                // The glyph before the next cluster's first one is this cluster's last. Three
                // single-glyph clusters with advances 5, 6, 7 and spacing 2 become 7, 8, 7.
                if (g > 0) advances[int(g - 1)] += spacing;
            }
        }
        c = n;
    }
}

void text_flow::reset_glyph_runs() {
    // The blocks stay: a pass over an unchanged flow makes as many again.
    glyph_runs.size(0);
    lines.size(0);
    used_advances.size(0);
    if (inline_set) inline_set->fragments.size(0);
}

int text_flow::set_glyph_run(float x, uint8_t valign, uint32_t glyph_start, uint32_t glyph_count, html::node* n,
                             html::style* s, gool::font* f, uint8_t level, bool run_flag, uint32_t line,
                             char_mark_t mark) {
    glyph_run g;
    g.x = x;
    g.valign = valign;
    g.glyph_start = glyph_start;
    g.glyph_count = glyph_count;
    g.node = n;
    g.style = s;
    g.font = f;
    g.level = level;
    g.run_flag = run_flag;
    g.line = line;
    g.mark = mark;
    glyph_runs.push(std::move(g));
    return glyph_runs.size() - 1;
}

void text_flow::get_text(view& v, tool::array<char16_t>& out) {
    for (const text_run& r : runs) {
        if (is_placeholder(r)) {
            if (element* el = r.get_element()) el->get_ui_text(v, out);
            continue;
        }
        out.push(chars.sub(int(r.start), int(r.end())));
    }
}

bool text_flow::is_breakable_space(uint32_t pos) const {
    return (breakpoints[int(pos)] & BREAKPOINT_WHITE_SPACE) && !is_no_break_space(chars[int(pos)]);
}

// ---- cluster positions

void text_flow::set_cluster_position(cluster_position_t& c, uint32_t pos) const {
    int n = runs.size();
    if (!n) return;
    c.pos = pos;
    // Quick path for a cursor that stays in its run; a fresh cursor has run_end 0 and so always
    // takes the search.
    if (pos < c.run_end && runs[c.run].contains(pos)) return;
    int i = c.run < 0 || c.run >= n ? n - 1 : c.run;
    // The scan only goes forward from the cursor's run, so a position before it restarts at the
    // first run.
    if (pos < runs[i].start) i = 0;
    for (; i < n; ++i)
        if (runs[i].contains(pos)) break;
    // A position past the text keeps the last run: with runs [0,4) and [4,9), position 9 gives run
    // 1 and run_end 9. get_cluster_glyph_start relies on this for the end of the glyphs.
    if (i >= n) i = n - 1;
    c.run = i;
    c.run_end = runs[i].end();
}

uint16_t text_flow::cluster_of(uint32_t pos) const {
    if (!cluster_map.is_empty() || runs.is_empty()) return cluster_map[int(pos)];
    int lo = 0, hi = runs.size() - 1;
    while (lo < hi) { // the last run starting at or before pos
        // Rounded up so that `lo = mid` makes progress; with lo 0 and hi 1, rounding down would
        // repeat forever.
        int mid = (lo + hi + 1) / 2;
        if (runs[mid].start <= pos) lo = mid;
        else hi = mid - 1;
    }
    const text_run& r = runs[lo];
    return pos >= r.start && pos < r.end() ? uint16_t(pos - r.start) : 0;
}

void text_flow::advance_cluster_position(cluster_position_t& c) const {
    uint32_t p = c.pos + 1;
    if (!cluster_map.is_empty()) {
        // Characters with equal map entries form one cluster: entries 0, 0, 1 lead from position 0
        // to 2. The walk stops at the run's end because entries count from each run's own first
        // glyph, so equal values in two runs are unrelated.
        uint16_t v = cluster_map[int(c.pos)];
        while (p < c.run_end && cluster_map[int(p)] == v) ++p;
    }
    if (p >= c.run_end) set_cluster_position(c, c.run_end);
    else c.pos = p;
}

uint32_t text_flow::get_cluster_glyph_start(const cluster_position_t& c) const {
    const text_run& r = runs[c.run];
    if (cluster_map.is_empty()) {
        // At the end of the text the answer is one past the run's last glyph, which makes it
        // usable as the exclusive end of a range.
        if (c.pos >= uint32_t(chars.size())) return r.glyph_start + r.glyph_count;
        return r.glyph_start + (c.pos - r.start);
    }
    if (c.pos >= uint32_t(cluster_map.size())) return r.glyph_start + r.glyph_count;
    return r.glyph_start + cluster_map[int(c.pos)];
}

float text_flow::get_cluster_range_width(const cluster_position_t& a, const cluster_position_t& b) const {
    if (advances.is_empty()) return 0;
    return get_cluster_range_width(get_cluster_glyph_start(a), get_cluster_glyph_start(b), advances.items());
}

float text_flow::get_cluster_range_width(uint32_t first, uint32_t end, tool::slice<float> values) {
    // Only the end is clamped; a `first` at or beyond it gives width 0.
    if (end > values.length) end = uint32_t(values.length);
    float w = 0;
    for (uint32_t g = first; g < end; ++g) w += values[g];
    return w;
}

} // namespace html::tflow
