// Lengths as values and text, their equality, hash and interpolation.
#include "html/css/size_v.h"
#include <cmath>
#include <cstdint>
#include <iterator>
#include "html/css/pixels.h"
#include "tool/eval/conduit.h"
#include "tool/function_value.h"
#include "tool/hash.h"
#include "tool/text.h"
#include "tool/value.h"
#include "tool/value_text.h"

namespace html {

namespace {

using V = tool::value;

// Fixed point never leaves 32 bits: out-of-range and NaN numbers saturate
// instead of overflowing the conversion.
int32_t clamp32(double d) {
    // NaN is the only value unequal to itself. It has to be caught first, because it fails both
    // range tests below and would reach the cast, which is undefined for it.
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    // The cast drops the fraction towards zero, so callers that want rounding do it before
    // calling.
    return int32_t(d);
}
// Halves round away from zero: 12.5 gives 12500 and 1.0006 gives 1001.
int32_t fixed(double v) { return clamp32(std::round(v * 1000)); }
// The same scaling in single precision, which differs for large numbers: 16777.217 gives 16777216
// here but 16777217 from fixed(). Swapping one for the other changes stored payloads and so breaks
// equality between lengths.
int32_t fixed_f(double v) { return clamp32(std::roundf(float(v) * 1000.0f)); }

// One spelling of a length. `code` becomes the payload unchanged, not multiplied by 1000: a
// keyword code for unit KEYWORD, or the step -1 or 1 for unit REL.
struct keyword_word {
    const char16_t* word;
    unsigned unit;
    int code;
};
// The keyword lengths that text spells; "none" and "inherit" are not among them.
const keyword_word length_words[] = {
    {u"xx-small", size_v::KEYWORD, V::XX_SMALL},
    {u"x-small", size_v::KEYWORD, V::X_SMALL},
    {u"small", size_v::KEYWORD, V::SMALL},
    {u"medium", size_v::KEYWORD, V::MEDIUM},
    {u"large", size_v::KEYWORD, V::LARGE},
    {u"x-large", size_v::KEYWORD, V::X_LARGE},
    {u"xx-large", size_v::KEYWORD, V::XX_LARGE},
    {u"smaller", size_v::REL, -1},
    {u"larger", size_v::REL, 1},
    {u"thin", size_v::KEYWORD, V::THIN},
    {u"thick", size_v::KEYWORD, V::THICK},
    {u"auto", size_v::KEYWORD, V::AUTO},
    {u"min-content", size_v::KEYWORD, V::MIN_CONTENT},
    {u"min-intrinsic", size_v::KEYWORD, V::MIN_CONTENT},
    {u"max-content", size_v::KEYWORD, V::MAX_CONTENT},
    {u"max-intrinsic", size_v::KEYWORD, V::MAX_CONTENT},
    {u"ui-scale", size_v::KEYWORD, V::UI_SCALE},
    {u"system-scrollbar-height", size_v::KEYWORD, V::SYSTEM_SCROLLBAR_HEIGHT},
    {u"window-scrollbar-height", size_v::KEYWORD, V::SYSTEM_SCROLLBAR_HEIGHT},
    {u"system-scrollbar-width", size_v::KEYWORD, V::SYSTEM_SCROLLBAR_WIDTH},
    {u"window-scrollbar-width", size_v::KEYWORD, V::SYSTEM_SCROLLBAR_WIDTH},
    {u"system-small-icon-height", size_v::KEYWORD, V::SYSTEM_SMALL_ICON_HEIGHT},
    {u"window-icon-height", size_v::KEYWORD, V::SYSTEM_SMALL_ICON_HEIGHT},
    {u"system-small-icon-width", size_v::KEYWORD, V::SYSTEM_SMALL_ICON_WIDTH},
    {u"window-icon-width", size_v::KEYWORD, V::SYSTEM_SMALL_ICON_WIDTH},
    {u"system-border-width", size_v::KEYWORD, V::SYSTEM_BORDER_WIDTH},
    {u"window-border-width", size_v::KEYWORD, V::SYSTEM_BORDER_WIDTH},
    {u"system-3d-border-width", size_v::KEYWORD, V::SYSTEM_BORDER_3D_WIDTH},
    {u"window-caption-height", size_v::KEYWORD, V::WINDOW_CAPTION_HEIGHT},
    {u"window-button-height", size_v::KEYWORD, V::WINDOW_BUTTON_HEIGHT},
    {u"window-button-width", size_v::KEYWORD, V::WINDOW_BUTTON_WIDTH},
    {u"window-frame-width", size_v::KEYWORD, V::WINDOW_FRAME_WIDTH},
};

// Printed keyword lengths by code; null where a code prints nothing.
const char16_t* const keyword_texts[] = {
    u"none",
    nullptr,
    u"xx-small",
    u"x-small",
    u"small",
    u"medium",
    u"large",
    u"x-large",
    u"xx-large",
    u"thin",
    u"thick",
    u"auto",
    u"inherit",
    u"min-content",
    u"max-content",
    u"ui-scale",
    u"cover",
    u"contain",
    u"system-scrollbar-height",
    u"system-scrollbar-width",
    u"system-small-icon-height",
    u"system-small-icon-width",
    u"system-border-width",
    u"system-3d-border-width",
};

// Matches the whole text, with no trimming. `out` is written only on success, and callers rely on
// that to keep their length as it was when the text is no keyword.
bool keyword_length(tool::wchars text, size_v& out) {
    if (text == tool::wchars(u"*")) {
        out = size_v(1000, size_v::SP);
        return true;
    }
    // The loop reads text[0], so empty text has to leave here.
    if (text.is_empty()) return false;
    for (const keyword_word& w : length_words)
        // The first letter, in either case, before the whole word: most texts
        // that reach here are other keywords ("no-repeat", "left").
        if ((w.word[0] | 0x20) == (text[0] | 0x20) && tool::equal_ignore_case(text, w.word)) {
            out = size_v(w.code, size_v::unit_type(w.unit));
            return true;
        }
    return false;
}

// A number at the slice's start (white space and sign first), the slice
// advanced past it; false with the slice unchanged when there is none.
bool read_number(tool::wchars& text, double& out) {
    // Reading goes through a copy, so the caller's slice moves only once a number was found.
    tool::wchars t = text;
    // NaN as the default marks "no number", since 0 is a valid result; the self-comparison on the
    // next line detects it.
    double d = tool::to_double(t, std::nan(""));
    if (d != d) return false;
    out = d;
    text = t;
    return true;
}

// Pairs a suffix with its unit; shared by the two tables below, which serve different matching
// rules.
struct suffix_unit {
    const char16_t* text;
    unsigned unit;
};
// Whole-text suffixes of html::from_string that round in double precision.
const suffix_unit whole_suffixes[] = {
    {u"px", size_v::PX}, {u"dip", size_v::DIP}, {u"ppx", size_v::PPX},   {u"pt", size_v::PT},
    {u"em", size_v::EM}, {u"rem", size_v::REM}, {u"ex", size_v::EX},     {u"ch", size_v::CH},
    {u"in", size_v::IN}, {u"cm", size_v::CM},   {u"mm", size_v::MM},     {u"pc", size_v::PC},
    {u"vw", size_v::VW}, {u"vh", size_v::VH},   {u"vmin", size_v::VMIN}, {u"vmax", size_v::VMAX},
};
// Leading suffixes of html::parse_size_v; the longest match wins, so "pct"
// is not read as "pc".
const suffix_unit leading_suffixes[] = {
    {u"px", size_v::PX}, {u"ppx", size_v::PPX}, {u"dip", size_v::DIP},   {u"pt", size_v::PT},
    {u"em", size_v::EM}, {u"ch", size_v::CH},   {u"rem", size_v::REM},   {u"ex", size_v::EX},
    {u"in", size_v::IN}, {u"cm", size_v::CM},   {u"mm", size_v::MM},     {u"pc", size_v::PC},
    {u"vw", size_v::VW}, {u"vh", size_v::VH},   {u"vmin", size_v::VMIN}, {u"vmax", size_v::VMAX},
    {u"fx", size_v::SP}, {u"fr", size_v::SP},   {u"%", size_v::PR},      {u"pct", size_v::PR},
};

bool is_number_tag(const V& v) {
    return v.type() == V::T_INT || v.type() == V::T_FLOAT || v.type() == V::T_BIG_INT;
}
// The number of an integer, float or 64-bit integer value.
double number_of(const V& v) {
    // A 64-bit integer is read through its own getter; as a double it stays exact up to 2^53, far
    // beyond what clamp32 lets through.
    return v.type() == V::T_BIG_INT ? double(v.get_int64()) : v.get_numeric(0);
}

// Mixes one (unit, payload) pair into the hash.
unsigned mix(unsigned h, unsigned unit, int64_t payload) {
    // The payload is hashed as 64 bits because it may be a pointer, as for a calc() minimum or
    // maximum.
    unsigned k = tool::hash(unit) ^ tool::hash((unsigned long long)payload);
    // The shifts of the running hash make order count, so the same length as a minimum and as a
    // maximum hashes differently.
    return h ^ (k + 0x9e3779b9u + (h << 6) + (h >> 2));
}

// Uses the hash stored in the expression when it is not 0; otherwise it is computed from the code
// and the parent chain and not stored back. Constants are left out of the computed hash, so
// expressions that differ only in them may collide and same_expression has to tell them apart.
unsigned expression_hash(const tool::eval::conduit* c) {
    if (!c) return 0;
    if (c->hash) return c->hash;
    unsigned h = tool::murmur3_32(c->code.begin(), size_t(c->code.size()), 15);
    return c->parent ? mix(h, 15, expression_hash(c->parent)) : h;
}

// Same code, same constants, and equal chained expressions.
bool same_expression(const tool::eval::conduit* a, const tool::eval::conduit* b) {
    // Walks both parent chains in step, comparing one link per round.
    for (;;) {
        // Also ends the walk with success when both chains run out together, as both pointers are
        // then null.
        if (a == b) return true;
        // One chain is longer than the other, or only one side holds an expression.
        if (!a || !b) return false;
        // A hash of 0 means none is stored, so hashes can rule out equality only when both are
        // set. Equal hashes prove nothing, and the full comparison follows.
        if (a->hash && b->hash && a->hash != b->hash) return false;
        // Equal sizes are also what keeps the two index loops below within b's arrays.
        if (a->code.size() != b->code.size() || a->literals.size() != b->literals.size())
            return false;
        for (int i = 0; i < a->code.size(); ++i)
            if (a->code[i] != b->code[i]) return false;
        for (int i = 0; i < a->literals.size(); ++i)
            if (!(a->literal(i) == b->literal(i))) return false;
        a = a->parent;
        b = b->parent;
    }
}

// Only unit EXPR keeps a pointer in the payload; for other units it is a number and must not be
// cast. A zero payload is the empty calc(), which holds nothing to count.
void add_ref(uint32_t unit, int64_t payload) {
    if (unit == size_v::EXPR && payload) reinterpret_cast<tool::eval::conduit*>(payload)->add_ref();
}
void release(uint32_t unit, int64_t payload) {
    if (unit == size_v::EXPR && payload) reinterpret_cast<tool::eval::conduit*>(payload)->release();
}
// One (unit, payload) part takes another's, counting a held expression.
void assign_part(uint32_t& unit, int64_t& payload, uint32_t from_unit, int64_t from_payload) {
    // The new reference is taken before the old one is dropped: if both parts hold the same
    // expression, releasing first could destroy it while it is still needed.
    add_ref(from_unit, from_payload);
    release(unit, payload);
    unit = from_unit;
    payload = from_payload;
}

// The fixed-point form of a plain number by the conversion mode.
bool number_length(const V& v, size_v::NUMERIC_CONVERSION conv, size_v& out) {
    double d = number_of(v);
    switch (conv) {
    case size_v::AS_NUMBER:
        out = size_v(fixed(d), size_v::NUMBER);
        return true;
    case size_v::AS_PX:
        out = size_v(fixed(d), size_v::PX);
        return true;
    // Floats are brought to whole dips before scaling: 2.6 becomes trunc(3.1) = 3, payload 3000.
    // Integers are already whole and are only scaled.
    case size_v::AS_DIP:
        out =
            size_v(v.type() == V::T_FLOAT ? clamp32(std::trunc(d + 0.5) * 1000) : clamp32(d * 1000),
                   size_v::DIP);
        return true;
    // The factor 100 turns the fraction into percent and 1000 into fixed point: 0.5 gives 50000,
    // which is 50%.
    case size_v::AS_FRACTION:
        out = size_v(clamp32(std::roundf(float(d) * 100.0f * 1000.0f)), size_v::PR);
        return true;
    }
    return false;
}

// fx(weight), fx(weight, min, max) and fx(weight, min: m, max: x).
bool flex_call(const tool::function_value& f, size_v& out) {
    const tool::value_dictionary& p = f.params;
    // The weight is required and must be a plain number; a length such as 10px is refused here.
    if (p.size() < 1 || !is_number_tag(p.value(0))) return false;
    // Built in a local so that a bad argument further on leaves `out` untouched. A weight of 1.5
    // gives payload 1500.
    size_v r(clamp32(number_of(p.value(0)) * 1000), size_v::SP);
    if (p.size() > 1) {
        // The key of the second argument picks the form. Once it is named, each later argument
        // must be named min or max too, in either order; if a name is repeated, the last one wins.
        if (!p.key(1).is_undefined()) {
            for (int i = 1; i < p.size(); ++i) {
                // An argument without a name yields the empty string here, which matches neither
                // word and fails the call.
                tool::ustring name = p.key(i).get(u"");
                size_v m;
                if (!p.value(i).is_length() || !m.set(p.value(i))) return false;
                if (name == u"min")
                    r.set_min(m);
                else if (name == u"max")
                    r.set_max(m);
                else
                    return false;
            }
        } else {
            size_v m;
            if (!p.value(1).is_length() || !m.set(p.value(1))) return false;
            r.set_min(m);
            if (p.size() > 2) {
                size_v x;
                if (!p.value(2).is_length() || !x.set(p.value(2))) return false;
                r.set_max(x);
            }
        }
    }
    out = r;
    return true;
}

void print_number(tool::ustring& out, int32_t n, const char16_t* suffix) {
    // Whole numbers print without a decimal part: 12000 gives "12" and 12500 gives "12.5", each
    // followed by the suffix.
    if (n % 1000 == 0)
        out.format(u"%d%s", n / 1000, suffix);
    else
        out.format(u"%g%s", double(n) / 1000, suffix);
}

} // namespace

// The parts are copied raw, then each held expression gets a reference of its own, which this
// object's destructor gives back through clear().
size_v::size_v(const size_v& s)
    : unit(s.unit), min_unit(s.min_unit), max_unit(s.max_unit), payload(s.payload),
      min_payload(s.min_payload), max_payload(s.max_payload) {
    add_ref(unit, payload);
    add_ref(min_unit, min_payload);
    add_ref(max_unit, max_payload);
}

size_v::size_v(size_v&& s) noexcept
    : unit(s.unit), min_unit(s.min_unit), max_unit(s.max_unit), payload(s.payload),
      min_payload(s.min_payload), max_payload(s.max_payload) {
    // The references move over uncounted, so the source has to be emptied; otherwise its
    // destructor would release expressions this object now owns.
    s.unit = s.min_unit = s.max_unit = NONE;
    s.payload = s.min_payload = s.max_payload = 0;
}

// Copies first and then moves the copy in, so new references exist before the old ones are
// released. Assigning a length that shares this one's expression therefore never lets its count
// reach zero.
size_v& size_v::operator=(const size_v& s) {
    if (this != &s) {
        size_v copy(s);
        *this = std::move(copy);
    }
    return *this;
}

size_v& size_v::operator=(size_v&& s) noexcept {
    // Without this test a self-move would clear the length and then copy the zeros back.
    if (this != &s) {
        // Gives up the held references before the fields are overwritten; the source still owns
        // its own, so a shared expression survives.
        clear();
        unit = s.unit, min_unit = s.min_unit, max_unit = s.max_unit;
        payload = s.payload, min_payload = s.min_payload, max_payload = s.max_payload;
        s.unit = s.min_unit = s.max_unit = NONE;
        s.payload = s.min_payload = s.max_payload = 0;
    }
    return *this;
}

void size_v::clear() {
    // All releases come before the fields are reset, because release() needs the unit to know
    // whether the payload is a pointer.
    release(unit, payload);
    release(min_unit, min_payload);
    release(max_unit, max_payload);
    unit = min_unit = max_unit = NONE;
    payload = min_payload = max_payload = 0;
}

// Returns a borrowed pointer, valid while this length holds the expression. It is null for other
// units and also for an empty calc(), so null alone does not mean "not calc()".
tool::eval::conduit* size_v::expression() const {
    return unit == EXPR ? reinterpret_cast<tool::eval::conduit*>(payload) : nullptr;
}

void size_v::set_expression(tool::eval::conduit* c) {
    // Counted before the release below, since `c` may be the expression already held.
    if (c) c->add_ref();
    release(unit, payload);
    // A null `c` leaves the empty calc(): unit EXPR with payload 0. Minimum and maximum are not
    // touched.
    unit = EXPR;
    payload = reinterpret_cast<int64_t>(c);
}

bool size_v::is_auto() const { return is_keyword(V::AUTO); }
bool size_v::is_inherit() const { return is_keyword(V::INHERIT); }

// Takes only the main part of `m`; a minimum or maximum that `m` itself carries is dropped.
void size_v::set_min(const size_v& m) { assign_part(min_unit, min_payload, m.unit, m.payload); }
void size_v::set_max(const size_v& m) { assign_part(max_unit, max_payload, m.unit, m.payload); }

// The result holds its own reference, so it outlives this length; it is empty when no minimum was
// set.
size_v size_v::get_min() const {
    size_v r;
    assign_part(r.unit, r.payload, min_unit, min_payload);
    return r;
}

size_v size_v::get_max() const {
    size_v r;
    assign_part(r.unit, r.payload, max_unit, max_payload);
    return r;
}

// Dispatches on the value's type. Each failing path returns before anything is assigned, so a
// refused value leaves the length as it was. `conv` affects plain numbers only.
bool size_v::set(const tool::value& v, NUMERIC_CONVERSION conv) {
    switch (v.type()) {
    case V::T_NULL:
        if (v.units() == V::NULL_NONE) {
            clear();
            return true;
        }
        if (v.units() == V::NULL_AUTO || v.units() == V::NULL_INHERIT) {
            *this = size_v(v.units() == V::NULL_AUTO ? V::AUTO : V::INHERIT, KEYWORD);
            return true;
        }
        return false;
    case V::T_FUNCTION: {
        const tool::function_value* f = v.get_function();
        if (!f) return false;
        if (f->name == u"fx") return flex_call(*f, *this);
        if (f->name == u"width" || f->name == u"height") {
            // The percentage keeps its fixed-point number and only changes unit: width(50%) turns
            // unit PR, payload 50000 into unit PR_WIDTH, payload 50000.
            if (f->params.size() != 1) return false;
            const V& p = f->params.value(0);
            if (p.type() != V::T_LENGTH || p.units() != PR) return false;
            *this = size_v(int32_t(p.raw()), f->name == u"width" ? PR_WIDTH : PR_HEIGHT);
            return true;
        }
        return false;
    }
    case V::T_OBJECT: {
        // The cast gives null for objects of another kind, which are no lengths.
        auto* c = dynamic_cast<tool::eval::conduit*>(v.get_object());
        if (!c) return false;
        // Drops an old minimum and maximum, which set_expression would keep. `v` still refers to
        // the object, so `c` stays alive even when this length held it too.
        clear();
        set_expression(c);
        return true;
    }
    case V::T_STRING: {
        tool::wchars s = v.get_chars();
        // -1 stands for "no position word"; real positions run from 0 to 100000, that is 0% to
        // 100%.
        int32_t pos = -1;
        if (s == tool::wchars(u"top") || s == tool::wchars(u"left"))
            pos = 0;
        else if (s == tool::wchars(u"center"))
            pos = 50000;
        else if (s == tool::wchars(u"right") || s == tool::wchars(u"bottom"))
            pos = 100000;
        if (pos >= 0) {
            *this = size_v(pos, PR);
            return true;
        }
        // Anything that is not a position word is tried as a keyword, including "*" for a flex
        // weight of 1.
        size_v k;
        if (!keyword_length(s, k)) return false;
        *this = k;
        return true;
    }
    case V::T_INT:
        // An integer tagged with a unit from EM (1) to NUMBER (14) already holds a payload and is
        // stored unscaled: 12500 tagged PX is 12.5px. Other integers go on as plain numbers and
        // are scaled by `conv`.
        if (v.units() >= 1 && v.units() <= 14) {
            *this = size_v(v.get_int(0), unit_type(v.units()));
            return true;
        }
        [[fallthrough]];
    case V::T_FLOAT:
    case V::T_BIG_INT: {
        size_v n;
        if (!number_length(v, conv, n)) return false;
        *this = n;
        return true;
    }
    case V::T_LENGTH:
        // A length value never carries an expression: unit 15 there is the
        // empty calc() that to_value gives back.
        if (v.units() > CH) return false;
        *this =
            v.units() == EXPR ? size_v(0, EXPR) : size_v(int32_t(v.raw()), unit_type(v.units()));
        return true;
    default:
        return false;
    }
}

tool::value size_v::to_value() const {
    switch (unit) {
    case NONE:
        return tool::value();
    // A held expression is given only as text, which set() does not accept back; just the empty
    // calc() makes the round trip.
    case EXPR:
        return payload ? tool::value(tool::wchars(u"calc(...)")) : V::make_length(0, EXPR);
    // Builds the call in the shape set() reads, one percentage argument, so these two units
    // convert both ways.
    case PR_WIDTH:
    case PR_HEIGHT: {
        tool::value f = V::make_function(tool::ustring(unit == PR_WIDTH ? u"width" : u"height"));
        f.get_function()->push(V::make_length(number(), PR));
        return f;
    }
    default:
        return V::make_length(number(), unit);
    }
}

tool::ustring size_v::units_to_string() const {
    tool::ustring s;
    switch (unit) {
    case PR:
        print_number(s, number(), u"%");
        return s;
    case PR_WIDTH:
    case PR_HEIGHT:
        // The suffix closes the bracket that the next line opens: 50000 becomes "50%)" and then
        // "width(50%)".
        print_number(s, number(), u"%)");
        return (unit == PR_WIDTH ? tool::ustring(u"width(") : tool::ustring(u"height(")) + s;
    case KEYWORD:
        // The code is checked against the table before indexing; a code past its end or with a
        // null entry gives empty text.
        if (payload >= 0 && payload < int64_t(std::size(keyword_texts)) && keyword_texts[payload])
            return tool::ustring(keyword_texts[payload]);
        return s;
    case NUMBER:
        return tool::ustring(u"#");
    case EXPR:
        return tool::ustring(u"calc()");
    default: {
        const char16_t* t = tool::length_unit_text(unit);
        return t ? tool::ustring(t) : s;
    }
    }
}

tool::ustring size_v::to_string() const {
    // For these units the unit text is already the complete text, number included where there is
    // one.
    switch (unit) {
    case PR:
    case KEYWORD:
    case EXPR:
    case PR_WIDTH:
    case PR_HEIGHT:
        return units_to_string();
    case NONE:
    case REL:
        return tool::ustring();
    default: {
        tool::ustring suffix = units_to_string();
        // A unit without text prints nothing at all, rather than a bare number that would read as
        // another unit.
        if (suffix.is_empty()) return suffix;
        tool::ustring s;
        print_number(s, number(), suffix.c_str());
        return s;
    }
    }
}

bool size_v::operator==(const size_v& o) const {
    // Has to precede the unit test, because 0px and 0% differ in unit yet are equal. hash() starts
    // with the same test to stay in line.
    if (is_zero() && o.is_zero()) return true;
    if (unit != o.unit) return false;
    // Two calc() lengths may hold separate objects, so their content is compared, not the
    // pointers.
    if (unit == EXPR) return same_expression(expression(), o.expression());
    // A calc() minimum or maximum compares by pointer here, matching hash(), which mixes in the
    // raw payload.
    return payload == o.payload && min_unit == o.min_unit && min_payload == o.min_payload &&
           max_unit == o.max_unit && max_payload == o.max_payload;
}

unsigned size_v::hash() const {
    // note: every zero length equals every other, so all hash alike.
    if (is_zero()) return 0x9e3779b9u;
    // An expression is hashed by content, because equal ones can sit at different addresses.
    unsigned h = unit == EXPR ? mix(0, unit, expression_hash(expression())) : mix(0, unit, payload);
    if (min_unit) h = mix(h, min_unit, min_payload);
    if (max_unit) h = mix(h, max_unit, max_payload);
    return h;
}

// Both ends are taken by value, so the conversions below do not reach the caller's lengths.
bool size_v::morph(view& v, element* el, size_v from, size_v to, double t) {
    auto to_ppx = [&](size_v& s) {
        html::pixels px(v, el, s, gool::geom::size_t<int>());
        s = size_v(clamp32(std::trunc(px.width_f()) * 1000), PPX);
    };
    // The order of the tests decides mixed pairs: flex goes before percent, so from fx(1) to 50%
    // the far end becomes 0 flex. From 50% to 20px it becomes 0%, and the run goes from 50% down
    // to 0%.
    if (from.unit != to.unit) {
        if (from.unit == SP)
            to = size_v(0, SP);
        else if (to.unit == SP)
            from = size_v(0, SP);
        else if (from.unit == PR)
            to = size_v(0, PR);
        else if (to.unit == PR)
            from = size_v(0, PR);
        else {
            to_ppx(from);
            to_ppx(to);
        }
    } else if (from.unit == EXPR) {
        // Two calc() payloads are pointers and cannot be interpolated, so both ends become pixels
        // first.
        to_ppx(from);
        to_ppx(to);
    }
    int64_t before = payload;
    // Worked out in double because the difference of two 32-bit numbers can overflow. From 10px to
    // 20px at t = 0.25 the step is 2500, giving payload 12500.
    double step = std::trunc((double(to.number()) - double(from.number())) * t);
    *this = size_v(clamp32(double(from.number()) + step), from.units());
    return payload != before;
}

void from_string(size_v& out, tool::wchars text, SIZE_FROM_STRING mode) {
    out.clear();
    if (text.is_empty()) return;
    if (text == tool::wchars(u"*")) {
        out = size_v(1000, size_v::SP);
        return;
    }
    tool::wchars rest = text;
    double v = 0;
    // Text without a leading number can only be a keyword; if it is none, `out` stays empty from
    // the clear() above.
    if (!read_number(rest, v)) {
        keyword_length(text, out);
        return;
    }
    // The mode matters only here, for a number with nothing after it.
    if (rest.is_empty()) {
        switch (mode) {
        case SFS_NUMBER:
            out = size_v(fixed(v), size_v::NUMBER);
            break;
        case SFS_PPX:
            out = size_v(fixed(v), size_v::PPX);
            break;
        case SFS_DIP:
            out = size_v(fixed(v), size_v::DIP);
            break;
        case SFS_FRACTION:
            out = size_v(clamp32(std::round(v * 100 * 1000)), size_v::PR);
            break;
        }
        return;
    }
    for (const suffix_unit& s : whole_suffixes)
        if (rest == tool::wchars(s.text)) {
            out = size_v(fixed(v), size_v::unit_type(s.unit));
            return;
        }
    // Percent rounds in single precision, as in parse_size_v, so both readers give the same
    // payload. "150%%" is a flex weight of 1.5 (payload 1500), "2*" one of 2, and "12.7#" is cut
    // to the whole number 12.
    if (rest == tool::wchars(u"%"))
        out = size_v(fixed_f(v), size_v::PR);
    else if (rest == tool::wchars(u"%%"))
        out = size_v(clamp32(std::round(v / 100 * 1000)), size_v::SP);
    else if (rest == tool::wchars(u"*"))
        out = size_v(fixed(v), size_v::SP);
    else if (rest == tool::wchars(u"#"))
        out = size_v(clamp32(std::trunc(v) * 1000), size_v::NUMBER);
    else
        out = size_v(fixed(v), size_v::PX);
}

size_v parse_size_v(tool::wchars& text) {
    tool::wchars rest = text;
    double v = 0;
    if (!read_number(rest, v)) return size_v();
    const suffix_unit* best = nullptr;
    size_t best_length = 0;
    for (const suffix_unit& s : leading_suffixes) {
        tool::wchars t(s.text);
        // The length check keeps sub() within the text. In "50pct" both "pc" and "pct" match, and
        // the longer one replaces the shorter whatever their order in the table.
        if (t.length > best_length && rest.length >= t.length && rest.sub(0, t.length) == t) {
            best = &s;
            best_length = t.length;
        }
    }
    // Without a match best_length is 0, so only the number is consumed and the text after it is
    // left for the caller.
    rest.prune(best_length);
    text = rest;
    if (!best) return size_v(fixed(v), size_v::NUMBER);
    // The viewport units have consecutive codes from VW to VMAX, so a range test covers all four;
    // renumbering unit_type would break it.
    bool single =
        best->unit == size_v::PR || (best->unit >= size_v::VW && best->unit <= size_v::VMAX);
    return size_v(single ? fixed_f(v) : fixed(v), size_v::unit_type(best->unit));
}

// Undoes the fixed point and then the percent: 50% is stored as 50000, giving 50 and then 0.5.
// Integers are not accepted and yield `def`.
float fraction_value(const tool::value& v, float def) {
    if (v.type() == V::T_LENGTH && v.units() == size_v::PR)
        return float(int32_t(v.raw())) / 1000 / 100;
    if (v.type() == V::T_FLOAT) return float(v.get_numeric(def));
    return def;
}

float value_to_radians(const tool::value& v, float def) {
    if (v.type() == V::T_ANGLE) return float(v.get_numeric(def));
    // The factor is pi / 180, rounded: 180 gives about 3.14159.
    if (is_number_tag(v)) return float(number_of(v) * 0.0174533);
    return def;
}

} // namespace html
