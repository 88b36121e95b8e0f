// The global CSS: feature conditions, style sets from tagged templates and
// the computed-style accessor.
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/dom/css_namespace.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/css/style_bag.h"
#include "html/dom/document.h"

namespace xdomjs_test {
namespace {

class css_namespace : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        load("<body><p id=p>x</p></body>");
    }
    void TearDown() override {
        // The document strays: its elements let go of their script objects.
        if (html::document* d = w->doc()) d->stray(w.get());
        document_test::TearDown();
    }
    // The rules of the style set a script value holds; -1 when it holds none.
    int rules_of(const char* src) {
        qjs::hvalue v = eval(src);
        html::style_bag* bag = html::style_bag::of(qjs::asset_ptr_of(ctx, v.get()));
        return bag ? bag->rules.size() : -1;
    }
};

TEST_F(css_namespace, supports_asks_the_style_engine) {
    static const struct {
        const char* src;
        const char* answer;
    } cases[] = {
        {"CSS.supports('display', 'block')", "true"},
        {"CSS.supports('(display:block)')", "true"},
        {"CSS.supports('not (display:block)')", "false"},
        {"CSS.supports('display', 'flex') === CSS.supports('(display:flex)')", "true"},
        {"CSS.supports('display', 'no-such-value') === CSS.supports('(display:no-such-value)')",
         "true"},
        // An empty value is not used: the first argument is the condition.
        {"CSS.supports('color', '') === CSS.supports('color')", "true"},
        {"CSS.supports('(((')", "false"},
        {"CSS.supports(')')", "false"},
        {"CSS.supports()", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval_text(c.src), c.answer) << c.src;
}

TEST_F(css_namespace, set_reads_a_template_as_a_style_set) {
    EXPECT_EQ(eval_text("String(CSS.set``)"), "[asset StyleSet]");
    EXPECT_EQ(eval_text("[Asset.typeOf(CSS.set``), Asset.instanceOf(CSS.set``, 'StyleSet')].join()"), "StyleSet,true");
    EXPECT_EQ(rules_of("CSS.set``"), 0);
    // Substitutions join in order: s0 v0 s1 v1 s2.
    EXPECT_EQ(rules_of("CSS.set`${'div'} { color: ${'red'} }`"), 1);
    EXPECT_EQ(rules_of("CSS.set`div { color: red } p { margin: 1px }`"), 2);

    out->lines.clear();
    EXPECT_EQ(eval_text("CSS.set`}`"), "null");
    EXPECT_FALSE(out->lines.empty()); // the parser's warning

    qjs::hvalue v = eval("CSS.set(5)");
    EXPECT_TRUE(JS_IsException(v.raw()));
    EXPECT_EQ(pending_error(), "TypeError: Array expected");
}

TEST_F(css_namespace, get_computed_style_is_the_global_one) {
    EXPECT_EQ(eval_text("const p = document.getElementById('p');"
                        "CSS.getComputedStyle(p).display + ' ' + getComputedStyle(p).display"),
              "block block");
    EXPECT_EQ(eval_text("Object.keys(CSS).join() + ' ' + Object.getOwnPropertyNames(CSS).join()"),
              " supports,getComputedStyle,set");
}

} // namespace
} // namespace xdomjs_test
