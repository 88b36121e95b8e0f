#pragma once
// A view that records what the document model tells it. Its window side is
// inert: a client area and screen work area tests set, no timers, no idle requests.
#include <map>
#include <ostream>
#include <string>
#include <vector>
#include "gool/font.h"
#include "html/dom/document.h"
#include "html/dom/fragment.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/request.h"
#include "html/view/scroll_ctx.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "tool/eval/conduit.h"
#include "tool/functor.h"

namespace html_test {

struct call {
    std::string op;
    html::element* el;
    int kind;
    bool operator==(const call& c) const { return op == c.op && el == c.el && kind == c.kind; }
};

inline std::ostream& operator<<(std::ostream& os, const call& c) {
    return os << c.op << "(" << (c.el ? c.el->node_def().c_str() : "null") << ", " << c.kind << ")";
}

// An update queue that covers the elements listed in `covered` and keeps
// the scroll requests it is given.
class fake_update_queue : public html::update_queue {
public:
    bool is_covered_by(html::element* el, tool::handle<html::element>& by) override {
        for (html::element* e = el; e; e = e->parent.ptr())
            for (html::element* c : covered)
                if (c == e) {
                    by = c;
                    return true;
                }
        return false;
    }
    void request_scroll_pos(tool::handle<html::element> el, html::pointi pos, html::SCROLL_MANNER manner,
                            bool flag) override {
        scroll_requests.push_back({el, pos});
    }
    struct scroll_request {
        tool::handle<html::element> el;
        html::pointi pos;
    };
    std::vector<html::element*> covered;
    std::vector<scroll_request> scroll_requests;
};

// A font of fixed metrics (the view's `font` for get_font): size 16,
// ascent 12, descent 4, x-height 8, every glyph present, "0" 8 px wide.
class fixed_font : public gool::font {
public:
    fixed_font() {
        size = 16;
        ascent = 12;
        descent = 4;
        x_height = 8;
        ref_height = 16;
    }
    bool has_glyph_for(unsigned) const override { return true; }
    unsigned glyph_index(unsigned cp) const override { return cp & 0xFFFF; }

protected:
    float measure_ch_width() const override { return 8; }
};

class fake_view : public html::view {
public:
    void add_to_update(html::element* el, html::STYLE_CHANGE_TYPE kind) override { calls.push_back({"add_to_update", el, kind}); }
    bool mutator_rq(html::element* el, unsigned kinds) override {
        calls.push_back({"mutator_rq", el, int(kinds)});
        return accept_mutations;
    }
    void on_content_change(html::element* el, unsigned kinds) override {
        calls.push_back({"on_content_change", el, int(kinds)});
    }
    void drop_styles(html::element* el) override { calls.push_back({"drop_styles", el, 0}); }
    void on_element_removing(html::element* el) override { calls.push_back({"on_element_removing", el, 0}); }
    void close_popup_tree(html::element* el) override { calls.push_back({"close_popup_tree", el, 0}); }
    void remove_tooltips() override {
        calls.push_back({"remove_tooltips", nullptr, 0});
        html::view::remove_tooltips();
    }
    html::element* popup_anchor(html::element* popup) override { return anchor; }
    // Focus requests of elements take effect at once: tests here watch what
    // elements ask of the view, not the view's focus handling.
    bool set_focus(html::element* el, int, bool) override {
        focus_element = el;
        return true;
    }
    void post_set_focus(html::element* el, int, bool) override { focus_element = el; }
    bool has_mutation_scope() const override { return scope_open; }

    void debug_output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        messages.push_back({subsystem, severity, tool::string(text).c_str()});
    }
    void on_document_parsed(html::document* d) override { calls.push_back({"on_document_parsed", d, 0}); }
    // Serves the data of `files` by URL (a success); other URLs fail. With `delay_data`
    // nothing is complete at once: requests wait in `waiting` until
    // `deliver` hands them their data through the view's dispatch.
    bool fetch_request_data(html::request* rq, bool wait) override {
        fetched.push_back(rq->url.c_str());
        if (delay_data) {
            waiting.push_back(rq);
            return false;
        }
        return serve(rq);
    }
    bool serve(html::request* rq) {
        auto it = files.find(rq->url.c_str());
        if (it == files.end()) return false;
        rq->data.push(reinterpret_cast<const unsigned char*>(it->second.data()), it->second.size());
        rq->succeeded = true;
        return true;
    }
    // The waiting request for the URL (the first one), with its data now.
    bool deliver(const std::string& url) {
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (url == (*it)->url.c_str()) {
                tool::handle<html::request> rq = *it;
                waiting.erase(it);
                serve(rq.get());
                dispatch_request(rq);
                return true;
            }
        return false;
    }
    // Every condition gets the answer of `media_result`.
    bool eval_media_query(html::document* d, tool::eval::conduit* c) override {
        ++media_evaluations;
        c->result = media_result;
        return media_result;
    }
    bool post(tool::handle<tool::functor> f, bool only_once) override {
        posted.push_back(f);
        return true;
    }
    void on_element_client_size_changed(html::element* el) override {
        calls.push_back({"on_element_client_size_changed", el, 0});
    }
    html::iwindow* get_iwindow_of(html::element* el) override { return &window; }
    gool::font* get_font(html::style* s) override { return font; }
    bool px_as_dip() const override { return px_dip; }

    html::pointi screen_pos() override { return {}; }
    html::pointi client_screen_pos() override { return client_screen; }
    html::pointi cursor_pos() override { return {}; }
    html::sizei client_dim() override { return client; }
    html::sizei window_dim() override { return {800, 600}; }
    void invalidate(const html::recti& r) override {}
    void update() override {}
    html::recti screen_workarea() override { return workarea; }
    void do_request_idle() override {}
    void set_timer(uint64_t uid, uint32_t ms, uint64_t& platform_handle) override {}

    // Element geometry's view services.
    html::update_queue* get_update_queue() override { return use_queue ? &queue : nullptr; }
    bool scroll_window(html::pointi pos, html::element* el, html::SCROLL_MANNER manner, bool clamp,
                       bool flag) override {
        calls.push_back({"scroll_window", el, pos.y});
        return true;
    }
    void on_element_client_size_changing(html::element* el, bool is_width, int size) override {
        calls.push_back({is_width ? "client_width_changing" : "client_height_changing", el, size});
    }
    using html::view::refresh;
    void refresh(html::element* el, const html::recti& area) override {
        calls.push_back({"refresh", el, 0});
        html::view::refresh(el, area);
    }
    // Timers and update commits are recorded, then run as the view runs them.
    html::timer_def* start_timer(html::element* el, uint32_t ms, uint64_t id, html::TIMER_KIND kind) override {
        started_timers.push_back({el, ms, id, kind});
        return html::view::start_timer(el, ms, id, kind);
    }
    void commit_update(bool redraw) override {
        calls.push_back({"commit_update", nullptr, redraw});
        html::view::commit_update(redraw);
    }
    struct timer {
        html::element* el;
        uint32_t ms;
        uint64_t id;
        html::TIMER_KIND kind;
        bool operator==(const timer&) const = default;
    };

    struct message {
        unsigned subsystem, severity;
        std::string text;
        bool operator==(const message&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const message& m) {
            return os << "{" << m.subsystem << ", " << m.severity << ", \"" << m.text << "\"}";
        }
    };

    // The calls with the given operation name, in order.
    std::vector<call> of(const std::string& op) const {
        std::vector<call> r;
        for (const call& c : calls)
            if (c.op == op) r.push_back(c);
        return r;
    }

    std::vector<call> calls;
    std::vector<message> messages;
    std::map<std::string, std::string> files;
    std::vector<std::string> fetched;
    std::vector<tool::handle<tool::functor>> posted;
    std::vector<timer> started_timers;
    bool delay_data = false;
    std::vector<tool::handle<html::request>> waiting;
    html::iwindow& window = *this;
    html::recti workarea = html::recti(0, 0, 1920, 1080);
    gool::font* font = nullptr;
    bool px_dip = true;
    gool::sizei client = gool::sizei(300, 150);
    bool media_result = true;
    int media_evaluations = 0;
    bool accept_mutations = true;
    bool scope_open = false;
    html::element* anchor = nullptr;
    html::pointi client_screen;
    fake_update_queue queue;
    bool use_queue = false;
};

using html::element;
using html::node;
using html::tag;
using nh = tool::handle<html::node>;
using eh = tool::handle<html::element>;

inline eh el(unsigned t, std::initializer_list<nh> kids = {}) {
    eh e(new element(t));
    for (const nh& k : kids) e->append(k, nullptr);
    return e;
}

// An element whose hand-made style record stays: style resolution would
// otherwise clear it when the element joins a parent.
class styled_element : public html::element {
public:
    using element::element;
    void clear_style() override {}
};

inline eh styled_el(unsigned t, std::initializer_list<nh> kids = {}) {
    eh e(new styled_element(t));
    for (const nh& k : kids) e->append(k, nullptr);
    return e;
}

inline nh txt(const char16_t* s) { return nh(new html::text(tool::wchars(s))); }

inline eh with_id(eh e, const char16_t* id) {
    e->atts.set(html::ATTR_ID, tool::wchars(id));
    return e;
}

// The children as text: tag names, "#" for text, "!" for comments.
inline std::string shape(const element* e) {
    std::string s;
    for (const nh& c : e->children) {
        if (!s.empty()) s += ' ';
        if (c->is_element())
            s += c->node_name().c_str();
        else
            s += c->is_comment() ? "!" : "#";
    }
    return s;
}

// Every child's parent and index agree with the list.
inline bool links_consistent(const element* e) {
    for (int i = 0; i < e->children.size(); ++i)
        if (e->children[i]->parent.ptr() != e || e->children[i]->node_index() != i) return false;
    return true;
}

} // namespace html_test
