#pragma once
// osx::platform_application: the application of the platform drawing back
// end, made for graphics layers below 4 (engine option 9). It shares the
// raster back end's faces, matcher, family tables and memory fonts, and
// makes the platform's own objects: osx::font from its own pool, osx::path,
// and osx::bitmap_graphics for bitmap surfaces. Window surfaces stay the
// window's.
#include "osx/font.h"
#include "tool/pool.h"
#include "xgl/application.h"

namespace osx {

class platform_application : public xgl::application {
public:
    platform_application() = default;
    ~platform_application() override;

    // The pooled font of {family, size, weight, italic}: the rendering mode
    // is ignored. Initialised with `typeface` when given and new; else the
    // family list is resolved first. A size of 0 draws at the desktop font's size.
    tool::handle<xgl::font> do_create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                           gool::FONT_RENDERING rendering, fonts::face* typeface) override;
    bool init_font(gool::font* f) override;
    // Every pooled font drops its face; the next request matches it again.
    void clear_font_cache() override;
    // The pooled font of a face already at a size: keyed by the face's
    // PostScript name and size, weight 400 upright. A new font draws with
    // that face, its ascent and descent the face's ascender and descender
    // rounded up. Null for null.
    tool::handle<gool::font> register_font(fonts::scaled_face* platform_font) override;

    tool::handle<gool::path> create_path() override;
    // A platform bitmap surface (osx::bitmap_graphics); the window is not needed.
    tool::handle<gool::graphics> create_bitmap_graphics(html::iwindow* window, gool::bitmap* target,
                                                        gool::argb initial) override;

    // Fonts in the platform pool and creations since its last compaction (tests).
    int pooled_platform_fonts() const { return fonts.size(); }
    unsigned font_insertions() const { return fonts.insertions(); }

private:
    void match(font* f, fonts::face* typeface);
    static void adopt_registered(font* f, tool::handle<fonts::scaled_face> platform_font);

    tool::handle_pool<font> fonts{32};
};

} // namespace osx
