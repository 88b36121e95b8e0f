#include "html/layout/text/flatten.h"
#include "html/dom/generated_content.h"
#include "html/layout/layout_setup.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "tool/unicode.h"
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <utility>

namespace html {

bool is_space_char(char16_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85) return true;
    if (c < 0xA0) return false;
    return tool::ucisprop(c, (1u << tool::UC_ZS) | (1u << tool::UC_ZL) | (1u << tool::UC_ZP), 0);
}

bool is_collapsible_space(char16_t c) { return c <= 0xFF && c != 0xA0 && is_space_char(c); }

bool is_non_collapsible_space(char16_t c) { return (c == 0xA0 || c >= 0x100) && is_space_char(c); }

bool is_inline_span_element(const element& el) {
    const style* s = el.style.get();
    if (!s || !s->display.is_defined() || s->display.raw() != 1) return false;
    // A br is atomic but breaks the line as an inline span does.
    if (el.is_atomic_box()) return el.is_br();
    // A floated or positioned inline is a box of its own that leaves the
    // text: its children do not flow with the line.
    bool floated = s->float_.type() == tool::value::T_ENUM && s->float_.units() != 0;
    return !floated && !el.is_out_of_flow(nullptr);
}

} // namespace html

namespace html::tflow {

namespace {

enum { WS_COLLAPSE, WS_PRESERVE };
enum { TT_NONE = 0, TT_CAPITALIZE = 1, TT_UPPERCASE = 2, TT_LOWERCASE = 3 };

bool collapses(const style* s) { return !s || !s->white_space.is_defined() || s->white_space.raw() < 2; }

bool is_rendered(const element& el) {
    const style* s = el.style.get();
    if (!s || !s->is_displayed()) return false;
    // A popup shows in a window of its own, not in the text it stands in.
    if ((el.state & element::STATE_POPUP) || el.is_detached()) return false;
    return !(s->visibility.is_defined() &&
             (s->visibility.raw() == style::VISIBILITY_NONE || s->visibility.raw() == style::VISIBILITY_COLLAPSE));
}

char_mark_t mark_value(tool::slice<char_mark_t*> marks, size_t i) {
    return i < marks.length && marks[i] ? *marks[i] : 0;
}

bool is_separator_class(int c) { return c == 0 || (c >= 3 && c <= 6); }

// The full case mapping of one code point (ICU's, without locale): "ß"
// upper-cased is "SS". Answers the number of code units written (up to 4).
int full_case(unsigned cp, int transform, char16_t out[4]) {
    if (cp < 0x80) { // ASCII maps one to one
        out[0] = char16_t(transform == TT_LOWERCASE ? tool::uctolower(cp) : tool::uctoupper(cp));
        return 1;
    }
    UChar src[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(src, n, cp);
    UErrorCode err = U_ZERO_ERROR;
    int32_t m = transform == TT_LOWERCASE   ? u_strToLower(reinterpret_cast<UChar*>(out), 4, src, n, "", &err)
                : transform == TT_UPPERCASE ? u_strToUpper(reinterpret_cast<UChar*>(out), 4, src, n, "", &err)
                                            : u_strToTitle(reinterpret_cast<UChar*>(out), 4, src, n, nullptr, "", &err);
    if (U_FAILURE(err) || m <= 0 || m > 4) {
        for (int i = 0; i < n; ++i) out[i] = src[i];
        return n;
    }
    return m;
}

// Sends a text node's characters through the case mapping to the sink.
// Where a code point maps to another number of code units ("ß" to
// "SS"), it goes as a piece of its own at its offset in the node, so the
// pieces keep to the node's offsets (a caret or a hit never lands past the
// node's end).
void transform_text(tool::wchars s, int transform, node* n, const flatten_sink& sink) {
    tool::array<char16_t> out;
    out.reserve(s.length);
    uint32_t piece = 0; // where the piece in `out` starts in the node's text
    bool word_start = true;
    for (uint32_t i = 0; i < s.length;) {
        unsigned cp = s[i];
        uint32_t units = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.length && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800u) << 10) + (s[i + 1] - 0xDC00u);
            units = 2;
        }
        int mode = transform;
        if (transform == TT_CAPITALIZE) {
            bool first = false;
            if (is_separator_class(char_class(s[i]))) word_start = true;
            else first = std::exchange(word_start, false);
            mode = first ? TT_CAPITALIZE : TT_NONE;
        }
        char16_t mapped[4];
        int m = mode == TT_NONE ? 0 : full_case(cp, mode, mapped);
        if (m == 0) {
            for (uint32_t k = 0; k < units; ++k) out.push(s[i + k]);
        } else if (uint32_t(m) == units) {
            out.push(tool::wchars(mapped, size_t(m)));
        } else {
            if (out.size()) sink(out.items(), {}, n, piece);
            sink(tool::wchars(mapped, size_t(m)), {}, n, i);
            out.size(0);
            piece = i + units;
        }
        i += units;
    }
    if (out.size()) sink(out.items(), {}, n, piece);
}

char16_t visible_backslash(tool::wchars lang) {
    if (lang.length >= 2 && lang[0] == 'j' && lang[1] == 'a') return 0xA5;
    if (lang.length >= 2 && lang[0] == 'k' && lang[1] == 'o') return 0x20A9;
    return '\\';
}

// at_flow_end: the list's last node ends the whole flow (its trailing
// collapsible spaces go).
void flatten_list(view& v, const element& owner, tool::slice<tool::handle<node>> nodes, const flatten_sink& sink,
                  bool at_flow_end) {
    const style* s = owner.style.get();
    bool collapse = collapses(s);
    int transform = s && s->text_transform.is_defined() ? s->text_transform.raw() : TT_NONE;
    bool trim_leading = false;
    for (size_t i = 0; i < nodes.length; ++i) {
        node* n = nodes[i].get();
        if (!n) continue;
        bool last = at_flow_end && i + 1 == nodes.length;
        if (n->is_text()) {
            auto* t = static_cast<text*>(n);
            if (collapse && is_space_to_skip(*t)) continue;
            tool::wchars chars = t->characters.items();
            if (transform == TT_NONE) {
                tool::slice<char_mark_t*> marks = t->marks.items();
                if (collapse && trim_leading) {
                    size_t k = 0;
                    while (k < chars.length && is_collapsible_space(chars[k])) ++k;
                    chars.prune(k);
                    marks.prune(k);
                    trim_leading = false;
                } else if (collapse && last) {
                    while (chars.length && is_collapsible_space(chars[chars.length - 1])) --chars.length;
                    if (marks.length > chars.length) marks.length = chars.length;
                }
                if (chars.length) sink(chars, marks, n, uint32_t(chars.start - t->characters.items().start));
            } else if (chars.length) {
                transform_text(chars, transform, n, sink);
            }
            continue;
        }
        if (!n->is_element()) continue;
        auto* el = static_cast<element*>(n);
        if (!is_rendered(*el)) continue;
        if (!is_inline_span_element(*el)) {
            // note: text_flow::setup links the inline block to the flow's element.
            static const char16_t placeholder = 0;
            sink(tool::wchars(&placeholder, 1), {}, el, 0);
            continue;
        }
        element* parent = el->parent_element();
        if (el->is_br() || (el->pseudo_element_tag() && parent && parent->is_br())) trim_leading = true;
        // Generated ::before and ::after stand around the span's children,
        // and content text (a pseudo-element's own) stands for them.
        if (el->generated && (el->generated->before || el->generated->after || el->generated->content_text)) {
            node_list with_generated;
            get_nodes(v, *el, with_generated);
            flatten_list(v, *el, with_generated.items(), sink, last);
        } else
            flatten_list(v, *el, el->children.items(), sink, last);
    }
}

} // namespace

int char_class(char16_t c) {
    if (c < 0x20) return c == 0x0D ? 5 : c == 0x0A ? 6 : 0;
    if (c < 0x80) {
        if (c == 0x20) return 0;
        if (c >= '0' && c <= '9') return 2;
        switch (c) {
        case 0x22: case 0x28: case 0x29: case 0x5B: case 0x5D: case 0x7B: case 0x7D: return 3;
        case 0x21: case 0x5C: case 0x5E: case 0x7C: return 4;
        default: break;
        }
        if ((c >= 0x23 && c <= 0x27) || (c >= 0x2A && c <= 0x2F) || (c >= 0x3A && c <= 0x3F)) return 4;
        return 1;
    }
    if (c == 0xAD) return 7;
    if (c == 0xA0) return 11;
    if (c >= 0x590 && c <= 0x7FF) return 9;
    if (c >= 0x1100 && c <= 0x11FF) return 14;
    switch (c) {
    case 0x2004: case 0x2005: case 0x2006: case 0x2007: case 0x2009: case 0x200B: return 10;
    case 0x200E: return 12;
    case 0x200F: return 13;
    default: break;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return 15;
    if (c >= 0xAC00 && c <= 0xD7AF) return 14;
    if (c >= 0xFF10 && c <= 0xFF19) return 2;
    if (c >= 0xFF21 && c <= 0xFF3A) return 1;
    if (c >= 0x3000) return 8;
    return 1;
}

bool is_space_to_skip(const node& t) {
    for (char16_t c : t.chars())
        if (c == 0xA0 || !is_space_char(c)) return false;
    node* prev = t.prev_node();
    return !prev || prev->is_br();
}

void flatten_nodes(view& v, element& el, tool::slice<tool::handle<node>> nodes, const flatten_sink& sink) {
    flatten_list(v, el, nodes, sink, true);
}

namespace {

// Both filters: the input is consumed in pieces that end at a change of mark
// (and, preserving, at a line end); each produced piece is emitted.
void visible_chars(node* n, tool::wchars chars, tool::slice<char_mark_t*> marks, uint32_t offset,
                   tool::array<char16_t>& out, const piece_emitter& emit, tool::wchars lang, bool preserve) {
    char16_t backslash = visible_backslash(lang);
    size_t i = 0;
    while (i < chars.length) {
        char_mark_t m = mark_value(marks, i);
        size_t from = i;
        uint32_t start = uint32_t(out.size());
        if (preserve) {
            while (i < chars.length && mark_value(marks, i) == m) {
                char16_t c = chars[i++];
                if (c == 0x0D) {
                    if (i < chars.length && chars[i] == 0x0A) ++i;
                    out.push(u'\n');
                    break;
                }
                out.push(c == '\\' ? backslash : c);
                if (c == 0x0A) break;
            }
        } else if (is_collapsible_space(chars[i])) {
            while (i < chars.length && is_collapsible_space(chars[i]) && mark_value(marks, i) == m) ++i;
            // Nothing while the output is empty, and nothing after a space
            // already there: spaces collapse across node ends too, so
            // "x <span>y </span> z" keeps one space between y and z.
            if (start && out[int(start - 1)] != u' ') out.push(u' ');
        } else if (is_non_collapsible_space(chars[i])) {
            while (i < chars.length && is_non_collapsible_space(chars[i]) && mark_value(marks, i) == m)
                out.push(chars[i++]);
        } else {
            do {
                out.push(chars[i] == '\\' ? backslash : chars[i]);
                ++i;
            } while (i < chars.length && !is_space_char(chars[i]) && mark_value(marks, i) == m);
        }
        if (uint32_t(out.size()) > start) emit(n, start, uint32_t(out.size()) - start, offset + uint32_t(from), m);
    }
}

} // namespace

void visible_chars_collapse_ws(node* n, tool::wchars chars, tool::slice<char_mark_t*> marks, uint32_t offset,
                               tool::array<char16_t>& out, const piece_emitter& emit, tool::wchars lang) {
    visible_chars(n, chars, marks, offset, out, emit, lang, false);
}

void visible_chars_break_nl(node* n, tool::wchars chars, tool::slice<char_mark_t*> marks, uint32_t offset,
                            tool::array<char16_t>& out, const piece_emitter& emit, tool::wchars lang) {
    visible_chars(n, chars, marks, offset, out, emit, lang, true);
}

} // namespace html::tflow
