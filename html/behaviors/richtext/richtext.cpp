// The rich text editor: attaching, its tag groups, the selection it keeps
// inside its editing root and the paragraph an empty editor gets.
#include "html/behaviors/richtext.h"
#include "gool/name.h"
#include "gool/path.h"
#include "html/behaviors/buttons.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/dom/canonicalize.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/error.h"
#include "tool/url.h"

namespace html::behavior {

// Registers the rich text editor and covers its life from attach to detach, along with the tag
// tests and selection rules it works by. Attaching makes the element editable, then either
// requests the document its source attribute names or gives an empty editor a first paragraph.
// Selections pass through a filter that drops ends outside the editing root. Detaching stops the
// timers and lets go of the undo history before the base class detaches.
OSTREL_CTL_FACTORY(richtext_ctl, richtext_ctl_factory, "richtext");
tool::handle<richtext_ctl_factory> _richtext_ctl_factory;

void init_richtext() {
    _richtext_ctl_factory = new richtext_ctl_factory();
    // The list gets a bare pointer, so the global handle is what holds a reference here.
    ctl_factory::add(_richtext_ctl_factory.get());
}

// --- tag groups

namespace {

// Tags without a constant of their own, looked up once.
struct named_tags {
    unsigned address = tag::symbol(tool::chars("address"), false);
    unsigned caption = tag::symbol(tool::chars("caption"), false);
    unsigned legend = tag::symbol(tool::chars("legend"), false);
};

// Built on the first call, not at program start, so the symbol lookups run only once a tag test
// needs them.
const named_tags& names() {
    static const named_tags t;
    return t;
}

} // namespace

bool is_list_tag(unsigned t) { return t == tag::UL || t == tag::OL || t == tag::MENU || t == tag::DIR; }

bool is_text_container_tag(unsigned t) {
    switch (t) {
    case tag::DIV:
    case tag::TD:
    case tag::TH:
    case tag::BLOCKQUOTE:
    case tag::FIELDSET:
    case tag::DD:
    case tag::DT:
    case tag::LI: return true;
    default: break;
    }
    // A name the table lacks looks up as 0, which is no tag.
    const named_tags& n = names();
    return t != 0 && (t == n.address || t == n.caption || t == n.legend);
}

// The range test relies on H1 to H6 being consecutive constants. BLOCKQUOTE is also a text
// container, so the two groups overlap.
bool is_phrasing_block_tag(unsigned t) {
    return t == tag::P || t == tag::BLOCKQUOTE || (t >= tag::H1 && t <= tag::H6);
}

// --- life

richtext_ctl::richtext_ctl() = default;

richtext_ctl::~richtext_ctl() {
    undo_position = 0;
    drop_tail();
}

const char* richtext_ctl::behavior_name() const { return factory_name(_richtext_ctl_factory, "richtext"); }

bool richtext_ctl::attach(view& v, element* el) {
    if (!el) return false;
    el->state = (el->state | element::STATE_CONTENT_EDITABLE) & ~element::STATE_CONTENT_NON_EDITABLE;
    htmlarea_ctl::attach(v, el);
    canonicalize(el);
    if (el->is_layout_valid()) v.add_to_update(el, CHANGE_MODEL);
    el->reset_styles(v);
    document* d = el->doc();
    if (!d) return false;
    const tool::string url = el->atts.get_url(d->url, ATTR_SRC);
    if (!url.is_empty()) {
        tool::handle<request> rq = new request(url.chars(), RT_DATA_HTML);
        rq->element = el;
        // Stored before the view gets the request, so code run from within request_data already
        // finds it here.
        pending_request = rq;
        v.request_data(rq);
    } else {
        // The caret position found is dropped: attaching fills an empty editor but selects
        // nothing.
        bookmark b;
        check_empty(v, b);
    }
    rq_spell_check(v);
    return true;
}

void richtext_ctl::detach(view& v, element* el) {
    if (self) {
        self->state &= ~element::STATE_CONTENT_EDITABLE;
        self->drop_styles(&v);
        v.stop_timer(self, BLINK_TIMER, TIMER_INTERNAL);
        v.stop_timer(self, SPELL_TIMER, TIMER_INTERNAL);
    }
    reserved = UNDEFINED_TYPE;
    // The steps hold nodes of the content, the content holds the editor: the
    // history goes with the element, or neither is ever freed.
    undo_position = 0;
    drop_tail();
    open_action = nullptr;
    htmlarea_ctl::detach(v, el);
}

// A read-only editor declines the keyboard and leaves role as it was.
bool richtext_ctl::wants_keyboard(element* el, tool::string* role) {
    if (is_readonly(el)) return false;
    if (role) *role = tool::string("text|textMultiLine");
    return true;
}

// The answer is in empty; the return value is true on every path. Two or more children count as
// content even if all are blank, a lone text is empty when it is only space, and a lone element
// decides for itself.
bool richtext_ctl::is_empty(view&, element* el, bool& empty) {
    empty = true;
    if (!el || el->children.is_empty()) return true;
    if (el->children.size() > 1) {
        empty = false;
        return true;
    }
    node* only = el->children[0].get();
    if (only->is_text()) empty = only->is_space();
    else empty = only->is_element() && static_cast<element*>(only)->is_empty();
    return true;
}

bool richtext_ctl::ime_allowed(element* el) const {
    return el && !ctl::is_readonly(el) && !el->atts.exists(gool::name::symbol("noime"));
}

// --- selection

bool richtext_ctl::select(view& v, const bookmark& caret_at, const bookmark& anchor_at) {
    // Formatting waiting for the next typed text belongs to the old caret, so any new selection
    // cancels it.
    shelved_spans.clear();
    shelved_removals.size(0);
    element* r = editing_root();
    auto inside = [&](const bookmark& b) {
        // An unset end passes through unchanged, while one outside the root becomes unset. With no
        // root, both do.
        return r && (!b.valid() || b.node->belongs_to(r, false)) ? b : bookmark();
    };
    return htmlarea_ctl::select(v, inside(caret_at), inside(anchor_at));
}

// True only when a paragraph was inserted, with b then at its start. Otherwise a valid b is kept
// and an unset one is advanced to the first position.
bool richtext_ctl::check_empty(view& v, bookmark& b) {
    if (self)
        self->state = (self->state | element::STATE_CONTENT_EDITABLE) & ~element::STATE_CONTENT_NON_EDITABLE;
    element* r = editing_root();
    if (!r) return false;
    if (r->children.is_empty()) {
        tool::handle<element> p = new element(tag::TEXT);
        p->state = (p->state | element::STATE_SYNTHETIC | element::STATE_CONTENT_EDITABLE) &
                   ~element::STATE_CONTENT_NON_EDITABLE;
        r->insert(r->children.size(), tool::handle<node>(p.get()), &v);
        // Layout comes before the caret position, which is found through it.
        r->check_layout(v);
        p->check_layout(v);
        b = p->start_caret_pos(v);
        return true;
    }
    if (!b.valid()) r->advance(v, b, ADVANCE_FIRST, pointi());
    return false;
}

} // namespace html::behavior
