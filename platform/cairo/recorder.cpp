/*
 * Records canvas calls as a list of closures in a picture, to be run later against another canvas.
 * Each call copies its arguments into a step, because the caller's references and pointers may be
 * gone by replay time. The recorder owns at most one recording: begin_recording creates it,
 * drawing goes through the canvas it returns, and finish_recording hands over the picture and
 * destroys that canvas.
 */
#include "platform/cairo/canvas.h"
#include <algorithm>
#include "platform/cairo/image.h"
#include "platform/fonts/face.h"

namespace raster {

// Keeps every call as a replayable step; follows the matrix and the save
// depth itself, since callers read them back while recording.
class recorder::recording : public canvas {
public:
    // The bounds are only noted as the picture's cull; no step is clipped or dropped against them
    // here.
    explicit recording(const rect& bounds) : pic(new picture()) { pic->cull = bounds; }

    int save() override {
        // Taken before the push, so the first save returns 1 and leaves save_count at 2.
        int n = save_count();
        matrices.push(current);
        add([](canvas& c) { c.save(); });
        return n;
    }
    int save_layer(const rect* bounds, const paint* p) override {
        int n = save_count();
        matrices.push(current);
        // The flags keep a null argument distinct from a default one, so replay passes null
        // exactly where the caller did.
        bool has_bounds = bounds != nullptr, has_paint = p != nullptr;
        rect b = bounds ? *bounds : rect();
        paint lp = p ? *p : paint();
        add([=](canvas& c) { c.save_layer(has_bounds ? &b : nullptr, has_paint ? &lp : nullptr); });
        return n;
    }
    void restore() override {
        // An unmatched restore is dropped; replayed, it could undo a save that belongs to the
        // target canvas.
        if (matrices.is_empty()) return;
        current = matrices.remove(matrices.size() - 1);
        add([](canvas& c) { c.restore(); });
    }
    int save_count() const override { return matrices.size() + 1; }
    void clip_rect(const rect& r, bool aa) override {
        // Capturing a reference with [=] copies the object it names, so the step holds its own
        // rect. The other steps rely on this as well.
        add([=](canvas& c) { c.clip_rect(r, aa); });
    }
    void clip_path(const path& p, bool aa) override {
        add([=](canvas& c) { c.clip_path(p, aa); });
    }
    void concat(const matrix& m) override {
        // Must combine the same way as the target canvas will, or total_matrix would disagree with
        // the replay.
        current = current.pre(m);
        add([=](canvas& c) { c.concat(m); });
    }
    void set_matrix(const matrix& m) override {
        current = m;
        add([=](canvas& c) { c.set_matrix(m); });
    }
    matrix total_matrix() const override { return current; }
    void draw_rect(const rect& r, const paint& p) override {
        add([=](canvas& c) { c.draw_rect(r, p); });
    }
    void draw_rrect(const rect& r, float rx, float ry, const paint& p) override {
        add([=](canvas& c) { c.draw_rrect(r, rx, ry, p); });
    }
    void draw_oval(const rect& r, const paint& p) override {
        add([=](canvas& c) { c.draw_oval(r, p); });
    }
    void draw_path(const path& shape, const paint& p) override {
        add([=](canvas& c) { c.draw_path(shape, p); });
    }
    void draw_line(point a, point b, const paint& p) override {
        add([=](canvas& c) { c.draw_line(a, b, p); });
    }
    void draw_paint(const paint& p) override {
        add([=](canvas& c) { c.draw_paint(p); });
    }
    void draw_image_rect(image* img, const rect& src, const rect& dst, sampling s, const paint* p) override {
        // The step captures this handle instead of the raw pointer, which keeps the image alive as
        // long as the step.
        tool::handle<image> keep(img);
        bool has_paint = p != nullptr;
        paint ip = p ? *p : paint();
        add([=](canvas& c) { c.draw_image_rect(keep, src, dst, s, has_paint ? &ip : nullptr); });
    }
    void draw_picture(const picture* other, const matrix* m, const paint* p) override {
        if (!other) return;
        // The cast is there because the handle takes a non-const pointer. The nested picture is
        // held as one step, not unrolled into this one.
        tool::handle<picture> keep(const_cast<picture*>(other));
        bool has_matrix = m != nullptr, has_paint = p != nullptr;
        matrix pm = m ? *m : matrix();
        paint pp = p ? *p : paint();
        add([=](canvas& c) { c.draw_picture(keep, has_matrix ? &pm : nullptr, has_paint ? &pp : nullptr); });
    }

    void draw_glyphs(const fonts::scaled_face* font, tool::slice<uint16_t> glyphs, tool::slice<point> positions,
                     point origin, const paint& p) override {
        // Surplus entries on either side are ignored: 5 glyphs with 3 positions record 3.
        size_t n = std::min(glyphs.length, positions.length);
        if (!font || n == 0) return;
        tool::handle<fonts::scaled_face> keep(const_cast<fonts::scaled_face*>(font));
        // The slices point into the caller's memory, so the step carries arrays of its own.
        tool::array<uint16_t> ids(tool::slice<uint16_t>(glyphs.start, n));
        tool::array<point> at(tool::slice<point>(positions.start, n));
        add([=](canvas& c) { c.draw_glyphs(keep, ids.items(), at.items(), origin, p); });
    }

    tool::handle<picture> finish() {
        // Saves left open close with the picture, so a replay leaves its canvas as it found it.
        while (!matrices.is_empty()) restore();
        return pic;
    }

private:
    // Steps replay in the order they are pushed, so state changes and draws must all pass through
    // here.
    void add(std::function<void(canvas&)> op) { pic->ops.push(std::move(op)); }

    tool::handle<picture> pic;
    // Starts as the identity, knowing nothing of the matrix a replay will start from.
    matrix current;
    tool::array<matrix> matrices;
};

recorder::recorder() : rec(nullptr) {}

recorder::~recorder() { delete rec; }

// An unfinished recording is discarded, and the canvas pointer handed out for it becomes invalid.
canvas* recorder::begin_recording(const rect& bounds) {
    delete rec;
    rec = new recording(bounds);
    return rec;
}

// Null before begin_recording and again after finish_recording.
canvas* recorder::recording_canvas() const { return rec; }

tool::handle<picture> recorder::finish_recording() {
    if (!rec) return {};
    // The handle is taken before the delete, so the picture outlives its recording. Calling again
    // without a new begin_recording returns null.
    tool::handle<picture> p = rec->finish();
    delete rec;
    rec = nullptr;
    return p;
}

} // namespace raster
