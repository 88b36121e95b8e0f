// Grid structure: the cells the template and the children make, and the
// row and column accessors.
#include "html/layout/block_grid.h"
#include <algorithm>
#include <vector>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "tool/function_value.h"
#include "tool/utf8.h"

namespace html {

namespace {

using irange = gool::geom::range_t<int>;

// A side given as a track number ("2#"): 1 to 9999, else 0 (absent).
int track_number(const size_v& s) {
    // The payload counts thousandths, so 2000 is track 2 and 2500 also gives 2, because the
    // division drops the fraction. Anything under 1000 gives 0 and so counts as absent.
    if (s.units() != size_v::NUMBER) return 0;
    int64_t n = s.payload / 1000;
    return n >= 1 && n <= 9999 ? int(n) : 0;
}

// Track numbers of two opposite sides as an inclusive range; last below
// first when neither is given.
irange track_range(const size_v& from, const size_v& to) {
    int a = track_number(from), b = track_number(to);
    // The two numbers are not put in order: 3 and 1 give {2, 0}, whose end lies below its start.
    // init_plain then treats that range like one that was not given.
    if (a && b) return {a - 1, b - 1};
    if (a) return {a - 1, a - 1};
    if (b) return {b - 1, b - 1};
    return {0, -1};
}

// Both ends are inclusive, so a range whose end is below its start covers nothing.
bool covers(const irange& r, int i) { return i >= r.s && i <= r.e; }

unsigned tag_of(const tool::value& item) {
    tool::string name = tool::utf8(item.get(u"").chars());
    return tag::symbol(name, true);
}

// The two highest symbol values become 0, which init_rows takes in a column's list as matching
// every tag.
unsigned plain_tag(unsigned t) { return t == 0xFFFFFFFEu || t == 0xFFFFFFFFu ? 0 : t; }

} // namespace

// ---- layout data

const void* block_grid::layout_data::class_marker() {
    // Only the address of this static matters: it is unique to this class, and is_of_type compares
    // it.
    static const char m = 0;
    return &m;
}

block_grid::layout_data::~layout_data() {
    cells.clear();
    baselines.clear();
}

void block_grid::layout_data::drop() {
    // The cells hold plain pointers to the elements, so the links must be cleared before the cells
    // are.
    for (int i = cells.size(); i-- > 0;)
        if (cells[i].el) cells[i].el->clear_weak_link();
    cells.clear();
    placed.clear();
    rows.clear();
    cols.clear();
    block::layout_data::drop();
}

// ---- the kind

const block_grid& block_grid::instance() {
    static const block_grid k;
    return k;
}

// The marker check must come before the cast, since the element may carry the layout data of
// another kind. Callers get null for that and for an element without layout data.
block_grid::layout_data* block_grid::grid_data_of(const element& el) {
    return el.layout && el.layout->is_of_type(layout_data::class_marker())
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

int block_grid::entries(const spring_board& b) { return b.size() == 0 ? 0 : b.size() - 1; }

// An undefined spring and an unbounded maximum let the first demand take effect, whatever its
// size. Sizing then only raises springs and lowers maxima.
void block_grid::fresh(spring_board::record& r) {
    r = spring_board::record();
    r.track.max = spring_board::UNBOUNDED;
    r.spring.min = UNDEFINED_INT;
}

// Boards only get longer here. Records that exist already keep the demands collected so far, so
// sizing may call this in the middle of a pass.
void block_grid::grow(spring_board& b, int n_entries) {
    int old = b.size();
    if (old >= n_entries + 1) return;
    b.resize(n_entries + 1);
    for (int i = old; i < b.size(); ++i) fresh(b[i]);
}

// Sizing raises values by taking maxima, so what an earlier pass left behind would keep tracks too
// large if the records were not made fresh.
void block_grid::reset(spring_board& b) {
    b.reset();
    for (spring_board::record& r : b.records) fresh(r);
}

bool block_grid::is_laid_out_child(const element& el, const element& child) const {
    layout_data* d = grid_data_of(el);
    int i = child.child_index;
    // Cells not built again since the data was dropped (a spin box's new
    // value): the children keep the places they were given.
    if (!d || d->placed.size() == 0) return true;
    return i >= 0 && i < d->placed.size() && d->placed[i];
}

// Everything is cleared before the early return, so a grid that lost its children ends up with no
// cells and no tracks.
void block_grid::init(view& v, element& el) const {
    layout_data* d = grid_data_of(el);
    if (!d) return;
    d->cols.clear();
    d->rows.clear();
    d->cells.clear();
    d->placed.clear();
    // Without children there are no tracks, template or not.
    if (d->children.size() == 0) return;
    const tool::function_value* t = el.style->flow.tmpl.get();
    if (t && t->name == u"row")
        init_rows(v, el, *d);
    else if (t && t->name == u"grid")
        init_grid(v, el, *d);
    else
        init_plain(v, el, *d);
    // The flags come from the finished cells, because a later child can take an area from an
    // earlier one in check_ranges. The identity test makes sure the child's index really leads to
    // that element before its flag is set.
    d->placed.size(d->children.size());
    for (uint8_t& p : d->placed) p = 0;
    for (const cell& c : d->cells)
        if (c.el && c.el->child_index >= 0 && c.el->child_index < d->children.size() &&
            d->children[c.el->child_index].get() == c.el)
            d->placed[c.el->child_index] = 1;
}

void block_grid::init_plain(view& v, element& el, layout_data& d) const {
    for (const tool::handle<element>& hc : d.children) {
        element& c = *hc;
        const style& s = *c.style;
        irange cols = track_range(s.left, s.right);
        irange rows = track_range(s.top, s.bottom);
        // A child without a usable column goes into the first one.
        if (cols.e < cols.s) cols = {0, 0};
        // Without a row the child opens a new one below the last. With one row the board has 2
        // entries, so the index is 1, the second row; on an empty board it is 0.
        if (rows.e < rows.s) rows.s = rows.e = std::max(0, entries(d.rows) - 1);
        // The highest index plus 2 entries gives exactly enough tracks: index 1 asks for 3
        // entries, which are 4 records and 2 tracks.
        grow(d.cols, cols.e + 2);
        grow(d.rows, rows.e + 2);
        cell x;
        x.el = &c;
        x.cols = cols;
        x.rows = rows;
        d.cells.push(x);
    }
}

void block_grid::init_rows(view& v, element& el, layout_data& d) const {
    const tool::function_value& t = *el.style->flow.tmpl;
    // One tag list per column; no parameters make one column taking nothing.
    int n = std::max(1, t.params.size());
    std::vector<std::vector<unsigned>> tags(static_cast<size_t>(n));
    for (int i = 0; i < t.params.size(); ++i) {
        const tool::value& p = t.params.value(i);
        if (p.is_array()) {
            if (tool::array_value* a = p.get_array())
                for (const tool::value& item : a->items) tags[size_t(i)].push_back(plain_tag(tag_of(item)));
        } else if (p.is_string()) {
            tags[size_t(i)].push_back(plain_tag(tag_of(p)));
        }
    }
    grow(d.cols, n + 1);
    bool rtl = el.style->is_right_to_left();
    // Starting past the last column makes the first child open the first row.
    int cursor = n;
    // The first call makes 2 entries, which is one row; each later call adds one row.
    auto new_row = [&] { grow(d.rows, std::max(2, entries(d.rows) + 1)); };
    for (const tool::handle<element>& hc : d.children) {
        element& c = *hc;
        if (cursor >= n) {
            new_row();
            cursor = 0;
        }
        unsigned id = plain_tag(c.tag_id());
        const std::vector<unsigned>& list = tags[size_t(cursor)];
        // An empty list matches no child, so a template without parameters gives each child a row
        // of its own.
        bool match = std::any_of(list.begin(), list.end(), [&](unsigned x) { return x == 0 || x == id; });
        cell x;
        x.el = &c;
        if (match) {
            // Right to left mirrors the columns while the tag lists are still read in template
            // order: with 3 columns, the first list fills column 2.
            int col = rtl ? n - 1 - cursor : cursor;
            x.cols = {col, col};
            ++cursor;
        } else {
            // A child that does not match spans a whole row. It uses the current row if that is
            // still empty and opens another if not; setting the cursor to n sends the next child
            // to a new row.
            if (cursor > 0) new_row();
            x.cols = {0, n - 1};
            cursor = n;
        }
        // The last track's index is entries minus 2, so 2 entries mean row 0.
        int row = entries(d.rows) - 2;
        x.rows = {row, row};
        d.cells.push(x);
    }
}

void block_grid::init_grid(view& v, element& el, layout_data& d) const {
    const tool::function_value& t = *el.style->flow.tmpl;
    // The template as a rectangular matrix of keys.
    std::vector<std::vector<tool::value>> m;
    int h = 0, w = 0;
    for (int j = 0; j < t.params.size(); ++j) {
        const tool::value& p = t.params.value(j);
        std::vector<tool::value> row;
        if (p.type() == tool::value::T_INT) {
            row.push_back(p);
        } else if (p.is_array()) {
            if (tool::array_value* a = p.get_array())
                for (const tool::value& item : a->items) row.push_back(item);
        }
        // Empty rows at the end of the template are cut off, while empty ones between filled rows
        // keep their place.
        if (!row.empty()) h = j + 1;
        w = std::max(w, int(row.size()));
        m.push_back(std::move(row));
    }
    m.resize(size_t(h));
    // Short rows are filled up with undefined values, which make no area.
    for (auto& row : m) row.resize(size_t(w));
    auto same = [&](int i, int j, const tool::value& k) {
        return i < h && j < w && !m[size_t(i)][size_t(j)].is_undefined() &&
               m[size_t(i)][size_t(j)].equal(k);
    };
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            tool::value k = m[size_t(i)][size_t(j)];
            if (k.is_undefined()) continue;
            // The area grows down the first column and right along the first row while the key
            // repeats. With rows "1 1 2" and "1 1 3", key 1 takes columns 0 to 1 and rows 0 to 1.
            int i2 = i, j2 = j;
            while (same(i2 + 1, j, k)) ++i2;
            while (same(i, j2 + 1, k)) ++j2;
            // Blanking the rectangle keeps the scan from making another area out of its remaining
            // places.
            for (int a = i; a <= i2; ++a)
                for (int b = j; b <= j2; ++b) m[size_t(a)][size_t(b)] = tool::value();
            cell x;
            x.cols = {j, j2};
            x.rows = {i, i2};
            x.key = k;
            d.cells.push(x);
        }
    // An empty template starts with rows {0, -1}, so the first child appended by check_ranges
    // lands in row 0.
    irange rows{0, h - 1}, cols{0, w - 1};
    for (const tool::handle<element>& hc : d.children) check_ranges(v, el, d, *hc, rows, cols);
    grow(d.cols, w == 0 ? 1 : w + 1);
    // The row count includes the rows that check_ranges appended, so this must follow the loop
    // over the children.
    grow(d.rows, rows.e < rows.s ? 1 : rows.e - rows.s + 2);
}

void block_grid::check_ranges(view& v, element& el, layout_data& d, element& child, irange& rows,
                              irange& cols) const {
    const tool::value& f = child.style->float_;
    int found = -1;
    if (f.is_string()) {
        tool::ustring name = f.get(u"");
        for (int i = 0; i < d.cells.size() && found < 0; ++i) {
            const tool::value& k = d.cells[i].key;
            if (k.is_string() && k.get(u"") == name) found = i;
        }
    } else {
        // Area numbers count from 1 and the index from 0, so key 1 is for the first element. The
        // subtraction is done in 64 bits so that the lowest int cannot overflow.
        int index = child.element_index_in_parent();
        for (int i = 0; i < d.cells.size() && found < 0; ++i) {
            const tool::value& k = d.cells[i].key;
            if (k.type() == tool::value::T_INT && int64_t(k.get_int()) - 1 == index) found = i;
        }
    }
    if (found >= 0) {
        // A later child takes the area; the earlier one is left without a cell.
        d.cells[found].el = &child;
        return;
    }
    // A child that finds no area gets a new bottom row across the template's columns. The raised
    // end goes back to the caller, so the next such child goes one row lower.
    rows.e += 1;
    cell x;
    x.el = &child;
    x.cols = cols;
    x.rows = {rows.e, rows.e};
    d.cells.push(x);
}

// ---- accessors

int block_grid::n_rows(const element& el) const {
    layout_data* d = grid_data_of(el);
    return d ? grid_tracks(d->rows) : 0;
}

int block_grid::n_cols(const element& el) const {
    layout_data* d = grid_data_of(el);
    return d ? grid_tracks(d->cols) : 0;
}

void block_grid::get_row(const element& el, int row, element_list& out) const {
    // Only cells that start in this row are listed; one that merely reaches into it from above is
    // not.
    if (layout_data* d = grid_data_of(el))
        for (const cell& c : d->cells)
            if (c.rows.s == row) out.push(tool::handle<element>(c.el));
}

void block_grid::get_col(const element& el, int col, element_list& out) const {
    out.clear();
    if (layout_data* d = grid_data_of(el))
        for (const cell& c : d->cells)
            if (c.cols.s == col) out.push(tool::handle<element>(c.el));
}

element* block_grid::at(const element& el, int row, int col) const {
    // Where cells overlap, the earlier one in the list answers. An unclaimed area answers null
    // even if a later cell covers the same place.
    if (layout_data* d = grid_data_of(el))
        for (const cell& c : d->cells)
            if (covers(c.rows, row) && covers(c.cols, col)) return c.el;
    return nullptr;
}

} // namespace html
