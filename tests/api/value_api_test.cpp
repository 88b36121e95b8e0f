// The value functions as hosts call them.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "gool/color.h"
#include "tool/function_value.h"

namespace {

// A VALUE that clears itself.
struct val : VALUE {
    // Initialising in the constructor means every setter and the destructor meet a valid value,
    // never raw memory.
    val() { ValueInit_api(this); }
    ~val() { ValueClear_api(this); }
    // A memberwise copy would have two destructors clearing the same contents; copies go through
    // ValueCopy_api instead.
    val(const val&) = delete;
    UINT type() const {
        // 99 is a marker that remains if the call writes no type.
        UINT t = 99;
        ValueType_api(this, &t, nullptr);
        return t;
    }
    // ValueToString_api converts in place, so the work is done on a copy and the tested value
    // keeps its type. The characters belong to that copy, and the returned string is built from
    // them before the copy is cleared.
    std::u16string text(UINT kind = 0) {
        val copy;
        ValueCopy_api(&copy, this);
        ValueToString_api(&copy, kind);
        const OSTREL_CHAR* chars = nullptr;
        UINT length = 0;
        EXPECT_EQ(ValueStringData_api(&copy, &chars, &length), 0u);
        return std::u16string(chars, length);
    }
    INT count() const {
        INT n = -1;
        EXPECT_EQ(ValueElementsCount_api(this, &n), 0u);
        return n;
    }
};

void set_text(VALUE* v, const std::u16string& s) { ValueStringDataSet_api(v, s.data(), UINT(s.size()), 0); }
// The result code is dropped on purpose, since text that cannot be read still leaves a value to
// inspect.
void parse(VALUE* v, const std::u16string& s, UINT kind = 1) { ValueFromString_api(v, s.data(), UINT(s.size()), kind); }

TEST(value_api, compare_copy_and_types) {
    val a, b, i, f;
    set_text(&a, u"same");
    set_text(&b, u"same");
    // The comparison has three answers: 0xFFFFFFFF for equal, 0 for different and 1 for a missing
    // argument. A test for non-zero would therefore mistake an error for equality.
    EXPECT_EQ(ValueCompare_api(&a, &b), 0xFFFFFFFFu);
    ValueIntDataSet_api(&i, 1, 3, 0);
    ValueFloatDataSet_api(&f, 1.0, 4, 0);
    // Integer 1 and float 1.0 count as different, because the comparison does not convert between
    // types.
    EXPECT_EQ(ValueCompare_api(&i, &f), 0u);
    EXPECT_EQ(ValueCompare_api(&i, nullptr), 1u);
    ValueCopy_api(&b, &i);
    EXPECT_EQ(ValueCompare_api(&b, &i), 0xFFFFFFFFu);
    UINT t = 0, u = 7;
    EXPECT_EQ(ValueType_api(&a, &t, &u), 0u);
    EXPECT_EQ(t, 5u);
    EXPECT_EQ(u, 0u);
    // The type pointer is required, while the units pointer may be null, as val::type relies on.
    EXPECT_EQ(ValueType_api(&a, nullptr, &u), 1u);
    for (UINT (*f1)(VALUE*) : {&ValueInit_api, &ValueClear_api, &ValueIsolate_api}) EXPECT_EQ(f1(nullptr), 1u);
    EXPECT_EQ(ValueIsNativeFunctor_api(nullptr), 0);
}

TEST(value_api, numbers_lengths_and_colours) {
    val v;
    double x = 0;
    INT n = 0;
    ValueIntDataSet_api(&v, 12, 8, 7);
    EXPECT_EQ(ValueFloatData_api(&v, &x), 0u);
    EXPECT_EQ(x, 12.0);
    ValueIntDataSet_api(&v, 12, 8, 20); // vmin is not settable: the number is 0
    EXPECT_EQ(ValueFloatData_api(&v, &x), 0u);
    EXPECT_EQ(x, 0.0);
    // A length has a limited range: 1e12 comes back as INT_MAX / 1000, that is 2147483.647, so it
    // is held as an integer count of thousandths.
    ValueFloatDataSet_api(&v, 1e12, 8, 7); // saturates
    ValueFloatData_api(&v, &x);
    EXPECT_EQ(x, INT_MAX / 1000.0);

    ValueIntDataSet_api(&v, 0x000000FF, 19, 0);
    EXPECT_EQ(ValueIntData_api(&v, &n), 0u);
    EXPECT_EQ(n, 0x000000FF);

    // Reading a float as an integer cuts towards zero (-2.9 gives -2), clamps to the ends of the
    // range, and turns NaN into 0.
    static const struct { double in; INT out; } floats[] = {
        {2.9, 2}, {-2.9, -2}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {NAN, 0},
    };
    for (const auto& c : floats) {
        ValueFloatDataSet_api(&v, c.in, 4, 0);
        EXPECT_EQ(ValueIntData_api(&v, &n), 0u);
        EXPECT_EQ(n, c.out) << c.in;
    }

    INT64 big = 0;
    // Minus two to the fortieth does not fit in 32 bits, so a cut anywhere on the way would show.
    ValueInt64DataSet_api(&v, -(INT64(1) << 40), 7, 0);
    EXPECT_EQ(ValueInt64Data_api(&v, &big), 0u);
    EXPECT_EQ(big, -(INT64(1) << 40));
    // The units passed are 1 but the value keeps 0x10, the same units that a script's Date
    // carries.
    ValueInt64DataSet_api(&v, 5, 6, 1);
    EXPECT_EQ(v.u, 0x10u);
    ValueFloatDataSet_api(&v, 0.1, 17, 0);
    ValueFloatData_api(&v, &x);
    // 0.1 has no exact form, so the single-precision value widened to double differs from 0.1 and
    // shows the narrowing.
    EXPECT_EQ(x, double(0.1f)); // durations read in single precision
}

// A system colour and a colour call read as integers give the colour they
// stand for now.
TEST(value_api, colours_read_as_integers_are_resolved) {
    auto saved = gool::get_current_system_color;
    // A fixed answer makes the result independent of the desktop's colours. The hook is global, so
    // it is put back once the system colour has been read.
    gool::get_current_system_color = [](unsigned) -> gool::argb { return 0xFF102030; };
    val v;
    INT n = 0;
    ostrel::api::engine_value(&v) = tool::value::make_color_word(gool::color_v::system(gool::SC_WINDOWTEXT).word);
    EXPECT_EQ(ValueIntData_api(&v, &n), 0u);
    // The integer has red in its lowest byte and no alpha: 0xFF102030 has red 10, green 20 and
    // blue 30, and reads as 0x00302010.
    EXPECT_EQ(n, 0x00302010);
    gool::get_current_system_color = saved;

    tool::value call = tool::value::make_function(u"rgb");
    // The arguments are pushed in call order, so this is rgb(255, 0, 0), and pure red reads as
    // 0x000000FF.
    for (int c : {255, 0, 0}) call.get_function()->push(tool::value(c));
    ostrel::api::engine_value(&v) = call;
    EXPECT_EQ(ValueIntData_api(&v, &n), 0u);
    EXPECT_EQ(n, 0x000000FF);
    ostrel::api::engine_value(&v) = tool::value::make_function(u"calc");
    EXPECT_EQ(ValueIntData_api(&v, &n), 2u) << "a call of no colour";
}

// Each setter accepts only certain types. A refusal answers 2 and must happen before the old
// contents are dropped, which the text "kept" shows at the end.
TEST(value_api, refused_setters_leave_the_value_alone) {
    val v;
    set_text(&v, u"kept");
    EXPECT_EQ(ValueIntDataSet_api(&v, 1, 5, 0), 2u);
    EXPECT_EQ(ValueInt64DataSet_api(&v, 1, 3, 0), 2u);
    EXPECT_EQ(ValueFloatDataSet_api(&v, 1, 3, 0), 2u);
    EXPECT_EQ(ValueBinaryDataSet_api(&v, nullptr, 0, 13, 0), 2u); // not a script object
    EXPECT_EQ(ValueIntDataSet_api(&v, (1 << 24) + 1, 9, 0), 2u);  // too many items
    // Index 1 << 24 would be item number 16,777,217, one more than the limit of 16,777,216 items.
    EXPECT_EQ(ValueNthElementValueSet_api(&v, 1 << 24, &v), 2u);
    EXPECT_EQ(v.text(), u"kept");
    INT n;
    EXPECT_EQ(ValueIntData_api(&v, &n), 2u);
}

TEST(value_api, arrays_grow_by_appending) {
    val a, item;
    ValueIntDataSet_api(&a, 3, 9, 0);
    EXPECT_EQ(a.count(), 3);
    ValueIntDataSet_api(&item, 42, 3, 0);
    // An index past the end of an existing array appends: index 10 on three items stores at index
    // 3 and makes the count 4, with no gap filled.
    EXPECT_EQ(ValueNthElementValueSet_api(&a, 10, &item), 0u);
    EXPECT_EQ(a.count(), 4);
    val got;
    ValueNthElementValue_api(&a, 3, &got);
    EXPECT_EQ(ValueCompare_api(&got, &item), 0xFFFFFFFFu);

    val u;
    // An undefined value behaves differently from an array: it becomes one long enough for the
    // index, so index 10 gives 11 items.
    EXPECT_EQ(ValueNthElementValueSet_api(&u, 10, &item), 0u);
    EXPECT_EQ(u.type(), 9u);
    EXPECT_EQ(u.count(), 11);

    val b;
    parse(&b, u"[10, 20, 30]");
    // A negative index counts back from the last item, so with three items -1 means index 2 - 1 =
    // 1 and reads 20.
    ValueNthElementValue_api(&b, -1, &got);
    EXPECT_EQ(got.text(), u"20");
    // The extreme index must not wrap round into the valid range; like an index past the end, it
    // reads as undefined.
    ValueNthElementValue_api(&b, INT_MIN, &got);
    EXPECT_EQ(got.type(), 0u);
    ValueNthElementValue_api(&b, 3, &got);
    EXPECT_EQ(got.type(), 0u);
}

TEST(value_api, maps_set_remove_and_enumerate) {
    val m, key, one, none;
    parse(&m, u"{a:1, b:2, c:3}");
    set_text(&key, u"b");
    // Setting a key to an undefined value removes the key, so b is gone from the text and the
    // other two keep their order.
    EXPECT_EQ(ValueSetValueToKey_api(&m, &key, &none), 0u);
    EXPECT_EQ(m.text(1), u"{\r\n\t\"a\"\t:1,\r\n\t\"c\"\t:3}");
    EXPECT_EQ(m.text(2), u"\r\n\"a\"\t:1,\r\n\"c\"\t:3"); // no braces

    ValueIntDataSet_api(&one, 1, 3, 0);
    val i;
    ValueIntDataSet_api(&i, 5, 3, 0);
    // The old integer 5 is lost in the change: the map holds only the new key.
    EXPECT_EQ(ValueSetValueToKey_api(&i, &key, &one), 0u); // an integer becomes a map first
    EXPECT_EQ(i.text(1), u"{\r\n\t\"b\"\t:1}");
    val got;
    EXPECT_EQ(ValueGetValueOfKey_api(&i, &key, &got), 0u);
    EXPECT_EQ(ValueCompare_api(&got, &one), 0xFFFFFFFFu);
    EXPECT_EQ(ValueNthElementKey_api(&i, 0, &got), 0u);
    EXPECT_EQ(got.text(), u"b");

    std::u16string seen;
    // The callback is a plain function pointer, so it receives the string to fill through the
    // opaque argument. Its answer of 1 lets the enumeration go on to the next pair.
    auto cb = [](void* p, const VALUE* k, const VALUE* v) -> INT {
        const OSTREL_CHAR* chars;
        UINT length;
        ValueStringData_api(k, &chars, &length);
        static_cast<std::u16string*>(p)->append(chars, length);
        return 1;
    };
    EXPECT_EQ(ValueEnumElements_api(&m, cb, &seen), 0u);
    EXPECT_EQ(seen, u"ac");
    // A value that is no collection is refused with 2, and the callback is not needed.
    EXPECT_EQ(ValueEnumElements_api(&one, cb, &seen), 2u);
}

TEST(value_api, text_conversion) {
    val v;
    ValueIntDataSet_api(&v, 3, 3, 0);
    // An unknown conversion kind still succeeds here and leaves empty text, whereas the reader
    // below refuses an unknown kind with 3 and keeps the value.
    EXPECT_EQ(ValueToString_api(&v, 7), 0u);
    EXPECT_EQ(v.text(), u"");
    set_text(&v, u"kept");
    EXPECT_EQ(ValueFromString_api(&v, u"123", 3, 9), 3u);
    EXPECT_EQ(v.text(), u"kept");
    // Kind 0 ignores the spaces around the text and recognises a length, type 8.
    parse(&v, u" 12px ", 0);
    EXPECT_EQ(v.type(), 8u);
    // Text that cannot be parsed turns the value into a string with units 1, so a caller must look
    // at the units to tell an error from ordinary text.
    parse(&v, u"{a:", 1);
    EXPECT_EQ(v.type(), 5u);
    EXPECT_EQ(v.u, 1u); // the reader's message
    EXPECT_EQ(ValueFromString_api(&v, nullptr, 2, 0), 1u);
}

TEST(value_api, bytes) {
    val v;
    // The pointer and size start as non-zero markers, so the test sees that empty bytes really
    // write null and 0.
    const BYTE* data = reinterpret_cast<const BYTE*>(1);
    UINT size = 9;
    ValueBinaryDataSet_api(&v, nullptr, 0, 12, 0);
    EXPECT_EQ(ValueBinaryData_api(&v, &data, &size), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    const BYTE abc[] = {'a', 'b', 'c'};
    ValueBinaryDataSet_api(&v, abc, 3, 12, 0);
    ValueBinaryData_api(&v, &data, &size);
    EXPECT_NE(data, abc); // a copy
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "abc");
    // Null data is accepted only with size 0; with size 3 it is a bad argument.
    EXPECT_EQ(ValueBinaryDataSet_api(&v, nullptr, 3, 12, 0), 1u);
}

// The functor's callbacks are plain function pointers without captures, so they record what
// happened in a global.
struct functor_log {
    int invoked = 0, released = 0;
    void* tag = nullptr;
};
functor_log flog;

TEST(value_api, native_functors) {
    flog = {};
    static int tag;
    {
        val f;
        auto invoke = [](void* t, UINT argc, const VALUE* argv, VALUE* ret) {
            ++flog.invoked;
            INT n = 0;
            ValueIntData_api(&argv[0], &n);
            // Returns the first argument plus the argument count, which shows that both arrived:
            // 40 + 1 = 41.
            ValueIntDataSet_api(ret, n + INT(argc), 3, 0);
        };
        auto release = [](void* t) {
            ++flog.released;
            flog.tag = t;
        };
        // A missing invoke function is refused, and release is not called for the tag that was
        // offered.
        EXPECT_EQ(ValueNativeFunctorSet_api(&f, nullptr, release, &tag), 1u);
        EXPECT_EQ(ValueNativeFunctorSet_api(&f, invoke, release, &tag), 0u);
        EXPECT_EQ(ValueIsNativeFunctor_api(&f), 1);
        val copy, self, arg, ret;
        ValueCopy_api(&copy, &f);
        ValueIntDataSet_api(&arg, 40, 3, 0);
        EXPECT_EQ(ValueInvoke_api(&copy, &self, 1, &arg, &ret, nullptr), 0u);
        INT n = 0;
        ValueIntData_api(&ret, &n);
        EXPECT_EQ(n, 41);
        // A null argument array is refused when the count is 1, before the functor could read from
        // it.
        EXPECT_EQ(ValueInvoke_api(&copy, &self, 1, nullptr, &ret, nullptr), 1u);
        EXPECT_EQ(ValueInvoke_api(&arg, &self, 0, nullptr, &ret, nullptr), 2u);
        // Copies share one functor, and release runs once, when the last holder goes. That is why
        // the block ends before the final counts are checked.
        ValueClear_api(&f);
        EXPECT_EQ(flog.released, 0); // the copy still holds it
        EXPECT_EQ(ValueIsNativeFunctor_api(&arg), 0);
    }
    EXPECT_EQ(flog.invoked, 1);
    EXPECT_EQ(flog.released, 1);
    EXPECT_EQ(flog.tag, &tag);
}

TEST(value_api, atoms_of_the_script_runtime) {
    EXPECT_EQ(OstrelAtomValue_api(nullptr), 0u);
    UINT64 atom = OstrelAtomValue_api("name");
    EXPECT_NE(atom, 0u);
    // The same text gives the same atom again, so atoms can be compared as numbers.
    EXPECT_EQ(OstrelAtomValue_api("name"), atom);
    std::string got;
    auto cb = [](const char* name, UINT length, void* p) { static_cast<std::string*>(p)->assign(name, length); };
    EXPECT_EQ(OstrelAtomNameCB_api(atom, cb, &got), 1u);
    EXPECT_EQ(got, "name");
    // Atom 0 stands for no name: the callback does not run and the answer is 0.
    EXPECT_EQ(OstrelAtomNameCB_api(0, cb, &got), 0u);
    // An atom the runtime never made reads as the empty name.
    got = "x";
    EXPECT_EQ(OstrelAtomNameCB_api(0x7FFFFF00u, cb, &got), 1u);
    EXPECT_EQ(got, "");
}

} // namespace
