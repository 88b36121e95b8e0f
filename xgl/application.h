#pragma once
// xgl::application: the application object of the raster back end. Over the
// platform application it makes the back end's objects: fonts (interned in a
// pool, so equal requests share one object), paths, and the bitmap and
// command-list surfaces. Font families resolve CSS family lists to installed
// families: generic names map to concrete lists, and every script has a
// fallback list ending in "!".
//
// Split by topic: application.cpp (creation, fonts, surfaces),
// font_families.cpp (family lists and fallback).
#include <functional>
#include "osx/application.h"
#include "tool/pool.h"
#include "xgl/font.h"

namespace fonts {
class face;
class scaled_face;
}

namespace xgl {

class application : public osx::application {
public:
    // The serif argument of the callback form: undefined (neither serif nor sans-serif).
    static constexpr unsigned serif_undefined = 255;

    application();
    ~application() override;

    // The one instance, or null.
    static application* instance;

    bool backend_available() override { return true; }
    bool mirrored_bitmaps() const override { return false; }
    tool::handle<gool::font> create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                         gool::FONT_RENDERING rendering) override;
    void clear_font_cache() override {}
    // The first family of the list that is installed; the last-resort
    // family when none is, for an empty list and at "!".
    tool::ustring get_supported_font_family(tool::wchars families) override;
    // A font like `base` that has the character: first any installed face
    // chosen by coverage and language, else the families, the script's
    // fallback list and every installed family in turn. False when none has
    // it; `out` then holds the last font tried.
    bool get_used_font(tool::handle<gool::font>& out, tool::wchars families, const gool::font* base,
                       tool::wchars language, gool::WRITING_SCRIPT script, unsigned code_point) override;
    void get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) override;
    using gool::application::get_system_font;
    // Offers every installed family in turn; with a progress callback it
    // enumerates nothing and answers false.
    bool each_font_family(const std::function<bool(tool::wchars)>& accept,
                          const std::function<void(int done, int total)>& progress) override;
    tool::handle<gool::path> create_path() override;
    // The raster back end runs filter graphs on the CPU.
    bool supports_filters() const override { return true; }
    tool::handle<gool::graphics> create_command_list_graphics(html::iwindow* window, gool::image* list,
                                                              gool::argb initial) override;
    tool::handle<gool::graphics> create_bitmap_graphics(html::iwindow* window, gool::bitmap* target,
                                                        gool::argb initial) override;
    // A command-list surface for a recorded image; null for any other image.
    tool::handle<gool::graphics> create_image_buffer_graphics(html::iwindow* window, gool::image* img,
                                                              gool::argb initial) override;
    // A new command list of that size, without a recording.
    tool::handle<gool::image> create_image_buffer(gool::sizei size) override;
    tool::handle<gool::graphics> create_bitmap_bits_graphics(gool::bitmap* target, gool::argb initial,
                                                             bool flag) override;
    int host_graphics_caps() const override { return 1; }
    bool is_skia_backend() const override { return true; }
    bool init_font(gool::font* f) override;
    // Opens the variant's bytes as a face; bytes that are no font leave the
    // variant without one. Answers true either way.
    bool construct_font_collection_for(memory_font_variant& variant) override;
    // The pooled font of that request, initialised with `typeface` (null:
    // looked up by family) when new.
    virtual tool::handle<font> do_create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                              gool::FONT_RENDERING rendering, fonts::face* typeface);

    // The pooled font of a face already at a size, met outside a font
    // request: keyed by the face's own family, weight and italic flag, and
    // drawn with that face when new. Null for null.
    virtual tool::handle<gool::font> register_font(fonts::scaled_face* platform_font);
    // The font's face at its size; null before the font is initialised or
    // for a font of another back end.
    static tool::handle<fonts::scaled_face> ctfont(gool::font* f);

    // The family of the last resort and of the system font: fontconfig's
    // "sans-serif" match.
    static tool::wchars system_fontname();
    // The script's fallback family list; every list ends with "!".
    static tool::wchars fallback_list(tool::wchars language, gool::WRITING_SCRIPT script, bool serif);
    // Offers candidate family names to `accept` until it answers true; see
    // font_families.cpp for the order.
    bool get_supported_font_family(tool::wchars families, const std::function<bool(tool::wchars)>& accept,
                                   tool::wchars language, gool::WRITING_SCRIPT script, unsigned character,
                                   unsigned serif);

    // Fonts in the pool (tests).
    int pooled_fonts() const { return pool.size(); }

private:
    void do_init_font(font* f, fonts::face* typeface);
    bool has_memory_face(tool::wchars family) const;

    tool::handle_pool<font> pool{32};
    tool::ustring system_family;
    int system_size = 0;
    unsigned system_weight = 400;
    bool system_italic = false;
};

// The application, made on first call: the platform application
// (osx::platform_application) when the requested graphics layer is below 4,
// else this back end's.
application* app_factory();
// Whether an installed family has that name (case ignored).
bool font_exists(tool::wchars family);

} // namespace xgl
