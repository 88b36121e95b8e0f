/*
 * Gives windows their platform-independent behaviour: the asset header a host calls through, the
 * bookkeeping of the native handle, and the choice of what to repaint. Host calls arrive with only
 * the header and are led back to the window by the owner pointer stored beside it. Separately, it
 * turns window attribute keywords into codes, and blur codes back into text.
 */
#include "html/view/iwindow.h"
#include <cstring>
#include "gool/application.h"
#include "tool/string.h"
#include "html/view/blur_behind.h"

namespace html {

namespace {

// These four forward table calls to the window's virtual methods; the header must be non-null and
// come from asset().
long asset_add_ref_fn(eom_asset_t* a) { return iwindow::from_asset(a)->asset_add_ref(); }
long asset_release_fn(eom_asset_t* a) { return iwindow::from_asset(a)->asset_release(); }
bool asset_query_fn(eom_asset_t* a, const char* name, void** out) {
    return iwindow::from_asset(a)->asset_query_interface(name, out);
}
eom_passport_t* asset_passport_fn(eom_asset_t* a) { return iwindow::from_asset(a)->asset_get_passport(); }

const eom_asset_class_t window_asset_class = {asset_add_ref_fn, asset_release_fn, asset_query_fn,
                                              asset_passport_fn};

struct keyword {
    const char16_t* name;
    int32_t code;
};

// Row 0 must stay "none", because format_blur_behind prints it for code 0. The nonzero codes are
// separate bits, so they can be combined and tested one by one.
const keyword blur_behind_keywords[] = {
    {u"none", 0},          {u"dark", 2},
    {u"light", 1},         {u"ultra", 0x10},
    {u"source-auto", 0},   {u"source-windows", 0x100},
    {u"source-desktop", 0x200},
};

const keyword corner_keywords[] = {
    {u"default", 0},
    {u"not-round", 1},
    {u"round-small", 2},
    {u"round", 3},
};

// For "dark source-desktop" the result goes from undefined to 2, then 0x202. For "dark none light"
// it goes 2, 0, 1. Empty text returns false.
bool parse_keywords(tool::wchars text, tool::slice<keyword> table, int32_t& code) {
    constexpr int32_t inherit = int32_t(0x80000001u);
    int32_t result = int_undefined;
    bool recognised = false;
    size_t start = 0;
    // The index runs one past the last character so that the end of the text closes the last
    // piece; the length test comes first to keep text[i] in range.
    for (size_t i = 0; i <= text.length; ++i) {
        if (i < text.length && text[i] != u' ') continue;
        tool::wchars piece(text.start + start, i - start);
        start = i + 1;
        if (piece.length == 0) continue;
        bool found = false;
        int32_t c = 0;
        if (tool::equal_ignore_case(piece, tool::wchars(u"inherit"))) {
            found = true;
            c = inherit;
        } else {
            for (const keyword& k : table)
                if (tool::equal_ignore_case(piece, tool::wchars(k.name))) {
                    found = true;
                    c = k.code;
                    break;
                }
        }
        if (!found) continue;
        recognised = true;
        if (c == 0) result = 0;
        else if (result == int_undefined) result = c;
        else result |= c;
    }
    code = result;
    return recognised;
}

} // namespace

iwindow::iwindow() : application(gool::app()) {
    asset_box.header.isa = &window_asset_class;
    asset_box.count = 0;
    asset_box.owner = this;
}

iwindow::~iwindow() = default;

iwindow* iwindow::from_asset(eom_asset_t* a) {
    // note: the header is the first member of the box, which is standard layout.
    return a ? reinterpret_cast<box*>(a)->owner : nullptr;
}

bool iwindow::asset_query_interface(const char* name, void** out) {
    if (!name || !out || std::strcmp(name, asset_interface_id) != 0) return false;
    // The reference is taken before the pointer is handed out; a refused query takes none.
    asset_add_ref();
    *out = asset();
    return true;
}

void iwindow::refresh_rect(const recti& r) {
    invalidate(r.is_empty() ? recti(pointi(0, 0), client_size) : r);
}

void iwindow::paint_window(void* ctx, const recti& r) {
    // A layered window ignores r.
    if (is_layered()) render_layered(ctx, recti(pointi(0, 0), client_dim()));
    else render(ctx, r);
}

void iwindow::set_native_handle(void* h) {
    if (h) {
        // Setting the same handle again must not call attached twice.
        if (native == h) return;
        // A window that moves to another native handle leaves the old one:
        // callbacks that still carry it must not find the window.
        if (native) set_native_handle(nullptr);
        native = h;
        attached(h);
    } else if (native) {
        // The field is cleared before detached runs, so the hook sees no native handle and a
        // nested call with null does nothing. Moving from A to B gives detached(A), then
        // attached(B).
        void* old = native;
        native = nullptr;
        detached(old);
    }
}

void iwindow::on_size(sizei sz) {
    // The size is stored first because refresh_rect expands the empty rectangle from client_size.
    client_size = sz;
    refresh_rect(recti());
}

bool parse_blur_behind(tool::wchars text, int32_t& code) {
    return parse_keywords(text, tool::slice<keyword>(blur_behind_keywords, std::size(blur_behind_keywords)), code);
}

tool::string format_blur_behind(uint32_t code) {
    if (code == 0x80000001u) return "inherit";
    if (code == 0x80000000u) return tool::string();
    if (code == 0) return tool::string(tool::ustring(blur_behind_keywords[0].name));
    tool::ustring out;
    for (const keyword& k : blur_behind_keywords) {
        // Rows with code 0 never pass this test. Words come out in table order: 0x11 gives "light
        // ultra", and 3 gives "dark light". Bits without a row are dropped.
        if (!(uint32_t(k.code) & code)) continue;
        if (out.length()) out += u' ';
        out += k.name;
    }
    return tool::string(out);
}

bool parse_window_corners(tool::wchars text, int32_t& code) {
    // "default" has code 0, so "round default" yields 0.
    return parse_keywords(text, tool::slice<keyword>(corner_keywords, std::size(corner_keywords)), code);
}

} // namespace html
