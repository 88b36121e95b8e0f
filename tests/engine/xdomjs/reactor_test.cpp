// The Reactor through script: virtual nodes, elements built from JSX and the
// props rules, content/append/prepend, components, the Reactor object,
// update requests and the "reactor" behavior.
#include <fstream>
#include <iterator>
#include "document_fixture.h"
#include "dom_fixture.h"
#include "engine/xdomjs/reactor.h"
#include "engine/xdomjs/subscription.h"
#include "engine/xdomjs/xview.h"
#include "html/behaviors/ctl_factory.h"
#include "html/dom/document.h"
#include "html/view/event.h"

namespace xdomjs_test {

// What the fake patch saw (fakes.cpp): one line per patch, the element's id
// and the new root's tag.
extern std::vector<std::string> patches;

namespace {

// The fixture gives the scripts a list of three items and an empty div, used below by the bare
// names list and run. Tests compare a script's result as text, so rows join several values with
// commas, and an undefined or null part shows up as nothing between them.
class reactor_test : public dom_test {
protected:
    void SetUp() override {
        load("<html><body><ul id=list><li id=a>A</li><li id=b>B</li><li id=c>C</li></ul>"
             "<div id=run></div></body></html>",
             {"list", "run"});
        // kids joins the ids of the element children, or their tags where there is no id, and
        // skips text nodes. texts does show text nodes: <b>x</b> followed by 2 reads as "<b>|2".
        // reset refills list with a, b and c but leaves run alone. The closing 0 makes the script
        // end in a plain number instead of a function.
        run("globalThis.kids = e => { let r = ''; for (let k = e.firstElementChild; k; "
            "k = k.nextElementSibling) r += k.id || k.tag; return r; }; "
            "globalThis.texts = e => Array.from(e.childNodes, n => n.nodeType == 3 ? n.nodeValue : '<' + n.tag + '>')"
            ".join('|'); globalThis.reset = () => (list.innerHTML = '<li id=a></li><li id=b></li><li id=c></li>');"
            "0");
    }
};

TEST_F(reactor_test, virtual_nodes_are_marked_arrays_no_script_can_forge) {
    // A virtual node is an array of exactly three parts: tag, props and kids. Script sees no own
    // symbol or extra key on it, and copying the parts by spread or Object.assign doesn't carry
    // the mark over. Null is accepted for props and for kids, while a fourth item or a number as
    // props ends its life as a node. A fragment has no single root, so Element.create gives null
    // for it.
    static const script_case cases[] = {
        {"Reactor.isNode(<div/>)", "true"},
        {"Reactor.isNode(['div', null, []])", "false"},
        {"const v = <div/>; [Array.isArray(v), v.length, v[0], Object.keys(v).join(), "
         "Object.getOwnPropertySymbols(v).length, JSON.stringify(v)].join()",
         "true,3,div,0,1,2,0,[\"div\",{},[]]"},
        {"Reactor.isNode([...<div/>]) || Reactor.isNode(Object.assign([], <div/>))", "false"},
        // The mark cannot be lost, and a changed vnode stops being one only
        // when its parts stop being props and kids.
        {"const v = <div/>; v.push(1); Reactor.isNode(v)", "false"},
        {"const v = <div/>; v[1] = 5; Reactor.isNode(v)", "false"},
        {"const v = <div/>; v[1] = null; v[2] = null; Reactor.isNode(v)", "true"},
        {"run.content(['div', null, []]); run.childElementCount", "0"},
        {"const e = Element.create(<div id='x'>hi</div>); [e.id, e.childNodes.length, e.firstChild.nodeValue].join()",
         "x,1,hi"},
        {"Element.create(<>a<b/></>)", "null"},
    };
    check(cases);
}

TEST_F(reactor_test, props_become_attributes_states_and_handlers) {
    // A prop can set both an attribute and a state, and the two may differ: checked='no' keeps the
    // text "no" as attribute yet leaves the state false, while checked='' turns it on. Null and
    // undefined props vanish, false still makes an attribute, and state-foo makes none, so the row
    // with five props ends with just hidden and title. An array as value is dropped silently, but
    // a plain object or a symbol throws.
    static const script_case cases[] = {
        {"run.content(<input checked='no'/>); const i = run.firstElementChild; "
         "[i.checked, i.getAttribute('checked')].join()",
         "false,no"},
        {"run.content(<input checked=''/>); run.firstElementChild.checked", "true"},
        {"run.content(<input disabled={true}/>); const i = run.firstElementChild; "
         "[i.disabled, i.getAttribute('disabled')].join()",
         "true,true"},
        {"run.content(<input value={5}/>); const i = run.firstElementChild; [i.getAttribute('value'), i.value].join()",
         "5,5"},
        {"Element.create(<input value={[1]}/>).hasAttribute('value')", "false"},
        {"run.content(<div state-foo={1} title={2} hidden={false} a={null} b={undefined}/>); "
         "run.firstElementChild.getAttributeNames().sort().join()",
         "hidden,title"},
        {"Element.create(<div style='color:red'/>).getAttribute('style')", "color:red"},
        {"texts(Element.create(<div >{<b>x</b>}{2}</div>))", "<b>|2"},
        {"run.content(<div foo={{}}/>)",
         "TypeError: JSX:invalid property value of type object for attribute foo of div element\n"},
        {"run.content(<p foo={Symbol()}/>)",
         "TypeError: JSX:invalid property value of type symbol for attribute foo of p element\n"},
        {"run.content(<div styleset={1}/>)",
         "TypeError: JSX:invalid property value of type object for attribute styleset of div element\n"},
    };
    check(cases);
}

TEST_F(reactor_test, long_prop_names_are_read_whole) {
    // The two names are 300 characters long and agree up to index 279. Code that read names
    // through a shorter buffer would see the same name twice and leave one attribute instead of
    // two.
    std::string a(300, 'a'), b = a;
    b[280] = 'b';
    std::string src = "run.content(<div {...{'" + a + "': 1, '" + b + "': 2}}/>); "
                      "run.firstElementChild.getAttributeNames().length";
    EXPECT_EQ(run(src.c_str()), "2");
}

TEST_F(reactor_test, handler_props_leave_one_subscription_per_name) {
    // onClick and onclick count as one name, so the later f2 takes the place of f1. A function
    // under a name without the "on" prefix, here other, subscribes nothing.
    EXPECT_EQ(run("globalThis.f1 = () => 1; globalThis.f2 = () => 2; "
                  "run.content(<div onClick={f1} onclick={f2} other={f1}/>); 0"),
              "0");
    html::element* div = by_id("run")->first_element();
    ASSERT_TRUE(div);
    ASSERT_EQ(div->subscriptions.size(), 1);
    auto* s = static_cast<qjs::subscription*>(div->subscriptions[0].get());
    qjs::hvalue f2 = eval("f2");
    // marked is set on a subscription that came from a prop; the window handler test below relies
    // on it to pick such subscriptions out.
    EXPECT_TRUE(s->marked);
    // Comparing the object pointers proves it is the very function f2, not merely one that behaves
    // alike.
    EXPECT_EQ(JS_VALUE_GET_PTR(s->handler.get()), JS_VALUE_GET_PTR(f2.get()));
}

TEST_F(reactor_test, kids_flatten_and_content_members_place_them) {
    // Among kids, false, null and undefined are dropped, while 0 and true become text. Nested
    // arrays and fragments flatten in order. An index past the end appends, so 99 gives abcd, and
    // index 1 gives adbc. A fragment ignores the index: with 0 it still lands at the end. Passing
    // an existing element moves it, which is why appending a yields bca. Rows that follow an edit
    // of list start with reset() so that they don't depend on what earlier rows left.
    static const script_case cases[] = {
        {"run.content(<div>{[0, false, null, undefined, true, 'x']}</div>); texts(run.firstElementChild)",
         "0|true|x"},
        {"run.content(<div>{[[1, [2]], <>{3}<i/></>]}</div>); texts(run.firstElementChild)", "1|2|3|<i>"},
        {"run.content(null); [run.innerText, run.childNodes.length].join()", "null,1"},
        {"run.content(<b/>); run.content([]); run.childNodes.length", "0"},
        {"run.content(<b/>, <i/>); kids(run)", "bi"},
        {"run.content('<u>x</u>'); kids(run)", "u"},
        {"list.append(<li id='d'/>, 99); kids(list)", "abcd"},
        {"reset(); list.append(<li id='d'/>, 1); kids(list)", "adbc"},
        {"reset(); list.append([<li id='d'/>, 'skipped', <li id='e'/>], 0); kids(list)", "deabc"},
        {"reset(); list.prepend(<li id='d'/>); kids(list)", "dabc"},
        {"reset(); list.append(<><li id='d'/><li id='e'/></>, 0); kids(list)", "abcde"},
        {"reset(); list.prepend(<><li id='d'/><li id='e'/></>); kids(list)", "deabc"},
        {"reset(); list.append('<li id=d></li>'); kids(list)", "abcd"},
        {"reset(); list.prepend('<li id=d></li>'); kids(list)", "dabc"},
        {"reset(); const [a] = list.$$('li'); list.append(a); kids(list)", "bca"},
        {"reset(); run.content(list.$('li')); [kids(run), kids(list)].join()", "a,bc"},
        // A function component among kids throws at its caller.
        {"const F = () => { throw new Error('boom'); }; run.content(<div><F/></div>)", "Error: boom"},
    };
    check(cases);
}

TEST_F(reactor_test, function_and_class_components) {
    // Class and id given to a component are carried to the element it builds: class r from render
    // and p from the caller become "r p", and i1 appears although Item never reads it. For a class
    // the order is constructor, this(), render; the log has no mount entry yet when content
    // returns. A wrong return value throws to the caller, whereas an exception inside render is
    // only reported, and content still returns true with nothing inserted.
    static const script_case cases[] = {
        {"const Item = (props, kids) => <li class='item' title={props.t}>{kids}</li>; "
         "run.content(<ul><Item t='1' id='i1'>x</Item><Item t='2'/></ul>); run.innerHTML",
         "<ul><li class=\"item\" title=\"1\" id=\"i1\">x</li><li class=\"item\" title=\"2\"></li></ul>"},
        {"globalThis.log = []; class Comp extends Element { constructor(props, kids) { super(); log.push('ctor'); } "
         "this(props, kids, parent) { log.push('this:' + (parent === run)); } "
         "render(props) { log.push('render'); return <div class='r'>{props.text}</div>; } "
         "componentDidMount() { log.push('mount'); } } "
         "run.content(<Comp class='p' id='c' text='hi'/>); const host = run.firstElementChild; "
         "[log.join(' '), host.tag, host.className, host.id, host.innerText, host instanceof Comp].join()",
         "ctor this:true render,div,r p,c,hi,true"},
        {"class Five extends Element { render() { return 5; } } run.content(<Five/>)",
         "TypeError: render() must return vnode"},
        {"class Frag extends Element { render() { return <></>; } } run.content(<Frag/>)",
         "TypeError: render() must not return fragment"},
        // Exceptions of a component's own methods are reported; nothing is made.
        {"class Bad extends Element { render() { throw new Error('no'); } } "
         "[run.content(<Bad/>), run.childNodes.length].join()",
         "true,0"},
        {"class NoRender {} ; run.content(<div><NoRender/></div>)",
         "TypeError: class constructors must be invoked with 'new'"},
    };
    check(cases);
}

TEST_F(reactor_test, a_component_host_waits_for_its_mount) {
    EXPECT_EQ(run("class Comp extends Element { render() { return <p/>; } } run.content(<Comp/>); 0"), "0");
    html::element* host = by_id("run")->first_element();
    ASSERT_TRUE(host);
    // Mounting happens after content returns, so right here the host must still be waiting. This
    // is the native side of the missing mount entry in the log of the previous test.
    EXPECT_TRUE(host->pending_mount);
    EXPECT_TRUE(host->component_host);
}

TEST_F(reactor_test, the_reactor_namespace) {
    // classes joins strings and the keys of truthy object members and ignores numbers; an empty
    // string still takes its place, hence the two spaces in "s  x". cloneOf lays the new props
    // over the old ones but keeps the original key, so k1 survives key: 'k2'. Its third argument
    // replaces the kids. The source node stays untouched, which the empty last field in both clone
    // rows shows.
    static const script_case cases[] = {
        {"Reactor.classes('a', {b: true, c: 0}, 5)", "a b"},
        {"Reactor.classes({[Symbol('s')]: 1}, '', 'x')", "s  x"},
        {"Reactor.tagOf(5)", "TypeError: not VNode"},
        {"Reactor.propsOf([1, 2, 3])", "TypeError: not VNode"},
        {"[Reactor.tagOf(<p/>), Reactor.kidsOf(<p>x</p>)[0], typeof Reactor.propsOf(<p a='1'/>)].join()",
         "p,x,object"},
        {"const v = <p key='k1' a='1'>x</p>; const w = Reactor.cloneOf(v, {key: 'k2', x: 1}); "
         "[Reactor.isNode(w), w[1].key, w[1].a, w[1].x, w[2][0], v[1].x].join()",
         "true,k1,1,1,x,"},
        {"const v = <p/>; v[1] = null; const w = Reactor.cloneOf(v, {x: 1}, ['k']); "
         "[w[1].x, w[2][0], v[1]].join()",
         "1,k,"},
        {"const d = Object.getOwnPropertyDescriptor(globalThis, 'Reactor'); "
         "[d.writable, d.enumerable, d.configurable].join()",
         "false,false,true"},
    };
    check(cases);
}

TEST(reactor_windowless, the_reactor_object_and_jsx_work_without_a_window) {
    qjs::hcontext holder;
    {
        // Both arguments are null, so there is neither a window nor a document behind this
        // context, and isNode and JSX have to work from the context alone.
        auto* cx = new qjs::context(nullptr, nullptr);
        holder = cx->ctx;
        const char src[] = "Reactor.isNode(<div/>)";
        // The length leaves out the terminating zero, but QuickJS needs that zero to be present
        // right after the counted text, which the char array provides.
        qjs::hvalue v(JS_Eval(cx->ctx, src, sizeof(src) - 1, "<t>", JS_EVAL_TYPE_GLOBAL));
        // The tag is checked first because JS_VALUE_GET_BOOL reads the payload without looking at
        // the type; an exception value would otherwise be taken for a boolean.
        EXPECT_EQ(JS_VALUE_GET_TAG(v.raw()), JS_TAG_BOOL);
        EXPECT_TRUE(JS_VALUE_GET_BOOL(v.raw()));
    }
    // The inner block has already released v, so no script value held here outlives the reference
    // to its context. The collection that follows then picks up what is left in reference cycles.
    holder = nullptr;
    JS_RunGC(qjs::hruntime::current().runtime);
}

// --- the script view: updates, window handlers, the "reactor" behavior ---------

// Update requests reach the Reactor as the script view hands them over.
class reactor_window : public serving_window_over<qjs::xview> {
public:
    reactor_window() { dispatch_behavior_events = true; }
    bool on_element_event(html::element* el, html::event_behavior& e) override {
        // The request is handled once, at its own target and not while sinking; parents that see
        // the same event pass it on to the base class. An element without a document is passed
        // over too, since the script context is made from the document.
        if (e.event_code() == qjs::RX_UPDATE_REQUEST && !e.is_sinking() && e.target.get() == el && el->doc()) {
            qjs::xcontext c(el->doc());
            qjs::rx_do_component_update(c, el, e.reason());
            return true;
        }
        return serving_window_over<qjs::xview>::on_element_event(el, e);
    }
};

class reactor_view_test : public document_test_over<reactor_window> {
protected:
    void SetUp() override {
        document_test_over::SetUp();
        qjs::init_reactor();
        // patches is a global shared by the tests, so lines from an earlier test would spoil the
        // counts.
        patches.clear();
    }
    void TearDown() override {
        // The registration is held by ctl_factory and not by the window, so it has to be taken out
        // by name before the next test calls init_reactor again.
        html::ctl_factory::remove(tool::chars("reactor"));
        w->stop();
        document_test_over::TearDown();
    }
    void idle() {
        // It stops as soon as a round reports no more work. The limit of ten keeps a test from
        // hanging when each round queues another.
        for (int i = 0; i < 10 && w->run_idle(); ++i) {}
    }
    // The count runs over everything the window has sent so far and nothing here clears it, so a
    // second call within a test includes the earlier requests.
    int posted(uint32_t code) {
        int n = 0;
        for (const auto& s : w->sent) n += s.code == code;
        return n;
    }
};

TEST_F(reactor_view_test, component_updates_post_once_and_render_again) {
    load("<html><body><div id=run></div></body></html>");
    // The first render gets three arguments, and n is still undefined during it. host.n is set to
    // 1 afterwards, which gives the next step a known value to compare with.
    EXPECT_EQ(eval_text("globalThis.renders = []; class C extends Element { "
                        "render(...args) { renders.push(args.length); return <p id={'r' + this.n}/>; } } "
                        "const run = document.getElementById('run'); run.content(<C/>); "
                        "globalThis.host = run.firstElementChild; host.n = 1; renders.join()"),
              "3");
    // The new value equals the old one, so no request is posted; the call still returns the host.
    EXPECT_EQ(eval_text("host.componentUpdate({n: 1}) === host"), "true");
    idle();
    EXPECT_EQ(posted(qjs::RX_UPDATE_REQUEST), 0);
    // Three calls before the idle round collapse into one request. Rendering therefore happens
    // once, with no arguments, and sees only the final n: the patch reads p#r3 and there is none
    // for 2.
    eval("host.componentUpdate({n: 2}); host.componentUpdate({n: 3}); host.componentUpdate()");
    idle();
    EXPECT_EQ(posted(qjs::RX_UPDATE_REQUEST), 1);
    EXPECT_EQ(eval_text("renders.join()"), "3,0");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0], "p#r3");

    // A function component renders again with no arguments; a throwing
    // render is reported and the host keeps its content.
    eval("globalThis.calls = []; const F = function(...a) { calls.push(a.length); "
         "if (calls.length > 1) throw new Error('later'); return <b/>; }; "
         "document.getElementById('run').content(<F/>); globalThis.fh = document.getElementById('run').firstElementChild;"
         "fh.componentUpdate({x: 1})");
    idle();
    EXPECT_EQ(eval_text("[calls.join(), fh.tag].join()"), "3,0,b");
    // Still the one patch from the class component: a render that throws never gets as far as
    // patching.
    EXPECT_EQ(patches.size(), 1u);
    ASSERT_FALSE(out->lines.empty());
    EXPECT_NE(out->lines.back().find("later"), std::string::npos);
}

TEST_F(reactor_view_test, window_handlers_subscribe_once_on_the_view) {
    load("<html><body><div id=run></div></body></html>");
    // The first div is gone once the second content call runs, yet its handler sat on the view,
    // not on the div. Only replacement by name keeps f1 from staying subscribed beside f2.
    eval("globalThis.f1 = () => 1; globalThis.f2 = () => 2; const run = document.getElementById('run'); "
         "run.content(<div window-onsize={f1}/>); run.content(<div window-onsize={f2}/>)");
    int made = 0;
    qjs::hvalue f2 = eval("f2");
    for (const auto& s : w->subscriptions) {
        auto* q = static_cast<qjs::subscription*>(s.get());
        // Subscriptions that didn't come from a prop are left out of the count.
        if (!q->marked) continue;
        ++made;
        EXPECT_EQ(JS_VALUE_GET_PTR(q->handler.get()), JS_VALUE_GET_PTR(f2.get()));
    }
    EXPECT_EQ(made, 1);
}

TEST_F(reactor_view_test, a_reactor_element_is_replaced_by_its_content) {
    load("<html><body><div id=box><i>1</i><reactor>{<b>x</b>}{2}</reactor><i>3</i></div></body></html>");
    html::element* box = w->doc()->find_by_id(tool::wchars(u"box", 3), true, false);
    ASSERT_TRUE(box);
    box->get_style(*w, nullptr);
    // The reactor element is among these children. Text nodes are stepped over, as the cast to
    // element would be wrong for them.
    for (int i = 0; i < box->children.size(); ++i)
        if (box->children[i]->is_element())
            static_cast<html::element*>(box->children[i].get())->get_style(*w, nullptr);
    idle();
    // At least one, since the test does not fix how often the request is posted; the markup below
    // is what shows that the content was placed once.
    EXPECT_GE(posted(qjs::RX_MOUNT_REQUEST), 1);
    // Both kids, the b element and the text 2, take the single place of the reactor element,
    // between its former neighbours.
    EXPECT_EQ(eval_text("document.getElementById('box').innerHTML"), "<i>1</i><b>x</b>2<i>3</i>");
}

TEST_F(reactor_view_test, a_reactor_module_that_cannot_load_is_reported) {
    load("<html><body><div id=box><reactor src='gone.js' type='Clock'></reactor></div></body></html>");
    html::element* box = w->doc()->find_by_id(tool::wchars(u"box", 3), true, false);
    ASSERT_TRUE(box && box->first_element());
    html::element* r = box->first_element();
    // mount_component is called directly, without waiting for a posted request, so its result can
    // be checked.
    EXPECT_FALSE(qjs::mount_component(w.get(), r));
    bool reported = false;
    // Every line is searched, not just the last, so other output around the failure doesn't
    // matter. The relative src shows up resolved against the document's folder.
    for (const std::string& l : out->lines)
        reported |= l.find("TypeError: reactor: module 'file:///app/gone.js' not found") != std::string::npos;
    EXPECT_TRUE(reported);
    // A failed mount leaves the same element in place rather than removing it or putting an empty
    // one there.
    EXPECT_EQ(box->first_element(), r);
}

TEST_F(reactor_view_test, a_reactor_element_mounts_a_module_component) {
    // The class is put on globalThis under the name that the type attribute gives. The key is the
    // full address to which the relative src resolves.
    w->files["file:///app/clock.js"] =
        "class Clock extends Element { render(props) { return <time class='c'>{props.at}</time>; } }"
        "globalThis.Clock = Clock;";
    load("<html><body><div id=box><reactor src='clock.js' type='Clock' at='{1+2}' class='x'></reactor></div>"
         "</body></html>");
    html::element* box = w->doc()->find_by_id(tool::wchars(u"box", 3), true, false);
    ASSERT_TRUE(box && box->first_element());
    EXPECT_TRUE(qjs::mount_component(w.get(), box->first_element()));
    // The braces in the at attribute are evaluated as script, so render gets 3 and not the text
    // {1+2}. The element's class is added after the one from render, while src, type and at don't
    // reach the result.
    EXPECT_EQ(eval_text("document.getElementById('box').innerHTML"), "<time class=\"c x\">3</time>");
}

// The sample: cards from a function and a class component, a summary
// appended, and a clock mounted by a <reactor> element from its module.
TEST_F(reactor_view_test, the_reactor_sample_builds_its_cards_and_mounts_its_clock) {
    const std::string dir = OSTREL_SAMPLES_DIR "/reactor/";
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an
    // empty string, so a wrong folder shows up only in the expectations further down.
    auto read = [&](const char* name) {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string base = "file://" + dir;
    // The files are served under the same base as the page itself, so relative references in
    // index.htm find them.
    for (const char* name : {"cards.js", "clock.js", "style.css"}) w->files[base + name] = read(name);
    load(read("index.htm"), (base + "index.htm").c_str());
    // The mounts run in idle rounds; without this the reactor element would still be in the
    // document at the last check.
    idle();
    EXPECT_EQ(eval_text("Array.from(document.querySelectorAll('#cards > .card'), c => c.id + ':' + c.className).join()"),
              "card-apples:card pome,card-bananas:card berry,card-cherries:card drupe");
    EXPECT_EQ(eval_text("document.querySelector('#card-cherries .amount').className"), "amount many");
    EXPECT_EQ(eval_text("document.querySelector('#summary').innerText"), "3 kinds, 49 pieces in all.");
    // The time changes from run to run, so only its shape is tested. The backslashes are doubled
    // because the pattern passes through a C++ string first. A count of 0 shows that the reactor
    // element gave way to the clock.
    EXPECT_EQ(eval_text("[document.querySelectorAll('reactor').length, "
                        "/^Started at \\d\\d:\\d\\d:\\d\\d$/.test(document.querySelector('.clock-face.clock').innerText)].join()"),
              "0,true");
}

} // namespace
} // namespace xdomjs_test
