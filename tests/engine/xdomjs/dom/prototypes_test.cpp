// Classes and aspects that style sheets give elements, and the optional
// methods of an element's class that size, visibility and removal reach.
#include <chrono>
#include <cstdio>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/view/event.h"

namespace xdomjs_test {
namespace {

const char* const page = R"(<html><head><style>
  .a { prototype: A; }
  .n { prototype: none; }
  .m { prototype: M url(mod.js); }
  .x { prototype: X url(mod.js); }
  .t1 { aspect: tick(n:1); }
  .t2 { aspect: tick(n:2); }
  .k { aspect: keep; }
</style></head><body>
  <div id=a class=a></div><div id=n class=n></div><div id=m class=m></div><div id=x class=x></div>
  <div id=t class=t1></div><div id=k class=k></div><div id=s class=a></div>
<script>
  globalThis.log = [];
  class A extends Element {
    constructor() { super(); log.push('new A'); }
    componentDidMount(byStyle) { log.push('mount A ' + byStyle); }
    componentWillUnmount() { log.push('unmount A ' + this.id); }
  }
  function tick(p) { log.push('tick ' + p.n + ' on ' + this.id); }
  tick.detached = function (p) { log.push('detached ' + p.n + ' on ' + this.id); };
  function keep() { log.push('keep'); }
</script></body></html>)";

class prototypes : public document_test_over<serving_window_over<qjs::xview>> {
protected:
    void SetUp() override {
        document_test_over::SetUp();
        w->files["file:///app/mod.js"] =
            "export class M extends Element { componentDidMount(s) { log.push('mount M ' + s) } }";
        keep_load_output = true; // what binding reported at load end
        load(page);
    }
    void TearDown() override {
        w->stop();
        document_test_over::TearDown();
    }
    html::element* find(const char* id) {
        tool::ustring sel = tool::ustring(u"#") + tool::ustring(tool::chars(id));
        return html::find_first(w.get(), w->doc(), sel.chars(), false, false);
    }
    // The log's entries since the last call, joined by "|".
    std::string taken_log() {
        std::string s = eval_text("log.splice(0).join('|')");
        return s;
    }
    // The element's class set to `cls`, its style resolved again; without a
    // class, the view hears of the same style resolved once more (an equal
    // style is not applied again, so the view would not hear of it).
    void restyle(const char* id, const char* cls = nullptr) {
        html::element* el = find(id);
        if (!cls) {
            w->on_style_resolved(el, el->style.get());
            return;
        }
        std::string src = "document.querySelector('#" + std::string(id) + "').className = '" + cls + "'";
        eval_text(src.c_str());
        w->drop_styles(el);
        el->get_style(*w);
    }
    std::string object_test(const char* id, const char* test) {
        qjs::hvalue obj(qjs::wrap_element(ctx, find(id)));
        qjs::hvalue fn = eval(test);
        JSValueConst arg = obj.get();
        qjs::hvalue r(JS_Call(ctx, fn.get(), JS_UNDEFINED, 1, &arg));
        return text(r.get());
    }
    bool output_has(const std::string& s) {
        for (const std::string& l : out->lines)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
};

TEST_F(prototypes, classes_come_from_globals_and_modules_once_per_element) {
    // Bound at load end, after the scripts, in document order.
    EXPECT_EQ(taken_log(), "new A|mount A true|mount M true|tick 1 on t|keep|new A|mount A true");
    EXPECT_EQ(object_test("a", "o => o instanceof A"), "true");
    EXPECT_EQ(object_test("m", "o => o.constructor.name"), "M");
    EXPECT_EQ(object_test("n", "o => Object.getPrototypeOf(o) === Element.prototype"), "true");
    // Restyling keeps the instance.
    restyle("a");
    restyle("a");
    EXPECT_EQ(taken_log(), "");
    EXPECT_EQ(object_test("a", "o => o instanceof A"), "true");
    EXPECT_TRUE(output_has("Cannot find export 'X' class/function in module '")) << "missing export reported";
    EXPECT_EQ(object_test("x", "o => Object.getPrototypeOf(o) === Element.prototype"), "true");
}

TEST_F(prototypes, a_class_changed_to_none_unmounts_and_a_new_one_mounts) {
    taken_log();
    // Changed to "none": unmounted, back to the Element prototype.
    restyle("a", "n");
    EXPECT_EQ(taken_log(), "unmount A a");
    EXPECT_EQ(object_test("a", "o => Object.getPrototypeOf(o) === Element.prototype"), "true");
    // A plain element styled after load gets its instance at the first request.
    restyle("n", "a");
    EXPECT_EQ(taken_log(), "new A|mount A true");
    EXPECT_EQ(object_test("n", "o => o instanceof A && o.id"), "n");
}

// Answering a query makes the objects of elements that had none, and a
// class's constructor may query or change the tree meanwhile: the outer
// query still answers every element it found, each with its one object
// (an element removed before it got one is a plain element).
TEST_F(prototypes, a_query_answers_while_constructors_query_and_remove) {
    taken_log();
    const char* add = "document.body.insertAdjacentHTML('beforeend', '<section id=q><p class=a id=q1></p>"
                      "<p class=a id=q2></p><p class=a id=q3></p></section>'); 0";
    const char* query = "(() => { const outer = document.querySelectorAll('#q p'); delete log.push; "
                        "const again = document.querySelectorAll('#q p'); "
                        "return [outer.map(e => e.id).join(''), outer.map(e => e instanceof A ? 'A' : e.parentNode ? '?' : '-').join(''), "
                        "again.map(e => e.id).join(''), again.every((e, i) => e === outer[i]), inner.join()].join(); })()";
    eval_text(add);
    eval_text("globalThis.inner = []; log.push = function (e) { "
              "if (e === 'new A') inner.push(document.querySelectorAll('p.a').length); "
              "return Array.prototype.push.call(this, e); }; 0");
    EXPECT_EQ(eval_text(query), "q1q2q3,AAA,q1q2q3,true,3,3,3");
    eval_text("document.getElementById('q').remove(); 0");
    eval_text(add);
    eval_text("globalThis.inner = []; log.push = function (e) { "
              "if (e === 'new A') document.getElementById('q3')?.remove(); "
              "return Array.prototype.push.call(this, e); }; 0");
    EXPECT_EQ(eval_text(query), "q1q2q3,AA-,q1q2,true,");
    // A plain tag is answered from the document's lists as they stand (taken
    // by a query of another tag asked twice): the same.
    eval_text("document.body.insertAdjacentHTML('beforeend', '<section><h6 class=a id=h1></h6>"
              "<h6 class=a id=h2></h6><h6 class=a id=h3></h6></section>'); "
              "document.querySelectorAll('section'); document.querySelectorAll('section'); 0");
    eval_text("log.push = function (e) { if (e === 'new A') document.getElementById('h3')?.remove(); "
              "return Array.prototype.push.call(this, e); }; 0");
    EXPECT_EQ(eval_text("(() => { const outer = document.querySelectorAll('h6'); delete log.push; "
                        "return [outer.map(e => e.id).join(''), "
                        "outer.map(e => e instanceof A ? 'A' : e.parentNode ? '?' : '-').join('')].join(); })()"),
              "h1h2h3,AA-");
}

// A class whose constructor removes its own element: the element strays
// as it is made an instance, keeps no object (the element and its object
// would keep each other, and the document's whole script context with
// them), and the query that met it answers a plain element.
TEST_F(prototypes, a_constructor_that_removes_its_element_leaves_nothing_held) {
    taken_log();
    eval_text("document.body.insertAdjacentHTML('beforeend', '<section id=q><p class=a id=q1></p><p class=a id=q2></p></section>'); "
              "log.push = function (e) { if (e === 'new A') document.getElementById('q1')?.remove(); "
              "return Array.prototype.push.call(this, e); }; 0");
    EXPECT_EQ(eval_text("const e = document.querySelector('#q1'); [e.id, e instanceof A, e.parentNode].join()"),
              "q1,false,");
    // Met by a query of all matches, while another element's object is made.
    EXPECT_EQ(eval_text("document.body.insertAdjacentHTML('beforeend', '<p class=a id=q1></p>'); "
                        "document.querySelectorAll('p.a').map(e => e.id + (e.parentNode ? '' : '-')).join()"),
              "q2,q1-");
}

TEST_F(prototypes, removal_unmounts_the_class) {
    taken_log();
    eval_text("document.querySelector('#s').remove()");
    EXPECT_EQ(taken_log(), "unmount A s");
}

TEST_F(prototypes, aspects_run_once_and_detach_with_their_parameters) {
    taken_log();
    restyle("t");
    restyle("t");
    EXPECT_EQ(taken_log(), ""); // however often the style resolves
    // New parameters: detached now, applied again at the next resolution.
    restyle("t", "t2");
    EXPECT_EQ(taken_log(), "detached 1 on t");
    restyle("t");
    EXPECT_EQ(taken_log(), "tick 2 on t");
    restyle("t", "");
    EXPECT_EQ(taken_log(), "detached 2 on t");
    // Without "detached" the aspect stays applied: named again, it is not
    // applied again.
    restyle("k", "");
    restyle("k", "k");
    EXPECT_EQ(taken_log(), "");
}

// A class declaring onsizechange, onsizechanging and onvisibilitychange.
class notifications : public prototypes {
protected:
    void SetUp() override {
        prototypes::SetUp();
        eval_text("class Sized extends Element {"
                  "  onsizechange(e) { log.push('sizechange ' + e.type) }"
                  "  onsizechanging(isWidth, size) {"
                  "    log.push(isWidth + ' ' + size);"
                  "    if (globalThis.reenter) reenter();"
                  "    if (globalThis.fail) throw new Error('size failed');"
                  "  }"
                  "  onvisibilitychange() {}"
                  "}"
                  "globalThis.el = document.querySelector('#n');"
                  "Object.setPrototypeOf(el, Sized.prototype);"
                  "el.addEventListener('visualstatechange', e => log.push('visible ' + e.reason));");
        el = find("n");
        qjs::xcontext xc(w->doc());
        w->on_element_prototype_change(xc, el);
        taken_log();
    }
    html::element* el = nullptr;
};

TEST_F(notifications, size_and_visibility_reach_the_declared_methods) {
    EXPECT_TRUE(w->may_have_on_size_handler(el));
    EXPECT_FALSE(w->may_have_on_size_handler(find("a")));
    w->on_element_client_size_changed(el);
    EXPECT_EQ(taken_log(), "sizechange sizechange");

    w->pixels_per_inch(gool::sizei(192, 192));
    w->on_element_client_size_changing(el, true, 100);
    w->on_element_client_size_changing(el, false, 101);
    EXPECT_EQ(taken_log(), "true 50|false 50.5");

    w->on_element_visibility_changed(el, false);
    w->on_element_visibility_changed(el, true);
    w->on_element_visibility_changed(find("a"), false); // declares nothing
    EXPECT_EQ(taken_log(), "visible 0|visible 1");
}

TEST_F(notifications, a_size_handler_is_not_reentered_and_one_that_throws_stays_off) {
    // The handler changing the size again inside its call is not called again.
    static qjs::xview* view;
    static html::element* target;
    view = w.get();
    target = el;
    auto again = [](JSContext*, JSValueConst, int, JSValueConst*) -> JSValue {
        view->on_element_client_size_changing(target, true, 10);
        return JS_UNDEFINED;
    };
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    JS_SetPropertyStr(ctx, global.get(), "reenter", JS_NewCFunction(ctx, again, "reenter", 0));
    w->on_element_client_size_changing(el, true, 96);
    EXPECT_EQ(taken_log(), "true 96");
    eval_text("globalThis.reenter = null");

    eval_text("globalThis.fail = true");
    w->on_element_client_size_changing(el, true, 96);
    w->on_element_client_size_changing(el, true, 96);
    EXPECT_EQ(taken_log(), "true 96");
    EXPECT_TRUE(output_has("size failed"));
    // Examined again, the class is called again.
    qjs::xcontext xc(w->doc());
    w->on_element_prototype_change(xc, el);
    w->on_element_client_size_changing(el, true, 96);
    EXPECT_EQ(taken_log(), "true 96");
}

// Figures: a cached element object, and binding 1,000 elements to a class
// at load end (the same page without the class subtracted).
TEST_F(prototypes, figures) {
    html::element* a = find("a");
    constexpr int lookups = 200000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < lookups; ++i) JS_FreeValue(ctx, qjs::wrap_element(ctx, a));
    double per_lookup = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / lookups;

    auto page_of = [](const char* cls) {
        std::string p = "<html><head><style>.a { prototype: A; }</style></head><body>";
        for (int i = 0; i < 1000; ++i) p += std::string("<div class=") + cls + "></div>";
        return p + "<script>class A extends Element { componentDidMount() {} }</script></body></html>";
    };
    auto load_time = [&](const std::string& p) {
        auto s = std::chrono::steady_clock::now();
        load(p);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s).count();
    };
    double plain = load_time(page_of("b"));
    double bound = load_time(page_of("a"));
    EXPECT_EQ(eval_text("document.querySelectorAll('div').length"), "1000");
    EXPECT_EQ(eval_text("[...document.querySelectorAll('div')].every(d => d instanceof A)"), "true");
    std::printf("wrap_element (kept object): %.1f ns; 1000 elements bound to a class: %.2f us each "
                "(load %.0f us, without the class %.0f us)\n",
                per_lookup, (bound - plain) / 1000, bound, plain);
}

} // namespace
} // namespace xdomjs_test
