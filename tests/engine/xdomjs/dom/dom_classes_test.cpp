// The document's script classes: tables and chains, errors, one object per
// node, Element, SVGElement, Node, Text and Comment.
#include <chrono>
#include <cstdio>
#include "engine/xdomjs/dom_fixture.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "html/dom/fragment.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"

namespace xdomjs_test {
namespace {

// The chain under test is SVGElement, Element, Node, Object, with Text and Comment branching off
// at Node. Reading nodeType or wholeText on a prototype, which has no node behind it, answers a
// value (8 and an empty text) instead of throwing. The write to Node.TEXT_NODE is dropped without
// an error and the constant still reads 3. The two descriptor cases differ on purpose: Element
// cannot be overwritten as a global, Text can.
TEST_F(dom_test, prototype_chains_and_globals) {
    static const script_case cases[] = {
        {"Object.getPrototypeOf(SVGElement.prototype) === Element.prototype", "true"},
        {"Object.getPrototypeOf(Element.prototype) === Node.prototype", "true"},
        {"Object.getPrototypeOf(Node.prototype) === Object.prototype", "true"},
        {"Object.getPrototypeOf(Text.prototype) === Node.prototype", "true"},
        {"Object.getPrototypeOf(Comment.prototype) === Node.prototype", "true"},
        {"JSON.stringify(Object.getOwnPropertyDescriptor(globalThis, 'Element'), "
         "['writable','enumerable','configurable'])",
         "{\"writable\":false,\"enumerable\":false,\"configurable\":true}"},
        {"JSON.stringify(Object.getOwnPropertyDescriptor(globalThis, 'Text'), "
         "['writable','enumerable','configurable'])",
         "{\"writable\":true,\"enumerable\":false,\"configurable\":true}"},
        {"Element.length + '/' + Element.create.length + '/' + Node.prototype.remove.length",
         "2/2/1"},
        {"Object.getOwnPropertyDescriptor(Element.prototype, 'id').enumerable", "true"},
        {"Object.getOwnPropertyDescriptor(Node.prototype, 'remove').enumerable", "false"},
        {"[Node.ELEMENT_NODE, Node.TEXT_NODE, Node.COMMENT_NODE, "
         "Node.DOCUMENT_FRAGMENT_NODE].join()",
         "1,3,8,11"},
        {"Node.TEXT_NODE = 5, Node.TEXT_NODE", "3"},
        {"Node.prototype.nodeType", "8"},
        {"Text.prototype.wholeText", ""},
        {"Object.prototype.toString.call(Node.prototype)", "[object Node(prototype of)]"},
    };
    check(cases);
    // These numbers are the lengths of the class definition tables, so a member added to or taken
    // from a table needs its count changed here too.
    EXPECT_EQ(qjs::Node_def().length, 29u);
    EXPECT_EQ(qjs::Node_static_def().length, 10u);
    EXPECT_EQ(qjs::Text_def().length, 4u);
    EXPECT_EQ(qjs::Comment_def().length, 3u);
    EXPECT_EQ(qjs::SVGElement_def().length, 2u);
    EXPECT_EQ(qjs::Element_static_def().length, 1u);
}

// The bracketed text is built from the element as it is now: tag, then id, then each class after a
// dot. After className is set to the number 42, the same element prints as div#main.42.
// createSVGRect lives on SVGElement alone, yet borrowed with call it also works on a plain
// element.
TEST_F(dom_test, tag_texts_and_attributes) {
    static const script_case cases[] = {
        {"Object.prototype.toString.call(main)", "[object Element(div#main.a.b)]"},
        {"Object.prototype.toString.call(Element.prototype)", "[object Element(prototype of)]"},
        {"Element.prototype.id + '|' + Element.prototype.className", "|"},
        {"String(main)", "Element(div#main.a.b)"},
        {"main.className + '|' + main.id + '|' + main.name", "a b|main|"},
        {"main.name = 'n', main.className = 42, main.className + '|' + main.name + '|' + main",
         "42|n|Element(div#main.42)"},
        {"s instanceof SVGElement && s instanceof Element", "true"},
        {"Object.prototype.toString.call(s)", "[object SVGElement]"},
        {"main instanceof SVGElement", "false"},
        {"s.createSVGRect().isConnected", "false"},
        {"String(main.createSVGRect)", "undefined"},
        {"let r = SVGElement.prototype.createSVGRect.call(main); r.nodeName + r.isConnected",
         "rectfalse"},
        {"main.window", "null"},
    };
    check(cases);
}

// Setting an attribute to the value it has asks the view for nothing.
TEST_F(dom_test, an_unchanged_attribute_runs_no_change_handling) {
    // A size, a committed update and a drained idle queue settle the view first. Without that,
    // work left over from loading could raise idle_requests and be taken for the script's doing.
    win->on_size({400, 300});
    win->commit_update(false);
    while (win->run_idle()) {
    }
    // The style is compared by address below, so even an equal style built afresh would count as a
    // change.
    html::style* style = by_id("main")->get_style();
    int idle = win->idle_requests;
    // Both writes repeat what the page already has, so neither the request count nor the style may
    // move.
    EXPECT_EQ(run("main.className = 'a b'; main.id = 'main'; main.className"), "a b");
    EXPECT_EQ(win->idle_requests, idle);
    EXPECT_EQ(by_id("main")->get_style(), style);
    // The counterpart: a class that does differ must raise the count, which shows that the counter
    // would have noticed the writes above.
    EXPECT_EQ(run("main.className = 'c'; main.className"), "c");
    EXPECT_GT(win->idle_requests, idle);
}

// Identity is tested with ===, so reaching a node by different routes (down, up, sideways) has to
// give the very same script object, not just one for the same node.
TEST_F(dom_test, one_object_per_element) {
    EXPECT_EQ(run("p.firstChild.parentNode === p && main.firstChild === p && "
                  "p.parentNode.firstChild === p"),
              "true");
    EXPECT_EQ(run("p.firstChild.nextSibling === p.lastChild && p.lastChild.previousSibling === "
                  "p.firstChild"),
              "true");
    // A fragment gets a new object each time; neither is kept.
    tool::handle<html::document_fragment> f = new html::document_fragment();
    // Two wraps of one fragment must both live at once here; if the first were freed earlier, the
    // second could get its address and the pointer comparison would mean nothing.
    qjs::hvalue a(qjs::wrap_element(ctx, f));
    qjs::hvalue b(qjs::wrap_element(ctx, f));
    EXPECT_TRUE(JS_IsObject(a.get()));
    EXPECT_NE(JS_VALUE_GET_PTR(a.get()), JS_VALUE_GET_PTR(b.get()));
    // expando is where a node keeps its script object. A fragment's stays null, so nothing but the
    // script's own references keeps such an object alive.
    EXPECT_EQ(f->expando, nullptr);
    // Dropping the last reference finalizes the object at once, as QuickJS counts references. The
    // finalizer must cope with a node that never kept the object.
    a.clear();
    EXPECT_EQ(f->expando, nullptr);
    // Each live wrapper holds one reference on the fragment. With a gone, the handle f and the
    // wrapper b make two.
    EXPECT_EQ(f->get_ref_count(), 2); // ours and b's
}

// A finalizer takes the object out of the node only when the node keeps that
// very object: an object the element dropped for another leaves the new one.
TEST_F(dom_test, a_dropped_object_leaves_the_kept_one) {
    // The test swaps the object an element keeps by hand. From here to the end the order matters:
    // the second object has to be in place before the last reference to the first goes.
    html::element* el = by_id("run");
    qjs::hvalue old(qjs::wrap_element(ctx, el));
    // This object is made past wrap_element, which would only answer the one already kept. It has
    // the Element class, so its finalizer treats it like any other wrapper.
    JSValue kept = JS_NewObjectClass(ctx, int(qjs::Element_class_id));
    // A wrapper owns a reference on its element and gives it back when finalized. This one is
    // built by hand, so its reference must be added by hand, or the element would be released once
    // too often.
    el->add_ref();
    JS_SetOpaque(kept, el);
    // The element's slot owns one reference to the old object. Rebuilding a value from the raw
    // pointer hands that reference to slot_ref, so overwriting the slot on the next line does not
    // leak it.
    qjs::hvalue slot_ref(JS_MKPTR(JS_TAG_OBJECT, el->expando)); // the old object's kept reference
    // The reference that came with creating the new object now belongs to the slot, which is why
    // kept is not freed in this test.
    el->expando = JS_VALUE_GET_PTR(kept);
    // The global run has to move to the new object, since any reference it held to the old one
    // would keep that from being finalized below. JS_SetPropertyStr takes over the value it is
    // given, hence the duplicate.
    JS_SetPropertyStr(ctx, qjs::hvalue(JS_GetGlobalObject(ctx)).get(), "run",
                      JS_DupValue(ctx, kept));
    // Read while both wrappers are alive, so the count includes one reference for each of them.
    long long refs = el->get_ref_count();
    old.clear();
    slot_ref.clear(); // the old object is finalized now
    // The old object's finalizer saw a different pointer in the slot and left it alone. Had it
    // cleared the slot regardless, the new object would be lost to the element.
    EXPECT_EQ(el->expando, JS_VALUE_GET_PTR(kept));
    // Although it left the slot alone, the finalizer still gave back the old object's own
    // reference on the element: exactly one fewer.
    EXPECT_EQ(el->get_ref_count(), refs - 1);
    // Wrapping again must find the object in the slot rather than make a third, and script must
    // still reach the element through it.
    qjs::hvalue again(qjs::wrap_element(ctx, el));
    EXPECT_EQ(JS_VALUE_GET_PTR(again.get()), JS_VALUE_GET_PTR(kept));
    EXPECT_EQ(run("run.id"), "run");
}

// Two kinds of bad receiver are told apart for Element's id: a value of another class gives
// "Element expected", an Element made with new and so without a node gives "Element was deleted".
// Node members answer "Node was deleted" in both situations. A class derived from Element can
// still be constructed and passes both instanceof tests.
TEST_F(dom_test, errors) {
    static const script_case cases[] = {
        {"Object.getOwnPropertyDescriptor(Element.prototype, 'id').get.call(undefined)",
         "TypeError: Element expected"},
        {"Object.getOwnPropertyDescriptor(Element.prototype, 'id').get.call({})",
         "TypeError: Element expected"},
        {"Object.getOwnPropertyDescriptor(Element.prototype, 'id').get.call(null)",
         "TypeError: Element expected"},
        {"Object.getOwnPropertyDescriptor(Element.prototype, "
         "'id').get.call(p.firstChild.firstChild)",
         "TypeError: Element expected"},
        {"new Element().id", "TypeError: Element was deleted"},
        {"new SVGElement().createSVGRect()", "TypeError: Element was deleted"},
        {"new Text().data", "TypeError: Node was deleted"},
        {"new Text().wholeText", "TypeError: Element was deleted"},
        {"new Comment().nodeType", "TypeError: Node was deleted"},
        {"Object.getOwnPropertyDescriptor(Node.prototype, 'nodeType').get.call({})",
         "TypeError: Node was deleted"},
        {"Object.getOwnPropertyDescriptor(Node.prototype, 'nodeType').get.call(null)",
         "TypeError: Node was deleted"},
        {"Object.getOwnPropertyDescriptor(Text.prototype, 'wholeText').get.call(main)",
         "TypeError: Element was deleted"},
        {"main.contains(42)", "TypeError: Node was deleted"},
        {"Element()", "TypeError: must be called with new"},
        {"class Mine extends Element {}; const m = new Mine(); (m instanceof Mine) + ' ' + (m "
         "instanceof Element)",
         "true true"},
    };
    check(cases);

    // Errors of operations reach script as thrown.
    qjs::hvalue r(
        qjs::guarded(ctx, []() -> JSValue { throw qjs::om::range_error("out of range: 7"); }));
    // guarded catches the C++ exception and turns it into QuickJS's pair of signals: an exception
    // value as the result and the error itself left pending on the context.
    EXPECT_TRUE(JS_IsException(r.get()));
    // JS_GetException hands over the pending error and clears it, so the caller owns the value and
    // the context is ready for further scripts.
    qjs::hvalue e(JS_GetException(ctx));
    EXPECT_EQ(text(e.get()), "RangeError: out of range: 7");
}

// An argument that is no string, a missing one and an empty name all answer null instead of
// throwing. A made element is not connected to the document until it is inserted.
TEST_F(dom_test, element_create) {
    EXPECT_EQ(run("Element.create(42)"), "null");
    EXPECT_EQ(run("Element.create()"), "null");
    EXPECT_EQ(run("Element.create('')"), "null");
    EXPECT_EQ(run("let e = Element.create('zz-new'); e.nodeName + ' ' + e + ' ' + e.isConnected"),
              "zz-new Element(zz-new) false");
    // A name outside the built-in set is given a symbol at or above STATIC_COUNT, so it can't
    // collide with a built-in tag.
    EXPECT_GE(html::tag::symbol(tool::chars("zz-new"), false), unsigned(html::tag::STATIC_COUNT));
    // Tag names are lowered on the way in: DIV and div give the same element name.
    EXPECT_EQ(run("Element.create('DIV').nodeName"), "div");
}

TEST_F(dom_test, text_and_comment_nodes) {
    html::element* box = by_id("run");
    // The children are appended as nodes rather than parsed from markup, since a parser would
    // merge the neighbouring texts B and C into one. run ends up holding text A, comment c, text
    // B, text C.
    for (tool::handle<html::node> n :
         {tool::handle<html::node>(new html::text(tool::wchars(u"A", 1))),
          tool::handle<html::node>(new html::comment(tool::wchars(u"c", 1))),
          tool::handle<html::node>(new html::text(tool::wchars(u"B", 1))),
          tool::handle<html::node>(new html::text(tool::wchars(u"C", 1)))})
        box->append(n, win.get());
    // wholeText joins neighbouring texts and stops at any other node: from B it reads BC, while A
    // is cut off by the comment. The cases build on each other: once A's data is set to AA, run's
    // text is AABC, so the length getter borrowed for run answers 4. A node does not contain
    // itself, and a clone is equal to its source but not the same node.
    static const script_case cases[] = {
        {"const [a, c, b] = run.childNodes; b.wholeText + '|' + a.wholeText", "BC|A"},
        {"Object.prototype.toString.call(run.firstChild)", "[object Text]"},
        {"Object.prototype.toString.call(run.childNodes[1])", "[object Comment]"},
        {"const t = run.firstChild; Array.isArray(t.childNodes) && t.childNodes.length === 0",
         "true"},
        {"const t = run.firstChild; [t.nodeType, t.nodeName, t.data, t.length, t.nodeValue, "
         "t.nodeIndex].join()",
         "3,#text,A,1,A,0"},
        {"const c = run.childNodes[1]; [c.nodeType, c.nodeName, c.data, 'wholeText' in c, "
         "c.nodeIsComment].join()",
         "8,#comment,c,false,true"},
        {"const t = run.firstChild; t.data = 'AA'; t.nodeValue + run.textContent", "AAAABC"},
        {"Object.getOwnPropertyDescriptor(Text.prototype, 'data').get.call(main)", "undefined"},
        {"Object.getOwnPropertyDescriptor(Text.prototype, 'length').get.call(run)", "4"},
        {"const c = run.childNodes[1], k = c.cloneNode(); (k !== c) + ' ' + (k.data === c.data) + "
         "' ' + "
         "c.isSameNode(k) + ' ' + c.isEqualNode(k) + ' ' + k",
         "true true false true Comment"},
        {"Node.commonParent(run.firstChild, run.lastChild) === run", "true"},
        {"Node.commonParent(p.firstChild, main.nextSibling) === main.parentNode", "true"},
        {"main.contains(p.firstChild) && !p.contains(main) && "
         "!run.firstChild.contains(run.firstChild)",
         "true"},
        {"[main.nodeIsElement, main.nodeIsText, main.hasChildNodes(), "
         "run.firstChild.hasChildNodes()].join()",
         "true,false,true,false"},
    };
    check(cases);
}

TEST_F(dom_test, removed_nodes) {
    // The handle keeps main alive in C++ after the scripts below take it out of the tree.
    tool::handle<html::element> kept = by_id("main");
    // A plain remove() leaves a node with place -1, no parent and no owner document. With true the
    // node is also out of the tree, but it still knows its document, ready to be put back.
    static const script_case cases[] = {
        {"const b = p.firstChild; b.remove(); [b.nodeIndex, b.parentNode, b.isConnected, "
         "b.ownerDocument].join()",
         "-1,,false,"},
        {"const x = p.firstChild; p.remove(); [p.nodeIndex, x.parentNode, x.nodeIndex].join()",
         "-1,,0"},
        {"const m = main; m.remove(true); [m.ownerDocument !== null, m.parentNode, "
         "m.nodeIndex].join()",
         "true,,-1"},
    };
    check(cases);
    // Detaching takes the element out of the document without emptying it: its id still reads.
    EXPECT_EQ(run("const d = run; d.detach(); d.isConnected + ' ' + d.id"), "false run");
    // A node removed to be put back keeps its object until it strays.
    EXPECT_NE(kept->expando, nullptr);
    // main is no longer in the document's tree, so the test strays it itself to make the element
    // let go of its script object.
    kept->stray(win.get());
}

TEST_F(dom_test, places_stay_right_after_removals_from_the_front) {
    // Removals leave the later children's places to be renumbered when next
    // read: every read after any mix of edits answers the current place.
#define TEN "run.innerHTML = [...'0123456789'].map(i => '<i>' + i + '</i>').join(''); "
    // Each case starts from ten children, 0 to 9. In the first, three removals leave 3 to 9: the
    // last is at place 6, the second reads 4 and the one before children[6] reads 8. In the
    // second, x goes in before 5, so it takes place 2 and the last child moves to 7. The last case
    // mixes in texts, so that nodeIndex (3) and elementIndex (1) of the same child differ.
    static const script_case cases[] = {
        {"(() => { " TEN "for (let k = 0; k < 3; k++) run.firstChild.remove(); "
         "return [run.lastChild.nodeIndex, run.lastChild.elementIndex, run.firstChild.nextElementSibling.innerText, "
         "run.children[6].previousElementSibling.innerText].join() })()",
         "6,6,4,8"},
        {"(() => { " TEN "for (let k = 0; k < 3; k++) run.firstChild.remove(); "
         "const x = document.createElement('b'); run.insertBefore(x, run.children[2]); "
         "return [x.nodeIndex, run.children[3].innerText, run.lastChild.nodeIndex, run.lastChild.elementIndex].join() "
         "})()",
         "2,5,7,7"},
        {"(() => { " TEN "run.firstChild.remove(); run.firstChild.remove(); run.lastChild.remove(); "
         "run.children[3].remove(); const all = Array.from(run.childNodes); "
         "return [all.map(c => c.innerText).join(''), all.every((c, i) => c.nodeIndex == i && c.elementIndex == i)]"
         ".join() })()",
         "234678,true"},
        {"(() => { " TEN "run.firstChild.remove(); const y = document.createElement('b'); run.append(y); "
         "return [y.nodeIndex, y.elementIndex, y.previousElementSibling.innerText].join() })()",
         "9,9,9"},
        {"(() => { run.innerHTML = 'a<i>0</i>b<i>1</i>c<i>2</i>'; run.firstChild.remove(); run.firstChild.remove(); "
         "return [run.firstChild.nodeType, run.lastChild.nodeIndex, run.lastChild.elementIndex, "
         "run.children[0].innerText].join() })()",
         "3,3,1,1"},
    };
#undef TEN
    check(cases);
}

TEST_F(dom_test, removing_children_restyles_only_siblings_matched_by_place) {
    // 100 children laid out, then the first five removed by script: the rest
    // keep their styles unless a rule matched them by place.
    for (const char* rule : {"", "#run > i:nth-child(odd) { color: red }"}) {
        SCOPED_TRACE(rule);
        // The style element is added in both rounds, empty in the first, so the rule is the only
        // difference between them.
        run(("document.head.insertAdjacentHTML('beforeend', '<style>" + std::string(rule) + "</style>'); "
             "run.innerHTML = Array.from({length: 100}, (_, i) => '<i>' + i + '</i>').join(''); 0")
                .c_str());
        // Styles must be settled before the bits are set below, or the first styling of the new
        // children would clear them too.
        win->commit_update(false);
        html::element* box = by_id("run");
        // clear_style takes the bit away from each element it clears.
        for (const tool::handle<html::node>& c : box->children)
            static_cast<html::element*>(c.get())->flags |= html::element::STYLE_CLEARED_AUX;
        // Five is odd, so every remaining child changes between odd and even: the sixth becomes
        // the first. With the nth-child rule, all the rest are therefore matched anew.
        run("for (let k = 0; k < 5; k++) run.firstChild.remove(); 0");
        win->commit_update(false);
        int restyled = 0;
        // A child whose bit is gone had its style cleared since the marking. The casts hold
        // because the markup puts nothing but i elements into run.
        for (const tool::handle<html::node>& c : box->children)
            restyled += !(static_cast<html::element*>(c.get())->flags & html::element::STYLE_CLEARED_AUX);
        // 100 children less the 5 removed leave 95. An empty rule text begins with the terminating
        // zero, so *rule is false and no child may have been restyled.
        EXPECT_EQ(restyled, *rule ? 95 : 0);
    }
}

// Figures: printed, not held to limits.
TEST_F(dom_test, costs) {
    using clock = std::chrono::steady_clock;
    // The time covers parsing the script as well as running it, spread over n rounds; the large
    // counts make the parsing negligible.
    auto ns_per = [&](const char* src, int n) {
        auto t0 = clock::now();
        qjs::hvalue r = eval(src);
        EXPECT_FALSE(JS_IsException(r.get()));
        return std::chrono::duration<double, std::nano>(clock::now() - t0).count() / n;
    };
    double read =
        ns_per("let s = 0; for (let i = 0; i < 100000; ++i) s += main.id.length; s", 100000);
    // The same loop on a plain object gives the price of the loop and property read alone, to
    // compare with the element's.
    double plain =
        ns_per("let o = {id: 'main'}, t = 0; for (let i = 0; i < 100000; ++i) t += o.id.length; t",
               100000);
    // Nothing holds the elements made here, so the figure includes letting each of them go.
    double create = ns_per("for (let i = 0; i < 10000; ++i) Element.create('div'); 0", 10000);
    html::element* el = by_id("main");
    // main already has its object, so this loop measures finding and referencing the kept one, not
    // making it.
    auto t0 = clock::now();
    for (int i = 0; i < 100000; ++i)
        JS_FreeValue(ctx, qjs::wrap_element(ctx, el));
    double wrap = std::chrono::duration<double, std::nano>(clock::now() - t0).count() / 100000;

    // A tree of its own, outside the document, whose children have no script objects yet: each
    // wrap below has to make one.
    tool::handle<html::element> parent = new html::element(html::tag::DIV);
    for (int i = 0; i < 1000; ++i)
        parent->append(new html::element(html::tag::DIV), nullptr);
    JSMemoryUsage before, after;
    JS_ComputeMemoryUsage(JS_GetRuntime(ctx), &before);
    // Freeing the returned value doesn't free the object, because the element keeps it in expando.
    // All 1000 are alive when memory is measured again, so the difference divided by 1000 is the
    // size of one.
    for (int i = 0; i < 1000; ++i)
        JS_FreeValue(ctx, qjs::wrap_element(ctx, parent->child(i)));
    JS_ComputeMemoryUsage(JS_GetRuntime(ctx), &after);
    double bytes = double(after.memory_used_size - before.memory_used_size) / 1000;
    // Object and element hold references to each other, so the elements must drop their objects
    // here, or neither side would ever be released.
    for (int i = 0; i < 1000; ++i)
        parent->child(i)->clear_expando();
    std::printf("el.id read: %.0f ns (a plain object's: %.0f ns); cached wrap: %.0f ns; "
                "Element.create(\"div\"): "
                "%.0f ns; %.0f bytes an object\n",
                read, plain, wrap, create, bytes);
}

} // namespace
} // namespace xdomjs_test
