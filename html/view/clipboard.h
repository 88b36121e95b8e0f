#pragma once
// html::clipboard: what copy, paste, drag and drop and the script Clipboard
// exchange: a data object holding at most one item of each kind (text, HTML,
// link, file list, image), the conversions of a selection into text and
// HTML, and the HTML fragment format through which HTML travels inside the
// engine (a header of byte offsets, then the page).
//
// The model, the fragment format and the selection converters are
// clipboard.cpp's. The system clipboard (availability, readers, writers) is
// an interface the platform layer implements over the desktop back end's
// clipboard and installs at start-up.
#include <functional>
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

namespace gool {
class image;
}

namespace html {

class view;
class selection_ctx;
struct bookmark;

// Reads the header of fragment-format bytes; true when all four offsets
// are non-zero, or once the reading reaches a known StartHTML. Offsets that
// do not fit in 32 bits read as 0.
bool parse_cf_html(tool::bytes data, uint32_t& start_html, uint32_t& end_html, uint32_t& start_fragment,
                   uint32_t& end_fragment, tool::string& source_url);

namespace clipboard {

// Item kinds, and the bits of format masks.
enum clipboard_format : uint32_t {
    cf_text = 1,
    cf_html = 2,
    cf_link = 4,
    cf_json = 8,
    cf_file = 16,
    cf_image = 32,
};

class item : public tool::resource {
public:
    explicit item(uint32_t t) : type(t) {}
    // The item as bytes, made on first use and kept; empty for HTML and images.
    virtual tool::bytes bytes() { return {}; }
    // "text", "html", "link", "file", "image".
    virtual tool::chars format_name() const = 0;

    uint32_t type;
};

class html_item : public item {
public:
    html_item() : item(cf_html) {}
    tool::chars format_name() const override { return tool::chars("html"); }
    // A new item of the page between StartHTML and EndHTML (clamped to the
    // data), or of all the bytes when the header gives no range.
    static tool::handle<html_item> from_cf_html(tool::bytes data);
    // The HTML on the system clipboard (a drag's data when `pasteboard` is
    // given: not used on this platform); null when it holds none.
    static tool::handle<html_item> from_pasteboard(void* pasteboard);

    tool::array<unsigned char> html; // the page, UTF-8
    tool::string url;                // where it came from
    tool::string reserved_a, reserved_b;
};

class text_item : public item {
public:
    text_item() : item(cf_text) {}
    explicit text_item(tool::wchars t) : item(cf_text), text(t) {}
    tool::chars format_name() const override { return tool::chars("text"); }
    tool::bytes bytes() override; // UTF-8

    tool::ustring text;
    tool::array<unsigned char> cache;
};

class link_item : public item {
public:
    link_item() : item(cf_link) {}
    link_item(tool::wchars u, tool::wchars c) : item(cf_link), caption(c), url(u) {}
    tool::chars format_name() const override { return tool::chars("link"); }
    // UTF-8 of the URL, a 0 byte, UTF-8 of the caption.
    tool::bytes bytes() override;

    tool::ustring caption;
    tool::ustring url;
    tool::array<unsigned char> cache;
};

class file_item : public item {
public:
    file_item() : item(cf_file) {}
    tool::chars format_name() const override { return tool::chars("file"); }
    // The paths in UTF-8, separated by single 0 bytes.
    tool::bytes bytes() override;

    tool::array<tool::ustring> files;
    tool::array<unsigned char> cache;
};

class image_item : public item {
public:
    image_item();
    explicit image_item(gool::image* img);
    ~image_item() override;
    tool::chars format_name() const override { return tool::chars("image"); }

    tool::handle<gool::image> image;
};

// Script data in the engine's own drag data: never on the system clipboard.
class json_item : public item {
public:
    json_item() : item(cf_json) {}
    tool::chars format_name() const override { return tool::chars("json"); }
    tool::bytes bytes() override { return json.items(); }

    tool::array<unsigned char> json; // the JSON text, UTF-8
};

class data : public tool::resource {
public:
    // Replaces the item of the same type in place, else appends.
    void add(item* it);
    // The item of that type, or null.
    item* find(uint32_t type) const;

    tool::array<tool::handle<item>> items;
};

// --- Selections and ranges (clipboard.cpp).
// The selection as plain text (replaces `out`).
void text_cf(view& v, selection_ctx& sel, tool::array<char16_t>& out);
// The selection as HTML without the fragment header; other kinds of
// selection leave `out` as it was.
void html_cf(view& v, selection_ctx& sel, tool::array<unsigned char>& out);
// The range as a complete fragment document, with the start's document URL.
void html_cf(view& v, const bookmark& start, const bookmark& end, tool::array<unsigned char>& out);
// Wraps HTML into the fragment format; empty output when a marker comment
// is missing or the result would not fit the eight-digit offsets.
void html_cf(tool::bytes html, tool::chars url, tool::array<unsigned char>& out);
// The largest fragment the eight-digit offsets describe.
constexpr size_t max_fragment = 99999999;

// --- The system clipboard.
// What the platform layer offers, installed at start-up (tests install a
// process-local one). Until one is installed the clipboard holds nothing
// and takes nothing: the readers answer false and the writers write nothing.
class provider {
public:
    virtual ~provider() = default;
    // Every format of every target the clipboard offers, in the owner's
    // order (a format may come more than once), until `f` answers false.
    virtual void available_formats(const std::function<bool(clipboard_format)>& f) {}
    // The OR of them all.
    virtual uint32_t available_formats();
    // The formats of the mask, read through the readers below into a new
    // data object.
    virtual tool::handle<data> get(uint32_t format_mask);
    // Empties the clipboard and writes every item; true when one was written.
    virtual bool set(data* d) { return false; }
    // Empties the clipboard and writes the text, and the HTML when there is some.
    virtual bool set(tool::wchars text, tool::bytes html) { return false; }
    virtual bool set(const gool::image* img) { return false; }

    // Readers: false, with the outputs untouched, when the clipboard holds
    // no such data; get_files is true whenever a clipboard is there.
    virtual bool get(tool::ustring& text) { return false; }
    virtual bool get_html(tool::array<unsigned char>& html, tool::string& url) { return false; }
    virtual bool get_link(tool::ustring& url, tool::ustring& caption) { return false; }
    virtual bool get_image(tool::handle<gool::image>& out) { return false; }
    virtual bool get_files(tool::array<tool::ustring>& out) { return false; }

    // Writers that add to what the clipboard holds since the last `empty`.
    virtual void empty() {}
    virtual void _set_text(tool::wchars text) {}
    virtual void _set_html(tool::chars html) {}
    virtual void _set_files(const tool::array<tool::ustring>& files) {}
    virtual void _set_image(const gool::image* img) {}
    virtual void _set_link(tool::wchars url, tool::wchars caption) {}
};
// Makes `s` the system clipboard (null: none); answers the one installed
// before, null when there was none.
provider* install(provider* s);

// The installed clipboard's.
void available_formats(const std::function<bool(clipboard_format)>& f);
// The can-paste test.
uint32_t available_formats();
tool::handle<data> get(uint32_t format_mask);
bool set(data* d);
// The text, HTML-escaped, appended as UTF-8; false when there is none.
bool get_text(tool::array<unsigned char>& out);
// Always false: JSON travels as text.
bool get_json(tool::value& out);

bool get(tool::ustring& text);
bool get_html(tool::array<unsigned char>& html, tool::string& url);
bool get_link(tool::ustring& url, tool::ustring& caption);
bool get_image(tool::handle<gool::image>& out);
// Plain paths (never "file://" strings).
bool get_files(tool::array<tool::ustring>& out);

// Writers. The plain ones add to what the clipboard holds since the last
// `empty`; set_text and the set overloads empty it first.
void empty();
bool set_text(tool::wchars text);
void _set_text(tool::wchars text);
void _set_html(tool::chars html);
void _set_files(const tool::array<tool::ustring>& files);
void _set_image(const gool::image* img);
// The URL as a one-line "text/uri-list", the caption as text.
void _set_link(tool::wchars url, tool::wchars caption);
// The selection's text and HTML.
bool set(view& v, selection_ctx& sel);
bool set(const gool::image* img);
// A process-wide counter, grown by every call.
uint32_t get_sequence_num();

} // namespace clipboard
} // namespace html
