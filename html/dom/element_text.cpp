// The document text and UI text of an element, and replacing its content by
// text or HTML.
#include "html/behaviors/ctl.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/dom/trust.h"
#include "html/dom/waiting_content.h"
#include "html/view/view.h"

namespace html {

// The first case that applies wins: a br gives a line break, an alt attribute stands in for all
// content, then come the children, and last the value attribute. An atomic box gives its value
// unless whole is set or it has children and none of them is an element. So a box holding just
// text is still walked, while an empty one yields its value.
void element::emit_text(tool::array<char16_t>& out, bool whole) const {
    if (is_br()) {
        out.push(tool::wchars(u"\r\n"));
        return;
    }
    int alt = atts.find(ATTR_ALT);
    if (alt >= 0) {
        out.push(atts.items[alt].value.chars());
        return;
    }
    if (whole || !is_atomic_box() || (!children.is_empty() && !first_element())) {
        for (const tool::handle<node>& c : children)
            if (!c->is_comment() && shows_child(this, c)) c->emit_text(out, whole);
        return;
    }
    int value = atts.find(ATTR_VALUE);
    if (value >= 0) out.push(atts.items[value].value.chars());
}

tool::ustring element::get_text(view& v) const {
    tool::ustring r;
    // The behaviors' get_text takes a non-const element, hence the cast.
    element& self = const_cast<element&>(*this);
    if (ask_behaviors(behavior.get(), [&](ctl& b) { return b.get_text(v, self, r); })) return r;
    if (children.is_empty()) return {};
    // A lone text child is copied straight out, without filling a buffer through emit_text.
    if (children.size() == 1 && children[0]->is_text()) return tool::ustring(children[0]->chars());
    tool::array<char16_t> buf;
    emit_text(buf, true);
    return tool::ustring(buf.items());
}

namespace {

// The elements of this thread's views whose content waits: few, mostly none.
tool::array<tool::weak_handle<element>>& waiting_content() {
    // The handles are weak, so being listed does not keep an element alive; entries that died are
    // swept out by note_content_waiting.
    thread_local tool::array<tool::weak_handle<element>> list;
    return list;
}

} // namespace

void note_content_waiting(element& el, bool waiting) {
    auto& list = waiting_content();
    // Runs backwards so that removing entry i does not shift those still to be visited. Taking out
    // el itself as well means the push below cannot list it twice.
    for (int i = list.size(); i-- > 0;)
        if (!list[i].ptr() || list[i].ptr() == &el) list.remove(i);
    if (waiting) list.push(tool::weak_handle<element>(&el));
}

void make_content_whole(const element& el, bool within) {
    auto& list = waiting_content();
    if (list.is_empty()) return;
    // Strong handles are gathered first: a behavior called below may end up in
    // note_content_waiting, which alters the list, and an element must outlive its own call.
    tool::array<tool::handle<element>> due;
    for (const tool::weak_handle<element>& w : list)
        if (element* e = w.ptr(); e && (e == &el || (within && e->belongs_to(&el, false))))
            due.push(tool::handle<element>(e));
    for (const tool::handle<element>& e : due)
        if (view* v = e->pview())
            ask_behaviors(e->behavior.get(), [&](ctl& c) { return c.complete_content(*v, e.get()); });
}

tool::ustring element::get_node_text() const {
    // All of the text: content a behavior takes in slices is made whole first.
    make_content_whole(*this, true);
    tool::array<char16_t> a;
    emit_text(a, true);
    return tool::ustring(a.items());
}

void element::set_node_text(tool::wchars s, view* v) { set_text(v, s); }

void element::set_text(view* v, tool::wchars s) {
    // The old content goes first, then one new text node is added, even when s is empty.
    clear(v);
    append(tool::handle<node>(new text(s)), v);
}

void element::set_text_value(view& v, tool::wchars s) {
    // A behavior that accepts the text ends the matter: the children stay untouched and no update
    // is queued from here.
    if (ask_behaviors(behavior.get(), [&](ctl& b) { return b.set_text(v, *this, s); })) return;
    refresh(&v);
    set_text(&v, s);
}

void element::set_html_value(view& v, tool::bytes html) {
    // Holds the element through the behavior's call and the parsing, either of which may drop
    // other references to it.
    tool::handle<element> self(this);
    if (ask_behaviors(behavior.get(), [&](ctl& b) { return b.set_html(v, *this, html); })) return;
    v.set_element_html(self, html, 0, tool::string());
}

void element::refresh(view* v) {
    if (v) v->add_to_update(this, CHANGE_DIMENSION);
}

void element::get_ui_text(view& v, tool::array<char16_t>& out) const {
    // The kind of element may supply the whole text itself. Otherwise the text is that of the UI
    // children in turn; text nodes add nothing on this path, since just elements are collected.
    if (kind->get_ui_text(v, *this, out)) return;
    tool::array<tool::handle<element>> parts;
    collect_ui_children(parts);
    for (const tool::handle<element>& e : parts)
        e->get_ui_text(v, out);
}

element* element::marker_element() const { return generated ? generated->marker.get() : nullptr; }

element* element::shade_element() const { return generated ? generated->shade.get() : nullptr; }

void element::ui_content_children(tool::array<tool::handle<element>>& out) const {
    if (kind->ui_content_children(*this, out)) return;
    for (const tool::handle<node>& c : children)
        if (c->is_element()) out.push(tool::handle<element>(static_cast<element*>(c.get())));
}

// The order is ::before, the content children, ::after, ::marker, ::shade, with absent parts left
// out.
void element::collect_ui_children(tool::array<tool::handle<element>>& out) const {
    if (!generated) {
        ui_content_children(out);
        return;
    }
    if (generated->before) out.push(generated->before);
    ui_content_children(out);
    for (element* e : {generated->after.get(), generated->marker.get(), generated->shade.get()})
        if (e) out.push(tool::handle<element>(e));
}

// The order is spelled out rather than left to member destruction; content_text is not named here
// and goes after the body has run.
css_content::~css_content() {
    // Released from the last to the first.
    extra.reset();
    shade.reset();
    marker.reset();
    after.reset();
    before.reset();
}

} // namespace html
