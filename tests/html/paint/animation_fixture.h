#pragma once
// A styled document on a view with a manual clock, a window that may be
// hidden or unbound, and the view's real posted-event queue to read the
// start and end notifications from.
#include <string>
#include <vector>
#include "../dom/restyle_fixture.h"
#include "html/paint/animators.h"

namespace html_test {

class anim_view : public restyle_view {
public:
    uint32_t get_ticks() override { return now; }
    // Bound to a pretend native window without joining the registry.
    void attached(void*) override {}
    void detached(void*) override {}
    bool is_window_visible() override { return shown; }
    bool check_mouse(bool) override {
        ++mouse_checks;
        return false;
    }
    void commit_update(bool redraw) override { ++commits; }
    void bind() { set_native_handle(this); }

    // The posted notifications as "start transition", "end animate", in order.
    std::vector<std::string> notes() const {
        std::vector<std::string> out;
        for (const auto& e : posted_events)
            if (e->event_code() == 160 || e->event_code() == 161)
                out.push_back(std::string(e->reason() == 1 ? "start " : "end ") +
                              tool::string(e->data.get()).c_str());
        return out;
    }

    uint32_t now = 1000;
    bool shown = true;
    int mouse_checks = 0;
    int commits = 0;
};

// An animation that writes what happens to it into a log and answers the
// delays it is given.
class probe_animation : public html::animation {
public:
    probe_animation(std::string id, std::vector<std::string>* log, uint32_t first = 16, uint32_t every = 16)
        : id(std::move(id)), log(log), first(first), every(every) {}
    const char* name() const override { return id.c_str(); }
    bool is_finite(html::view&, html::element*) override { return finite; }
    bool animates_style() const override { return styled; }
    uint32_t start(html::view&, html::element*, const html::style*, const html::style*) override {
        log->push_back("start " + id);
        return first;
    }
    uint32_t step(html::view& v, html::element* el, uint32_t now) override {
        log->push_back("step " + id + " " + std::to_string(now));
        if (on_step) on_step(v, el);
        return steps_left-- > 0 ? every : 0;
    }
    void stop(html::view& v, html::element* el) override {
        log->push_back("stop " + id);
        animation::stop(v, el);
    }
    std::string id;
    std::vector<std::string>* log;
    uint32_t first, every;
    int steps_left = 1000;
    bool finite = true;
    bool styled = false;
    std::function<void(html::view&, html::element*)> on_step;
};

struct animation_fixture : test::with_application {
    anim_view v;
    tool::handle<html::document> doc;
    std::vector<std::string> log;

    ~animation_fixture() override {
        v.remove_all_animations();
        v.set_native_handle(nullptr);
        html::application::destroy_stock_styles();
    }
    void load(const std::string& markup, const std::string& css = "") {
        doc = parse(markup);
        doc->pview(&v);
        if (!css.empty()) {
            tool::ustring text(tool::chars(css.data(), css.size()));
            html::parse_style_sheet(doc->next_style_key(), text.chars(), doc.get(), tool::string("t.css"), {});
        }
        // No stock rules another test left behind (they may hide a div).
        html::application::destroy_stock_styles();
        html::application::set_stock_styles(tool::chars(), false);
    }
    html::element* by_id(const char16_t* id) { return doc->find_by_id(tool::wchars(id), true, false); }
    tool::handle<probe> add_probe(html::element* parent, unsigned t = html::tag::DIV) {
        tool::handle<probe> p(new probe(t));
        p->visible = true;
        parent->append(p.get(), nullptr);
        p->get_style(v, doc.get());
        return p;
    }
    tool::handle<probe_animation> probe_anim(std::string id, uint32_t first = 16, uint32_t every = 16) {
        return new probe_animation(std::move(id), &log, first, every);
    }
    // One display-link frame at the tick.
    void frame_at(uint32_t t) {
        v.now = t;
        v.on_animation_frame();
    }
    int count(const std::string& entry) const {
        int n = 0;
        for (const std::string& s : log) n += s == entry;
        return n;
    }
};

} // namespace html_test
