/*
 * Checks the parser, emitter and path scanner of xjson against tables of literal text. Most tests
 * turn a narrow literal into a ustring, let the parser advance a wchars cursor over it, then
 * compare either the value itself or the text that emit makes of it. Using emit as the probe means
 * that a change to its extended notation also breaks the reading tests. The cursor points into the
 * ustring, so that string has to stay alive as long as the cursor, or a step taken by the scanner,
 * is in use.
 */
#include <gtest/gtest.h>
#include <string>
#include "tool/date_time.h"
#include "tool/function_value.h"
#include "tool/xjson.h"

using namespace tool;

namespace {

std::string narrow(const ustring& s) { return std::string(string(s).c_str()); }
ustring wide(const char* s) { return ustring(string(s)); }

// The ustring needs a name here because the cursor refers to its characters during the parse.
// Where the cursor ends up is dropped; tests that care about the unread rest call parse
// themselves.
value read(const char* text, bool body = false) {
    ustring t = wide(text);
    wchars w = t.chars();
    return xjson::parse(w, body);
}

// The extended notation of what the text reads as, without the member line breaks.
std::string shape(const char* text, bool body = false) {
    // Only real line breaks and tabs are removed, so layout such as "{\r\n\ta\t:1}" becomes
    // "{a:1}". A tab inside a quoted string survives, because emit has already written it as a
    // backslash and a t.
    std::string s = narrow(xjson::emit(read(text, body), xjson::MODE_EXTENDED));
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
}

} // namespace

TEST(xjson, reads_extended_text) {
    // Some results are easy to misread. Values parted by spaces form one list, so "[1 2]" is an
    // array holding the array [1,2], while in "{a: 1 b: 2}" the colon after b starts a new member.
    // Input may end after a comma, as in "[1, 2,", but not after a value. Numbers widen as needed:
    // 2147483648 is one above the largest 32-bit int and gets the n suffix, and twenty nines
    // exceed 64 bits and become a float.
    static const struct {
        const char* in;
        bool body;
        const char* shape;
    } cases[] = {
        {"{a: 1}", false, "{a:1}"},
        {"{\"a\": [1, 2.5, true, null, undefined]}", false, "{\"a\":[1,2.5,true,null,undefined]}"},
        {"a: 1, b: 2", true, "{a:1,b:2}"},
        {"a: 1, b: 2} tail", true, "{a:1,b:2}"},
        {"", true, "{}"},
        {"{a: 1 b: 2}", false, "{a:1,b:2}"},
        {"{a: 1; b: 2,}", false, "{a:1,b:2}"},
        {"[1, 2,", false, "[1,2]"},
        {"[1 2]", false, "[[1,2]]"},
        {"[,1]", false, "[undefined,1]"},
        {"a: 1px solid red", true, "{a:[1px,solid,red]}"},
        {"// line\n/* block */ [1]", false, "[1]"},
        {"(a (b) c)", false, "\"a (b) c\""},
        {"( raw \\) text  )", false, "\"raw ) text\""},
        {"'a'", false, "\"a\""},
        {"\"a\"", false, "\"a\""},
        {"a", false, "a"},
        {"\"\\t\\\"\\\\\\u0041x\\q\"", false, "\"\\t\\\"\\\\Axq\""},
        {"\"\\u0041\"", false, "\"A\""},
        {"\"\\u00", false, "\"00\""},
        {"\"open", false, "\"open\""},
        {"2147483648", false, "2147483648n"},
        {"-2147483648", false, "-2147483648"},
        {"4294967296", false, "4294967296n"},
        {"99999999999999999999", false, "100000000000000000000.0"},
        {"0x1F", false, "31"},
        {"0xFFFFFFFFFF", false, "1099511627775n"},
        {"-12", false, "-12"},
        {"1.5", false, "1.5"},
        {"1e3", false, "1000.0"},
        {"12px", false, "12px"},
        {"-1.5em", false, "-1.5em"},
        {"2024-01-05", false, "0d2024-01-05"},
        {"0d2024-01-05", false, "0d2024-01-05"},
        {"0d2024-01-05T10:30", false, "0d2024-01-05T10:30"},
        {"#f00", false, "rgb(255,0,0)"},
        {"#12345", false, "undefined"},
        {"{'key with space': 1, 3: 4, undefined: 5}", false, "{\"key with space\":1,3:4,undefined:5}"},
        {"[1] junk", false, "[1]"},
        {"{f: имя}", false, "{f:имя}"},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(c.in, c.body), c.shape) << c.in;
}

TEST(xjson, large_objects_read_in_linear_time) {
    std::string text = "{";
    // The keys are all distinct, so the member count must equal the loop count. If each insertion
    // compared its key with all earlier ones, this would take about 45 billion comparisons, which
    // shows up as run time.
    for (int i = 0; i < 300000; ++i) text += "k" + std::to_string(i) + ":" + std::to_string(i) + ",";
    text += "}";
    value v = read(text.c_str());
    ASSERT_TRUE(v.is_map());
    EXPECT_EQ(v.get_function()->params.size(), 300000);
    EXPECT_EQ(v.get_item("k299999").get_int(), 299999);
}

TEST(xjson, reads_kinds) {
    value map = read("{a: 1}");
    ASSERT_TRUE(map.is_map());
    EXPECT_TRUE(map.get_function()->params.key(0).is_symbol());
    // A color keeps red in the low byte, then green, then blue, and the top byte holds 255 minus
    // alpha. So alpha 0x80 gives 0x7F, and an opaque color gives 0. In the four-digit form each
    // digit is doubled: #abcd is aa bb cc dd, and 0xFF - 0xDD = 0x22.
    EXPECT_EQ(read("#f00").raw(), 0x000000FF);
    EXPECT_EQ(read("#ff000080").raw(), 0x7F0000FF);
    EXPECT_EQ(read("#abcd").raw(), 0x22CCBBAA);
    EXPECT_EQ(read("#11223344").raw(), 0xBB332211);
    EXPECT_EQ(read("2147483648").get_int64(), 2147483648ll); // never wraps to a negative int
    EXPECT_EQ(read("12px").units(), unsigned(value::PX));
    // Lengths are stored in thousandths of their unit, so 12px is 12000.
    EXPECT_EQ(read("12px").raw(), 12000);
    value date = read("2024-01-05");
    EXPECT_EQ(date.type(), value::T_DATE);
    EXPECT_EQ(date.units(), 1u);
    EXPECT_EQ(date.to_utc_date_time(), date_time(2024, 1, 5));
    EXPECT_TRUE(read("undefined").is_undefined());
    EXPECT_EQ(read("'a'").units(), 0u);
    EXPECT_TRUE(read("a").is_symbol());
    // A member named "undefined" is positional.
    value m = read("{undefined: 5}");
    EXPECT_TRUE(m.get_function()->params.key(0).is_undefined());

    // Parsing stops right after the first complete value and leaves the blank before the next one
    // unread, so a caller can go on from the same cursor.
    ustring t = wide("[1] [2]");
    wchars rest = t.chars();
    xjson::parse(rest, false);
    EXPECT_EQ(narrow(ustring(rest)), " [2]");
}

TEST(xjson, reports_errors_with_line_and_column) {
    // Lines count from zero, and the position is the number of characters consumed on the current
    // line, the offending one included. In the third case three spaces and the @ give 4, and only
    // "]" remains. In "{a: b: c}" the second colon is the sixth character.
    static const struct {
        const char* in;
        bool body;
        const char* message;
        const char* rest;
    } cases[] = {
        {"{a: 1", false, "JSON parsing error in line 0 at 5 position", ""},
        {"[1, 2", false, "JSON parsing error in line 0 at 5 position", ""},
        {"[1,\n2,\n   @]", false, "JSON parsing error in line 2 at 4 position", "]"},
        {"a 1", true, "JSON parsing error in line 0 at 3 position", ""},
        {"{a: b: c}", false, "JSON parsing error in line 0 at 6 position", " c}"},
        {"", false, "JSON parsing error in line 0 at 0 position", ""},
        {"{a: 1]", false, "JSON parsing error in line 0 at 6 position", ""},
    };
    for (const auto& c : cases) {
        ustring t = wide(c.in);
        wchars w = t.chars();
        // Without a callback the failure comes back as an error value whose text is the message.
        value v = xjson::parse(w, c.body);
        EXPECT_TRUE(v.is_error()) << c.in;
        EXPECT_EQ(narrow(v.get()), c.message) << c.in;
        EXPECT_EQ(narrow(ustring(w)), c.rest) << c.in;
        // The first parse moved the cursor, so it is set back to the start before the same text is
        // parsed again.
        w = t.chars();
        std::string reported;
        // With a callback the message goes there instead, and the result is a plain undefined, so
        // such a caller can't detect failure from the value alone.
        v = xjson::parse(w, c.body, [&reported](wchars m) { reported = narrow(ustring(m)); });
        EXPECT_TRUE(v.is_undefined()) << c.in;
        EXPECT_EQ(reported, c.message) << c.in;
    }
    // Deep nesting is refused, not a stack overflow.
    std::string deep(100000, '[');
    EXPECT_TRUE(read(deep.c_str()).is_error());
    // The depth limit must lie between these two inputs: 200 levels have to be accepted and 100000
    // refused.
    std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(read(fine.c_str()).is_array());
}

TEST(xjson, writes_both_modes) {
    value map = value::make_map();
    map.set_item("a", value(1));
    EXPECT_EQ(narrow(xjson::emit(map, xjson::MODE_EXTENDED)), "{\r\n\ta\t:1}");
    EXPECT_EQ(narrow(xjson::emit(map, xjson::MODE_JSON)), "{\r\n\t\"a\"\t:1}");
    // The third argument leaves out the outer braces and one level of indentation, which is the
    // form that parse reads when its body flag is set.
    EXPECT_EQ(narrow(xjson::emit(map, xjson::MODE_EXTENDED, true)), "\r\na\t:1");

    // JSON mode drops an undefined member together with its comma, even when it comes first.
    // Extended mode keeps it, since undefined can be read back.
    value skip = value::make_map();
    skip.set_item("u", value());
    skip.set_item("b", value(1));
    EXPECT_EQ(narrow(xjson::emit(skip, xjson::MODE_JSON)), "{\r\n\t\"b\"\t:1}");
    EXPECT_EQ(narrow(xjson::emit(skip, xjson::MODE_EXTENDED)), "{\r\n\tu\t:undefined,\r\n\tb\t:1}");

    value nested = value::make_map();
    nested.set_item("m", map);
    EXPECT_EQ(narrow(xjson::emit(nested, xjson::MODE_EXTENDED)), "{\r\n\tm\t:{\r\n\t\ta\t:1}}");

    // Values without text still leave every member a value.
    value odd = value::make_map();
    const unsigned char raw[] = {1};
    odd.set_item("bytes", value::make_bytes(bytes(raw, 1)));
    odd.set_item("d", value::make_duration(1));
    EXPECT_EQ(narrow(xjson::emit(odd, xjson::MODE_JSON)), "{\r\n\t\"bytes\"\t:null,\r\n\t\"d\"\t:null}");
    EXPECT_EQ(narrow(xjson::emit(odd, xjson::MODE_EXTENDED)), "{\r\n\tbytes\t:undefined,\r\n\td\t:undefined}");
    EXPECT_EQ(narrow(xjson::emit(value::make_bytes(bytes(raw, 1)), xjson::MODE_JSON)), "");

    // An undefined value at the top level becomes null in JSON, unlike an undefined member, which
    // is left out. A symbol that is empty or starts with a digit or a hyphen is quoted even in
    // extended mode.
    static const struct {
        value v;
        const char* json;
        const char* extended;
    } cases[] = {
        {value(), "null", "undefined"},
        {value::make_int64(-5), "-5", "-5n"},
        {value(string("a\n\x01\"\\"), 0), "\"a\\n\\u0001\\\"\\\\\"", "\"a\\n\\u0001\\\"\\\\\""},
        {value::symbol("name-1"), "\"name-1\"", "name-1"},
        {value::symbol("1a"), "\"1a\"", "\"1a\""},
        {value::symbol("-a"), "\"-a\"", "\"-a\""},
        {value::symbol(""), "\"\"", "\"\""},
        {value::make_date(date_time(2020, 1, 2).ticks, 1), "\"2020-01-02\"", "0d2020-01-02"},
        {value::make_length(1500, value::PX), "1.5px", "1.5px"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(narrow(xjson::emit(c.v, xjson::MODE_JSON)), c.json) << c.json;
        EXPECT_EQ(narrow(xjson::emit(c.v, xjson::MODE_EXTENDED)), c.extended) << c.extended;
    }
}

TEST(xjson, writing_cyclic_data_ends) {
    // A container met again inside itself has no text; others shared in two
    // places are written twice.
    value map = value::make_map();
    map.set_item("a", map);
    map.set_item("b", map);
    value list = value::make_array();
    list.push(value(1));
    // The same list under two keys is no cycle. The check therefore can't simply remember every
    // container already written, or "d" would come out as null.
    map.set_item("c", list);
    map.set_item("d", list);
    EXPECT_EQ(narrow(xjson::emit(map, xjson::MODE_JSON)),
              "{\r\n\t\"a\"\t:null,\r\n\t\"b\"\t:null,\r\n\t\"c\"\t:[1],\r\n\t\"d\"\t:[1]}");

    // A call's arguments are written apart from the call, and still end.
    value f = value::make_function(ustring(u"f"));
    // The call is its own first argument, and its second is a map that holds the call again.
    // Written from f, the first argument is empty and the inner g is undefined; written from the
    // map, both arguments are empty, hence "f(,)".
    f.get_function()->push(f);
    value in_map = value::make_map();
    in_map.set_item("g", f);
    f.get_function()->push(in_map);
    // (an argument without text is left empty, as emit leaves it).
    EXPECT_EQ(narrow(xjson::emit(f, xjson::MODE_EXTENDED)), "f(,{\r\n\tg\t:undefined})");
    EXPECT_EQ(narrow(xjson::emit(in_map, xjson::MODE_JSON)), "{\r\n\t\"g\"\t:f(,)}");

    // Break the cycles so that everything is freed.
    map.get_function()->params.clear();
    // Clearing the arguments breaks both loops at once, the one through f itself and the one
    // through in_map.
    f.get_function()->params.clear();
}

// What the extended mode writes reads back as the same values.
TEST(xjson, extended_text_reads_back) {
    value tree = value::make_map();
    tree.set_item("int", value(-3));
    tree.set_item("big", value::make_int64(1ll << 40));
    tree.set_item("float", value(2.5));
    tree.set_item("text", value(string("line\nbreak \"quoted\" \x02"), 0));
    tree.set_item("name", value::symbol("ident"));
    tree.set_item("date", value::make_date(date_time(2021, 6, 7, 8, 9, 10).ticks, 7));
    tree.set_item("len", value::make_length(-250, value::EM));
    tree.set_item("none", value());
    // An undefined key makes a positional member, which has to survive the trip along with the
    // named ones.
    tree.put_item(value(), value(1));
    value list = value::make_array();
    list.push(value(true));
    list.push(value::make_null());
    list.push(value::make_map());
    tree.set_item("list", list);
    // Extended mode is needed here: JSON would lose the undefined member "none" and turn the date
    // into a quoted string.
    ustring text = xjson::emit(tree, xjson::MODE_EXTENDED);
    wchars w = text.chars();
    value back = xjson::parse(w, false);
    EXPECT_TRUE(back.equal(tree)) << narrow(text);

    ustring body = xjson::emit(tree, xjson::MODE_EXTENDED, true);
    w = body.chars();
    EXPECT_TRUE(xjson::parse(w, true).equal(tree)) << narrow(body);
}

TEST(xjson, path_steps) {
    ustring t = wide("a.b[\"c d\"][3].[x] [y]");
    // The scanner keeps its place between calls, so the order of the checks below is part of the
    // test. Each step refers to text inside t.
    xjson::scanner s(t.chars());
    wchars step;
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_NAME);
    EXPECT_EQ(narrow(ustring(step)), "a");
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_KEY);
    EXPECT_EQ(narrow(ustring(step)), "b");
    // A quoted key in brackets is one step, with its quotes and both brackets consumed, and gives
    // the same token as a key after a dot.
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_KEY);
    EXPECT_EQ(narrow(ustring(step)), "c d");
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_INDEX);
    EXPECT_EQ(narrow(ustring(step)), "3");
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_BAD_STEP); // ".["
    // Scanning goes on after a bad step. Only ".[" was consumed, so x now reads as a plain name
    // and its bracket comes back as a bare character.
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_NAME);
    EXPECT_EQ(s.get_index_token(step), ']');
    // An unquoted name in brackets is bad as a whole: y is consumed with the bracket, so the next
    // token is already the closing one.
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_BAD_STEP); // "[y"
    EXPECT_EQ(s.get_index_token(step), ']');
    EXPECT_EQ(s.get_index_token(step), xjson::TOKEN_END);
}
