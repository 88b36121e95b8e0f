/*
 * Paints one synthetic frame, back to front, straight into the graphics it is given, so a block
 * moved earlier can vanish under a later one. The panels, buttons and glyphs draw their positions,
 * colours or kinds from one local sequence with a constant seed; an extra call to it shifts the
 * values that follow. Fill, stroke and width settings stay in force until changed, so blocks set
 * what they need before drawing. Small helpers supply the glyph outlines and the tile for the
 * avatar.
 */
#include "scene.h"
#include <cmath>
#include "gool/bitmap.h"
#include "gool/brush.h"
#include "gool/filter_graph_builder.h"
#include "gool/graphics.h"

namespace scene {

namespace {

using namespace gool;

// A deterministic spread of values, so every run draws the same frame.
struct sequence {
    unsigned state = 12345;
    // Unsigned overflow wraps by definition, and that wrap is the generator's modulus of 2 to the
    // 32; a signed state would make it undefined.
    unsigned next() { return state = state * 1103515245u + 12345u; }
    // The low bits of such a generator repeat after few steps, so eight are dropped before the
    // remainder. n must be above 0: below(3) gives 0, 1 or 2.
    int below(int n) { return int((next() >> 8) % unsigned(n)); }
};

// A glyph-like outline of about 9 × 12 pixels: a bowl with a counter, a stem
// with a curved foot, or an S curve, by kind.
void glyph(path* p, pointf at, int kind) {
    float x = at.x, y = at.y;
    switch (kind % 3) {
    case 0: // "o"
        // The curve calls take the end point first, then the control points. This outer contour
        // runs from the top by way of the right side.
        p->move_to(pointf(x + 4.5f, y), false);
        p->cubic_to(pointf(x + 9, y + 6), pointf(x + 7, y), pointf(x + 9, y + 3), false);
        p->cubic_to(pointf(x + 4.5f, y + 12), pointf(x + 9, y + 9), pointf(x + 7, y + 12), false);
        p->cubic_to(pointf(x, y + 6), pointf(x + 2, y + 12), pointf(x, y + 9), false);
        p->cubic_to(pointf(x + 4.5f, y), pointf(x, y + 3), pointf(x + 2, y), false);
        p->close();
        // The counter runs the opposite way, from the top by way of the left side, so it stays a
        // hole under the nonzero rule as well as the even-odd one.
        p->move_to(pointf(x + 4.5f, y + 2), false);
        p->cubic_to(pointf(x + 2, y + 6), pointf(x + 3, y + 2), pointf(x + 2, y + 4), false);
        p->cubic_to(pointf(x + 4.5f, y + 10), pointf(x + 2, y + 8), pointf(x + 3, y + 10), false);
        p->cubic_to(pointf(x + 7, y + 6), pointf(x + 6, y + 10), pointf(x + 7, y + 8), false);
        p->cubic_to(pointf(x + 4.5f, y + 2), pointf(x + 7, y + 4), pointf(x + 6, y + 2), false);
        p->close();
        break;
    case 1: // "l" with a foot
        p->move_to(pointf(x + 3, y - 4), false);
        p->line_to(pointf(x + 5, y - 4), false);
        p->line_to(pointf(x + 5, y + 9), false);
        p->quadratic_to(pointf(x + 8, y + 10), pointf(x + 5, y + 10), false);
        p->line_to(pointf(x + 8, y + 12), false);
        p->quadratic_to(pointf(x + 3, y + 9), pointf(x + 3, y + 12), false);
        p->close();
        break;
    default: // "s"
        // A single closed outline: down one edge of the stroke to the tail, then back up the other
        // edge to the start.
        p->move_to(pointf(x + 8, y + 1), false);
        p->cubic_to(pointf(x + 1, y + 3), pointf(x + 5, y - 1), pointf(x + 1, y), false);
        p->cubic_to(pointf(x + 8, y + 9), pointf(x + 1, y + 6), pointf(x + 8, y + 6), false);
        p->cubic_to(pointf(x + 1, y + 11), pointf(x + 8, y + 12), pointf(x + 4, y + 13), false);
        p->line_to(pointf(x + 1, y + 9.5f), false);
        p->cubic_to(pointf(x + 6, y + 9), pointf(x + 4, y + 11), pointf(x + 6, y + 10.5f), false);
        p->cubic_to(pointf(x, y + 3), pointf(x + 6, y + 6), pointf(x, y + 7), false);
        p->cubic_to(pointf(x + 8, y + 3), pointf(x, y - 1.5f), pointf(x + 6, y - 1), false);
        p->close();
        break;
    }
}

// Makes a tile of two by two cells, each side / 2 pixels wide, so side must be at least 2. With
// side 16, pixel (3, 9) lies in cell (0, 1), where the xor gives 1 and the light grey; pixel (9,
// 9) in cell (1, 1) gives 0 and the dark one.
tool::handle<bitmap> checker(int side) {
    tool::handle<bitmap> b = new bitmap(sizei(side, side), true);
    bitmap::bits bits = b->get_bits();
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            bits.pixels[y * bits.width + x] = ((x / (side / 2)) ^ (y / (side / 2))) ? 0xFFE0E0E0 : 0xFF808080;
    b->touch();
    return b;
}

} // namespace

// Both width and height must be above 120, because the random ranges below are the size less 120
// or 100 and have to stay positive.
void draw(graphics* g, int width, int height, const counts& n) {
    sequence seq;
    float w = float(width), h = float(height);
    g->fill(argb(0xFFF4F4F6), recti(0, 0, width, height));

    // A title bar with a gradient.
    linear_brush bar(pointf(0, 0), pointf(0, 48));
    bar.add_stop(0xFF3C6EB4, 0);
    bar.add_stop(0xFF1E3C6E, 1);
    g->set_fill(bar);
    g->set_stroke(argb(0));
    g->draw_rectangle(pointf(0, 0), sizef(w, 48), false, true);

    // Panels and list rows.
    g->set_stroke_width(1);
    for (int i = 0; i < n.rectangles; ++i) {
        // The ranges keep panels under the title bar and inside the frame. At 720 high, y is at
        // most 56 + 599 = 655 and the tallest panel is 51, so the lowest edge is 706.
        float x = float(seq.below(width - 120)), y = 56 + float(seq.below(height - 120));
        g->set_fill(make_argb(255, 200 + seq.below(55), 200 + seq.below(55), 210 + seq.below(45)));
        // One panel in three gets an outline; for the others the stroke is fully transparent,
        // though the call below still asks for it.
        g->set_stroke(i % 3 == 0 ? argb(0xFF9AA4B0) : argb(0));
        g->draw_rectangle(pointf(x, y), sizef(40 + float(seq.below(80)), 12 + float(seq.below(40))), true, true);
    }

    // Buttons.
    g->set_stroke_width(1.5f);
    for (int i = 0; i < n.rounded; ++i) {
        float x = float(seq.below(width - 100)), y = 56 + float(seq.below(height - 100));
        sizef r(6, 6);
        g->set_fill(make_argb(255, 60 + seq.below(80), 120 + seq.below(80), 200));
        g->set_stroke(argb(0xFF23466E));
        g->draw_rectangle(pointf(x, y), sizef(88, 28), r, r, r, r, true, true);
    }

    // Lines of text.
    g->set_stroke(argb(0));
    g->set_fill(argb(0xFF202428));
    tool::handle<path> text = g->create_path();
    float tx = 24, ty = 72;
    for (int i = 0; i < n.glyphs; ++i) {
        glyph(text, pointf(tx, ty), seq.below(3));
        tx += 10;
        // Rows stay in the left half, clear of the borders on the right. At 1280 wide the limit is
        // 616, so a row ends after 60 glyphs, when tx reaches 624.
        if (tx > w / 2 - 24) {
            g->draw_path(text, false, true);
            // The path is reused for the next row; without the reset each draw would repaint the
            // rows before it.
            text->reset();
            tx = 24;
            ty += 18;
            if (ty > h - 24) ty = 72;
        }
    }
    // Draws the last, partly filled row. The path is empty here when the count ends exactly on a
    // row, as 1200 glyphs do at 60 a row.
    g->draw_path(text, false, true);

    // Borders: solid, dashed and dotted.
    g->draw_line_h(recti(width / 2 + 20, 70, width - 20, 71), 0xFF505A64, 1, 2, {});
    g->draw_line_h(recti(width / 2 + 20, 80, width - 20, 83), 0xFF505A64, 3, 6, {});
    g->draw_line_v(recti(width / 2 + 10, 70, width / 2 + 12, height - 20), 0xFF505A64, 6, 10, {});

    // A card with a soft shadow and a circular avatar cut from a tile.
    float cx = w * 0.7f, cy = h * 0.5f;
    filter_fn shadow = [](filter_graph_builder* b) { return b->drop_shadow(0x60000000, 0, 6, 6); };
    // The layer is larger than the card, by 20 pixels left, right and above and 40 below, to leave
    // room for a shadow that falls downwards.
    g->push_layer(rectf(cx - 160, cy - 110, cx + 180, cy + 130), 255, shadow);
    g->set_fill(argb(0xFFFFFFFF));
    g->set_stroke(argb(0));
    sizef r(12, 12);
    g->draw_rectangle(pointf(cx - 140, cy - 90), sizef(300, 180), r, r, r, r, false, true);
    // Ends the layer, so the avatar and the glow that follow are drawn on the card without a
    // shadow of their own.
    g->pop_state();
    tool::handle<path> avatar = g->create_path();
    avatar->add_arc(pointf(cx - 80, cy - 20), sizef(40, 40), 0, 6.2831853f);
    avatar->close();
    tool::handle<bitmap> tile = checker(16);
    g->fill(tile.get(), avatar);
    radial_brush glow(pointf(cx + 60, cy), sizef(60, 30), pointf(cx + 60, cy));
    glow.add_stop(0xFFFFC850, 0);
    // The outer stop keeps the same RGB at zero alpha, so the glow fades out without changing hue.
    // The ellipse below has the brush's centre and radii, so its edge falls where the fade ends.
    glow.add_stop(0x00FFC850, 1);
    g->set_fill(glow);
    g->draw_ellipse(pointf(cx + 60, cy), sizef(60, 30), false, true);
}

} // namespace scene
