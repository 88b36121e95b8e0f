// Boolean combination of paths as pixel regions: each path's filled area
// becomes the set of pixel cells whose centres it covers (the same cells a
// fill without anti-aliasing paints), the sets are combined row by row, and
// the outline of the result is traced by uniting its rectangles.
#include <algorithm>
#include <clipper.hpp>
#include <cmath>
#include <vector>
#include "platform/cairo/cairo_bridge.h"
#include "platform/cairo/path.h"

namespace raster {

namespace {

// Coordinates beyond this are cut down to it; rows beyond the cap make the
// combination give up (an empty path) rather than run without bound.
constexpr double coord_limit = 1 << 24;
constexpr long long row_limit = 1 << 20;

struct edge {
    double x0, y0, x1, y1;
    int dir;
};

using spans = std::vector<int>; // pairs of cells [from, to), sorted and disjoint

struct region {
    int top = 0;
    std::vector<spans> rows; // row top + i
};

double clamp(double v) { return v < -coord_limit ? -coord_limit : v > coord_limit ? coord_limit : v; }

std::vector<edge> flatten(const path& p) {
    std::vector<edge> edges;
    cairo_t* cr = scratch_context();
    append_path(cr, p);
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    double sx = 0, sy = 0, lx = 0, ly = 0;
    bool open = false;
    auto add = [&](double x, double y) {
        if (y != ly) edges.push_back({lx, ly, x, y, y > ly ? 1 : -1});
        lx = x, ly = y;
    };
    for (int i = 0; flat && i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t* d = &flat->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            if (open) add(sx, sy);
            sx = lx = clamp(d[1].point.x), sy = ly = clamp(d[1].point.y);
            open = true;
            break;
        case CAIRO_PATH_LINE_TO: add(clamp(d[1].point.x), clamp(d[1].point.y)); break;
        case CAIRO_PATH_CLOSE_PATH: add(sx, sy); break; // cairo moves back to the start itself
        default: break;
        }
    }
    if (open) add(sx, sy); // a fill closes every open contour
    cairo_path_destroy(flat);
    return edges;
}

// The cells of every row whose centre the path's fill covers.
bool rasterize(const path& p, region& out) {
    std::vector<edge> edges = flatten(p);
    if (edges.empty()) return true;
    double lo = edges[0].y0, hi = lo;
    for (const edge& e : edges) lo = std::min({lo, e.y0, e.y1}), hi = std::max({hi, e.y0, e.y1});
    long long top = (long long)std::ceil(lo - 0.5), bottom = (long long)std::ceil(hi - 0.5);
    if (bottom - top > row_limit) return false;
    out.top = int(top);
    out.rows.assign(size_t(bottom - top), {});
    bool even_odd = p.is_even_odd();
    // Edges by their top; a row looks only at the edges that span it.
    std::sort(edges.begin(), edges.end(),
              [](const edge& a, const edge& b) { return std::min(a.y0, a.y1) < std::min(b.y0, b.y1); });
    std::vector<const edge*> active;
    size_t next = 0;
    std::vector<std::pair<double, int>> xs;
    for (long long y = top; y < bottom; ++y) {
        double c = double(y) + 0.5;
        while (next < edges.size() && std::min(edges[next].y0, edges[next].y1) <= c) active.push_back(&edges[next++]);
        std::erase_if(active, [c](const edge* e) { return std::max(e->y0, e->y1) <= c; });
        xs.clear();
        for (const edge* e : active)
            xs.push_back({e->x0 + (c - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir});
        std::sort(xs.begin(), xs.end());
        spans& row = out.rows[size_t(y - top)];
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].second;
            bool inside = even_odd ? (i % 2 == 0) : winding != 0;
            if (!inside) continue;
            int from = int(std::ceil(xs[i].first - 0.5)), to = int(std::ceil(xs[i + 1].first - 0.5));
            if (from >= to) continue;
            if (!row.empty() && row.back() >= from) row.back() = std::max(row.back(), to);
            else row.insert(row.end(), {from, to});
        }
    }
    return true;
}

bool keep(path::op o, bool a, bool b) {
    switch (o) {
    case path::op::intersect: return a && b;
    case path::op::xor_: return a != b;
    case path::op::difference: return a && !b;
    default: return a || b;
    }
}

spans combine_row(const spans* a, const spans* b, path::op o) {
    static const spans none;
    const spans& x = a ? *a : none;
    const spans& y = b ? *b : none;
    spans out;
    size_t i = 0, j = 0;
    bool in_a = false, in_b = false, in = false;
    while (i < x.size() || j < y.size()) {
        int at = std::min(i < x.size() ? x[i] : INT32_MAX, j < y.size() ? y[j] : INT32_MAX);
        while (i < x.size() && x[i] == at) in_a = !in_a, ++i;
        while (j < y.size() && y[j] == at) in_b = !in_b, ++j;
        bool now = keep(o, in_a, in_b);
        if (now != in) {
            if (now && !out.empty() && out.back() == at) out.pop_back(); // touching spans join
            else out.push_back(at);
            in = now;
        }
    }
    return out;
}

const spans* row_of(const region& r, long long y) {
    long long i = y - r.top;
    return i >= 0 && i < (long long)r.rows.size() ? &r.rows[size_t(i)] : nullptr;
}

} // namespace

path path::combine(const path& a, const path& b, op o) {
    path result;
    result.set_even_odd(true);
    region ra, rb;
    if (!rasterize(a, ra) || !rasterize(b, rb)) return result;

    long long top = INT64_MAX, bottom = INT64_MIN;
    for (const region* r : {&ra, &rb}) {
        if (r->rows.empty()) continue;
        top = std::min<long long>(top, r->top);
        bottom = std::max<long long>(bottom, r->top + (long long)r->rows.size());
    }
    if (top >= bottom || bottom - top > row_limit) return result;

    // Equal consecutive rows make one band; the bands' rectangles, united,
    // give the outline.
    ClipperLib::Paths rects;
    spans band;
    long long band_top = top;
    auto flush = [&](long long y) {
        for (size_t k = 0; k + 1 < band.size(); k += 2)
            rects.push_back({{band[k], band_top}, {band[k + 1], band_top}, {band[k + 1], y}, {band[k], y}});
    };
    for (long long y = top; y < bottom; ++y) {
        spans row = combine_row(row_of(ra, y), row_of(rb, y), o);
        if (row != band) {
            flush(y);
            band = std::move(row);
            band_top = y;
        }
    }
    flush(bottom);
    if (rects.empty()) return result;

    ClipperLib::Clipper c;
    c.AddPaths(rects, ClipperLib::ptSubject, true);
    ClipperLib::Paths outline;
    c.Execute(ClipperLib::ctUnion, outline, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    for (const ClipperLib::Path& poly : outline) {
        if (poly.size() < 3) continue;
        result.move_to({float(poly[0].X), float(poly[0].Y)});
        for (size_t k = 1; k < poly.size(); ++k) result.line_to({float(poly[k].X), float(poly[k].Y)});
        result.close();
    }
    return result;
}

} // namespace raster
