// The URL class and the "@url" module in a document's context.
#include "engine/xdomjs/os_modules_fixture.h"

namespace xdomjs_test {
namespace {

using url_class = os_modules;

// The rows run in order in one script context, so `u` made here, and a `var` made in a row, stay
// in reach of later rows. An expected text that begins with "throw" stands for an exception the
// row must raise.
TEST_F(url_class, parts_of_a_parsed_url) {
    run("var u = new URL('http://h:8080/a/b.htm?q=1#top')");
    // Traced for `u`: 8080 is not http's default 80, so `host` keeps it while `hostname` drops it.
    // The path /a/b.htm splits after its last slash into `dir` /a/ and `filename` b.htm. `search`
    // and `hash` carry their leading ? and #, and are empty when the URL has none.
    static const script_case cases[] = {
        {"u.host", "h:8080"},
        {"u.hostname", "h"},
        {"u.port", "8080"},
        {"u.filename", "b.htm"},
        {"u.dir", "/a/"},
        {"u.extension", "htm"},
        {"u.pathname", "/a/b.htm"},
        {"u.search", "?q=1"},
        {"u.hash", "#top"},
        {"u.protocol", "http:"},
        {"u.origin", "http://h:8080"},
        {"u.guessMimeType()", "text/html"},
        {"String(u)", "http://h:8080/a/b.htm?q=1#top"},
        {"Object.prototype.toString.call(u)", "[object http://h:8080/a/b.htm?q=1#top]"},
        // the default port is no part of the host, written or not
        {"new URL('http://h:80/').host + ' ' + new URL('http://h:80/').port", "h 80"},
        {"new URL('http://h/').host + ' ' + new URL('http://h/').port", "h 80"},
        // a scheme without a default port: the host alone
        {"new URL('ws://h:9000/s').host + ' ' + new URL('ws://h:9000/s').port", "h 9000"},
        {"var n = new URL('http://h/'); [n.hash, n.search, n.extension, n.guessMimeType()].join('|')", "|||"},
        {"new URL('http://u:pw@h/').password", "pw"},
        // text that does not parse gives a URL with empty parts
        {"var bad = new URL('http://[::1/x'); [bad.host, bad.pathname, bad.href].join('|')", "||http://[::1/x"},
        {"new URL('c.htm', 'http://h/a/b.htm').toString()", "http://h/a/c.htm"},
        {"new URL('c.htm', '').href", "c.htm"},
        {"URL('http://h/')", "throw TypeError: must be called with new"},
        {"new URL({toString() { throw new Error('no text') }})", "throw Error: no text"},
    };
    run_all(cases);
}

TEST_F(url_class, setters_add_or_drop_their_marker_and_leave_href) {
    run("var u = new URL('http://h:8080/a/b.htm')");
    static const script_case cases[] = {
        {"u.hash = 'top'; u.hash", "#top"},
        {"u.hash = '#top'; u.hash", "#top"},
        {"u.hash = ''; u.hash", ""},
        {"u.search = '?x=1'; u.search", "?x=1"},
        {"u.search = 'y=2'; u.search", "?y=2"},
        {"u.protocol = 'https'; u.protocol", "https:"},
        {"u.protocol = 'https:'; u.protocol", "https:"},
        {"u.protocol = 'http'; u.pathname = 'x/y'; u.pathname", "/x/y"},
        {"u.pathname = '/x/y'; u.pathname + ' ' + u.dir + ' ' + u.filename", "/x/y /x/ y"},
        {"u.toString()", "http://h:8080/x/y?y=2"},
        {"u.href", "http://h:8080/a/b.htm"},
        {"u.pathname = ''; u.pathname", ""},
        // a host-less URL keeps its path apart from the host's place
        {"var f = new URL('file:///d/a.txt'); f.pathname = 'e/b.txt'; f.toString()", "file:///e/b.txt"},
    };
    run_all(cases);
}

TEST_F(url_class, members_take_strings_and_refuse_other_values) {
    static const script_case cases[] = {
        {"var d = Object.getOwnPropertyDescriptor(URL.prototype, 'host'); d.get.call('http://q:81/')", "q:81"},
        {"URL.prototype.toString.call('http://Q/a')", "http://q/a"},
        {"d.get.call(5)", "throw TypeError: URL was deleted"},
        {"d.get.call({})", "throw TypeError: URL was deleted"},
        {"URL.prototype.guessMimeType.call(null)", "throw TypeError: URL was deleted"},
        {"Object.getOwnPropertyDescriptor(URL.prototype, 'hash').set.call(5, 'x')", "throw TypeError: URL was deleted"},
        // a setter on a string changes nothing that lasts
        {"var s = 'http://h/#a'; Object.getOwnPropertyDescriptor(URL.prototype, 'hash').set.call(s, 'b'); s",
         "http://h/#a"},
    };
    run_all(cases);
}

// `fromPath` gives a string, not a URL object, and escapes the space as %20; `toPath` undoes that
// for a string as well as for a URL object. A plain path without a scheme passes through
// unchanged.
TEST_F(url_class, file_paths_and_urls) {
    static const script_case cases[] = {
        {"URL.fromPath('/d/a b')", "file:///d/a%20b"},
        {"typeof URL.fromPath('/d/a b')", "string"},
        {"URL.toPath(URL.fromPath('/d/a b'))", "/d/a b"},
        {"URL.toPath(new URL('file:///d/a%20b'))", "/d/a b"},
        {"URL.toPath('/plain/path')", "/plain/path"},
        {"URL.fromPath()", ""},
    };
    run_all(cases);
}

// A plain assignment cannot replace the global, but a script can still redefine or delete it. The
// 13 counts the prototype's own enumerable properties, so a new enumerable member needs this
// number changed.
TEST_F(url_class, the_global_is_configurable_only_and_location_is_one) {
    static const script_case cases[] = {
        {"var g = Object.getOwnPropertyDescriptor(globalThis, 'URL'); [g.writable, g.enumerable, g.configurable].join()",
         "false,false,true"},
        {"URL.length", "2"},
        {"Object.keys(URL.prototype).length", "13"},
        {"location instanceof URL", "true"},
        {"location.filename + ' ' + location.href", "index.htm file:///app/index.htm"},
    };
    run_all(cases);
}

// The second and third arguments of `url.parse` do not alter the resulting text. Text that does
// not parse yields empty parts here too instead of an exception, while `fileURLToPath` throws for
// a number or a missing argument.
TEST_F(url_class, url_module) {
    static const script_case cases[] = {
        {"url.URL === URL", "true"},
        {"node_url === url", "true"},
        {"Object.keys(url).sort().join()", "URL,fileURLToPath,parse,pathToFileURL"},
        {"url.parse('http://h/x?q', true, false).toString() === url.parse('http://h/x?q').toString()", "true"},
        {"url.parse('http://h/x') instanceof URL", "true"},
        {"url.parse('http://[::1/x').hostname", ""},
        {"url.fileURLToPath('file:///d/a%20b')", "/d/a b"},
        {"url.fileURLToPath(new URL('file:///d/a%20b'))", "/d/a b"},
        // the text the URL was made from, not its parts as changed since
        {"var f = new URL('file:///d/a.txt'); f.pathname = '/e/b.txt'; url.fileURLToPath(f)", "/d/a.txt"},
        {"url.fileURLToPath(5)", "throw TypeError: URL was deleted"},
        {"url.fileURLToPath()", "throw TypeError: URL was deleted"},
        {"var p = url.pathToFileURL('/d/a b'); [p instanceof URL, p.protocol, p.toString()].join(' ')",
         "true file: file:///d/a%20b"},
    };
    run_all(cases);
}

// Without view and document, as a start script runs.
TEST_F(windowless_modules, url_class_and_module) {
    EXPECT_EQ(run_case(ctx, "new URL('b.htm', 'http://h/a/').toString()"), "http://h/a/b.htm");
    // `&&` gives its right side when the left is true, so "undefined" shows both that the module's
    // class is the global one and that `location` has no value; a mismatch would give "false".
    EXPECT_EQ(run_case(ctx, "url.URL === URL && typeof location"), "undefined");
}

} // namespace
} // namespace xdomjs_test
