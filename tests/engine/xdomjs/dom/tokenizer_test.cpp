// Tokenizer: code and markup tokens over an element's text, nesting with
// push and pop, token ranges and Tokenizer.elementType, through script.
#include <fstream>
#include <sstream>
#include "engine/xdomjs/dom_fixture.h"
#include "html/dom/text.h"

namespace xdomjs_test {
namespace {

class tokenizer_test : public dom_test {
protected:
    // The helpers are put on globalThis because a const declared in one run is gone in the next.
    // The limit n matters as well: nextToken can answer island-end again and again, and then only
    // the count ends the loop. Line breaks in values are shown as a backslash and n, so an
    // expected line stays on one line.
    void SetUp() override {
        load("<html><body><pre id=code></pre><pre id=two>ab<b>cd</b>\nef</pre></body></html>",
             {"code", "two"});
        // Every token of the element as kind:value (at most n), for markup
        // with the tag and the attribute name.
        run("globalThis.toks = (el, type, n = 40) => { const t = new Tokenizer(el, type), out = [];"
            " for (let k; n-- && (k = t.nextToken()) !== null;) {"
            "  let s = String(k) + ':' + t.tokenValue.replace(/\\n/g, '\\\\n');"
            "  if (/^tag-(start|end)|^error/.test(k)) s += ':' + t.markupTag;"
            "  if (k === 'tag-attr') s += ':' + t.markupAttributeName;"
            "  out.push(s); }"
            " return out.join(' '); };"
            "globalThis.code_of = s => { code.textContent = s; return code; }; 0");
    }
};

TEST_F(tokenizer_test, code_tokens) {
    // A hyphen without spaces belongs to the name, with spaces it is an operator. In 1.5.3 the
    // number ends before the second dot. A string left open is an error when a line break cuts it,
    // and the next line goes on as code, but a plain string when the text itself ends. The text
    // there holds a backslash and t, which the token value gives as a real tab. The extra colon
    // after an error is the empty markupTag that toks appends.
    static const script_case cases[] = {
        {"toks(code_of('a-b 1.5.3 ,'), 'text/javascript')",
         "name:a-b number:1.5 operator:. number:3 unknown:"},
        {"toks(code_of('a - b'), 'text/javascript')", "name:a operator:- name:b"},
        {"toks(code_of('10px 0x1F #main-menu'), 'text/css')", "number-unit:10px number:0x1F name:#main-menu"},
        {"toks(code_of('f(x) += 1; // c\\n/* d */ <'), 'application/json')",
         "name:f opening-paren: name:x closing-paren: operator:+= number:1 operator:; comment: comment: unknown:"},
        {"toks(code_of('\"a\\\\tb\\nc'), 'text/javascript')", "error:a\tb: name:c"},
        {"toks(code_of(\"'open\"), 'module/ecmascript')", "string:open"},
        {"toks(code_of(''), 'text/plain')", ""},
    };
    check(cases);
}

TEST_F(tokenizer_test, markup_tokens) {
    // The first token here is a text that begins with a line break, even where the source starts
    // with a tag. A tag-start has no value of its own, hence the double colon before its name. A <
    // followed by a space stays text, as does a lone &, while a closing tag cut off by the end of
    // the text is an error that still knows its name.
    static const script_case cases[] = {
        {"toks(code_of('<(total)>'), 'text/html')",
         "text:\\n tag-start::output tag-attr:total:name tag-head-end:"},
        {"toks(code_of('&amp; & x'), 'text/html')", "text:\\n& & x"},
        {"toks(code_of('< x'), 'text/html')", "text:\\n< x"},
        {"toks(code_of('<p>a</p'), 'text/html')", "text:\\n tag-start::p tag-head-end: text:a error::p"},
        {"toks(code_of('x</a'), 'text/html')", "text:\\nx error::a"},
        {"toks(code_of('<br/><!--c-->'), 'text/xml')", "text:\\n tag-start::br tag-empty-end: comment:c"},
    };
    check(cases);
}

TEST_F(tokenizer_test, types_and_bad_arguments) {
    // A push must change the kind: markup on markup and code on code are refused. A pop with
    // nothing pushed is harmless and returns the tokenizer. Called on a plain object, the
    // prototype's methods answer false or undefined and do not throw.
    static const script_case cases[] = {
        {"new Tokenizer(code, 'image/png')", "TypeError: not supported mime type"},
        {"new Tokenizer(code)", "TypeError: not supported mime type"},
        {"new Tokenizer(null, 'text/html')", "TypeError: not a DOM element"},
        {"new Tokenizer({}, 'text/html')", "TypeError: Element expected"},
        {"new Tokenizer(code, 'text/html').push('text/svg', '')", "TypeError: already is a markup tokenizer"},
        {"new Tokenizer(code, 'text/css').push('', 'x')", "TypeError: already is a code tokenizer"},
        {"const t = new Tokenizer(code, 'text/html'); t.pop() === t && t.push('text/css', '') === t",
         "true"},
        {"const p = Tokenizer.prototype; [p.pop.call({}), p.push.call({}), String(p.nextToken.call({}))].join()",
         "false,false,undefined"},
        {"Tokenizer.elementType('nosuch').join()", "0,0,0"},
        {"const a = Tokenizer.elementType('div'); a.length === 3 && a.some(x => x !== 0)", "true"},
        {"String(new Tokenizer(code, 'text/html'))", "[object Tokenizer]"},
    };
    check(cases);
}

TEST_F(tokenizer_test, a_pushed_code_tokenizer_runs_to_its_island_end) {
    // Three tokens lead up to the content of the script tag, where the code tokenizer is pushed.
    // It stops in front of its terminator and keeps answering island-end, so asking once more
    // loses nothing. After the pop the markup tokenizer reads the closing tag itself, and then the
    // text is over.
    EXPECT_EQ(run("const t = new Tokenizer(code_of('<script>x = 1</script>'), 'text/html'), out = [];"
                  "for (let i = 0; i < 3; ++i) out.push(t.nextToken());"
                  "t.push('text/javascript', '</script>');"
                  "for (let i = 0; i < 5; ++i) out.push(t.nextToken());"
                  "t.pop(); out.push(t.nextToken() + ':' + t.markupTag, String(t.nextToken())); out.join()"),
              "text,tag-start,tag-head-end,name,operator,number,island-end,island-end,tag-end:script,null");
    // Markup, code with one terminator, markup with another: each pop puts
    // back the terminator that was in force before its push.
    EXPECT_EQ(run("const t = new Tokenizer(code_of('<a>x ] y } </a>'), 'text/html'), out = [];"
                  "t.nextToken(); t.nextToken(); t.nextToken();"
                  "t.push('text/css', '}'); t.push('text/html', ']');"
                  "out.push(t.nextToken(), t.tokenValue, t.nextToken()); t.pop();"
                  "out.push(t.nextToken(), t.nextToken(), t.nextToken()); t.pop();"
                  "out.push(t.nextToken(), t.tokenValue); out.join()"),
              "text,x ,island-end,operator,name,island-end,text,} ");
}

TEST_F(tokenizer_test, ranges_are_offsets_in_each_text_node) {
    // "ab" in the pre, "cd" in the b, "\nef" after it: the first token of each
    // node starts at its offset 0.
    EXPECT_EQ(run("const t = new Tokenizer(two, 'text/css'), out = [];"
                  "while (t.nextToken()) { const r = t.tokenRange;"
                  " out.push(t.tokenValue + '@' + r.startContainer.parentNode.tagName + "
                  "(r.startContainer === r.endContainer) + r.startOffset + '-' + r.end[1] + r.endContainer.nodeValue[r.endOffset]); }"
                  "out.join()"),
              "ab@PREtrue0-1b,cd@Btrue0-1d,ef@PREtrue1-2f");
    // A range follows its tokenizer: r1 was taken at "ab" but reads 3 once the tokenizer has moved
    // on to "cd", though r1 and r2 are different objects. Offsets that are needed later have to be
    // read before the next token.
    EXPECT_EQ(run("const t = new Tokenizer(code_of('ab cd'), 'text/css'); t.nextToken(); const r1 = t.tokenRange;"
                  "t.nextToken(); const r2 = t.tokenRange; [r1.startOffset, r2.startOffset, r1 !== r2].join()"),
              "3,3,true");
    // Before the first token there is no current element, so the property is null.
    EXPECT_EQ(run("String(new Tokenizer(code, 'text/css').element)"), "null");
}

TEST_F(tokenizer_test, a_new_pass_drops_old_marks) {
    html::element* two = by_id("two");
    // The cast holds because the first child of this pre is the text "ab". Two marks are put on it
    // by hand, and one token of a new pass has to leave none.
    auto* t = static_cast<html::text*>(two->children[0].get());
    t->marks.size(2);
    EXPECT_EQ(run("new Tokenizer(two, 'text/css').nextToken()"), "name");
    EXPECT_EQ(t->marks.size(), 0);
}

// The code sample's page: its script marks each token of its blocks.
class tokenizer_sample : public dom_test {
protected:
    void SetUp() override {
        // The sample is found from this source's own path, cut at its last /tests/. When the
        // compiler was given a relative path, the second try with ../ in front serves a run from a
        // directory one level below.
        std::string src = __FILE__;
        std::string path = src.substr(0, src.rfind("/tests/")) + "/samples/code/index.htm";
        for (const std::string& p : {path, "../" + path}) {
            std::ifstream in(p);
            if (!in) continue;
            std::stringstream s;
            s << in.rdbuf();
            page = s.str();
            break;
        }
        // A fatal failure in SetUp keeps the test body from running, so a sample that was not
        // found is reported here and not as wrong marks.
        ASSERT_FALSE(page.empty());
        load(page.c_str(), {});
    }
    // Kept after loading because the test cuts the script out of this text.
    std::string page;
};

TEST_F(tokenizer_sample, colours_the_code_blocks) {
    // The 8 skips the opening tag itself. The end is searched together with the body's closing
    // tag, as the sample's code blocks may hold a closing script tag of their own. If that pair is
    // missing, find gives npos, which the assertion below catches.
    size_t from = page.find("<script>") + 8, to = page.find("</script>\n</body>");
    ASSERT_LT(to, page.size());
    // The text undefined means the script ran to its end; an error would come back as its name and
    // message.
    EXPECT_EQ(run(page.substr(from, to - from).c_str()), "undefined");
    // "const" in the script block, "10px" in the style block, the script in
    // the markup block; a range's marks are those of its characters, its end
    // one included.
    EXPECT_EQ(run("const [js, css, html] = document.querySelectorAll('pre');"
                  "const at = (pre, s) => { const n = pre.firstChild, i = n.nodeValue.indexOf(s);"
                  " return new Range([n, i], [n, i + s.length - 1]).marks().join(); };"
                  "[at(js, 'const'), at(js, '0x1F'), at(js, '];'), at(css, '10px'), at(html, 'class'), at(html, '2')].join(' ')"),
              "name number operator number-unit tag-attr number");
}

} // namespace
} // namespace xdomjs_test
