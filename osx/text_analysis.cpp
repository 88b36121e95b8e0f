#include "osx/text_analysis.h"
#include <algorithm>
#include <unordered_set>
#include <utility>
#include "gool/application.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/layout/text/flatten.h"
#include "html/view/user_exit.h"
#include "html/view/view.h"
#include "platform/text/shaper.h"
#include "tool/unicode.h"
#include "tool/utf8.h"
#include "xgl/font.h"

namespace osx {

uint32_t text_analysis::max_run_glyphs = 65535;

namespace {

using namespace html::tflow;

// Items longer than this end at the next space; twice as long, anywhere.
constexpr uint32_t max_item_chars = 4096;
// A long text is taken in pieces of this many characters.
constexpr size_t flatten_piece = 65536;

void clear_flow(text_flow& flow) {
    flow.chars.clear();
    flow.runs.clear();
    flow.breakpoints.clear();
    flow.cluster_map.clear();
    flow.glyphs.clear();
    flow.advances.clear();
    flow.used_advances.clear();
    flow.glyph_offsets.clear();
}

// Marks, format and control characters stay in the font of the character
// before them. Below U+0300 those are the controls and U+00AD.
bool follows_previous_font(unsigned cp) {
    if (cp < 0x300) return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD;
    return tool::ucisprop(cp, (1u << tool::UC_MN) | (1u << tool::UC_MC) | (1u << tool::UC_ME) | (1u << tool::UC_CF) |
                                  (1u << tool::UC_CC), 0);
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at i and its units (a lone surrogate is one unit).
unsigned code_point_at(tool::wchars t, uint32_t i, uint32_t& units) {
    char16_t c = t[i];
    if (is_high_surrogate(c) && i + 1 < t.length && is_low_surrogate(t[i + 1])) {
        units = 2;
        return 0x10000 + ((c - 0xD800u) << 10) + (t[i + 1] - 0xDC00u);
    }
    units = 1;
    return c;
}

// ICU's level by parity, in the flow's numbering.
uint16_t flow_level(uint8_t icu, bool rtl_paragraph) { return (icu & 1) ? 1 : rtl_paragraph ? 2 : 0; }

bool is_rtl_style(const html::style* s) { return s && s->direction.is_defined() && s->direction.raw() == 1; }

uint16_t initial_level(html::node* n) {
    html::element* el = n->is_element() ? static_cast<html::element*>(n) : n->parent_element();
    return el && is_rtl_style(el->style.get()) ? 1 : 0;
}

fonts::scaled_face* face_of(gool::font* f) {
    auto* xf = dynamic_cast<xgl::font*>(f);
    return xf ? xf->sk_font.get() : nullptr;
}

// A colour emoji face gives its space an emoji's width.
bool is_color_font(gool::font* f) {
    fonts::scaled_face* s = face_of(f);
    return s && s->typeface() && s->typeface()->color();
}

// One shaping pass over a flow whose text and runs are set.
class pass {
public:
    pass(text_analysis& a, html::view& v, text_flow& f, const html::style* st, tool::wchars lang)
        : a(a), v(v), flow(f), text(f.chars.items()), rtl(a.rtl_paragraph != 0),
          ligatures(!st || (st->font_variant_ligatures.val() & 0xFF) != 0xFF),
          families(st ? st->font_family : tool::ustring()), language(lang), language8(tool::utf8(lang)) {
        levels.size(int(text.length));
        shaping::paragraph_levels(text, rtl, levels.head());
    }

    // False when cut short: the user wants out.
    bool run_all() {
        uint32_t count = uint32_t(a.linked_runs.size());
        for (uint32_t i = 0; i < count && !cut; ++i) {
            cut = html::long_work_cut(&v);
            text_run& r = a.run(i);
            if (r.node && r.node->is_element() && flow.is_placeholder(r)) placeholder(r);
            else itemise(i);
        }
        return !cut;
    }

private:
    void placeholder(text_run& r) {
        uint16_t level = flow_level(levels[int(r.start)], rtl);
        r.level_bits = uint16_t((r.level_bits & ~LEVEL_MASK) | level);
        if (level & 1) r.shaper_flags |= SHAPER_RTL;
        r.glyph_start = uint32_t(flow.glyphs.size());
        r.glyph_count = 1;
        flow.glyphs.push(0);
        flow.advances.push(0.f);
        flow.glyph_offsets.push(gool::geom::point_t<float>());
        flow.cluster_map[int(r.start)] = 0;
    }

    // Splits the text run at changes of level, script and font, and shapes
    // each item.
    void itemise(uint32_t index) {
        uint32_t s = a.run(index).start, e = a.run(index).end();
        run_fonts rf;
        rf.base = a.run(index).get_used_font(v);
        html::style* rs = a.run(index).get_style(v);
        rf.families = rs ? rs->font_family : families;
        gool::font* base = rf.base.get();
        uint32_t item_start = s, item_script = 0;
        uint16_t item_level = 0;
        gool::font* item_font = nullptr;
        bool after_space = false, after_line_end = false;
        for (uint32_t p = s; p < e && !cut;) {
            uint32_t units;
            unsigned cp = code_point_at(text, p, units);
            uint16_t level = flow_level(levels[int(p)], rtl);
            uint32_t script = shaping::script_of(cp);
            bool space = is_space_separator(cp);
            gool::font* f = font_for(cp, space, rf, item_font);
            uint32_t len = p - item_start;
            // A mark (or a joiner) after a line end starts an item: shaped
            // with the line end it would join its cluster, and the line could
            // not break there; an edit shapes that paragraph alone, so both
            // give the same lines.
            const bool joins_line_end = after_line_end && cp >= 0x300 && follows_previous_font(cp);
            bool cut = len && (level != item_level || f != item_font || joins_line_end ||
                               (script && item_script && script != item_script) ||
                               (len >= max_item_chars && after_space) || len >= 2 * max_item_chars);
            if (cut) {
                shape_item(item_start, len, item_font, base, item_level, item_script);
                item_start = p;
                item_script = 0;
            }
            if (p == item_start) item_level = level, item_font = f;
            if (script && !item_script) item_script = script;
            after_space = space;
            after_line_end = cp == u'\n' || (cp == u'\r' && !(p + 1 < e && text[p + 1] == u'\n'));
            p += units;
        }
        if (e > item_start && !cut) shape_item(item_start, e - item_start, item_font, base, item_level, item_script);
    }

    // The fonts of one text run: its own and the fallbacks found for it.
    struct run_fonts {
        tool::handle<gool::font> base;
        tool::handle<gool::font> fallback; // the last one used
        tool::array<tool::handle<gool::font>> found;
        tool::ustring families;
    };

    gool::font* font_for(unsigned cp, bool space, run_fonts& rf, gool::font* current) {
        gool::font* base = rf.base.get();
        if (current && follows_previous_font(cp)) return current;
        // A space stays with the fallback font it follows (a script's
        // shaping goes on across it), unless that font draws pictures: a
        // space between emoji is the run's own.
        if (current && space && current->has_glyph_for(cp) && !is_color_font(current)) return current;
        if (!base || cp < 0x20 || (cp >= 0xD800 && cp <= 0xDFFF) || base->has_glyph_for(cp)) return base;
        if (rf.fallback && rf.fallback->has_glyph_for(cp)) return rf.fallback.get();
        for (const tool::handle<gool::font>& f : rf.found) // alternating scripts
            if (f->has_glyph_for(cp)) return (rf.fallback = f).get();
        if (rf.families != missing_families) {
            missing.clear();
            missing_families = rf.families;
        }
        if (missing.count(cp)) return base;
        gool::application* app = gool::app();
        tool::handle<gool::font> answer;
        if (app && app->get_used_font(answer, rf.families.chars(), base, language,
                                      gool::WRITING_SCRIPT(tool::writing_script(cp)), cp) &&
            answer && answer->has_glyph_for(cp)) {
            rf.found.push(answer);
            return (rf.fallback = answer).get();
        }
        missing.insert(cp); // no installed face has it: the base font's missing glyph
        return base;
    }

    // Shapes one item into one run, in parts when it has too many glyphs.
    void shape_item(uint32_t start, uint32_t len, gool::font* font, gool::font* base, uint16_t level,
                    uint32_t script) {
        bool item_rtl = (level & 1) != 0;
        glyphs.clear();
        shaping::item it;
        it.start = start;
        it.length = len;
        it.rtl = item_rtl;
        it.script = script;
        it.ligatures = ligatures;
        it.language = language8.chars();
        // A huge text holds the window while it is shaped: once the user
        // wants out (a close, a signal), the rest is not shaped, and the
        // analysis gives the flow up.
        cut = cut || html::long_work_cut(&v, 16);
        if (cut) return;
        fonts::scaled_face* face = face_of(font);
        if (face) shaping::shape(face, text, it, glyphs);
        else
            for (uint32_t c = start; c < start + len; ++c) glyphs.push(shaping::glyph{0, c, 0, 0, 0});
        if (uint32_t(glyphs.size()) > text_analysis::max_run_glyphs && len > 1) {
            uint32_t half = len / 2;
            if (is_low_surrogate(text[start + half]) && is_high_surrogate(text[start + half - 1])) ++half;
            if (half >= len) half = len - 1;
            shape_item(start, half, font, base, level, script);
            shape_item(start + half, len - half, font, base, level, script);
            return;
        }
        if (uint32_t(glyphs.size()) > text_analysis::max_run_glyphs) glyphs.size(text_analysis::max_run_glyphs);

        a.set_current_run(start);
        a.split_current_run(start);
        uint32_t left = len;
        text_run* r = a.fetch_next_run(left);
        if (!r) return;
        uint32_t first = uint32_t(flow.glyphs.size());
        uint32_t n = uint32_t(glyphs.size());
        r->glyph_start = first;
        r->glyph_count = n;
        r->level_bits = uint16_t((r->level_bits & ~LEVEL_MASK) | level);
        r->shaper_flags = uint16_t(item_rtl ? (r->shaper_flags | SHAPER_RTL) : (r->shaper_flags & ~SHAPER_RTL));
        if (font != base) r->font = font;
        flow.glyphs.reserve(first + n);
        for (const shaping::glyph& g : glyphs) {
            flow.glyphs.push(uint16_t(g.id));
            flow.advances.push(g.advance);
            flow.glyph_offsets.push(gool::geom::point_t<float>(g.dx, g.dy));
        }
        // Each character maps to the first glyph of its cluster; glyphs are
        // in logical order, so clusters ascend.
        uint32_t k = 0, first_of = 0;
        for (uint32_t c = start; c < start + len; ++c) {
            while (k + 1 < n && glyphs[int(k + 1)].cluster <= c) {
                ++k;
                if (glyphs[int(k)].cluster != glyphs[int(k - 1)].cluster) first_of = k;
            }
            flow.cluster_map[int(c)] = uint16_t(first_of);
        }
    }

    text_analysis& a;
    html::view& v;
    bool cut = false; // the user wants out: nothing more is done
    text_flow& flow;
    tool::wchars text;
    bool rtl;
    bool ligatures;
    tool::ustring families;
    tool::wchars language;
    tool::string language8;
    tool::array<uint8_t> levels;
    tool::array<shaping::glyph> glyphs;
    std::unordered_set<unsigned> missing; // characters no installed face has, for these families
    tool::ustring missing_families;
};

} // namespace

bool text_analysis::exec(html::view& v, html::element* el, text_flow& flow,
                         tool::slice<tool::handle<html::node>> nodes) {
    // One analysis serves flow after flow, its run list keeping its block;
    // a flow set up while another is analysed gets one of its own.
    thread_local text_analysis spare;
    thread_local bool busy = false;
    if (busy) {
        text_analysis a;
        a.generate_results(v, el, flow, nodes);
        return true;
    }
    busy = true;
    struct done {
        ~done() { busy = false; }
    } guard;
    spare.generate_results(v, el, flow, nodes);
    return true;
}

void text_analysis::generate_results(html::view& v, html::element* el, text_flow& flow,
                                     tool::slice<tool::handle<html::node>> nodes) {
    tool::handle<html::style> st = el ? el->style.get() : nullptr;
    tool::ustring lang = el ? el->get_lang() : tool::ustring();
    rtl_paragraph = is_rtl_style(st.get()) ? 1 : 0;
    clear_flow(flow);
    linked_runs.size(0);
    current_run = 0;
    // Once the user wants out (a close, a signal), a huge text is not worked
    // on to its end: the flow is given up, empty as one without text, and its
    // element is laid out anew by a later update, for a window that stays.
    bool cut = false;
    auto give_up = [&] {
        clear_flow(flow);
        forget_runs();
        if (el) v.add_to_update(el, html::CHANGE_MODEL);
    };

    // Pieces of one node that follow each other in both texts share a run.
    auto add_run = [&](html::node* n, uint32_t start, uint32_t count, uint32_t offset, html::char_mark_t mark) {
        if (!count) return;
        if (!n->is_element() && !linked_runs.is_empty()) {
            text_run& last = linked_runs.last().run;
            if (last.node.get() == n && last.mark == mark && last.end() == start &&
                last.source_offset + last.length == offset) {
                last.length += count;
                return;
            }
        }
        linked_run lr;
        lr.run.node = n;
        lr.run.start = start;
        lr.run.length = count;
        lr.run.source_offset = offset;
        lr.run.mark = mark;
        lr.run.level_bits = initial_level(n);
        lr.next = uint32_t(linked_runs.size()) + 1;
        linked_runs.push(std::move(lr));
    };
    bool collapse = !st || !st->white_space.is_defined() || st->white_space.raw() < 2;
    if (el)
        flatten_nodes(v, *el, nodes,
                      [&](tool::wchars chars, tool::slice<html::char_mark_t*> marks, html::node* n, uint32_t offset) {
                          if (cut || (cut = html::long_work_cut(&v))) return;
                          if (n->is_element()) {
                              add_run(n, uint32_t(flow.chars.size()), 1, 0, 0);
                              flow.chars.push(0);
                              return;
                          }
                          // A long text in pieces, asking between them; a CR LF
                          // pair stays in one piece, a single line end.
                          for (size_t at = 0; at < chars.length && !cut;) {
                              size_t len = std::min(flatten_piece, chars.length - at);
                              if (at + len < chars.length && chars[at + len - 1] == 0x0D) ++len;
                              tool::wchars part = chars.sub(at, at + len);
                              tool::slice<html::char_mark_t*> part_marks = marks.sub(at, at + len);
                              uint32_t part_offset = offset + uint32_t(at);
                              if (collapse)
                                  visible_chars_collapse_ws(n, part, part_marks, part_offset, flow.chars, add_run,
                                                            lang.chars());
                              else
                                  visible_chars_break_nl(n, part, part_marks, part_offset, flow.chars, add_run,
                                                         lang.chars());
                              at += len;
                              if (at < chars.length) cut = html::long_work_cut(&v, 256);
                          }
                      });
    if (cut) return give_up();
    if (flow.chars.is_empty() && nodes.length == 1 && nodes[0] && nodes[0]->is_text() && nodes[0]->chars().is_empty()) {
        flow.chars.push(0x200B);
        add_run(nodes[0].get(), 0, 1, 0, 0);
    }
    text = flow.chars.items();
    if (text.is_empty()) {
        forget_runs();
        return;
    }
    flow.cluster_map.size(int(text.length));

    if (!pass(*this, v, flow, st.get(), lang.chars()).run_all()) return give_up();

    // The runs in text order, following the links.
    uint32_t i = 0;
    flow.runs.reserve(size_t(linked_runs.size()));
    for (int k = 0; k < linked_runs.size(); ++k) {
        flow.runs.push(run(i));
        i = i < uint32_t(linked_runs.size()) ? linked_runs[int(i)].next : i;
    }
    if (!analyze_line_breakpoints(&v)) return give_up();
    std::swap(flow.breakpoints, breakpoints);
    forget_runs();
}

void text_analysis::forget_runs() {
    // A long flow's block goes; a short one's is kept for the next flow.
    if (linked_runs.capacity() > 16) linked_runs.clear();
    else linked_runs.size(0);
    text = {};
}

bool text_analysis::analyze_line_breakpoints(html::view* v) {
    breakpoints.clear();
    breakpoints.size(int(text.length));
    LINE_BREAKPOINT* bp = breakpoints.head();
    const LINE_BREAKPOINT none = BREAK_PROHIBITED | (BREAK_PROHIBITED << 2);
    for (size_t i = 0; i < text.length; ++i) {
        if (v && (i & 0xFFFF) == 0xFFFF && html::long_work_cut(v, 256)) return false;
        char16_t c = text[i];
        // Tabs are white space too: a preserved tab is a breakable space
        // whose width line breaking computes. A no-break space is white
        // space that glues: "two&nbsp;three" is one word to line breaking.
        bool white = c == u'\t' || is_space_separator(c);
        LINE_BREAKPOINT b = none;
        if (white) b |= BREAKPOINT_WHITE_SPACE;
        if (c == 0xAD) b |= BREAKPOINT_SOFT_HYPHEN;
        if (i > 0) break_pair(bp[i - 1], b, text[i - 1], c);
        bp[i] = b;
    }
    return true;
}

} // namespace osx
