#pragma once
// raster::canvas: the drawing interface the graphics layer paints through, a
// save stack of matrix, clip and layers over primitive draws. Two canvases
// implement it: raster::surface_canvas draws into an image's pixels,
// raster::recorder's canvas keeps the calls as a raster::picture to replay.
//
// Every draw covers only its shape: blend modes that the rasterizer applies
// to the whole clip (clear, copy, in, out, destination-in, destination-atop)
// still change only the pixels the shape covers, in proportion to coverage.
#include <functional>
#include "platform/cairo/paint.h"
#include "platform/cairo/path.h"
#include "platform/cairo/raster.h"
#include "tool/array.h"
#include "tool/resource.h"

struct _cairo;

namespace fonts {
class scaled_face;
}

namespace raster {

class image;
class picture;

class canvas {
public:
    virtual ~canvas() = default;

    // Answers the save count before the call.
    virtual int save() = 0;
    // Until the matching restore, drawing goes into transparent pixels that
    // are then filtered and composited with `p`'s alpha, blend mode, colour
    // and image filters (no paint: plainly). `bounds` (may be null) limits
    // the layer. Answers the save count before the call.
    virtual int save_layer(const rect* bounds, const paint* p) = 0;
    // Nothing when no save is open.
    virtual void restore() = 0;
    // 1 with no save open.
    virtual int save_count() const = 0;
    virtual void clip_rect(const rect& r, bool anti_alias) = 0;
    virtual void clip_path(const path& p, bool anti_alias) = 0;
    // m applies first, then the current matrix.
    virtual void concat(const matrix& m) = 0;
    virtual void set_matrix(const matrix& m) = 0;
    virtual matrix total_matrix() const = 0;

    virtual void draw_rect(const rect& r, const paint& p) = 0;
    virtual void draw_rrect(const rect& r, float rx, float ry, const paint& p) = 0;
    virtual void draw_oval(const rect& r, const paint& p) = 0;
    virtual void draw_path(const path& shape, const paint& p) = 0;
    virtual void draw_line(point a, point b, const paint& p) = 0;
    // The whole clip.
    virtual void draw_paint(const paint& p) = 0;
    // The `src` part of the image into `dst`; the paint (may be null) gives
    // alpha and blend mode.
    virtual void draw_image_rect(image* img, const rect& src, const rect& dst, sampling s, const paint* p) = 0;
    // Replays a picture through `m` (may be null), clipped to its bounds,
    // composited with `p` (may be null) as a layer.
    virtual void draw_picture(const picture* pic, const matrix* m, const paint* p) = 0;
    // Glyph i at origin + positions[i] (its baseline point) in the face; as
    // many glyphs as both slices hold. A paint with a mask blur draws only
    // the glyphs' outer glow: their mask blurred by that sigma, less the
    // glyphs themselves.
    virtual void draw_glyphs(const fonts::scaled_face* font, tool::slice<uint16_t> glyphs,
                             tool::slice<point> positions, point origin, const paint& p) = 0;
    virtual void flush() {}

    int save_layer_alpha(const rect* bounds, uint8_t alpha);
    void restore_to_count(int n);
    void translate(float dx, float dy) { concat(matrix::translate(dx, dy)); }
    void scale(float sx, float sy) { concat(matrix::scale(sx, sy)); }
    void rotate(float degrees) { concat(matrix::rotate(degrees)); }
    void skew(float kx, float ky) { concat(matrix::skew(kx, ky)); }
    void draw_color(color c, blend_mode b = blend_mode::src_over);
    void draw_image(image* img, float x, float y, sampling s, const paint* p);
};

// Draws into an image's pixels.
class surface_canvas : public canvas {
public:
    // The canvas keeps the image alive; a null or empty image takes no drawing.
    explicit surface_canvas(image* target);
    // Closes every open save and layer first.
    ~surface_canvas() override;
    surface_canvas(const surface_canvas&) = delete;
    surface_canvas& operator=(const surface_canvas&) = delete;

    image* target() const { return tgt; }

    int save() override;
    int save_layer(const rect* bounds, const paint* p) override;
    void restore() override;
    int save_count() const override { return stack.size() + 1; }
    void clip_rect(const rect& r, bool anti_alias) override;
    void clip_path(const path& p, bool anti_alias) override;
    void concat(const matrix& m) override;
    void set_matrix(const matrix& m) override;
    matrix total_matrix() const override;
    void draw_rect(const rect& r, const paint& p) override;
    void draw_rrect(const rect& r, float rx, float ry, const paint& p) override;
    void draw_oval(const rect& r, const paint& p) override;
    void draw_path(const path& shape, const paint& p) override;
    void draw_line(point a, point b, const paint& p) override;
    void draw_paint(const paint& p) override;
    void draw_image_rect(image* img, const rect& src, const rect& dst, sampling s, const paint* p) override;
    void draw_picture(const picture* pic, const matrix* m, const paint* p) override;
    void draw_glyphs(const fonts::scaled_face* font, tool::slice<uint16_t> glyphs, tool::slice<point> positions,
                     point origin, const paint& p) override;
    void flush() override;

private:
    struct level {
        bool layer = false;
        uint8_t alpha = 255;
        blend_mode blend = blend_mode::src_over;
        tool::handle<color_filter> colors;
        tool::handle<image_filter> filter;
        matrix ctm; // at the layer's opening: filter lengths scale with it
        bool singular = false; // the matrix before the save, when it had no inverse
        matrix singular_m;
    };
    // A figure: `emit` appends its outline from `data` to the context's path.
    struct shape {
        void (*emit)(_cairo* cr, const void* data);
        const void* data;
        bool covers_clip = false; // the outline holds the whole clip (a paint)
    };
    // Draws the shape with the paint; `source`, when set, is the pattern
    // that replaces the paint's colour and shader.
    void render(shape s, const paint& p, struct _cairo_pattern* source = nullptr);
    void close_layer(const level& l);
    // Installs the matrix, or, when it has no inverse, keeps it aside: the
    // rasterizer would refuse it and then refuse every later call.
    void use_matrix(const matrix& m);
    // Clips everything away: a clip taken under a matrix without inverse.
    void clip_nothing();

    _cairo* cr = nullptr;
    tool::handle<image> tgt;
    tool::array<level> stack;
    matrix base; // the picture space while replaying: set_matrix is relative to it
    // While the matrix has no inverse nothing draws; singular_m is that matrix.
    bool singular = false;
    matrix singular_m;
};

// Recorded drawing, replayed by canvas::draw_picture.
class picture : public tool::resource {
public:
    rect bounds() const { return cull; }
    // Every recorded call counts one, a replayed picture included.
    int op_count() const { return ops.size(); }
    void playback(canvas& c) const;

private:
    friend class recorder;
    rect cull;
    tool::array<std::function<void(canvas&)>> ops;
};

// Records drawing into a picture.
class recorder {
public:
    recorder();
    ~recorder();
    recorder(const recorder&) = delete;
    recorder& operator=(const recorder&) = delete;

    // A canvas that records until finish_recording; valid as long as the recorder.
    canvas* begin_recording(const rect& bounds);
    canvas* recording_canvas() const;
    // The picture recorded since begin_recording; null when not recording.
    tool::handle<picture> finish_recording();

private:
    class recording;
    recording* rec;
};

} // namespace raster
