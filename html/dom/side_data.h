#pragma once
// Side data of an element: facts most elements never have (a source line,
// a style sheet's origin key, a value to apply later, the HTML last applied)
// live as counted holders in one list per element (element::side_data)
// rather than as fields. Each holder class has its own type marker; readers
// take the first holder of their class.
#include "html/dom/element.h"
#include "tool/value.h"

namespace html {

class html_holder : public tool::resource_x<html_holder> {
public:
    explicit html_holder(const tool::ustring& t) : text(t) {}
    tool::ustring text;
};

class line_no_holder : public tool::resource_x<line_no_holder> {
public:
    explicit line_no_holder(int l) : line(l) {}
    int line;
};

class value_holder : public tool::resource_x<value_holder> {
public:
    explicit value_holder(const tool::value& v) : val(v) {}
    tool::value val;
};

class sequential_id_holder : public tool::resource_x<sequential_id_holder> {
public:
    explicit sequential_id_holder(const tool::string& s) : id(s) {}
    tool::string id;
};

// Calls `visit` with each holder of class H in list order until it answers
// true; answers whether one did.
// The forced style set of an element's subtree (element::forced_set, not in
// the side-data list): the set's name, the URL of the sheet defining it,
// whether it applies after the document's rules, and the bag once found.
class style_set_holder : public tool::resource_x<style_set_holder> {
public:
    style_set_holder();
    ~style_set_holder() override;

    tool::string name;
    tool::string url;
    int32_t flag = 0; // 1: applies after the document's rules
    mutable tool::handle<style_bag> bag; // cached by the cascade
    element* owner = nullptr;            // the element that set it; not counted
};

template <typename H, typename VISIT> bool find_side_data(const element& el, VISIT visit) {
    for (const tool::handle<tool::resource>& r : el.side_data())
        if (r->is_of_type(H::marker()) && visit(dynamic_cast<const H*>(r.get()))) return true;
    return false;
}

} // namespace html
