#pragma once
// A script context over the recording headless window showing a parsed
// document, with chosen elements exposed as globals by their ids and the
// document as `document`.
#include <cstring>
#include <initializer_list>
#include "../../html/view/headless_window.h"
#include "html/dom/document.h"
#include "script_fixture.h"

namespace xdomjs_test {

class dom_test : public script_test {
protected:
    void SetUp() override {
        load("<html><body><div id=main class='a b'><p id=p><b>x</b><i>y</i></p></div>"
             "<svg id=s></svg><div id=run></div></body></html>",
             {"main", "p", "s", "run"});
    }
    void TearDown() override {
        // The document strays: its elements let go of their objects (a view
        // that unloads a document leaves that to its owner).
        if (html::document* d = win->doc()) d->stray(win.get());
        win->stop();
        script_test::TearDown();
        win = nullptr;
    }

    // Shows the page at the URL and exposes the elements of the ids.
    void load(const char* page, std::initializer_list<const char*> ids,
              const char* url = "file:///t.htm") {
        register_fake_classes(qjs::hruntime::current().runtime);
        view = new script_view();
        win = new html_test::headless_window();
        win->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page), std::strlen(page)),
                       url);
        cx = new qjs::context(win.get(), win->doc());
        holder = cx->ctx;
        ctx = cx->ctx;
        add_graphics_values(ctx);
        for (const char* id : ids)
            expose(id, by_id(id));
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        JS_SetPropertyStr(ctx, global.get(), "document", qjs::wrap_document(ctx, win->doc()));
    }

    html::element* by_id(const char* id) {
        tool::ustring w(tool::chars(id, std::strlen(id)));
        return win->doc()->find_by_id(w.chars(), true, false);
    }
    void expose(const char* name, html::element* el) {
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        JS_SetPropertyStr(ctx, global.get(), name, qjs::wrap_element(ctx, el));
    }
    // The script's completion value as text (run as a global eval, so its
    // declarations stay its own); a thrown error as "Name: message".
    std::string run(const char* src) {
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        JS_SetPropertyStr(ctx, global.get(), "source", JS_NewString(ctx, src));
        qjs::hvalue r = eval("(() => { try { return String((0, eval)(source)); }"
                             " catch (e) { return e.name + ': ' + e.message; } })()");
        return text(r.get());
    }

    template <size_t N> void check(const script_case (&cases)[N]) {
        for (const script_case& c : cases)
            EXPECT_EQ(run(c.src), c.out) << c.src;
    }

    tool::handle<html_test::headless_window> win;
};

} // namespace xdomjs_test
