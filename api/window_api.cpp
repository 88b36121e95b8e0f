// Engine options, process control, window control and the graphics capability.
#include <atomic>
#include <climits>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "engine/xdomjs/runtime/bootstrap_context.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/resolution_provider.h"
#include "html/view/pump.h"
#include "html/view/view.h"
#include "osx/application.h"
#include "osx/view.h"
#include "osx/window.h"
#include "tool/environment.h"
#include "tool/utf8.h"
#include "xgl/application.h"

namespace {

// The exit code of the last quit request; INT_MIN marks none.
std::atomic<int> stored_exit_code{INT_MIN};

// Options 6 and 12 change the window's drawing on the view's thread: 6 its
// transparent background (its surface is made again on the next frame), 12
// its layered state.
BOOL set_window_drawing_option(html::view* v, UINT option, bool on) {
    if (!v) return false;
    return ostrel::api::marshal<BOOL>(v, true, false, [option, on](html::view* target) -> BOOL {
        if (option == 6) target->set_transparent_surface(on);
        else target->set_layered(on);
        return true;
    });
}

} // namespace

using namespace ostrel::api;

BOOL OstrelSetOption_api(HWINDOW hwnd, UINT option, UINT_PTR value) {
    // Only the options that act on a window look at the handle.
    auto window = [hwnd] { return view_of_window(hwnd); };
    const UINT low = UINT(value);
    switch (option) {
    case 1: return window() ? true : false;
    case 6:
    case 12: return set_window_drawing_option(window().get(), option, value != 0);
    case 8: runtime_features = int(low); return true;
    case 9: gool::application::requested_gfx_layer = int(low); return true;
    case 10:
        if (!hwnd) {
            html::view::default_debug_mode = int(low);
            return true;
        }
        if (tool::handle<html::view> v = window()) {
            v->set_debug_mode(value != 0);
            return true;
        }
        return false;
    case 11: return true;
    case 13: {
        const char* text = reinterpret_cast<const char*>(value);
        qjs::xview::init_script = text ? tool::string(text) : tool::string();
        return true;
    }
    case 14:
        if (tool::handle<html::view> v = window()) {
            v->set_main_window(value != 0);
            return true;
        }
        return false;
    case 15: html::pump::max_http_data_length = low; return true;
    case 16:
        if (!hwnd) {
            gool::treat_px_as_dip = value != 0;
            return true;
        }
        if (tool::handle<html::view> v = window()) {
            v->own_px_as_dip = value != 0;
            return true;
        }
        return false;
    case 18: html::pump::use_internal_http_client = value != 0; return true;
    case 19: html::view::extended_touchpad_support = value != 0; return true;
    default: return false; // 0, 2 to 5, 7, 17 and above 19
    }
}

namespace {

INT_PTR run_script(const OSTREL_CHAR* url, OSTREL_LOADER* loader) {
    html::view::bootstrap_loader = [loader](tool::chars u, tool::array<unsigned char>& out) -> bool {
        if (!loader) return false;
        tool::ustring wide{tool::string(u)};
        const BYTE* data = nullptr;
        UINT length = 0;
        (void)loader(wide.c_str(), &data, &length);
        if (!data || !length) return false;
        out.push(data, length);
        return true;
    };
    tool::string utf8_url = url ? tool::utf8(tool::wchars(url)) : tool::string();
    // The script's "run" makes the application when no window made it.
    qjs::application_factory = &osx::app_factory;
    return qjs::run(utf8_url, html::view::bootstrap_loader);
}

} // namespace

INT_PTR OstrelExec_api(UINT code, UINT_PTR argument1, UINT_PTR argument2) {
    switch (code) {
    case 0: {
        int exit_code = int(UINT(argument1));
        stored_exit_code = exit_code;
        if (gool::application* a = gool::app()) a->post_quit(exit_code);
        return 0;
    }
    case 1: {
        int ran = 0;
        if (gool::application* a = gool::app()) ran = a->run();
        // The loop's own code wins: a signal (128 + its number) or a script's
        // quit posts it there, never here.
        int exit_code = ran ? ran : stored_exit_code.load();
        // INT_MIN marks no quit request; INT_MIN + 1 reads back as none too.
        return exit_code == INT_MIN || exit_code == INT_MIN + 1 ? 0 : exit_code;
    }
    case 2: {
        auto* strings = reinterpret_cast<const OSTREL_CHAR* const*>(argument2);
        tool::array<tool::ustring> args;
        for (UINT_PTR i = 0; strings && i < argument1; ++i)
            args.push(strings[i] ? tool::ustring(strings[i]) : tool::ustring());
        // The platform application, as a window would make it: asking the
        // drawing layer directly would make the wrong kind first.
        return osx::app_factory()->start(args.items()) ? 1 : 0;
    }
    case 4:
        return run_script(reinterpret_cast<const OSTREL_CHAR*>(argument1),
                          reinterpret_cast<OSTREL_LOADER*>(argument2));
    default: return 0;
    }
}

INT_PTR OstrelWindowExec_api(HWINDOW hwnd, UINT code, UINT_PTR argument1, UINT_PTR argument2) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return -2;
    switch (code) {
    case 1:
        if (argument1) return v->set_window_state(int(argument1)) ? 1 : 0;
        if (argument2) return v->close_window() ? 1 : 0;
        return v->ask_close_window() ? 1 : 0;
    case 2: return v->get_window_state();
    case 3: return v->activate(argument1 != 0) ? 1 : 0;
    case 4: {
        // Two 32-bit halves each; 0 keeps the position or the size.
        html::recti r = v->window_screen_rect();
        html::pointi at = r.s;
        html::sizei size = r.size();
        if (argument1) at = html::pointi(int32_t(uint32_t(argument1)), int32_t(uint32_t(uint64_t(argument1) >> 32)));
        if (argument2) size = html::sizei(int32_t(uint32_t(argument2)), int32_t(uint32_t(uint64_t(argument2) >> 32)));
        return v->move_window(html::recti(at, size), false) ? 1 : 0;
    }
    case 5: return 0; // reserved: the position and size are not handed back
    default: return -1;
    }
}

namespace {

html::recti rect_of(const tagRECT& r) { return html::recti(r.left, r.top, r.right, r.bottom); }

} // namespace

HWINDOW OstrelCreateNSView_api(const tagRECT* frame) {
    html::recti r;
    if (frame) r = rect_of(*frame);
    return osx::create_bare_view(frame ? &r : nullptr);
}

HWINDOW OstrelCreateWindow_api(UINT flags, const tagRECT* frame, void*, void*, HWINDOW) {
    html::recti r;
    if (frame) r = rect_of(*frame);
    return osx::create_window(flags, frame ? &r : nullptr);
}

INT_PTR OstrelProcX_api(void*, void*) { return 0; }

BOOL OstrelGraphicsCaps_api(UINT* caps) {
    if (!caps) return false;
    *caps = xgl::app_factory()->gfx_layer < 4 ? 0 : 1;
    return true;
}
