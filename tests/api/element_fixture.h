#pragma once
// A parsed document in the fixture's window, and host receivers that collect
// what the element functions hand them.
#include <string>
#include <thread>
#include "api/element_calls.h"
#include "api_fixture.h"
#include "html/dom/document.h"
#include "html/dom/parse_helpers.h"
#include "sh/handle_table.h"

namespace api_test {

// What a text receiver was given: the text as UTF-8, the calls, whether a
// NUL followed the counted text, and the thread of the last call.
struct received {
    std::string text;
    int calls = 0;
    bool nul_after = false;
    bool null_text = false;
    std::thread::id thread;

    template <typename C> void take(const C* t, UINT length) {
        ++calls;
        thread = std::this_thread::get_id();
        null_text = !t;
        text.clear();
        for (UINT i = 0; t && i < length; ++i) text += char(t[i]);
        nul_after = t && t[length] == 0;
    }
    static void utf8(const char* t, UINT n, void* p) { static_cast<received*>(p)->take(t, n); }
    static void utf16(const OSTREL_CHAR* t, UINT n, void* p) { static_cast<received*>(p)->take(t, n); }
    static void bytes(const BYTE* t, UINT n, void* p) { static_cast<received*>(p)->take(t, n); }
};

class element_fixture : public api_fixture {
protected:
    void SetUp() override {
        api_fixture::SetUp();
        ASSERT_TRUE(sh::initialize());
    }
    void TearDown() override {
        if (view->document) {
            (void)view->set_highlighted(nullptr);
            view->document->pview(nullptr);
        }
        api_fixture::TearDown();
    }
    // Parses the markup as the window's document.
    void load(const std::string& markup, const char* url = "http://host/dir/page.htm") {
        if (view->document) view->document->pview(nullptr);
        view->document = html::load_html(view.get(), html_test::bytes_of(markup), tool::string(url));
        ASSERT_TRUE(view->document);
        view->document->pview(view.get());
    }
    html::element* by_id(const char16_t* id) { return view->document->find_by_id(tool::wchars(id), true, false); }
    HELEMENT handle(const char16_t* id) { return ostrel::api::element_handle(by_id(id)); }
    HELEMENT root() { return ostrel::api::element_handle(view->document.get()); }
    // The element's content as the test helpers write trees.
    std::string tree(HELEMENT he) { return html_test::tree(ostrel::api::element_of_handle(he)); }
    std::string outer_html(HELEMENT he) {
        received r;
        EXPECT_EQ(OstrelGetElementHtmlCB_api(he, 1, &received::bytes, &r), 0);
        return r.text;
    }
};

} // namespace api_test
