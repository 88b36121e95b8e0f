// Hit testing a laid-out flow: the node and the caret position under a
// point (element coordinates). Lines are found by binary search.
#include <algorithm>
#include <cmath>
#include "html/dom/bookmark.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/layout_class.h"
#include "html/layout/text/caret_support.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/text_flow.h"

namespace html::tflow {

namespace {

// Sets a flag for a scope and puts back what it held.
class flag_scope {
public:
    explicit flag_scope(bool& f) : flag(f), was(f) { flag = true; }
    ~flag_scope() { flag = was; }

private:
    bool& flag;
    bool was;
};

// The glyph runs of a line: [first, end).
bool glyph_runs_of(const text_flow& f, int line, uint32_t& first, uint32_t& end) {
    const line_info& li = f.lines[line];
    first = li.first_glyph_run;
    end = li.last_glyph_run + 1;
    if (first >= uint32_t(f.glyph_runs.size())) return false;
    return f.glyph_runs[int(first)].line == uint32_t(line);
}

float run_width(const text_flow& f, const glyph_run& r) {
    return text_flow::get_cluster_range_width(r.glyph_start, r.glyph_start + r.glyph_count, f.used_advance_values());
}

// An inline block a point may enter: visible, not floating, not positioned.
element* hittable_block(view& v, const glyph_run& r) {
    element* e = r.get_inline_block_element();
    if (!e || e->is_floated(v) || e->is_positioned(&v) || !e->is_visible(v)) return nullptr;
    return e;
}

// The block's hit box across, in the flow's coordinates.
gool::geom::range_t<int> hit_span(view& v, const element& e) {
    gool::geom::rect_t<int> b = e.hit_box(v, element::TO_PARENT);
    return {b.s.x, b.e.x};
}

bool is_pseudo(const element& e) {
    unsigned t = e.pseudo_element_tag();
    return t == tag::BEFORE || t == tag::AFTER;
}

} // namespace

node* text_flow::find_node_at(view& v, gool::geom::point_t<int> pt, FIND_MODE mode, bool flag) {
    if (lines.is_empty()) return nullptr;
    // The first line whose bottom lies below the point.
    int lo = 0, hi = lines.size();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (lines[mid].y + lines[mid].height <= pt.y) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= lines.size() || pt.y < lines[lo].y) return nullptr;
    flag_scope hit(in_hit_test);
    uint32_t first, end;
    if (!glyph_runs_of(*this, lo, first, end)) return nullptr;
    for (uint32_t i = first; i < end && i < uint32_t(glyph_runs.size()); ++i) {
        const glyph_run& r = glyph_runs[int(i)];
        if (!r.glyph_count) continue;
        float w = run_width(*this, r);
        if (element* e = hittable_block(v, r)) {
            // An inexact search makes the block claim any point: only the
            // block the point lies on across is asked.
            const gool::geom::range_t<int> span = hit_span(v, *e);
            if (pt.x < span.s || pt.x >= span.e) continue;
            if (element* hit = e->find_element(v, pt - e->pos(v), mode, flag)) return hit;
            continue;
        }
        float l = (r.level & 1) ? r.x - w : r.x, rr = (r.level & 1) ? r.x : r.x + w;
        if (pt.x >= std::floor(l) && pt.x <= std::ceil(rr)) return r.node.get();
    }
    // Beside the text, inside the paddings and borders of an inline box:
    // the innermost box there (inner boxes come later in the list).
    if (!inline_set) return nullptr;
    element* box = nullptr;
    int32_t best = -1;
    for (const inline_fragment& fr : inline_set->fragments)
        if (fr.line == uint32_t(lo) && int32_t(fr.box) > best && pt.x >= std::floor(fr.left) &&
            pt.x < std::ceil(fr.right)) {
            best = int32_t(fr.box);
            box = inline_set->boxes[best].element.get();
        }
    return box;
}

bookmark text_flow::find_bookmark_at(view& v, gool::geom::point_t<int> pt) {
    if (lines.is_empty() || glyph_runs.is_empty()) return {};
    int line;
    const line_info& top = lines[0];
    if (pt.y < top.y + top.height) line = 0;
    else if (pt.y >= lines.last().y) line = lines.size() - 1;
    else { // the first line after the first whose bottom lies below the point
        int lo = 1, hi = lines.size() - 1;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (lines[mid].y + lines[mid].height > pt.y) hi = mid;
            else lo = mid + 1;
        }
        line = lo;
    }
    flag_scope hit(in_hit_test);
    // A line without glyphs (only trimmed spaces) answers its start.
    auto line_start = [&] { return text_position_2_node_position(lines[line].start, false); };
    uint32_t first, end;
    if (!glyph_runs_of(*this, line, first, end)) return line_start();

    const glyph_run* hit_run = nullptr;
    const glyph_run *leftmost = nullptr, *rightmost = nullptr, *last_seen = nullptr;
    float leftmost_l = 0, rightmost_r = 0, rightmost_l = 0;
    bool after = false;
    for (uint32_t i = first; i < end && i < uint32_t(glyph_runs.size()); ++i) {
        const glyph_run& r = glyph_runs[int(i)];
        if (!r.glyph_count) continue;
        int w = int(run_width(*this, r) + 0.49f);
        float l = (r.level & 1) ? r.x - float(w) : r.x, rr = l + float(w);
        if (element* e = hittable_block(v, r)) {
            gool::geom::range_t<int> span = hit_span(v, *e);
            if (pt.x >= span.s && pt.x < span.e) {
                if (is_pseudo(*e) && e->parent_element()) {
                    element* p = e->parent_element();
                    return e->pseudo_element_tag() == tag::BEFORE ? p->start_caret_pos(v) : p->end_caret_pos(v);
                }
                if (!e->is_atomic_box() && !e->is_inline_block_element(v)) {
                    bookmark own = e->kind->find_text_pos(v, *e, pt - e->pos(v), FIND_PLAIN);
                    if (own.valid()) return own;
                }
                return pt.x >= (span.s + span.e) / 2 ? e->end_pos() : e->start_pos();
            }
        }
        if (pt.x >= l && pt.x < rr) {
            hit_run = &r;
            break;
        }
        if (!leftmost || l < leftmost_l) leftmost = &r, leftmost_l = l;
        if (!rightmost || rr > rightmost_r) rightmost = &r, rightmost_r = rr, rightmost_l = l;
        if (l <= pt.x) last_seen = &r; // the run before a gap the point falls in
    }
    if (!hit_run) {
        if (!leftmost) return line_start();
        if (pt.x < leftmost_l) hit_run = leftmost, after = (leftmost->level & 1) != 0;
        else if (pt.x >= rightmost_l) hit_run = rightmost, after = !(rightmost->level & 1);
        else hit_run = last_seen, after = true;
    }
    if (element* e = hit_run->get_inline_block_element(); e && is_pseudo(*e) && e->parent_element()) {
        element* p = e->parent_element();
        bool before = e->pseudo_element_tag() == tag::BEFORE;
        if (p->is_br()) return before ? p->start_pos() : p->end_pos();
        return before ? p->start_caret_pos(v) : p->end_caret_pos(v);
    }

    // The glyph under the point within the run.
    float dx = float(pt.x) - hit_run->x;
    uint32_t ordinal = hit_run->glyph_count - 1;
    float acc = 0;
    for (uint32_t k = 0; k < hit_run->glyph_count; ++k) {
        float a = used_advance(hit_run->glyph_start + k);
        bool passed = (hit_run->level & 1) ? -dx < acc + a : dx < acc + a;
        if (passed) {
            ordinal = k;
            float middle = acc + a / 2;
            if ((hit_run->level & 1) ? -dx > middle : dx > middle) after = true;
            break;
        }
        acc += a;
    }
    uint32_t t = glyph_index_2_text_position(hit_run->glyph_start + ordinal, after);
    int ri = run_index_at(*this, t);
    if (ri < 0) return {};
    const text_run& r = runs[ri];
    bookmark b;
    if (r.node && r.node->is_element()) {
        auto* e = static_cast<element*>(r.node.get());
        if (e->is_box_element(v)) b = after ? e->end_pos() : e->start_pos();
        else b = after ? e->end_caret_pos(v) : e->start_caret_pos(v);
    } else
        b = bookmark(r.node.get(), int32_t(t - r.start + r.source_offset), after);
    step_back_to_caret_pos(v, b);
    return b;
}

} // namespace html::tflow
