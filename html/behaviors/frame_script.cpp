// The frame's script class, its named methods, its element value and its
// media variables.
#include "sdk/eom_passport.h"
#include <cstdio>
#include <exception>
#include <new>
#include "html/behaviors/frame.h"
#include "html/behaviors/passport.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/view/ostreams.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/url.h"
#include "tool/wildcard.h"

namespace html::behavior {

namespace {
const tool::string EMPTY_PAGE("<html><body></body></html>");

// The result is built from the string's own pointer and length, so callers pass a string that
// outlives the use of the bytes. EMPTY_PAGE lives for the whole program, and data_of puts
// converted text into a holder owned by its caller for the same reason.
tool::bytes bytes_of(const tool::string& s) { return tool::bytes((const unsigned char*)s.c_str(), s.length()); }

// Script may hand over a plain map or a proxy for a script object. units() of 1 marks the object
// kind here; the frame set's set_state takes a proxy with units() of 0 as a list.
bool is_object_map(const tool::value& v) {
    return v.is_map() || (v.type() == tool::value::T_OBJECT_PROXY && v.units() == 1);
}

// The bytes of a bytes value, or the UTF-8 of a text value; false otherwise.
bool data_of(const tool::value& v, tool::string& holder, tool::bytes& out) {
    if (v.type() == tool::value::T_BYTES) {
        out = v.get_bytes();
        return true;
    }
    if (!v.is_string()) return false;
    holder = tool::string(v.get());
    out = bytes_of(holder);
    return true;
}

// Writes all the bytes; false when the file cannot be opened or written.
bool write_file(const tool::string& path, const tool::array<unsigned char>& data) {
    // Mode "wb" truncates an existing file at once, so a write that fails later leaves the old
    // content lost.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const size_t n = size_t(data.size());
    // An empty array skips fwrite and counts as success, which leaves an empty file.
    const bool ok = (n == 0 || std::fwrite(data.begin(), 1, n, f) == n);
    // fclose comes first in the test so that the file is closed even after a short write. Its
    // result matters too, because buffered data may only reach the disk at that point.
    return std::fclose(f) == 0 && ok;
}
} // namespace

// Resolves against the document that holds the frame element, not the one shown inside it. Without
// an element or document the base is an empty string.
tool::string frame_ctl::outer_url(const tool::string& url) const {
    element* el = self.ptr();
    document* d = el ? el->doc() : nullptr;
    return tool::combine_url(d ? d->url : tool::string(), url);
}

// True means that the request was handed to the view, not that a document has arrived. The
// request's features are the bits common to navigation_cap and the element's own, so a caller that
// wants a different cap must set navigation_cap before calling.
bool frame_ctl::request_document(view& v, const tool::string& url) {
    element* el = self.ptr();
    if (!el) return false;
    tool::handle<request> rq = new request(url.chars(), RT_DATA_HTML);
    rq->element = el;
    rq->features_cap = navigation_cap & element_features(el);
    v.request_data(rq);
    return true;
}

tool::string frame_ctl::content_style_url(element* el) const {
    const tool::ustring setting = get_attr(el, "content-style");
    // Returning early keeps an absent setting apart from a relative one: the caller gets an empty
    // string, not the document's own address.
    if (setting.is_empty()) return tool::string();
    document* d = el->doc();
    return tool::combine_url(d ? d->url : tool::string(), setting.chars());
}

// With clear false the map is merged: names it lacks keep their old values, and names it repeats
// are overwritten. An entry whose key is not a string goes under the empty name.
void frame_ctl::set_media_vars(view& v, element* el, const tool::value& map, bool clear, bool update_now) {
    if (clear) vars.clear();
    map.visit([this](const tool::value& key, const tool::value& val) {
        vars.value(vars.get_index(key.is_string() ? tool::string(key.get()) : tool::string(), true)) = val;
        return true;
    });
    update_media_vars(v, el, update_now);
}

// The generation goes up even when update_now is false, so the change is still recorded on the
// document. With no root document nothing is marked, but the values stay in vars.
void frame_ctl::update_media_vars(view& v, element* el, bool update_now) {
    document* d = root(el);
    if (!d) return;
    ++d->media_generation;
    if (update_now) v.add_to_update(d, STYLE_CHANGE_TYPE(5));
}

// Bytes are loaded directly under the outer document's address, while text is taken as an address
// and requested. A value of another type changes nothing and still returns true.
bool frame_ctl::set_value(view& v, element* el, const tool::value& val) {
    if (val.type() == tool::value::T_BYTES) {
        document* d = el->doc();
        load(v, el, d ? d->url : tool::string(), val.get_bytes(), tool::string("utf-8"));
    } else if (val.is_string()) {
        request_document(v, outer_url(tool::string(val.get())));
    }
    return true;
}

bool frame_ctl::get_value(view& v, element* el, tool::value& out) {
    document* d = root(el);
    if (d) out = tool::value(tool::ustring(d->url), tool::value::STRING_URL);
    else out.clear();
    return true;
}

// The data is checked before anything else, so a value that is neither bytes nor text leaves
// navigation_cap and the current content alone.
bool frame_ctl::api_load_html(const tool::value& html, const tool::ustring& url) {
    tool::string holder;
    tool::bytes data;
    if (!data_of(html, holder, data)) return false;
    element* el = self.ptr();
    view* v = el ? el->pview() : nullptr;
    if (!v) return false;
    // Must precede the load, so that the content is capped by the features of the present caller
    // and not of an earlier one.
    navigation_cap = calling_features;
    return load(*v, el, outer_url(tool::url::escape(url.chars(), false, true)), data, tool::string());
}

bool frame_ctl::api_load_file(const tool::ustring& path) {
    element* el = self.ptr();
    view* v = el ? el->pview() : nullptr;
    if (!v) return false;
    navigation_cap = calling_features;
    return request_document(*v, outer_url(tool::string(path)));
}

bool frame_ctl::api_load_empty() {
    element* el = self.ptr();
    view* v = el ? el->pview() : nullptr;
    return v && load(*v, el, tool::string("about:blank"), bytes_of(EMPTY_PAGE), tool::string("utf-8"));
}

// The output begins with the UTF-8 byte order mark, written before the content. With no element
// attached the result is just those three bytes.
tool::array<unsigned char> frame_ctl::api_save_bytes() {
    ostream_8 os;
    os.out.push((const unsigned char*)"\xEF\xBB\xBF", 3);
    if (element* el = self.ptr()) el->emit_content(os, nullptr);
    return std::move(os.out);
}

// The feature test comes first, so a refused call neither serializes the content nor touches the
// disk. Failures come back as error values, and success as true.
tool::value frame_ctl::api_save_file(const tool::ustring& path) {
    if (!(door_features(self.ptr()) & FEATURE_FILES)) return tool::value::make_error(feature_refusal(FEATURE_FILES));
    const tool::string file(tool::url::file_url_to_path(path.chars()));
    if (!write_file(file, api_save_bytes())) return tool::value::make_error("file I/O error");
    return tool::value(true);
}

// Builds a new map on each call, so adding or removing names in the result does not alter vars.
// Changes go back through api_set_media_vars.
tool::value frame_ctl::api_media_vars() {
    tool::value map = tool::value::make_map();
    for (int i = 0; i < int(vars.size()); ++i)
        map.set_prop(tool::value(tool::ustring(vars.key(i))), vars.value(i));
    return map;
}

bool frame_ctl::api_set_media_vars(const tool::value& map) {
    element* el = self.ptr();
    view* v = el ? el->pview() : nullptr;
    if (!v || !is_object_map(map)) return false;
    // Merges without clearing and asks for the style update at once. Clearing first is offered
    // only by the two-argument mediaVars call.
    set_media_vars(*v, el, map, false, true);
    return true;
}

tool::ustring frame_ctl::api_url() {
    document* d = root(self.ptr());
    return d ? tool::ustring(d->url) : tool::ustring();
}

bool frame_ctl::api_set_url(const tool::ustring& url) {
    document* d = root(self.ptr());
    if (!d) return false;
    // Parsing and composing again stores the address in the url class's normal form. No request is
    // made here.
    d->set_url(tool::url(tool::string(url).chars()).compose());
    return true;
}

// Gives script the frame element's first child element, or null when there is no element or it has
// no child.
tool::value frame_ctl::api_document() {
    element* first = self.ptr() ? self.ptr()->first_element() : nullptr;
    return first ? tool::value(static_cast<tool::resource*>(first)) : tool::value::make_null();
}

// Returning false means that the name or argument count is not handled here. A call that is
// recognized but fails returns true with an error or false in retval.
bool frame_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                 tool::value& retval) {
    document* outer = el->doc();
    const tool::string base = outer ? outer->url : tool::string();
    // Set before the branches below because request_document reads the cap when it builds its
    // request.
    if (name == tool::chars("loadDocument") || name == tool::chars("clearDocument")) navigation_cap = calling_features;
    if (name == tool::chars("loadDocument") && argc == 1) {
        if (argv[0].type() == tool::value::T_BYTES)
            retval = tool::value(load(v, el, base, argv[0].get_bytes(), tool::string("utf-8")));
        else if (argv[0].is_string())
            retval = tool::value(request_document(v, tool::combine_url(base, argv[0].get_chars())) || true);
        else retval = tool::value::make_error("string or bytes expected");
        return true;
    }
    if (name == tool::chars("loadDocument") && argc == 2) {
        // A second argument that is not text makes the call unhandled, whereas unusable content is
        // handled and reported as an error.
        if (!argv[1].is_string()) return false;
        tool::string holder;
        tool::bytes data;
        if (!data_of(argv[0], holder, data)) {
            retval = tool::value::make_error("string or bytes expected");
            return true;
        }
        const tool::string url = tool::combine_url(base, tool::url::escape(argv[1].get_chars(), false, true));
        retval = tool::value(load(v, el, url, data, tool::string()));
        return true;
    }
    if (name == tool::chars("saveDocument") && argc == 0) {
        // The array is kept in a local so that its items remain valid while make_bytes reads them.
        const tool::array<unsigned char> data = api_save_bytes();
        retval = tool::value::make_bytes(data.items());
        return true;
    }
    if (name == tool::chars("saveDocument") && argc == 1) {
        if (!argv[0].is_string()) {
            retval = tool::value::make_error("path is not a string");
            return true;
        }
        // The same door as saveFile, and the same refusal.
        if (!(door_features(el) & FEATURE_FILES)) {
            retval = tool::value::make_error(feature_refusal(FEATURE_FILES));
            return true;
        }
        tool::string path(argv[0].get());
        if (tool::wildcard_match(path.chars(), "file://*") == 0) path = tool::string(path.chars().sub(7));
        retval = tool::value(write_file(path, api_save_bytes()));
        return true;
    }
    if (name == tool::chars("clearDocument") && argc == 0) {
        load(v, el, tool::string("about:blank"), bytes_of(EMPTY_PAGE), tool::string("utf-8"));
        return true;
    }
    // No argument reads the variables, a map merges into them, and a map followed by true replaces
    // them. A first argument that is not a map changes nothing, but the call still counts as
    // handled.
    if (name == tool::chars("mediaVars") && argc <= 2) {
        if (argc == 0) retval = api_media_vars();
        else if (is_object_map(argv[0])) set_media_vars(v, el, argv[0], argc == 2 && argv[1].get_bool(false), true);
        return true;
    }
    return false;
}

namespace {

// The cast is unchecked, so the functions below may only be given assets that belong to a
// frame_ctl, which holds as long as they are reached through this class's passport.
frame_ctl* frame_of(eom_asset_t* a) { return static_cast<frame_ctl*>(ctl::from_asset(a)); }


bool m_load_html(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return tool::value(frame_of(a)->api_load_html(passport_arg(argc, argv, 0), passport_arg(argc, argv, 1).get()));
    });
}
bool m_load_file(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return tool::value(frame_of(a)->api_load_file(passport_arg(argc, argv, 0).get())); });
}
bool m_load_empty(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return tool::value(frame_of(a)->api_load_empty()); });
}
bool m_save_file(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return frame_of(a)->api_save_file(passport_arg(argc, argv, 0).get()); });
}
bool m_save_bytes(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] {
        const tool::array<unsigned char> data = frame_of(a)->api_save_bytes();
        return tool::value::make_bytes(data.items());
    });
}
bool get_media_vars(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return frame_of(a)->api_media_vars(); });
}
bool set_media_vars_prop(eom_asset_t* a, VALUE* in) { return frame_of(a)->api_set_media_vars(passport_value(in)); }
bool get_url(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(frame_of(a)->api_url()); });
}
bool set_url(eom_asset_t* a, VALUE* in) { return frame_of(a)->api_set_url(passport_value(in).get()); }
bool get_debug(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(frame_of(a)->debug); });
}
bool set_debug(eom_asset_t* a, VALUE* in) {
    frame_of(a)->debug = passport_value(in).get_bool(false);
    return true;
}
bool get_document(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return frame_of(a)->api_document(); });
}

} // namespace

// The tables and the passport are function statics, shared by all frames; the asset passed to each
// function tells which frame is meant. "document" has no setter and is read-only.
eom_passport_t* frame_ctl::asset_get_passport() {
    static const passport_property props[] = {
        {"mediaVars", &get_media_vars, &set_media_vars_prop},
        {"url", &get_url, &set_url},
        {"debugMode", &get_debug, &set_debug},
        {"document", &get_document, nullptr},
    };
    // The number beside each name is its argument count, and it must cover the highest index the
    // function reads: loadHtml declares 2 because m_load_html reads arguments 0 and 1.
    static const passport_method methods[] = {
        {"loadHtml", 2, &m_load_html}, {"loadFile", 1, &m_load_file},   {"loadEmpty", 0, &m_load_empty},
        {"saveFile", 1, &m_save_file}, {"saveBytes", 0, &m_save_bytes},
    };
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("frame", props, methods);
}

} // namespace html::behavior
