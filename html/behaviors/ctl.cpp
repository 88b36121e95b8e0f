/*
 * Joins behaviors to the C-style asset interface and gives the base class its working defaults.
 * Calls through an asset's class table land in thunks that recover the ctl and call its virtual
 * methods, so overrides in derived behaviors take effect. Reference counting through either route
 * ends in finalize. The remaining defaults route script calls, value changes and settings lookups
 * to the virtual methods or to the element.
 */
#include "html/behaviors/ctl.h"
#include <cstring>
#include <optional>
#include "gool/name.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/iwindow.h"

namespace html {

// The header spells the mask as a literal, so the build stops here if the HANDLE_SIZE bit ever
// moves.
static_assert(HANDLE_ALL_BUT_SIZE == ~uint32_t(HANDLE_SIZE));

namespace {

ctl* self(eom_asset_t* a) { return ctl::from_asset(a); }
long add_ref_thunk(eom_asset_t* a) { return self(a)->asset_add_ref(); }
long release_thunk(eom_asset_t* a) { return self(a)->asset_release(); }
bool query_thunk(eom_asset_t* a, const char* name, void** out) { return self(a)->asset_query_interface(name, out); }
eom_passport_t* passport_thunk(eom_asset_t* a) { return self(a)->asset_get_passport(); }

// One constant table serves every behavior; its entries must stay in the order of the fields of
// eom_asset_class_t.
const eom_asset_class_t behavior_asset_class = {&add_ref_thunk, &release_thunk, &query_thunk, &passport_thunk};

// A setting for the number forms: an empty attribute does not count.
std::optional<tool::value> number_setting(const element* el, const char* name) {
    tool::ustring text;
    tool::value var;
    switch (el ? el->find_setting(tool::chars(name), true, text, var) : element::SETTING_ABSENT) {
    case element::SETTING_ATTRIBUTE: return tool::value::from_string(text);
    case element::SETTING_VARIABLE: return var;
    default: return std::nullopt;
    }
}

} // namespace

ctl::ctl() { isa = &behavior_asset_class; }

ctl::~ctl() = default;

void ctl::finalize() {
    // Must come first: asset_finalize may delete this object, so nothing may touch it afterwards.
    final_release();
    asset_finalize();
}

bool ctl::asset_query_interface(const char* name, void** out) {
    if (!name || std::strcmp(name, asset_interface_id) != 0) return false;
    if (out) {
        // The caller owns this reference. With a null `out` the call only tests for the interface
        // and the count stays as it was.
        asset_add_ref();
        *out = static_cast<eom_asset_t*>(this);
    }
    return true;
}

bool ctl::a11y_get_value(view& v, element* el, tool::ustring& out) {
    tool::value val;
    // An undefined value counts as no answer, so the element can ask its next behavior.
    if (!get_value(v, el, val) || val.is_undefined()) return false;
    out = val.get(u"");
    return true;
}

bool ctl::handle_method_call(view& v, element* el, method_params& p) {
    if (p.method_id == method_params::SCRIPT_CALL_METHOD) {
        auto& s = static_cast<script_method_params&>(p);
        if (on_x_method_call(v, el, tool::chars(s.name), s.argv, s.argc, s.result)) return true;
    }
    return on_method_call(v, el, p);
}

void ctl::on_attr_change(view& v, element* el, unsigned name) {
    static const unsigned value_name = gool::name::symbol(tool::chars("value"));
    if (name != value_name || !el) return;
    tool::ustring text;
    el->atts.get(name, text);
    set_value(v, el, tool::value(text));
}

// A null element is neither read-only nor disabled, so the base is_editable answers true for it.
bool ctl::is_readonly(const element* el) const { return el && el->is_readonly(); }

bool ctl::is_disabled(const element* el) const { return el && el->is_disabled(); }

tool::ustring ctl::get_attr(const element* el, const char* name) const {
    tool::ustring text;
    tool::value var;
    switch (el ? el->find_setting(tool::chars(name), false, text, var) : element::SETTING_ABSENT) {
    case element::SETTING_ATTRIBUTE: return text;
    case element::SETTING_VARIABLE: return var.get(u"");
    default: return tool::ustring();
    }
}

int ctl::get_attr(const element* el, const char* name, int def) const {
    std::optional<tool::value> v = number_setting(el, name);
    // `def` covers only an absent setting; one that is present is converted with 0 as the
    // fallback, not `def`.
    return v ? v->get_int(0) : def;
}

double ctl::get_attr(const element* el, const char* name, double def) const {
    std::optional<tool::value> v = number_setting(el, name);
    return v ? v->get_double(0) : def;
}

} // namespace html
