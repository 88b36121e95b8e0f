// The host's behavior notification and the behavior around an element
// procedure.
#include <gtest/gtest.h>
#include <string>
#include "api/ext_ctl.h"
#include "html/dom/element.h"
#include "html/fake_view.h"
#include "sdk/ostrel_notify.h"

namespace {

// Drives create_behavior of osx_view_callback with a host callback that answers the
// attach-behavior notification. The callback copies what it was told into the seen record handed
// to it as param, and stores a procedure and a tag in the notification record itself, which is how
// its answer travels back. The test then compares the seen record with the element and name it
// asked for, and the returned behavior with the stored pair.
INT host_proc(void*, HELEMENT, UINT, void*) { return 0; }

struct seen {
    uint32_t code = 0;
    void* element = nullptr;
    std::string name;
    bool answer = true;
};

uint32_t host(OSTREL_CALLBACK_NOTIFICATION* record, void* param) {
    auto* s = static_cast<seen*>(param);
    if (record->code != OSTREL_SC_ATTACH_BEHAVIOR) return 0;
    auto* r = reinterpret_cast<OSTREL_ATTACH_BEHAVIOR*>(record);
    s->code = record->code;
    s->element = r->element;
    s->name = r->behaviorName;
    // The callback returns 0 either way, so the stored procedure alone decides: with answer false
    // the notification is still recorded, but elementProc stays as the caller left it.
    if (s->answer) {
        r->elementProc = reinterpret_cast<void*>(&host_proc);
        r->elementTag = reinterpret_cast<void*>(0x77);
    }
    return 0;
}

} // namespace

TEST(ext_ctl, the_host_names_a_procedure_for_a_behavior) {
    tool::handle<html_test::fake_view> v(new html_test::fake_view());
    tool::handle<html::element> el(new html::element(0));
    seen s;
    tool::handle<ostrel::api::osx_view_callback> cb(new ostrel::api::osx_view_callback(v, &host, &s));
    tool::handle<html::ctl> c = cb->create_behavior(el, tool::chars("hosted"));
    ASSERT_TRUE(c);
    EXPECT_EQ(s.code, 4u);
    EXPECT_EQ(s.name, "hosted");
    EXPECT_EQ(s.element, html::host_handle_of(el));
    auto* x = static_cast<ostrel::api::ext_ctl*>(c.get());
    EXPECT_STREQ(x->behavior_name(), "hosted");
    EXPECT_EQ(x->proc, &host_proc);
    EXPECT_EQ(x->tag, reinterpret_cast<void*>(0x77));
    EXPECT_EQ(x->subscription, 0xFFFFu);

    s.answer = false; // no procedure stored: no behavior
    EXPECT_FALSE(cb->create_behavior(el, tool::chars("other")));

    // The view reaches plug-ins' table and this behavior through its hooks.
    EXPECT_EQ(html::view::plugin_api, OstrelAPI());
    ASSERT_TRUE(html::view::make_external_behavior);
}
