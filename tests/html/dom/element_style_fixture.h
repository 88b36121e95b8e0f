#pragma once
// A document on a recording view with style sheets, a fake stock sheet and
// an element class that counts the style steps tests watch.
#include "gool/fake_application.h"
#include "html/css/stock_styles.h"
#include "html/css/style.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "parse_helpers.h"

namespace html_test {

// An element whose presentational attributes are a given list and which
// counts the steps tests watch.
class watched : public html::element {
public:
    using element::element;
    tool::handle<html::style_prop_list> apply_attributes(html::view&, html::document*) override { return attrs; }
    void on_style_changed(html::view& v, html::document* d) override {
        ++changes;
        element::on_style_changed(v, d);
    }
    void drop_layout_tree(html::view* v, bool deep) override {
        ++layout_tree_drops;
        element::drop_layout_tree(v, deep);
    }
    void drop_style_and_state(html::view* v) override {
        ++state_drops;
        element::drop_style_and_state(v);
    }
    // The element's value, as a control would keep it.
    bool default_get_value(html::view&, tool::value& out, unsigned) override {
        out = value;
        return true;
    }
    bool default_set_value(html::view&, const tool::value& val, unsigned) override {
        value = val;
        ++value_sets;
        return true;
    }
    tool::handle<html::style_prop_list> attrs;
    tool::value value;
    int changes = 0, layout_tree_drops = 0, state_drops = 0, value_sets = 0;
};

struct element_style : test::with_application {
    fake_view v;
    tool::handle<html::document> doc;

    ~element_style() override { html::application::destroy_stock_styles(); }

    void load(const std::string& markup, const std::string& css = "", const std::string& stock = "") {
        doc = parse(markup);
        doc->pview(&v);
        if (!css.empty()) sheet(css);
        html::application::set_stock_styles(tool::chars(stock.data(), stock.size()), false);
    }
    void sheet(const std::string& css) {
        tool::ustring text(tool::chars(css.data(), css.size()));
        html::parse_style_sheet(doc->next_style_key(), text.chars(), doc.get(), tool::string("t.css"), {});
    }
    html::element* by_id(const char16_t* id) { return doc->find_by_id(tool::wchars(id), true, false); }
    html::style* style_of(const char16_t* id) { return by_id(id)->get_style(v, doc.get()); }
    // Puts a watched element of the tag under the parent.
    tool::handle<watched> add_watched(html::element* parent, unsigned t) {
        tool::handle<watched> w(new watched(t));
        parent->append(w.get(), nullptr);
        return w;
    }
};

} // namespace html_test
