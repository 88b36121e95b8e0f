/*
 * Takes expression text through parser, conduit and vm and hands the outcome to a test. compile
 * fills a fresh conduit, run executes it with an optional environment and self object, and
 * run_error turns a thrown runtime error into a return value. test_env answers lookups from maps
 * that a test fills beforehand and logs the calls that reach it.
 */
#pragma once
// A small environment for expression tests: named variables, attributes and
// states, calls that are recorded, px lengths in whole pixels, and items to
// enumerate.
#include <map>
#include <string>
#include <vector>
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/eval/parser.h"
#include "tool/eval/vm.h"
#include "tool/value.h"

namespace eval_test {

using namespace tool;

struct test_env : object {
    std::map<std::u16string, value> vars, attrs, states;
    std::vector<value> items;
    std::vector<std::u16string> calls; // name(args joined by ",")
    bool answer_calls = true;

    static std::u16string key(wchars n) { return std::u16string(n.start, n.length); }
    static bool find(const std::map<std::u16string, value>& m, wchars n, value& out) {
        auto i = m.find(key(n));
        if (i == m.end()) return false;
        out = i->second;
        return true;
    }
    bool get_var(wchars n, value& out) override { return find(vars, n, out); }
    bool get_attr(wchars n, value& out) override { return find(attrs, n, out); }
    bool set_attr(wchars n, const value& v) override { return attrs[key(n)] = v, true; }
    bool get_state(wchars n, value& out) override { return find(states, n, out); }
    // The result is the number of calls logged so far, so the first call yields 1. With
    // answer_calls off nothing is logged and the name counts as not found.
    bool call(wchars n, unsigned argc, const value* argv, value& result) override {
        if (!answer_calls) return false;
        std::u16string c = key(n) + u"(";
        for (unsigned i = 0; i < argc; ++i) {
            ustring t = argv[i].get(u"");
            c += (i ? u"," : u"") + std::u16string(t.c_str(), t.length());
        }
        calls.push_back(c + u")");
        result = value(int(calls.size()));
        return true;
    }
    // px lengths only; everything else cannot be converted
    bool to_pixels(const value& v, int& px) override {
        if (v.type() != value::T_LENGTH || (v.units() != value::PX && v.units() != value::PPX)) return false;
        // raw() holds thousandths of a pixel, so the division drops the fraction: 2500 becomes 2.
        px = int(v.raw() / 1000);
        return true;
    }
    void enumerate(enumerator& e) override {
        for (const value& v : items)
            if (!e(v)) break;
    }
};

// The rest that parse returns is dropped, so text behind a ";" has no effect here. Parse errors
// pass through to the caller.
inline handle<eval::conduit> compile(wchars text, int first_line = -1, eval::const_resolver* r = nullptr) {
    handle<eval::conduit> c = new eval::conduit();
    eval::parser p(*c, string("test.css"), first_line, r);
    p.parse(text);
    return c;
}

// The outcome of eval is not looked at; the accumulator is returned either way.
inline value run(wchars text, object* env = nullptr, object* self = nullptr, int first_line = -1) {
    handle<eval::conduit> c = compile(text, first_line);
    eval::vm m(c, env, self);
    m.eval();
    return m.accumulator();
}

// The runtime error the text raises; code 0 when it runs through.
inline eval::eval_runtime_error run_error(wchars text, object* env = nullptr, object* self = nullptr,
                                          int first_line = -1) {
    try {
        run(text, env, self, first_line);
    } catch (const eval::eval_runtime_error& e) {
        return e;
    }
    return eval::eval_runtime_error(eval::runtime_error_e(0), "", string(), 0);
}

// The std::string is built from a C string, so text behind an embedded NUL would be lost.
inline std::string utf8(const ustring& s) { return string(s.chars()).c_str(); }

} // namespace eval_test
