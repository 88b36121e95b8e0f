// The value record: construction, sharing and release of payloads, equality,
// hashing and the numeric and truth readers.
#include "tool/value.h"
#include <bit>
#include <cmath>
#include <cstring>
#include "sdk/eom_asset.h"
#include "tool/array.h"
#include "tool/date_time.h"
#include "tool/function_value.h"
#include "tool/object.h"
#include "tool/object_proxy.h"
#include "tool/text.h"

namespace tool {

namespace {

using byte_block = array<unsigned char>;

// The detour through uint64_t makes the narrowing modular: a word of -1 gives 0xFFFFFFFF, and
// int(lo(w)) turns that back into -1.
inline unsigned lo(int64_t w) { return unsigned(uint64_t(w)); }
// The shift runs on the unsigned word, so no sign bits are dragged down into the result.
inline unsigned hi(int64_t w) { return unsigned(uint64_t(w) >> 32); }

} // namespace

// --- the record ------------------------------------------------------------

int64_t value::raw() const {
    // The payload is a plain byte array, so words, doubles and pointers go in and out by memcpy; a
    // cast pointer would break the aliasing rules.
    int64_t w;
    std::memcpy(&w, payload, 8);
    return w;
}

void value::set_word(int64_t w) { std::memcpy(payload, &w, 8); }

double value::dbl() const {
    double d;
    std::memcpy(&d, payload, 8);
    return d;
}

void* value::pointer() const {
    void* p;
    std::memcpy(&p, payload, sizeof p);
    return p;
}

// Writes sizeof p bytes only. Where pointers are four bytes the other four keep what they held, so
// callers start from a zeroed payload; get_bool tests the whole word of an object.
void value::set_pointer(const void* p) { std::memcpy(payload, &p, sizeof p); }

value::value(double d) : tag(T_FLOAT) { std::memcpy(payload, &d, 8); }

value::value(value&& v) noexcept : tag(v.tag), unit(v.unit) {
    // note: every payload is relocatable as bytes (strings and byte blocks are one pointer).
    std::memcpy(payload, v.payload, 8);
    // Emptying the source hands the reference over: its destructor still runs clear(), which must
    // find nothing to release.
    v.tag = T_UNDEFINED;
    v.unit = 0;
    v.set_word(0);
}

// The payload is raw storage, so the string is built in place; clear() runs its destructor by
// hand, chosen by the tag.
value::value(wchars text, unsigned units) : tag(T_STRING), unit(units) { new (payload) ustring(text); }

value::value(const ustring& s, unsigned units) : tag(T_STRING), unit(units) { new (payload) ustring(s); }

value::value(const string& utf8, unsigned units) : tag(T_STRING), unit(units) { new (payload) ustring(utf8); }

value::value(resource* r, unsigned units) {
    if (r) *this = holding(T_RESOURCE, r, units);
}

value::value(object* o, unsigned units) {
    if (!o) return;
    o->add_ref();
    tag = T_OBJECT;
    unit = units;
    set_pointer(o);
}

// note: tags 9, 10, 11, 13 and 15 store the object's resource address.
resource* value::counted() const {
    switch (tag) {
    case T_ARRAY:
    case T_MAP:
    case T_FUNCTION:
    case T_OBJECT_PROXY:
    case T_RESOURCE: return static_cast<resource*>(pointer());
    default: return nullptr;
    }
}

// Each case takes its own reference, matched by the release for the same tag in clear(). Nothing
// held before is released here, so the record must not own a payload yet.
void value::share(const value& v) {
    tag = v.tag;
    unit = v.unit;
    switch (tag) {
    case T_STRING: new (payload) ustring(v.as<ustring>()); break;
    case T_BYTES: new (payload) byte_block(); as<byte_block>().share(v.as<byte_block>()); break;
    case T_ARRAY:
    case T_MAP:
    case T_FUNCTION:
    case T_OBJECT_PROXY:
    case T_RESOURCE:
        v.counted()->add_ref();
        set_pointer(v.pointer());
        break;
    // This payload was stored as an object*, not a resource*, so it is cast back to that type and
    // kept out of counted().
    case T_OBJECT:
        static_cast<object*>(v.pointer())->add_ref();
        set_pointer(v.pointer());
        break;
    case T_ASSET: {
        auto* a = static_cast<eom_asset_t*>(v.pointer());
        a->isa->asset_add_ref(a);
        set_pointer(a);
        break;
    }
    default:
        // A tag beyond the known range is copied without its payload, which stays zero; the kinds
        // that reach this line own nothing.
        if (tag <= T_ASSET) std::memcpy(payload, v.payload, 8);
        break;
    }
}

// Releases by tag and then zeroes the whole record, so a second call does nothing and the
// destructor can follow an explicit clear. A counted kind added to share() needs its release here
// too.
void value::clear() {
    switch (tag) {
    case T_STRING: as<ustring>().~ustring(); break;
    case T_BYTES: as<byte_block>().~byte_block(); break;
    case T_ARRAY:
    case T_MAP:
    case T_FUNCTION:
    case T_OBJECT_PROXY:
    case T_RESOURCE: counted()->release(); break;
    case T_OBJECT: static_cast<object*>(pointer())->release(); break;
    case T_ASSET: {
        auto* a = static_cast<eom_asset_t*>(pointer());
        a->isa->asset_release(a);
        break;
    }
    default: break;
    }
    tag = T_UNDEFINED;
    unit = 0;
    set_word(0);
}

value& value::operator=(const value& v) {
    if (this == &v) return *this;
    // Take the new reference first: `v` may live inside the payload released here.
    value taken(v);
    // The old payload is released inside the move assignment, by which time `taken` holds its own
    // reference.
    return *this = std::move(taken);
}

value& value::operator=(value&& v) noexcept {
    if (this == &v) return *this;
    // `v` may be an element of an array that only this value keeps alive, so its content is moved
    // out before clear() can destroy it.
    value taken(std::move(static_cast<value&>(v)));
    clear();
    tag = taken.tag;
    unit = taken.unit;
    std::memcpy(payload, taken.payload, 8);
    // `taken` no longer owns the payload; with its tag left in place its destructor would release
    // what this value now holds.
    taken.tag = T_UNDEFINED;
    taken.set_word(0);
    return *this;
}

// The temporary takes its share of the block before the old payload goes, so `s` may belong to
// something this value owns.
void value::set_string(const ustring& s) { *this = value(s, STRING_PLAIN); }

// For kinds that own nothing: the word is stored as it is and no reference is taken.
value value::scalar(unsigned t, unsigned u, int64_t word) {
    value v;
    v.tag = t;
    v.unit = u;
    v.set_word(word);
    return v;
}

value value::make_null(unsigned units) { return scalar(T_NULL, units, 0); }
value value::make_int64(long long i) { return scalar(T_BIG_INT, 0, i); }
value value::make_date(long long ticks, unsigned parts) { return scalar(T_DATE, parts, ticks); }
// `number` is in thousandths for numeric units and a code for KEYWORD. It is sign-extended to the
// word, and readers take the low half back as an int.
value value::make_length(int number, unsigned u) { return scalar(T_LENGTH, u, number); }
value value::make_duration(double seconds, unsigned units) {
    // The bits of the double become the word, which dbl() later reads back unchanged.
    return scalar(T_DURATION, units, std::bit_cast<int64_t>(seconds));
}
value value::make_angle(double radians, unsigned units) {
    return scalar(T_ANGLE, units, std::bit_cast<int64_t>(radians));
}
// The word is zero-extended, so 0xFF000000 stays positive and its upper half is 0; make_color_word
// keeps a negative word negative.
value value::make_color(uint32_t word) { return scalar(T_COLOR, 0, word); }

value value::make_color_word(int64_t word) { return scalar(T_COLOR, 0, word); }

value value::make_int(int i, unsigned units) { return scalar(T_INT, units, i); }
value value::make_range(int start, int end) {
    // Start fills the upper half and end the lower. Going through uint32_t stops a negative end
    // from spilling into start: (2, -1) gives 0x00000002FFFFFFFF.
    return scalar(T_RANGE, 0, int64_t((uint64_t(uint32_t(start)) << 32) | uint32_t(end)));
}
value value::make_enum(const enum_def* def, unsigned code) {
    // The descriptor's address is the payload and the code sits in the units word, which is where
    // get_int finds it. The descriptor is not counted, so it must outlive the value.
    return scalar(T_ENUM, code, int64_t(reinterpret_cast<intptr_t>(def)));
}
value value::make_proxy(object_proxy* p, unsigned units) { return p ? holding(T_OBJECT_PROXY, p, units) : value(); }

value value::symbol(chars utf8) { return value(string(utf8), STRING_SYMBOL); }

value value::make_error(const char* utf8) { return value(string(utf8), STRING_ERROR); }

value value::make_bytes(bytes data, unsigned units) {
    value v;
    v.tag = T_BYTES;
    v.unit = units;
    // A live block must exist before anything is assigned to it, and also for empty data, because
    // clear() destroys one for this tag.
    new (v.payload) byte_block();
    if (data.length) v.as<byte_block>() = data;
    return v;
}

value value::make_asset(eom_asset_t* asset, unsigned units) {
    value v;
    if (!asset) return v;
    // This reference belongs to the value and is given back by asset_release in clear().
    asset->isa->asset_add_ref(asset);
    v.tag = T_ASSET;
    v.unit = units;
    v.set_pointer(asset);
    return v;
}

// --- payload access --------------------------------------------------------

array_value* value::get_array() const { return tag == T_ARRAY ? static_cast<array_value*>(counted()) : nullptr; }

function_value* value::get_function() const {
    return tag == T_MAP || tag == T_FUNCTION ? static_cast<function_value*>(counted()) : nullptr;
}

object_proxy* value::get_proxy() const {
    return tag == T_OBJECT_PROXY ? static_cast<object_proxy*>(counted()) : nullptr;
}

resource* value::get_resource() const { return tag == T_RESOURCE ? counted() : nullptr; }

object* value::get_object() const { return tag == T_OBJECT ? static_cast<object*>(pointer()) : nullptr; }

eom_asset_t* value::get_asset() const { return tag == T_ASSET ? static_cast<eom_asset_t*>(pointer()) : nullptr; }

bytes value::get_bytes() const { return tag == T_BYTES ? as<byte_block>().items() : bytes(); }

const value::enum_def* value::get_enum_def() const {
    return tag == T_ENUM ? static_cast<const enum_def*>(pointer()) : nullptr;
}

wchars value::get_chars() const { return tag == T_STRING ? as<ustring>().chars() : wchars(); }

bool value::is_length() const {
    if (tag == T_LENGTH) return true;
    return tag == T_FUNCTION && get_function()->name == ustring(u"length");
}

// --- equality and hash -----------------------------------------------------

unsigned value::hash() const {
    // Values that compare equal must hash alike, so a change here has to be checked against
    // equal(). Kinds in the default branch, dates for instance, all give 0 and are told apart by
    // equality alone.
    int64_t w = raw();
    switch (tag) {
    case T_NULL: return unit + 1;
    case T_BOOL: return lo(w) + 2;
    case T_INT: return unit + lo(w) + 4;
    case T_BIG_INT: return lo(w) + hi(w) + 7;
    case T_FLOAT:
    case T_DURATION:
    case T_ANGLE: return tag + lo(w) + unit;
    case T_STRING: return tool::hash(as<ustring>());
    case T_LENGTH: return unit + lo(w) + 9;
    case T_ARRAY:
    case T_FUNCTION: return composite_hash();
    case T_COLOR: return lo(w) + hi(w) + 19;
    case T_ENUM: return lo(w);
    default: return 0;
    }
}

// --- numbers and truth -----------------------------------------------------

namespace {

// Numeric length units for the integer and the floating readers.
bool numeric_for_int(unsigned u) { return (u >= 1 && u <= 4) || (u >= 7 && u <= 13) || (u >= 16 && u <= 21) || u == 23; }
// Adds REM and CH, so 1.5rem (1500) reads as 1.5 through get_numeric but as 0 through get_int.
bool numeric_for_double(unsigned u) { return numeric_for_int(u) || u == 22 || u == 24; }

} // namespace

bool value::get_bool(bool def) const {
    int64_t w = raw();
    switch (tag) {
    case T_BOOL:
    case T_BIG_INT:
    case T_OBJECT: return w != 0;
    case T_INT:
    case T_LENGTH: return lo(w) != 0;
    case T_FLOAT:
    case T_DURATION:
    // The fraction is dropped first, so 0.5 and -0.5 count as false and 1.2 as true.
    case T_ANGLE: return std::trunc(dbl()) != 0;
    case T_STRING: {
        wchars s = get_chars();
        // Only the empty text and "false" are false; "0" is true.
        return !s.is_empty() && !(s == wchars(u"false"));
    }
    case T_ARRAY: return !get_array()->items.is_empty();
    case T_MAP: return !get_function()->params.is_empty();
    default: return def;
    }
}

int value::get_int(int def) const {
    int64_t w = raw();
    switch (tag) {
    case T_BOOL:
    case T_INT:
    case T_COLOR: return int(lo(w));
    // Clamps instead of wrapping: 5000000000 gives 2147483647.
    case T_BIG_INT: return w > INT32_MAX ? INT32_MAX : w < INT32_MIN ? INT32_MIN : int(w);
    case T_FLOAT: {
        double d = dbl();
        // Out of range (or NaN) has no int; the nearest bound is the sound answer.
        if (!(d > -2147483649.0)) return d != d ? def : INT32_MIN;
        if (d >= 2147483648.0) return INT32_MAX;
        return int(d);
    }
    case T_STRING: {
        wchars s = get_chars();
        bool negative = false;
        if (!s.is_empty() && (s[0] == '+' || s[0] == '-')) {
            negative = s[0] == '-';
            s.prune(1);
        }
        unsigned n = 0;
        // Text that does not parse gives 0, not `def`.
        if (!parse_uint(s, n, 0)) return 0;
        // Negating as unsigned avoids signed overflow: "-5" gives 0xFFFFFFFB, which is -5, and
        // "-2147483648" comes out right too.
        return negative ? int(0u - n) : int(n);
    }
    // Thousandths are cut toward zero: 1500 gives 1 and -1500 gives -1. Keywords and the unitless
    // zero give 0 rather than `def`.
    case T_LENGTH: return numeric_for_int(unit) ? int(lo(w)) / 1000 : 0;
    case T_ENUM: return int(unit);
    default: return def;
    }
}

long long value::get_int64(long long def) const { return tag == T_BIG_INT ? raw() : def; }

double value::get_numeric(double def) const {
    switch (tag) {
    case T_INT: return int(lo(raw()));
    case T_BIG_INT: return double(raw());
    case T_FLOAT:
    case T_DURATION:
    case T_ANGLE: return dbl();
    // Dividing by 1000.0 keeps the fraction that get_int drops: 1500 gives 1.5.
    case T_LENGTH: return numeric_for_double(unit) ? int(lo(raw())) / 1000.0 : 0;
    default: return def;
    }
}

double value::get_double(double def) const {
    switch (tag) {
    case T_BOOL: return int(lo(raw()));
    case T_STRING: {
        wchars s = get_chars();
        // `def` plays no part for strings; the fallback handed to the parser is 0.0.
        return to_double(s, 0.0);
    }
    default: return get_numeric(def);
    }
}

float value::get_float(float def) const {
    switch (tag) {
    // Integers are taken as thousandths, so 250 gives 0.25, while floats and durations pass
    // through unscaled. Strings, lengths and angles give `def`.
    case T_INT: return float(get_int() / 1000.0);
    case T_BIG_INT: return float(double(raw()) / 1000.0);
    case T_FLOAT:
    case T_DURATION: return float(dbl());
    default: return def;
    }
}

date_time value::to_utc_date_time() const {
    // The stored ticks are the instant as written; a UTC value is already UTC.
    if (tag != T_DATE) return date_time();
    return date_time(raw(), 0);
}

} // namespace tool

namespace tool {
// Ignores its arguments and answers undefined.
value object_proxy::invoke(const value&, unsigned, const value*) { return value(); }
} // namespace tool
