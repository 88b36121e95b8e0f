// A text area's edits laid out in place against a fresh layout of the same
// text. A text area in a headless view with real shaping gets a text and a
// series of edits (characters typed, line breaks, deletions of a character
// or a word before and after the caret, selections typed over, pastes of
// several lines, undo and redo, several edits before one layout); at each
// layout point what the area lays out to (characters and break flags,
// glyphs and advances, lines, glyph runs, content height) is compared with
// a fresh layout of its text. A difference prints both and aborts; an edit
// that never returns is a timeout.
// Input: byte 0 the style (width, white-space, text-align, direction, font
// size), byte 1 (tab-size, focus, letter spacing), then the first text as
// indexes into the fragments below up to a 0xFF byte, then the operations.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include "html/behaviors/families.h"
#include "html/behaviors/textarea.h"
#include "html/dom/document.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/layout/text/text_block.h"
#include "html/view/key_names.h"
#include "render_view.h"
#include "tool/debug.h"
#include "xgl/application.h"
#include "raster_documents.h"

namespace {

constexpr size_t max_input = 4096;

// Letters, blanks, tabs, line ends, right-to-left letters, a combining mark,
// a surrogate pair, CJK, no-break and zero-width characters, a long word,
// Thai (dictionary breaking), a ligature, a line separator.
const char16_t* const fragments[] = {
    u"a", u"b", u" ", u"\t", u"\n", u"x", u"W", u".", u"-", u"\u05e9", u"\u0627", u"\u0301", u"\U0001F600",
    u"\u4e2d", u"\u00a0", u"\u200d", u"\r", u"supercalifragilistic", u"\u0e01\u0e32\u0e23", u"1", u"  ", u"\n\n",
    u"\u05e9\u05dc\u05d5\u05dd ", u"word ", u"\u0644\u0627", u"\ufb01", u"\u2028", u"e\u0301", u"\t\t", u"\u3000",
};
constexpr int n_fragments = sizeof fragments / sizeof fragments[0];

std::u16string fragment(uint8_t b) { return std::u16string(fragments[b % n_fragments]); }

// What the area's text lays out to.
std::string laid_out(html::view& v, html::element& el) {
    el.commit_measure(v);
    const html::text_block::layout_data* f = html::text_block::data_of(el);
    if (!f) return "<no flow>";
    std::ostringstream o;
    o << "height " << el.content_dim().y << " chars " << f->chars.size() << "\n";
    for (int i = 0; i < f->chars.size(); ++i)
        o << int(f->chars[i]) << ":" << int(f->breakpoints[i]) << (i % 32 == 31 ? "\n" : " ");
    o << "\nglyphs";
    for (int g = 0; g < f->glyphs.size(); ++g) o << " " << f->glyphs[g] << ":" << f->used_advance(uint32_t(g));
    for (const html::tflow::line_info& l : f->lines)
        o << "\nline " << l.y << "/" << l.height << "/" << l.baseline << " [" << l.start << "," << l.end << ") runs "
          << l.first_glyph_run << "-" << l.last_glyph_run;
    for (const html::tflow::glyph_run& r : f->glyph_runs)
        o << "\nrun " << r.x << " " << r.glyph_start << "+" << r.glyph_count << " line " << r.line << " level "
          << int(r.level);
    return o.str();
}

std::string ops_log;

void compare(html::view& v, html::element& t, html::behavior::textarea_ctl& ctl) {
    const std::string edited = laid_out(v, t);
    html::text_block::drop_content_layout(v, t);
    t.drop_minmax_dim();
    const std::string fresh = laid_out(v, t);
    if (edited != fresh) {
        std::fprintf(stderr,
                     "textarea_edit_fuzz: the edited layout differs from a fresh one\nops: %s\ntext: [%s]\n"
                     "--- edited:\n%s\n--- fresh:\n%s\n",
                     ops_log.c_str(), tool::string(ctl.chars()).c_str(), edited.c_str(), fresh.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_raster_documents();
    static const bool edits = [] {
        html::behavior::init_edits();
        return true;
    }();
    (void)edits;
    if (size < 2 || size > max_input) return -1;
    static const int widths[] = {40, 97, 300, 1000};
    static const char* const aligns[] = {"left", "right", "center", "justify"};
    static const int fonts[] = {10, 16, 23, 40};
    const uint8_t s0 = data[0], s1 = data[1];
    const std::string css = "#t { behavior: textarea; font: " + std::to_string(fonts[s0 >> 6]) +
                            "px 'DejaVu Sans'; width: " + std::to_string(widths[s0 & 3]) +
                            "px; height: 120px; overflow-y: auto; padding: 0; border: none; white-space: " +
                            ((s0 >> 2) & 1 ? "pre" : "pre-wrap") + "; text-align: " + aligns[(s0 >> 3) & 3] +
                            "; direction: " + ((s0 >> 5) & 1 ? "rtl" : "ltr") + "; tab-size: " +
                            std::to_string(1 + (s1 & 7)) + ((s1 >> 4) == 15 ? "; letter-spacing: 1px" : "") + " }";
    const bool focused = (s1 >> 3) & 1;
    size_t at = 2;
    std::u16string first;
    while (at < size && data[at] != 0xFF && first.size() < 2000) first += fragment(data[at++]);
    ++at;

    ops_log.clear();
    // One view for the whole run, each input loading its page anew.
    static tool::handle<render::render_view> view = [] {
        tool::handle<render::render_view> made = new render::render_view(html::sizei(400, 200));
        made->on_size(made->size);
        return made;
    }();
    render::render_view& v = *view;
    const std::string page = "<html><body style='margin:0'><style>" + css +
                             "</style><div id=t spellcheck=false maxlength=0></div><p>plain words here</p></body></html>";
    v.load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()),
                tool::string("file:///fuzz/page.htm"));
    v.commit_update(false);
    html::element* t = v.doc() ? v.doc()->find_by_id(tool::wchars(u"t"), true, false) : nullptr;
    auto* ctl = t ? dynamic_cast<html::behavior::textarea_ctl*>(t->behavior.get()) : nullptr;
    if (!ctl) {
        std::fprintf(stderr, "textarea_edit_fuzz: no text area\n");
        std::abort();
    }
    ctl->set_text(v, *t, tool::wchars(first.data(), first.size()));
    v.commit_update(false);
    if (focused) v.set_focus(t, 1, false);
    compare(v, *t, *ctl);

    auto len = [&] { return int(ctl->chars().length); };
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    auto run = [&](const char16_t* name) { html::exec_command(v, t, t, tool::wchars(name), tool::value()); };
    for (int steps = 0; at < size && steps < 64; ++steps) {
        const uint8_t op = next();
        switch (op % 12) {
        case 0: { // a character typed
            const std::u16string p = fragment(next());
            ops_log += "type;";
            if (focused && p.size() == 1 && p[0] >= 0x20)
                v.on_key(2, p[0], 0, 0);
            else
                ctl->paste(v, tool::wchars(p.data(), p.size()));
            break;
        }
        case 1:
            ops_log += "enter;";
            if (focused) v.on_key(0, html::KEY_ENTER, 0, 0);
            else ctl->paste(v, tool::wchars(u"\n"));
            break;
        case 2: ops_log += "delete-prev;"; run(u"edit:delete-prev"); break;
        case 3: ops_log += "delete-next;"; run(u"edit:delete-next"); break;
        case 4: case 5: { // a selection, or a caret
            const int n = len();
            const int a = n ? int(next()) * (n + 1) / 256 : 0;
            const int b = (op & 0x80) ? n ? int(next()) * (n + 1) / 256 : 0 : a;
            ops_log += "select " + std::to_string(a) + "," + std::to_string(b) + ";";
            ctl->select(v, a, b);
            break;
        }
        case 6: { // several fragments pasted
            std::u16string p;
            for (int k = next() % 8; k >= 0; --k) p += fragment(next());
            ops_log += "paste " + std::to_string(p.size()) + ";";
            ctl->paste(v, tool::wchars(p.data(), p.size()));
            break;
        }
        case 7: ops_log += "undo;"; ctl->undo(v); break;
        case 8: ops_log += "redo;"; ctl->redo(v); break;
        case 9: case 10: ops_log += "layout;"; compare(v, *t, *ctl); break;
        case 11:
            ops_log += (op & 0x80) ? "delete-word-next;" : "delete-word-prev;";
            run((op & 0x80) ? u"edit:delete-word-next" : u"edit:delete-word-prev");
            break;
        }
    }
    compare(v, *t, *ctl);
    v.set_focus(nullptr, 0, false);
    return 0;
}
