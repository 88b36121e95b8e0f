// Which open elements a new element implicitly closes, and whether it is
// accepted; stray text in table structure.
#include "html/dom/dom_builder.h"
#include "html/dom/markup_istream.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "html/dom/text.h"

namespace html {

namespace {
using ids = tool::slice<unsigned>;

const unsigned html_only[] = {tag::HTML};
const unsigned body_only[] = {tag::BODY};
const unsigned head_only[] = {tag::HEAD};
const unsigned table_only[] = {tag::TABLE};
const unsigned row_groups[] = {tag::THEAD, tag::TBODY, tag::TFOOT};
const unsigned row_only[] = {tag::TR};
const unsigned cells[] = {tag::TD, tag::TH};
const unsigned row_parents[] = {tag::TABLE, tag::TBODY, tag::THEAD, tag::TFOOT};
const unsigned dl_only[] = {tag::DL};
const unsigned dl_items[] = {tag::DD, tag::DT};
const unsigned lists[] = {tag::UL, tag::OL, tag::MENU, tag::DIR};
const unsigned li_only[] = {tag::LI};
// Text outside cells is out of place inside these.
const unsigned table_structure[] = {tag::TABLE, tag::TBODY, tag::THEAD, tag::TFOOT, tag::TR};

template <size_t N> ids list(const unsigned (&a)[N]) { return ids(a, N); }

bool in(ids l, unsigned t) { return l.index_of(t) >= 0; }

// Here U+00A0 is content, not white space.
bool is_blank(tool::wchars s) {
    for (char16_t c : s)
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
            return false;
    return true;
}
} // namespace

bool dom_builder::check_state(unsigned t) {
    switch (t) {
    case tag::BODY:
        return check_containment(t, list(html_only), list(body_only));
    case tag::HEAD:
        return check_containment(t, list(html_only), list(head_only));
    case tag::TBODY:
    case tag::THEAD:
    case tag::TFOOT:
        // An open row group ends here; the new one is added all the same,
        // with its own tag and attributes.
        check_containment(t, list(table_only), list(row_groups));
        return true;
    case tag::TD:
    case tag::TH:
        check_containment(t, list(row_only), list(cells));
        break;
    case tag::TR:
        check_containment(t, list(row_parents), list(row_only));
        break;
    case tag::DD:
    case tag::DT:
        check_containment(t, list(dl_only), list(dl_items));
        break;
    case tag::LI:
        check_containment(t, list(lists), list(li_only));
        break;
    case tag::P:
        break;
    default: {
        tag::TAG_TYPE type = tag::type(t);
        if (type != tag::TAG_BLOCK && type != tag::TAG_TABLE) return true;
        break;
    }
    }
    close_paragraph(t);
    return true;
}

void dom_builder::close_by_tail(element* e, unsigned t) {
    // Once a parse: markup that does this once does it throughout. Markup
    // from outside is no author's to mend: its reader speaks for it.
    if (!misplaced && !outside)
        debug_printf(pview, 0, 1, "<%s> element is not allowed at (%s(%d))\n", tag::symbol_name(t).c_str(),
                     input.url.c_str(), input.line);
    misplaced = true;
    bool s, en;
    reader.take_markers(s, en);
    on_tail(e->tag_id(), s, en);
}

bool dom_builder::check_containment(unsigned t, ids stop, ids close) {
    for (element* e = current; e && e != container; e = e->parent.ptr()) {
        unsigned et = e->tag_id();
        if (in(stop, et)) return true;
        if (in(close, et)) {
            close_by_tail(e, t);
            return false;
        }
    }
    return true;
}

void dom_builder::close_paragraph(unsigned t) {
    for (element* e = current; e && e != container; e = e->parent.ptr()) {
        tag::TAG_TYPE type = tag::type(e->tag_id());
        if (type == tag::TAG_INLINE || type == tag::TAG_INFO || type == tag::TAG_UNKNOWN) continue;
        if (e->tag_id() == tag::P) close_by_tail(e, t);
        return;
    }
}

bool dom_builder::fix_text_containment(node* t) {
    ids structure = list(table_structure);
    if (!in(structure, current->tag_id()) || is_blank(t->chars())) return false;
    // In front of the outermost table element of the chain, never outside
    // the container.
    element* e = current;
    int at = -1;
    while (in(structure, e->tag_id())) {
        element* p = e->parent.ptr();
        if (!p || e == container) return false;
        at = e->node_index();
        e = p;
    }
    e->insert(at, tool::handle<node>(t), nullptr);
    // The fragment being inserted there moves on with it.
    if (e == container && insert_index != UNDEFINED_INT && at <= insert_index) ++insert_index;
    return true;
}

} // namespace html
