#include "html/behaviors/form.h"
#include "sdk/eom_passport.h"
#include <new>
#include "html/behaviors/families.h"
#include "gool/name.h"
#include "html/behaviors/frame.h"
#include "html/behaviors/passport.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/pump.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/hash_table.h"
#include "tool/mime.h"
#include "tool/mm_file.h"
#include "tool/url.h"

namespace html::behavior {

tool::handle<form_ctl_factory> _form_ctl_factory;

namespace {

enum : int { CTL_BUTTON = 5, CTL_CHECK = 6, CTL_RADIO = 7, CTL_FILE = 24 };
enum : int { CLICK = 0, INPUT = 13 };
// A text value that names a file to send.
constexpr unsigned FILE_PATH_UNITS = 0xFFFE;

bool is_object_map(const tool::value& v) {
    return v.is_map() || (v.type() == tool::value::T_OBJECT_PROXY && v.units() == 1);
}

// The element's non-empty "name"; false when it has none.
bool name_of(const element* el, tool::ustring& name) { return el->atts.get(ATTR_NAME, name) && !name.is_empty(); }

bool named(const element* el) {
    tool::ustring name;
    return name_of(el, name);
}

// The named elements under root, indexed in one walk: the first element of
// each name, and from it the later ones of the same name (a radio group).
// Names are compared as text, so a key holding quotes or selector syntax
// matches nothing else.
class named_index {
public:
    explicit named_index(element* root) {
        for (element* e = step_element(root, root, true, true); e; e = step_element(e, root, true, true)) {
            tool::ustring n;
            if (!e->atts.get(ATTR_NAME, n) || n.is_empty()) continue;
            const int at = els.size();
            els.push(e);
            next.push(-1);
            const int before = names.size();
            const int k = names.get_index(n, true);
            if (k == before) {
                names.value(k) = at;
                tails.push(at);
            } else {
                next[tails[k]] = at;
                tails[k] = at;
            }
        }
    }
    // The index of the first element of the name; -1 when none has it.
    int first(const tool::ustring& name) const {
        const int k = names.get_index(name);
        return k < 0 ? -1 : names.value(k);
    }
    // Held: a control's value setter may change the tree while the form writes.
    tool::array<tool::handle<element>> els;
    tool::array<int> next; // the next element of the same name; -1 at the last

private:
    tool::dictionary<tool::ustring, int> names;
    tool::array<int> tails;
};

bool has_named_inside(element* el) {
    for (element* e = step_element(el, el, true, true); e; e = step_element(e, el, true, true))
        if (named(e)) return true;
    return false;
}

// Whether a named element lies between el and root (el belongs to it).
bool inside_named(element* el, element* root) {
    for (element* p = el->parent_element(); p && p != root; p = p->parent_element())
        if (named(p)) return true;
    return false;
}

bool same_text(const tool::ustring& a, tool::chars b) { return tool::equal_ignore_case(a.chars(), tool::ustring(b).chars()); }

unsigned attr(const char* name) { return gool::name::symbol(name); }

} // namespace

const char* form_ctl::behavior_name() const { return factory_name(_form_ctl_factory, "form"); }

bool form_ctl::attach(view& v, element* el) {
    self = el;
    initial = collect(v, el, nullptr);
    return true;
}

bool form_ctl::get_value(view& v, element* el, tool::value& out) {
    out = collect(v, el, nullptr);
    return true;
}

bool form_ctl::set_value(view& v, element* el, const tool::value& val) {
    if (val.is_undefined() || val.is_null()) return reset(v, el);
    if (!is_object_map(val)) return false;
    initial = val;
    set_values(v, el, val);
    return true;
}

tool::value form_ctl::collect(view& v, element* root, element* submitter) {
    tool::value out;
    element* e = step_element(root, root, true, true);
    while (e) {
        tool::ustring name;
        if (!name_of(e, name)) {
            e = step_element(e, root, true, true);
            continue;
        }
        if (out.is_undefined()) out = tool::value::make_map();
        tool::value val;
        switch (e->ctl_type(v)) {
        case CTL_CHECK:
        case CTL_RADIO: e->get_value(v, val, true); break;
        case CTL_BUTTON:
            if (e == submitter) val = tool::value(true);
            break;
        case CTL_FILE:
            e->get_value(v, val, true);
            has_file_field = true;
            break;
        default:
            // Without a value of its own the element holds named controls.
            if (!v.get_element_value(e, val, true)) val = collect(v, e, nullptr);
        }
        if (!val.is_undefined()) out.set_prop(tool::value(name), val);
        // Named elements inside belong to this one.
        e = step_element(e, root, true, false);
    }
    return out;
}

void form_ctl::set_values(view& v, element* root, const tool::value& values) {
    has_file_field = false;
    // One walk over the form, then a lookup per key: a search per key would
    // make writing a large form quadratic.
    const named_index index(root);
    tool::array<element*> group;
    values.visit([&](const tool::value& key, const tool::value& val) {
        const int first = index.first(key.get(u""));
        if (first < 0) return true;
        element* e = index.els[first].get();
        e->get_style(v);
        if (has_named_inside(e)) {
            if (!v.set_element_value(e, val, true) && is_object_map(val)) set_values(v, e, val);
            return true;
        }
        if (inside_named(e, root)) return true;
        switch (e->ctl_type(v)) {
        case CTL_BUTTON: break;
        case CTL_CHECK: e->set_value(v, val, false); break;
        case CTL_RADIO: {
            // The radio of that value is checked, the others of the group not.
            const tool::ustring wanted = val.get(u"");
            group.clear();
            for (int i = first; i >= 0; i = index.next[i]) group.push(index.els[i].get());
            for (int i = int(group.size()) - 1; i >= 0; --i) {
                if (group[i]->atts.get(ATTR_VALUE) == wanted) group[i]->state_on(v, element::STATE_CHECKED);
                else group[i]->state_off(v, element::STATE_CHECKED);
            }
            break;
        }
        default: v.set_element_value(e, val, true);
        }
        return true;
    });
}

bool form_ctl::reset(view& v, element* requester) {
    element* el = self.ptr();
    if (!el) return false;
    event_behavior e(requester ? requester : el, el, FORM_RESET, 0);
    tool::value copy = initial;
    e.set_data(copy);
    v.send_behavior_event(e);
    return true;
}

bool form_ctl::submit(view& v, element* requester) {
    element* el = self.ptr();
    if (!el) return false;
    event_behavior e(requester ? requester : el, el, FORM_SUBMIT, 0);
    e.set_data(collect(v, el, requester));
    v.send_behavior_event(e);
    return true;
}

bool form_ctl::do_send(view& v, element* el, const tool::value& values) {
    document* d = el->doc();
    if (!d) return false;
    tool::ustring action;
    el->atts.get(attr("action"), action);
    const tool::string url = action.is_empty() ? d->url : tool::combine_url(d->url, action.chars());
    const tool::url parsed(url.chars());
    if (parsed.hostname.is_empty() || !parsed.protocol.chars().starts_with(tool::chars("http"))) return false;

    // The response goes to the frame that holds the form unless "target" says.
    element* target = d->parent_element();
    const tool::ustring target_name = el->atts.get(attr("target"));
    if (target_name == u"_top") {
        target = nullptr;
    } else if (target_name == u"_parent") {
        target = target ? target->doc() : nullptr;
    } else if (!target_name.is_empty()) {
        static const unsigned frame_tag = tag::symbol(tool::chars("frame"), true);
        for (element* e = step_element(v.doc(), v.doc(), true, true); e; e = step_element(e, v.doc(), true, true)) {
            if (e->tag != frame_tag) continue;
            tool::ustring n;
            if ((e->atts.get(ATTR_NAME, n) && n == target_name) || (e->atts.get(ATTR_ID, n) && n == target_name)) {
                target = e;
                break;
            }
        }
    }

    // The document the answer replaces: the target frame's, the parent
    // page, or the window's. A document of lower trust replaces none of
    // higher trust: the page around a network frame and its frames stay.
    document* replaced = !target                ? v.doc()
                         : target->is_document() ? static_cast<document*>(target)
                                                 : frame_ctl::replaced_document(target);
    if (of_lower_trust(d, replaced)) return false;

    // Field names and methods are compared without regard to case: a form
    // that says "POST" must not put its fields, passwords included, in the URL.
    const bool multipart = same_text(el->atts.get(attr("enctype")), tool::chars("multipart/form-data")) ||
                           has_file_field;
    const bool post = multipart || same_text(el->atts.get(attr("method")), tool::chars("post"));
    tool::handle<request> rq = new request(url.chars(), RT_DATA_HTML);
    rq->method = post ? "POST" : "GET";
    if (multipart) {
        pump::multipart_composer parts(rq);
        values.visit([&](const tool::value& key, const tool::value& val) {
            if (val.is_undefined()) return true;
            const tool::string name(key.get(u""));
            if (val.is_string() && val.units() == FILE_PATH_UNITS) {
                const tool::ustring path = val.get();
                tool::mm_file f;
                // A file that cannot be read drops its part only.
                if (!f.open(path.c_str())) return true;
                const tool::bytes data(f.data, size_t(f.length));
                // The name and extension: what follows the last separator.
                const tool::string path8(path);
                tool::chars file_name = path8.chars();
                for (size_t i = file_name.length; i > 0; --i)
                    if (file_name[i - 1] == '/' || file_name[i - 1] == '\\') {
                        file_name = file_name.sub(i);
                        break;
                    }
                const tool::string mime = tool::guess_mime_type(path8.chars(), data);
                parts.add(name.chars(), data, file_name, mime.chars());
            } else {
                parts.add(name.chars(), val.get(u"").chars());
            }
            return true;
        });
    } else {
        values.visit([&](const tool::value& key, const tool::value& val) {
            if (!val.is_undefined()) rq->parameters.push(request_param{key.get(u""), val.get(u"")});
            return true;
        });
    }
    rq->element = target;
    // The form's document asks: the page it opens gets no more than it has.
    rq->features_cap = document_features(d);
    v.request_data(rq);
    return true;
}

bool form_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value*, size_t argc,
                                tool::value&) {
    if (argc) return false;
    if (name == tool::chars("submit")) return submit(v, el) || true;
    if (name == tool::chars("reset")) return reset(v, el) || true;
    return false;
}

bool form_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd != KEY_DOWN) return false;
    const char* role = e.code == KEY_ESCAPE                                  ? "cancel-button"
                       : (e.code == KEY_ENTER || e.code == KEY_NUMPAD_ENTER) ? "default-button"
                                                                               : nullptr;
    if (!role) return false;
    static const unsigned role_attr = attr("role");
    const tool::ustring wanted{tool::chars(role)};
    for (element* b = step_element(el, el, true, true); b; b = step_element(b, el, true, true)) {
        tool::ustring r;
        if (!b->atts.get(role_attr, r) || r != wanted) continue;
        method_params click(method_params::CLICK_METHOD);
        return b->call_behavior_method(v, click);
    }
    return false;
}

bool form_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.is_sinking()) return false;
    const int code = e.event_code();
    element* target = e.target.get();
    switch (code) {
    case FORM_SUBMIT:
        if (target != el) return false;
        do_send(v, el, e.get_data());
        return true;
    case FORM_RESET: {
        if (target != el) return false;
        const tool::value data = e.get_data();
        set_values(v, el, data.is_undefined() ? initial : data);
        v.post_behavior_event(event_behavior(target, el, INPUT, 0), false);
        return true;
    }
    case 2:
    case 4:
    case 5:
    case 6:
    case INPUT:
        if (target && target != el) v.post_behavior_event(event_behavior(target, el, INPUT, 0), false);
        return false;
    case CLICK: {
        if (!target) return false;
        const tool::ustring type = target->atts.get(ATTR_TYPE);
        if (type == u"reset") return reset(v, target);
        if (type == u"submit") return submit(v, target);
        return false;
    }
    default: return false;
    }
}

namespace {

form_ctl* form_of(eom_asset_t* a) { return static_cast<form_ctl*>(ctl::from_asset(a)); }

template <bool SUBMIT> bool m_call(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    form_ctl* f = form_of(a);
    element* el = f->self.ptr();
    view* v = el ? el->pview() : nullptr;
    passport_value(out) = tool::value(v && (SUBMIT ? f->submit(*v, el) : f->reset(*v, el)));
    return true;
}

} // namespace

eom_passport_t* form_ctl::asset_get_passport() {
    static const passport_method methods[] = {{"submit", 0, &m_call<true>}, {"reset", 0, &m_call<false>}};
    static static_passport<0, std::size(methods)> passport;
    return passport.get("form", nullptr, methods);
}

void init_form() {
    _form_ctl_factory = new form_ctl_factory();
    ctl_factory::add(_form_ctl_factory.get());
}

} // namespace html::behavior
