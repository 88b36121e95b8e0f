// What scripts and hosts reach of the rich text editor: the passport
// "richtext" with its methods (load, save, source and bytes in and out, a
// transaction's update) and properties (url, isModified, body, document).
#include "sdk/eom_passport.h"
#include "html/behaviors/editing/transaction.h"
#include "html/behaviors/passport.h"
#include "html/behaviors/richtext.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/dom/ostream.h"
#include "html/view/ostreams.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "html/view/view.h"
#include "tool/error.h"
#include "tool/object_proxy.h"
#include "tool/url.h"

namespace html::behavior {

namespace {

constexpr unsigned char utf8_bom[] = {0xEF, 0xBB, 0xBF};

// What contentToSource and contentToBytes serialise: the loaded document,
// else the element.
element* source_root(element* self) {
    if (!self) return nullptr;
    for (const tool::handle<node>& c : self->children)
        if (c->is_element()) {
            auto* first = static_cast<element*>(c.get());
            return (first->flags & element::ANONYMOUS) ? first : self;
        }
    return self;
}

// A URL given by a script, escaped and resolved against the document that
// holds the editor.
tool::string resolve(element* self, const tool::ustring& url) {
    document* d = self ? self->doc() : nullptr;
    return tool::combine_url(d ? d->url : tool::string(), tool::url::escape(url.chars()).chars());
}

// A script number as an offset; -1 for anything else.
int offset_of(const tool::value& v) {
    switch (v.type()) {
    case tool::value::T_INT:
    case tool::value::T_FLOAT:
    case tool::value::T_BIG_INT: return int(v.get_double(-1));
    default: return -1;
    }
}

tool::bytes bytes_of(const tool::array<unsigned char>& a) { return a.items(); }

} // namespace

tool::value richtext_ctl::api_load(const tool::value& source, const tool::value& url) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return tool::value(false);
    bool done = true;
    if (source.type() == tool::value::T_BYTES && url.is_string()) {
        done = load_html(*v, self, resolve(self, url.get()), source.get_bytes(), tool::string());
    } else if (source.is_string() && url.is_string()) {
        tool::array<unsigned char> data;
        data.push(utf8_bom, sizeof(utf8_bom));
        const tool::string text(source.get());
        data.push(reinterpret_cast<const unsigned char*>(text.c_str()), text.length());
        done = load_html(*v, self, resolve(self, url.get()), bytes_of(data), tool::string());
    } else if (source.is_string() && url.is_undefined()) {
        tool::handle<request> rq = new request(resolve(self, source.get()).chars(), RT_DATA_HTML);
        rq->element = self;
        keep_to_origin_of(rq, self->doc()); // the page reads what it loads
        pending_request = rq;
        v->request_data(rq);
    } else {
        return tool::value::make_error("html,url expected");
    }
    reset_history(*v);
    return tool::value(done);
}

tool::value richtext_ctl::api_loadEmpty() {
    view* v = self ? self->pview() : nullptr;
    if (!v) return tool::value(false);
    static const char empty[] = "<html><body><p></p></body></html>";
    load_html(*v, self, tool::string("about:blank"),
              tool::bytes(reinterpret_cast<const unsigned char*>(empty), sizeof(empty) - 1), tool::string());
    set_save_point(*v, false);
    move_caret(*v, ADVANCE_HOME, false);
    return tool::value(true);
}

tool::value richtext_ctl::api_contentToSource() {
    element* root = source_root(self);
    ostream_w os;
    int anchor_at = -1, caret_at = -1;
    emit_ctx ctx;
    ctx.start = anchor.valid() ? anchor : caret;
    ctx.end = caret;
    ctx.on_start = [&] {
        if (anchor_at < 0) anchor_at = int(os.count());
    };
    ctx.on_end = [&] {
        if (caret_at < 0) caret_at = int(os.count());
    };
    if (root) root->emit_content(os, &ctx);
    tool::value items[4] = {tool::value(tool::ustring(os.out.items())), tool::value(api_get_url()),
                            anchor_at < 0 ? tool::value() : tool::value(anchor_at),
                            caret_at < 0 ? tool::value() : tool::value(caret_at)};
    return tool::value::make_array(tool::slice<tool::value>(items, 4));
}

tool::value richtext_ctl::api_sourceToContent(const tool::ustring& html, const tool::ustring& url,
                                               const tool::value& start, const tool::value& end) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return tool::value(false);
    tool::ustring text = html;
    const int a = offset_of(start), b = offset_of(end);
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    // The parser takes U+0086 as the selection's start and U+0087 as its end
    // and drops both; offsets past the text mark nothing.
    if (lo >= 0 && hi <= int(text.length()) && text.length()) {
        tool::array<char16_t> marked;
        const tool::wchars all = text.chars();
        marked.push(tool::wchars(all.start, size_t(lo)));
        marked.push(char16_t(0x86));
        marked.push(tool::wchars(all.start + lo, size_t(hi - lo)));
        marked.push(char16_t(0x87));
        marked.push(tool::wchars(all.start + hi, all.length - size_t(hi)));
        text = tool::ustring(marked.items());
    }
    loaded_root = nullptr;
    // UTF-16 units as little-endian bytes behind a byte-order mark, so that
    // no first character is taken for big-endian text.
    tool::array<unsigned char> data;
    data.push(0xFF);
    data.push(0xFE);
    for (char16_t c : text.chars()) {
        data.push(static_cast<unsigned char>(c & 0xFF));
        data.push(static_cast<unsigned char>(c >> 8));
    }
    return tool::value(load_html(*v, self, resolve(self, url), bytes_of(data), tool::string("utf-16")));
}

tool::value richtext_ctl::api_contentToBytes() {
    element* root = source_root(self);
    ostream_8 os;
    if (root) root->emit_content(os, nullptr);
    return tool::value::make_bytes(os.out.items());
}

tool::value richtext_ctl::api_bytesToContent(const tool::value& data, const tool::value& url) {
    if (data.type() != tool::value::T_BYTES) return tool::value::make_error("bad source");
    if (!url.is_string()) return tool::value::make_error("bad document url");
    view* v = self ? self->pview() : nullptr;
    if (!v) return tool::value(false);
    load_html(*v, self, resolve(self, url.get()), data.get_bytes(), tool::string("utf-8"));
    return tool::value(true);
}

tool::value richtext_ctl::api_save(const tool::ustring& where) {
    tool::ustring path = where;
    const tool::wchars w = where.chars();
    auto starts = [&](const char16_t* p) { return w.starts_with(tool::wchars(p)); };
    if (starts(u"file://") || starts(u"home://")) path = tool::url::file_url_to_path(w);
    view* v = self ? self->pview() : nullptr;
    if (!v) return tool::value(false);
    if (!(door_features(self) & FEATURE_FILES)) return tool::value::make_error(feature_refusal(FEATURE_FILES));
    ostream_8 os;
    os.out.push(utf8_bom, sizeof(utf8_bom));
    // The loaded document when there is one: the element itself may hold a
    // text that layout put before it.
    source_root(self)->emit_content(os, nullptr);
    const tool::string file(path);
    // A failed write keeps the modified state: nothing was saved.
    if (!write_file_whole(file.chars(), os.out.items())) return tool::value(false);
    set_save_point(*v, false);
    return tool::value(true);
}

tool::value richtext_ctl::api_update(const tool::value& fn, const tool::ustring& caption) {
    if (!fn.is_proxy() || fn.units() != 4 || !self) return tool::value();
    tool::object_proxy* f = fn.get_proxy();
    auto* t = new transact_ctx(self, caption.chars());
    t->asset_add_ref();
    struct release_on_exit {
        transact_ctx* t;
        ~release_on_exit() {
            // Whatever way the callback ended, an open transaction is undone.
            t->rollback();
            t->asset_release();
        }
    } guard{t};
    const tool::value arg = tool::value::make_asset(t);
    const tool::value answer = f->invoke(tool::value(), 1, &arg);
    const bool keep = !answer.is_error() && answer.get_bool();
    if (keep) t->commit();
    return tool::value(keep);
}

tool::ustring richtext_ctl::api_get_url() const {
    document* d = content_document();
    return d ? tool::ustring(d->url) : tool::ustring();
}

bool richtext_ctl::api_set_url(const tool::ustring& url) {
    document* d = content_document();
    if (!d) return false;
    d->set_url(tool::url(tool::string(url).chars()).compose());
    return true;
}

// --- the passport

namespace {

richtext_ctl* editor_of(eom_asset_t* a) {
    auto* c = dynamic_cast<richtext_ctl*>(ctl::from_asset(a));
    if (!c) throw tool::error("no rich text editor");
    return c;
}

tool::ustring text_arg(UINT argc, VALUE* argv, UINT i) { return passport_arg(argc, argv, i).get(u""); }

bool m_load(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return editor_of(a)->api_load(passport_arg(argc, argv, 0), passport_arg(argc, argv, 1)); });
}
bool m_load_empty(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return editor_of(a)->api_loadEmpty(); });
}
bool m_content_to_source(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return editor_of(a)->api_contentToSource(); });
}
bool m_source_to_content(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return editor_of(a)->api_sourceToContent(text_arg(argc, argv, 0), text_arg(argc, argv, 1),
                                                 passport_arg(argc, argv, 2), passport_arg(argc, argv, 3));
    });
}
bool m_content_to_bytes(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return editor_of(a)->api_contentToBytes(); });
}
bool m_bytes_to_content(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return editor_of(a)->api_bytesToContent(passport_arg(argc, argv, 0), passport_arg(argc, argv, 1));
    });
}
bool m_save(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return editor_of(a)->api_save(text_arg(argc, argv, 0)); });
}
bool m_update(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return editor_of(a)->api_update(passport_arg(argc, argv, 0), text_arg(argc, argv, 1)); });
}

bool p_url(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->api_get_url()); });
}
bool s_url(eom_asset_t* a, VALUE* in) {
    return passport_set([&] { return editor_of(a)->api_set_url(passport_value(in).get(u"")); });
}
bool p_is_modified(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->is_modified()); });
}
bool p_body(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] {
        element* r = editor_of(a)->editing_root();
        return r ? tool::value(static_cast<tool::resource*>(r)) : tool::value::make_null();
    });
}
bool p_document(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] {
        document* d = editor_of(a)->content_document();
        return d ? tool::value(static_cast<tool::resource*>(static_cast<node*>(d))) : tool::value::make_null();
    });
}

} // namespace

eom_passport_t* richtext_ctl::asset_get_passport() {
    static const passport_property props[] = {
        {"url", &p_url, &s_url},
        {"isModified", &p_is_modified, nullptr},
        {"body", &p_body, nullptr},
        {"document", &p_document, nullptr},
    };
    static const passport_method methods[] = {
        {"load", 2, &m_load},
        {"loadEmpty", 0, &m_load_empty},
        {"contentToSource", 0, &m_content_to_source},
        {"sourceToContent", 4, &m_source_to_content},
        {"contentToBytes", 0, &m_content_to_bytes},
        {"bytesToContent", 2, &m_bytes_to_content},
        {"save", 1, &m_save},
        {"update", 2, &m_update},
    };
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("richtext", props, methods);
}

} // namespace html::behavior
