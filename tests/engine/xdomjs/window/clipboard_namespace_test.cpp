// The global Clipboard over the headless back end's system clipboard, which
// keeps what the platform writes (text, HTML, files, images; no links or
// JSON), and the conversions between script objects and clipboard data that
// drags use.
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/window/clipboard_namespace.h"
#include "html/dom/document.h"
#include "html/view/clipboard.h"
#include "osx/clipboard.h"
#include "platform/headless/headless.h"


namespace xdomjs_test {
namespace {

// Gives each test its own headless desktop, so that nothing written to the clipboard by one test
// is met by the next.
class clipboard_namespace : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        // desktop::use is given a bare pointer; the desk member is what owns the object and has to
        // outlive its use.
        desk = new desktop::headless();
        desktop::use(desk.get());
        osx::install_clipboard();
        load("<body><p id=p class=c>x<b>y</b></p></body>");
        qjs::init_Clipboard_namespace(*cx);
    }
    // Takes the set-up apart while desk still holds the desktop: the global pointer is cleared
    // first, then the document is detached from the view, and the base class ends last. The
    // document may already be gone, hence the test for null.
    void TearDown() override {
        desktop::use(nullptr);
        if (html::document* d = w->doc()) d->stray(w.get());
        document_test::TearDown();
    }
    tool::handle<desktop::headless> desk;
};

TEST_F(clipboard_namespace, text_goes_to_the_system_clipboard_and_comes_back) {
    EXPECT_EQ(eval_text("Clipboard.writeText('abc')"), "true");
    EXPECT_EQ(eval_text("Clipboard.readText()"), "abc");
    // Kind names are matched exactly, so 'Text' is not 'text'. A plain text write makes no HTML
    // version, so 'html' is false too.
    EXPECT_EQ(eval_text("Clipboard.has('text') + ' ' + Clipboard.has('Text') + ' ' + Clipboard.has('html')"),
              "true false false");
    // A value that is no string is converted first: the number 12 comes back as the text "12".
    EXPECT_EQ(eval_text("Clipboard.writeText(12)"), "true");
    EXPECT_EQ(eval_text("Clipboard.readText()"), "12");

    // The unknown key "other" is passed over without an error and does not show up in the read
    // below. The object read back has a null prototype, so a script sees just the kinds that are
    // there.
    EXPECT_EQ(eval_text("Clipboard.write({text: 'a', html: '<i>a</i>', other: 1})"), "true");
    EXPECT_EQ(eval_text("const r = Clipboard.read(); Object.keys(r).sort().join() + ' ' + r.text + ' ' + "
                        "Object.getPrototypeOf(r)"),
              "html,text a null");
    // Containment is tested rather than equality, so markup placed around the fragment by the
    // clipboard does not matter.
    EXPECT_EQ(eval_text("Clipboard.read().html.includes('<i>a</i>')"), "true");
    EXPECT_EQ(eval_text("Clipboard.has('html')"), "true");

    // A single path given as a string reads back as a list of one. The JSON also shows that a
    // write replaces the earlier contents: text and html from the write before are gone.
    EXPECT_EQ(eval_text("Clipboard.write({file: '/p'}); JSON.stringify(Clipboard.read())"), "{\"file\":[\"/p\"]}");
    EXPECT_EQ(eval_text("Clipboard.write({file: ['/a', '/b']}); Clipboard.read().file.join()"), "/a,/b");
}

TEST_F(clipboard_namespace, an_element_gives_its_outer_html) {
    // An element in place of the html string is serialized with its own tags, not just its
    // content, which the checks for "<p" and "</p>" tell apart.
    EXPECT_EQ(eval_text("Clipboard.write({html: document.getElementById('p')})"), "true");
    std::string html = eval_text("Clipboard.read().html");
    EXPECT_NE(html.find("<b>y</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p"), std::string::npos) << html;
    EXPECT_NE(html.find("</p>"), std::string::npos) << html;
}

TEST_F(clipboard_namespace, writes_answer_whether_something_reached_the_clipboard) {
    // A marker for the refused writes below: the valid text 'x' beside the bad html must not
    // replace it, so the whole object has to be converted before the clipboard is touched.
    eval("Clipboard.writeText('kept')");
    // A plain object is no element: nothing is written.
    EXPECT_EQ(eval_text("try { Clipboard.write({text: 'x', html: {}}) } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: Element expected");
    // Element.prototype is an object from the element class but has no element behind it, so it is
    // refused like a plain object.
    EXPECT_EQ(eval_text("try { Clipboard.write({html: Element.prototype}) } catch (e) { e.message }"),
              "Element expected");
    EXPECT_EQ(eval_text("Clipboard.readText()"), "kept");

    // A non-object empties the clipboard.
    EXPECT_EQ(eval_text("Clipboard.write(5)"), "false");
    EXPECT_EQ(eval_text("Clipboard.has('text')"), "false");
    // An empty clipboard reads as an object without keys, not as null, while readText gives
    // undefined.
    EXPECT_EQ(eval_text("JSON.stringify(Clipboard.read()) + ' ' + Clipboard.readText()"), "{} undefined");

    // JSON stays in the engine; a link reaches the system clipboard.
    EXPECT_EQ(eval_text("Clipboard.write({json: {a: 1}})"), "false");
    EXPECT_EQ(eval_text("Clipboard.has('json') || Clipboard.has('text')"), "false");
    // One item that gets through is enough for true: the link arrives and the json beside it is
    // dropped.
    EXPECT_EQ(eval_text("Clipboard.write({json: 1, link: 'http://127.0.0.1/'})"), "true");
    EXPECT_EQ(eval_text("Clipboard.has('json') + ' ' + Clipboard.read().link.url"), "false http://127.0.0.1/");

    // A throwing getter passes its exception on.
    EXPECT_EQ(eval_text("try { Clipboard.write({get text() { throw new RangeError('r') }}) } catch (e) { e.name }"),
              "RangeError");
}

TEST_F(clipboard_namespace, a_link_from_another_application_reads_as_an_object) {
    // Fills the clipboard from the native side, without the script conversion, so that the read is
    // tested by itself.
    html::clipboard::empty();
    html::clipboard::_set_link(u"http://127.0.0.1/x", u"X");
    EXPECT_EQ(eval_text("const l = Clipboard.read().link; l.caption + ' ' + l.url + ' ' + Object.getPrototypeOf(l)"),
              "X http://127.0.0.1/x null");
    EXPECT_EQ(eval_text("Clipboard.has('link')"), "true");
}

// Drag data keeps every kind, so the conversions meet without the system
// clipboard in between.
TEST_F(clipboard_namespace, drag_data_keeps_links_and_json) {
    // Of the five keys, json2 is no known kind and the file value 7 is neither a path nor a list
    // of paths. That leaves json, link and text: three items.
    qjs::hvalue src = eval("({json: {a: [1, 'b']}, link: {url: 'u'}, text: 't', json2: 1, file: 7})");
    tool::handle<html::clipboard::data> d = qjs::object2cbdata(ctx, w.get(), src.get());
    ASSERT_EQ(d->items.size(), 3);
    qjs::hvalue back(qjs::cbdata2object(ctx, d.get()));
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    // JS_SetPropertyStr takes over the reference it is given, so tearoff has to release it from
    // the handle; otherwise it would be freed twice.
    JS_SetPropertyStr(ctx, global.get(), "back", back.tearoff());
    EXPECT_EQ(eval_text("JSON.stringify(back)"), "{\"json\":{\"a\":[1,\"b\"]},\"link\":{\"caption\":\"undefined\","
                                                  "\"url\":\"u\"},\"text\":\"t\"}");

    // JSON text that does not parse reads as undefined.
    auto* bad = new html::clipboard::json_item();
    // The length is passed explicitly: the item holds the two bytes "{x" and no terminating zero.
    bad->json.push(reinterpret_cast<const unsigned char*>("{x"), 2);
    tool::handle<html::clipboard::data> d2(new html::clipboard::data());
    d2->add(bad);
    qjs::hvalue o(qjs::cbdata2object(ctx, d2.get()));
    JS_SetPropertyStr(ctx, global.get(), "o", o.tearoff());
    // The key is present although its value is undefined, so a script can tell unreadable JSON
    // from no JSON. The parse error must not stay pending in the context, which the next check
    // shows.
    EXPECT_EQ(eval_text("'json' in o && o.json === undefined"), "true");
    EXPECT_EQ(pending_error(), "");

    // A value that is no object converts to data without items rather than to null, so the caller
    // can look at items at once.
    qjs::hvalue empty = eval("'nothing'");
    EXPECT_EQ(qjs::object2cbdata(ctx, w.get(), empty.get())->items.size(), 0);
}

} // namespace
} // namespace xdomjs_test
