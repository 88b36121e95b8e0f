/*
 * Checks how the engine compiles and runs JSX by comparing the text a short script yields, or the
 * error it raises, with an expected string. The fixture installs an entity translator and a
 * factory, so an element evaluates to a JSON string of its tag, attributes and children. A nested
 * element is therefore a string inside its parent's JSON, which is why some expected texts carry
 * escaped quotes. Later tests swap or clear the factory and set translation hooks, which is
 * harmless to other tests because each one gets its own runtime.
 */
#include <climits>
#include <cmath>
#include "engine/quickjs/engine_fixture.h"
#include "tool/encodings.h"

// JSX elements compiled into calls of the runtime's JSX function.
namespace {

// The entity translator: the utility library's table of named references.
const uint16_t* html_entity(JSContext*, const char* name) {
    // The caller gets a pointer to this buffer, so the text holds only until the next call on the
    // same thread.
    static thread_local uint16_t text[2];
    unsigned c = tool::html_unescape(tool::chars(name, strlen(name)));
    // The reference then stays in the text as written, as `&zz;` does in the cases below.
    if (!c) return nullptr;
    text[0] = uint16_t(c);
    text[1] = 0;
    return text;
}

// A factory that gives [tag, attributes, children] as JSON text, so tests
// compare whole elements.
JSValue json_factory(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    JSValue arr = JS_NewArray(ctx);
    // Setting a property takes over the reference, while argv is only borrowed, so each argument
    // is duplicated first.
    for (int i = 0; i < argc; i++) JS_SetPropertyUint32(ctx, arr, i, JS_DupValue(ctx, argv[i]));
    JSValue json = JS_JSONStringify(ctx, arr, JS_UNDEFINED, JS_UNDEFINED);
    JS_FreeValue(ctx, arr);
    return json;
}

class quickjs_jsx : public engine {
protected:
    void SetUp() override {
        // Must come first: it creates the rt and ctx that the hooks are installed on.
        engine::SetUp();
        JS_SetEntityTranslator(rt, html_entity);
        JS_SetJSX(ctx, json_factory);
    }
    // The message of the syntax error that compiling `src` raises, with
    // its line: "message @ line".
    std::string error_of(const char* src) {
        // Elements are compiled but not run, so an exception here comes from compiling.
        JSValue v = JS_Eval(ctx, src, strlen(src), "<test>", JS_EVAL_FLAG_COMPILE_ONLY);
        if (!JS_IsException(v)) {
            JS_FreeValue(ctx, v);
            return "no error";
        }
        // Fetching the exception also clears it from the context; e is owned here and freed after
        // the three reads.
        JSValue e = JS_GetException(ctx);
        std::string out = text(JS_GetPropertyStr(ctx, e, "message")) + " @ " +
                          text(JS_GetPropertyStr(ctx, e, "lineNumber"));
        std::string name = text(JS_GetPropertyStr(ctx, e, "name"));
        JS_FreeValue(ctx, e);
        // Any other error type gets its name in front, so it cannot pass for an expected syntax
        // error.
        return name == "SyntaxError" ? out : name + ": " + out;
    }
};

TEST_F(quickjs_jsx, elements) {
    // A repeated attribute takes its last value (x ends as 4), but the `.a.b` shorthand wins over
    // class="x". In `<Foo-bar/>` Foo is a variable and bar its property, giving 7 as the tag.
    // Blank text with a line break is dropped, while "  hi  " keeps its spaces. Numeric references
    // to zero or beyond U+10FFFF become U+FFFD, and malformed ones such as `&#12a;` stay as text.
    static const struct { const char* src; const char* out; } cases[] = {
        { "<input|text#i1(n1) disabled/>",
          R"j(["input",{"type":"text","id":"i1","name":"n1","disabled":""},[]])j" },
        { "<div.a.b class=\"x\"/>", R"j(["div",{"class":"a b"},[]])j" },
        { "<>a</>", R"j(["",{},["a"]])j" },
        { "<my-el data-x='1'/>", R"j(["my-el",{"data-x":"1"},[]])j" },
        { "var Foo = {bar: 7}; <Foo-bar/>", R"j([7,{},[]])j" },
        { "var Foo = 'F'; <Foo.x/>", R"j(["F",{"class":"x"},[]])j" },
        { "<a n=1.5 t=`x${1 + 1}` e={2 * 3} z=null f=false y=true/>",
          R"j(["a",{"n":1.5,"t":"x2","e":6,"z":null,"f":false,"y":true},[]])j" },
        { "<a x='1' {...{x: 2, y: 3}} {null} x='4'/>", R"j(["a",{"x":"4","y":3},[]])j" },
        { "<a>x</>y</a>", R"j(["a",{},["x","y"]])j" },                     // "</>" is skipped
        { "<class for=1/>", R"j(["class",{"for":1},[]])j" },                 // keywords are names
        // children
        { "<p>  hi  </p>", R"j(["p",{},["  hi  "]])j" },
        { "<p>\n   </p>", R"j(["p",{},[]])j" },
        { "<p>{}{/*c*/}</p>", R"j(["p",{},[]])j" },
        { "<p>a\r\nb\rc</p>", R"j(["p",{},["a\nb\nc"]])j" },
        { "<p>a&amp;b&#65;&#x42;&zz;c</p>", R"j(["p",{},["a&bAB&zz;c"]])j" },
        { "<p>&#0;&#x110000;&#99999999999;&#x1F600;&#12a;&#;&a<b/>&x{1}</p>",
          "[\"p\",{},[\"\uFFFD\uFFFD\uFFFD\U0001F600&#12a;&#;&a\",\"[\\\"b\\\",{},[]]\",\"&x\",1]]" },
        { "<p><b>x</b>{1 + 1} y <i/></p>",
          R"j(["p",{},["[\"b\",{},[\"x\"]]",2," y ","[\"i\",{},[]]"]])j" },
        { "var s = <a/>.length; s", "11" },  // member access after an element
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

TEST_F(quickjs_jsx, long_entity_names_stay_text) {
    std::string name(300, 'q');
    std::string src = "<p>&" + name + ";</p>";
    std::string out = run(src.c_str());
    EXPECT_EQ(out, "[\"p\",{},[\"&" + name + ";\"]]");
}

TEST_F(quickjs_jsx, many_children) {
    // Far more children than a 16-bit count or the stack can hold.
    std::string src = "var k = JSON.parse(<a>";
    // Child i is the number i and the final z is child 70000, hence length 70001. Indexes 255 and
    // 256 straddle one byte and 69999 lies past 65535, so a wrapped index would show another
    // value.
    for (int i = 0; i < 70000; i++) src += "{" + std::to_string(i) + "}";
    src += "z</a>)[2]; k.length + ':' + k[255] + ':' + k[256] + ':' + k[69999] + ':' + k[70000]";
    EXPECT_EQ(run(src.c_str()), "70001:255:256:69999:z");
}

TEST_F(quickjs_jsx, syntax_errors) {
    static const struct { const char* src; const char* out; } cases[] = {
        { "x = 1;\n<div>\n</span>", "head <div> and tail </span> tags do not match @ 3" },
        { "\n<1/>", "Expecting tag name @ 2" },
        { "<a #/>", "expecting identifier @ 1" },
        { "<a (b/>", "expecting identifier @ 1" },
        { "<a / x>", "expecting '>' @ 1" },
        { "<a x=[1]/>", "bad attribute value @ 1" },
        { "<a {...b/>", "invalid JSX expression @ 1" },
        { "<a {b;}/>", "expecting '}' @ 1" },
        { "<a>\nabc", "unexpected end of string @ 2" },
        { "<a>x</a y>", "expecting '>' in tail tag @ 1" },
        { "<a>{1 2}</a>", "expected '}' @ 1" },
        { "<a ;/>", "unexpected token in JSX expression @ 1" },
        { "<a>\n<b #/></a>", "invalid JSX expression @ 2" },
        { "<a>\xff</a>", "invalid UTF-8 sequence @ 1" },
    };
    for (auto& c : cases) EXPECT_EQ(error_of(c.src), c.out) << c.src;
}

TEST_F(quickjs_jsx, factory_is_read_when_the_element_runs) {
    // f is compiled before JSX is assigned, yet its element calls the new factory.
    EXPECT_EQ(run("var f = () => <a/>; JSX = (t) => 'second:' + t; f()"), "second:a");
    // A refused value does not keep the earlier factory: the slot then reads as undefined and
    // elements throw.
    EXPECT_EQ(run("try { JSX = 5 } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: a function or an object is expected");
    EXPECT_EQ(run("typeof JSX"), "undefined");
    EXPECT_EQ(run("try { <a/> } catch (e) { e.name }"), "TypeError");
    // The slot belongs to the runtime: a second context sees it.
    JS_SetJSX(ctx, json_factory);
    JSContext* other = JS_NewContext(rt);
    JSValue v = JS_Eval(other, "<b/>", 4, "<other>", 0);
    const char* s = JS_ToCString(other, v);
    EXPECT_STREQ(s, R"j(["b",{},[]])j");
    JS_FreeCString(other, s);
    JS_FreeValue(other, v);
    JS_FreeContext(other);
}

TEST_F(quickjs_jsx, translation_of_elements) {
    // Kind is 1 for child text, keyed by the tag, and 0 for an attribute, keyed by its name.
    // Either `@` or an entry in JSX_translateTags turns translation on, so h1 is translated and h2
    // is not.
    run("JSX_translateText = (t, k, kind) => `T(${t},${k},${kind},${JSX_translationFileName})`;"
        "JSX_translateNode = (n, key, file, line) => ['N', JSON.parse(n), key, file, line];"
        "JSX_translateTags = {h1: true}");
    // In the collected key the entity stays as written, a child element becomes `<>` and an
    // expression `{}`; a name after `@`, such as k1, replaces that key.
    static const struct { const char* src; const char* out; } cases[] = {
        { "<p @>Hello</p>", R"j(["p",{},["T(Hello,p,1,<test>)"]])j" },
        { "<h1>Hi</h1>", R"j(["h1",{},["T(Hi,h1,1,<test>)"]])j" },
        { "<h2>Hi</h2>", R"j(["h2",{},["Hi"]])j" },
        { "<p @ title='x' alt='y'/>", R"j(["p",{"title":"T(x,title,0,<test>)","alt":"y"},[]])j" },
        // mixed content goes to the node hook with the collected key
        { "JSON.stringify(<p @>a &amp; <b>c</b> d{1}\n</p>)",
          R"j(["N",["p",{},["a & ","[\"b\",{},[\"c\"]]"," d",1]],"a &amp; <> d{}","<test>",2])j" },
        { "JSON.stringify(<p @ k1>a <b>c</b></p>)",
          R"j(["N",["p",{},["a ","[\"b\",{},[\"c\"]]"]],"k1","<test>",1])j" },
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    // error_of only compiles, so the failure shows that the text hook runs during compilation; the
    // parser's error replaces 'boom'.
    run("JSX_translateText = () => { throw new Error('boom') }");
    EXPECT_EQ(error_of("<p @>x</p>"), "invalid JSX expression @ 1");
}

TEST_F(quickjs_jsx, runtime_cleanup_empties_the_slots) {
    run("JSX_translateText = () => 1; JSX_translateTags = {}");
    JS_FreeContext(ctx);
    JS_CleanupRuntime(rt);
    // TearDown frees ctx, so it must again hold a live context.
    ctx = JS_NewContext(rt);
    EXPECT_EQ(run("typeof JSX + typeof JSX_translateText + typeof JSX_translateTags"),
              "undefinedundefinedundefined");
}

} // namespace
