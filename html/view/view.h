#pragma once
#include <functional>
// html::view: the host of one window's document. The document model reports
// every tree change to it; only the operations the model calls are declared
// so far. The view is the resolution provider of its documents' lengths.
#include "gool/resolution_provider.h"
#include "html/dom/types.h"
#include "tool/string.h"
#include "tool/weak.h"

namespace tool {
class functor;
}
namespace gool {
class font;
}
namespace tool::eval {
class conduit;
}

namespace html {

class request;
class iwindow;

class view : public tool::resource, public tool::weakable, public gool::resolution_provider {
public:
    // Queues the element for an update of the given kind when it is connected;
    // for a disconnected element it only drops the element's layout and style.
    virtual void add_to_update(element* el, STYLE_CHANGE_TYPE kind) = 0;
    // True: report the change now. False: a batch mutation of the view covers
    // the element; the view has collected the kinds and dropped what it needs.
    virtual bool mutator_rq(element* el, unsigned kinds) = 0;
    // Records the low four bits of the kinds as the element's pending content changes.
    virtual void on_content_change(element* el, unsigned kinds) = 0;
    // Queues the element for restyling.
    virtual void drop_styles(element* el) = 0;
    // The element leaves the view for good; scripts forget it.
    virtual void on_element_removing(element* el) = 0;
    // Closes the popups owned by or shown for the element.
    virtual void close_popup_tree(element* el) = 0;
    // The element a popup is anchored to, or null.
    virtual element* popup_anchor(element* popup) = 0;
    // True while a batch mutation (mutation scope) is open.
    virtual bool has_mutation_scope() const = 0;

    // Formats a diagnostic (the printf language of tool/printf.h) and hands it
    // to debug_output. Subsystem 0 is HTML and loading, 2 CSS, 3 script.
    void debug_printf(unsigned subsystem, unsigned severity, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    // The view's own output; by default the process-wide debug sink.
    virtual void debug_output(unsigned subsystem, unsigned severity, tool::wchars text);

    // The parser built the whole tree of the document.
    virtual void on_document_parsed(document* d) {}
    // The view's root document; null until it has one.
    virtual document* doc() const { return nullptr; }
    // Loads the request's data, first offering it to the requesting element.
    // Waiting: returns once the request completed (or timed out) and answers
    // whether it has data. Not waiting: whether the data is complete already.
    virtual bool fetch_request_data(request* rq, bool wait) { return false; }
    // Evaluates a compiled media condition against the view's media variables
    // and stores the outcome in the conduit; answers it.
    virtual bool eval_media_query(document* d, tool::eval::conduit* c) { return false; }
    // Parses the bytes as UTF-8 HTML against the base URL (the document's when
    // empty) and places the result relative to the element as the insertion
    // mode (SE_TYPE) says; answers the insertion's result. `el` is updated as
    // insert_html updates it.
    virtual bool set_element_html(tool::handle<element>& el, tool::bytes html, unsigned mode,
                                  const tool::string& base_url);
    // Runs the functor later on the view's thread. With only_once an equal
    // functor already queued makes the call do nothing.
    virtual void post(tool::handle<tool::functor> f, bool only_once) {}
    // The element's client area changed size (after the layout settled).
    virtual void on_element_client_size_changed(element* el) {}
    // The native window that shows the element, or null.
    virtual iwindow* get_iwindow_of(element* el) { return nullptr; }

    // The font for a style; null until the platform's fonts answer.
    virtual gool::font* get_font(style* s) { return nullptr; }

    // Resolution: the view's own figures once set, else the desktop's.
    gool::sizei pixels_per_inch() const override;
    void pixels_per_inch(gool::sizei ppi) override { resolution = ppi; }
    void reset_resolution() override { resolution = gool::sizei(); }

    // --- Host control, as far as the host API needs it so far.
    // On the view's thread: runs f at once and answers its result. Elsewhere:
    // true once the view's thread ran f; false when the cross-thread wait ran
    // out first, and then f never runs. f owns its captures (copies).
    // todo: until the view has its task queue every call runs at once.
    bool exec_in_view_thread(std::function<bool()> f);
    virtual void set_debug_mode(bool on) { debug_mode = on ? 1 : 0; }
    // 255 follows default_debug_mode.
    virtual bool get_debug_mode() const;
    bool is_main_window() const { return main_window; }
    void set_main_window(bool on) { main_window = on; }
    // A window state: 1 shown, 2 minimised, 3 maximised, 4 hidden, 5 full
    // screen; 0 not available (platform).
    virtual int get_window_state() { return 0; }
    virtual bool set_window_state(int state) { return false; }
    virtual bool close_window() { return false; }

    // Engine option 10 for views whose own debug mode is unset.
    static int default_debug_mode;
    // Engine option 19: the view's touchpad handling goes beyond plain wheels.
    static bool extended_touchpad_support;
    // Loads the bytes of a URL for window-less script runs; the host's loader
    // (OstrelExec_api code 4) or empty. The bytes stay the loader's.
    static std::function<tool::bytes(const tool::string& url)> bootstrap_loader;

    int32_t debug_mode = 255;
    bool main_window = false;

    // Set when a length in vw, vh, vmin or vmax was resolved: a resize then
    // has to drop the document's layout. Cleared when a new document is parsed.
    bool uses_viewport_units = false;

private:
    gool::sizei resolution; // 0 × 0: follow the desktop
};

// Formats a diagnostic and sends it to the view's output, or to the
// process-wide debug sink without a view.
void debug_printf(view* v, unsigned subsystem, unsigned severity, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The native window side of a view, as far as the document model asks.
class iwindow {
public:
    virtual ~iwindow() = default;
    // The work area of the screen that holds the window; percentages of an
    // element without a parent or box refer to it.
    virtual gool::geom::rect_t<int> screen_workarea() const { return gool::geom::rect_t<int>(); }

    // Set while a frame drag or resize loop runs and while the window renders.
    uint8_t busy = 0;
};

} // namespace html
