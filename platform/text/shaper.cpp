#include "platform/text/shaper.h"
#include <hb.h>
#include <unicode/ubidi.h>
#include <climits>
#include <cstring>
#include "platform/fonts/face.h"

namespace shaping {

namespace {

constexpr float unit = 64.f; // the HarfBuzz fonts' units per pixel

// One buffer per thread, reused for every item.
struct buffer_holder {
    hb_buffer_t* b = hb_buffer_create();
    ~buffer_holder() { hb_buffer_destroy(b); }
};

} // namespace

namespace {

// Units that may make a left-to-right paragraph other than all level 0:
// right-to-left scripts (surrogates stand for the supplementary ones) and
// the explicit direction controls.
bool may_change_levels(char16_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0xD800 && c <= 0xDFFF) || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool is_paragraph_separator(char16_t c) {
    return c == '\n' || c == '\r' || c == 0x2029 || c == 0x0085 || (c >= 0x1C && c <= 0x1E);
}

} // namespace

bool paragraph_levels(tool::wchars text, bool rtl, uint8_t* levels) {
    uint8_t base = rtl ? 1 : 0;
    if (!text.length) return true;
    std::memset(levels, base, text.length);
    if (text.length > size_t(INT32_MAX)) return false;
    // Left-to-right text without right-to-left characters or controls is
    // all at level 0: most text, and the common case of a long plain text
    // re-laid out on every key.
    if (!rtl) {
        size_t i = 0;
        while (i < text.length && !may_change_levels(text[i])) ++i;
        if (i == text.length) return true;
    }
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    if (!bidi) return false;
    // One paragraph at a time: ICU's cost over a text of many paragraphs
    // grows faster than its length.
    bool ok = true;
    for (size_t start = 0; start < text.length && ok;) {
        size_t end = start;
        while (end < text.length && !is_paragraph_separator(text[end])) ++end;
        if (end < text.length) ++end; // the separator belongs to its paragraph
        if (end < text.length && text[end - 1] == '\r' && text[end] == '\n') ++end;
        err = U_ZERO_ERROR;
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.start + start), int32_t(end - start), base, nullptr,
                      &err);
        const UBiDiLevel* lv = U_SUCCESS(err) ? ubidi_getLevels(bidi, &err) : nullptr;
        ok = lv && U_SUCCESS(err);
        if (ok) std::memcpy(levels + start, lv, end - start);
        start = end;
    }
    ubidi_close(bidi);
    return ok;
}

uint32_t script_of(unsigned code_point) {
    static hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    hb_script_t s = hb_unicode_script(funcs, code_point);
    if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) return 0;
    return uint32_t(s);
}

void shape(fonts::scaled_face* face, tool::wchars text, const item& it, tool::array<glyph>& out) {
    if (!face || !it.length || it.start >= text.length || text.length > size_t(INT32_MAX)) return;
    static thread_local buffer_holder holder;
    hb_buffer_t* buf = holder.b;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.start), int(text.length), it.start,
                        int(it.length));
    hb_buffer_set_direction(buf, it.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (it.script) hb_buffer_set_script(buf, hb_script_t(it.script));
    if (it.language.length) hb_buffer_set_language(buf, hb_language_from_string(it.language.start, int(it.language.length)));
    hb_buffer_guess_segment_properties(buf);
    hb_feature_t off[2] = {{HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
                           {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    hb_shape(face->hb(), buf, it.ligatures ? nullptr : off, it.ligatures ? 0 : 2);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    out.reserve(size_t(out.size()) + n);
    // Control characters have no glyph of their own: the font's .notdef box
    // would show where a line feed or tab stands. They draw as a space; a tab
    // keeps its advance (tab stops widen it later), the others take none.
    hb_codepoint_t space = 0;
    bool space_known = false;
    for (unsigned k = 0; k < n; ++k) {
        unsigned i = it.rtl ? n - 1 - k : k; // right-to-left items come back in visual order
        glyph g;
        g.id = info[i].codepoint;
        g.cluster = info[i].cluster;
        g.advance = float(pos[i].x_advance) / unit;
        g.dx = float(pos[i].x_offset) / unit;
        g.dy = -float(pos[i].y_offset) / unit;
        if (g.cluster < text.length) {
            char16_t c = text[g.cluster];
            if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
                if (!space_known) {
                    hb_font_get_nominal_glyph(face->hb(), ' ', &space);
                    space_known = true;
                }
                g.id = space;
                if (c != '\t') g.advance = 0;
                g.dx = g.dy = 0;
            }
        }
        out.push(g);
    }
}

} // namespace shaping
