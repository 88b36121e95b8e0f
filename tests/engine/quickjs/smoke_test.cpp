/*
 * Checks that a fresh runtime and context can evaluate 1+2 to the integer 3.
 */
#include <gtest/gtest.h>
extern "C" {
#include "quickjs.h"
}
TEST(quickjs, smoke) {
    JSRuntime* rt = JS_NewRuntime();
    JSContext* ctx = JS_NewContext(rt);
    JSValue v = JS_Eval(ctx, "1+2", 3, "<x>", 0);
    int32_t i = 0;
    JS_ToInt32(ctx, &i, v);
    EXPECT_EQ(i, 3);
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
}
