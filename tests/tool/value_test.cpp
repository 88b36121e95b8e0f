/*
 * Exercises value, a 16-byte record that holds plain data or a counted reference to a shared
 * payload. The tests go from reference counts, equality and hashing through number and text
 * conversion to parsing, containers and script proxies. Most of them walk a table of inputs and
 * print the case index or the input on failure. Lengths are kept as whole thousandths of their
 * unit, which explains many of the expected numbers. Two small helpers, a counting asset and a
 * proxy around a plain value, make calls from value visible, and no test depends on another having
 * run.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include "sdk/eom_asset.h"
#include "tool/date_time.h"
#include "tool/function_value.h"
#include "tool/object.h"
#include "tool/object_proxy.h"
#include "tool/value.h"
#include "tool/value_text.h"

using namespace tool;
using V = value;

namespace {

// The characters are copied into the std::string before the temporary string dies at the end of
// the expression. def is handed to get, which answers with it for kinds that have no text.
std::string text(const value& v, const char16_t* def = nullptr) { return std::string(string(v.get(def)).c_str()); }
std::string text(const ustring& s) { return std::string(string(s).c_str()); }

// units picks the flavour of the string, such as value::STRING_URL; 0 gives a plain one.
value str(const char* s, unsigned units = 0) { return value(string(s), units); }

// An asset whose class table counts the calls it gets.
struct counted_asset {
    // Must stay the first member: add_ref and release cast the header's address back to the whole
    // struct.
    eom_asset_t header;
    // Starts at 0, so it shows exactly the references that values hold. Reaching 0 again frees
    // nothing, as the test owns the asset.
    long refs = 0;
    static long add_ref(eom_asset_t* a) { return ++reinterpret_cast<counted_asset*>(a)->refs; }
    static long release(eom_asset_t* a) { return --reinterpret_cast<counted_asset*>(a)->refs; }
    static constexpr eom_asset_class_t table = {add_ref, release, nullptr, nullptr};
    counted_asset() : header{&table} {}
};

// A script object holding a plain value; it answers through that value.
class fake_proxy : public object_proxy {
public:
    explicit fake_proxy(value data) : data(std::move(data)) {}
    ustring class_name() override { return ustring(u"[fake]"); }
    // Answers 0 whatever data holds; the proxy test expects lookups by index and visits to work
    // all the same.
    unsigned size() override { return 0; }
    value get_by_index(unsigned i) override { return data.nth_element(int(i)); }
    bool set_by_index(unsigned, const value&) override { return false; }
    value get_by_key(const value& key) override { return data.get_item(key); }
    // Reports success even when data is of a kind that set_prop leaves unchanged, such as an
    // integer.
    bool set_by_key(const value& key, const value& v) override {
        data.set_prop(key, v);
        return true;
    }
    value get_user_data() override { return value(); }
    bool set_user_data(const value&) override { return false; }
    // The cast is unchecked, so other must be a fake_proxy too.
    bool equal(object_proxy* other) override { return data.equal(static_cast<fake_proxy*>(other)->data); }
    bool visit(const visitor& v) override { return data.visit(v); }
    // Hands out the wrapped value itself, sharing its payload, with no proxy around it.
    value isolate() override { return data; }
    void free_reference() override { data.clear(); }
    value data;
};

} // namespace

TEST(value, record_and_shared_payloads) {
    static_assert(sizeof(value) == 16);
    value u;
    EXPECT_TRUE(u.is_undefined());
    EXPECT_EQ(u.raw(), 0);

    ustring s(u"shared");
    value a(s);
    value b = a;
    EXPECT_EQ(b.get().buffer(), s.buffer()); // copies and get() share the block
    EXPECT_EQ(s.buffer()->count.load(), 3); // s, a and b
    b = b;                                   // assigning to itself changes nothing
    EXPECT_EQ(text(b), "shared");
    b.clear();
    // Overwriting has to drop the old block just as clear does: of the three references only the
    // one in s is left.
    a = value(1);
    EXPECT_EQ(s.buffer()->count.load(), 1);

    value map = value::from_pairs({{"a", value(1)}});
    function_value* f = map.get_function();
    // The extra reference keeps f readable after both values have let go of it. It must be given
    // back by the release at the end of this block.
    f->add_ref(); // watch it
    EXPECT_EQ(f->get_ref_count(), 2);
    value copy = map;
    EXPECT_EQ(f->get_ref_count(), 3);
    map = value(2); // assigning over a map releases it once
    copy = map;
    EXPECT_EQ(f->get_ref_count(), 1);
    f->release();

    // A value assigned from inside its own payload survives the release.
    value nested = value::make_array();
    nested.push(str("inner"));
    // The source sits in an array that nested alone keeps alive, so the item has to be secured
    // before that array is released.
    nested = nested.get_array()->items[0];
    EXPECT_EQ(text(nested), "inner");
}

TEST(value, counted_kinds) {
    // Declared outside the inner block so that it outlives both values, whose destructors still
    // call release on it.
    counted_asset asset;
    {
        value a = value::make_asset(&asset.header, 7);
        EXPECT_EQ(asset.refs, 1);
        value b = a;
        EXPECT_EQ(asset.refs, 2);
        EXPECT_EQ(b.get_asset(), &asset.header);
        EXPECT_EQ(b.units(), 7u);
    }
    EXPECT_EQ(asset.refs, 0);
    EXPECT_TRUE(value::make_asset(nullptr).is_undefined());

    handle<object> env(new object());
    {
        value o(env.get());
        EXPECT_EQ(o.type(), value::T_OBJECT);
        EXPECT_EQ(env->get_ref_count(), 2);
        // The cast selects the resource constructor; the same pointer passed as an object gives
        // T_OBJECT, as above. Both kinds count on the one object, hence 1 + 1 + 1 = 3.
        value r(static_cast<resource*>(env.get()), 3);
        EXPECT_EQ(r.type(), value::T_RESOURCE);
        EXPECT_EQ(env->get_ref_count(), 3);
        EXPECT_TRUE(o.get_bool());
    }
    EXPECT_EQ(env->get_ref_count(), 1);
    EXPECT_TRUE(value(static_cast<resource*>(nullptr)).is_undefined());

    const unsigned char raw[] = {1, 2, 3};
    value bytes1 = value::make_bytes(bytes(raw, 3), 9), bytes2 = value::make_bytes(bytes(raw, 3));
    EXPECT_EQ(bytes1.get_bytes().length, 3u);
    EXPECT_NE(bytes1.get_bytes().start, raw); // a copy
    EXPECT_FALSE(bytes1.equal(bytes2));       // same content, other block
    value bytes3 = bytes1;
    EXPECT_TRUE(bytes1.equal(bytes3));
    EXPECT_EQ(bytes3.get_bytes().start, bytes1.get_bytes().start);
    // Empty input keeps its kind while raw is 0, the same raw as for an undefined value, so the
    // two can be told apart by type alone.
    value empty = value::make_bytes(bytes());
    EXPECT_EQ(empty.type(), value::T_BYTES);
    EXPECT_EQ(empty.raw(), 0);
}

TEST(value, equality) {
    value arr = value::make_array(), arr2 = value::make_array(), arr3 = value::make_array();
    for (int i : {1, 2}) arr.push(value(i)), arr2.push(value(i));
    for (int i : {2, 1}) arr3.push(value(i));
    value keyed1 = value::from_pairs({{"a", value(1)}, {"b", value(2)}});
    value keyed2 = value::from_pairs({{"b", value(2)}, {"a", value(1)}});
    value pos1 = value::make_map(), pos2 = value::make_map();
    // Entries under an undefined key are compared in order, so 1,2 and 2,1 differ, while the keyed
    // maps above match in either order.
    pos1.put_item(value(), value(1)), pos1.put_item(value(), value(2));
    pos2.put_item(value(), value(2)), pos2.put_item(value(), value(1));
    ustring shared(u"a");
    static const struct {
        value a, b;
        // With loose set, a number equals a string that spells it: 5 and "5" match, but not in
        // strict mode. Strict mode also keeps the integer 1 apart from the float 1.0.
        bool loose, equal;
    } cases[] = {
        {value(1), value(1.0), false, false},
        {value(5), str("5"), true, true},
        {value(5), str("5"), false, false},
        {value(1.5), str("1.5"), true, true},
        {str("a"), value::symbol("a"), false, true},
        {value(shared), value(shared, value::STRING_SYMBOL), false, true}, // one buffer, two flavours
        {str("a"), str("b"), false, false},
        {arr, arr2, false, true},
        {arr, arr3, false, false},
        {keyed1, keyed2, false, true},
        {pos1, pos2, false, false},
        {value::make_length(1000, value::PX), value::make_length(1000, value::EM), false, false},
        {value::make_date(5, 1), value::make_date(5, 1), false, true},
        {value::make_null(), value(), false, false},
        {value(), value(), false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].a.equal(cases[i].b, cases[i].loose), cases[i].equal) << "case " << i;
        // The swapped call makes sure that the answer does not depend on which side is asked.
        EXPECT_EQ(cases[i].b.equal(cases[i].a, cases[i].loose), cases[i].equal) << "case " << i;
    }
    value call1 = value::make_function(ustring(u"f")), call2 = value::make_function(ustring(u"g"));
    EXPECT_FALSE(call1.equal(call2));
    EXPECT_FALSE(call1.equal(value::make_map()));
    call2 = value::make_function(ustring(u"f"));
    EXPECT_TRUE(call1.equal(call2));
}

TEST(value, hash) {
    // A filled map and an empty one both hash to 0, so telling maps apart is left to equal.
    EXPECT_EQ(value::from_pairs({{"a", value(1)}}).hash(), 0u);
    EXPECT_EQ(value::make_map().hash(), 0u);
    // A string and a symbol of the same text are equal, so they must hash alike or lookups by hash
    // would miss one of them.
    EXPECT_EQ(str("abc").hash(), value::symbol("abc").hash());
    // The hash so far is shifted by four bits before the next character is added: 97 * 16 + 98 =
    // 1650.
    EXPECT_EQ(str("ab").hash(), (unsigned('a') << 4) + 'b');
    EXPECT_EQ(value(7).hash(), 11u);
    EXPECT_EQ(value::make_null(value::NULL_INHERIT).hash(), 0x10000u);
    EXPECT_EQ(value::make_color(0x01000002).hash(), 0x01000002u + 19);
    value arr = value::make_array();
    arr.push(value(1));
    // The 5 is the hash of the item: 7 hashes to 11, four more than itself, so 1 hashes to 5. The
    // sum is 64 + 0 + 5 + 0x9E3779B9 = 0x9E3779FE.
    EXPECT_EQ(arr.hash(), (1u << 6) + (1u >> 2) + 5u + 0x9E3779B9u);
    // Equal function calls hash alike, whatever the order of keyed parameters.
    function_value f1(ustring(u"f")), f2(ustring(u"f"));
    f1.set(value::symbol("a"), value(1)), f1.set(value::symbol("b"), value(2));
    f2.set(value::symbol("b"), value(2)), f2.set(value::symbol("a"), value(1));
    EXPECT_TRUE(f1 == f2);
    EXPECT_EQ(equal(f1.params, f2.params), true);
    EXPECT_EQ(hash(value_dictionary()), 0u);
}

TEST(value, deep_and_self_containing_values) {
    // 100,000 arrays inside each other: hashed, compared and destroyed without deep recursion
    auto nested = [](int depth) {
        // Starts with an empty array and wraps it depth times, so a depth of 2 gives [[[]]].
        value v = value::make_array();
        for (int i = 0; i < depth; ++i) {
            value outer = value::make_array();
            outer.push(v);
            v = std::move(outer);
        }
        return v;
    };
    {
        // c is one level shallower, so it differs from a only at its innermost array, and the
        // comparison has to go down 99,999 levels to find that out.
        value a = nested(100000), b = nested(100000), c = nested(99999);
        EXPECT_EQ(a.hash(), b.hash());
        EXPECT_TRUE(a.equal(b));
        EXPECT_FALSE(a.equal(c));
        // Nothing is compared for the maps: it is enough that hashing them, and destroying them at
        // the closing brace, comes back without exhausting the stack.
        value m = value::make_map();
        for (int i = 0; i < 100000; ++i) {
            value outer = value::make_map();
            outer.set_item("k", m);
            m = std::move(outer);
        }
        (void)m.hash();
    }

    // long arrays hash by every item
    value long_a = value::make_array(), long_b = value::make_array();
    // The two arrays differ in the last item alone, so a hash taken from the first items or from
    // the length would not tell them apart.
    for (int i = 0; i < 5000; ++i) long_a.push(value(i)), long_b.push(value(i == 4999 ? -1 : i));
    EXPECT_NE(long_a.hash(), long_b.hash());

    // values that hold themselves compare and hash in finite time
    value x = value::make_array(), y = value::make_array(), z = value::make_array();
    // The array now holds a counted reference to its own payload, so a plain walk through its
    // items would go round without end.
    x.push(x);
    y.push(y);
    z.push(value(1));
    value f = value::make_map(), g = value::make_map();
    f.set_item("self", f);
    g.set_item("self", g);
    // Following the items leads back to the same pair of arrays and no difference ever turns up,
    // so the answer is true. z differs at once, as its item is a number.
    EXPECT_TRUE(x.equal(y));
    EXPECT_EQ(x.hash(), y.hash());
    EXPECT_FALSE(x.equal(z));
    EXPECT_TRUE(f.equal(g));
    EXPECT_TRUE(*f.get_function() == *g.get_function());
    EXPECT_EQ(f.get_function()->hash(), g.get_function()->hash());
    // the cycles are broken by hand: counted references alone never free them
    x.get_array()->items.clear();
    y.get_array()->items.clear();
    f.get_function()->params.clear();
    g.get_function()->params.clear();
}

TEST(value, maps_built_key_by_key_take_linear_time) {
    value m = value::make_map();
    char name[16];
    // No clock is read: if each insertion searched all earlier entries, 200,000 keys would take
    // about 20 billion comparisons and the test would visibly hang.
    for (int i = 0; i < 200000; ++i) {
        // The longest name, key199999, takes nine characters and a terminator, well within the 16.
        snprintf(name, sizeof name, "key%d", i);
        m.set_item(name, value(i));
    }
    ASSERT_EQ(m.get_function()->params.size(), 200000);
    EXPECT_EQ(m.get_item("key123456").get_int(), 123456);
    EXPECT_TRUE(m.get_item("key200000").is_undefined());
}

TEST(value, truth_and_numbers) {
    value arr = value::make_array();
    // The text must be exactly "false" to count as false, with no trimming. Numbers are judged
    // without their fraction, so 0.5 is false and -1.5 true, but a length of raw 1, a thousandth
    // of a pixel, is true.
    static const struct {
        value v;
        bool truth;
    } truths[] = {
        {str("false"), false}, {str(" false"), true}, {str(""), false}, {value(0.5), false},
        {value(-1.5), true},   {arr, false},          {value(0), false}, {value::make_length(1, value::PX), true},
        {value(), false},
    };
    for (size_t i = 0; i < std::size(truths); ++i) EXPECT_EQ(truths[i].v.get_bool(), truths[i].truth) << i;
    EXPECT_TRUE(value().get_bool(true)); // readers answer their default for kinds they do not serve

    // Strings follow C prefixes, so "017" is 1 * 8 + 7 = 15, and parsing stops at the first
    // character that does not fit. Lengths lose their thousandths toward zero, 1500 giving 1,
    // though not all units are served: REM answers 0 and VMIN 12.
    static const struct {
        value v;
        int out;
    } ints[] = {
        {str("0x1F"), 31},
        {str("017"), 15},
        {str("-12abc"), -12},
        {str("+7"), 7},
        {str("abc"), 0},
        {str(""), 0},
        {value(2.9), 2},
        {value(-2.9), -2},
        {value(1e20), INT32_MAX},
        {value(true), 1},
        {value::make_color(0xFF), 0xFF},
        {value::make_length(1500, value::PX), 1},
        {value::make_length(-1500, value::PX), -1},
        {value::make_length(12000, value::REM), 0},
        {value::make_length(12000, value::VMIN), 12},
        {value::make_length(11, value::KEYWORD), 0},
        {value::make_enum(nullptr, 4), 4},
        {value::make_int64(5), 5},
        {value::make_int64(1ll << 40), INT_MAX}, // held at the int range
    };
    // The default of -1 shows that unreadable text is not treated as a missing value: "abc" gives
    // 0.
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(ints[i].v.get_int(-1), ints[i].out) << i;

    // get_float takes a plain integer as thousandths, so 1500 reads as 1.5.
    EXPECT_FLOAT_EQ(value(1500).get_float(), 1.5f);
    EXPECT_FLOAT_EQ(value::make_duration(0.25).get_float(), 0.25f);
    EXPECT_DOUBLE_EQ(str("2.5e1").get_double(), 25.0);
    // A string is a kind get_double serves, so text without a number gives 0 and not the default.
    // get_numeric does not serve strings or booleans and falls back to its default.
    EXPECT_DOUBLE_EQ(str("x").get_double(9), 0.0);
    EXPECT_DOUBLE_EQ(str("2.5").get_numeric(9), 9.0);
    EXPECT_DOUBLE_EQ(value::make_length(12500, value::REM).get_double(), 12.5);
    EXPECT_DOUBLE_EQ(value::make_length(12500, value::REM).get_numeric(), 12.5);
    EXPECT_DOUBLE_EQ(value(true).get_double(), 1.0);
    EXPECT_DOUBLE_EQ(value(true).get_numeric(-1), -1.0);
    EXPECT_EQ(value::make_int64(1ll << 40).get_int64(), 1ll << 40);

    value date = value::make_date(date_time(2020, 1, 2).ticks, date_time::DT_HAS_DATE);
    EXPECT_EQ(date.to_utc_date_time(), date_time(2020, 1, 2));
    // A value that is not a date gives a date_time with 0 ticks.
    EXPECT_EQ(value(3).to_utc_date_time().ticks, 0);
}

TEST(value, text) {
    // Rows are found by their number, not their position: 3 is the second row, and 9, which has no
    // row, gives empty text.
    static const value::enum_row rows[] = {{0, u"baseline"}, {3, u"middle"}};
    static const value::enum_def align = {u"vertical-align", rows, 2};
    value arr = value::make_array();
    arr.push(value(1)), arr.push(str("x"));
    // Durations and angles are held in seconds and radians, and the unit matters for the text
    // alone: 0.1 shows as 100ms. In a colour the lowest byte is red and the top byte is
    // transparency, so 0x7F, 127 of 255, leaves 50% opacity. A whole float keeps its ".0", which
    // sets it apart from an integer.
    static const struct {
        value v;
        const char* out;
    } cases[] = {
        {value(2.5), "2.5"},
        {value(3.0), "3.0"},
        {value(-0.125), "-0.125"},
        {value(true), "true"},
        {value::make_null(value::NULL_AUTO), "null"},
        {value(-7), "-7"},
        {str("a.png", value::STRING_URL), "url(a.png)"},
        {str("p > a", value::STRING_SELECTOR), "selector(p > a)"},
        {value::make_length(50000, value::PR_WIDTH), "width(50%)"},
        {value::make_length(2500, value::PR_HEIGHT), "height(2.5%)"},
        {value::make_length(1500, value::PX), "1.5px"},
        {value::make_length(-250, value::EM), "-0.25em"},
        {value::make_length(5, value::PR), "0.005%"},
        {value::make_length(2000, value::SP), "2*"},
        {value::make_length(12000, value::VMAX), "12vmax"},
        {value::make_length(11, value::KEYWORD), "auto"},
        {value::make_length(-1, value::KEYWORD), "smaller"},
        {value::make_length(19, value::KEYWORD), "system-scrollbar-width"},
        {value::make_length(16, value::KEYWORD), "{not a length unit}"},
        {value::make_length(0, value::ZERO), "0"},
        {value::make_length(3, value::ZERO), "{not a length unit}"},
        {value::make_length(1000, 5), "{not a length unit}"},
        {value::make_length(1000, 25), "{not a length unit}"},
        {value::make_duration(1.5), "1.5s"},
        {value::make_duration(0.1, value::MILLISECONDS), "100ms"},
        {value::make_angle(M_PI / 2, value::DEG), "90deg"},
        {value::make_angle(1.234), "1.23rad"},
        {value::make_angle(M_PI, value::TURN), "0.5turn"},
        {value::make_color(0x000000FF), "rgb(255,0,0)"},
        {value::make_color(0x7F00FF00), "rgba(0,255,0,50%)"},
        {value::make_color(0xFF000000), "transparent"},
        {value::make_enum(&align, 3), "middle"},
        {value::make_enum(&align, 9), ""},
        {value::make_date(date_time(2020, 1, 2, 10, 30).ticks, 3), "2020-01-02T10:30"},
        {arr, "[1,\"x\"]"},
        {value::from_pairs({{"a", value(1)}}), "{\r\n\t\"a\"\t:1}"},
        {value::make_int64(5), "5"},
        {value(), ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(text(cases[i].v), cases[i].out) << i;
    EXPECT_EQ(text(value(), u"x"), "x");
    // A range has no text form either, so it also answers with the default.
    EXPECT_EQ(text(value::make_range(1, 2), u"x"), "x");
    EXPECT_EQ(text(color_to_string(value(3))), "");

    // The call is never handed to a value, so no counted reference owns it and the test deletes it
    // itself.
    function_value* call = new function_value(ustring(u"foo"));
    call->push(value(1));
    call->set(value::symbol("b"), value(2));
    EXPECT_EQ(text(call->to_string()), "foo(1,b:2)");
    delete call;
}

TEST(value, from_string) {
    // Whole numbers move to a wider kind as they grow: one past the int range is a big integer,
    // and twenty nines no longer fit 64 bits and become a float. Words match by exact case, so
    // TRUE stays a string. Text after a number with a unit is dropped here, unlike in
    // parse_number_units.
    static const struct {
        const char16_t* in;
        // For dates the units tell which parts are present: 1 for the date, 2 for the time, and 3
        // for both, as in the text test.
        unsigned type, units;
        const char* out; // the text form
    } cases[] = {
        {u"  42 ", value::T_INT, 0, "42"},
        {u"- 42", value::T_INT, 0, "-42"},
        {u"2147483648", value::T_BIG_INT, 0, "2147483648"},
        {u"-9223372036854775808", value::T_BIG_INT, 0, "-9223372036854775808"},
        {u"99999999999999999999", value::T_FLOAT, 0, "100000000000000000000.0"},
        {u"4.5", value::T_FLOAT, 0, "4.5"},
        {u"12px", value::T_LENGTH, value::PX, "12px"},
        {u"50%", value::T_LENGTH, value::PR, "50%"},
        {u"12vmin", value::T_LENGTH, value::VMIN, "12vmin"},
        {u"1.5s", value::T_DURATION, 0, "1.5s"},
        {u"100ms", value::T_DURATION, 1, "100ms"},
        {u"90deg", value::T_ANGLE, 1, "90deg"},
        {u"10n", value::T_BIG_INT, 0, "10"},
        {u"true", value::T_BOOL, 0, "true"},
        {u"TRUE", value::T_STRING, 0, "TRUE"},
        {u"null", value::T_NULL, 0, "null"},
        {u"2020-01-02", value::T_DATE, 1, "2020-01-02"},
        {u"10:30", value::T_DATE, 2, "10:30"},
        {u"   ", value::T_STRING, 0, "   "},
        {u"abc", value::T_STRING, 0, "abc"},
        {u" 12px solid", value::T_LENGTH, value::PX, "12px"},
    };
    for (const auto& c : cases) {
        value v = value::from_string(ustring(c.in));
        std::string in = text(ustring(c.in));
        EXPECT_EQ(v.type(), c.type) << in;
        EXPECT_EQ(v.units(), c.units) << in;
        EXPECT_EQ(text(v), c.out) << in;
    }
    // Empty text gives undefined, whereas text made of blanks stays a string with its blanks.
    EXPECT_TRUE(value::from_string(ustring()).is_undefined());
    EXPECT_EQ(value::from_string(ustring(u"12px")).raw(), 12000);
    EXPECT_EQ(value::from_string(ustring(u"50%")).raw(), 50000);
    EXPECT_EQ(value::from_string(ustring(u"12vmax")).raw(), 12000);
    EXPECT_EQ(value::from_string(ustring(u"10n")).get_int64(), 10);
    EXPECT_EQ(value::from_string(ustring(u"2147483648")).get_int64(), 2147483648ll);
    // Only near, because degrees are turned into radians with a rounded factor; the 0.5turn row in
    // the next test uses the same kind of divisor, 57.2957795.
    EXPECT_NEAR(value::from_string(ustring(u"90deg")).get_double(), M_PI / 2, 1e-8);
    EXPECT_DOUBLE_EQ(value::from_string(ustring(u"100ms")).get_double(), 0.1);
    // A plain string keeps the given block, untrimmed.
    ustring given(u" abc ");
    EXPECT_EQ(value::from_string(given).get().buffer(), given.buffer());
}

TEST(value, numbers_with_units) {
    // A number needs a digit before the point. On failure the slice is left as it was, so the
    // caller can try to read something else from it.
    wchars s(u".5em");
    EXPECT_TRUE(value::scan_number_units(s, true).is_undefined());
    EXPECT_EQ(s.length, 4u);
    s = wchars(u"3000000000");
    EXPECT_EQ(value::scan_number_units(s, true).type(), value::T_BIG_INT);
    EXPECT_TRUE(s.is_empty());
    s = wchars(u"12px solid");
    value v = value::scan_number_units(s, true);
    EXPECT_EQ(text(v), "12px");
    // On success the slice is moved just past the unit and the rest, blank included, is left for
    // the caller.
    EXPECT_EQ(s, wchars(u" solid"));
    // Unlike the scanner, this form wants the whole text to be one number, with or without a unit,
    // and gives undefined if anything is left over.
    EXPECT_TRUE(value::parse_number_units(ustring(u"12px solid")).is_undefined());
    EXPECT_EQ(text(value::parse_number_units(ustring(u"-1.5e1mm"))), "-15mm");
    EXPECT_EQ(text(value::parse_number_units(ustring(u"1.5"))), "1.5");

    s = wchars(u"50%");
    EXPECT_TRUE(value::scan_number_units(s, false).is_undefined()); // percentages need relative units
    EXPECT_EQ(s.length, 3u);
    // A doubled percent sign is a share of one SP unit: 50 / 100 = 0.5, kept as 500 thousandths.
    s = wchars(u"50%%");
    v = value::scan_number_units(s, true);
    EXPECT_EQ(v.units(), unsigned(value::SP));
    EXPECT_EQ(v.raw(), 500);
    static const struct {
        const char16_t* in;
        unsigned type, units;
        // The raw payload for lengths, in thousandths, and the result of get_double for angles.
        // 3e9px would need 3,000,000,000,000 and is held at INT32_MAX.
        double number;
    } cases[] = {
        {u"2pr", value::T_LENGTH, value::PR, 2000},   {u"1fx", value::T_LENGTH, value::SP, 1000},
        {u"3*", value::T_LENGTH, value::SP, 3000},    {u"1dip", value::T_LENGTH, value::DIP, 1000},
        {u"2ppx", value::T_LENGTH, value::PPX, 2000}, {u"2ch", value::T_LENGTH, value::CH, 2000},
        {u"1rem", value::T_LENGTH, value::REM, 1000}, {u"1pc", value::T_LENGTH, value::PC, 1000},
        {u"2grad", value::T_ANGLE, value::GRAD, 2 * 0.015707963},
        {u"0.5turn", value::T_ANGLE, value::TURN, 180 / 57.2957795},
        {u"3e9px", value::T_LENGTH, value::PX, INT32_MAX}, // kept within the payload
    };
    for (const auto& c : cases) {
        value r = value::parse_number_units(ustring(c.in));
        std::string in = text(ustring(c.in));
        EXPECT_EQ(r.type(), c.type) << in;
        EXPECT_EQ(r.units(), c.units) << in;
        // The missing braces are fine: the gtest macros are written so that the else below belongs
        // to this if.
        if (c.type == value::T_LENGTH) EXPECT_EQ(r.raw(), (long long)c.number) << in;
        else EXPECT_DOUBLE_EQ(r.get_double(), c.number) << in;
    }
    // Unit names are matched by exact case, so PX is not a unit.
    EXPECT_TRUE(value::parse_number_units(ustring(u"12PX")).is_undefined());
}

TEST(value, maps_and_arrays) {
    // Pushing onto a number replaces it by an array of the pushed item alone, and put_item then
    // replaces that array by a map. Both sizes are 1, as the earlier content is not carried over.
    value v(5);
    v.push(value(1));
    EXPECT_TRUE(v.is_array());
    EXPECT_EQ(v.get_array()->items.size(), 1);
    v.put_item(value::symbol("k"), value(2));
    EXPECT_TRUE(v.is_map());
    EXPECT_EQ(v.get_function()->params.size(), 1);
    value i(3);
    // set_prop leaves a number as it is, while set_item below turns an undefined value into a map.
    i.set_prop(value::symbol("k"), value(1));
    EXPECT_EQ(i.get_int(), 3);
    value u;
    u.set_item("k", value(4));
    EXPECT_EQ(u.get_item("k").get_int(), 4);

    // A keyed entry is found by a plain string of the same text; copies share the map.
    value m = value::make_map();
    value alias = m;
    m.set_prop(str("name"), value(1));
    EXPECT_EQ(alias.get_item("name").get_int(), 1);
    for (int k = 0; k < 8; ++k) m.set_item(std::to_string(k).c_str(), value(k * 10));
    EXPECT_TRUE(m.get_function()->params.has_index());
    for (int k = 0; k < 8; ++k) EXPECT_EQ(m.get_item(std::to_string(k).c_str()).get_int(), k * 10);
    // Setting an existing key overwrites it in place: the size stays 9, and the entry is still at
    // position 4, after name, 0, 1 and 2.
    m.set_item("3", value(33));
    EXPECT_EQ(m.get_function()->params.size(), 9);
    EXPECT_EQ(m.nth_element(4).get_int(), 33);
    EXPECT_TRUE(m.nth_element(9).is_undefined());
    EXPECT_TRUE(m.nth_element(-1).is_undefined());
    EXPECT_TRUE(value(1).nth_element(0).is_undefined());

    std::string seen;
    EXPECT_TRUE(m.visit([&seen](const value& k, const value& x) {
        seen += text(k) + "=" + text(x) + ";";
        // Returning false ends the walk, so the entries after 1=10 are not seen, yet visit still
        // returns true. It returns false for a value that has nothing to walk.
        return x.get_int() != 10;
    }));
    EXPECT_EQ(seen, "name=1;0=0;1=10;");
    value arr = value::make_array();
    arr.push(value(1)), arr.push(value(2));
    int undefined_keys = 0;
    arr.visit([&](const value& k, const value&) { return ++undefined_keys, k.is_undefined(); });
    EXPECT_EQ(undefined_keys, 2);
    EXPECT_FALSE(value(1).visit([](const value&, const value&) { return true; }));
    // The visitor is an empty std::function, and calling it for the first item is what throws.
    EXPECT_THROW(arr.visit(value::visitor()), std::bad_function_call);

    // Copying a call keeps positional parameters positional.
    function_value call(ustring(u"f"));
    // The two parameters are equal on purpose: a copy that stored them by their undefined key
    // would merge them and end up with two entries instead of three.
    call.push(value(1));
    call.push(value(1));
    call.set(value::symbol("a"), value(2));
    function_value copy(call);
    EXPECT_EQ(copy.params.size(), 3);
    EXPECT_TRUE(copy == call);
    // A call counts as a length by its name, so length does and calc does not.
    EXPECT_TRUE(value::make_function(ustring(u"length")).is_length());
    EXPECT_FALSE(value::make_function(ustring(u"calc")).is_length());
    EXPECT_FALSE(value::make_map().is_length());
    EXPECT_TRUE(value::make_length(1, value::PX).is_length());

    // An item pushed from the array itself is copied before the array grows.
    for (int k = 0; k < 10; ++k) arr.push(arr.get_array()->items[0]);
    // The array had two items before the ten pushes, so index 11 is the last one.
    EXPECT_EQ(arr.get_array()->items[11].get_int(), 1);
}

TEST(value, script_objects) {
    value inner = value::from_pairs({{"x", value(1)}});
    handle<fake_proxy> p(new fake_proxy(inner));
    value obj = value::make_proxy(p.get(), 1);
    EXPECT_EQ(obj.get_item("x").get_int(), 1);
    // The write goes through the proxy into its data, and not into a map of obj's own, so the next
    // line finds it in p.
    obj.set_item("y", value(2));
    EXPECT_EQ(p->data.get_item("y").get_int(), 2);
    EXPECT_EQ(obj.nth_element(1).get_int(), 2);
    int calls = 0;
    EXPECT_TRUE(obj.visit([&calls](const value&, const value&) { return ++calls, true; }));
    EXPECT_EQ(calls, 2);
    // A second proxy object with equal content, so the match has to come from fake_proxy::equal
    // and not from comparing addresses.
    handle<fake_proxy> q(new fake_proxy(value::from_pairs({{"x", value(1)}, {"y", value(2)}})));
    EXPECT_TRUE(obj.equal(value::make_proxy(q.get())));

    // Proxies anywhere in a tree become the plain values they stand for.
    value tree = value::make_array();
    // One proxy lies directly in the array and the same one again inside a map, so the replacement
    // has to reach nested containers too.
    tree.push(obj);
    value map = value::make_map();
    map.set_item("o", obj);
    tree.push(map);
    tree.resolve_objects();
    EXPECT_TRUE(tree.nth_element(0).is_map());
    EXPECT_TRUE(tree.nth_element(1).get_item("o").is_map());
    EXPECT_EQ(tree.nth_element(0).get_item("y").get_int(), 2);
    EXPECT_EQ(p->get_ref_count(), 2); // p and obj hold it; the tree no longer does
}
