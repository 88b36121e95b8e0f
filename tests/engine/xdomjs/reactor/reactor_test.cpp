// The Reactor through script: virtual nodes, elements built from JSX and the
// props rules, content/append/prepend, components, the Reactor object,
// update requests and the "reactor" behavior.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/dom_fixture.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl_factory.h"
#include "html/dom/document.h"
#include "html/paint/animators.h"
#include "html/view/event.h"

namespace xdomjs_test {

namespace {

// Loads one small page for a test; its elements list and run are the bare names the script rows
// use. A table's rows run in order on that page, so whatever a row leaves in the document or on
// globalThis is there for the next one. Rows that need the three list items back call reset()
// first, and reordering rows can change their expected text.
class reactor_test : public dom_test {
protected:
    void SetUp() override {
        load("<html><body><ul id=list><li id=a>A</li><li id=b>B</li><li id=c>C</li></ul>"
             "<div id=run></div></body></html>",
             {"list", "run"});
        // kids(e) joins the ids of the element children, or the tag where an id is empty, and
        // passes over text. texts(e) covers text nodes too: a child <b>x</b> followed by the text
        // 2 gives "b" from kids and "<b>|2" from texts. The last 0 makes the script complete with
        // a number instead of a function.
        run("globalThis.kids = e => { let r = ''; for (let k = e.firstElementChild; k; "
            "k = k.nextElementSibling) r += k.id || k.tag; return r; }; "
            "globalThis.texts = e => Array.from(e.childNodes, n => n.nodeType == 3 ? n.nodeValue : '<' + n.tag + '>')"
            ".join('|'); globalThis.reset = () => (list.innerHTML = '<li id=a></li><li id=b></li><li id=c></li>');"
            "0");
    }
};

// A virtual node is an array of three: tag, props, kids. Its mark shows up in neither its keys,
// its symbols nor its JSON, and a spread or Object.assign copy comes out without it. Pushing a
// fourth item or putting 5 where the props belong ends the node, while null props and null kids
// are accepted. An unmarked ['div', null, []] given to content() is read as a list of kids, so
// 'div' becomes text and the element count stays 0.
TEST_F(reactor_test, virtual_nodes_are_marked_arrays_no_script_can_forge) {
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

// A prop can set a state and an attribute at once, and the two may differ: checked='no' leaves the
// state false while the attribute reads "no", yet checked='' turns the state on. Null and
// undefined leave no attribute, hidden={false} does leave one, and the unknown state-foo leaves
// nothing. An array as value is dropped quietly, whereas an object or symbol for a plain attribute
// throws a TypeError naming both the attribute and the tag.
TEST_F(reactor_test, props_become_attributes_states_and_handlers) {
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
        // A state bag's data is the element's script property.
        {"run.content(<div state-data={{n: 7}} state-checked={true}/>); "
         "const d = run.firstElementChild; [d.data.n, d.state.checked, Element.create(<i state-data={3}/>).data].join()",
         "7,true,3"},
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
        {"run.content(<div styleset={{}}/>)",
         "TypeError: JSX:invalid property value of type object for attribute styleset of div element\n"},
        // A style set made by script is the element's forced set: its :root
        // is the element.
        {"run.content(<div styleset={CSS.set`:root { width: 17px } :root > i { width: 3px }`}><i/></div>); "
         "const d = run.firstElementChild; "
         "[d.style.width, d.firstElementChild.style.width, d.hasAttribute('styleset')].join()",
         "17px,3px,false"},
    };
    check(cases);
}

TEST_F(reactor_test, long_prop_names_are_read_whole) {
    // The two names have 300 characters and differ at index 280 alone. Code that cut names to 280
    // characters or fewer would take them for the same prop and leave one attribute instead of
    // two.
    std::string a(300, 'a'), b = a;
    b[280] = 'b';
    std::string src = "run.content(<div {...{'" + a + "': 1, '" + b + "': 2}}/>); "
                      "run.firstElementChild.getAttributeNames().length";
    EXPECT_EQ(run(src.c_str()), "2");
}

// onClick and onclick come down to one event name, so the second prop takes the place of the first
// and f2 is the handler that stays. The function under "other" makes no subscription, as that name
// lacks the "on" prefix; a count of 2 or 3 would mean one of these rules broke.
TEST_F(reactor_test, handler_props_leave_one_subscription_per_name) {
    EXPECT_EQ(run("globalThis.f1 = () => 1; globalThis.f2 = () => 2; "
                  "run.content(<div onClick={f1} onclick={f2} other={f1}/>); 0"),
              "0");
    // The check goes through the native element because the subscription list and its marks are
    // what matters here, and the script result 0 tells nothing about them.
    html::element* div = by_id("run")->first_element();
    ASSERT_TRUE(div);
    ASSERT_EQ(div->subscriptions.size(), 1);
    // The list holds subscriptions through their base type, so this cast relies on the one entry
    // having been made by a script handler; the size check above has to come first.
    auto* s = static_cast<qjs::subscription*>(div->subscriptions[0].get());
    qjs::hvalue f2 = eval("f2");
    EXPECT_TRUE(s->marked);
    // Comparing the object pointers proves it is the very function f2. Both functions have the
    // same shape, so a comparison of their text would be weaker evidence.
    EXPECT_EQ(JS_VALUE_GET_PTR(s->handler.get()), JS_VALUE_GET_PTR(f2.get()));
}

// Nested arrays and fragments are flattened in order, and false, null and undefined vanish while 0
// and true become text. A bare content(null) is different: it writes the text "null". For append,
// the number is the position, with 99 on three items meaning the end and 1 turning abc into adbc.
// A fragment given to append ignores it: position 0 still yields abcde. An element already in the
// page is moved, so appending a turns abc into bca.
TEST_F(reactor_test, kids_flatten_and_content_members_place_them) {
    static const script_case cases[] = {
        {"run.content(<div>{[0, false, null, undefined, true, 'x']}</div>); texts(run.firstElementChild)",
         "0|true|x"},
        {"run.content(<div>{[[1, [2]], <>{3}<i/></>]}</div>); texts(run.firstElementChild)", "1|2|3|<i>"},
        {"run.content(null); [run.innerText, run.childNodes.length].join()", "null,1"},
        {"run.content(<b/>); run.content([]); run.childNodes.length", "0"},
        {"run.content(<b/>, <i/>); kids(run)", "bi"},
        {"run.content(<b/>); run.content(); run.childNodes.length", "0"},
        {"run.content('x'); run.content(...[]); run.childNodes.length", "0"},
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

// A function component's result takes on the id given to the component, but not its t prop. For a
// class, the order is constructor, this(props, kids, parent), render; "mount" is absent from the
// log because componentDidMount has not run by the time content() returns. Both classes end up on
// the host, the rendered one first: "r p". A wrong render result throws at the caller of
// content(), but an exception from inside render does not: content() answers true and adds no
// child.
TEST_F(reactor_test, function_and_class_components) {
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

// The counterpart of the missing "mount" entry in the component table: content() leaves the host
// flagged as pending, and the mount step is still to come. A change that mounted hosts during
// content() would clear the flag too early and fail here.
TEST_F(reactor_test, a_component_host_waits_for_its_mount) {
    EXPECT_EQ(run("class Comp extends Element { render() { return <p/>; } } run.content(<Comp/>); 0"), "0");
    html::element* host = by_id("run")->first_element();
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->pending_mount);
    EXPECT_TRUE(host->component_host);
}

// classes() takes strings and the keys of objects whose value is truthy, and skips the number 5.
// An empty string still gets its separator, hence the two spaces in "s  x". cloneOf() merges new
// props into a copy but keeps the key of the source, k1 against k2; its third argument replaces
// the kids. The source is left alone, so v[1].x is undefined and joins as nothing, which explains
// the trailing commas.
TEST_F(reactor_test, the_reactor_namespace) {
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

// --- patching ----------------------------------------------------------------

TEST_F(reactor_test, keyed_children_are_moved_and_kept) {
    // The ids serve as keys. In the first row the old items are o = [a, b, c] and the new order is
    // c, a, b, so positions 0, 1 and 2 must hold o[2], o[0] and o[1], the same objects. In the
    // last row the item named n is moved to the front, while key 2 has no partner: a new item is
    // made for it, although the old item with key 1 has the same tag.
    static const script_case cases[] = {
        {"reset(); const o = Array.from(list.children); "
         "const r = list.patch(<ul id='list'><li id='c'/><li id='a'/><li id='b'/></ul>); "
         "[r === list, list.children.length, list.children[0] === o[2], list.children[1] === o[0], "
         "list.children[2] === o[1]].join()",
         "true,3,true,true,true"},
        {"list.innerHTML = '<li id=a></li><li id=b></li>'; const o = Array.from(list.children); "
         "list.patch(<ul id='list'><li id='x'/><li id='a'/><li id='b'/></ul>); "
         "[kids(list), list.children[1] === o[0], list.children[2] === o[1]].join()",
         "xab,true,true"},
        // Keys may come from key, and name; a key that matches nothing is made anew.
        {"list.innerHTML = '<li key=1></li><li name=n></li>'; const o = Array.from(list.children); "
         "list.patch([<li name='n'/>, <li key='2'/>]); "
         "[list.children.length, list.children[0] === o[1], list.children[1] !== o[0]].join()",
         "2,true,true"},
    };
    check(cases);
}

TEST_F(reactor_test, unkeyed_children_and_texts_morph_in_order) {
    // Without keys, children pair up by position: three items patched with two keep the first two
    // objects and drop the third. An input whose type differs is replaced instead of changed, and
    // a text node is kept only when its text is equal. A virtual node for the element itself also
    // drops title and adds lang; with true as the second argument the attributes stay as they are,
    // which is why lang outlives the next row.
    static const script_case cases[] = {
        {"run.innerHTML = '<li>1</li><li>2</li><li>3</li>'; const o = Array.from(run.children); "
         "run.patch([<li>x</li>, <li class='k'>y</li>]); "
         "[run.children.length, run.children[0] === o[0], run.children[1] === o[1], texts(run.children[0]), "
         "run.children[1].className].join()",
         "2,true,true,x,k"},
        {"run.innerHTML = '<input type=checkbox>'; const o = run.firstElementChild; run.patch([<input type='text'/>]); "
         "[run.children.length, run.firstElementChild === o, run.firstElementChild.getAttribute('type')].join()",
         "1,false,text"},
        {"run.patch(['a', 'b']); const t = Array.from(run.childNodes); run.patch(['a', 'c']); "
         "[run.childNodes[0] === t[0], run.childNodes[1] === t[1], texts(run)].join()",
         "true,false,a|c"},
        // A full patch also brings the element's own attributes into line.
        {"run.setAttribute('title', 't'); run.patch(<div id='run' lang='en'>{'x'}</div>); "
         "[run.getAttributeNames().sort().join(' '), texts(run)].join()",
         "id lang,x"},
        {"run.patch(<div id='run'><b/></div>, true); [run.getAttributeNames().join(' '), texts(run)].join()",
         "id lang,<b>"},
        {"run.patch(5) === run", "true"},
        // A class component whose render throws is reported and its host goes.
        {"globalThis.kfail = false; class K extends Element { render() { if (kfail) throw new Error('k'); "
         "return <em/>; } } run.content(<div><K/><b/></div>); const box = run.firstElementChild; kfail = true; "
         "box.patch(<div><K/><b/></div>); texts(box)",
         "<b>"},
    };
    check(cases);
}

TEST_F(reactor_test, reconciliation_off_keeps_the_children) {
    run("list.innerHTML = '<li id=a></li>'");
    // The mode is set on the native element. With it, patch still applies the element's own
    // attributes, so the class becomes "on", but it leaves the children alone: a stays and z is
    // not made.
    by_id("list")->reconciliation_mode = 1;
    EXPECT_EQ(run("list.patch(<ul id='list' class='on'><li id='z'/></ul>); [kids(list), list.className].join()"), "a,on");
}

// Card's hosts are paired by key and factory, then rendered again in place. Swapping keys 1 and 2
// must swap the same two objects, with the text of the first now TWO. The class given by the
// parent is merged again after the new render, giving "card outer"; if it were not, a host would
// lose its outer class at its first patch.
TEST_F(reactor_test, component_hosts_are_matched_by_their_factory_and_keep_parent_attributes) {
    static const script_case cases[] = {
        {"globalThis.Card = function(p) { return <p class='card'>{p.t}</p>; }; "
         "run.content(<div><Card key='1' t='one' class='outer'/><Card key='2' t='two'/></div>); "
         "globalThis.box = run.firstElementChild; const o = Array.from(box.children); "
         "box.patch(<div><Card key='2' t='TWO'/><Card key='1' t='ONE' class='outer'/></div>); "
         "[box.children[0] === o[1], box.children[1] === o[0], texts(box.children[0]), box.children[1].className].join()",
         "true,true,TWO,card outer"},
    };
    check(cases);
}

// Random keyed, unkeyed and mixed lists, each patched over the last one.
// Unkeyed kids and children match anything of their tag, so keyed children
// are sure to be kept only from one all-keyed list to the next.
TEST_F(reactor_test, random_lists_patch_to_exactly_the_new_list) {
    // The seed is fixed, so a failure repeats with the same lists. A list has 0 to 8 items, and 14
    // possible keys make neighbouring lists overlap often. Duplicate keys are filtered out before
    // patching. The id is compared with '' for unkeyed items, which catches an id left behind on a
    // reused element. An empty list counts as keyed, since every() is true for it. The last
    // figure, kept > 1000, guards against a test that passes because no identity was ever
    // compared.
    EXPECT_EQ(run("let seed = 7; const rnd = n => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) >> 4) % n; "
                  "let wrong = 0, lost = 0, kept = 0, was_keyed = true; "
                  "for (let t = 0; t < 10000; ++t) { "
                  "  const mode = rnd(3), n = rnd(9), items = []; "
                  "  for (let i = 0; i < n; ++i) { const keyed = mode == 0 || (mode == 2 && rnd(2)); "
                  "    items.push(keyed ? {k: 'k' + rnd(14)} : {t: 'v' + rnd(4)}); } "
                  "  const seen = new Set(), list = items.filter(x => !x.k || !seen.has(x.k) && seen.add(x.k)); "
                  "  const before = new Map(); for (const c of run.children) if (c.id) before.set(c.id, c); "
                  "  run.patch(list.map(x => x.k ? <li id={x.k}>{x.k}</li> : <li>{x.t}</li>)); "
                  "  const now = Array.from(run.childNodes), keyed = list.every(x => x.k); "
                  "  if (now.length != list.length) { ++wrong; continue; } "
                  "  list.forEach((x, i) => { const c = now[i]; "
                  "    if (c.nodeType != 1 || c.innerText != (x.k || x.t) || c.id != (x.k || '')) ++wrong; "
                  "    else if (was_keyed && keyed && before.has(x.k)) { if (before.get(x.k) !== c) ++lost; else ++kept; } }); "
                  "  was_keyed = keyed; "
                  "} [wrong, lost, kept > 1000].join()"),
              "0,0,true");
}

TEST_F(reactor_test, patch_figures) {
    // rows(n, f) builds n keyed items whose id and text come from f(i). This first patch fills the
    // list in the order 0 to 999 and is left out of the timings.
    std::string build = "globalThis.rows = (n, f) => <ul id='list'>{Array.from({length: n}, (_, i) => "
                        "<li id={'r' + f(i)}>{'row ' + f(i)}</li>)}</ul>; list.patch(rows(1000, i => i)); 0";
    ASSERT_EQ(run(build.c_str()), "0");
    // The time covers building the virtual nodes in script as well as patching. The script has to
    // end with the child count, which must be 1000.
    auto time = [&](const char* src) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(run(src), "1000");
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    // Item i now wants key 999 - i, so no key stays at its old index. This is the demanding case
    // for moving nodes.
    double reversed = time("list.patch(rows(1000, i => 999 - i)); list.children.length");
    // The order is the reversed one already in place, so one text differs: index 500 goes from
    // "row 499" to "changed". The expected first id, r999, confirms that the list did not turn
    // round again.
    double one = time("list.patch(<ul id='list'>{Array.from({length: 1000}, (_, i) => "
                      "<li id={'r' + (999 - i)}>{i == 500 ? 'changed' : 'row ' + (999 - i)}</li>)}</ul>); "
                      "list.children.length");
    EXPECT_EQ(run("[list.children[0].id, list.children[500].innerText].join()"), "r999,changed");
    // The figures are printed without a limit, so a slow or busy machine cannot fail the test.
    std::printf("figures: patch of 1000 keyed items: reversed %.1f ms, one changed %.1f ms\n", reversed, one);
}

// --- signals -------------------------------------------------------------------

TEST_F(reactor_test, signals_notify_on_changes_by_same_value) {
    // Values are compared as Object.is does: NaN over NaN notifies nobody, but -0 over 0 does, so
    // the counts run 1, 1, 2, 3, 4. A send() from inside the signal's own notification is refused
    // with false and the value stays 1. Dependencies are fixed by an effect's first run: b is read
    // in the second run, yet b.value = 2 leaves n at 2. After dispose() the value is undefined and
    // no effect follows, though the signal can still store a value.
    static const script_case cases[] = {
        {"const s = Reactor.signal(NaN); let n = 0; Reactor.effect(() => { s.value; ++n; }); const r = [n]; "
         "s.value = NaN; r.push(n); s.send(NaN); r.push(n); s.value = 0; r.push(n); s.value = -0; r.push(n); r.join()",
         "1,1,2,3,4"},
        {"const s = Reactor.signal(0); let got; Reactor.effect(() => { if (s.value == 1) got = s.send(5); }); "
         "s.value = 1; [got, s.value].join()",
         "false,1"},
        // Only what the first run read is a dependency.
        {"const a = Reactor.signal(0), b = Reactor.signal(0); let n = 0; "
         "Reactor.effect(() => { ++n; if (n > 1) b.value; a.value; }); b.value = 1; a.value = 1; b.value = 2; n",
         "2"},
        {"const a = Reactor.signal(2); const c = Reactor.computed(() => a.value * 10); let seen = []; "
         "Reactor.effect(() => seen.push(c.value)); a.value = 3; a.value = 3; [c.value, seen.join(' ')].join()",
         "30,20 30"},
        {"String(Reactor.computed(function() { return String(this.value) + '!'; }).value)", "undefined!"},
        {"const s = new Signal(5); [s.value, s instanceof Signal, String(s), Object.prototype.toString.call(s)].join()",
         ",true,null,[object Signal]"},
        {"Reactor.computed(5)", "TypeError: function expected"},
        {"Reactor.effect('x')", "TypeError: function expected"},
        {"Signal.prototype.peek.call({})", "TypeError: Signal expected"},
        {"const s = Reactor.signal(1); let n = 0; Reactor.effect(() => { s.value; ++n; }); const d = s.dispose(); "
         "const v = String(s.peek()); s.value = 2; [d, v, n, s.value].join()",
         "true,undefined,1,2"},
        {"let n = 0; const e = Reactor.effect(() => { throw new Error('effect failed'); }); "
         "const s = Reactor.signal(1); Reactor.effect(() => { s.value; ++n; }); s.value = 2; n",
         "2"},
    };
    check(cases);
}

// The place of the call identifies an element's signal. Both calls through f share one place, so
// f(9) finds the existing signal, ignores 9 and reads the 7 set through a; run.signal(2) in
// another place gets its own. The objects handed out still differ, so compare values and not
// identity. A component reading a signal twice is listed once as an observer. The last row works
// on the sig left on globalThis by the row before it.
TEST_F(reactor_test, element_signals_are_kept_per_call_site) {
    static const script_case cases[] = {
        {"const f = v => run.signal(v); const a = f(1), b = f(9); a.value = 7; "
         "[b.value, run.signal(2).value, a !== b].join()",
         "7,2,true"},
        {"globalThis.sig = Reactor.signal(1); function C() { return <b>{sig.value}{sig.value}</b>; } "
         "run.content(<C/>); const l = sig.observingElements; "
         "[l.length, l[0] === run.firstElementChild, sig.valueElements.length].join()",
         "1,true,0"},
        {"sig.dispose(); sig.observingElements.length", "0"},
    };
    check(cases);
}

// Effects that dispose signals (their own, or the one that notifies them)
// while a notification walks its tables.
TEST_F(reactor_test, effects_may_dispose_signals_while_notified) {
    // Setting 1 runs the first effect, which disposes b and s before b's turn comes. b must then
    // be skipped, so runs stays at the 1 from its creation, and the later set to 2 reaches nobody.
    EXPECT_EQ(run("const s = Reactor.signal(0); let runs = 0, b; "
                  "Reactor.effect(() => { if (s.value == 1) { b.dispose(); s.dispose(); } }); "
                  "b = Reactor.effect(() => { s.value; ++runs; }); "
                  "s.value = 1; const r = [runs, String(s.peek())]; s.value = 2; r.push(runs); r.join()"),
              "1,undefined,1");
    // Creating the 40 effects makes 40 runs and the set to 1 makes 40 more, in which they dispose
    // themselves; the sets to 2 and 3 find none left, hence 80. A count below 80 would mean that
    // the walk skipped a neighbour of a removed entry. The effects are written with function, not
    // an arrow, because they need their own this.
    EXPECT_EQ(run("const s = Reactor.signal(0); let runs = 0; "
                  "for (let i = 0; i < 40; ++i) Reactor.effect(function() { s.value; ++runs; "
                  "if (s.peek() == 1) this.dispose(); }); "
                  "s.value = 1; s.value = 2; s.value = 3; runs"),
              "80");
}

TEST_F(reactor_test, signal_figures) {
    ASSERT_EQ(run("globalThis.fs = Reactor.signal(0); globalThis.fn = 0; Reactor.effect(() => { fs.value; ++fn; }); 0"),
              "0");
    auto t0 = std::chrono::steady_clock::now();
    // The loop starts at 1 because the signal already holds 0, and setting an equal value would
    // not notify. One run at creation plus 100000 sets gives 100001.
    EXPECT_EQ(run("for (let i = 1; i <= 100000; ++i) fs.value = i; fn"), "100001");
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / 100000;
    std::printf("figures: signal set notifying one effect: %.0f ns\n", ns);
}

TEST(reactor_windowless, the_reactor_object_and_jsx_work_without_a_window) {
    // holder is declared outside the block so that it outlives v. The script value has to be
    // released while its context is still held; only then is the holder cleared.
    qjs::hcontext holder;
    {
        auto* cx = new qjs::context(nullptr, nullptr);
        holder = cx->ctx;
        const char src[] = "Reactor.isNode(<div/>)";
        qjs::hvalue v(JS_Eval(cx->ctx, src, sizeof(src) - 1, "<t>", JS_EVAL_TYPE_GLOBAL));
        // The tag is checked before the value is read: had the script thrown, the value would be
        // an exception and its boolean part would mean nothing.
        EXPECT_EQ(JS_VALUE_GET_TAG(v.raw()), JS_TAG_BOOL);
        EXPECT_TRUE(JS_VALUE_GET_BOOL(v.raw()));
    }
    holder = nullptr;
    // Contexts and their functions refer to one another in cycles, which reference counts alone do
    // not free. The explicit collection makes leftovers of this context turn up here and not in
    // some later test.
    JS_RunGC(qjs::hruntime::current().runtime);
}

// --- the script view: updates, window handlers, the "reactor" behavior ---------

// Behavior events reach the document, where the script view hands the
// Reactor its update requests and error events.
class reactor_window : public serving_window_over<qjs::xview> {
public:
    reactor_window() { dispatch_behavior_events = true; }
};

class reactor_view_test : public document_test_over<reactor_window> {
protected:
    void SetUp() override {
        document_test_over::SetUp();
        qjs::init_reactor();
    }
    void TearDown() override {
        // The factory is removed by name after the test, so the registration does not carry over
        // to the next one. The window is stopped before the base class tears down, as w is still
        // needed for that.
        html::ctl_factory::remove(tool::chars("reactor"));
        w->stop();
        document_test_over::TearDown();
    }
    void idle() {
        // Runs idle work until none is left, in ten rounds at most. The limit keeps a component
        // that asks for another update in each render from hanging the test.
        for (int i = 0; i < 10 && w->run_idle(); ++i) {}
    }
    // Counts over everything sent since the window was made, as nothing here clears the list. A
    // second step in a test therefore has to expect the running total.
    int posted(uint32_t code) {
        int n = 0;
        for (const auto& s : w->sent) n += s.code == code;
        return n;
    }
};

TEST_F(reactor_view_test, component_updates_post_once_and_render_again) {
    load("<html><body><div id=run></div></body></html>");
    // The first render gets three arguments. n is set on the host afterwards, so the id rendered
    // at first says nothing about it.
    EXPECT_EQ(eval_text("globalThis.renders = []; class C extends Element { "
                        "render(...args) { renders.push(args.length); return <p id={'r' + this.n}/>; } } "
                        "const run = document.getElementById('run'); run.content(<C/>); "
                        "globalThis.host = run.firstElementChild; host.n = 1; renders.join()"),
              "3");
    // n is 1 already, so nothing changes and no request may be posted; the call still returns the
    // host.
    EXPECT_EQ(eval_text("host.componentUpdate({n: 1}) === host"), "true");
    idle();
    EXPECT_EQ(posted(qjs::RX_UPDATE_REQUEST), 0);
    // Three calls in one turn merge into one request. The render that follows sees the last value,
    // n = 3, so the id is r3, and it gets no arguments, which makes the list of argument counts
    // 3,0. The final call without a value must not add a request of its own.
    eval("host.componentUpdate({n: 2}); host.componentUpdate({n: 3}); host.componentUpdate()");
    idle();
    EXPECT_EQ(posted(qjs::RX_UPDATE_REQUEST), 1);
    EXPECT_EQ(eval_text("[renders.join(), host.id, host.tag].join()"), "3,0,r3,p");

    // A function component renders again with no arguments; a throwing
    // render is reported and the host keeps its content.
    eval("globalThis.calls = []; const F = function(...a) { calls.push(a.length); "
         "if (calls.length > 1) throw new Error('later'); return <b/>; }; "
         "document.getElementById('run').content(<F/>); globalThis.fh = document.getElementById('run').firstElementChild;"
         "fh.componentUpdate({x: 1})");
    idle();
    EXPECT_EQ(eval_text("[calls.join(), fh.tag].join()"), "3,0,b");
    // back() on an empty list is undefined, so the test has to stop here if nothing was reported.
    ASSERT_FALSE(out->lines.empty());
    EXPECT_NE(out->lines.back().find("later"), std::string::npos);
}

TEST_F(reactor_view_test, a_host_reading_a_signal_renders_once_per_turn) {
    load("<html><body><div id=run></div></body></html>");
    // Both sets happen before any idle work, so a single request covers them. The second render
    // reads 3, and the value 2 is not rendered at all: renders is 2 and the id v3, on the same
    // host object.
    eval("globalThis.sig = Reactor.signal(1); globalThis.renders = 0; "
         "function C() { ++renders; return <p id={'v' + sig.value}/>; } "
         "document.getElementById('run').content(<C/>); globalThis.h = document.getElementById('run').firstElementChild; "
         "sig.value = 2; sig.value = 3");
    idle();
    ASSERT_EQ(posted(qjs::RX_UPDATE_REQUEST), 1);
    for (const auto& s : w->sent)
        if (s.code == qjs::RX_UPDATE_REQUEST) EXPECT_EQ(s.reason, 1u);
    EXPECT_EQ(eval_text("[renders, h.id, h === document.getElementById('run').firstElementChild].join()"), "2,v3,true");
}

TEST_F(reactor_view_test, a_component_throwing_in_a_patch_sends_one_error) {
    load("<html><body><div id=run></div></body></html>");
    // The first render has to succeed so that there is a host to patch; then fails is switched on.
    // componentUpdate() without a value asks for a render even though no property changed. The
    // answer false from componentDidCatch means that the error was not handled.
    eval("globalThis.fails = false; globalThis.caught = []; const F = () => { if (fails) throw new Error('boom'); "
         "return <i/>; }; class C extends Element { componentDidCatch(e, source) { caught.push(e.message); "
         "return globalThis.answer; } render() { return <div><F/></div>; } } "
         "document.getElementById('run').content(<C/>); globalThis.h = document.getElementById('run').firstElementChild; "
         "fails = true; globalThis.answer = false; h.componentUpdate()");
    // Clearing the lines after the setup makes sure that a "boom" found below was written by the
    // update itself.
    out->lines.clear();
    idle();
    // The throwing F sits inside C's rendered tree, yet one failure sends one event, and the
    // catcher of C sees it once.
    EXPECT_EQ(posted(qjs::RX_COMPONENT_ERROR), 1);
    EXPECT_EQ(eval_text("caught.join()"), "boom");
    bool reported = false;
    for (const std::string& l : out->lines) reported |= l.find("boom") != std::string::npos;
    EXPECT_TRUE(reported);
    // A catcher answering anything but false handles it.
    out->lines.clear();
    eval("globalThis.answer = undefined; h.componentUpdate()");
    idle();
    // The count is the total for the test: one from the unhandled round and one from this handled
    // one.
    EXPECT_EQ(posted(qjs::RX_COMPONENT_ERROR), 2);
    EXPECT_EQ(eval_text("caught.join()"), "boom,boom");
    for (const std::string& l : out->lines) EXPECT_EQ(l.find("boom"), std::string::npos) << l;
    // Called by a script, the patch answers null.
    EXPECT_EQ(eval_text("String(h.patch(<div><F/></div>))"), "null");
}

// --- values bound to signals ----------------------------------------------------

// A behavior keeping the value it is given, counting the sets.
class held_value : public html::ctl {
public:
    // The value is accepted as it comes and sets counts the calls, so a test can tell a value
    // written back by the signal from one that was already there, even when both are equal.
    bool set_value(html::view&, html::element*, const tool::value& v) override {
        value = v;
        ++sets;
        return true;
    }
    bool get_value(html::view&, html::element*, tool::value& out) override {
        out = value;
        return true;
    }
    tool::value value;
    int sets = 0;
};

class held_value_factory : public html::ctl_factory {
public:
    // This name has to match the behavior named in the page's style rule as well as the name used
    // for removal in the fixture.
    held_value_factory() : ctl_factory("held-value") {}
    html::ctl* create(html::element*) override { return new held_value(); }
};

class bound_value_test : public reactor_view_test {
protected:
    void SetUp() override {
        reactor_view_test::SetUp();
        // The factory goes in before the page is loaded, because the .held rule refers to its
        // behavior by name. The input with id plain is given behavior:none, so that it has nothing
        // to hold a binding.
        html::ctl_factory::add(new held_value_factory());
        load("<html><head><style>.held { behavior: held-value }</style></head><body>"
             "<div id=run><span id=v class=held></span><input id=plain value=x style=\"behavior:none\"></div></body></html>");
    }
    void TearDown() override {
        html::ctl_factory::remove(tool::chars("held-value"));
        reactor_view_test::TearDown();
    }
    // A missing element or another behavior is recorded as a failure, and the caller gets a shared
    // stand-by object instead of a null reference. That object is static and keeps whatever is
    // written to it, so results after such a failure carry no meaning.
    held_value& behavior_of(const char16_t* id) {
        html::element* el = w->doc()->find_by_id(tool::wchars(id, std::char_traits<char16_t>::length(id)), true, false);
        auto* b = el ? dynamic_cast<held_value*>(el->behavior.get()) : nullptr;
        EXPECT_TRUE(b);
        static held_value none;
        return b ? *b : none;
    }
};

TEST_F(bound_value_test, an_element_shows_its_signal_and_its_input_goes_back) {
    // Reading v.value gives the signal's value "one" and not the signal object, and the element is
    // entered once in the signal's list of bound elements.
    EXPECT_EQ(eval_text("globalThis.s = Reactor.signal('one'); globalThis.v = document.getElementById('v'); "
                        "globalThis.seen = []; Reactor.effect(() => seen.push(s.value)); "
                        "v.value = s; [v.value, s.valueElements.length, s.valueElements[0] === v].join()"),
              "one,1,true");
    eval("s.value = 'two'");
    EXPECT_EQ(behavior_of(u"v").value.get(u"").chars(), tool::wchars(u"two"));
    // The count is taken after the signal's own update to "two" and compared again after the input
    // event; any set in between would be an echo.
    int sets = behavior_of(u"v").sets;

    // The element's own value change goes into the signal, and the signal
    // does not set the same value back.
    behavior_of(u"v").value = tool::value(tool::ustring(u"typed"));
    html::event_behavior input(w->doc()->find_by_id(tool::wchars(u"v", 1), true, false),
                               w->doc()->find_by_id(tool::wchars(u"v", 1), true, false), html::INPUT_CHANGED, 0);
    // The behavior's value was changed directly, so the signal learns of it through this event
    // alone. The effect then sees "typed" as its third value.
    w->send_behavior_event(input);
    EXPECT_EQ(eval_text("[s.value, seen.join()].join()"), "typed,one,two,typed");
    EXPECT_EQ(behavior_of(u"v").sets, sets);

    // Another signal replaces the binding.
    eval("globalThis.t = Reactor.signal(5); v.value = t; s.value = 'later'");
    // s was set to "later" after v had been bound to t. Reading 5 shows that the old binding is
    // gone, and the next check that the new one is live.
    EXPECT_EQ(eval_text("v.value"), "5");
    EXPECT_EQ(eval_text("t.value = 6; v.value"), "6");
}

TEST_F(bound_value_test, jsx_values_bind_and_an_element_without_behavior_takes_the_value_once) {
    // The signal is bound while the element is being made from its props, with no assignment from
    // script. The later set to 'b' must reach the element just as it does for a binding made by
    // hand.
    eval("globalThis.s = Reactor.signal('a'); const run = document.getElementById('run'); "
         "run.append(<span id='j' class='held' value={s}/>); globalThis.j = document.getElementById('j');");
    EXPECT_EQ(eval_text("[j.value, s.valueElements[0] === j].join()"), "a,true");
    EXPECT_EQ(eval_text("s.value = 'b'; j.value"), "b");
    // Nowhere to keep the binding: the text is the value, not the signal.
    EXPECT_EQ(eval_text("const p = document.getElementById('plain'); p.value = s; "
                        "s.value = 'c'; [p.getAttribute('value'), s.valueElements.length].join()"),
              "b,1");
}

// --- animations on the manual clock -----------------------------------------------

class animation_test : public reactor_view_test {
protected:
    void SetUp() override {
        reactor_view_test::SetUp();
        load("<html><body><div id=run></div></body></html>");
        // done starts as the text 'no', so a promise still pending can be told from one that ended
        // with false.
        eval("globalThis.run = document.getElementById('run'); globalThis.seen = []; globalThis.done = 'no'; "
             "globalThis.track = p => p.then(v => done = v);");
    }
    // Frames every millisecond up to the time.
    void frames_until(uint32_t end) {
        // Times are absolute on the window's clock and carry on from the last call: after
        // frames_until(90), a call with 130 runs frames 91 to 130. An end that has already passed
        // runs no frame.
        for (uint32_t t = w->now + 1; t <= end; ++t) {
            w->now = t;
            w->do_animation(t);
        }
        // Promise reactions are queued as jobs. Without this call, done would still read 'no'
        // after an animation had ended.
        run_jobs();
    }
};

TEST_F(animation_test, animate_steps_with_rising_progress_until_its_duration) {
    // The step is a function, not an arrow, so that it can check its this. Its result decides
    // whether the animation goes on, so a wrong this would return false and cut the series short.
    eval("track(run.animate(function(p) { seen.push(p); return this === run; }, {duration: 100}))");
    frames_until(90);
    EXPECT_EQ(eval_text("done"), "no");
    frames_until(130);
    // The progress has to rise strictly and finish on exactly 1, although no frame need fall on
    // the end of the duration.
    EXPECT_EQ(eval_text("[seen.length > 4, seen.every((p, i) => !i || p > seen[i - 1]), seen[seen.length - 1], done]"
                        ".join()"),
              "true,true,1,true");
}

TEST_F(animation_test, animate_frames_follow_fps_and_a_step_without_duration_decides) {
    // 50 frames a second make an interval of 1000 / 50 = 20 ms. With a duration of 1000 ms,
    // progress times 1000 is the elapsed time in milliseconds, so the list below can be read as a
    // timetable.
    eval("track(run.animate(p => { seen.push(Math.round(p * 1000)); return true; }, {duration: 1000, FPS: 50}))");
    html::element* el = w->doc()->find_by_id(tool::wchars(u"run", 3), true, false);
    auto* a = html::find_animation<html::script_animator>(el->animations.get());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->interval, 20u);
    // The frames come exactly one interval apart. Ten of them stand against eleven expected
    // values, as the list begins with the 0 of the start.
    for (uint32_t t = 20; t <= 200; t += 20) {
        w->now = t;
        w->do_animation(t);
    }
    EXPECT_EQ(eval_text("seen.join()"), "0,20,40,60,80,100,120,140,160,180,200");
    frames_until(1100);
    EXPECT_EQ(eval_text("done"), "true");

    // Without a duration the progress stays 0 and the step's answer ends the animation. It returns
    // true at lengths 1 and 2 and false at 3, so there are three zeros, and the promise still
    // resolves to true.
    eval("globalThis.zeros = []; globalThis.ended = 'no'; "
         "run.animate(p => { zeros.push(p); return zeros.length < 3; }, {}).then(v => ended = v)");
    frames_until(1300);
    EXPECT_EQ(eval_text("[zeros.join(' '), ended].join()"), "0 0 0,true");
}

TEST_F(animation_test, changes_without_an_effect_run_at_once_and_end_false) {
    static const struct {
        const char* src;
        const char* out;
    } cases[] = {
        {"{ let n = 0; const r = run.animate(() => ++n, {effect: 'no-such-effect'}); track(r); "
         "[typeof r.then, n].join() }",
         "function,1"},
        {"{ let n = 0, e = 'no'; const r = run.animate(() => ++n, {effect: 'no-such-effect'}, v => e = v); "
         "[String(r), n, e].join() }",
         "undefined,1,false"},
        {"String(run.animate(5))", "undefined"},
        {"track(run.replaceContent(<div><p>now</p></div>)); run.innerHTML", "<p>now</p>"},
    };
    for (const auto& c : cases) {
        // Rows that track a promise overwrite done, so it is put back before each row. Rows
        // without a promise leave it at 'no', which is why the check below asks for "not true" and
        // not for false.
        eval("done = 'no'");
        EXPECT_EQ(eval_text(c.src), c.out) << c.src;
        run_jobs();
        EXPECT_NE(eval_text("String(done)"), "true") << c.src;
    }
    // Unlike animate(5), which returns undefined, replaceContent and morphContent throw on an
    // argument of the wrong type.
    EXPECT_EQ(eval_text("try { run.replaceContent(5) } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: JSX/VDOM or function expected");
    EXPECT_EQ(eval_text("try { run.morphContent(5) } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: step function expected");
}

TEST_F(animation_test, morph_content_lasts_200_ms) {
    // No options are given, so the length comes from morphContent itself: still running at 190 ms,
    // finished by 220.
    eval("track(run.morphContent(p => { seen.push(p); return true; }))");
    frames_until(190);
    EXPECT_EQ(eval_text("done"), "no");
    frames_until(220);
    EXPECT_EQ(eval_text("[seen[seen.length - 1], done].join()"), "1,true");
}

TEST_F(animation_test, replace_content_patches_under_an_effect) {
    // The div merely carries the new kids; its children become those of run. The old p is patched
    // and not made anew, so the saved object must still be the first child after the effect. Only
    // the type of the result is checked, so either outcome passes.
    eval("run.innerHTML = '<p>old</p>'; globalThis.p = run.firstElementChild; "
         "track(run.replaceContent(<div><p>new</p></div>, {}))");
    frames_until(400);
    EXPECT_EQ(eval_text("[run.innerHTML, run.firstElementChild === p, typeof done].join()"), "<p>new</p>,true,boolean");
}

TEST_F(reactor_view_test, window_handlers_subscribe_once_on_the_view) {
    load("<html><body><div id=run></div></body></html>");
    // The second content() replaces the first div, but the handlers sit on the view and would pile
    // up there if the first were not replaced. One marked subscription holding f2 must remain.
    eval("globalThis.f1 = () => 1; globalThis.f2 = () => 2; const run = document.getElementById('run'); "
         "run.content(<div window-onsize={f1}/>); run.content(<div window-onsize={f2}/>)");
    int made = 0;
    qjs::hvalue f2 = eval("f2");
    for (const auto& s : w->subscriptions) {
        auto* q = static_cast<qjs::subscription*>(s.get());
        // The view may have subscriptions that were not made from props; those are not counted.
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
    // Nothing here lays out or paints the page, so the styles of box and its element children are
    // computed by hand before the idle rounds that must post the mount request.
    box->get_style(*w, nullptr);
    for (int i = 0; i < box->children.size(); ++i)
        if (box->children[i]->is_element())
            static_cast<html::element*>(box->children[i].get())->get_style(*w, nullptr);
    idle();
    EXPECT_GE(posted(qjs::RX_MOUNT_REQUEST), 1);
    // The reactor element itself is gone; its element b and the text 2 stand at its place between
    // the two i elements.
    EXPECT_EQ(eval_text("document.getElementById('box').innerHTML"), "<i>1</i><b>x</b>2<i>3</i>");
}

TEST_F(reactor_view_test, a_reactor_module_that_cannot_load_is_reported) {
    load("<html><body><div id=box><reactor src='gone.js' type='Clock'></reactor></div></body></html>");
    html::element* box = w->doc()->find_by_id(tool::wchars(u"box", 3), true, false);
    ASSERT_TRUE(box && box->first_element());
    html::element* r = box->first_element();
    // The mount is called directly, without idle rounds, so its result can be checked. The file is
    // not in the window's table; src is resolved against the page's address, which gives the full
    // path in the message.
    EXPECT_FALSE(qjs::mount_component(w.get(), r));
    bool reported = false;
    for (const std::string& l : out->lines)
        reported |= l.find("TypeError: reactor: module 'file:///app/gone.js' not found") != std::string::npos;
    EXPECT_TRUE(reported);
    // A failed mount leaves the reactor element where it was instead of emptying the box.
    EXPECT_EQ(box->first_element(), r);
}

TEST_F(reactor_view_test, a_reactor_element_mounts_a_module_component) {
    // The module puts the class on globalThis itself. The file has to be in the table before the
    // mount asks for it.
    w->files["file:///app/clock.js"] =
        "class Clock extends Element { render(props) { return <time class='c'>{props.at}</time>; } }"
        "globalThis.Clock = Clock;";
    // Other attributes of the reactor element become props, with braces evaluated as script:
    // '{1+2}' arrives as 3. Its class is added after the rendered one, giving "c x".
    load("<html><body><div id=box><reactor src='clock.js' type='Clock' at='{1+2}' class='x'></reactor></div>"
         "</body></html>");
    html::element* box = w->doc()->find_by_id(tool::wchars(u"box", 3), true, false);
    ASSERT_TRUE(box && box->first_element());
    EXPECT_TRUE(qjs::mount_component(w.get(), box->first_element()));
    EXPECT_EQ(eval_text("document.getElementById('box').innerHTML"), "<time class=\"c x\">3</time>");
}

// The sample: cards from a function and a class component, a summary
// appended, a clock mounted by a <reactor> element from its module, and
// components that render again when their signals change.
TEST_F(reactor_view_test, the_reactor_sample_builds_its_cards_and_mounts_its_clock) {
    const std::string dir = OSTREL_SAMPLES_DIR "/reactor/";
    // Reads a whole file as bytes. A file that cannot be opened gives an empty string, so it shows
    // up in the checks below and not here.
    auto read = [&](const char* name) {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string base = "file://" + dir;
    // The files are entered under the address the page is loaded with, so that its relative
    // references find them; this has to happen before load().
    for (const char* name : {"cards.js", "clock.js", "live.js", "bound.js", "style.css"})
        w->files[base + name] = read(name);
    load(read("index.htm"), (base + "index.htm").c_str());
    idle();
    EXPECT_EQ(eval_text("Array.from(document.querySelectorAll('#cards > .card'), c => c.id + ':' + c.className).join()"),
              "card-apples:card pome,card-bananas:card berry,card-cherries:card drupe");
    EXPECT_EQ(eval_text("document.querySelector('#card-cherries .amount').className"), "amount many");
    EXPECT_EQ(eval_text("document.querySelector('#summary').innerText"), "3 kinds, 49 pieces in all.");
    // The mounted clock shows a real time, so its form is checked and not its digits. No reactor
    // element may be left, as its component takes its place.
    EXPECT_EQ(eval_text("[document.querySelectorAll('reactor').length, "
                        "/^Started at \\d\\d:\\d\\d:\\d\\d$/.test(document.querySelector('.clock-face.clock').innerText)].join()"),
              "0,true");
    // The live clock is patched from its signal; the list turns on its timer,
    // keeping its keyed rows.
    EXPECT_EQ(eval_text("/^Now \\d\\d:\\d\\d:\\d\\d$/.test(document.querySelector('#live-clock').innerText)"),
              "true");
    EXPECT_EQ(eval_text("globalThis.listed = Array.from(document.querySelectorAll('#order > li')); "
                        "listed.map(l => l.innerText).join()"),
              "Apples,Bananas,Cherries,Dates,Figs");
    EXPECT_EQ(eval_text("globalThis.uptime = document.querySelector('.uptime'); "
                        "[uptime.innerText, document.querySelector('.greeting').innerText].join('|')"),
              "Running for 0 seconds|The greeting: HELLO, WORLD!");
    // Element timers are let through from here on, after the initial state has been checked. The
    // two steps of 2000 and 1000 ms add up to the 3 seconds expected below.
    w->deliver_element_timers = true;
    w->advance(2000);
    idle();
    // The hosts that read the signals were rendered again in place.
    w->advance(1000);
    idle();
    EXPECT_EQ(eval_text("[document.querySelector('.uptime').innerText, document.querySelector('.uptime') === uptime, "
                        "document.querySelector('.greeting').innerText].join()"),
              "Running for 3 seconds,true,The greeting: hello, world.");
    for (uint32_t t = w->now + 1; t <= 2600; ++t) {
        w->now = t;
        w->do_animation(t);
    }
    // The list has turned by one, with Apples now last. The new first row must be the object saved
    // as listed[1], which proves that the rows were moved and not rebuilt.
    EXPECT_EQ(eval_text("const turned = Array.from(document.querySelectorAll('#order > li')); "
                        "[turned.map(l => l.innerText).join(), turned[0] === listed[1], turned[0].className].join()"),
              "Bananas,Cherries,Dates,Figs,Apples,true,first");
}

} // namespace
} // namespace xdomjs_test
