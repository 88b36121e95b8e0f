// Element members that change content and the tree, query, read attributes
// and UI states, and the Document class, through script.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom_fixture.h"
#include "gool/bitmap.h"
#include "html/dom/tag.h"

namespace xdomjs_test {
namespace {

// Gives each test the same small page and a script helper for reading child order. Tests change
// the page freely, since every one gets its own.
class members_test : public dom_test {
protected:
    void SetUp() override {
        load("<html lang=pt-BR><body><div id=box><span id=inner>t</span></div>"
             "<div id=de lang=de></div>"
             "<ul id=list><li id=a class='x y'>A</li><li id=b class=x>B</li><li id=c class=y>C</li></ul>"
             "<div id=run></div><input id=field><img id=pic></body></html>",
             {"box", "inner", "de", "list", "run", "field", "pic"}, "file:///app/page.htm");
        // kids joins the ids of an element's child elements in document order, so a list holding
        // b, a, c reads "bac". Texts are skipped and a child without an id adds nothing. The
        // trailing 0 keeps the function from being the script's answer.
        run("globalThis.kids = e => { let r = ''; for (let k = e.firstElementChild; k; "
            "k = k.nextElementSibling) r += k.id; return r; }; 0");
    }
};

// Setting innerText makes a single text node, and its markup characters come back escaped from
// innerHTML. insertAdjacentHTML ignores the case of the position, treats an unknown one as the
// end, and answers false for empty markup. After outerHTML is set, the old element is out of the
// tree and the new one has its place. lang is inherited from the nearest ancestor that has it and
// is cut to its first part: pt-BR reads pt.
TEST_F(members_test, markup_and_text) {
    static const script_case cases[] = {
        {"run.innerHTML = '<b>x</b>'; run.innerHTML", "<b>x</b>"},
        {"run.outerHTML", "<div id=\"run\"><b>x</b></div>"},
        {"run.innerText = '<b>&'; [run.childNodes.length, run.firstChild.nodeType, run.innerText].join()",
         "1,3,<b>&"},
        {"run.innerHTML", "&lt;b&gt;&amp;"},
        {"run.innerHTML = ''; [run.insertAdjacentHTML('BeForeEnd', '<i>x</i>'), "
         "run.insertAdjacentHTML('sideways', '<u>y</u>'), run.insertAdjacentHTML('afterbegin', "
         "'<s>z</s>'), run.insertAdjacentHTML('beforeend', ''), run.innerHTML].join()",
         "true,true,true,false,<s>z</s><i>x</i><u>y</u>"},
        {"run.outerHTML = '<p id=q>n</p>'; [run.parentNode, document.getElementById('q').innerText].join()",
         ",n"},
        {"[box.tag, box.tagName, inner.lang, de.lang, box.lang].join()", "div,DIV,pt,de,pt"},
        {"field.value = 'hi'; field.value", "hi"},
    };
    check(cases);
}

// A text write removes the old children as a removal does: one a script
// kept has no parent and goes elsewhere cleanly.
TEST_F(members_test, a_text_write_lets_the_old_children_go) {
    // old is kept in a global, so the child outlives the text write that pushes it out and the
    // next script can still use it.
    EXPECT_EQ(run("box.innerHTML = '<b id=old>o</b>'; globalThis.old = box.firstChild; "
                  "box.innerText = 'new'; [old.parentNode, old.isConnected, box.innerText].join()"),
              ",false,new");
    // Moving the kept child must touch its new parent only: box still has just the one text node
    // that replaced it.
    EXPECT_EQ(run("de.appendChild(old); [old.parentNode === de, de.innerHTML, box.childNodes.length].join()"),
              "true,<b id=\"old\">o</b>,1");
}

// A reference node that is not a child, or is missing, means the end of the list. Moving a node
// within the list takes it out first, so no copy stays behind. Arguments that are no nodes throw,
// as do impossible requests such as swapping an element with its own descendant. A move that would
// put an element into itself or its descendant is refused quietly.
TEST_F(members_test, tree_changes) {
    // The cases run on one list, each starting from the order the last one left, so none can be
    // moved or dropped alone. From abc the order goes bac, acb, cba, cab, bac and then ac, where
    // replaceChild puts a in b's place. wrapNodes takes its two ends in either order: given c and
    // b in a, b, c, d, it leaves a, w, d with b and c inside w. unwrapElement does the reverse and
    // puts the children where their parent was.
    static const script_case cases[] = {
        {"const [a, b, c] = list.$$('li'); list.insertBefore(a, c); kids(list)", "bac"},
        {"const [b, a, c] = list.$$('li'); list.insertBefore(b, box); kids(list)", "acb"},
        {"const [a, c, b] = list.$$('li'); list.insertAfter(a); kids(list)", "cba"},
        {"const [c, b, a] = list.$$('li'); (list.insertAfter(a, c) === a) + kids(list)", "truecab"},
        {"list.replaceChildren(...list.$$('li').reverse()); kids(list)", "bac"},
        {"const [b, a] = list.$$('li'); const r = list.replaceChild(a, b); "
         "[r.id === 'b', kids(list), b.parentNode].join()",
         "true,ac,"},
        {"const [a] = list.$$('li'); [list.replaceChild(Element.create('li'), a), kids(list)].join()",
         ",ac"},
        {"const [a] = list.$$('li'); list.replaceChild(a, a) === a", "true"},
        {"const [a] = list.$$('li'); const n = Element.create('li'); n.id = 'n'; "
         "(a.replaceWith(n) === n) + kids(list) + a.parentNode",
         "truencnull"},
        {"const e = Element.create('i'); e.remove(); e.replaceWith(Element.create('b'))",
         "TypeError: operation disabled"},
        {"const [n, c] = list.$$('li'); [n.swapWith(c), kids(list), list.swapWith(null)].join()",
         "true,cn,false"},
        {"list.swapWith(list.$('li'))", "TypeError: swapWith: incompatible locations"},
        {"list.removeChild(list.$('li').firstChild)", "TypeError: node is not a child of the element"},
        {"list.removeChild()", "TypeError: node is not a child of the element"},
        {"list.appendChild(null)", "TypeError: Node was deleted"},
        {"list.insertBefore(undefined, box)", "TypeError: Node was deleted"},
        {"list.insertAfter()", "TypeError: Node was deleted"},
        {"list.replaceChildren(null)", "TypeError: Node was deleted"},
        {"list.appendChild(42)", "TypeError: Node was deleted"},
        {"[list.replaceChildren(), list.childElementCount, list.firstElementChild].join()", "false,0,"},
        {"list.innerHTML = '<li id=a></li><li id=b></li><li id=c></li><li id=d></li>'; "
         "const [a, b, c, d] = list.$$('li'); const w = Element.create('ol'); w.id = 'w'; "
         "[list.wrapNodes(c, b, w), kids(list), kids(w), w.elementIndex].join()",
         "true,awd,bc,1"},
        {"list.wrapNodes(list.firstChild, list.lastChild)", "TypeError: wrong parameters"},
        {"list.wrapNodes(box, list.lastElementChild, Element.create('ol'))",
         "TypeError: nodes shall belong to the element"},
        {"list.innerHTML = '<li id=a></li><li id=m><b id=x></b><i id=y></i><u id=z></u></li>"
         "<li id=c></li>'; const m = list.$('#m'); [m.unwrapElement(), kids(list), m.parentNode].join()",
         "true,axyzc,"},
        {"const e = Element.create('i'); e.remove(); e.unwrapElement()", "false"},
        {"list.innerHTML = 'x<li id=a></li> y <li id=b></li>'; [list.childElementCount, "
         "list.childElement(-1), list.childElement(list.childElementCount), list.childElement(1).id, "
         "list.lastElementChild.elementIndex, list.firstElementChild.nextElementSibling.id, "
         "list.lastElementChild.previousElementSibling.id, list.firstElementChild.previousElementSibling, "
         "(e => (e.remove(), e.elementIndex))(Element.create('i'))].join()",
         "2,,,b,1,b,a,,0"},
        // Refused moves leave the tree as it was.
        {"[list.insertBefore(document.body, list.firstElementChild) === document.body, "
         "document.body.parentNode === document, list.appendChild(list) === list, "
         "list.replaceChildren(list.firstElementChild, document.body), kids(list)].join()",
         "true,true,true,false,ab"},
        {"const w = list.firstElementChild; list.wrapNodes(w, list.lastElementChild, w)",
         "TypeError: wrong parameters"},
        {"list.wrapNodes(list.firstElementChild, list.lastElementChild, document.body)",
         "TypeError: wrong parameters"},
        {"kids(list) + document.body.contains(list)", "abtrue"},
    };
    check(cases);
}

// A selector that can't be parsed answers null or an empty list instead of throwing. closest
// starts with the element itself, and elements outside the document match nothing here. Two class
// names in getElementsByClassName must both be present, so "x y" finds a alone. The answer is a
// plain array taken at that moment: it still has three entries after one li is removed, while a
// new query finds two.
TEST_F(members_test, queries) {
    static const script_case cases[] = {
        // Elements answered the first time get their objects then; the same
        // objects answer again.
        {"const first = list.querySelectorAll('li'), again = list.$$('li'); "
         "[first.length, again.every((e, i) => e === first[i]), first.map(e => e.id).join('')].join()",
         "3,true,abc"},
        {"[list.querySelector(''), list.$(''), list.querySelector('li').id, list.$('.y').id].join()",
         ",,a,a"},
        {"[inner.closest('span') === inner, inner.closest('div').id, inner.closest('html'), "
         "inner.$p('#box').id, Element.create('i').closest('i')].join()",
         "true,box,,box,"},
        {"[inner.matches('span'), inner.$is('div span'), inner.matches('div'), "
         "Element.create('i').matches('i')].join()",
         "true,true,false,false"},
        {"[list.getElementsByClassName('x y').map(e => e.id).join(), "
         "list.getElementsByClassName('x').length, list.getElementsByTagName('li').length, "
         "document.getElementsByTagName('li').length].join('|')",
         "a|2|3|3"},
        {"list.querySelector('li[') + '|' + list.querySelectorAll('((').length", "null|0"},
        {"inner.$o('div').id", "box"},
        {"const all = list.querySelectorAll('li'); list.removeChild(all[0]); "
         "[Array.isArray(all), all.length, all.map(e => e.id).join(''), list.$$('li').length].join()",
         "true,3,abc,2"},
        // Elements with objects and without, in any order: each answers its
        // own object, in document order, by tag and by class.
        {"run.innerHTML = '<p id=p0 class=k></p><p id=p1></p><p id=p2 class=k></p><p id=p3></p><p id=p4 class=k></p>'; "
         "const p0 = document.getElementById('p0'), p3 = document.getElementById('p3'); "
         "const ps = run.querySelectorAll('p'), ks = document.querySelectorAll('p.k'); "
         "[ps.map(e => e.id).join(''), ps[0] === p0, ps[3] === p3, ks.map(e => e.id).join(''), "
         "ks.every(e => ps.includes(e)), run.$$('p').every((e, i) => e === ps[i])].join()",
         "p0p1p2p3p4,true,true,p0p2p4,true,true"},
    };
    check(cases);
    // A name is matched as it stands, whatever it holds.
    EXPECT_EQ(run("const names = ['it\\'s', 'a\\\\b', 'x]', 'n', 'n2']; for (const v of names) { "
                  "const e = Element.create('i'); e.setAttribute('name', v); run.appendChild(e); } "
                  "names.map(v => run.getElementsByName(v).length).join() + '|' + "
                  "run.getElementsByName('n n2').length + '|' + run.getElementsByName('n n').length"),
              "1,1,1,1,1|0|1");
}

// The asked element itself is never the answer, yet it may serve as an ancestor in the selector:
// box.$('div > #inner') matches with box as the div. With duplicate ids the answer depends on
// where one asks. Once f in box takes the id d, the document and box answer f, while run, which
// comes later in the page, still answers its own first one, 0.
TEST_F(members_test, id_queries_answer_the_first_bearer_below_the_element_asked) {
    static const script_case cases[] = {
        // The bearer must lie below the element asked and match the whole selector.
        {"[box.querySelector('#inner') === inner, list.querySelector('#inner'), box.$('div > #inner') === inner, "
         "document.$('ul #inner'), inner.querySelector('#inner'), document.querySelector('#none')].join()",
         "true,,true,,,"},
        // Duplicates: the first in document order, also after a lookup entered the later one.
        {"run.innerHTML = '<p id=d>1</p><p id=d class=k>2</p><p id=z>3</p>'; document.getElementById('z'); "
         "[document.$('#d').textContent, document.$('.k#d').textContent, run.$('p#d').textContent].join()",
         "1,2,1"},
        // A bearer that joins before the one found first, or takes the id there.
        {"document.$('#d'); const e = document.createElement('p'); e.setAttribute('id', 'd'); "
         "e.textContent = '0'; run.prepend(e); document.querySelector('#d').textContent",
         "0"},
        {"const f = document.createElement('p'); f.textContent = 'f'; box.append(f); f.setAttribute('id', 'd'); "
         "document.querySelector('#d').textContent + box.$('#d').textContent + run.$('#d').textContent",
         "ff0"},
        // Removed, the bearer is no longer answered.
        {"const g = document.$('#inner'); g.remove(); [document.$('#inner'), box.$('#inner')].join()", ","},
    };
    check(cases);
}

TEST_F(members_test, an_id_query_costs_the_same_in_a_larger_document) {
    using clock = std::chrono::steady_clock;
    // Answers the best time for 200 rounds of two queries in a run filled with n paragraphs.
    // Setting innerHTML replaces the earlier filling, so the sizes don't add up from call to call.
    auto per_query = [&](int n) {
        std::string fill = "let h = ''; for (let i = 0; i < " + std::to_string(n) +
                           "; i++) h += '<p id=p' + i + '></p>'; run.innerHTML = h; 0";
        run(fill.c_str());
        // The last paragraph is asked for, #p999 of 1,000, which is the dearest one for a search
        // that walks the tree. One query goes through the document by id alone, the other through
        // run with a tag to check as well.
        std::string query = "for (let i = 0; i < 200; i++) { document.querySelector('#p" + std::to_string(n - 1) +
                            "'); run.$('p#p" + std::to_string(n - 1) + "') } 'ok'";
        // The start value is larger than any real time, so the first round replaces it. Keeping
        // the smallest of three rounds leaves out pauses caused by other work on the machine.
        double best = 1e300;
        for (int round = 0; round < 3; ++round) {
            auto t0 = clock::now();
            // The answer is checked inside the timed span, so a script that fails early can't pass
            // for a fast one.
            EXPECT_EQ(run(query.c_str()), "ok");
            best = std::min(best, std::chrono::duration<double>(clock::now() - t0).count());
        }
        return best;
    };
    double small = per_query(1000), large = per_query(16000);
    // A walk would take about 16 times as long.
    EXPECT_LT(large, small * 4) << small << " s for 1,000 elements, " << large << " s for 16,000";
}

// Elements made first and inserted later: a class set before insertion
// restyled through every element made so far, and each insertion closed the
// gap it left among them, so the time per element grew with their number.
TEST_F(members_test, elements_made_before_insertion_cost_the_same_each) {
    // Before any timing, the result is checked: elements made as a, b, c and inserted as b, a, c
    // must stand in insertion order, with the properties and class that script gave them
    // beforehand.
    EXPECT_EQ(run("const [a, b, c] = ['a', 'b', 'c'].map(t => { const e = document.createElement('i'); e.id = t; "
                  "e.className = 'k'; return e }); a.mark = 1; c.mark = 3; "
                  "run.append(b); run.append(a); run.append(c); "
                  "[kids(run), a.mark, c.mark, run.lastElementChild === c, a.className].join()"),
              "bac,1,3,true,k");
    using clock = std::chrono::steady_clock;
    // Answers the best time per element for making n elements, each with a class and a text, and
    // only then inserting them all. Both loops are needed: the first leaves n elements waiting
    // outside the tree, the second takes them in.
    auto per_element = [&](int n) {
        std::string src = "const made = []; for (let i = 0; i < " + std::to_string(n) +
                          "; i++) { const d = document.createElement('div'); d.className = 'item c' + (i % 10); "
                          "d.textContent = 'item ' + i; made.push(d) } for (const d of made) run.append(d); "
                          "run.childElementCount === made.length ? 'ok' : 'no'";
        double best = 1e300;
        for (int round = 0; round < 2; ++round) {
            // The former round's elements are removed before the clock starts, so that their
            // removal isn't counted in this round.
            run("run.innerHTML = ''; 0");
            auto t0 = clock::now();
            EXPECT_EQ(run(src.c_str()), "ok");
            // Dividing by n makes the two sizes comparable: the value should stay level as n
            // grows.
            best = std::min(best, std::chrono::duration<double>(clock::now() - t0).count() / n);
        }
        return best;
    };
    // With 8 times the elements, a cost per element that grew with their number would come out
    // near 8 times as high; the limit of 3 lies well below that and above ordinary noise.
    double small = per_element(1000), large = per_element(8000);
    EXPECT_LT(large, small * 3) << small * 1e6 << " us an element of 1,000, " << large * 1e6 << " of 8,000";
}

// An element made and dropped uninserted is let go of; one the script
// still holds, or whose child it holds, stays whole.
TEST_F(members_test, elements_made_and_dropped_are_let_go_of) {
    // The weak handle watches the element without keeping it alive, and the script value is
    // released when the lambda returns. Whether the element lives on is then up to the script's
    // own references.
    auto made = [&](const char* src) {
        qjs::hvalue v(eval(src));
        return tool::weak_handle<html::element>(qjs::element_ptr_of(ctx, v.get()));
    };
    // The global is the reference that keeps this element until the next script sets it to null.
    auto gone = made("globalThis.gone = document.createElement('p'); gone.textContent = 'g'; gone");
    auto kept = made("globalThis.kept = document.createElement('p'); kept.mark = 7; kept");
    // Here script keeps the child in a global, and the parent has to stay because of it.
    auto parent = made("const d = document.createElement('div'); globalThis.child = document.createElement('b'); "
                       "d.append(child); d");
    // After the reference is dropped, a thousand more elements are made and left uninserted, so
    // letting go is tested amid many such elements and not for a single one.
    EXPECT_EQ(run("gone = null; for (let i = 0; i < 1000; i++) document.createElement('i').className = 'x'; 'ok'"),
              "ok");
    // The dropped element must really be gone, not just out of script's reach. The two checks
    // after it guard the opposite mistake, releasing an element that is still needed.
    EXPECT_TRUE(gone.is_null());
    ASSERT_FALSE(kept.is_null());
    ASSERT_FALSE(parent.is_null());
    // The kept element goes into the page with the same object: the mark set on it before the
    // thousand others were made is still there.
    EXPECT_EQ(run("run.append(kept); [run.lastElementChild === kept, kept.mark].join()"), "true,7");
}

// Short texts are decoded in place, longer ones into a string: both arrive
// whole, a leading byte-order mark dropped as before.
TEST_F(members_test, texts_set_by_script_arrive_whole) {
    // The first text is 58 letters, one accented letter and one emoji. In UTF-16 that is 58 + 1 +
    // 2 = 61 units, the length expected, while in UTF-8 it takes 58 + 2 + 4 = 64 bytes. A length
    // counted in bytes, or a character cut at the end, would show. The 300 letters are the plainly
    // longer text, and a number is turned into its text.
    static const script_case cases[] = {
        {"const e = document.createElement('p'); e.textContent = 'x'.repeat(58) + '\\u00e9\\u{1F600}'; "
         "[e.textContent.length, e.textContent.endsWith('\\u00e9\\u{1F600}')].join()",
         "61,true"},
        {"const e = document.createElement('p'); e.textContent = 'y'.repeat(300); e.textContent.length", "300"},
        {"const e = document.createElement('p'); e.className = '\\u{1F600}a b'; e.className", "\U0001F600a b"},
        {"const e = document.createElement('p'); e.textContent = '\\uFEFFab'; e.textContent", "ab"},
        {"const e = document.createElement('p'); e.textContent = 17; e.textContent", "17"},
    };
    check(cases);
}

// setAttribute and removeAttribute answer whether something changed, so setting k to v twice gives
// false the second time. A missing value is stored as an empty text. Names are listed in the order
// they were set. disabled and readonly are read through the ancestors: with box disabled, inner
// reads true even after its own is set to false, and only box can undo it. checked belongs to the
// element alone.
TEST_F(members_test, attributes) {
    static const script_case cases[] = {
        {"[run.getAttribute('nope'), run.setAttribute('e', ''), run.getAttribute('e') === '', "
         "run.setAttribute('x'), run.getAttribute('x') === ''].join()",
         ",true,true,true,true"},
        {"run.setAttribute('k', 'v'); [run.setAttribute('k', 'v'), run.removeAttribute('none'), "
         "run.removeAttribute('k'), run.hasAttribute('k'), run.hasAttribute('id'), "
         "run.hasAttributes(), Element.create('i').hasAttributes()].join()",
         "false,false,true,false,true,true,false"},
        {"const e = Element.create('i'); e.setAttribute('zeta', 1); e.setAttribute('alpha', '2'); "
         "e.setAttribute('id', 'q'); e.getAttributeNames().join()",
         "zeta,alpha,id"},
        {"run.setAttribute('src', 'img/a.png'); [run.src, inner.src].join()",
         "file:///app/img/a.png,"},
        {"box.disabled = true; const r = [inner.disabled, box.disabled]; inner.disabled = false; "
         "r.push(inner.disabled); box.disabled = false; r.push(inner.disabled); r.join()",
         "true,true,true,false"},
        {"box.checked = true; [box.checked, inner.checked, box.readonly].join()", "true,false,false"},
        {"box.readonly = true; [inner.readonly, box.readonly].join()", "true,true"},
        {"Element.prototype.elementFromPoint.call(null, 1, 1)", "TypeError: disconnected element"},
        {"run.elementFromPoint(Symbol(), 1)", "TypeError: number expected"},
    };
    check(cases);
}

// A rewritten src runs the attribute's change handling (the resource loads
// again) even when the URL is the same; setAttribute with the same value
// asks the view for nothing.
TEST_F(members_test, rewriting_src_reloads) {
    // The attribute is stored directly, not through script, so the value is in place before the
    // view is settled and counted. 5 is the length of the text.
    by_id("run")->atts.set(html::ATTR_SRC, tool::wchars(u"a.png", 5));
    // The view must have nothing left to do before the count is read, or leftover work from
    // loading would blur the comparison.
    win->on_size({400, 300});
    win->commit_update(false);
    while (win->run_idle()) {
    }
    int idle = win->idle_requests;
    // The same value through setAttribute changes nothing, so it answers false and the count must
    // stand still.
    EXPECT_EQ(run("run.setAttribute('src', 'a.png')"), "false");
    EXPECT_EQ(win->idle_requests, idle);
    // The src property takes the other path: the same text is written, yet the change handling
    // runs, which shows in the higher count below. getAttribute still gives the text as written,
    // not the resolved URL.
    EXPECT_EQ(run("run.src = 'a.png'; run.getAttribute('src')"), "a.png");
    EXPECT_GT(win->idle_requests, idle);
}

TEST_F(members_test, focus_and_hit_testing) {
    // 192 pixels per inch is twice the 96 of CSS, so one CSS pixel covers two device pixels in
    // each direction.
    win->pixels_per_inch({192, 192});
    // box is emptied so that a hit answers box itself and not a child. Left 6px and width 5px
    // become device pixels 12 to 21. The tabindex is what lets a plain div take the focus later.
    EXPECT_EQ(run("box.innerHTML = ''; box.setAttribute('tabindex', '0'); "
                  "box.setAttribute('style', 'position:absolute; left:6px; top:6px; width:5px; "
                  "height:5px'); 0"),
              "0");
    // Hit testing works on laid-out boxes, so the new style has to be committed before any point
    // is asked for.
    win->on_size({400, 300});
    win->commit_update(false);
    while (win->run_idle()) {
    }
    // 10.9 CSS pixels are device pixel 21, inside the box's 12..21; without
    // the scale the point (10) misses it, rounded (22) it misses too.
    EXPECT_EQ(run("document.elementFromPoint(10.9, 10.9)?.id"), "box");
    // 5.9 CSS pixels are 11.8 device pixels, so pixel 11, the last one before the box begins at
    // 12. Rounded up it would wrongly hit.
    EXPECT_EQ(run("document.elementFromPoint(5.9, 5.9) === box"), "false");
    EXPECT_EQ(run("box.focus()"), "true");
    // The state is read from the element itself, so focus() can't pass by merely answering true.
    EXPECT_TRUE(by_id("box")->state & html::element::STATE_FOCUS);
}

// The document is its own documentElement and also an Element, but the reverse doesn't hold:
// Document members called on another element, or on a Document made with new, throw "Document was
// deleted". url() answers the page's address, and with an argument resolves it against that
// address. createElement takes a second argument with attributes to set. Nodes made here stay
// unconnected until inserted.
TEST_F(members_test, document) {
    static const script_case cases[] = {
        {"document.documentElement === document && document.implementation === document && "
         "document.body.ownerDocument === document",
         "true"},
        {"[Object.prototype.toString.call(document), document instanceof Element, "
         "document.body.tag, document.head.tag].join()",
         "[object Document],true,body,head"},
        {"[document.url(), document.url('img/a.png')].join()",
         "file:///app/page.htm,file:///app/img/a.png"},
        {"[document.getElementById('run') === run, document.getElementById('none'), "
         "document.querySelector('#inner') === inner, document.querySelectorAll('li').length].join()",
         "true,,true,3"},
        {"const e = document.createElement('div', {id: 'x', class: 'a b'}); "
         "[e.id, e.className, e.isConnected, e.tag].join()",
         "x,a b,false,div"},
        {"[document.createElement('zz-doc').tag, document.createElementNS('any', 'div').tag].join()",
         "zz-doc,div"},
        {"const t = document.createTextNode('hi'), c = document.createComment('c'); "
         "[t.data, t.nodeType, c.data, c.nodeType].join()",
         "hi,3,c,8"},
        {"const f = document.createDocumentFragment(); [f.nodeType, document.createDocumentFragment() !== f].join()", "11,true"},
        {"const h = document.createHTMLDocument('t'); [h instanceof Document, h.head.tag, h.body.tag, "
         "h.querySelector('title'), h === document].join()",
         "true,head,body,,false"},
        {"document.createDocument()", "null"},
        {"document.readyState", "complete"},
        {"Object.getOwnPropertyDescriptor(Document.prototype, 'body').get.call(run)",
         "TypeError: Document was deleted"},
        {"Document.prototype.createElement.call(run, 'i')", "TypeError: Document was deleted"},
        {"new Document().body", "TypeError: Document was deleted"},
        {"const d = document.createElement('div'); run.appendChild(d); d.innerHTML = '<b>k</b>'; "
         "run.innerHTML",
         "<div><b>k</b></div>"},
    };
    check(cases);
    // The size of the Document member table: whoever adds or removes an entry has to adjust it
    // here.
    EXPECT_EQ(qjs::Document_def().length, 22u);
}

TEST_F(members_test, ready_state_follows_pending_requests) {
    html::document* d = win->doc();
    // The count is set by hand, so no real loading is needed. readyState follows it at each read:
    // 1 gives interactive, 0 gives complete.
    d->pending_requests = 1;
    EXPECT_EQ(run("document.readyState"), "interactive");
    // Besides testing the way back, this leaves the document with no request it would seem to wait
    // for.
    d->pending_requests = 0;
    EXPECT_EQ(run("document.readyState"), "complete");
}

TEST_F(members_test, bind_image) {
    // A tiny bitmap is enough, since only its binding to a name is tested. The handle keeps it
    // alive beyond the script, for the last check.
    tool::handle<gool::bitmap> bmp(new gool::bitmap(gool::sizei(2, 2), true));
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    // JS_SetPropertyStr takes over the new wrapper, so only the global object, held by hvalue,
    // needs releasing here.
    JS_SetPropertyStr(ctx, global.get(), "img", qjs::wrap_image(ctx, bmp));
    // What bindImage does depends on its second argument. With an image it binds the name, with
    // null it removes the binding, and without one it looks the name up and answers null when
    // nothing is bound. The second removal answers false because the first already took the
    // binding away, and 42 is no image, so it binds nothing.
    static const script_case cases[] = {
        {"document.bindImage('mem:a', img)", "true"},
        {"String(document.bindImage('mem:a') !== null) + document.bindImage('mem:none')", "truenull"},
        {"[document.bindImage('mem:a', null), document.bindImage('mem:a', null), "
         "document.bindImage('mem:a', 42), document.bindImage('mem:a')].join()",
         "true,false,false,"},
    };
    check(cases);
    // Binding gave the bitmap its name as URL, and it keeps that even after the name was unbound.
    EXPECT_EQ(std::string(bmp->get_url().c_str()), "mem:a");
}

// A file of the sample; the source's path may be relative to the build
// folder, one level above the folder the tests run in.
std::string sample_file(const char* name) {
    // The samples are found from this source file's own path, so the test needs no setting, but it
    // does need the source tree to be present when it runs.
    std::string src = __FILE__;
    // Everything from the last "/tests/" on is replaced: "src/tests/engine/x.cpp" leads to
    // "src/samples/dom-script/" and the name. The last one is taken in case a folder further up is
    // called tests too.
    std::string path = src.substr(0, src.rfind("/tests/")) + "/samples/dom-script/" + name;
    // The path is tried as it stands and then from one folder up. For an absolute path the first
    // try is the one that counts.
    for (const std::string& p : {path, "../" + path}) {
        std::ifstream in(p);
        if (!in) continue;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A file found in neither place gives an empty text, not an error; the caller has to check for
    // it.
    return {};
}

// The sample's script builds its table and the summary read back from it.
TEST_F(dom_test, the_dom_script_sample_builds_its_table) {
    // An empty page would only lead to confusing failures further down, so the test stops right
    // here when the sample can't be read.
    std::string page = sample_file("index.htm");
    ASSERT_FALSE(page.empty());
    // The fixture has already loaded its usual page, which must be closed before the sample takes
    // its place. The fixture's own TearDown then closes the sample's page at the end.
    dom_test::TearDown();
    load(page.c_str(), {"summary"});
    std::string script = sample_file("build.js");
    // The script's text is run from here, with 'ok' appended so that an error inside it shows as a
    // different answer. A script file that was not found would also give ok; the checks on the
    // table below would catch that.
    EXPECT_EQ(run((script + "; 'ok'").c_str()), "ok");
    // The numbers tie the table to the summary: the 54 in the total row has to be the 54 pieces of
    // the sentence, which the script reads back from the table it built.
    EXPECT_EQ(run("document.querySelectorAll('#fruit tr').length"), "6");
    EXPECT_EQ(run("document.querySelector('tr.total td.amount').innerText"), "54");
    EXPECT_EQ(run("summary.innerText"),
              "4 kinds of fruit, 54 pieces in all; 2 of the kinds are pomes; most: Cherries.");
    // The style and state changes it makes.
    EXPECT_EQ(run("document.querySelectorAll('tr:checked').length"), "2");
    // String() turns the style values into text, so a colour compares as its hex form and a width
    // with its unit.
    EXPECT_EQ(run("String(document.querySelector('tr.drupe').style.backgroundColor)"), "#ffd6a5");
    EXPECT_EQ(run("String(document.querySelector('#summary').style.borderTopWidth)"), "2px");
}

// Figures: printed, not held to limits.
TEST_F(members_test, costs) {
    using clock = std::chrono::steady_clock;
    // Each timed script must end in 'ok', so one that throws is reported with its source instead
    // of giving a misleadingly short time.
    auto us = [&](const char* src, int n) {
        auto t0 = clock::now();
        EXPECT_EQ(run(src), "ok") << src;
        return std::chrono::duration<double, std::micro>(clock::now() - t0).count() / n;
    };
    run("let h = ''; for (let i = 0; i < 10000; ++i) h += '<i class=x></i>'; run.innerHTML = h; 0");
    // The first of the ten queries has to make a script object for each of the 10000 elements, the
    // others find them ready. The figure is the average of both.
    double query = us("for (let i = 0; i < 10; ++i) run.querySelectorAll('.x'); 'ok'", 10);
    // The markup is built and kept in a global beforehand, so the next timing covers parsing and
    // replacing only.
    run("let t = '<table>'; for (let i = 0; i < 100; ++i) t += '<tr><td>' + i + '</td><td>x</td></tr>'; "
        "globalThis.table = t + '</table>'; 0");
    // From the second round on, each write also has to remove the table of the round before, and
    // that is part of the figure.
    double markup = us("for (let i = 0; i < 20; ++i) box.innerHTML = table; 'ok'", 20);
    // The parent is never put into the page, so this is the cost of making a node and appending
    // it, without any layout. The final count makes sure that no append was lost.
    double append = us("const d = document.createElement('div'); "
                       "for (let i = 0; i < 1000; ++i) d.appendChild(document.createElement('i')); "
                       "d.childElementCount === 1000 ? 'ok' : 'no'",
                       1000);
    std::printf("querySelectorAll('.x') over 10000: %.0f us; innerHTML of a 100-row table: %.0f us; "
                "appendChild: %.2f us a node\n",
                query, markup, append);
}

} // namespace
} // namespace xdomjs_test
