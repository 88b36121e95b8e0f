// The value functions of the host API and the atom functions. A VALUE is the
// engine's tool::value seen from C: the same 16 bytes, so the functions work
// on the record in place.
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "html/css/element_context.h"
#include "tool/function_value.h"
#include "tool/native_functor.h"
#include "tool/object_proxy.h"
#include "tool/xjson.h"

// Reads, writes and walks values for the host. Getters switch on the type tag and refuse types
// they do not handle; plain scalars are written straight into the record by set_scalar, while
// strings, containers, bytes and functors arrive by assigning an engine value, which takes care of
// the old content. A record therefore has to go through ValueInit_api before its first setter.
// Container functions test for array, map or function, and proxy in that order and share the index
// rule of index_of. Every cast between the two record types needs equal layouts, and this check
// stops the build when their sizes part.
static_assert(sizeof(VALUE) == sizeof(tool::value));

namespace {

using tool::value;

// The status codes of the value functions: a missing argument gives 1, a type or size that cannot
// be served gives 2. ValueCompare_api and ValueFromString_api also return results that are not
// from this list.
enum : UINT { DONE = 0, BAD_PARAMETER = 1, INCOMPATIBLE_TYPE = 2 };

// Arrays never grow past this many items through the host API.
constexpr int64_t max_items = 1 << 24;

value& V(VALUE* v) { return ostrel::api::engine_value(v); }
const value& V(const VALUE* v) { return ostrel::api::engine_value(v); }

// Replaces v by a scalar record (no counted payload).
UINT set_scalar(VALUE* v, UINT type, UINT units, uint64_t word) {
    // The clear has to come first: the field writes below run no destructor, so a string or array
    // still held would never be released.
    V(v).clear();
    v->t = type;
    v->u = units;
    v->d = word;
    return DONE;
}

// The length units the setters accept; any other unit stores the number 0.
bool settable_length_unit(UINT unit) {
    return (unit >= 1 && unit <= 4) || (unit >= 7 && unit <= 13) || (unit >= 16 && unit <= 19) ||
           (unit >= 22 && unit <= 24);
}

// Doubles become 32-bit integers truncated toward zero, saturating; NaN is 0.
int32_t saturate_i32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= double(INT_MAX)) return INT_MAX;
    if (x <= double(INT_MIN)) return INT_MIN;
    return int32_t(x);
}

// Lengths are kept as whole thousandths: 1.5 is stored as 1500, and 3000000 would be 3000000000,
// which saturates to 2147483647. With a unit that is not settable the number becomes 0, but the
// unit is stored as given.
UINT set_length(VALUE* v, double number, UINT unit) {
    int32_t stored = settable_length_unit(unit) ? saturate_i32(number * 1000) : 0;
    return set_scalar(v, value::T_LENGTH, unit, uint64_t(int64_t(stored)));
}

// Indexes are taken by absolute value; INT_MIN has none and names no item.
int64_t index_of(INT i) { return i == INT_MIN ? INT64_MAX : (i < 0 ? -int64_t(i) : int64_t(i)); }

// Maps and functions both keep their entries in get_function()->params, so one branch can serve
// the two.
bool is_map_like(const value& v) { return v.type() == value::T_MAP || v.type() == value::T_FUNCTION; }

// A map without the key, the other entries in their order.
void remove_key(tool::value_dictionary& d, const value& key) {
    // Nothing to remove, so the rebuild below is spared.
    if (d.get_index(key) < 0) return;
    tool::value_dictionary rest;
    for (const auto& item : d)
        if (!(item.key == key)) {
            // Entries without a key are pushed, because indexing by an undefined key would bring
            // them together in one entry instead of keeping each.
            if (item.key.is_undefined())
                rest.push(item.value);
            else
                rest[item.key] = item.value;
        }
    d = std::move(rest);
}

} // namespace

// Constructs in place without looking at the old bytes, so it suits raw memory. On a record that
// already holds a string or array it would lose that payload; ValueClear_api is for those.
UINT ValueInit_api(VALUE* v) {
    if (!v) return BAD_PARAMETER;
    new (v) value();
    return DONE;
}

UINT ValueClear_api(VALUE* v) {
    if (!v) return BAD_PARAMETER;
    V(v).clear();
    return DONE;
}

// Equal gives 0xFFFFFFFF, different gives 0 and a null argument gives 1, so callers must compare
// with the exact result and not merely test for non-zero.
UINT ValueCompare_api(const VALUE* a, const VALUE* b) {
    if (!a || !b) return BAD_PARAMETER;
    return V(a).equal(V(b)) ? 0xFFFFFFFF : 0;
}

UINT ValueCopy_api(VALUE* dst, const VALUE* src) {
    if (!dst || !src) return BAD_PARAMETER;
    V(dst) = V(src);
    return DONE;
}

UINT ValueIsolate_api(VALUE* v) {
    if (!v) return BAD_PARAMETER;
    V(v).resolve_objects();
    return DONE;
}

UINT ValueType_api(const VALUE* v, UINT* type, UINT* units) {
    if (!v || !type) return BAD_PARAMETER;
    *type = v->t;
    if (units) *units = v->u;
    return DONE;
}

// Hands out the text of a string or the name of a function without copying it here, so the pointer
// must not outlive the value's content. The length is optional.
UINT ValueStringData_api(const VALUE* v, const OSTREL_CHAR** chars, UINT* length) {
    if (!v || !chars) return BAD_PARAMETER;
    tool::wchars text;
    if (v->t == value::T_STRING)
        text = V(v).get_chars();
    else if (v->t == value::T_FUNCTION)
        text = V(v).get_function()->name.chars();
    else
        return INCOMPATIBLE_TYPE;
    *chars = text.start;
    if (length) *length = UINT(text.length);
    return DONE;
}

namespace {

// A colour, or a call of a colour function, as the word 0xTTBBGGRR of its
// colour now: system colours take the platform's current channels.
bool color_word(const value& v, INT& out) {
    if (!html::is_color_value(v)) return false;
    html::element_context ctx(nullptr, nullptr);
    gool::argb c = ctx.color_value(v);
    out = INT(uint32_t(
        gool::color_v::literal(gool::red_of(c), gool::green_of(c), gool::blue_of(c), gool::alpha_of(c)).word));
    return true;
}

} // namespace

UINT ValueIntData_api(const VALUE* v, INT* n) {
    if (!v || !n) return BAD_PARAMETER;
    switch (v->t) {
    case value::T_BOOL:
    case value::T_INT:
    // Only the low 32 bits are taken: a big integer of 0x100000005 reads as 5.
    case value::T_BIG_INT: *n = INT(uint32_t(v->d)); return DONE;
    case value::T_FLOAT: *n = saturate_i32(std::bit_cast<double>(v->d)); return DONE;
    case value::T_COLOR:
    // A function passes only when it is a colour call; color_word turns down the others and leaves
    // the output alone.
    case value::T_FUNCTION: return color_word(V(v), *n) ? DONE : INCOMPATIBLE_TYPE;
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueInt64Data_api(const VALUE* v, INT64* n) {
    if (!v || !n) return BAD_PARAMETER;
    switch (v->t) {
    // The low half is taken as signed and then widened, so a stored 0xFFFFFFFF reads as -1 and not
    // as 4294967295.
    case value::T_INT: *n = int32_t(uint32_t(v->d)); return DONE;
    case value::T_DATE:
    case value::T_BIG_INT:
    case value::T_ASSET: *n = INT64(v->d); return DONE;
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueFloatData_api(const VALUE* v, double* x) {
    if (!v || !x) return BAD_PARAMETER;
    switch (v->t) {
    case value::T_INT: *x = int32_t(uint32_t(v->d)); return DONE;
    case value::T_FLOAT: *x = std::bit_cast<double>(v->d); return DONE;
    // Undoes the scaling of set_length: 1500 reads as 1.5. A unit the setters do not accept reads
    // as 0, in line with what they store for it.
    case value::T_LENGTH: *x = settable_length_unit(v->u) ? int32_t(uint32_t(v->d)) / 1000.0 : 0; return DONE;
    case value::T_FUNCTION:
        // A call named "length" counts as a number and reads as 0; any other function is refused.
        if (V(v).get_function()->name != tool::ustring(u"length")) return INCOMPATIBLE_TYPE;
        *x = 0;
        return DONE;
    case value::T_DURATION:
    // The value passes through float on its way out, so it may differ from the stored double in
    // the last digits.
    case value::T_ANGLE: *x = float(std::bit_cast<double>(v->d)); return DONE;
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueBinaryData_api(const VALUE* v, const BYTE** data, UINT* size) {
    if (!v || !data || !size) return BAD_PARAMETER;
    switch (v->t) {
    // An empty block always gives a null pointer, whatever the slice's start is.
    case value::T_BYTES: {
        tool::bytes b = V(v).get_bytes();
        *data = b.length ? b.start : nullptr;
        *size = UINT(b.length);
        return DONE;
    }
    // The output is the resource pointer itself, not a buffer to copy from, and the size is fixed
    // at 8.
    case value::T_RESOURCE:
        *data = reinterpret_cast<const BYTE*>(V(v).get_resource());
        *size = 8;
        return DONE;
    case value::T_OBJECT_PROXY: {
        // The user data a host stored is its pointer, kept as a 64-bit integer.
        value user = V(v).get_proxy()->get_user_data();
        if (user.type() != value::T_BIG_INT) return INCOMPATIBLE_TYPE;
        *data = reinterpret_cast<const BYTE*>(reinterpret_cast<const VALUE*>(&user)->d);
        *size = 8;
        return DONE;
    }
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueStringDataSet_api(VALUE* v, const OSTREL_CHAR* chars, UINT length, UINT units) {
    if (!v || !chars) return BAD_PARAMETER;
    V(v) = value(tool::wchars(chars, length), units);
    return DONE;
}

UINT ValueIntDataSet_api(VALUE* v, INT n, UINT type, UINT units) {
    if (!v) return BAD_PARAMETER;
    switch (type) {
    // Any non-zero number is stored as 1, so two true values have the same data word.
    case value::T_BOOL: return set_scalar(v, type, units, n != 0);
    case value::T_INT: return set_scalar(v, type, units, uint64_t(int64_t(n)));
    case value::T_LENGTH: return set_length(v, n, units);
    case value::T_ARRAY: {
        // Checked before anything is built, so a refused size leaves v as it was. A negative size
        // makes an empty array.
        if (n > max_items) return INCOMPATIBLE_TYPE;
        value a = value::make_array();
        a.get_array()->items.size(n > 0 ? n : 0);
        V(v) = std::move(a);
        return DONE;
    }
    case value::T_MAP: V(v) = value::make_map(); return DONE;
    // Goes through uint32_t so that the upper half stays zero: -1 is stored as 0x00000000FFFFFFFF,
    // without the sign extension used for integers. The caller's units are not used.
    case value::T_COLOR: return set_scalar(v, type, 0, uint32_t(n));
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueInt64DataSet_api(VALUE* v, INT64 n, UINT type, UINT flag) {
    if (!v) return BAD_PARAMETER;
    switch (type) {
    case value::T_DATE: return set_scalar(v, type, flag ? 0x10 : 0, uint64_t(n));
    case value::T_BIG_INT: return set_scalar(v, type, 0, uint64_t(n));
    case value::T_ASSET: {
        auto* asset = reinterpret_cast<eom_asset_t*>(n);
        // Address 0 is a missing argument here, so no value is ever made around a null asset.
        if (!asset) return BAD_PARAMETER;
        V(v) = value::make_asset(asset);
        return DONE;
    }
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueFloatDataSet_api(VALUE* v, double x, UINT type, UINT units) {
    if (!v) return BAD_PARAMETER;
    switch (type) {
    case value::T_FLOAT: return set_scalar(v, type, units, std::bit_cast<uint64_t>(x));
    case value::T_LENGTH: return set_length(v, x, units);
    case value::T_DURATION: return set_scalar(v, type, 0, std::bit_cast<uint64_t>(x));
    case value::T_ANGLE: return set_scalar(v, type, 0, std::bit_cast<uint64_t>(x));
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueBinaryDataSet_api(VALUE* v, const BYTE* data, UINT size, UINT type, UINT units) {
    if (!v) return BAD_PARAMETER;
    switch (type) {
    case value::T_BYTES:
        // Null data is accepted only with size 0, which makes an empty block.
        if (!data && size) return BAD_PARAMETER;
        V(v) = value::make_bytes(tool::bytes(data, size), units);
        return DONE;
    case value::T_OBJECT_PROXY: {
        // Does not replace the value: v must already hold a proxy, whose user data is set. The
        // pointer is stored as a number, so neither the bytes behind it nor the size is looked at,
        // and the host keeps owning them.
        tool::object_proxy* p = V(v).get_proxy();
        value user;
        reinterpret_cast<VALUE*>(&user)->t = value::T_BIG_INT;
        reinterpret_cast<VALUE*>(&user)->d = reinterpret_cast<uint64_t>(data);
        return p && p->set_user_data(user) ? DONE : INCOMPATIBLE_TYPE;
    }
    default: return INCOMPATIBLE_TYPE;
    }
}

UINT ValueElementsCount_api(const VALUE* v, INT* n) {
    if (!v || !n) return BAD_PARAMETER;
    const value& x = V(v);
    if (x.is_array())
        *n = x.get_array()->items.size();
    else if (is_map_like(x))
        *n = x.get_function()->params.size();
    else if (x.is_proxy())
        *n = INT(x.get_proxy()->size());
    else
        return INCOMPATIBLE_TYPE;
    return DONE;
}

// An index past the end is no error: the result is a default value and the status is DONE, so use
// ValueElementsCount_api to tell a missing item from an empty one. Index -2 reads item 2.
UINT ValueNthElementValue_api(const VALUE* v, INT i, VALUE* out) {
    if (!v || !out) return BAD_PARAMETER;
    const value& x = V(v);
    int64_t at = index_of(i);
    if (x.is_array()) {
        const auto& items = x.get_array()->items;
        V(out) = at < items.size() ? items[int(at)] : value();
    } else if (is_map_like(x)) {
        const auto& params = x.get_function()->params;
        V(out) = at < params.size() ? params.value(int(at)) : value();
    } else if (x.is_proxy()) {
        // Proxies take an unsigned index, so the INT64_MAX that index_of gives for INT_MIN must be
        // stopped before the cast would cut it down to a real index.
        V(out) = at <= UINT_MAX ? x.get_proxy()->get_by_index(unsigned(at)) : value();
    } else {
        return INCOMPATIBLE_TYPE;
    }
    return DONE;
}

UINT ValueNthElementValueSet_api(VALUE* v, INT i, const VALUE* item) {
    if (!v || !item) return BAD_PARAMETER;
    value& x = V(v);
    const value& it = V(item);
    int64_t at = index_of(i);
    if (x.is_array()) {
        auto& items = x.get_array()->items;
        if (at < items.size()) {
            items[int(at)] = it;
        } else {
            // An index past the end appends rather than leaving a gap: with three items, index 10
            // stores the new one at 3. The limit is checked only when the array would grow.
            if (items.size() >= max_items) return INCOMPATIBLE_TYPE;
            items.push(it);
        }
    } else if (is_map_like(x)) {
        auto& params = x.get_function()->params;
        if (at < params.size())
            params.value(int(at)) = it;
        else if (params.size() >= max_items)
            return INCOMPATIBLE_TYPE;
        else
            params.push(it);
    } else if (x.is_proxy()) {
        if (at > UINT_MAX || !x.get_proxy()->set_by_index(unsigned(at), it)) return INCOMPATIBLE_TYPE;
    } else {
        // Anything that is not a container is replaced by an array just long enough: index 2 on a
        // number gives three items with the new one last.
        if (at >= max_items) return INCOMPATIBLE_TYPE;
        value a = value::make_array();
        a.get_array()->items.size(int(at) + 1);
        // The item is stored before x is replaced, so item may be the same record as v.
        a.get_array()->items[int(at)] = it;
        x = std::move(a);
    }
    return DONE;
}

// Only maps and functions have keys to give; arrays and proxies are refused. Past the end the key
// is a default value with DONE.
UINT ValueNthElementKey_api(const VALUE* v, INT i, VALUE* out) {
    if (!v || !out) return BAD_PARAMETER;
    const value& x = V(v);
    if (!is_map_like(x)) return INCOMPATIBLE_TYPE;
    const auto& params = x.get_function()->params;
    int64_t at = index_of(i);
    V(out) = at < params.size() ? params.key(int(at)) : value();
    return DONE;
}

UINT ValueEnumElements_api(const VALUE* v, KEY_VALUE_CALLBACK* callback, void* param) {
    if (!v || !callback) return BAD_PARAMETER;
    const value& x = V(v);
    auto as_c = [](const value& y) { return reinterpret_cast<const VALUE*>(&y); };
    if (x.is_array()) {
        // The callback may change the array: walk a counted copy of the items.
        tool::array<value> items = x.get_array()->items;
        // Array items have no key, so the callback gets a pointer to a default value in its place,
        // never null.
        value none;
        for (const value& y : items)
            if (!callback(param, as_c(none), as_c(y))) break;
    } else if (is_map_like(x)) {
        // A copy for the same reason as with arrays: the callback may change the map under the
        // walk. A callback returning 0 stops it, and the status is still DONE.
        tool::value_dictionary params = x.get_function()->params;
        for (const auto& e : params)
            if (!callback(param, as_c(e.key), as_c(e.value))) break;
    } else if (x.is_proxy()) {
        x.get_proxy()->visit([&](const value& key, const value& y) { return callback(param, as_c(key), as_c(y)) != 0; });
    } else {
        return INCOMPATIBLE_TYPE;
    }
    return DONE;
}

UINT ValueSetValueToKey_api(VALUE* v, const VALUE* key, const VALUE* val) {
    if (!v || !key) return BAD_PARAMETER;
    value& x = V(v);
    const value& k = V(key);
    // Proxies decide for themselves whether they take the key. A null value is refused here, while
    // on maps it removes the entry.
    if (x.is_proxy()) return val && x.get_proxy()->set_by_key(k, V(val)) ? DONE : INCOMPATIBLE_TYPE;
    // Functions accept string keys only; this must be tested before the next line, which would
    // otherwise let them through as map-like.
    if (x.is_function() && !k.is_string()) return INCOMPATIBLE_TYPE;
    // Any other type, arrays included, is discarded and becomes an empty map, even when the call
    // then only removes a key.
    if (!is_map_like(x)) x = value::make_map();
    auto& params = x.get_function()->params;
    if (!val || val->t == value::T_UNDEFINED)
        remove_key(params, k);
    else
        params[k] = V(val);
    return DONE;
}

UINT ValueGetValueOfKey_api(const VALUE* v, const VALUE* key, VALUE* out) {
    if (!v || !key || !out) return BAD_PARAMETER;
    const value& x = V(v);
    const value& k = V(key);
    if (x.is_proxy()) {
        V(out) = x.get_proxy()->get_by_key(k);
        return DONE;
    }
    if (!is_map_like(x) || (x.is_function() && !k.is_string())) return INCOMPATIBLE_TYPE;
    // The lookup goes into a local first, so out may be the same record as v or key without
    // spoiling the search.
    value found;
    x.get_function()->params.find(k, found);
    V(out) = std::move(found);
    return DONE;
}

// Replaces the value by its text: kind 0 is the plain text, 1 to 3 are emitted forms. An unknown
// kind leaves the text empty, so the old content is lost.
UINT ValueToString_api(VALUE* v, UINT kind) {
    if (!v) return BAD_PARAMETER;
    const value& x = V(v);
    tool::ustring text;
    switch (kind) {
    case 0: text = x.get(u""); break;
    case 1: text = tool::xjson::emit(x, tool::xjson::MODE_JSON); break;
    case 2: text = tool::xjson::emit(x, tool::xjson::MODE_JSON, true); break;
    case 3: text = tool::xjson::emit(x, tool::xjson::MODE_EXTENDED); break;
    default: break;
    }
    // The assignment waits until the text is complete, because x is the same record as v.
    V(v) = value(text);
    return DONE;
}

UINT ValueFromString_api(VALUE* v, const OSTREL_CHAR* text, UINT length, UINT kind) {
    if (!v || (!text && length)) return BAD_PARAMETER;
    // The result is then the number of characters left unparsed and not a status, so an empty text
    // gives 0 here as well.
    if (kind > 3) return length; // nothing parsed, v as it was
    tool::wchars source(text, length);
    if (kind == 0)
        V(v) = value::from_string(tool::ustring(source));
    else
        V(v) = tool::xjson::parse(source, kind == 2);
    return DONE;
}

// Only a proxy receives self; a native functor gets just the arguments. Self and retval must be
// given in either case, and argv may be null when argc is 0.
UINT ValueInvoke_api(const VALUE* v, VALUE* self, UINT argc, const VALUE* argv, VALUE* retval,
                     const OSTREL_CHAR* name) {
    if (!v || !self || !retval || (argc && !argv)) return BAD_PARAMETER;
    const value& x = V(v);
    const value* args = reinterpret_cast<const value*>(argv);
    if (x.is_proxy()) {
        V(retval) = x.get_proxy()->invoke(V(self), argc, args);
        return DONE;
    }
    if (tool::native_functor_holder* f = tool::native_functor_of(x)) {
        V(retval) = f->invoke(argc, args);
        return DONE;
    }
    return INCOMPATIBLE_TYPE;
}

namespace {

// A host function carried by values; the last release calls the host's release.
class ext_native_functor_holder : public tool::native_functor_holder {
public:
    ext_native_functor_holder(NATIVE_FUNCTOR_INVOKE* invoke, NATIVE_FUNCTOR_RELEASE* release, void* tag)
        : invoke_fn(invoke), release_fn(release), tag(tag) {}
    ~ext_native_functor_holder() override {
        // The release function is optional, for hosts whose tag needs no freeing.
        if (release_fn) release_fn(tag);
    }
    value invoke(unsigned argc, const value* argv) override {
        // The host writes its answer into this local record; if it writes nothing, the caller gets
        // a default value.
        value result;
        if (invoke_fn)
            invoke_fn(tag, argc, reinterpret_cast<const VALUE*>(argv), reinterpret_cast<VALUE*>(&result));
        return result;
    }

private:
    NATIVE_FUNCTOR_INVOKE* invoke_fn;
    NATIVE_FUNCTOR_RELEASE* release_fn;
    // Passed back unchanged to both host functions. It must stay valid until the release function
    // has been called.
    void* tag;
};

} // namespace

UINT ValueNativeFunctorSet_api(VALUE* v, NATIVE_FUNCTOR_INVOKE* invoke, NATIVE_FUNCTOR_RELEASE* release,
                               void* tag) {
    // When this check fails no holder is made, so the release function is not called and the tag
    // remains the host's to free.
    if (!v || !invoke) return BAD_PARAMETER;
    V(v) = value(new ext_native_functor_holder(invoke, release, tag));
    return DONE;
}

// A null pointer counts as "no" rather than as an error, since the result is a yes or no and not a
// status.
BOOL ValueIsNativeFunctor_api(const VALUE* v) { return v && tool::native_functor_of(V(v)) ? 1 : 0; }

// Result 0 stands for "no atom", and OstrelAtomNameCB_api refuses it. Both use the current
// runtime's symbols, so a number is meaningful only with the runtime that gave it.
UINT64 OstrelAtomValue_api(const char* name) {
    if (!name) return 0;
    return qjs::hruntime::current().symbol_of(tool::chars(name));
}

UINT OstrelAtomNameCB_api(UINT64 atom, UTF8_RECEIVER* callback, void* param) {
    if (!atom || !callback) return 0;
    // The whole name, however long.
    tool::string name = qjs::hruntime::current().symbol_name_a(uint32_t(atom));
    // The name is a local copy that goes away on return, so the host must copy it inside the
    // callback. Here 1 means the callback was called and 0 that it was not, the reverse of the
    // value functions' codes.
    callback(name.c_str(), UINT(name.length()), param);
    return 1;
}
