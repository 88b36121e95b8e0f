// Generated content: the ::before, ::after, ::marker and ::shade parts and
// the content text a style gives an element, and the node list layout walks.
#include "html/dom/generated_content.h"
#include "gool/name.h"
#include "html/css/style.h"
#include "html/css/style_def.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include "tool/function_value.h"

namespace html {

namespace {

constexpr unsigned TAG_BEFORE = 34, TAG_AFTER = 35, TAG_MARKER = 36, TAG_SHADE = 37;
constexpr unsigned FLAG_SHADE = 1u << 10;
constexpr int DISPLAY_CONTENTS = 4;

// Only a call that attr_argument accepts can match; plain text content reads no attribute.
bool content_reads(const tool::value& content, tool::chars name) {
    bool parent_attr = false;
    const tool::value* arg = attr_argument(content, parent_attr);
    return arg && tool::string(arg->get(u"")) == tool::string(name);
}

bool style_asks(const style* st, int32_t bit) { return st && (st->dependency_flags & unsigned(bit)); }

// The part exists while the style asks for it; a change is counted when it
// is asked (kept or made) or dropped.
void keep_part(view& v, element& el, tool::handle<element>& part, bool asked, unsigned tag, bool& changed) {
    if (asked) {
        if (!part) {
            if (tag == TAG_SHADE) {
                part = new element(TAG_SHADE);
                // A shade is a bare element carrying its own flag, while the marker is a text
                // block and ::before and ::after are anonymous paragraphs obtained from the view.
                part->flags |= FLAG_SHADE;
            } else if (tag == TAG_MARKER) {
                part = el.create_text_block(v, tool::wchars());
            } else {
                part = v.get_anonymous_para(tag);
            }
        }
        // Set again on a kept part too, not just on a new one.
        part->parent = &el;
        part->set_owner(&el);
        // Asked ::before and ::after parts count as a change even when merely kept, so the caller
        // drops the layout each time. ::marker and ::shade count only when dropped.
        if (tag == TAG_BEFORE || tag == TAG_AFTER) changed = true;
    } else if (part && part->tag_id() == tag) {
        // The view is told while the handle still holds the part; clearing the handle may free it.
        part->stray(&v);
        part = nullptr;
        changed = true;
    }
}

void push_children(view& v, const element& el, tool::array<tool::handle<node>>& out) {
    for (const tool::handle<node>& c : el.children) {
        if (c->is_element()) {
            const element& ce = static_cast<const element&>(*c);
            // An element with display contents is replaced by its children, at any depth: from a,
            // b(c, d), e with such a b, the list gets a, c, d, e. The generated parts of b are not
            // added.
            if (ce.style->display.raw() == DISPLAY_CONTENTS) {
                push_children(v, ce, out);
                continue;
            }
        }
        out.push(c);
    }
}

} // namespace

// parent_attr is written only once a call with one parameter is found, so callers should rely on
// it only when the result is not null.
const tool::value* attr_argument(const tool::value& content, bool& parent_attr) {
    if (!content.is_function()) return nullptr;
    const tool::function_value* f = content.get_function();
    if (!f || f->params.size() != 1) return nullptr;
    parent_attr = f->name == u"parent-attr";
    if (!parent_attr && f->name != u"attr") return nullptr;
    const tool::value& arg = f->params.value(0);
    return arg.is_string() ? &arg : nullptr;
}

const element* attr_source(const element* el, bool parent_attr) {
    const element* from = el;
    // A ::shade reads its own attributes; the other parts step to their owner, or to the parent if
    // no owner is set. For the ::before of an li in a ul, attr reads the li and parent-attr the
    // ul.
    if (el->pseudo_element_tag() && el->pseudo_element_tag() != TAG_SHADE)
        from = el->owner.ptr() ? el->owner.ptr() : el->parent.ptr();
    if (parent_attr) from = from ? from->parent.ptr() : nullptr;
    return from;
}

tool::ustring content_value_text(const tool::value& content, const element* el) {
    if (content.is_string()) return content.get(u"");
    if (!content.is_function() || !el) return tool::ustring(); // todo: counters and quotes
    const tool::function_value* f = content.get_function();
    // Worked out here and not taken from attr_argument, because the fallback for a rejected
    // argument also depends on it, and attr_argument may return without setting its flag.
    const bool parent_attr = f && f->name == u"parent-attr";
    if (!f || (!parent_attr && f->name != u"attr")) return tool::ustring();
    bool unused;
    const tool::value* arg = attr_argument(content, unused);
    if (!arg) return parent_attr ? tool::ustring() : content.get(u"");
    const element* from = attr_source(el, parent_attr);
    if (!from) return tool::ustring();
    return from->atts.get(gool::name::symbol(tool::string(arg->get(u""))));
}

// The ::shade part keeps its style.
void css_content::clear_style() {
    for (element* e : {before.get(), after.get()})
        if (e) e->clear_style();
    if (marker) marker->clear_style();
}

// Runs in two halves: the element's own content value becomes a text node, then the four parts are
// matched to what st asks for. Either half may report a change, and the layout is dropped once at
// the end.
void element::set_style_generated_content(view& v, html::style* st) {
    bool changed = false;
    const tool::value& content = cascaded_style->content;
    if (!content.is_undefined()) {
        // A content value that yields no text still makes a node, and get_nodes then shows that
        // empty node in place of the children.
        tool::ustring txt = content_value_text(content, this);
        if (!generated) generated = new css_content();
        text* old = generated->content_text.get();
        // The node is replaced only when the characters differ, so restyling with the same content
        // does not by itself cost a new layout.
        if (!old || !(tool::ustring(old->chars()) == txt)) {
            tool::handle<text> t(new text(txt.chars()));
            t->parent = this;
            t->set_owner(this);
            generated->content_text = t;
            changed = true;
        }
    } else if (generated && generated->content_text) {
        generated->content_text = nullptr;
        changed = true;
    }
    if (!(flags & ANONYMOUS)) {
        bool asked = style_asks(st, style_def::PSEUDO_BEFORE) || style_asks(st, style_def::PSEUDO_AFTER) ||
                     style_asks(st, style_def::PSEUDO_MARKER) || style_asks(st, style_def::PSEUDO_SHADE);
        if (asked && !generated) generated = new css_content();
        // Entered even when nothing is asked any more, since that is how parts left from an
        // earlier style are dropped.
        if (generated) {
            keep_part(v, *this, generated->after, style_asks(st, style_def::PSEUDO_AFTER), TAG_AFTER, changed);
            keep_part(v, *this, generated->before, style_asks(st, style_def::PSEUDO_BEFORE), TAG_BEFORE, changed);
            keep_part(v, *this, generated->marker, style_asks(st, style_def::PSEUDO_MARKER), TAG_MARKER, changed);
            keep_part(v, *this, generated->shade, style_asks(st, style_def::PSEUDO_SHADE), TAG_SHADE, changed);
        }
    }
    if (changed && (flags & LAYOUT_SET)) drop_layout(nullptr);
}

// Gives layout the nodes in order: ::before, then the content, then ::after. It can also change
// the child list, as an editable element may first be given a text for the caret; ::marker and
// ::shade are not part of the list.
tool::slice<tool::handle<node>> element::get_nodes(view& v, tool::array<tool::handle<node>>& out) {
    out.clear();
    if ((state & STATE_CONTENT_EDITABLE) && shall_contain_text_at_start(this) && !(flags & ANONYMOUS)) {
        if (children.is_empty()) {
            append(new text(tool::wchars()), nullptr);
        } else {
            // Looks for the first child that is not a comment, a text or an element whose raw
            // display is 1. A space is inserted only if that is the very first child: an image
            // followed by text gets one, a text followed by an image does not. After the insertion
            // a text leads, so the next call adds nothing.
            node* first = nullptr;
            for (const tool::handle<node>& c : children) {
                if (c->is_comment() || c->is_text()) continue;
                if (c->is_element() && static_cast<element&>(*c).style->display.raw() == 1) continue;
                first = c.get();
                break;
            }
            if (first && first == children[0].get()) insert(0, new text(tool::wchars(u" ", 1)), nullptr);
        }
    }
    if (generated) {
        if (element* b = generated->before.get()) {
            // The links are renewed and the style resolved before layout sees the part.
            b->parent = this;
            b->set_owner(this);
            b->get_style(v, nullptr);
            out.push(tool::handle<node>(b));
        }
        // The element's own content text hides the children, yet ::before and ::after still
        // surround it.
        if (generated->content_text)
            out.push(tool::handle<node>(generated->content_text.get()));
        else
            push_children(v, *this, out);
        if (element* a = generated->after.get()) {
            a->parent = this;
            a->set_owner(this);
            a->get_style(v, nullptr);
            out.push(tool::handle<node>(a));
        }
    } else {
        push_children(v, *this, out);
    }
    return out.items();
}

bool shall_contain_text_at_start(const element* el) {
    if (!el) return false;
    unsigned t = el->tag_id();
    if (tag::content_model(t) == 1) return true;
    switch (t) {
    case tag::PRE:
    case tag::DIV:
    case tag::DD:
    case tag::DT:
    case tag::LI:
    case tag::BODY:
    case tag::TD:
    case tag::TH: return true;
    default: return false;
    }
}

// The answer leans towards true: a descendant whose attr() reads its own attribute of that name
// counts for el as well. The search stops at the first hit.
bool is_used_by_style_content(const element* el, tool::chars attr_name) {
    if (!el) return false;
    if (el->generated) {
        const css_content& g = *el->generated;
        const style* own = el->style.get();
        // A part counts only while the element's style still asks for it.
        if (g.before && style_asks(own, style_def::PSEUDO_BEFORE) && content_reads(g.before->style->content, attr_name))
            return true;
        if (g.after && style_asks(own, style_def::PSEUDO_AFTER) && content_reads(g.after->style->content, attr_name))
            return true;
        if (g.marker && style_asks(own, style_def::PSEUDO_MARKER) && content_reads(g.marker->style->content, attr_name))
            return true;
        // Looking at this only under generated is enough for content set by
        // set_style_generated_content, which creates generated whenever the cascaded content is
        // defined.
        if (content_reads(own->content, attr_name)) return true;
    }
    for (element* c = el->first_element(); c; c = el->next_child(c))
        if (is_used_by_style_content(c, attr_name)) return true;
    return false;
}

} // namespace html
