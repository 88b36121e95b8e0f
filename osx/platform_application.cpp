/*
 * Hands out pooled fonts keyed by family, size, weight and slant, and fills in their face and
 * metrics on demand. A null sk_font marks a font as unmatched: creation and initialisation test it
 * and run the matching step, and clearing the cache just nulls it, so the pooled records stay in
 * place. A font made from a ready face remembers that face and returns to it when matched again,
 * without a family lookup.
 */
#include "osx/platform_application.h"
#include <cmath>
#include "osx/graphics.h"
#include "platform/fonts/face.h"
#include "platform/fonts/matcher.h"
#include "tool/utf8.h"

namespace osx {

platform_application::~platform_application() { fonts.clear(); }

tool::handle<xgl::font> platform_application::do_create_font(const tool::ustring& family, float size,
                                                             unsigned weight, bool italic, gool::FONT_RENDERING,
                                                             fonts::face* typeface) {
    font key(family, size, weight, italic);
    tool::handle<font> f = fonts[fonts.intern(key)];
    if (!f->sk_font) match(f, typeface);
    return f.get();
}

bool platform_application::init_font(gool::font* f) {
    // Null or a font of another class fails the cast, is left alone and still answers true.
    if (font* pf = dynamic_cast<font*>(f); pf && !pf->sk_font) match(pf, nullptr);
    return true;
}

void platform_application::clear_font_cache() {
    for (int i = 0; i < fonts.size(); ++i) fonts[i]->sk_font = nullptr;
}

tool::handle<gool::font> platform_application::register_font(fonts::scaled_face* platform_font) {
    if (!platform_font) return {};
    fonts::face* face = platform_font->typeface();
    tool::ustring name = face->postscript_name();
    // A face without a PostScript name is keyed by its family name instead.
    font key(name.is_empty() ? face->family() : name, platform_font->size(), 400, false);
    tool::handle<font> f = fonts[fonts.intern(key)];
    if (!f->sk_font) {
        // Kept so that match() can scale this same face again after the cache is cleared.
        f->registered_face = face;
        adopt_registered(f, platform_font);
    }
    return f.get();
}

void platform_application::adopt_registered(font* f, tool::handle<fonts::scaled_face> platform_font) {
    f->sk_font = std::move(platform_font);
    // With sk_font still null the metrics are zeroed, and the next request tries again.
    if (!f->sk_font) {
        f->ascent = f->descent = f->x_height = 0;
        f->ref_height = 0;
        return;
    }
    f->ascent = int(std::ceil(f->sk_font->ascender()));
    f->descent = int(std::ceil(f->sk_font->descender()));
    f->x_height = f->sk_font->x_height();
    f->ref_height = float(f->ascent + f->descent);
}

void platform_application::match(font* f, fonts::face* typeface) {
    // An explicit typeface wins over the registered face.
    if (f->registered_face && !typeface) {
        adopt_registered(f, fonts::scaled_face::make(f->registered_face, f->size));
        return;
    }
    bool italic = f->italic != 0;
    int weight = int(f->weight > 1000 ? 1000 : f->weight);
    tool::handle<fonts::face> face = typeface;
    if (!face) {
        tool::ustring family = get_supported_font_family(f->family.chars());
        const memory_font_family* memory = memory_family(family.chars());
        if (const memory_font_variant* v = memory ? best_face(*memory, weight, italic) : nullptr)
            face = static_cast<fonts::face*>(v->face.get());
        else face = fonts::match_family(tool::utf8(family.chars()).chars(), weight, italic);
        if (!face) face = fonts::match_default(weight, italic);
    }
    // A local copy: f->size stays 0, so the record still agrees with its pool key.
    float size = f->size;
    if (size == 0) {
        tool::ustring name;
        int system_size = 0;
        unsigned w;
        bool i;
        get_system_font(name, system_size, w, i);
        size = float(system_size);
    }
    f->sk_font = fonts::scaled_face::make(face, size);
    if (!f->sk_font) {
        f->ascent = f->descent = f->x_height = 0;
        f->ref_height = 0;
        return;
    }
    // Rounds the magnitude to the nearest integer, whatever the sign: 11.4 gives 11, 11.5 gives
    // 12. Registered fonts round up instead, so one face can get different heights by the two
    // routes.
    f->ascent = int(std::floor(std::fabs(f->sk_font->box_top()) + 0.5f));
    f->descent = int(std::floor(std::fabs(f->sk_font->box_bottom()) + 0.5f));
    f->x_height = f->sk_font->x_height();
    f->ref_height = float(f->ascent + f->descent);
}

tool::handle<gool::path> platform_application::create_path() { return new path(); }

tool::handle<gool::graphics> platform_application::create_bitmap_graphics(html::iwindow*, gool::bitmap* target,
                                                                          gool::argb initial) {
    return bitmap_graphics::create(target, initial).get();
}

} // namespace osx
