#include "html/view/view.h"
#include <cstdarg>
#include "html/dom/document.h"
#include "html/dom/insert_html.h"
#include "html/dom/markup_istream.h"
#include "tool/debug.h"

namespace html {

int view::default_debug_mode = 0;
bool view::extended_touchpad_support = true;
std::function<tool::bytes(const tool::string& url)> view::bootstrap_loader;

bool view::exec_in_view_thread(std::function<bool()> f) { return f && f(); }

bool view::get_debug_mode() const { return debug_mode == 255 ? default_debug_mode != 0 : debug_mode != 0; }

namespace {
void debug_vprintf(view* v, unsigned subsystem, unsigned severity, const char* fmt, va_list args) {
    tool::string bytes;
    bytes.format_args(fmt, args);
    tool::ustring text(bytes.chars());
    if (v)
        v->debug_output(subsystem, severity, text.chars());
    else
        tool::debug_print(subsystem, severity, text.chars());
}
} // namespace

void view::debug_printf(unsigned subsystem, unsigned severity, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    debug_vprintf(this, subsystem, severity, fmt, args);
    va_end(args);
}

void debug_printf(view* v, unsigned subsystem, unsigned severity, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    debug_vprintf(v, subsystem, severity, fmt, args);
    va_end(args);
}

gool::sizei view::pixels_per_inch() const {
    return resolution.x > 0 && resolution.y > 0 ? resolution : desktop()->pixels_per_inch();
}

void view::debug_output(unsigned subsystem, unsigned severity, tool::wchars text) {
    tool::debug_print(subsystem, severity, text);
}

bool view::set_element_html(tool::handle<element>& el, tool::bytes html, unsigned mode,
                            const tool::string& base_url) {
    if (!el) return false;
    document* d = el->doc();
    tool::string url = base_url;
    if (url.is_empty() && d) url = d->url;
    istream in(url, html);
    in.code_page = istream::CP_UTF8; // whatever the first bytes look like
    in.decoder = get_char_utf8;
    return insert_html(this, in, d, el, SE_TYPE(mode), 0);
}

} // namespace html
