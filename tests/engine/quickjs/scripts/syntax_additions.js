// JSX, tuples, compile-time keywords and translation marks, run as a script
// file by the engine's own interpreter. Each check compiles its text with
// eval, so hooks installed before it apply.
"use strict";

let failures = 0;
function check(src, expected) {
    let got;
    try {
        got = (0, eval)(src);
    } catch (e) {
        got = "!" + e.name + ": " + e.message;
    }
    if (typeof got !== "string") got = JSON.stringify(got);
    if (got !== expected) {
        failures++;
        print("FAIL: " + src + "\n  expected " + expected + "\n  got      " + got);
    }
}

JSX = (tag, atts, kids) => [tag, atts, kids];

check("<input|text#i1(n1) disabled/>",
      '["input",{"type":"text","id":"i1","name":"n1","disabled":""},[]]');
check("<ul.list>{[1, 2].map(i => <li>{i}</li>)}</ul>",
      '["ul",{"class":"list"},[[["li",{},[1]],["li",{},[2]]]]]');
check("<p>  hi &lt;b&gt;  </p>", '["p",{},["  hi &lt;b&gt;  "]]');  // no entity translator here
check("<>a{1}<b/></>", '["",{},["a",1,["b",{},[]]]]');
check("<a>\n</b>", "!SyntaxError: head <a> and tail </b> tags do not match");

check("__FUNC__ + ':' + (function named() { return __FUNC__ })()", "<eval>:named");
check("[__LINE__,\n__LINE__]", "[1,2]");
check("var t = [point: 1, 2]; t.tag + ':' + Array.isTuple(t) + ':' + t.length", "point:true:2");

JSX_translateText = (text, key, kind) => "[" + text + "]" + kind;
check("@'Save'", "[Save]2");
check("<button @>Save</button>", '["button",{},["[Save]1"]]');
check("/*@dialog*/ JSX_translationContext", "dialog");

if (failures) throw new Error(failures + " checks failed");
print("syntax additions: all checks passed");
