#pragma once
// A document on a view that also records repaints and makes recording
// behaviors by name, for attribute changes and style change handling.
#include <set>
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/view/event.h"
#include "element_style_fixture.h"

namespace html_test {

// Writes what it is told into a shared log: "attach a", "detach a",
// "attr a 47", "lang a", "theme a", "dir a", "style a 4".
class logging_ctl : public html::ctl {
public:
    logging_ctl(std::string name, std::vector<std::string>* log, bool accept = true)
        : name(std::move(name)), log(log), accept(accept) {
        subscription = 0; // hears the subscribed groups only when a test asks
    }
    const char* behavior_name() const override { return name.c_str(); }
    bool attach(html::view&, html::element*) override { return put("attach"), accept; }
    void detach(html::view&, html::element*) override { put("detach"); }
    void on_attr_change(html::view&, html::element*, unsigned n) override { put("attr", int(n)); }
    void on_lang_change(html::view&, html::element*) override { put("lang"); }
    void on_theme_change(html::view&, html::element*) override { put("theme"); }
    void on_dir_change(html::view&, html::element*) override { put("dir"); }
    void on_style_changed(html::view&, html::element*, unsigned kind) override { put("style", int(kind)); }

    std::string name;
    std::vector<std::string>* log;
    bool accept;

private:
    void put(const char* what, int n = -1) {
        if (log) log->push_back(std::string(what) + " " + name + (n >= 0 ? " " + std::to_string(n) : ""));
    }
};

class restyle_view : public fake_view {
public:
    // The view lives in the fixture: the counts the view takes on itself
    // while it makes behaviors never delete it.
    restyle_view() { add_ref(); }
    void refresh(html::element* el, const html::recti&) override { calls.push_back({"refresh", el, 0}); }
    // Known names make logging behaviors; names in `refused` refuse to attach.
    tool::handle<html::ctl> create_behavior(html::element*, tool::chars name) override {
        std::string n(name.start, name.length);
        if (!known.count(n)) return nullptr;
        return new logging_ctl(n, &log, !refused.count(n));
    }
    std::vector<std::string> log;
    std::set<std::string> known{"a", "b", "c", "video"};
    std::set<std::string> refused;
};

// An element that counts layout-tree drops and may call itself visible.
class probe : public watched {
public:
    using watched::watched;
    bool is_it_visible(html::view*) const override { return visible; }
    bool visible = false;
};

struct restyle : test::with_application {
    restyle_view v;
    tool::handle<html::document> doc;

    ~restyle() override { html::application::destroy_stock_styles(); }

    void load(const std::string& markup, const std::string& css = "", const std::string& stock = "") {
        doc = parse(markup);
        doc->pview(&v);
        if (!css.empty()) {
            tool::ustring text(tool::chars(css.data(), css.size()));
            html::parse_style_sheet(doc->next_style_key(), text.chars(), doc.get(), tool::string("t.css"), {});
        }
        html::application::set_stock_styles(tool::chars(stock.data(), stock.size()), false);
    }
    html::element* by_id(const char16_t* id) { return doc->find_by_id(tool::wchars(id), true, false); }
    // A probe of the tag appended under the parent, styled.
    tool::handle<probe> add_probe(html::element* parent, unsigned t, const char16_t* id = nullptr) {
        tool::handle<probe> p(new probe(t));
        if (id) p->atts.set(html::ATTR_ID, tool::wchars(id));
        parent->append(p.get(), nullptr);
        p->get_style(v, doc.get());
        return p;
    }
    // Determines the element's style again, as the update queue would.
    void restyle_now(html::element* e) { e->reset_styles(v); }
    // The calls of the operation on the element.
    int count(const std::string& op, const html::element* e, int kind = -1) const {
        int n = 0;
        for (const call& c : v.calls)
            if (c.op == op && c.el == e && (kind < 0 || c.kind == kind)) ++n;
        return n;
    }
};

inline unsigned attr_id(const char* name) { return gool::name::symbol(name); }

} // namespace html_test
