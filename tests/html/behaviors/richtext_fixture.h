#pragma once
// What the rich text editor's headless tests share: the editor on #e of a
// controls page, detached when the test ends (its history lets go of the
// content), and the editing events it posts.
#include <string>
#include "controls_fixture.h"
#include "html/behaviors/richtext.h"

namespace html_test {

// "code/reason" of the editor's "input" and "contentmodification" events.
struct edit_events : html::ctl {
    explicit edit_events(strings& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        using html::behavior::richtext_ctl;
        const int code = e.event_code();
        if (!e.is_sinking() && (code == richtext_ctl::INPUT_EVENT || code == richtext_ctl::CONTENT_MODIFICATION_EVENT))
            log.push_back(std::to_string(code) + "/" + std::to_string(e.reason()));
        return false;
    }
    strings& log;
};

struct richtext_page : controls {
    html::element* e = nullptr;
    html::behavior::richtext_ctl* ed = nullptr;

    // Loads the body's markup and puts a new editor on its #e, laid out.
    void open_editor(const std::string& body) {
        close();
        load(body);
        e = at(u"e");
        ed = new html::behavior::richtext_ctl();
        ASSERT_TRUE(e->attach_behavior(*w, ed));
        w->commit_update(false);
    }
    void close() {
        if (!ed) return;
        tool::handle<html::behavior::richtext_ctl> hold(ed);
        e->detach_behavior(*w, ed);
        ed = nullptr;
    }
    void TearDown() override {
        close();
        controls::TearDown();
    }
};

} // namespace html_test
