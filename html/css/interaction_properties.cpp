// The properties that attach behaviour to an element rather than paint it:
// cursor, generated content, behaviors and aspects, prototype, role, the
// scrollbar and context-menu sources, style sets, appearance, pointer events,
// drag and drop, and popup placement. Names and URLs are interned so that
// equal names share one string.
#include "html/css/image_layers.h"
#include "html/css/property_apply.h"
#include "html/css/property_patterns.h"
#include "html/css/style.h"
#include "html/css/style_loading.h"
#include "html/css/value_readers.h"
#include "tool/function_value.h"
#include "tool/pool.h"

namespace html {

namespace {

using V = tool::value;

enum interaction_id : unsigned {
    CURSOR = 117,
    CONTENT = 130,
    BEHAVIOR = 185,
    ROLE = 203,
    PROTOTYPE = 218,
    ASPECT = 219,
    VERTICAL_SCROLLBAR = 222,
    HORIZONTAL_SCROLLBAR = 223,
    CONTEXT_MENU = 224,
    STYLE_SET = 225,
    STYLE_SET_BASE = 226,
    APPEARANCE = 227,
    POINTER_EVENTS = 228,
    ACCEPT_DROP = 230,
    DRAGGABLE = 231,
    DROP = 232,
    POPUP_POSITION = 236,
    POPUP_ATTACHMENT = 239,
};

constexpr unsigned LIBRARY_UNITS = 5;

// Process-wide pools: content values and role texts repeat across documents.
tool::pool<V>& content_pool() {
    static tool::pool<V> pool(36);
    return pool;
}
tool::pool<tool::ustring>& role_pool() {
    static tool::pool<tool::ustring> pool(36);
    return pool;
}

// The text of a value: a string's own text, "none" for the none marker, else
// its printed form.
tool::ustring text_of(const V& v) {
    if (v.is_string()) return tool::ustring(v.get_chars());
    if (is_none_value(v)) return tool::ustring(u"none");
    return v.get();
}

tool::string name_of(const element_context& ctx, const V& v) {
    return intern_name(ctx, tool::string(text_of(v)));
}

tool::string none_name(const element_context& ctx) { return intern_name(ctx, tool::string("none")); }

void behavior_value(const element_context& ctx, style& st, tool::slice<V> v) {
    if (v[0].is_string()) {
        tool::ustring text(v[0].get_chars());
        for (size_t i = 1; i < v.length; ++i) {
            text += v[i].is_string() && v[i].units() == LIBRARY_UNITS ? u':' : u' ';
            text += text_of(v[i]);
        }
        st.behavior = intern_name(ctx, tool::string(text));
    } else if (is_none_value(v[0])) {
        st.behavior = none_name(ctx);
    }
}

void prototype_value(const element_context& ctx, style& st, tool::slice<V> v) {
    if (v[0].is_string()) {
        st.prototype_url = tool::string();
        st.prototype_class = name_of(ctx, v[0]);
        if (v.length >= 2 && is_url_value(v[1])) st.prototype_url = intern_name(ctx, value_to_url(v[1]));
    } else if (is_none_value(v[0])) {
        st.prototype_url = tool::string();
        st.prototype_class = none_name(ctx);
    }
}

// The menu's name or selector goes to context_menu, a url() to
// context_menu_text. none names no menu and clears the URL, so that "none"
// is never taken for a URL to load.
void context_menu_value(const element_context& ctx, style& st, const V& first) {
    if (is_none_value(first)) {
        st.context_menu = tool::string("none");
        st.context_menu_text = tool::string();
    } else if (is_url_value(first)) {
        st.context_menu_text = intern_name(ctx, value_to_url(first));
    } else if (first.is_string()) {
        st.context_menu = name_of(ctx, first);
    }
}

void aspect_value(style& st, tool::slice<V> v) {
    for (size_t i = 0; i < v.length; ++i) {
        tool::handle<handler_list_v::item> it(new handler_list_v::item());
        if (v[i].is_function()) {
            const tool::function_value* fn = v[i].get_function();
            it->name = tool::string(fn->name);
            it->params = fn->params;
        } else if (v[i].is_string()) {
            it->name = tool::string(v[i].get_chars());
        } else {
            continue;
        }
        if (i + 1 < v.length && is_url_value(v[i + 1])) it->url = value_to_url(v[++i]);
        st.handlers.push(it.get());
    }
}

// vertical-scrollbar, style-set and friends: a string's text interned, none
// the word "none"; anything else changes nothing.
void name_or_none(const element_context& ctx, tool::string& field, const V& first) {
    if (first.is_string())
        field = name_of(ctx, first);
    else if (is_none_value(first))
        field = none_name(ctx);
}

} // namespace

bool set_interaction_property(const element_context& ctx, style& st, unsigned id, tool::slice<V> v, style_bag*) {
    const V& first = v[0];
    switch (id) {
    case CURSOR:
        cursor_value(ctx, st.cursor, v);
        return true;
    case CONTENT:
        st.content = content_pool().intern(first);
        return true;
    case BEHAVIOR:
        behavior_value(ctx, st, v);
        return true;
    case ROLE:
        if (v.length == 1 && is_none_value(first))
            st.role = tool::ustring();
        else
            st.role = role_pool().intern(text_of(first));
        return true;
    case PROTOTYPE:
        prototype_value(ctx, st, v);
        return true;
    case ASPECT:
        aspect_value(st, v);
        return true;
    case VERTICAL_SCROLLBAR:
        name_or_none(ctx, st.vertical_scrollbar, first);
        return true;
    case HORIZONTAL_SCROLLBAR:
        name_or_none(ctx, st.horizontal_scrollbar, first);
        return true;
    case CONTEXT_MENU:
        context_menu_value(ctx, st, first);
        return true;
    case STYLE_SET:
        name_or_none(ctx, st.style_set, first);
        return true;
    case STYLE_SET_BASE:
        name_or_none(ctx, st.style_set_base, first);
        return true;
    case APPEARANCE:
        keyword_into(st.appearance, appearance_from_value, first);
        return true;
    case POINTER_EVENTS:
        keyword_into(st.pointer_events, pointer_events_from_value, first);
        return true;
    case ACCEPT_DROP:
        if (is_none_value(first))
            st.accept_drop = tool::string("none");
        else if (first.is_string())
            st.accept_drop = name_of(ctx, first);
        return true;
    case DRAGGABLE:
        draggable_value(st.draggable, first);
        return true;
    case DROP:
        drop_value(st.drop, first);
        return true;
    case POPUP_POSITION:
        popup_position(st.popup_position_1, st.popup_position_2, v);
        return true;
    case POPUP_ATTACHMENT:
        keyword_into(st.popup_attachment, popup_attachment_from_value, first);
        return true;
    default:
        return false;
    }
}

} // namespace html
