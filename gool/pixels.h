#pragma once
// Premultiplied pixel arithmetic shared by bitmaps, their filters and
// encoders. A bitmap pixel is 0xAARRGGBB with each colour channel already
// multiplied by alpha / 255.
//
// note: the two directions are deliberately not inverses: un-premultiplying
// divides by alpha / 256 (channel × 256 / alpha, capped at 255), premultiplying
// multiplies by alpha / 255. Encoded images and filtered bitmaps depend on
// these exact roundings.
#include "gool/color.h"

namespace gool {

// Alpha 0 gives 0 in every channel; alpha 255 keeps the pixel.
inline argb unpremultiply(argb c) {
    unsigned a = alpha_of(c);
    if (a == 0) return 0;
    if (a == 255) return c;
    auto ch = [a](unsigned v) {
        unsigned x = v * 256 / a;
        return x > 255 ? 255u : x;
    };
    return make_argb(a, ch(red_of(c)), ch(green_of(c)), ch(blue_of(c)));
}

// Colour channels × alpha / 255; a colour with alpha 255 stays as it is.
inline argb premultiply(argb c) {
    unsigned a = alpha_of(c);
    if (a == 255) return c;
    return make_argb(a, red_of(c) * a / 255, green_of(c) * a / 255, blue_of(c) * a / 255);
}

// Writes a premultiplied pixel as the bytes R, G, B, A, un-premultiplied;
// answers the position after them.
inline unsigned char* put_rgba(argb premultiplied, unsigned char* out) {
    argb c = unpremultiply(premultiplied);
    out[0] = (unsigned char)red_of(c), out[1] = (unsigned char)green_of(c), out[2] = (unsigned char)blue_of(c);
    out[3] = (unsigned char)alpha_of(c);
    return out + 4;
}

} // namespace gool
