// NodeList, ElementList, ClassList, AttributeList, their iterators and
// NodeIterator, through script.
#include <chrono>
#include <cstdio>
#include <string>
#include "engine/xdomjs/dom_fixture.h"
#include "html/behaviors/plaintext.h"
#include "html/dom/element.h"

namespace xdomjs_test {
namespace {

// The tests share this small document. A row's changes to it stay for the rows after it in the
// same test, so rows cannot be reordered or taken out freely.
class collections_test : public dom_test {
protected:
    void SetUp() override {
        // mixed holds a text, an element and a comment, node types 3, 1 and 8. In named, the name
        // k and the id k compete, and q is given by key. The attribute called length on len
        // collides with the attribute list's own length.
        load("<html><body><div id=empty></div>"
             "<div id=mixed>t<b id=only>b</b><!--c--></div>"
             "<ul id=list><li id=a>A</li><li id=b>B</li><li id=c>C</li></ul>"
             "<div id=named><i name=k></i><b id=k></b><u key=q></u></div>"
             "<div id=tree><p id=t1><b id=t2>x</b></p><p id=t3>y</p></div>"
             "<div id=at title=T></div><div id=len length=7 style='color: red'></div>"
             "</body></html>",
             {"empty", "mixed", "list", "named", "tree", "at", "len"});
        // Joins the ids of what a list or iterator yields, or the node's text where there is no
        // id; the last 0 keeps the function from being the script's result.
        run("globalThis.ids = l => [...l].map(n => n.id || n.nodeValue).join(''); 0");
    }
};

TEST_F(collections_test, node_list_is_a_live_view_of_the_child_nodes) {
    // join() writes null and undefined as empty text, so an out-of-range index shows as nothing
    // between the commas. item() without an argument reads index 0, but the text '1' is not
    // converted to a number. The li appended in one row is the lastChild the next row removes
    // before it walks a, b and c. A finished iterator answers done with no value property.
    static const script_case cases[] = {
        {"empty.childNodes.length", "0"},
        {"const l = mixed.childNodes; [l.length, l.item().nodeType, l.item(-1), l.item(l.length), "
         "l['0'].nodeValue, l[3], l.length === l['length']].join()",
         "3,3,,,t,,true"},
        {"[...mixed.childNodes].map(n => n.nodeType).join('')", "318"},
        {"const l = list.childNodes; list.appendChild(document.createElement('li')); l.length", "4"},
        // The node that moves into the place of the removed one is passed over.
        {"list.lastChild.remove(); let seen = ''; for (const n of list.childNodes) { seen += n.id; "
         "if (n.id == 'a') n.remove(); } seen",
         "ac"},
        {"const it = empty.childNodes[Symbol.iterator](); const r = it.next(); "
         "[r.done, 'value' in r, it.next().done, Object.prototype.toString.call(it)].join()",
         "true,false,true,[object Iterator]"},
        {"list.childNodes.item('1')", "TypeError: int expected"},
        {"NodeList.prototype.item.call({}, 0)", "TypeError: NodeList was deleted"},
        {"Object.getPrototypeOf(list.childNodes[Symbol.iterator]()).next.call({})",
         "TypeError: Iterator was deleted"},
    };
    check(cases);
    // The engine's constructors make none of these.
    static const script_case constructors[] = {
        {"new NodeList()", "TypeError: illegal constructor"},
        {"NodeList()", "TypeError: illegal constructor"},
        {"new ElementList()", "TypeError: illegal constructor"},
        {"new Element.AttributeList()", "TypeError: illegal constructor"},
        {"new (Object.getPrototypeOf(list.childNodes[Symbol.iterator]()).constructor)()",
         "TypeError: illegal constructor"},
        {"new (Object.getPrototypeOf(document.createNodeIterator(list)).constructor)()",
         "TypeError: illegal constructor"},
        {"new Element.ClassList().add('x')", "TypeError: Element was deleted"},
    };
    // The ClassList row is the odd one: it ends in the error of a list that has no element, not in
    // the illegal constructor one.
    check(constructors);
}

TEST_F(collections_test, element_list_counts_elements_and_finds_them_by_name) {
    // Where a name and an id match, the earlier element wins: k finds the i, not the b. remove
    // takes an index and returns whether it took something out: index 1 takes b and leaves ac, and
    // add at 1 then puts x between them. item also accepts the element itself as its receiver.
    static const script_case cases[] = {
        {"const l = mixed.children; [l.length, l[0].id, l.item(0) === l[0], l[1], l.item(1)].join()", "1,only,true,,"},
        {"ids(list.children) + list.children.length", "abc3"},
        {"const n = named.children; [n.namedItem('k').tagName, n.namedItem('q').tagName, n.namedItem('z')].join()",
         "I,U,"},
        {"[empty.children.remove(0), list.children.remove(1), ids(list.children)].join()", "false,true,ac"},
        {"const x = document.createElement('li'); x.id = 'x'; [list.children.add(x, 1), ids(list.children)].join()",
         "true,axc"},
        {"ElementList.prototype.item.call(list, 0).id", "a"},
        {"ElementList.prototype.item.call({}, 0)", "TypeError: ElementList was deleted"},
        {"[empty.options, Object.prototype.toString.call(list.children)].join()", ",[object ElementList]"},
    };
    check(cases);
}

TEST_F(collections_test, class_list_edits_the_class_attribute) {
    // Adding rewrites the attribute with single spaces. A duplicate within one add call is kept (x
    // y p q p), while remove takes out both p at once. add and remove return whether anything
    // changed; toggle returns whether the class is there afterwards. Toggling off the last class
    // or setting an empty value drops the attribute, but remove leaves it empty.
    static const script_case cases[] = {
        {"empty.className = '  x  '; const c = empty.classList; "
         "[c.length, c.add('y'), empty.className, c.add('x'), c.contains('y'), c.contains('X')].join()",
         "1,true,x y,false,true,false"},
        {"empty.classList === empty.classList", "true"},
        {"const c = empty.classList; [c.add('p', 'q', 'p'), empty.className, c.entries().join('/')].join()",
         "true,x y p q p,x/y/p/q/p"},
        {"const c = empty.classList; [c.remove('p', 'z'), empty.className, c.remove('z')].join()", "true,x y q,false"},
        {"empty.className = 'x'; const c = empty.classList; [c.toggle('x'), empty.hasAttribute('class')].join()",
         "false,false"},
        {"empty.className = 'x'; const c = empty.classList; [c.remove('x'), empty.hasAttribute('class'), "
         "JSON.stringify(empty.className), c.length].join()",
         "true,true,\"\",0"},
        {"empty.className = 'x'; const c = empty.classList; [c.toggle('z', false), c.toggle('x', true), "
         "c.toggle('y'), empty.className].join()",
         "false,true,true,x y"},
        {"const c = empty.classList; c.value = ''; [empty.hasAttribute('class'), c.value, c.item(0), "
         "c.toggle('n'), empty.className].join()",
         "false,,,true,n"},
        {"const c = empty.classList; c.value = 'a b'; [c.item(1), JSON.stringify(c.item(c.length)), c.value].join()",
         "b,\"\",a b"},
        {"empty.classList.item('x')", "TypeError: int expected"},
        {"Element.ClassList.prototype.add.call(empty, 'x')", "TypeError: Element was deleted"},
    };
    check(cases);
}

TEST_F(collections_test, attribute_list_reads_and_writes_attributes_as_properties) {
    // An attribute named length hides the count: len gives 7, while at gives its real count, 1.
    // The in operator sees attributes but not methods, though a.item can still be called.
    // Assigning undefined removes the attribute, and deleting a missing one does nothing. Reading
    // attributes twice gives two lists, unlike classList.
    static const script_case cases[] = {
        {"const a = at.attributes; const t = a.item(1); [a.length, t.name, t.value, a.title, a.item(2)].join()",
         "2,title,T,T,"},
        {"at.attributes !== at.attributes", "true"},
        {"const a = at.attributes; a.title = 'U'; a.lang = 5; [at.getAttribute('title'), at.getAttribute('lang')].join()",
         "U,5"},
        {"const a = at.attributes; a.title = undefined; delete a.lang; delete a.none; "
         "[at.hasAttribute('title'), at.hasAttribute('lang'), a.length].join()",
         "false,false,1"},
        {"const a = at.attributes; ['id' in a, 'item' in a, 'length' in a, typeof a.item].join()",
         "true,false,false,function"},
        {"[len.attributes.length, at.attributes.length].join()", "7,1"},
        // The style attribute keeps the author's text once the element got
        // its style; by name it answers the declarations in force.
        {"[...len.attributes].map(a => a.name + '=' + a.value).join()", "id=len,length=7,style=color: red"},
        {"const a = len.attributes; [a.getNamedItem('style').value, a.getNamedItem('LENGTH').name, "
         "a.getNamedItem('nope'), at.attributes.getNamedItem('style'), "
         "document.createElement('i', {style: 'color: red'}).attributes.getNamedItem('style').value].join()",
         "color: rgb(255,0,0);,LENGTH,,,color: red"},
        {"at.attributes.item(null)", "TypeError: int expected"},
        {"Element.AttributeList.prototype.item.call(at, 0)", "TypeError: Element was deleted"},
    };
    check(cases);
}

// A long name is read whole: 300 bytes name that attribute, never the one
// its first 259 bytes (which may end inside a character) would name.
TEST_F(collections_test, attribute_list_property_names_are_read_whole) {
    // 150 é take 300 bytes in UTF-8, and 259 bytes would be 129 of them and half of the next; the
    // last check shows that no attribute of 129 was written. In the first row the 259-letter name
    // is set beforehand and must keep its own value.
    static const script_case cases[] = {
        {"const n = 'a'.repeat(300), cut = n.slice(0, 259); at.setAttribute(cut, 'short'); "
         "const a = at.attributes; a[n] = 'long'; [a[n], a[cut], at.getAttribute(n), n in a].join()",
         "long,short,long,true"},
        {"const n = 'é'.repeat(150); const a = at.attributes; a[n] = 'w'; "
         "[at.getAttribute(n), a[n], at.hasAttribute('é'.repeat(129))].join()",
         "w,w,false"},
    };
    check(cases);
}

TEST_F(collections_test, node_iterator_walks_and_filters_the_subtree) {
    // A filter answer of 1 gives the node, 2 passes over it but still visits its children, and 3
    // leaves out the subtree too. A bare function as filter is not called. An exception in the
    // filter drops that node and the walk goes on. Symbol.iterator gives another object with the
    // same position: a yields tree, b t1, then a t2. After the end, the first step back gives the
    // last node, t3, again.
    static const script_case cases[] = {
        {"[NodeFilter.SHOW_ALL, NodeFilter.FILTER_SKIP, Object.keys(NodeFilter).length].join()", "-1,3,15"},
        {"const it = document.createNodeIterator(tree, NodeFilter.SHOW_ELEMENT, "
         "{acceptNode: n => n.id == 't1' ? 3 : 1}); let s = ''; for (let n; (n = it.nextNode());) s += n.id; s",
         "treet3"},
        {"const it = document.createNodeIterator(tree, NodeFilter.SHOW_ELEMENT, "
         "{acceptNode: n => n.id == 't1' ? 2 : 1}); ids(it)",
         "treet2t3"},
        {"let called = 0; const it = document.createNodeIterator(tree, -1, () => (called++, 2)); "
         "[ids(it), called].join()",
         "treet1t2xt3y,0"},
        {"ids(document.createNodeIterator(tree, NodeFilter.SHOW_TEXT))", "xy"},
        {"const it = document.createNodeIterator(tree, 1); while (it.nextNode()); "
         "[it.nextNode(), it.previousNode().id, it.previousNode().id, it.referenceNode.id].join()",
         ",t3,t2,t2"},
        {"const a = document.createNodeIterator(tree, 1), b = a[Symbol.iterator](); "
         "[a.nextNode().id, b.nextNode().id, a.next().value.id, a !== b, b.root === tree].join()",
         "tree,t1,t2,true,true"},
        {"const f = {acceptNode: n => { if (n.id == 't1') throw new Error('no'); return 1; }}; "
         "const it = document.createNodeIterator(tree, 1, f); [ids(it), it.filter === f].join()",
         "treet2t3,true"},
        {"document.createNodeIterator(tree, 1, {acceptNode: () => 'x'}).nextNode()", "TypeError: int expected"},
        {"const it = document.createNodeIterator(null); [it.nextNode(), it.root, it.whatToShow].join()",
         ",,268435455"},
        {"document.createNodeIterator(tree).next.call({})", "TypeError: NodeIterator was deleted"},
    };
    check(cases);
}

// A large text opens in slices (its first lines at once, the rest while the
// window answers), yet a script sees every line: each view of the lines,
// from the editor, from a line or from what holds the editor, makes the
// waiting ones first.
class waiting_lines_test : public dom_test {
protected:
    void SetUp() override {
        load("<html><body><div id=holder><plaintext id=e style='height: 100px'></plaintext></div></body></html>",
             {"holder", "e"});
        el = by_id("e");
        ed = new html::behavior::plaintext_ctl();
        ASSERT_TRUE(el->attach_behavior(*win, ed));
    }
    // Gives the text anew: lines "0" to "1999", most of them waiting.
    void open() {
        std::u16string big;
        for (int i = 0; i < 2000; ++i) {
            if (i) big += u'\n';
            for (char c : std::to_string(i)) big += char16_t(c);
        }
        el->clear(win.get());
        ed->set_text(*win, *el, tool::wchars(big.data(), big.size()), {}, {});
        // If the lines were made at once, the views below would pass without proving anything. A
        // failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(ed->waiting());
        ASSERT_LT(el->children.size(), 2000);
    }
    html::element* el = nullptr;
    html::behavior::plaintext_ctl* ed = nullptr;
};

TEST_F(waiting_lines_test, every_script_view_of_the_lines_makes_them_first) {
    // The iterator yields 2001 nodes as it starts with the editor itself. The innerHTML row counts
    // closing tags, one fewer than the pieces they split the text into.
    static const script_case views[] = {
        {"e.children.length", "2000"},
        {"e.childNodes.length", "2000"},
        {"e.childElementCount", "2000"},
        {"e.lastElementChild.textContent", "1999"},
        {"e.lastChild.textContent", "1999"},
        {"e.childElement(1999).textContent", "1999"},
        {"e.$$('text').length", "2000"},
        {"e.querySelector('text:last-child').textContent", "1999"},
        {"document.querySelectorAll('plaintext > text').length", "2000"},
        {"holder.getElementsByTagName('text').length", "2000"},
        {"e.innerHTML.split('</text>').length - 1", "2000"},
        {"holder.textContent.includes('1999')", "true"},
        {"let k = 0; for (const n of document.createNodeIterator(e, 1)) ++k; k", "2001"},
        // From a line made while the others wait (as an event's target gives it).
        {"line.nextSibling.textContent", "$next"},
        {"line.nextElementSibling.textContent", "$next"},
    };
    for (const script_case& c : views) {
        SCOPED_TRACE(c.src);
        open();
        // If 40 lines were made, the last one reads 39 and its next sibling must read 40, which is
        // what $next becomes. The number is taken before the script runs, since afterwards it is
        // 2000.
        const int made = el->children.size();
        expose("line", static_cast<html::element*>(el->children.last().get()));
        const std::string want = std::string(c.out) == "$next" ? std::to_string(made) : c.out;
        EXPECT_EQ(run(c.src), want);
        EXPECT_FALSE(ed->waiting());
        EXPECT_EQ(el->children.size(), 2000);
    }
    // Live lists taken before a text is given see its lines too.
    run("globalThis.kept = e.children; globalThis.nodes = e.childNodes; 0");
    open();
    EXPECT_EQ(run("kept[1999].textContent"), "1999");
    // The read above has made the lines, so they must wait again before the lengths are read.
    open();
    EXPECT_EQ(run("[kept.length, nodes.length, nodes[1999].textContent].join()"), "2000,2000,1999");
    EXPECT_FALSE(ed->waiting());
    // What reads no line leaves them waiting.
    open();
    // The value has 10 numbers of one digit, 90 of two, 900 of three and 1000 of four, 6890
    // digits, and 1999 line breaks: 8889 in all.
    EXPECT_EQ(run("[e.tagName, e.id, e.value.length].join()"), "PLAINTEXT,e,8889");
    EXPECT_TRUE(ed->waiting());
}

// The figures: the time of one list index read and of one add and remove
// pair, printed (the build's sanitizers and optimisation level weigh in).
TEST_F(collections_test, figures) {
    // The setup and the global n are run before the clock starts. The time includes compiling the
    // loop and reading its result, which many steps spread thin.
    auto per_step = [&](const char* setup, const char* loop, int n) {
        run(setup);
        run((std::string("globalThis.n = ") + std::to_string(n) + "; 0").c_str());
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(run(loop), "done") << loop;
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
    };
    double index_ns = per_step("globalThis.l = list.children; 0",
                               "for (let i = 0; i < n; ++i) l[i % 3]; 'done'", 200000);
    // Removing what was just added brings the list back to where it was, so later steps do the
    // same work as earlier ones.
    double class_ns = per_step("globalThis.c = list.classList; 0",
                               "for (let i = 0; i < n; ++i) { c.add('on'); c.remove('on'); } 'done'", 20000);
    // The figures are only printed, so a slow machine fails nothing here.
    std::printf("figures: children[i] %.0f ns; classList.add + remove %.0f ns\n", index_ns, class_ns);
}

} // namespace
} // namespace xdomjs_test
