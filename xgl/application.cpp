/*
 * Serves as the application object of the raster back end: it makes fonts, finds faces for them
 * and creates paths and graphics. Fonts are pooled by their properties and get a scaled face the
 * first time they are asked for. Faces come from fonts registered in memory first, then from the
 * system matcher, then from its default. The graphics factories mostly check the kind of target
 * and pass the work to the matching class.
 */
#include "xgl/application.h"
#include "gool/bitmap.h"
#include "osx/platform_application.h"
#include "platform/fonts/face.h"
#include "platform/fonts/matcher.h"
#include "tool/utf8.h"
#include "xgl/bitmap_graphics.h"
#include "xgl/path.h"

namespace xgl {

application* application::instance = nullptr;

// The kind of application is settled under the lock by the first call; a later change of
// requested_gfx_layer has no effect while that instance lives.
application* app_factory() {
    tool::critical_section cs(gool::application::guard);
    if (!application::instance)
        application::instance = gool::application::requested_gfx_layer < 4 ? new osx::platform_application()
                                                                           : new application();
    return application::instance;
}

application::application() = default;

application::~application() {
    pool.clear();
    // Cleared only when it points to this object, so that destroying another application leaves
    // the shared one in place and the factory can build anew after this one.
    if (instance == this) instance = nullptr;
}

// ---- fonts

tool::handle<gool::font> application::create_font(const tool::ustring& family, float size, unsigned weight,
                                                  bool italic, gool::FONT_RENDERING rendering) {
    // The raw pointer comes from a temporary handle, which lives until the returned handle has
    // taken its own count.
    return do_create_font(family, size, weight, italic, rendering, nullptr).get();
}

// Looks the font up by family, size, weight, slant and rendering, so equal requests share one
// object. The typeface is not part of the key: it matters only while the pooled font has no scaled
// face yet.
tool::handle<font> application::do_create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                               gool::FONT_RENDERING rendering, fonts::face* typeface) {
    font key(family, size, weight, italic, rendering);
    tool::handle<font> f = pool[pool.intern(key)];
    if (!f->sk_font) do_init_font(f, typeface);
    return f;
}

bool application::init_font(gool::font* f) {
    // A font of another class becomes null in the cast, and do_init_font ignores null.
    do_init_font(dynamic_cast<font*>(f), nullptr);
    return true;
}

// Gives a font its scaled face and metrics, and does nothing for one that already has them. A
// typeface passed in wins over any lookup by name.
void application::do_init_font(font* f, fonts::face* typeface) {
    if (!f || f->sk_font) return;
    bool italic = f->italic != 0;
    tool::handle<fonts::face> face = typeface;
    if (!face) {
        const memory_font_family* family = memory_family(f->family.chars());
        const memory_font_variant* v = family ? best_face(*family, int(f->weight), italic) : nullptr;
        if (v) face = static_cast<fonts::face*>(v->face.get()); // no lookup by name once a memory face is picked
        else face = fonts::match_family(tool::utf8(f->family.chars()).chars(), int(f->weight), italic);
        if (!face) face = fonts::match_default(int(f->weight), italic);
    }
    f->sk_font = fonts::scaled_face::make(face, f->size);
    // On failure sk_font stays null and the metrics are left alone, so the next request for the
    // same font tries again.
    if (!f->sk_font) return;
    f->ascent = f->sk_font->ascent();
    f->descent = f->sk_font->descent();
    f->x_height = f->sk_font->x_height();
    f->ref_height = float(f->ascent + f->descent);
}

// Wraps a face the caller already has: its own family, weight and slant form the pool key, and
// passing the face itself avoids a search by name.
tool::handle<gool::font> application::register_font(fonts::scaled_face* platform_font) {
    if (!platform_font) return {};
    fonts::face* face = platform_font->typeface();
    return do_create_font(face->family(), platform_font->size(), unsigned(face->weight()), face->italic(),
                          gool::FONT_RENDERING_SNAP_PIXEL, face)
        .get();
}

tool::handle<fonts::scaled_face> application::ctfont(gool::font* f) {
    auto* xf = dynamic_cast<font*>(f);
    return xf ? xf->sk_font : tool::handle<fonts::scaled_face>();
}

bool application::construct_font_collection_for(memory_font_variant& variant) {
    // Stored as a fonts::face, which the static_cast in do_init_font depends on.
    variant.face = fonts::face::from_bytes(variant.bytes.items()).get();
    return true;
}

void application::get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) {
    // The platform is asked once and the answer kept; while the family is still empty, each call
    // asks again.
    if (system_family.is_empty())
        osx::application::get_system_font(system_family, system_size, system_weight, system_italic);
    family = system_family, size = system_size, weight = system_weight, italic = system_italic;
}

bool application::each_font_family(const std::function<bool(tool::wchars)>& accept,
                                   const std::function<void(int done, int total)>& progress) {
    // A caller that wants progress reports gets false at once, with no family listed.
    if (progress) return false;
    return fonts::each_family([&](tool::chars name) {
        tool::ustring u(tool::bytes(reinterpret_cast<const unsigned char*>(name.start), name.length));
        return accept(u.chars());
    });
}

// Finds a font that can show a code point. The system's match by character and language is tried
// first, and the family list is walked only when that finds nothing.
bool application::get_used_font(tool::handle<gool::font>& out, tool::wchars families, const gool::font* base,
                                tool::wchars language, gool::WRITING_SCRIPT script, unsigned code_point) {
    if (!base) return false;
    // Control characters are looked up as a space: a tab, 9, becomes 32.
    unsigned c = code_point <= 32 ? 32 : code_point;
    int weight = int(base->weight > 1000 ? 1000 : base->weight);
    bool italic = base->italic != 0;
    auto made_of = [&](fonts::face* face) {
        out = do_create_font(face ? face->family() : tool::ustring(), base->size, base->weight, italic, base->rendering, face).get();
    };
    if (tool::handle<fonts::face> face = fonts::match_character(weight, italic, tool::utf8(language).chars(), c)) {
        made_of(face);
        return true;
    }
    auto accept = [&](tool::wchars name) {
        tool::handle<fonts::face> face = name.length ? fonts::match_family(tool::utf8(name).chars(), weight, italic)
                                                     : fonts::match_default(weight, italic);
        if (!face && name.length) return false;
        // This sets out before the glyph test, so a refused candidate stays there until the next
        // one replaces it.
        made_of(face);
        // Spaces and control characters accept the first face found, with no glyph needed.
        return c <= 32 || out->has_glyph_for(c);
    };
    return get_supported_font_family(families, accept, language, script, c, serif_undefined);
}

bool font_exists(tool::wchars family) { return fonts::family_exists(tool::utf8(family).chars()); }

// ---- factories

tool::handle<gool::path> application::create_path() { return new path(); }

tool::handle<gool::graphics> application::create_command_list_graphics(html::iwindow* window, gool::image* list,
                                                                       gool::argb) {
    // Any other kind of image is turned into null here, so create never receives a wrongly cast
    // list.
    auto* l = list && list->is_of_type(gool::command_list::marker()) ? dynamic_cast<command_list*>(list) : nullptr;
    return command_list_graphics::create(window, l).get();
}

tool::handle<gool::graphics> application::create_bitmap_graphics(html::iwindow* window, gool::bitmap* target,
                                                                 gool::argb initial) {
    return bitmap_graphics::create(window, target, initial).get();
}

tool::handle<gool::graphics> application::create_image_buffer_graphics(html::iwindow* window, gool::image* img,
                                                                       gool::argb initial) {
    // Only recorded images can be drawn on this way; null or any other image gives an empty
    // handle.
    if (!img || !img->is_recorded()) return {};
    return create_command_list_graphics(window, img, initial);
}

// An image buffer is a command list of the given size, the type that create_command_list_graphics
// looks for.
tool::handle<gool::image> application::create_image_buffer(gool::sizei size) { return new command_list(size); }

tool::handle<gool::graphics> application::create_bitmap_bits_graphics(gool::bitmap* target, gool::argb initial,
                                                                      bool) {
    return bitmap_bits_graphics::create(target, initial).get();
}

} // namespace xgl
