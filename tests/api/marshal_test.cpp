// Calls carried to the view's thread, element handles and the root element.
#include <memory>
#include "api_fixture.h"
#include "html/dom/document.h"
#include "html/dom/text.h"
#include "html/view/view_callback.h"
#include "sh/handle_table.h"

using namespace api_test;
using html_test::el;
using html_test::txt;

namespace {

class marshal_test : public api_fixture {
protected:
    void SetUp() override {
        api_fixture::SetUp();
        ASSERT_TRUE(sh::initialize());
        view->document = new html::document();
        view->document->pview(view.get());
    }
    void TearDown() override {
        view->document->pview(nullptr);
        api_fixture::TearDown();
    }
    HELEMENT root() {
        HELEMENT he = nullptr;
        EXPECT_EQ(OstrelGetRootElement_api(window(), &he), 0);
        return he;
    }
};

TEST_F(marshal_test, root_element_is_the_same_handle_on_any_thread) {
    HELEMENT first = root();
    ASSERT_NE(first, nullptr);
    mode = view_thread::other;
    EXPECT_EQ(root(), first);
    EXPECT_EQ(sh::get_resource_from_handle(first), view->document.get());
    EXPECT_EQ(calls, 2);
}

TEST_F(marshal_test, null_window_and_missing_out_answer_before_any_call) {
    HELEMENT he = reinterpret_cast<HELEMENT>(1);
    EXPECT_EQ(OstrelGetRootElement_api(nullptr, &he), 1);
    EXPECT_EQ(OstrelGetRootElement_api(nullptr, nullptr), 1);
    EXPECT_EQ(OstrelGetRootElement_api(window(), nullptr), 4);
    EXPECT_EQ(he, reinterpret_cast<HELEMENT>(1));
    EXPECT_EQ(calls, 0);
}

// A call whose wait ran out answers failure and leaves the host's out alone;
// its work, should it run later, touches only the shared cell (the stack of
// the finished call is gone: AddressSanitizer would see a write to it).
TEST_F(marshal_test, timed_out_calls_answer_failure_and_late_work_touches_no_stack) {
    mode = view_thread::times_out;
    auto out = std::make_unique<HELEMENT>(reinterpret_cast<HELEMENT>(7));
    EXPECT_EQ(OstrelGetRootElement_api(window(), out.get()), 5);
    EXPECT_EQ(*out, reinterpret_cast<HELEMENT>(7));
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_TRANSPARENT_WINDOW, 1), 0);
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_LAYERED_WINDOW, 1), 0);
    out.reset();
    ASSERT_EQ(late.size(), 3u);
    run_late_work();
    mode = view_thread::same;
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_TRANSPARENT_WINDOW, 1), 1);
}

// The layered state reaches the window; its surface reads it back.
TEST_F(marshal_test, the_layered_option_changes_the_window) {
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_LAYERED_WINDOW, 1), 1);
    EXPECT_TRUE(view->is_layered());
    EXPECT_TRUE(view->transparent_surface());
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_LAYERED_WINDOW, 0), 1);
    EXPECT_FALSE(view->is_layered());
}

TEST_F(marshal_test, element_handles_are_checked) {
    auto body = el(html::tag::BODY, {txt(u"a")});
    view->document->append(body, nullptr);
    HELEMENT hb = ostrel::api::element_handle(body.get());
    ASSERT_NE(hb, nullptr);
    EXPECT_EQ(ostrel::api::element_handle(body.get()), hb);

    tool::handle<html::element> e;
    tool::handle<html::view> v;
    EXPECT_EQ(ostrel::api::resolve_element(hb, e, v), 0);
    EXPECT_EQ(v.get(), view.get());

    // A text node's handle is no element handle.
    html::node* text = body->children[0].get();
    void* h = html::host_handle_of(text);
    EXPECT_EQ(ostrel::api::resolve_element(h, e, v), 2);
    EXPECT_EQ(Ostrel_UseElement_api(h), 2);
    EXPECT_EQ(ostrel::api::resolve_element(nullptr, e, v), 2);

    // Removed from the document, the element is in no view.
    body->remove(true, view.get());
    EXPECT_EQ(ostrel::api::resolve_element(hb, e, v), 3);
}

TEST_F(marshal_test, two_uses_need_two_unuses) {
    html::element* probe = nullptr;
    HELEMENT he;
    {
        auto div = el(html::tag::DIV);
        probe = div.get();
        he = ostrel::api::element_handle(div.get());
        EXPECT_EQ(Ostrel_UseElement_api(he), 0);
        EXPECT_EQ(Ostrel_UseElement_api(he), 0);
    }
    EXPECT_EQ(Ostrel_UnuseElement_api(he), 0);
    EXPECT_EQ(sh::get_resource_from_handle(he), probe); // still pinned
    EXPECT_EQ(Ostrel_UnuseElement_api(he), 0);          // the element goes
    EXPECT_EQ(Ostrel_UnuseElement_api(he), 2);
}

TEST_F(marshal_test, full_handle_table_gives_a_null_root_until_one_is_released) {
    std::vector<tool::handle<html::element>> elements;
    while (true) {
        auto e = el(html::tag::DIV);
        if (!ostrel::api::element_handle(e.get())) break;
        elements.push_back(e);
    }
    EXPECT_EQ(elements.size(), 256u);
    EXPECT_EQ(root(), nullptr);
    elements.pop_back();
    EXPECT_NE(root(), nullptr);
}

} // namespace
