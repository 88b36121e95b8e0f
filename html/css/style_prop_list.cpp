/*
 * Collects the declarations of one block and later plays them onto a computed style. Setting a
 * property appends it to one of two arrays, and a few properties also leave their value in a side
 * field, which style_list::push gathers bag by bag before any style is built. Applying takes two
 * passes, normal and important, chosen by a flag, while variables go through a pass of their own.
 * The run-time map reuses this storage but first makes the value plain and drops the older
 * declaration, so it holds at most one item per property when filled through its own set.
 */
#include "html/css/style_prop_list.h"
#include "gool/name.h"
#include "html/css/keyword_tables.h"
#include "html/css/properties.h"
#include "html/css/property_apply.h"
#include "html/css/style_bag.h"
#include "html/css/style.h"
#include "tool/function_value.h"

namespace html {

namespace {

// The fixed id of a registered property, looked up once the table is filled.
struct property_id {
    const char* name;
    unsigned id = cssa::no_property;
    unsigned get() {
        // A lookup that finds nothing leaves the id at no_property, so the next call tries again.
        if (id == cssa::no_property) id = cssa::lookup(name);
        return id;
    }
};

property_id style_set_id{"style-set"};
property_id style_set_base_id{"style-set-base"};
property_id appearance_id{"appearance"};
property_id display_id{"display"};
property_id visibility_id{"visibility"};

// An array value stands for the property's several values.
tool::slice<tool::value> values_of(const tool::value& v) {
    // The slice owns nothing: it points into v or into v's array, so v must outlive it.
    if (v.is_array()) return v.get_array()->items.items();
    return tool::slice<tool::value>(&v, 1);
}

tool::value described(const char16_t* type, const tool::value& properties) {
    return tool::value::from_pairs({{"type", tool::value(tool::ustring(type))}, {"properties", properties}});
}

} // namespace

style_prop_list::~style_prop_list() {
    style_set = tool::string();
    style_set_base = tool::string();
    owner.reset();
    variable_symbols.clear();
    variables.clear();
    custom_attributes.clear();
    important_declarations.clear();
    declarations.clear();
}

bool style_prop_list::set(unsigned id, tool::slice<tool::value> values, bool important) {
    // A single value is stored bare, any other count as an array, an empty slice included. Both
    // calls are virtual, so a style_prop_map filled through this form still runs its own set.
    if (values.length == 1) return set(id, values[0], important);
    return set(id, tool::value::make_array(values), important);
}

bool style_prop_list::set(unsigned id, const tool::value& v, bool important) {
    (important ? important_declarations : declarations).push(item{id, v});
    if (id == style_set_id.get()) {
        style_set = tool::string(v.get(u""));
    } else if (id == style_set_base_id.get()) {
        style_set_base = tool::string(v.get(u""));
    } else if (id == appearance_id.get()) {
        code_v code;
        // A value that can't be read stores the "not declared" marker, which also cancels an
        // appearance recorded earlier.
        appearance = appearance_from_value(code, v) ? unsigned(code.raw()) : 0x80000000u;
    }
    return true;
}

void style_prop_list::set_custom(const tool::string& name, const tool::value& v) { custom_attributes[name] = v; }

bool style_prop_list::set_var(const tool::string& name, const tool::value& v) {
    tool::value stored;
    variables.find(name, stored);
    if (stored.equal(v)) return false;
    int n = variables.size();
    variables[name] = v;
    // Only a new name makes the dictionary grow. Pushing the symbol just then keeps
    // variable_symbols parallel to variables; overwriting a value must not push.
    if (variables.size() > n) variable_symbols.push(gool::name::symbol(name));
    return true;
}

bool style_prop_list::apply_to(const element_context& ctx, style& target, unsigned, bool important) {
    if (important) {
        // Important declarations resolve no constants of the declaring sheet.
        for (const item& d : important_declarations) set_attribute_value(ctx, target, d.id, values_of(d.val), nullptr);
        return !important_declarations.is_empty();
    }
    for (const auto& it : custom_attributes.items())
        target.declared_attributes.set(gool::name::symbol(it.key), it.value);
    style_bag* bag = owner.ptr();
    for (const item& d : declarations) set_attribute_value(ctx, target, d.id, values_of(d.val), bag);
    return false;
}

void style_prop_list::apply_variables(const element_context&, style& target) {
    // Both containers are public. If their sizes differ, the symbols can't be matched by position,
    // and each name is looked up instead.
    bool cached = variable_symbols.size() == variables.size();
    int i = 0;
    for (const auto& it : variables.items()) {
        target.variables.set(cached ? variable_symbols[i] : gool::name::symbol(it.key), it.value);
        ++i;
    }
}

void style_prop_list::get_style_set(tool::string& out) {
    if (!style_set.is_empty()) out = style_set;
}

void style_prop_list::get_style_set_base(tool::string& out) {
    if (!style_set_base.is_empty()) out = style_set_base;
}

void style_prop_list::get_appearance(unsigned& out) {
    if (appearance != 0x80000000u) out = appearance;
}

tool::value style_prop_list::to_value() const {
    tool::value map = tool::value::make_map();
    for (const item& it : declarations) map.set_item(cssa::symbol_name(it.id).c_str(), it.val);
    // Runs after the normal declarations, so an important one takes over the key of the same
    // property.
    for (const item& it : important_declarations) {
        tool::value call = tool::value::make_function(tool::ustring(u"!important"));
        call.get_function()->push(it.val);
        map.set_item(cssa::symbol_name(it.id).c_str(), call);
    }
    return map;
}

tool::value style_prop_list::definition() const { return described(u"default-style", to_value()); }

bool style_prop_map::set(unsigned id, const tool::value& value, bool) {
    // Works on a copy because resolving changes the value. The comparison below then sees the same
    // plain form that is stored.
    tool::value v(value);
    v.resolve_objects();
    bool found = false;
    for (int i = 0; i < declarations.size(); ++i) {
        if (declarations[i].id != id) continue;
        if (declarations[i].val.equal(v)) return false;
        // The new value is appended by the base set at the end, so the old item has to go first or
        // the property would be held twice.
        declarations.remove(i);
        found = true;
        break;
    }
    if (v.is_undefined()) return found;
    max_change = std::max(max_change, cssa::symbol_change_type(id));
    // Once raised, the flag stays raised, and later values are not examined.
    if (!needs_layout_check) {
        code_v code;
        // The markers are negative and never raise the check.
        if (id == display_id.get() && display_from_value(code, v)) needs_layout_check = code.raw() > 0;
        else if (id == visibility_id.get() && visibility_from_value(code, v)) needs_layout_check = code.raw() >= 4;
    }
    return style_prop_list::set(id, v, false);
}

tool::value style_prop_map::definition() const { return described(u"runtime-style", to_value()); }

tool::ustring style_prop_map::to_string() const {
    tool::array<char16_t> out;
    for (const item& it : declarations) {
        out.push(tool::ustring(cssa::symbol_name(it.id)).chars());
        out.push(tool::wchars(u": ", 2));
        out.push(it.val.get().chars());
        out.push(u';');
    }
    return tool::ustring(out.items());
}

void style_list::push(style_prop_bag* bag, unsigned parts) {
    tool::handle<style_prop_bag> hold(bag);
    if (!bag) return;
    // These getters write only when the bag declares something, so the value of an earlier bag
    // survives a silent one.
    bag->get_style_set(style_set);
    bag->get_style_set_base(style_set_base);
    bag->get_appearance(appearance);
    if (bag->has_important()) ++important_count;
    items.push(item{parts, std::move(hold)});
}

} // namespace html
