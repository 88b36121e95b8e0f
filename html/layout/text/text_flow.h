#pragma once
// html::tflow::text_flow: the layout state of an element whose inline content
// is laid out as lines of text. The content is flattened into one UTF-16
// sequence (`chars`), shaped once per content change by the platform shaper
// (through view::setup_text_flow and a text_analysis) into runs, glyphs,
// advances and break flags, then laid out on every width change into glyph
// runs and lines.
//
// Positions are unsigned indexes into `chars`; x values and advances are
// float pixels, y values integers. Every indexed read outside an array reads
// a zero item (the arrays' own rule), so no operation here fails.
//
// Files: text_flow.cpp (runs, setup, cluster positions, letter spacing),
// flatten.cpp (inline flattening and white space), text_align.cpp (visual
// order, alignment, justification), line_breaking.cpp (bricks, fitting,
// tabs, the layout pass), line_box.cpp (line boxes), intrinsic_widths.cpp
// (min/max widths, flexible inline blocks), inline_spans.cpp (the boxes of
// inline spans), caret.cpp (positions, caret
// geometry, movement), hit_test.cpp (nodes and positions under a point).
#include <cstdint>
#include <memory>
#include "gool/color.h"
#include "gool/geom.h"
#include "html/dom/types.h"
#include "html/layout/layout_data.h"
#include "tool/array.h"
#include "tool/string.h"

namespace gool {
class font;
}

namespace html {
class style;
class node;
struct bookmark;
struct caret_metrics;
} // namespace html

namespace html::tflow {

class text_flow;

// One byte per character: bits 0-1 the break condition before it, 2-3 after
// it, bit 4 white space, bit 5 soft hyphen.
using LINE_BREAKPOINT = uint8_t;
enum : uint8_t {
    BREAK_NEUTRAL = 0,
    BREAK_ALLOWED = 1,
    BREAK_PROHIBITED = 2,
    BREAK_MANDATORY = 3,
    BREAKPOINT_WHITE_SPACE = 0x10,
    BREAKPOINT_SOFT_HYPHEN = 0x20,
};
inline unsigned break_before(LINE_BREAKPOINT b) { return b & 3u; }
inline unsigned break_after(LINE_BREAKPOINT b) { return (b >> 2) & 3u; }
inline LINE_BREAKPOINT with_break_before(LINE_BREAKPOINT b, unsigned c) { return LINE_BREAKPOINT((b & ~3u) | c); }
inline LINE_BREAKPOINT with_break_after(LINE_BREAKPOINT b, unsigned c) {
    return LINE_BREAKPOINT((b & ~12u) | (c << 2));
}

// Bits 10 and 11 of `shaper_flags`: the run was shaped right to left.
constexpr uint16_t SHAPER_RTL = 0x0C00;
// Bits 0-4 of `level_bits`: the bidi level; bit 13: copied to glyph runs.
constexpr uint16_t LEVEL_MASK = 0x1F;
constexpr uint16_t LEVEL_RUN_FLAG = 0x2000;

// One shaped run. Runs never overlap and the flow keeps them in text order.
// An inline element that is not an inline span stands in `chars` as one
// U+0000 character with a run and a glyph of its own (the placeholder).
struct text_run {
    text_run();
    text_run(const text_run&);
    text_run(text_run&&) noexcept;
    text_run& operator=(const text_run&);
    text_run& operator=(text_run&&) noexcept;
    ~text_run();

    uint32_t end() const { return start + length; }
    unsigned level() const { return level_bits & LEVEL_MASK; }
    bool contains(uint32_t pos) const { return pos >= start && pos < end(); }
    // The node when it is an element, else the node's parent element.
    element* get_element() const;
    // The style of the run's characters: the element's computed style, or
    // for a marked run its cached mark style; null without an element.
    html::style* get_style(view& v);
    // The cached used font, else the view's font of the run's style.
    gool::font* get_used_font(view& v);

    uint32_t source_offset = 0; // of the first character in the node's own text
    uint32_t start = 0;         // in chars
    uint32_t length = 0;
    uint32_t glyph_start = 0;
    uint32_t glyph_count = 0;
    uint16_t shaper_flags = 0;
    uint16_t level_bits = 0;
    tool::handle<html::style> style;
    tool::handle<gool::font> font;
    char_mark_t mark = 0;
    tool::handle<html::node> node;
};

// A cursor over chars: the position, the run containing it and that run's end.
struct cluster_position_t {
    uint32_t pos = 0;
    int32_t run = 0;
    uint32_t run_end = 0;
};

// One piece of a laid-out line.
struct glyph_run {
    glyph_run();
    glyph_run(const glyph_run&);
    // Moved without touching the counts of the objects held: a long text's
    // lines shift their runs on every edit.
    glyph_run(glyph_run&&) noexcept;
    glyph_run& operator=(const glyph_run&);
    glyph_run& operator=(glyph_run&&) noexcept;
    ~glyph_run();

    element* get_element() const;
    // The element of a placeholder run (one glyph, an element that is no
    // inline span), else null.
    element* get_inline_block_element() const;

    tool::handle<html::style> style; // the mark style; null without a mark
    tool::handle<html::node> node;
    tool::handle<gool::font> font;
    float x = 0;            // left edge for an even level, right edge for an odd one
    uint32_t glyph_start = 0;
    uint32_t glyph_count = 0;
    uint8_t level = 0;
    bool run_flag = false;
    uint8_t valign = 6;     // vertical-align code; 6 baseline
    uint32_t line = 0;
    char_mark_t mark = 0;
};

// The vertical-align codes of glyph runs and of the items on a line; 0 is
// unset (on the baseline).
enum : int {
    VA_AUTO = 0,
    VA_TOP = 1,
    VA_MIDDLE = 2,
    VA_BOTTOM = 3,
    VA_SUB = 4,
    VA_SUPER = 5,
    VA_BASELINE = 6,
    VA_TEXT_TOP = 7,
    VA_TEXT_BOTTOM = 8,
    VA_TEXT_MIDDLE = 9,
};

struct line_info {
    int32_t y = 0;
    int32_t baseline = 0;
    int32_t height = 0;
    uint32_t first_glyph_run = 0;
    uint32_t last_glyph_run = 0;
    uint32_t start = 0;
    uint32_t end = 0; // the position after the line
    int32_t page = 0;
};

// An inline span with a box of its own: margins, borders or paddings at its
// sides, or a rounded background. It holds the characters [start, end) and
// sits inside `parent` (an index into the flow's boxes, -1 for none); boxes
// are kept in document order, so a box comes before the boxes inside it.
// Widths along the line are of the span's start and end sides (left and
// right, swapped for a right-to-left span): margin, border and padding
// together, and the margin alone; borders and paddings are kept per side
// (left, top, right, bottom) for painting.
struct inline_box {
    inline_box();
    inline_box(const inline_box&);
    inline_box& operator=(const inline_box&);
    ~inline_box();

    tool::handle<html::element> element;
    uint32_t start = 0, end = 0;
    int32_t parent = -1;
    float start_edge = 0, end_edge = 0;
    float start_margin = 0, end_margin = 0;
    float border[4] = {}, padding[4] = {};
};

// Where boxes start and end: the edges of the boxes that end at `pos` stand
// after the character before it, those that start there before the
// character at it. Kept in position order.
struct inline_edge {
    uint32_t pos = 0;
    float close = 0, open = 0;
};

// The part of an inline box on one line, as one piece across: its border
// box spans [left, right) in the flow's coordinates; `starts` and `ends`
// tell whether the box's left and right sides (its borders, paddings and
// corners) are on this piece or cut off by a line end.
struct inline_fragment {
    uint32_t box = 0;
    uint32_t line = 0;
    float left = 0, right = 0;
    bool left_side = false, right_side = false;
};

// Gives back the room an array keeps to grow once it is worth a heap
// granule (16 bytes): less costs a new block and frees nothing. An empty
// array lets its block go. A long text keeps a sixty-fourth as room: an edit
// laid out in place grows these arrays, and one grown without room is copied
// whole (the first key into a 5 MB text waited a tenth of a second on it).
template <typename T> void trim_room(tool::array<T>& a) {
    if (a.is_empty()) {
        a.clear();
        return;
    }
    const size_t n = size_t(a.size()), room = n >= 4096 ? n / 64 : 0;
    if (a.capacity() <= n + room || (a.capacity() - n - room) * sizeof(T) < 16) return;
    if (!room) {
        a.compact();
        return;
    }
    tool::array<T> kept;
    kept.reserve_exact(n + room);
    kept.push(a.items());
    a.take(kept);
}

// The first glyph run whose glyphs hold the index; else the first that ends
// right at it; else null.
const glyph_run* find_glyph_run(tool::slice<glyph_run> runs, uint32_t glyph);

// The transient object through which a platform shaper fills a flow. Runs are
// kept in creation order, chained in text order by `next`.
class text_analysis : public tool::resource {
public:
    struct linked_run {
        text_run run;
        uint32_t next = 0;
    };

    // Keeps the current run when it holds the position, else the first run
    // that does, else run 0.
    void set_current_run(uint32_t pos);
    // Cuts the current run at p (when p lies after its start): the back part
    // is appended, linked after it, and becomes current.
    void split_current_run(uint32_t pos);
    // The current run, cut to at most `length` characters (the front part is
    // answered and the back part becomes current; otherwise the next run
    // becomes current). `length` loses the characters answered. The pointer
    // holds until the runs change.
    text_run* fetch_next_run(uint32_t& length);
    // A run by index; an out-of-range index reads an empty run.
    text_run& run(uint32_t index);

    tool::wchars text;
    uint32_t rtl_paragraph = 0;
    uint32_t current_run = 0;
    tool::array<linked_run> linked_runs;
    tool::array<LINE_BREAKPOINT> breakpoints;
};

// The inline boxes of a flow that has any, kept apart so that a flow
// without (most) holds one empty pointer: the boxes, the innermost box of
// each run (-1 for none), where the boxes start and end, and their pieces on
// the lines of the last pass.
struct inline_box_set {
    tool::array<inline_box> boxes;
    tool::array<int32_t> run_boxes;
    tool::array<inline_edge> edges;
    tool::array<inline_fragment> fragments;
};

// The offset of the baseline from the top of its line for text of a
// vertical-align code (0 to 9) in the font: the line's baseline, moved by
// the owner's baseline shift when the owner is not the flow's element el;
// for the top, middle and bottom codes the font's place in the line box.
float baseline_offset(view& v, element& el, uint8_t valign, element* owner, const gool::font& f,
                      const line_info& line);

class text_flow : public layout_data {
public:
    text_flow();
    ~text_flow() override;
    // Clears `analysed`; unless a pass or a hit test runs, empties every array.
    void drop() override;

    // Stores the nodes and has the view shape them; applies letter spacing
    // when a run's style has some. Answers what the view answered.
    bool setup(view& v, element& el, tool::slice<tool::handle<html::node>> nodes);
    // Empties the cluster map when it is the plain one and the glyph
    // offsets when all are zero, as an empty array reads.
    void drop_plain_maps();
    // Adds each cluster's letter spacing to its last glyph's advance.
    void apply_letter_spacing(view& v, element& el);
    // Starts a layout pass: no glyph runs, no lines, used advances as shaped.
    void reset_glyph_runs();
    // Appends a glyph run; answers its index.
    int set_glyph_run(float x, uint8_t valign, uint32_t glyph_start, uint32_t glyph_count, html::node* n,
                      html::style* s, gool::font* f, uint8_t level, bool run_flag, uint32_t line, char_mark_t mark);
    // Appends the text run by run; a placeholder gives its element's UI text.
    void get_text(view& v, tool::array<char16_t>& out);

    // A run by index; out of range reads an empty run.
    const text_run& run(int i) const { return runs[i]; }
    // A placeholder: one U+0000 character in a run of its own.
    bool is_placeholder(const text_run& r) const { return r.length == 1 && chars[int(r.start)] == 0; }
    // Bit 4 set and not U+00A0.
    bool is_breakable_space(uint32_t pos) const;

    // The cluster map's entry for a character: the glyph, counted from its
    // run's first, that starts its cluster. An empty map stands for one
    // glyph per character in every run (most text), each its own cluster.
    uint16_t cluster_of(uint32_t pos) const;
    // Cluster positions.
    void set_cluster_position(cluster_position_t& c, uint32_t pos) const;
    void advance_cluster_position(cluster_position_t& c) const;
    uint32_t get_cluster_glyph_start(const cluster_position_t& c) const;
    // Shaped advances (letter spacing included) of the glyphs from a's first up to b's.
    float get_cluster_range_width(const cluster_position_t& a, const cluster_position_t& b) const;
    static float get_cluster_range_width(uint32_t first, uint32_t end, tool::slice<float> values);

    // Visual order, alignment and justification (text_align.cpp).
    // The run indexes first .. first + count - 1 in visual order.
    void produce_bidi_ordering(uint32_t first, uint32_t count, tool::array<uint32_t>& order) const;
    // Bits 0-30 a position, bit 31 set for a right-to-left run.
    using index_direction = uint32_t;
    static constexpr uint32_t INDEX_RTL = 0x80000000u;
    // Appends the line's positions in visual order; false past the last line.
    bool text_positions_in_visual_order(uint32_t line, tool::array<index_direction>& out) const;
    // Spreads the free width of [l, r] over the white-space clusters of the
    // range in used_advances.
    void produce_justified_advances(view& v, element& el, float l, float r, const cluster_position_t& from,
                                    const cluster_position_t& to);


    // ---- Line breaking (line_breaking.cpp).
    // A flexible inline block met while fitting a line, and its placeholder's glyph.
    struct inline_el_pos {
        tool::handle<html::element> element;
        uint32_t glyph = 0;
    };
    using element_list = tool::array<tool::handle<html::element>>;
    using inline_el_list = tool::array<inline_el_pos>;
    using x_range = gool::geom::range_t<int>;
    enum FIT_TEXT_MODE : int {
        FIT_NORMAL = 0,
        FIT_OVERFLOW_FIRST = 1, // a first brick wider than the line is taken
    };
    // Lays the flow out into lines; answers the content height (inner
    // offsets included), 0 for an empty flow.
    int flow_text(view& v, element& el);
    // Appends the lines from `start` on until one ends at or after `stop`,
    // the first at `y`; answers the y below the last.
    int flow_lines(view& v, element& el, bool wrap, bool trim, cluster_position_t start, uint32_t stop, int y);
    // Chooses the bricks of one line starting at `start` (floats met are
    // placed now or deferred below the line); true when something was taken.
    // `end` is after the last brick examined; `line_width` excludes the last
    // brick's trailing spaces; `brick_width` is the brick that did not fit.
    bool fit_text(view& v, element& el, bool wrap, int y, const cluster_position_t& start, uint32_t text_end,
                  FIT_TEXT_MODE mode, cluster_position_t& end, x_range& range, element_list& left_floats,
                  element_list& right_floats, inline_el_list& flexible, float& brick_width, float& line_width);
    // Measures the brick at `from`: a placeholder, or clusters up to a break
    // opportunity (a word of at most `max_brick_width` unless it is one
    // cluster). Trailing breakable spaces are counted apart. False at the end.
    bool advance_cluster_position_next_brick(view& v, element& el, const cluster_position_t& line_start,
                                             const cluster_position_t& from, cluster_position_t& to,
                                             html::element*& inline_el, float& brick_width, float& trailing_width,
                                             bool& mandatory, float max_brick_width);
    // Moves past the next brick without measuring; false at the end.
    bool advance_cluster_position_next_brick(view& v, cluster_position_t& c, bool& mandatory) const;
    // The width of the tabs in [from, to); each tab's width is written into
    // used_advances. Columns count from the line start.
    float get_tab_width(view& v, element& el, uint32_t line_start, const cluster_position_t& from,
                        const cluster_position_t& to);

    // ---- Line boxes (line_box.cpp).
    // Builds one line from the cursors: glyph runs in visual order, the line
    // record, the inline blocks' positions. Answers true; the height goes out.
    bool setup_line(view& v, element& el, bool trim, int y, int left, int right, float line_width,
                    inline_el_list& flexible, const cluster_position_t& start, const cluster_position_t& end,
                    int& line_height);

    // ---- Inline boxes (inline_spans.cpp).
    // Finds the inline spans of the shaped runs that have boxes of their own.
    void find_inline_boxes(view& v, element& el);
    // The widths of the box sides that stand inside the text range [a, b):
    // the starts at positions a .. b - 1 and the ends at a + 1 .. b.
    float edges_between(uint32_t a, uint32_t b) const;
    // The innermost box holding a run, -1 for none.
    int32_t box_of_run(int run) const { return inline_set ? inline_set->run_boxes[run] : -1; }
    // The border box of a box's piece on its line, in the flow's content
    // coordinates: across its fragment, and down from the top of the span's
    // font box on the line less its top padding and border to its bottom
    // plus the bottom ones. Empty when the span has no font.
    gool::geom::rect_t<int> fragment_box(view& v, element& el, const inline_fragment& fr) const;
    // The union of the border boxes of the element's pieces, in the flow's
    // content coordinates; false when it has no box of its own in the flow.
    bool inline_border_box(view& v, element& el, const element& span, gool::geom::rect_t<int>& out) const;

    // ---- Intrinsic widths and flexible inline blocks (intrinsic_widths.cpp).
    void calc_min_max(view& v, element& el, int& min_width, int& max_width);
    // The same over the characters [from, to), `from` a line's start.
    void calc_min_max(view& v, element& el, uint32_t from, uint32_t to, int& min_width, int& max_width);
    // Shares the line's free width among its flexible inline blocks; their
    // placeholders' used advances and the line width follow.
    void flex_children(view& v, element& el, int left, int right, const cluster_position_t& start,
                       const cluster_position_t& end, inline_el_list& flexible, float& line_width);

    // ---- Caret positions and movement (caret.cpp). Text positions answer
    // NOT_IN_FLOW when the node is not in this flow and UNKNOWN_POSITION when
    // the position cannot be told.
    static constexpr uint32_t NOT_IN_FLOW = uint32_t(-1);
    static constexpr uint32_t UNKNOWN_POSITION = uint32_t(-2);
    uint32_t node_position_2_text_position(element& el, const bookmark& b, bool& rtl, bool use_after) const;
    bookmark text_position_2_node_position(uint32_t pos, bool after) const;
    uint32_t text_position_2_glyph_index(uint32_t pos) const;
    uint32_t glyph_index_2_text_position(uint32_t n, bool last) const;
    bool next_text_position(uint32_t& pos) const;
    bool prev_text_position(uint32_t& pos) const;
    bool get_line_no(uint32_t pos, int& line) const;
    uint32_t last_caret_pos() const;
    bool is_caret_pos_at(view& v, const bookmark& b) const;
    uint32_t land_pos(element& el, const bookmark& b) const;
    bool get_glyph_metrics(uint32_t glyph, caret_metrics& out) const;
    bool get_metrics(view& v, element& el, const bookmark& b, caret_metrics& out);
    bool get_sel_glyph_positions(view& v, element& el, const bookmark& a, const bookmark& b, uint32_t& first,
                                 uint32_t& end) const;
    bool advance_caret_pos(view& v, element& el, bookmark& b, int dir, tool::array<char16_t>* out);
    bool advance_caret_pos_left(view& v, element& el, bookmark& b);
    bool advance_caret_pos_right(view& v, element& el, bookmark& b);
    bool advance_caret_pos_first(view& v, element& el, int line, bookmark& b);
    bool advance_caret_pos_last(view& v, element& el, int line, bookmark& b);

    // ---- Hit testing (hit_test.cpp), points in element coordinates.
    html::node* find_node_at(view& v, gool::geom::point_t<int> pt, FIND_MODE mode, bool flag);
    bookmark find_bookmark_at(view& v, gool::geom::point_t<int> pt);

    // The advances the last pass laid out: its own copy once a pass widened
    // a glyph (tabs, justification, flexible inline blocks), else the shaped
    // ones, which most flows keep alone.
    tool::slice<float> used_advance_values() const {
        return used_advances.is_empty() ? advances.items() : used_advances.items();
    }
    float used_advance(uint32_t g) const {
        return used_advances.is_empty() ? advances[int(g)] : used_advances[int(g)];
    }
    // The glyph's used advance for writing; the pass takes its own copy first.
    float& used_advance_ref(uint32_t g) {
        if (used_advances.is_empty()) used_advances = advances;
        return used_advances[int(g)];
    }

    // ---- Edits laid out in place (text_edit.cpp). When the characters of
    // one text node change, the next layout shapes and flows again only the
    // paragraphs the change touched (a paragraph ends after a line feed);
    // the runs, glyphs and lines of the others stay, shifted. Anything the
    // flow cannot take so (inline elements or boxes, floats, text that
    // flattens to another length) is laid out whole, as before.
    // `removed` characters at `at` became `inserted` ones.
    struct text_edit {
        uint32_t at = 0, removed = 0, inserted = 0;
        // The edit `next`, made in the text this one left, joins it.
        void merge(const text_edit& next);
    };
    struct pending_edit {
        tool::handle<html::node> node;
        text_edit shape; // against the shaped arrays, while shape_pending
        text_edit lines; // against the lines of the last pass
        bool shape_pending = false;
        // The raw intrinsic widths before (-1 unknown), and the widest of
        // the paragraphs shaped away.
        int32_t old_min = -1, old_max = -1, removed_min = 0, removed_max = 0;
        uint32_t glyphs_laid_out = 0; // the glyphs the last pass laid out
        int32_t flowed_width = -1;    // the width the last pass flowed at
    };
    // Notes that the node's characters [at, at + removed) became [at, at +
    // inserted) (offsets into its text, which holds the change) and forgets
    // the intrinsic widths; `raw_min` and `raw_max` are those widths without
    // inner extras, -1 when unknown. False, and nothing noted, when the flow
    // is not laid out or cannot take an edit in place.
    bool note_edit(html::node& n, uint32_t at, uint32_t removed, uint32_t inserted, int raw_min, int raw_max);
    // Shapes the noted paragraphs again into the arrays; false (the edit
    // forgotten) when the flow must be shaped whole.
    bool reshape_edit(view& v, element& el);
    // The intrinsic widths after a reshaped edit; false when they must be
    // measured over the whole text.
    bool edited_min_max(view& v, element& el, int& min_width, int& max_width);
    // Flows the noted paragraphs again at the last pass's width; answers
    // the content height, or -1 (the edit forgotten) when the flow must be
    // laid out whole.
    int reflow_edit(view& v, element& el);
    // Recomputes the break flags between text[i - 1] and text[i].
    void rebreak_pair(uint32_t i);
    std::unique_ptr<pending_edit> edit;

    // Flags first: a flow is held per paragraph, and the fields are packed
    // to keep its block small.
    bool analysed = false;
    bool in_flow = false;
    bool in_hit_test = false;
    bool spelling_checked = false;
    // The tab columns counted so far on the line being broken.
    struct tab_columns {
        uint32_t line_start = 0, pos = 0, column = 0;
    } tab_column;
    tool::array<tool::handle<html::node>> nodes;
    tool::array<char16_t> chars;
    tool::array<text_run> runs;
    tool::array<LINE_BREAKPOINT> breakpoints;
    tool::array<uint16_t> cluster_map; // empty when every character is its own glyph (see cluster_of)
    tool::array<uint16_t> glyphs;
    tool::array<float> advances;
    // Empty while the pass keeps the shaped advances (see used_advance).
    tool::array<float> used_advances;
    // Empty when every glyph sits at its pen position (most text).
    tool::array<gool::geom::point_t<float>> glyph_offsets;
    tool::array<glyph_run> glyph_runs;
    tool::array<line_info> lines;
    // Inline spans with boxes of their own; null for most flows.
    std::unique_ptr<inline_box_set> inline_set;
    gool::color_v color_override;

    // The visual order of the runs of the line being built, reused line after line.
    tool::array<uint32_t> run_order;
};

// A space separator (Zs).
bool is_space_separator(unsigned c);
// A space that allows a break after it when a non-space follows: a tab or a
// space separator (Zs) other than the gluing ones.
bool is_breaking_space(char16_t c);
// Sets the break flags that the pair p, c asks for: after a breakable space
// before a non-space a break is allowed, after a line end (CR LF counts once)
// it is mandatory.
void break_pair(LINE_BREAKPOINT& before, LINE_BREAKPOINT& at, char16_t p, char16_t c);

// Used text alignment: 1 left, 2 center, 3 right, 4 justify.
unsigned used_text_align(const style& s);

// The columns a tab spans: tab_size - (column mod tab_size), the column
// counted over `line` before the tab (one per character, a tab its own
// span). 1 for an empty text or an index that holds no tab.
unsigned spaces_for_tab(tool::wchars line, uint32_t index, unsigned tab_size);

} // namespace html::tflow
