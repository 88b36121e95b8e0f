/*
 * Small style value types are filled from parsed values or text, then checked through their raw
 * codes and printed forms. Layout flow and image repeat are built from words, quoted strings and
 * calls; numeric fields are read from text. The repeat reader consumes what it understands from
 * the slice it is given, so the remaining length is part of its result. The closing tests cover
 * sharing and equality of handles to image records and other objects.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "html/css/flow_values.h"
#include "html/dom/image_ref.h"
#include "tool/function_value.h"
#include "tool/value_handle.h"

namespace flow_values_test {

using V = tool::value;

namespace {

std::string utf8(const tool::ustring& s) { return tool::string(s).c_str(); }
// Builds an identifier; the flow reader treats it differently from the quoted string made by the
// next helper.
V word(const char16_t* s) { return V(tool::wchars(s), V::STRING_SYMBOL); }
V quoted(const char16_t* s) { return V(tool::wchars(s)); }

} // namespace

TEST(flow_v, template_forms) {
    html::flow_v f;
    // Two or more rows of quoted text form a grid template: each string becomes an array
    // parameter, its cells split at blanks and numbers stored as integers.
    std::vector<V> rows = {quoted(u"1 1 2"), quoted(u"3 4 2")};
    ASSERT_TRUE(f.set(tool::slice<V>(rows.data(), rows.size())));
    EXPECT_EQ(f.code.raw(), 5);
    ASSERT_TRUE(f.tmpl);
    EXPECT_EQ(f.tmpl->name, u"grid");
    ASSERT_EQ(f.tmpl->params.size(), 2);
    V second = f.tmpl->params.value(1);
    ASSERT_TRUE(second.is_array());
    EXPECT_EQ(second.nth_element(0).type(), unsigned(V::T_INT));
    EXPECT_EQ(second.nth_element(1).get_int(), 4);
    EXPECT_EQ(second.nth_element(2).get_int(), 2);

    // One quoted string is not a template: it goes to the keyword reader.
    html::flow_v g;
    std::vector<V> one = {quoted(u"a b")};
    EXPECT_FALSE(g.set(tool::slice<V>(one.data(), one.size())));
    // The refused text leaves the code undefined, not at some default.
    EXPECT_TRUE(g.code.is_undefined());
    EXPECT_TRUE(g.set(quoted(u"stack")));
    EXPECT_EQ(g.code.raw(), 9);

    // Words are split; identifiers among the values give empty rows.
    std::vector<V> mixed = {quoted(u"a 12b"), word(u"x")};
    ASSERT_TRUE(g.set(tool::slice<V>(mixed.data(), mixed.size())));
    V first = g.tmpl->params.value(0);
    EXPECT_EQ(utf8(first.nth_element(0).get(u"")), "a");
    // A cell that starts with digits is read as a number and the rest is ignored, so "12b" gives
    // 12.
    EXPECT_EQ(first.nth_element(1).get_int(), 12);
    // The identifier still takes up a row, so the later rows keep their positions.
    EXPECT_EQ(g.tmpl->params.value(1).get_array()->items.size(), 0);
}

TEST(flow_v, calls_and_lists) {
    html::flow_v f;
    V columns = V::make_function(tool::ustring(u"columns"));
    columns.get_function()->push(V(3));
    ASSERT_TRUE(f.set(columns));
    EXPECT_EQ(f.code.raw(), 13);
    // The template is the very function object of the value, not a copy, so a change to one shows
    // in the other.
    EXPECT_EQ(f.tmpl.get(), columns.get_function());
    EXPECT_FALSE(f.set(V::make_function(tool::ustring(u"flex"))));
    // A refused call leaves the earlier code in place.
    EXPECT_EQ(f.code.raw(), 13);

    V list = V::make_array();
    list.push(quoted(u"1"));
    list.push(quoted(u"2"));
    ASSERT_TRUE(f.set(list));
    // An array value is treated like a list of separate values, and its two strings make a grid.
    EXPECT_EQ(f.code.raw(), 5);
    EXPECT_EQ(f.tmpl->params.size(), 2);
}

TEST(image_repeat_ev, words_flags_and_calls) {
    // The word combines a base code with flag bits: expand is 5, stretch-top adds 0x20 and
    // stretch-middle 0x100, giving 0x125. The column left counts the values not consumed:
    // keep-ratio is taken after no-repeat but stays unread after repeat. Printing uses its own
    // order and names, so stretch-center comes out last, as stretch-middle.
    static const struct {
        std::vector<V> in;
        uint32_t word;
        int left;
        const char* printed;
    } cases[] = {
        {{word(u"no-repeat"), word(u"keep-ratio")}, 0x8000, 0, "no-repeat keep-ratio"},
        {{word(u"repeat"), word(u"keep-ratio")}, 1, 1, "repeat"},
        {{word(u"expand"), word(u"stretch-left"), word(u"stretch-right")},
         0x55,
         0,
         "expand stretch-left stretch-right"},
        {{word(u"expand"), word(u"stretch-center"), word(u"stretch-top")},
         0x125,
         0,
         "expand stretch-top stretch-middle"},
        {{word(u"stretch"), word(u"stretch-top")}, 4, 1, "stretch"},
        {{word(u"repeat-y"), V(3)}, 3, 1, "repeat-y"},
    };
    for (const auto& c : cases) {
        // The reader moves this slice forward, so it is built anew for each row.
        tool::slice<V> s(c.in.data(), c.in.size());
        html::image_repeat_ev r;
        ASSERT_TRUE(r.set(s)) << c.printed;
        EXPECT_EQ(r.word, c.word) << c.printed;
        EXPECT_EQ(int(s.length), c.left) << c.printed;
        EXPECT_EQ(utf8(r.to_string()), c.printed);
        // The printed form reads back.
        V back = r.to_value();
        std::vector<V> items;
        // One word converts to a plain value and several to an array, so both are brought to a
        // list before reading back.
        if (back.is_array())
            for (int i = 0; i < int(back.get_array()->items.size()); ++i)
                items.push_back(back.nth_element(i));
        else
            items.push_back(back);
        tool::slice<V> again(items.data(), items.size());
        html::image_repeat_ev r2;
        ASSERT_TRUE(r2.set(again));
        EXPECT_EQ(r2.word, r.word);
    }

    V call = V::make_function(tool::ustring(u"expand"));
    call.get_function()->push(word(u"stretch-bottom"));
    // A flag may also be a named argument set to true; with the positional one this gives 5 + 0x80
    // + 0x100 = 0x185.
    call.get_function()->set(word(u"stretch-middle"), V(true));
    std::vector<V> one = {call};
    tool::slice<V> s(one.data(), one.size());
    html::image_repeat_ev r;
    ASSERT_TRUE(r.set(s));
    EXPECT_EQ(r.word, 0x185u);
    EXPECT_TRUE(r.has_expand_flag(html::image_repeat_ev::STRETCH_MIDDLE));
    EXPECT_FALSE(r.has_expand_flag(html::image_repeat_ev::STRETCH_TOP));
    EXPECT_TRUE(s.is_empty());

    std::vector<V> bad = {word(u"tile")};
    tool::slice<V> b(bad.data(), bad.size());
    EXPECT_FALSE(r.set(b));
    // Failure resets the object, which still held 0x185, but leaves the slice unconsumed for
    // another reader.
    EXPECT_FALSE(r.is_defined());
    EXPECT_EQ(b.length, 1u);
    EXPECT_EQ(utf8(r.to_string()), "");
    EXPECT_TRUE(r.to_value().is_undefined());
}

TEST(scalar_fields, text_forms) {
    tool::t_value<int, 0, 2147483647, 2147483647> pct;
    html::from_string(pct, u"50%");
    // Percentages are stored as negative numbers, which keeps them apart from plain ones.
    EXPECT_EQ(pct.raw(), -50);
    html::from_string(pct, u"50 %");
    // The blank separates the sign from the number, so this is a plain 50.
    EXPECT_EQ(pct.raw(), 50);
    html::from_string(pct, u"x");
    EXPECT_TRUE(pct.is_undefined());

    tool::t_value<int> code;
    html::from_string(code, u"-12");
    EXPECT_EQ(code.raw(), -12);
    html::from_string(code, u"12px");
    // An integer must take up the whole text; trailing letters or a value too large for int make
    // it undefined.
    EXPECT_TRUE(code.is_undefined());
    html::from_string(code, u"99999999999");
    EXPECT_TRUE(code.is_undefined());
    EXPECT_EQ(utf8(html::to_string(code)), "");
    EXPECT_EQ(utf8(html::to_string(tool::t_value<int>(7))), "7");

    tool::t_value<int, 0, -32768, -32768> small;
    html::from_string(small, u"300");
    EXPECT_EQ(utf8(html::to_string(small)), "300");
    html::from_string(small, u"");
    EXPECT_EQ(utf8(html::to_string(small)), "");

    tool::float_v f(2);
    html::from_string(f, u"1.5e1x");
    // Floats are more lenient: the longest numeric start counts, 1.5e1 = 15, and the trailing x is
    // ignored.
    EXPECT_FLOAT_EQ(f.val(), 15);
    html::from_string(f, u"abc");
    EXPECT_TRUE(f.is_undefined());
    EXPECT_FLOAT_EQ(f.val(3), 3);
    // Not-a-number counts as undefined, so it can't be stored as a real value.
    EXPECT_FALSE(tool::float_v(std::nanf("")).is_defined());
    EXPECT_EQ(utf8(html::to_string(0.25)), "0.25");
}

TEST(image_ref, points_at_the_shared_empty_record) {
    html::image_ref a, b;
    EXPECT_TRUE(a.is_null());
    // Null references point at one common record instead of holding a null pointer, so rec can be
    // read without a test.
    EXPECT_EQ(a.rec.get(), b.rec.get());
    EXPECT_EQ(a.rec->status, 255);
    // Assigning a new record redirects this reference alone; writing into the common one would
    // alter the other null references.
    a.rec = new html::image_rec();
    a.rec->url = "x.png";
    EXPECT_FALSE(a.is_null());
    html::image_ref c = a;
    EXPECT_EQ(c.rec.get(), a.rec.get());
    a.set_null();
    EXPECT_TRUE(a.is_null());
}

namespace {
struct shape : tool::resource {
    explicit shape(int n) : n(n) {}
    // The handle calls this to compare two objects, so distinct objects with equal n count as
    // identical.
    bool is_identical(const shape& o) const { return n == o.n; }
    int n;
};
} // namespace

TEST(value_handle, identity_by_the_objects_own_equality) {
    tool::value_handle<shape> a(new shape(1)), b(new shape(1)), c(new shape(2)), none;
    EXPECT_TRUE(a.is_identical(b));
    EXPECT_FALSE(a.is_identical(c));
    // An empty handle matches another empty one but never a filled one.
    EXPECT_FALSE(a.is_identical(none));
    EXPECT_TRUE(none.is_identical(tool::value_handle<shape>()));
    EXPECT_TRUE(a.is_defined());
    a.clear();
    EXPECT_TRUE(a.is_undefined());
}

} // namespace flow_values_test
