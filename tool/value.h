#pragma once
// tool::value: the engine's 16-byte variant {u32 tag, u32 units, 8-byte payload}.
// Hosts see the same record, so the layout, the tags and the unit codes below
// are fixed. A zeroed record is undefined. Counted payloads (strings, bytes,
// arrays, maps, calls, proxies, objects, resources, assets) are shared on copy
// and released on clear; mutating a shared array or map changes it for every copy.
//
// Conversions never fail: each reader answers its default for kinds it does not
// serve. Implementation: value.cpp (record, equality, hash, numbers),
// value_parse.cpp (text to values), value_text.cpp (values to text),
// function_value.cpp (maps, arrays and calls).
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <utility>
#include "tool/string.h"

struct eom_asset_t;

namespace tool {

class resource;
class object;
class object_proxy;
class array_value;
class function_value;
class date_time;

class value {
public:
    enum type_t : unsigned {
        T_UNDEFINED = 0,
        T_NULL = 1,
        T_BOOL = 2,
        T_INT = 3,
        T_FLOAT = 4,
        T_STRING = 5,
        T_DATE = 6,
        T_BIG_INT = 7,
        T_LENGTH = 8,
        T_ARRAY = 9,
        T_MAP = 10,
        T_FUNCTION = 11,
        T_BYTES = 12,
        T_OBJECT_PROXY = 13,
        T_OBJECT = 14,
        T_RESOURCE = 15,
        T_RANGE = 16,
        T_DURATION = 17,
        T_ANGLE = 18,
        T_COLOR = 19,
        T_ENUM = 20,
        T_ASSET = 21,
    };
    enum null_units : unsigned { NULL_INHERIT = 0xFFFF, NULL_CANCEL = 0xAFED, NULL_NONE = 0xAFEE, NULL_AUTO = 0xAFEF };
    enum string_units : unsigned {
        STRING_PLAIN = 0,
        STRING_ERROR = 1,
        STRING_URL = 3,
        STRING_SELECTOR = 4,
        STRING_SYMBOL = 0xFFFF,
    };
    // Length units; numeric ones keep the number in thousandths (1.5px is 1500).
    enum length_units : unsigned {
        EM = 1, EX = 2, PR = 3, SP = 4, // percent, flex '*'
        KEYWORD = 6,                    // payload: a keyword code
        PX = 7, IN = 8, CM = 9, MM = 10, PT = 11, PC = 12, DIP = 13,
        ZERO = 14,                      // unitless zero
        PR_WIDTH = 16, PR_HEIGHT = 17,  // width(N%), height(N%)
        VW = 18, VH = 19, VMIN = 20, VMAX = 21, REM = 22, PPX = 23, CH = 24,
    };
    // Keyword length codes (units KEYWORD); 18 to 27 are window metrics.
    enum length_special_values : int {
        LENGTH_NONE = 0,
        XX_SMALL = 2,
        X_SMALL = 3,
        SMALL = 4,
        MEDIUM = 5,
        LARGE = 6,
        X_LARGE = 7,
        XX_LARGE = 8,
        THIN = 9,
        THICK = 10,
        AUTO = 11,
        INHERIT = 12,
        MIN_CONTENT = 13,
        MAX_CONTENT = 14,
        UI_SCALE = 15,
        COVER = 16,
        CONTAIN = 17,
        SYSTEM_SCROLLBAR_HEIGHT = 18,
        SYSTEM_SCROLLBAR_WIDTH = 19,
        SYSTEM_SMALL_ICON_HEIGHT = 20,
        SYSTEM_SMALL_ICON_WIDTH = 21,
        SYSTEM_BORDER_WIDTH = 22,
        SYSTEM_BORDER_3D_WIDTH = 23,
        WINDOW_CAPTION_HEIGHT = 24,
        WINDOW_BUTTON_HEIGHT = 25,
        WINDOW_BUTTON_WIDTH = 26,
        WINDOW_FRAME_WIDTH = 27,
    };
    enum duration_units : unsigned { SECONDS = 0, MILLISECONDS = 1 };
    enum angle_units : unsigned { RAD = 0, DEG = 1, GRAD = 2, TURN = 3 };

    // Keyword descriptor of an enumerated value (tag 20), static, one per property.
    struct enum_row {
        uint32_t code;
        const char16_t* keyword;
    };
    struct enum_def {
        const char16_t* name;
        const enum_row* rows;
        uint64_t count;
    };

    using visitor = std::function<bool(const value& key, const value& val)>;

    value() = default;
    value(const value& v) { share(v); }
    value(value&& v) noexcept;
    ~value() { clear(); }

    template <typename B>
        requires std::same_as<B, bool>
    value(B b) : tag(T_BOOL) { set_word(b ? 1 : 0); }
    value(int i) : tag(T_INT) { set_word(i); }
    value(double d);
    // Strings: a copy of the text; a shared block; UTF-8 text converted.
    value(wchars text, unsigned units = 0);
    value(const char16_t* text) : value(wchars(text)) {}
    value(const ustring& s, unsigned units = 0);
    value(const string& utf8, unsigned units);
    value(const char*) = delete; // say symbol() or give a UTF-8 string and units
    // A counted object (tag 15) or an expression environment (tag 14) with a
    // new reference; a null pointer gives undefined.
    value(resource* r, unsigned units = 0);
    value(object* o, unsigned units = 0);

    static value make_null(unsigned units = 0);
    // An integer with a units word (the CSS parser gives "dpi" units 1).
    static value make_int(int i, unsigned units);
    static value make_int64(long long i);
    static value make_date(long long ticks, unsigned parts);
    static value make_length(int number, unsigned unit);
    static value make_duration(double seconds, unsigned units = SECONDS);
    static value make_angle(double radians, unsigned units = RAD);
    static value make_color(uint32_t word);
    // A colour of the graphics layer's 64-bit word (system colours are negative).
    static value make_color_word(int64_t word);
    static value make_range(int start, int end);
    static value make_enum(const enum_def* def, unsigned code);
    static value make_proxy(object_proxy* p, unsigned units = 0);
    // A new array holding copies of the items, with the units word the CSS
    // parser gives it (0 a comma group, 1 the last group, 3 a slash pair);
    // a new empty map.
    static value make_array(slice<value> items = {}, unsigned units = 0);
    static value make_map();
    // A function call (tag 11) with no parameters yet.
    static value make_function(const ustring& name);
    // A string with units 0xFFFF (a name).
    static value symbol(chars utf8);
    static value symbol(const char* utf8) { return symbol(chars(utf8)); }
    // A string with units 1 that the script side raises as a type error.
    static value make_error(const char* utf8);
    // A new counted copy of the bytes; an empty slice gives a null payload.
    static value make_bytes(bytes data, unsigned units = 0);
    // Takes an asset reference; a null asset gives undefined.
    static value make_asset(eom_asset_t* asset, unsigned units = 0);
    // A map built with set_item, pair by pair.
    static value from_pairs(std::initializer_list<std::pair<const char*, value>> pairs);

    value& operator=(const value& v);
    value& operator=(value&& v) noexcept;
    value& operator=(int i) { return *this = value(i); }
    void clear();
    // The value becomes tag 5, units 0, sharing the string's block.
    void set_string(const ustring& s);

    unsigned type() const { return tag; }
    unsigned units() const { return unit; }
    // The payload word as it is stored.
    int64_t raw() const;
    bool is_undefined() const { return tag == T_UNDEFINED; }
    bool is_null() const { return tag == T_NULL; }
    bool is_string() const { return tag == T_STRING; }
    bool is_symbol() const { return tag == T_STRING && unit == STRING_SYMBOL; }
    bool is_error() const { return tag == T_STRING && unit == STRING_ERROR; }
    bool is_array() const { return tag == T_ARRAY; }
    bool is_map() const { return tag == T_MAP; }
    bool is_function() const { return tag == T_FUNCTION; }
    bool is_proxy() const { return tag == T_OBJECT_PROXY; }
    // Tag 8, or a function call named "length".
    bool is_length() const;

    // Strict equality by tag; loose compares a string and a non-string by text.
    bool equal(const value& v, bool loose = false) const;
    unsigned hash() const;

    bool get_bool(bool def = false) const;
    int get_int(int def = 0) const;
    long long get_int64(long long def = 0) const; // tag 7 only
    double get_double(double def = 0) const;      // strings are parsed
    double get_numeric(double def = 0) const;     // strings are not
    float get_float(float def = 0) const;         // integers count as milliseconds
    // A date value's instant; zero for other tags.
    date_time to_utc_date_time() const;
    // The text form; `def` (empty when null) for kinds without one.
    ustring get(const char16_t* def = nullptr) const;
    // The text of a string value, without copying; empty for other tags.
    wchars get_chars() const;

    // The most specific value the text spells: integer, float, boolean, null,
    // date, number with unit, else the string itself.
    static value from_string(const ustring& text);
    // A number with an optional unit at the slice's start; the slice is
    // advanced past it. Undefined (slice unchanged) when there is none.
    static value scan_number_units(wchars& text, bool allow_relative);
    // The value of `number` with the unit at the slice's start.
    static value scan_unit(wchars& text, bool allow_relative, double number);
    // Undefined unless the whole text is one number with its unit.
    static value parse_number_units(const ustring& text);

    // Keyed and indexed access to maps, calls, arrays and script objects.
    value get_item(const value& key) const;
    value get_item(const char* name) const;
    value nth_element(int index) const;
    void set_prop(const value& key, const value& v);
    void put_item(const value& key, const value& v);
    void set_item(const char* name, const value& v);
    void push(const value& v);
    bool visit(const visitor& v) const;
    // Replaces every script object in the tree by the plain value it yields.
    void resolve_objects();

    // The counted payloads; null for other tags.
    array_value* get_array() const;
    function_value* get_function() const; // maps and calls
    object_proxy* get_proxy() const;
    resource* get_resource() const;
    object* get_object() const;
    eom_asset_t* get_asset() const;
    bytes get_bytes() const;
    const enum_def* get_enum_def() const;

private:
    template <typename T> T& as() { return *std::launder(reinterpret_cast<T*>(payload)); }
    template <typename T> const T& as() const { return *std::launder(reinterpret_cast<const T*>(payload)); }
    void set_word(int64_t w);
    double dbl() const;
    void* pointer() const;
    void set_pointer(const void* p);
    void share(const value& v); // into a zeroed record
    // A value of tag 9, 10, 11 or 13 with a new reference to the object.
    static value holding(unsigned tag, resource* r, unsigned units = 0);
    static value scalar(unsigned tag, unsigned units, int64_t word);
    resource* counted() const;  // the resource of tags 9, 10, 11, 13, 15
    unsigned composite_hash() const; // tags 9, 10 and 11

    unsigned tag = T_UNDEFINED;
    unsigned unit = 0;
    alignas(8) unsigned char payload[8] = {};
};

static_assert(sizeof(value) == 16);

// Strict equality and the value hash, for dictionaries and pools.
inline bool operator==(const value& a, const value& b) { return a.equal(b); }
inline unsigned hash(const value& v) { return v.hash(); }

} // namespace tool
