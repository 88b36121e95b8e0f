// The view as a whole: media type and variables, the document's and the
// stock style sheets, the least content size, forced updates, the pixel
// density; and host views embedded in elements.
#include "api/api_functions.h"
#include "api/marshal.h"
#include "gool/resolution_provider.h"
#include "html/behaviors/windowed.h"
#include "html/css/stock_styles.h"
#include "html/dom/document.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "tool/utf8.h"

using namespace ostrel::api;

namespace {

// Each call here resolves its window handle to a view, turns its arguments into values it owns,
// and passes a lambda with them to marshal, which gives back the lambda's answer. The stock style
// sheets need no view, and the pixel density is read without marshal. Text from the host goes
// through this helper, which copies up to the terminating zero and makes a null pointer an empty
// string, so the lambdas never hold the host's buffers.
tool::ustring text_of(const OSTREL_CHAR* s) {
    if (!s) return {};
    size_t n = 0;
    while (s[n]) ++n;
    return tool::ustring(tool::wchars(s, n));
}

} // namespace

BOOL OstrelSetMediaType_api(HWINDOW hwnd, const OSTREL_CHAR* media_type) {
    if (!media_type) return false;
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return false;
    // A call whose wait ran out never sets the type: it answers false.
    return marshal<BOOL>(v.get(), true, false, [type = text_of(media_type)](html::view* target) -> BOOL {
        target->set_media_vars(type.chars(), false, true);
        return true;
    });
}

BOOL OstrelSetMediaVars_api(HWINDOW hwnd, const VALUE* media_vars) {
    if (!media_vars) return false;
    // Converted before the view is looked up, because both branches below use it.
    tool::value vars = engine_value(media_vars);
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) {
        // A handle that leads to no view sets the defaults for views instead, and the call still
        // answers true.
        html::view::set_default_media_vars(vars, false);
        return true;
    }
    return marshal<BOOL>(v.get(), true, false, [vars](html::view* target) -> BOOL {
        target->set_media_vars(vars, false, true);
        return true;
    });
}

BOOL OstrelSetCSS_api(HWINDOW hwnd, const BYTE* utf8, UINT num_bytes, const OSTREL_CHAR* base_url,
                      const OSTREL_CHAR* media_type) {
    if (!utf8 || !num_bytes) return false;
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return false;
    tool::array<char16_t> sheet;
    // The length comes from num_bytes, so the host's sheet needs no terminating zero.
    tool::u8::to_utf16(tool::bytes(utf8, num_bytes), sheet, false);
    tool::string url(text_of(base_url));
    // Kept apart from the text, since text_of makes null and an empty string look the same inside
    // the lambda.
    const bool has_type = media_type != nullptr;
    return marshal<BOOL>(v.get(), true, false,
                         [sheet = std::move(sheet), url = std::move(url), type = text_of(media_type),
                          has_type](html::view* target) -> BOOL {
                             // The media type is set ahead of the new sheet, and only if the host
                             // gave one; null keeps the current type.
                             if (has_type) target->set_media_vars(type.chars(), false, false);
                             tool::handle<html::document> d = target->doc();
                             if (!d) return false;
                             d->reset_styles(tool::wchars(sheet.head(), sheet.size()), url);
                             // The layout tree made under the old styles has to go before the
                             // document is measured again at the client size; the repaint comes
                             // last.
                             d->drop_layout_tree(target, true);
                             d->measure(*target, target->client_dim());
                             target->refresh_rect(html::recti());
                             return true;
                         });
}

BOOL OstrelSetMasterCSS_api(const BYTE* utf8, UINT num_bytes) {
    if (!utf8 || !num_bytes) return false;
    // The last argument chooses between replacing the stock styles (false) and adding to them
    // (true). The bytes are handed on as they are, without the UTF-16 conversion of
    // OstrelSetCSS_api.
    html::application::set_stock_styles(tool::chars(reinterpret_cast<const char*>(utf8), num_bytes), false);
    return true;
}

BOOL OstrelAppendMasterCSS_api(const BYTE* utf8, UINT num_bytes) {
    if (!utf8 || !num_bytes) return false;
    html::application::set_stock_styles(tool::chars(reinterpret_cast<const char*>(utf8), num_bytes), true);
    return true;
}

UINT OstrelGetMinWidth_api(HWINDOW hwnd) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 0;
    return marshal<UINT>(v.get(), 0, 0, [](html::view* target) -> UINT {
        tool::handle<html::document> d = target->doc();
        if (!d) return 0;
        // Styles are resolved and the pending update committed first, so that the width is
        // measured on the current state.
        d->resolve_styles(*target);
        target->commit_update(false);
        // A negative width would wrap in the unsigned result, -1 becoming 4294967295, so it is
        // raised to 0. The same 0 also answers for a missing view or document.
        return UINT(std::max(0, d->min_content_width(*target)));
    });
}

UINT OstrelGetMinHeight_api(HWINDOW hwnd, UINT width) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 0;
    return marshal<UINT>(v.get(), 0, 0, [width](html::view* target) -> UINT {
        tool::handle<html::document> d = target->doc();
        if (!d) return 0;
        // The least height depends on the width, so the document takes on the asked width before
        // it is measured. At dim().x 300 a width of 300 skips this step, while 400 sets it, and
        // the document keeps that width after the call.
        if (d->dim().x != int(width)) d->set_width(*target, int(width));
        target->commit_update(false);
        return UINT(std::max(0, d->min_content_height(*target)));
    });
}

void OstrelUpdateWindow_api(HWINDOW hwnd) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return;
    marshal<BOOL>(v.get(), true, false, [](html::view* target) -> BOOL {
        // The queue can be null; when there is one, its updates run before the view's own.
        if (html::update_queue* q = target->get_update_queue()) q->update(*target);
        target->update();
        return true;
    });
}

void OstrelGetPPI_api(HWINDOW hwnd, UINT* px, UINT* py) {
    // Both pointers are required: if either is null, neither output is written.
    if (!px || !py) return;
    tool::handle<html::view> v = view_of_window(hwnd);
    gool::geom::size_t<int> ppi =
        v ? v->pixels_per_inch() : gool::resolution_provider::desktop()->pixels_per_inch();
    *px = UINT(ppi.x);
    *py = UINT(ppi.y);
}

BOOL OstrelGetViewExpando_api(HWINDOW, VALUE*) { return false; }

UINT OstrelAttachHwndToElement_api(HELEMENT he, void* native_view) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    switch (resolve_element(he, el, v)) {
    case 0: break;
    // Code 3 counts as a failure only when there is a native view to attach; with a null
    // native_view the call answers 0.
    case 3: return native_view ? 3 : 0;
    default: return 2;
    }
    // The element's handle moves into the lambda and so holds the element until the lambda is
    // gone.
    marshal<BOOL>(v.get(), true, false, [el = std::move(el), native_view](html::view* target) -> BOOL {
        html::behavior::attach_host_view(*target, el.get(), native_view);
        return true;
    });
    return 0;
}
