#pragma once
// A runtime and a context with the standard objects, and helpers that run a
// script and read its result as text.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "quickjs.h"

class engine : public ::testing::Test {
protected:
    void SetUp() override {
        rt = JS_NewRuntime();
        ctx = JS_NewContext(rt);
    }
    void TearDown() override {
        JS_FreeContext(ctx);
        JS_FreeRuntime(rt);
    }

    // Text of a value; "!" followed by the pending exception's text when the
    // value is the exception marker.
    std::string text(JSValue v) {
        std::string prefix;
        if (JS_IsException(v)) {
            v = JS_GetException(ctx);
            prefix = "!";
        }
        const char* s = JS_ToCString(ctx, v);
        std::string out = prefix + (s ? s : "<no text>");
        JS_FreeCString(ctx, s);
        JS_FreeValue(ctx, v);
        return out;
    }
    // Runs a global script and gives the text of its completion value.
    std::string run(const char* src) {
        return text(JS_Eval(ctx, src, strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
    }
    // Runs a global script and gives its completion value (new reference).
    JSValue eval(const char* src, int flags = JS_EVAL_TYPE_GLOBAL) {
        return JS_Eval(ctx, src, strlen(src), "<test>", flags);
    }

    // Stores v (taking its reference) as a global variable.
    void set_global(const char* name, JSValue v) {
        JSValue g = JS_GetGlobalObject(ctx);
        JS_SetPropertyStr(ctx, g, name, v);
        JS_FreeValue(ctx, g);
    }
    // A global variable (new reference).
    JSValue global(const char* name) {
        JSValue g = JS_GetGlobalObject(ctx);
        JSValue v = JS_GetPropertyStr(ctx, g, name);
        JS_FreeValue(ctx, g);
        return v;
    }

    JSRuntime* rt = nullptr;
    JSContext* ctx = nullptr;
};
