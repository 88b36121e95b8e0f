// Request and Response objects in a document's context: construction from
// script options, the members of both classes, and bodies made of "@sys" files.
#include <fstream>
#include "engine/xdomjs/modules/request.h"
#include "engine/xdomjs/modules/uv/sys_fixture.h"
#include "engine/xdomjs/os_modules_fixture.h"
#include "html/view/request.h"

namespace xdomjs_test {
namespace {

// Loads a small document and gives the tests both views of a request: the script object by its
// global name and the native html::request behind it.
class request_script : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        load("<p>x</p>");
    }
    std::string run(const char* src) { return run_case(ctx, src); }
    // The array size is deduced from the table, so a row can be added without touching a count.
    // The rows share one context and run in order, which lets a later row use a global made by an
    // earlier one.
    template <size_t N> void run_all(const script_case (&cases)[N]) {
        for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    }
    // The request behind the global's Request object.
    html::request* request(const char* global) {
        // The script value is let go on return, so the pointer is only borrowed and stays valid
        // while something else, normally the global, holds the request. A test that drops the
        // global must take a handle first.
        qjs::hvalue v = eval(global);
        return qjs::request_of(v.get());
    }
    // A global Response object over a new request of the URL.
    tool::handle<html::request> response(const char* global, const char* url, const std::string& body = "") {
        tool::handle<html::request> rq(new html::request(tool::chars(url), html::RT_DATA_RAW));
        // The body is copied byte by byte, so text that is not valid UTF-8, such as a lone E9,
        // arrives unchanged.
        for (char ch : body) rq->data.push((unsigned char)ch);
        qjs::hvalue obj(qjs::new_response_object(ctx, rq));
        qjs::hvalue global_object(JS_GetGlobalObject(ctx));
        // Setting a property consumes the value it is given, and obj frees its own on return, so
        // the global needs a copy of the reference.
        JS_SetPropertyStr(ctx, global_object.get(), global, obj.copy());
        return rq;
    }
    static std::string bytes(const html::request* rq) {
        // The length is passed explicitly because a body may hold zero bytes and need not be
        // terminated.
        return std::string(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.size()));
    }
};

TEST_F(request_script, construction_reads_the_options) {
    // The rows on r and h work on requests made further up. Without an options argument a repeated
    // construction leaves the headers alone, but an empty options object clears them. 'no-cache'
    // and 'reload' switch the cache off only in this exact letter case, while the method is raised
    // to upper case. A line break in a header's name or value is refused, because it would
    // otherwise begin a header of its own. Exceptions thrown by getters in the options pass
    // through to the script.
    static const script_case cases[] = {
        {"var r = new Request('x.json'); [r.url, r.method, r.context, r.destination, r.cache].join()",
         "file:///app/x.json,GET,data,data,true"},
        {"String(r)", "[object Request(file:///app/x.json)]"},
        {"r.cache = false; r.cache", "false"},
        {"new Request('x', {cache: 'no-cache'}).cache", "false"},
        {"new Request('x', {cache: 'reload'}).cache", "false"},
        {"new Request('x', {cache: 'RELOAD'}).cache", "true"},
        // a Request as input is the same request, changed in place
        {"new Request(r, {method: 'post'}); r.method", "POST"},
        {"var h = new Request('a', {headers: {A: 1, b: 'x'}}); JSON.stringify(h.headers)", "{\"A\":\"1\",\"b\":\"x\"}"},
        {"new Request(h); JSON.stringify(h.headers)", "{\"A\":\"1\",\"b\":\"x\"}"},
        {"new Request(h, {}); JSON.stringify(h.headers)", "{}"},
        {"Object.keys(new Request('a', {headers: {['x'.repeat(300)]: 1}}).headers)[0].length", "300"},
        {"new Request('a', {headers: 's'})", "throw TypeError: not an object"},
        {"new Request('a', {headers: {X: 'a\\r\\nB: c'}})", "throw TypeError: invalid header"},
        {"new Request('a', {headers: {'X\\n': 'a'}})", "throw TypeError: invalid header"},
        {"new Request(5)", "throw TypeError: wrong input"},
        {"new Request()", "throw TypeError: wrong input"},
        {"new Request('a', {body: null})", "throw TypeError: unsupported request body type"},
        {"new Request('a', {body: 5})", "throw TypeError: unsupported request body type"},
        {"new Request('a', {get method() { throw new Error('m') }})", "throw Error: m"},
        {"new Request('a', {headers: {get A() { throw new Error('h') }}})", "throw Error: h"},
        {"Request('a')", "throw TypeError: must be called with new"},
        {"Request.prototype.abort.call({})", "throw TypeError: Request was deleted"},
        {"Object.getOwnPropertyDescriptor(Request.prototype, 'url').get.call(Request.prototype)",
         "throw TypeError: Request was deleted"},
    };
    run_all(cases);
}

TEST_F(request_script, bodies_become_data_or_parameters) {
    run("var p = new Request('a', {body: {a: 1, b: undefined}});"
        "var v = new Request('a', {body: new Uint8Array(new Uint8Array([...Array(16).keys()]).buffer, 4, 8)});"
        "var s = new Request('a', {body: 'h\\u00e9'}); new Request(s, {body: new Uint8Array([33]).buffer});");
    html::request* p = request("p");
    ASSERT_TRUE(p);
    // A plain object becomes named parameters with text values, and a property that is undefined
    // is left out, so b does not count. The raw data stays empty in this case.
    ASSERT_EQ(p->parameters.size(), 1);
    EXPECT_EQ(tool::string(p->parameters[0].name), "a");
    EXPECT_EQ(tool::string(p->parameters[0].value), "1");
    EXPECT_TRUE(p->data.is_empty());
    // The view starts at byte 4 of a 16-byte buffer and is 8 long, so exactly the values 4 to 11
    // must arrive, written here in octal. Sending the whole underlying buffer would give 16 bytes.
    EXPECT_EQ(bytes(request("v")), std::string("\4\5\6\7\10\11\12\13"));
    // Text is sent as UTF-8, which makes two bytes of the accented letter. The second construction
    // on the same request appends its body, the single byte 33, and does not replace the first.
    EXPECT_EQ(bytes(request("s")), "h\xC3\xA9!");
}

TEST_F(request_script, answering_a_request_from_script) {
    // Prepares one request for each way of answering, whose native state is checked after the
    // table. progress returns true for a function and false for anything else. The three callbacks
    // on q include one that throws, placed in the middle so that the run must get past it.
    static const script_case cases[] = {
        {"var f = new Request('a'); f.fulfill() instanceof Request", "true"},
        {"var g = new Request('b'); g.fulfill('h\\u00e9', 'text/plain', 201); 0", "0"},
        {"var j = new Request('c'); j.reject(); 0", "0"},
        {"var k = new Request('d'); k.reject(0); 0", "0"},
        {"new Request('e').progress(5)", "false"},
        {"var order = []; var q = new Request('f');"
         "[q.progress((n, t) => order.push('a' + n + '/' + t)), q.progress(() => { throw new Error('p') }),"
         " q.progress((n, t) => order.push('b' + n + '/' + t))].join()",
         "true,true,true"},
    };
    run_all(cases);
    html::request* f = request("f");
    EXPECT_TRUE(f->succeeded);
    // fulfill without arguments means success with status 200, no type and no data; g shows the
    // three arguments filling those same fields.
    EXPECT_EQ(f->status, 200u);
    EXPECT_TRUE(f->mime_type.is_empty() && f->data.is_empty());
    html::request* g = request("g");
    EXPECT_EQ(bytes(g), "h\xC3\xA9");
    EXPECT_EQ(g->status, 201u);
    EXPECT_EQ(g->mime_type, "text/plain");
    // reject without an argument gives status 403. The call with 0 on k is different and counts as
    // an abort, as the last check of this test shows.
    EXPECT_EQ(request("j")->status, 403u);
    EXPECT_FALSE(request("j")->succeeded);

    // The loader walks the chain newest first; a callback that throws is
    // reported and the older ones still run.
    html::request* q = request("q");
    // Plays the loader's part: it calls each callback in list order with 5 of 10 bytes done. New
    // callbacks are put at the head, so b runs before a although it was added later.
    for (html::request_callback* c = q->progress_callbacks; c; c = c->next) c->on_progress(q, 5, 10);
    EXPECT_EQ(run("order.join()"), "b5/10,a5/10");
    // Exactly one line of output is expected, for the callback that threw; the size is asserted
    // first because the next check reads that line.
    ASSERT_EQ(out->lines.size(), 1u);
    EXPECT_NE(out->lines[0].find("Error: p"), std::string::npos) << out->lines[0];

    response("jr", "file:///app/c");
    response("kr", "file:///app/d");
    request("j")->status = 403;
    qjs::hvalue j = eval("j"), k = eval("k");
    // Builds the response over the very request that the script rejected, so that what the script
    // did to the request can be read back through the response members.
    qjs::hvalue jr(qjs::new_response_object(ctx, qjs::request_of(j.get())));
    qjs::hvalue kr(qjs::new_response_object(ctx, qjs::request_of(k.get())));
    qjs::hvalue global_object(JS_GetGlobalObject(ctx));
    JS_SetPropertyStr(ctx, global_object.get(), "jr", jr.copy());
    JS_SetPropertyStr(ctx, global_object.get(), "kr", kr.copy());
    // A status of 0 is what aborted stands for. The rejected request with 403 is neither ok nor
    // aborted, while the one rejected with 0 reads as aborted.
    EXPECT_EQ(run("[jr.status, jr.ok, jr.aborted, kr.status, kr.aborted].join()"), "403,false,false,0,true");
}

// A progress callback that holds its own request (and aborts it) makes a
// cycle the engine cannot see; the window's teardown must break it without
// touching what breaking it freed.
TEST_F(request_script, a_callback_holding_its_own_request_goes_with_the_window) {
    // The callback refers to r and the request holds the callback, which closes the cycle. The
    // surrounding function keeps r out of the globals, so fire is the only outside reference and
    // can be dropped later.
    run("var fire; (function () { var r = new Request('p');"
        " r.progress((n) => { r.seen = n; r.abort(); }); fire = r; })(); 0");
    // The handle keeps the native request alive independently of the script, so its list can be
    // walked even though the callback aborts the request during the walk.
    tool::handle<html::request> q(request("fire"));
    ASSERT_TRUE(q);
    for (html::request_callback* c = q->progress_callbacks; c; c = c->next) c->on_progress(q, 3, 9);
    EXPECT_EQ(run("fire.seen"), "3");
    EXPECT_EQ(q->status, 0u); // aborted
    run("fire = null; 0");
    q = nullptr; // only the script's cycle holds the request now
    // With both outside references gone, a collection is run to show that it must cope with the
    // cycle as it stands. The rest of the test is the teardown, where a wrong order of release
    // would touch freed memory.
    JS_RunGC(JS_GetRuntime(ctx));
    // The window closes: its context goes first (the fixture's teardown).
}

TEST_F(request_script, responses_read_the_request) {
    // The file type is guessed from the path, so the dot in the query '?v=1.2' must not be taken
    // for an extension. The status of this response is left at 0, which is why it reads as aborted
    // below.
    tool::handle<html::request> a = response("a", "file:///app/a.json?v=1.2", "{\"x\":[1,2]}");
    // A lone E9 is the accented letter in ISO-8859-1 and malformed in UTF-8, so the expected text
    // appears only if the encoding set below is used.
    tool::handle<html::request> t = response("t", "http://h/t", "caf\xE9");
    t->encoding = "ISO-8859-1";
    // A content URL different from the requested one makes the response count as redirected, and
    // the url member then gives the new address.
    t->content_url = "http://h/moved";
    t->mime_type = "text/plain";
    t->response_headers["Content-Type"] = "text/plain; charset=ISO-8859-1";
    t->response_headers["X-A"] = "1";
    tool::handle<html::request> u = response("u", "http://h/u", "caf\xC3\xA9");
    // An encoding name nobody knows must not lose the text: the bytes C3 A9 are then read as
    // UTF-8.
    u->encoding = "no-such-charset";
    // json, text and arrayBuffer may be called repeatedly, since reading does not use the body up.
    // blob and formData give null, which join prints as nothing, so only the comma remains.
    // request makes a new script object on each access, hence the comparison by identity fails
    // although both show the same URL.
    static const script_case cases[] = {
        {"a.mimeType", "application/json"},
        {"JSON.stringify(a.json()) + (JSON.stringify(a.json()) === JSON.stringify(a.json()))", "{\"x\":[1,2]}true"},
        {"[a.url, a.redirected, a.status, a.ok, a.aborted].join()", "file:///app/a.json?v=1.2,false,0,false,true"},
        {"[a.blob(), a.formData()].join() + typeof a.blob()", ",object"},
        {"new Uint8Array(a.arrayBuffer()).length", "11"},
        {"String(a)", "[object Response(file:///app/a.json?v=1.2)]"},
        {"a.request instanceof Request && a.request !== a.request && a.request.url", "file:///app/a.json?v=1.2"},
        {"[t.text(), t.text() === t.text(), t.url, t.redirected, t.mimeType].join()",
         "caf\u00e9,true,http://h/moved,true,text/plain"},
        {"JSON.stringify(t.headers)", "{\"Content-Type\":\"text/plain; charset=ISO-8859-1\",\"X-A\":\"1\"}"},
        {"u.text()", "caf\u00e9"},
        {"t.json()", "throw SyntaxError: unexpected token: 'caf'"},
        {"new Response('x')", "throw TypeError: Response cannot be constructed: fetch() makes responses"},
        {"Response.prototype.text.call(new Request('x'))", "throw TypeError: Response was deleted"},
    };
    run_all(cases);
    EXPECT_EQ(a->mime_type, "application/json"); // the guess is kept
    EXPECT_EQ(a->data.size(), 11);               // the terminator the parser needs is no part of the data
}

// Bodies holding an open "@sys" file are sent as multipart forms.
class request_files : public request_script {
protected:
    void SetUp() override {
        saved_features = runtime_features;
        // Set before the base fixture creates the document and its context, so that the context
        // already starts with the features the file tests need. The old value is kept because the
        // variable is global to the test process.
        runtime_features = 15; // files
        request_script::SetUp();
        ASSERT_FALSE(tmp.path.empty());
        // Asserted because the scripts below use the fs and dir names that this import sets up.
        ASSERT_EQ(import_sys(ctx, tmp.path), "ok");
    }
    void TearDown() override {
        // The context is torn down while the features are still as they were during the test, and
        // only then is the old value restored. The temporary folder is a member, so it outlives
        // both steps.
        request_script::TearDown();
        runtime_features = saved_features;
    }
    int saved_features = 0;
    temp_folder tmp;
};

TEST_F(request_files, a_file_field_makes_a_multipart_body) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // script opens the file. The next line makes an empty file in the same way.
    std::ofstream(tmp.path + "/n.txt") << "file text";
    std::ofstream(tmp.path + "/e.txt").flush();
    // The body mixes a text field, two open files and an undefined one, which is skipped. Both
    // files are closed right after construction, so the request must have read their content by
    // then and not later when it is sent.
    EXPECT_EQ(run_async(ctx, "const f = await fs.open(dir + '/n.txt'), e = await fs.open(dir + '/e.txt');"
                             "globalThis.m = new Request('a', {body: {'t\"1': 'x\\u00e9', f, e, skip: undefined}});"
                             "f.closeSync(); e.closeSync(); return 'ok'"),
              "ok");
    html::request* m = request("m");
    ASSERT_TRUE(m);
    const std::string type = m->mime_type.c_str();
    // rfind with position 0 looks only at the start, which makes it a test for a prefix. What
    // follows the prefix is not fixed, so the test takes the boundary from the request itself.
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=----------ostrel-", 0), 0u) << type;
    // In the body each boundary line carries two more dashes in front than the value in the type,
    // and the last one has two behind it as well.
    const std::string boundary = "--" + type.substr(type.find('=') + 1);
    // The parts follow the order of the object's properties. The quote in the name t"1 becomes
    // %22, since a bare one would end the quoted name early. The empty file still gets a full
    // part, with nothing between its blank line and the next line break.
    const std::string expected =
        boundary + "\r\nContent-Disposition: form-data; name=\"t%221\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nx\xC3\xA9\r\n" +
        boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"n.txt\"\r\nContent-Type: text/plain\r\n\r\nfile text\r\n" +
        boundary + "\r\nContent-Disposition: form-data; name=\"e\"; filename=\"e.txt\"\r\nContent-Type: text/plain\r\n\r\n\r\n" +
        boundary + "--\r\n\r\n";
    EXPECT_EQ(bytes(m), expected);

    // A file that went away after it was opened cannot be sent.
    std::string r = run_async(ctx, "const g = await fs.open(dir + '/g.txt', 'w'); await fs.unlink(dir + '/g.txt');"
                                   "try { new Request('a', {body: {g}}); return 'sent' } catch (e) { return String(e) }"
                                   " finally { g.closeSync() }");
    EXPECT_EQ(r, "TypeError: cannot read file '" + tmp.path + "/g.txt'");
}

} // namespace
} // namespace xdomjs_test
