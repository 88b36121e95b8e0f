#include "html/dom/side_data.h"
#include "html/css/style_bag.h"

namespace html {

namespace {
void add(element& el, tool::resource* holder) {
    el.side_data_for_write().push(tool::handle<tool::resource>(holder));
}
} // namespace

const tool::array<tool::handle<tool::resource>>& element::no_side_data() {
    static const tool::array<tool::handle<tool::resource>> none;
    return none;
}

void element::line_no(int line) { add(*this, new line_no_holder(line)); }

int element::line_no() const {
    int line = UNDEFINED_INT;
    find_side_data<line_no_holder>(*this, [&](const line_no_holder* h) {
        line = h->line;
        return true;
    });
    return line;
}

void element::sequential_id(const tool::string& id) { add(*this, new sequential_id_holder(id)); }

tool::string element::sequential_id() const {
    tool::string id;
    find_side_data<sequential_id_holder>(*this, [&](const sequential_id_holder* h) {
        id = h->id;
        return true;
    });
    return id;
}

void element::delay_value(const tool::value& v) { add(*this, new value_holder(v)); }

tool::value element::delayed_value() {
    tool::value v;
    find_side_data<value_holder>(*this, [&](const value_holder* h) {
        v = h->val;
        return true;
    });
    if (rare)
        for (int i = rare->side_data.size(); i-- > 0;)
            if (rare->side_data[i]->is_of_type(value_holder::marker())) rare->side_data.remove(i);
    return v;
}

const tool::ustring* element::applied_html() const {
    const tool::ustring* text = nullptr;
    find_side_data<html_holder>(*this, [&](const html_holder* h) {
        text = &h->text;
        return true;
    });
    return text;
}

void element::applied_html(const tool::ustring& html) {
    // One record, updated in place: a second holder would leave the first
    // one answering, so that text applied again after another text would be
    // taken as unchanged and not applied.
    for (const tool::handle<tool::resource>& r : side_data())
        if (r->is_of_type(html_holder::marker())) {
            dynamic_cast<html_holder*>(r.get())->text = html;
            return;
        }
    add(*this, new html_holder(html));
}

style_set_holder::style_set_holder() = default;
style_set_holder::~style_set_holder() = default;

void element::forced_style_set(style_bag* bag) {
    tool::handle<style_set_holder> h(new style_set_holder());
    h->bag = bag;
    h->owner = this;
    forced_set = h;
}

void element::forced_style_set(const style_set_holder* h) {
    // Only a holder shared from an ancestor gives way; one the element set
    // itself stays, and an element without one does not take one here.
    if (forced_set && forced_set->owner != this) forced_set = const_cast<style_set_holder*>(h);
}

} // namespace html
