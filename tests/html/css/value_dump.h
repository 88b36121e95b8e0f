#pragma once
// A compact text of parsed CSS values for table tests:
//   undefined "-", null "null:afee", 1 "1", float "f0.15", string 'x',
//   identifier "x", url "url:x", length "len:7:1000", colour "c:ff0000ff",
//   call "f(1,a=2)", array "[a,b]u1", expression object "expr";
// and a reader of one value for the tests.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "html/css/css_istream.h"
#include "html/css/value_parser.h"
#include "tool/function_value.h"
#include "tool/value.h"

namespace html_test {

inline std::string utf8_of(tool::wchars s) { return tool::string(s).c_str(); }

inline std::string dump(const tool::value& v) {
    using V = tool::value;
    char buf[64];
    switch (v.type()) {
    case V::T_UNDEFINED:
        return "-";
    case V::T_NULL:
        std::snprintf(buf, sizeof buf, "null:%x", v.units());
        return buf;
    case V::T_BOOL:
        return v.get_bool() ? "true" : "false";
    case V::T_INT:
        std::snprintf(buf, sizeof buf, v.units() ? "%d:u%u" : "%d", v.get_int(), v.units());
        return buf;
    case V::T_FLOAT:
        std::snprintf(buf, sizeof buf, "f%g", v.get_numeric());
        return buf;
    case V::T_DURATION:
        std::snprintf(buf, sizeof buf, "s%g", v.get_numeric());
        return buf;
    case V::T_ANGLE:
        std::snprintf(buf, sizeof buf, "rad%.4f", v.get_numeric());
        return buf;
    case V::T_LENGTH:
        std::snprintf(buf, sizeof buf, "len:%u:%d", v.units(), int(v.raw()));
        return buf;
    case V::T_COLOR:
        std::snprintf(buf, sizeof buf, "c:%llx", (unsigned long long)v.raw());
        return buf;
    case V::T_OBJECT:
        return "expr";
    case V::T_STRING:
        switch (v.units()) {
        case 0:
            return "'" + utf8_of(v.get_chars()) + "'";
        case V::STRING_SYMBOL:
            return utf8_of(v.get_chars());
        default:
            std::snprintf(buf, sizeof buf, "s%u:", v.units());
            return buf + utf8_of(v.get_chars());
        }
    case V::T_ARRAY: {
        std::string s = "[";
        const auto& items = v.get_array()->items;
        for (int i = 0; i < items.size(); ++i)
            s += (i ? "," : "") + dump(items[i]);
        return s + "]u" + std::to_string(v.units());
    }
    case V::T_FUNCTION:
    case V::T_MAP: {
        const tool::function_value* f = v.get_function();
        std::string s = utf8_of(f->name.chars()) + "(";
        for (int i = 0; i < f->params.size(); ++i) {
            if (i) s += ",";
            if (!f->params.key(i).is_undefined()) s += utf8_of(f->params.key(i).get_chars()) + "=";
            s += dump(f->params.value(i));
        }
        return s + ")";
    }
    default:
        return "?";
    }
}

inline std::string dump(tool::slice<tool::value> list) {
    std::string s;
    for (size_t i = 0; i < list.length; ++i)
        s += (i ? " " : "") + dump(list[i]);
    return s;
}

// The values of one declaration as the value parser gives them, read as if
// from a sheet at file:///doc/a.css; a failure fails the test.
inline tool::array<tool::value> declared(const char16_t* text) {
    tool::string url("file:///doc/a.css");
    html::css_istream in(tool::wchars(text), url, 1);
    tool::array<tool::value> out;
    bool important = false;
    EXPECT_TRUE(html::crack_attribute_value(nullptr, url, in, out, important, nullptr)) << utf8_of(tool::wchars(text));
    return out;
}

// One value read by the value parser; a failure fails the test.
inline tool::value parsed(const char16_t* text) {
    tool::string url;
    html::css_istream in(tool::wchars(text), url, 1);
    tool::value out;
    EXPECT_TRUE(html::parse_value(nullptr, url, in, out)) << utf8_of(tool::wchars(text));
    return out;
}

} // namespace html_test
