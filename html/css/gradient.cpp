/*
 * Parses CSS linear and radial gradients from function values, and compares, hashes and
 * interpolates them. background_gradient reads the leading parameters as geometry, the rest as
 * colour stops, and calls fix_stops to give each stop a position before handing the object out.
 * Missing coordinates, angles and positions are undefined or non-finite values until something
 * fills them in. The base class handles the stops and the derived classes add their geometry;
 * their downcasts rely on both gradients being of one kind, so is_compatible has to hold before
 * morph is called.
 */
#include "html/css/gradient.h"
#include <cmath>
#include <cstring>
#include "html/css/element_context.h"
#include "html/css/value_readers.h"
#include "html/paint/property_ctx.h"
#include "tool/function_value.h"
#include "tool/hash.h"

namespace html {

using V = tool::value;

namespace {

// An undefined position or angle is not finite. Counting it as 0 gives comparison, hashing and
// interpolation an ordinary number to work with; a NaN would not even equal itself.
float finite_or_zero(float f) { return std::isfinite(f) ? f : 0.0f; }

unsigned hash_of(const length_point& p) { return tool::hash_combine(p.x.hash(), p.y.hash()); }
unsigned hash_of(float f) {
    // Mapped the same way as in the equality tests, so an undefined number hashes like the 0 it is
    // equal to.
    f = finite_or_zero(f);
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return tool::hash(unsigned(bits));
}
unsigned hash_of(const gool::color_v& c) { return tool::hash((unsigned long long)c.word); }

void morph_point(view& v, element* el, length_point& out, const length_point& from, const length_point& to,
                 double t) {
    out.x.morph(v, el, from.x, to.x, t);
    out.y.morph(v, el, from.y, to.y, t);
}

// True when the two points have the same coordinates defined. Interpolation needs this, since
// there is no midpoint between a length and nothing.
bool both_given(const length_point& a, const length_point& b) {
    return a.x.is_defined() == b.x.is_defined() && a.y.is_defined() == b.y.is_defined();
}

// A string value of exactly this text (identifiers and quoted strings alike).
bool is_word(const V& v, const char16_t* text) { return v.is_string() && v.get_chars() == tool::wchars(text); }

// The items of a list value, or the value itself as a list of one.
tool::slice<V> items_of(const V& v) {
    // The slice points into the list or at v itself, so it may be used only while v lives.
    if (v.is_array() && v.get_array()) return v.get_array()->items.items();
    return tool::slice<V>(&v, 1);
}

bool read_length(size_v& out, const V& v) { return v.is_length() && out.set(v, size_v::AS_NUMBER); }

// closest-side/contain, closest-corner, farthest-side, farthest-corner/cover.
// The value parser may have made cover and contain keyword lengths.
bool size_keyword(const V& v, radial_gradient::SIZE& out) {
    if (v.type() == V::T_LENGTH && v.units() == size_v::KEYWORD) {
        // The comma expression stores the keyword and then returns true; out is written only on a
        // match.
        if (v.raw() == V::CONTAIN) return out = radial_gradient::CLOSEST_SIDE, true;
        if (v.raw() == V::COVER) return out = radial_gradient::FARTHEST_CORNER, true;
        return false;
    }
    if (is_word(v, u"closest-side") || is_word(v, u"contain")) return out = radial_gradient::CLOSEST_SIDE, true;
    if (is_word(v, u"closest-corner")) return out = radial_gradient::CLOSEST_CORNER, true;
    if (is_word(v, u"farthest-side")) return out = radial_gradient::FARTHEST_SIDE, true;
    if (is_word(v, u"farthest-corner") || is_word(v, u"cover")) return out = radial_gradient::FARTHEST_CORNER, true;
    return false;
}

// One stop: a colour, or a list of a colour and a percentage.
bool read_stop(gradient_stop& out, const V& v) {
    // The two-item form must be a colour and then a percentage. Both are checked before anything
    // is written, so a refused pair leaves the stop untouched.
    if (v.is_array() && v.get_array() && v.get_array()->items.size() == 2) {
        const V& c = v.get_array()->items[0];
        const V& p = v.get_array()->items[1];
        if (!is_color_value(c) || p.type() != V::T_LENGTH || p.units() != size_v::PR) return false;
        read_color(out.color, c);
        // Percentages are held in thousandths, so 50% is 50000, and / 1000 / 100 makes it 0.5. The
        // cast to a signed type keeps negative percentages negative.
        out.position = float(int32_t(p.raw())) / 1000.0f / 100.0f;
        return true;
    }
    if (!is_color_value(v)) return false;
    read_color(out.color, v);
    // No position was given; fix_stops works one out from the neighbouring stops.
    out.position = tool::float_v::undefined_value;
    return true;
}

} // namespace

bool gradient_stop::operator==(const gradient_stop& o) const {
    return color == o.color && finite_or_zero(position) == finite_or_zero(o.position);
}

unsigned gradient::hash() const {
    // Covers what equal compares, the kind, the number of stops and each stop in order, so equal
    // gradients can be found by hash.
    unsigned h = tool::hash_combine(tool::hash(unsigned(kind())), tool::hash(stops.size()));
    for (const gradient_stop& s : stops)
        h = tool::hash_combine(tool::hash_combine(h, hash_of(s.color)), hash_of(s.position));
    return h;
}

// The same kind makes the downcasts in the derived classes valid, and the same count gives each
// stop a partner in morph.
bool gradient::is_compatible(const gradient& o) const { return kind() == o.kind() && stops.size() == o.stops.size(); }

// True when something behind the gradient could show through: there are no stops, or one has an
// alpha below 255.
bool gradient::is_transparent() const {
    if (stops.is_empty()) return true;
    for (const gradient_stop& s : stops)
        if (gool::alpha_of(s.color.to_argb()) != 255) return true;
    return false;
}

bool gradient::equal(const gradient& o) const {
    if (kind() != o.kind() || stops.size() != o.stops.size()) return false;
    for (int i = 0; i < stops.size(); ++i)
        if (!(stops[i] == o.stops[i])) return false;
    return true;
}

void gradient::fix_stops() {
    int n = stops.size();
    float p = 0;
    for (int i = 0; i < n;) {
        if (std::isfinite(stops[i].position)) {
            // A given position may not lie before the previous one: 0.7 followed by 0.3 becomes
            // 0.7 twice. As p starts at 0, a negative first position becomes 0.
            p = stops[i].position = std::max(p, stops[i].position);
            ++i;
            continue;
        }
        // j runs to the first stop after i that has a position, or to n. That stop is raised to at
        // least p before it serves as the upper end, so the run cannot go backwards towards it.
        int j = i;
        while (j < n && !std::isfinite(stops[j].position)) ++j;
        float hi = 1;
        if (j < n) hi = stops[j].position = std::max(p, stops[j].position);
        // The run's ends are the stops around it; a run at the start includes
        // 0 and one at the end includes 1.
        int from_start = i == 0 ? 1 : 0, to_end = j == n ? 1 : 0;
        // For 0.2, two bare stops and 0.8 this is 2 + 1 = 3 steps. For three bare stops alone it
        // is 3 + 1 - 1 - 1 = 2. A single bare stop gives 0, which the test in the loop keeps out
        // of the division.
        int intervals = (j - i) + 1 - from_start - to_end;
        for (int k = i; k < j; ++k)
            stops[k].position = intervals > 0 ? p + (hi - p) * float(k - i + 1 - from_start) / float(intervals) : p;
        p = stops[j - 1].position;
        i = j;
    }
}

// Writes into the stops this object already has and adds none, so it must hold the right number
// before the call. A stop without a partner is blended with a default one.
void gradient::morph(view& v, element* el, const gradient& from, const gradient& to, double t) {
    const gradient_stop missing;
    for (int i = 0; i < stops.size(); ++i) {
        const gradient_stop& a = i < from.stops.size() ? from.stops[i] : missing;
        const gradient_stop& b = i < to.stops.size() ? to.stops[i] : missing;
        if (std::isfinite(a.position)) stops[i].position = morph_float(a.position, finite_or_zero(b.position), t);
        stops[i].color = html::morph_color(v, el, a.color, b.color, t);
    }
    // Run again after blending, since a position is written above only when the starting stop had
    // one.
    fix_stops();
}

null_gradient* null_gradient::shared() {
    // The static handle keeps a reference of its own, so the shared object survives when the last
    // style using it lets go.
    static const tool::handle<null_gradient> none(new null_gradient());
    return none.get();
}

// Must mix in the same geometry that equal compares: start, end and angle.
unsigned linear_gradient::hash() const {
    unsigned h = gradient::hash();
    h = tool::hash_combine(h, hash_of(start));
    h = tool::hash_combine(h, hash_of(end));
    return tool::hash_combine(h, hash_of(angle));
}

bool linear_gradient::is_compatible(const gradient& o) const {
    // Has to come first: it proves that o is a linear gradient, which the cast below takes for
    // granted.
    if (!gradient::is_compatible(o)) return false;
    const auto& g = static_cast<const linear_gradient&>(o);
    return both_given(start, g.start) && both_given(end, g.end) && std::isfinite(angle) == std::isfinite(g.angle);
}

bool linear_gradient::equal(const gradient& o) const {
    if (!gradient::equal(o)) return false;
    const auto& g = static_cast<const linear_gradient&>(o);
    return start == g.start && end == g.end && finite_or_zero(angle) == finite_or_zero(g.angle);
}

void linear_gradient::morph(view& v, element* el, const gradient& from, const gradient& to, double t) {
    gradient::morph(v, el, from, to, t);
    const auto& a = static_cast<const linear_gradient&>(from);
    const auto& b = static_cast<const linear_gradient&>(to);
    morph_point(v, el, start, a.start, b.start, t);
    morph_point(v, el, end, a.end, b.end, t);
    // Without a starting angle the result has none either. is_compatible lets only pairs through
    // where both or neither have one.
    angle = std::isfinite(a.angle) ? morph_float(a.angle, finite_or_zero(b.angle), t) : tool::float_v::undefined_value;
}

tool::value linear_gradient::to_value() const { return V::make_function(tool::ustring(u"linear-gradient")); }

unsigned radial_gradient::hash() const {
    // Shape and size are packed into one number, the size in the low four bits, so that swapping
    // their values changes the hash.
    unsigned h = tool::hash_combine(gradient::hash(), tool::hash(unsigned(shape) << 4 | unsigned(size)));
    h = tool::hash_combine(h, hash_of(center));
    h = tool::hash_combine(h, hash_of(radius));
    return tool::hash_combine(h, hash_of(focus));
}

bool radial_gradient::is_compatible(const gradient& o) const {
    if (!gradient::is_compatible(o)) return false;
    const auto& g = static_cast<const radial_gradient&>(o);
    // Shape and size keywords have no in-between values, so they must match exactly; the points
    // only need the same coordinates defined.
    return shape == g.shape && size == g.size && both_given(center, g.center) && both_given(radius, g.radius) &&
           both_given(focus, g.focus);
}

bool radial_gradient::equal(const gradient& o) const {
    if (!gradient::equal(o)) return false;
    const auto& g = static_cast<const radial_gradient&>(o);
    return shape == g.shape && size == g.size && center == g.center && radius == g.radius && focus == g.focus;
}

// Blends the stops and the three points. Shape and size are not touched, so the object must
// already carry those shared by both ends.
void radial_gradient::morph(view& v, element* el, const gradient& from, const gradient& to, double t) {
    gradient::morph(v, el, from, to, t);
    const auto& a = static_cast<const radial_gradient&>(from);
    const auto& b = static_cast<const radial_gradient&>(to);
    morph_point(v, el, center, a.center, b.center, t);
    morph_point(v, el, radius, a.radius, b.radius, t);
    morph_point(v, el, focus, a.focus, b.focus, t);
}

tool::value radial_gradient::to_value() const { return V::make_function(tool::ustring(u"radial-gradient")); }

// Reads a point from side words, lengths or a mix, as one value or a list. A coordinate that is
// not named becomes 50%: "left" is (0%, 50%), and "to left" is (100%, 50%), since a gradient going
// left begins on the right.
bool parse_gradient_position(const V& v, length_point& pt) {
    tool::slice<V> items = items_of(v);
    if (items.length > 2) return false;
    const size_v pr0(0, size_v::PR), pr100(100000, size_v::PR);
    bool target = false;  // "to": the sides named are where the gradient goes
    int coordinates = 0;  // items other than "to" read so far
    bool first_vertical = false;
    for (size_t i = 0; i < items.length; ++i) {
        const V& it = items[i];
        if (i == 0 && is_word(it, u"to")) {
            target = true;
            continue;
        }
        if (is_word(it, u"left"))
            pt.x = target ? pr100 : pr0;
        else if (is_word(it, u"right"))
            pt.x = target ? pr0 : pr100;
        else if (is_word(it, u"top"))
            pt.y = target ? pr100 : pr0;
        else if (is_word(it, u"bottom"))
            pt.y = target ? pr0 : pr100;
        else if (is_word(it, u"center"))
            ;
        else if (it.is_length()) {
            // The first length is x and the second y, unless the first item was top or bottom: in
            // "top 10px" the word has taken y, so the 10px is x.
            size_v& dest = coordinates == 0 || first_vertical ? pt.x : pt.y;
            if (!dest.set(it, size_v::AS_NUMBER)) return false;
        } else
            return false;
        // Counts the items other than a leading "to", and remembers from the first of them whether
        // it was a vertical side.
        if (coordinates++ == 0) first_vertical = is_word(it, u"top") || is_word(it, u"bottom");
    }
    const size_v half(50000, size_v::PR);
    // "center" writes nothing in the loop and gets its 50% here.
    if (pt.x.is_undefined()) pt.x = half;
    if (pt.y.is_undefined()) pt.y = half;
    return true;
}

// Reads the form that has shape, size and optional centre in one list, such as "circle 20px at
// 10px 30px". It needs at least two items; a shape word alone is left to parse_radial_size.
bool parse_radial(const V& v, radial_gradient::SHAPE& shape, radial_gradient::SIZE& size, length_point& center,
                  length_point& radius) {
    if (!v.is_array() || !v.get_array()) return false;
    tool::slice<V> items = v.get_array()->items.items();
    size_t n = items.length, i = 0;
    if (n < 2) return false;
    size_v a, b;
    radial_gradient::SIZE sz;
    if (is_word(items[0], u"circle")) {
        // One length is the radius in both directions and makes the shape EXPLICIT. A size keyword
        // keeps the circle, and its radius stays undefined.
        if (read_length(a, items[1])) {
            shape = radial_gradient::EXPLICIT;
            radius.x = radius.y = a;
        } else if (size_keyword(items[1], sz)) {
            shape = radial_gradient::CIRCLE;
            size = sz;
        } else
            return false;
        i = 2;
    } else if (is_word(items[0], u"ellipse")) {
        // Two lengths are tried before the keyword, and i moves past what was used: 3 items here,
        // 2 for a keyword, so "at" is looked for in the right place.
        if (n >= 3 && read_length(a, items[1]) && read_length(b, items[2])) {
            shape = radial_gradient::EXPLICIT;
            radius.x = a;
            radius.y = b;
            i = 3;
        } else if (size_keyword(items[1], sz)) {
            shape = radial_gradient::ELLIPSE;
            size = sz;
            i = 2;
        } else
            return false;
    } else
        return false;
    // Needs "at" and two lengths. For "circle 20px at 10px 30px" i is 2 and n is 5, so items 2, 3
    // and 4 exist. Without them the centre is left for the caller to fill in.
    if (i + 2 < n && is_word(items[i], u"at") && read_length(a, items[i + 1]) &&
        read_length(b, items[i + 2])) {
        center.x = a;
        center.y = b;
    }
    return true;
}

bool parse_radial_size(const V& v, radial_gradient::SHAPE& shape, radial_gradient::SIZE& size,
                       length_point& radius) {
    tool::slice<V> items = items_of(v);
    if (items.length == 0 || items.length > 2) return false;
    size_v a, b;
    // One length serves as both radii; two are the horizontal and then the vertical one. The
    // second is read before anything is written, so a bad one changes nothing.
    if (read_length(a, items[0])) {
        if (items.length == 1) {
            shape = radial_gradient::EXPLICIT;
            radius.x = radius.y = a;
            return true;
        }
        if (!read_length(b, items[1])) return false;
        shape = radial_gradient::EXPLICIT;
        radius.x = a;
        radius.y = b;
        return true;
    }
    if (!items[0].is_string()) return false;
    // Set before the words are read, so a shape word without a size keyword ends up with the
    // farthest corner; a size keyword after it overrides this.
    size = radial_gradient::FARTHEST_CORNER;
    if (is_word(items[0], u"ellipse"))
        shape = radial_gradient::ELLIPSE;
    else if (is_word(items[0], u"circle"))
        shape = radial_gradient::CIRCLE;
    radial_gradient::SIZE sz;
    if (items.length == 2 && size_keyword(items[1], sz)) {
        size = sz;
        return true;
    }
    // A shape word alone takes the farthest corner; without this the call
    // would read the word as a stop and fail.
    return items.length == 1 && (is_word(items[0], u"ellipse") || is_word(items[0], u"circle"));
}

// Accepts an angle alone, or a list of an angle and an optional length. The length is left alone
// when none is given.
bool parse_angled_gradient(const V& v, tool::float_v& angle, size_v& length) {
    if (v.type() == V::T_ANGLE) {
        angle = value_to_radians(v, 0);
        return true;
    }
    if (!v.is_array() || !v.get_array()) return false;
    tool::slice<V> items = v.get_array()->items.items();
    if (items.length < 1 || items.length > 2 || items[0].type() != V::T_ANGLE) return false;
    // Read into a local so that a bad length refuses the list before the angle has been written.
    size_v len;
    if (items.length == 2 && !read_length(len, items[1])) return false;
    angle = value_to_radians(items[0], 0);
    if (items.length == 2) length = len;
    return true;
}

bool background_gradient(tool::value_handle<gradient>& out, const V& v) {
    if (is_none_value(v)) {
        // "none" is a real value here: the handle gets the shared null gradient, so it can be told
        // apart from a handle that was never set.
        out = null_gradient::shared();
        return true;
    }
    const tool::function_value* f = v.is_function() ? v.get_function() : nullptr;
    if (!f || f->params.size() <= 2) return false;
    const auto& params = f->params;
    int n = params.size(), k = 0;
    // Owns the new gradient from here on, so each early return below frees it.
    tool::handle<gradient> g;
    if (f->name == tool::wchars(u"linear-gradient")) {
        auto* lg = new linear_gradient();
        g = lg;
        // k counts the parameters used up as geometry. Start, end and angle are each optional but
        // come in this order. With (45deg, red, blue) neither position is found, the angle takes
        // parameter 0, and the stops begin at k = 1.
        if (parse_gradient_position(params.value(0), lg->start)) k = 1;
        if (k < n && parse_gradient_position(params.value(k), lg->end)) ++k;
        if (k < n && params.value(k).type() == V::T_ANGLE) lg->angle = value_to_radians(params.value(k++), 0);
    } else if (f->name == tool::wchars(u"radial-gradient")) {
        auto* rg = new radial_gradient();
        g = rg;
        // The combined list is tried first. Otherwise the centre and the size may come as two
        // separate parameters, in that order and each optional.
        if (parse_radial(params.value(0), rg->shape, rg->size, rg->center, rg->radius))
            k = 1;
        else {
            if (parse_gradient_position(params.value(0), rg->center)) k = 1;
            if (k < n && parse_radial_size(params.value(k), rg->shape, rg->size, rg->radius)) ++k;
        }
        // No centre named: the box's centre, not its corner.
        const size_v half(50000, size_v::PR);
        if (rg->center.x.is_undefined()) rg->center.x = half;
        if (rg->center.y.is_undefined()) rg->center.y = half;
    } else
        return false;
    // Built aside: a stop that fails leaves the handle as it was.
    for (; k < n; ++k) {
        gradient_stop s;
        if (!read_stop(s, params.value(k))) return false;
        g->stops.push(s);
    }
    // Done before the gradient is handed out, so its users find a position on each stop.
    g->fix_stops();
    out = g.get();
    return true;
}

} // namespace html
