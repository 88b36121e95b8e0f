#include "platform/fonts/face.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <cairo-ft.h>
#include <algorithm>
#include <hb-ot.h>
#include <hb.h>
#include <cmath>
#include <cstring>

namespace fonts {

namespace {

// note: FreeType objects are made and used on the engine's thread only.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// What must outlive every Cairo font made of the face: Cairo caches scaled
// fonts past our release, so the FreeType face and its bytes go when Cairo
// drops its font face.
struct ft_holder {
    FT_Face ft = nullptr;
    tool::array<unsigned char> bytes;
};
const cairo_user_data_key_t holder_key = {};

void drop_holder(void* p) {
    auto* h = static_cast<ft_holder*>(p);
    FT_Done_Face(h->ft);
    delete h;
}

int css_weight_of(FT_Face ft) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
        return os2->usWeightClass;
    return (ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

// A name FreeType gives in UTF-8; empty for none.
tool::ustring name_of(const char* name) {
    if (!name) return {};
    return tool::ustring(tool::bytes(reinterpret_cast<const unsigned char*>(name), std::strlen(name)));
}

constexpr double unit = 64; // HarfBuzz fonts are scaled to 64 units a pixel

} // namespace

tool::handle<face> face::make(FT_Face ft, hb_face_t* hb, tool::array<unsigned char>* bytes) {
    auto* holder = new ft_holder{ft, {}};
    if (bytes) holder->bytes.take(*bytes);
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cf, &holder_key, holder, drop_holder) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cf);
        hb_face_destroy(hb);
        drop_holder(holder);
        return {};
    }
    tool::handle<face> f(new face());
    f->ft = ft;
    f->cairo = cf;
    f->harfbuzz = hb;
    f->family_name = name_of(ft->family_name);
    f->css_weight = css_weight_of(ft);
    f->is_italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->has_color = FT_HAS_COLOR(ft);
    return f;
}

tool::handle<face> face::open_file(const char* path, int index) {
    FT_Library lib = library();
    FT_Face ft = nullptr;
    if (!lib || !path || FT_New_Face(lib, path, index, &ft) != 0) return {};
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* hb = hb_face_create(blob, unsigned(index));
    hb_blob_destroy(blob);
    return make(ft, hb, nullptr);
}

tool::handle<face> face::from_bytes(tool::bytes data) {
    FT_Library lib = library();
    if (!lib || data.length == 0) return {};
    tool::array<unsigned char> copy(data);
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(lib, copy.head(), FT_Long(copy.size()), 0, &ft) != 0) return {};
    // The holder keeps the array's buffer, so the blob may point into it.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(copy.head()), unsigned(copy.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hb = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    return make(ft, hb, &copy);
}

face::~face() {
    hb_face_destroy(harfbuzz);
    cairo_font_face_destroy(cairo);
}

unsigned face::glyph_index(unsigned code_point) const { return FT_Get_Char_Index(ft, code_point); }

tool::ustring face::postscript_name() const { return name_of(FT_Get_Postscript_Name(ft)); }

// ---- scaled faces

tool::handle<scaled_face> scaled_face::make(face* f, float size) {
    if (!f || !(size > 0) || !std::isfinite(size)) return {};
    size = std::min(size, max_font_px);
    cairo_matrix_t font_matrix, ctm;
    cairo_matrix_init_scale(&font_matrix, size, size);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    // Advances and positions come from the shaper; the rasterizer's metrics
    // only bound the glyphs it composites. Unhinted, those bounds miss what
    // hinting moves up (the dot of an i at 13 px lies a pixel above them),
    // and a run whose glyph boxes touch is drawn through a mask cut to them:
    // "#main" lost its dot where "main" kept it. Hinted bounds hold the
    // hinted images.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_scaled_font_t* sf = cairo_scaled_font_create(f->cairo_face(), &font_matrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(sf);
        return {};
    }
    tool::handle<scaled_face> s(new scaled_face());
    s->f = f;
    s->px = size;
    s->cairo = sf;
    s->harfbuzz = hb_font_create(f->hb());
    int scale = int(std::lround(double(size) * unit));
    hb_font_set_scale(s->harfbuzz, scale, scale);

    FT_Face ft = f->ft_face();
    double per_unit = ft->units_per_EM ? double(size) / ft->units_per_EM : 0;
    s->top = float(ft->bbox.yMax * per_unit);
    s->bottom = float(ft->bbox.yMin * per_unit);
    s->asc = int(std::floor(ft->bbox.yMax * per_unit));
    s->desc = int(std::ceil(-ft->descender * per_unit));
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sxHeight > 0) {
        s->xh = int(std::ceil(os2->sxHeight * per_unit));
    } else {
        hb_glyph_extents_t e;
        unsigned x = s->glyph_index('x');
        s->xh = x && hb_font_get_glyph_extents(s->harfbuzz, x, &e) ? int(std::ceil(e.y_bearing / unit)) : 0;
    }
    return s;
}

scaled_face::~scaled_face() {
    hb_font_destroy(harfbuzz);
    cairo_scaled_font_destroy(cairo);
}

unsigned scaled_face::glyph_index(unsigned code_point) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(harfbuzz, code_point, &g) ? g : 0;
}

void scaled_face::glyph_indices(const uint32_t* code_points, int n, uint32_t* glyphs) const {
    int i = 0;
    while (i < n) {
        // The bulk call stops at the first code point without a glyph.
        i += int(hb_font_get_nominal_glyphs(harfbuzz, unsigned(n - i), code_points + i, sizeof(uint32_t),
                                            glyphs + i, sizeof(uint32_t)));
        if (i < n) glyphs[i++] = 0;
    }
}

void scaled_face::advances(const uint32_t* glyphs, int n, float* out) const {
    hb_position_t chunk[256];
    for (int i = 0; i < n; i += 256) {
        int m = n - i < 256 ? n - i : 256;
        hb_font_get_glyph_h_advances(harfbuzz, unsigned(m), glyphs + i, sizeof(uint32_t), chunk,
                                     sizeof(hb_position_t));
        for (int k = 0; k < m; ++k) out[i + k] = float(chunk[k] / unit);
    }
}

float scaled_face::ascender() const {
    FT_Face ft = f->ft_face();
    return ft->units_per_EM ? float(std::fabs(double(ft->ascender) * px / ft->units_per_EM)) : 0.f;
}

float scaled_face::descender() const {
    FT_Face ft = f->ft_face();
    return ft->units_per_EM ? float(std::fabs(double(ft->descender) * px / ft->units_per_EM)) : 0.f;
}

float scaled_face::advance(unsigned glyph) const { return float(hb_font_get_glyph_h_advance(harfbuzz, glyph) / unit); }

bool scaled_face::glyph_bounds(unsigned glyph, float& width, float& height) const {
    hb_glyph_extents_t e;
    if (!hb_font_get_glyph_extents(harfbuzz, glyph, &e)) return false;
    width = float(std::fabs(e.width / unit));
    height = float(std::fabs(e.height / unit));
    return true;
}

} // namespace fonts
