#pragma once
// A whole document on a headless view with the button, link and list
// behaviors registered: input goes through the view's real mouse and key
// handling, and posted behavior events are delivered when the idle pass runs.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "html/behaviors/ctl.h"
#include "html/behaviors/families.h"
#include "html/dom/document.h"
#include "html/view/headless_window.h"
#include "html/view/key_names.h"

namespace html_test {

// What the document's root hears of the control events: "code/reason@id",
// with "!" in front when a behavior had handled the event on its way up.
// It takes link clicks itself, so the view follows no link.
struct event_log : html::ctl {
    explicit event_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        const int code = e.event_code();
        if (e.is_sinking() || !(code <= 2 || code == 128 || code == 144 || code == 145)) return false;
        tool::ustring id = e.target ? e.target->atts.get(html::ATTR_ID) : tool::ustring();
        log.push_back(std::string(e.is_handled() ? "!" : "") + std::to_string(code) + "/" +
                      std::to_string(e.reason()) + "@" + tool::string(id).c_str());
        return code == 128; // links are not followed here
    }
    std::vector<std::string>& log;
};

struct controls : ::testing::Test {
    tool::handle<headless_window> w{new headless_window()};
    std::vector<std::string> log;

    static void SetUpTestSuite() {
        html::behavior::init_buttons();
        html::behavior::init_hyperlink();
        html::behavior::init_lists();
    }
    // The body at (0, 0); every element with an id is a block unless the
    // test's style says otherwise.
    void load(const std::string& body, const std::string& css = "", const char* url = "file:///d/a.htm") {
        w->fake_mouse = false;
        w->dispatch_behavior_events = true;
        const std::string html = "<style>body { margin: 0 } [id] { display: block } " + css + "</style><body>" + body;
        w->load_html(tool::bytes((const unsigned char*)html.data(), html.size()), url);
        w->on_size({400, 300});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        w->doc()->attach_behavior(*w, new event_log(log));
    }
    void TearDown() override { w->stop(); }

    html::element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    // Delivers what was posted; answers the log and clears it.
    std::vector<std::string> events() {
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    bool move(html::pointi p, unsigned buttons = 0) { return w->on_mouse(2, buttons, 0, p, 4); }
    bool press(html::pointi p) { return w->on_mouse(4, 1, 0, p, 4); }
    bool release(html::pointi p) { return w->on_mouse(3, 1, 0, p, 4); }
    void click(html::pointi p) {
        move(p);
        press(p);
        release(p);
    }
    bool key(int k, unsigned alts = 0, int cmd = 0) { return w->on_key(cmd, k, alts, 0); }
    bool key_up(int k, unsigned alts = 0) { return key(k, alts, 1); }
    std::string focus_id() {
        html::element* f = w->focus_element.ptr();
        return f ? tool::string(f->atts.get(html::ATTR_ID)).c_str() : "";
    }
    static bool has(const html::element* el, uint64_t bits) { return (el->state & bits) == bits; }
};

using strings = std::vector<std::string>;

} // namespace html_test
