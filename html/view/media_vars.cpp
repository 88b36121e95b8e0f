// Media variables of the views and the evaluation of media conditions.
#include "html/view/media_vars.h"
#include <cstdio>
#include <cstring>
#include "html/css/style_bag.h"
#include "html/dom/context.h"
#include "html/dom/document.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/environment.h"
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/eval/vm.h"
#include "tool/function_value.h"
#include "tool/mutex.h"
#include "tool/unicode.h"
#include "tool/version.h"

namespace html {

bool use_platform_theming = false;

namespace {

// The engine's version as the media variables report it: the first and the
// last of its four parts.
constexpr int engine_version_major = int(module_version(0));
constexpr int engine_version_minor = int(module_version(3));

// The distribution's id from os-release ("debian"); "linux" without one.
tool::string os_vendor() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        FILE* f = std::fopen(path, "r");
        if (!f) continue;
        char line[256];
        tool::string id;
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "ID=", 3) != 0) continue;
            tool::chars v(line + 3);
            while (v.length && (v.start[v.length - 1] == '\n' || v.start[v.length - 1] == '\r')) --v.length;
            if (v.length >= 2 && (v.start[0] == '"' || v.start[0] == '\'') && v.start[v.length - 1] == v.start[0])
                v = v.sub(1, v.length - 1);
            id = tool::string(v);
            break;
        }
        std::fclose(f);
        if (!id.is_empty()) return id;
    }
    return tool::string("linux");
}

void fill_defaults(media_variables& d) {
    d[tool::string("engine")] = tool::value(u"ostrel");
    d[tool::string("engine-version-minor")] = tool::value(engine_version_minor);
    d[tool::string("engine-version-major")] = tool::value(engine_version_major);
    d[tool::string("ostrel")] = tool::value(engine_version_major);
    d[tool::string("os")] = tool::value(tool::ustring(tool::chars(tool::environment::get_os_version_name())));
    d[tool::string("platform")] = tool::value(u"Linux");
    d[tool::string("os-vendor")] = tool::value(tool::ustring(os_vendor().chars()));
    d[tool::string("Linux")] = tool::value(true);
    d[tool::string("uses-platform-themes")] = tool::value(use_platform_theming);
}

bool is_white_space(char16_t c) {
    return (c >= '\t' && c <= '\r') ||
           tool::ucisprop(c, (1u << tool::UC_ZS) | (1u << tool::UC_ZL) | (1u << tool::UC_ZP), 0);
}

tool::wchars trimmed(tool::wchars s) {
    while (s.length && is_white_space(s.start[0])) s = s.sub(1);
    while (s.length && is_white_space(s.start[s.length - 1])) --s.length;
    return s;
}

// Calls f with each trimmed, non-empty name of a comma-separated list; stops
// when f answers true and answers that.
template <typename F> bool each_name(tool::wchars list, F f) {
    while (true) {
        int comma = list.index_of(u',');
        tool::wchars name = trimmed(comma < 0 ? list : list.sub(0, size_t(comma)));
        if (name.length && f(name)) return true;
        if (comma < 0) return false;
        list = list.sub(size_t(comma) + 1);
    }
}

// The value the name has as a condition: "blur-behind" is true when it says "dark".
bool truth(const tool::value& v) { return !v.is_undefined() && tool::eval::vm::to_bool(v); }

void copy_map(const tool::value& map, media_variables& to) {
    const tool::function_value* f = map.get_function();
    if (!map.is_map() || !f) return;
    for (int i = 0, n = f->params.size(); i < n; ++i)
        to[tool::string(f->params.key(i).get(u""))] = f->params.value(i);
}

} // namespace

media_vars_provider default_media_vars_provider;

tool::dictionary<tool::string, tool::value>& media_vars_provider::defaults() {
    static media_variables* defaults = [] {
        tool::critical_section cs(tool::lock());
        auto* d = new media_variables();
        fill_defaults(*d);
        return d;
    }();
    return *defaults;
}

// --- The evaluation environment.

bool media_eval_env::get_var(tool::wchars name, tool::value& out) {
    if (name == tool::wchars(u"all")) {
        out = tool::value(true);
        return true;
    }
    if (!d || !d->find_media_var(name, out)) out.clear();
    return true;
}

bool media_eval_env::call(tool::wchars name, unsigned argc, const tool::value* argv, tool::value& result) {
    if (!v) return false;
    tool::string method(name.length > 63 ? name.sub(0, 63) : name);
    return v->call_behavior_method(nullptr, method.chars(), argv, argc, result);
}

bool eval_media_query(view* v, document* d, tool::eval::conduit* c) {
    if (!d || !c) return false;
    int generation = int(d->eval_generation());
    if (c->generation == generation) return false;
    c->generation = generation;
    try {
        tool::handle<media_eval_env> env(new media_eval_env(v, d));
        tool::eval::vm m(c, env.get(), nullptr);
        m.eval();
        c->result = tool::eval::vm::to_bool(m.accumulator());
    } catch (const tool::eval::eval_runtime_error& e) {
        debug_printf(v, 2, 2, "%s while media expression evaluation at (%s(%d))\n", e.what(), e.url.c_str(), e.line);
        return false;
    }
    // An enclosing condition evaluated earlier in this generation still
    // counts with the answer it had then.
    if (c->result && c->parent) {
        eval_media_query(v, d, c->parent.get());
        if (!c->parent->result) c->result = false;
    }
    return true;
}

// --- The view's media variables.

bool view::eval_media_query(document* d, tool::eval::conduit* c) {
    html::eval_media_query(this, d, c);
    return c && c->result;
}

void view::init_media_vars() {
    media_vars[tool::string(window_type == 7 ? "print" : "screen")] = tool::value(true);
    media_vars[tool::string("desktop")] = tool::value(true);
    media_vars[tool::string("device")] = tool::value(u"desktop");
    if (window_type == 4 || window_type == 7) return;
    switch (get_blurbehind()) {
    case 0: media_vars[tool::string("blur-behind")] = tool::value(false); break;
    case 1: media_vars[tool::string("blur-behind")] = tool::value(u"light"); break;
    case 2: media_vars[tool::string("blur-behind")] = tool::value(u"dark"); break;
    case 17: media_vars[tool::string("blur-behind")] = tool::value(u"ultra-light"); break;
    case 18: media_vars[tool::string("blur-behind")] = tool::value(u"ultra-dark"); break;
    default: break;
    }
    media_vars[tool::string("on-glass")] = tool::value(is_translucent());
}

void view::set_media_vars(tool::wchars names, bool reset, bool force) {
    if (reset) media_vars.clear();
    each_name(names, [this](tool::wchars name) {
        media_vars[tool::string(name)] = tool::value(true);
        return false;
    });
    update_media_vars(force);
}

void view::set_media_vars(const tool::value& map, bool reset, bool force) {
    if (reset) media_vars.clear();
    copy_map(map, media_vars);
    update_media_vars(force);
}

void view::set_default_media_vars(const tool::value& map, bool reset) {
    media_variables& defaults = media_vars_provider::defaults();
    tool::value lang, country;
    {
        tool::critical_section cs(tool::lock());
        if (reset) defaults.clear();
        copy_map(map, defaults);
        lang = map.get_item("lang");
        country = map.get_item("country");
    }
    if (lang.is_string() && country.is_string() && !lang.get_chars().is_empty() && !country.get_chars().is_empty())
        tool::environment::set_used_lang_country(lang.get(), country.get());
}

void view::update_media_vars(bool force) {
    tool::handle<document> d(doc());
    if (!d) return;
    // Every condition of the document answers anew.
    ++d->media_generation;
    if (!force) {
        document_context ctx(d.get(), this);
        style_bag* bag = d->get_style_bag();
        if (!bag || !bag->check_media_expressions_change(ctx)) return;
    }
    d->restyle_for_media(*this, true);
}

void view::on_media_changed() {
    current_view_state scope(this);
    init_media_vars();
    tool::handle<document> d(doc());
    if (!d) return;
    ++d->media_generation;
    d->restyle_for_media(*this, true);
    post_behavior_event(event_behavior(d.get(), d.get(), MEDIA_CHANGED, 0), true);
}

bool view::match_media_type(tool::wchars names) {
    return each_name(names, [this](tool::wchars name) {
        tool::value v;
        media_vars.find(tool::string(name), v);
        return truth(v);
    });
}

} // namespace html
