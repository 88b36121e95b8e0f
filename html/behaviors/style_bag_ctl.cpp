/*
 * Turns an element's text into a style sheet of its document and takes that sheet out again.
 * Attaching, replacing the text, the two script methods and a change of the disabled state all
 * work through load and unload_style_sheet, then call drop_styles so that styles are resolved
 * against the new set of sheets. Attach and detach read the element's sequential id to tell
 * whether a sheet is already there.
 */
#include "html/behaviors/style_bag_ctl.h"
#include "html/behaviors/families.h"
#include "html/css/style_loading.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/layout/layout_validation.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

tool::handle<style_bag_ctl_factory> _style_bag_ctl_factory;

namespace {
constexpr int DISABLED_STATE_CHANGE = 18;

// The element's text parsed as its sheet.
void load(document* d, view& v, element* el) {
    tool::ustring text = el->get_text(v);
    (void)d->load_style(el, text);
}
} // namespace

const char* style_bag_ctl::behavior_name() const { return factory_name(_style_bag_ctl_factory, "style-bag"); }

bool style_bag_ctl::attach(view& v, element* el) {
    if (el->pview() != &v) return true;
    document* d = el->doc();
    // A style element of the markup was loaded when it closed.
    if (d && el->sequential_id().is_empty() && !el->is_disabled()) {
        v.refresh(d, recti());
        load(d, v, el);
        d->drop_styles(&v);
    }
    return true;
}

void style_bag_ctl::detach(view& v, element* el) {
    if (el->pview() != &v) return;
    document* d = el->doc();
    // The counterpart of the test in attach: an empty id means no sheet came from this element, so
    // there is nothing to take out.
    if (!d || el->sequential_id().is_empty()) return;
    v.refresh(d, recti());
    unload_style_sheet(d, el);
    d->drop_styles(&v);
}

bool style_bag_ctl::set_text(view& v, element& el, tool::wchars text) {
    document* d = el.doc();
    if (!d) return false;
    // The old sheet goes before its source text does; load then reads the single new text node.
    unload_style_sheet(d, &el);
    el.clear(&v);
    el.append(tool::handle<node>(new html::text(text)), &v);
    load(d, v, &el);
    d->drop_styles(&v);
    return true;
}

bool style_bag_ctl::get_text(view&, element& el, tool::ustring& out) {
    // Leaves out untouched unless the element has exactly one child and it is text, the shape
    // set_text produces. The answer is true either way.
    if (el.children.size() == 1 && el.children[0]->is_text()) out = el.children[0]->get_node_text();
    return true;
}

bool style_bag_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value*, size_t argc,
                                     tool::value&) {
    const bool activate = name == tool::chars("activate"), deactivate = name == tool::chars("deactivate");
    if (argc || !(activate || deactivate)) return false;
    document* d = el->doc();
    if (!d) return true;
    // Unloading comes first for activate too, so a repeated activate replaces the sheet instead of
    // adding it again.
    unload_style_sheet(d, el);
    if (activate) {
        load(d, v, el);
        d->drop_styles(&v);
    } else {
        d->drop_styles(&v);
        measure_inplace(v, *d, false);
        v.refresh(d, recti());
    }
    return true;
}

bool style_bag_ctl::on(view& v, element* el, event_behavior& e) {
    // A change that bubbles up from a descendant has another target and is ignored.
    if (e.event_code() != DISABLED_STATE_CHANGE || e.target.get() != el || e.is_sinking()) return false;
    document* d = el->doc();
    if (!d) return false;
    unload_style_sheet(d, el);
    if (el->is_disabled()) {
        d->drop_layout(&v);
        measure_inplace(v, *d, false);
    } else {
        load(d, v, el);
    }
    d->drop_styles(&v);
    v.refresh(d, recti());
    return true;
}

void init_style_bag() {
    _style_bag_ctl_factory = new style_bag_ctl_factory();
    ctl_factory::add(_style_bag_ctl_factory.get());
}

} // namespace html::behavior
