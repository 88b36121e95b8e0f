// Debug output of the view: the console, host and process-wide paths, the ring
// of messages kept in debug mode, formatted printing and element context lines.
#include <cstdarg>
#include "html/dom/element.h"
#include "html/view/view.h"
#include "tool/debug.h"

namespace html {

namespace {
void debug_vprintf(view* v, unsigned subsystem, unsigned severity, const char* fmt, va_list args) {
    tool::string bytes;
    bytes.format_args(fmt, args);
    tool::ustring text(bytes.chars());
    if (!v) v = view::get_current();
    if (v)
        v->debug_output(subsystem, severity, text.chars());
    else
        tool::debug_print(subsystem, severity, text.chars());
}
} // namespace

void debug_ring::push(unsigned subsystem, unsigned severity, tool::wchars text) {
    entry& e = entries[write];
    e.subsystem = subsystem;
    e.severity = severity;
    e.text = text;
    write = (write + 1) % capacity;
    if (full) {
        read = (read + 1) % capacity; // the oldest is overwritten
    } else if (++count == capacity) {
        full = true;
    }
}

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

namespace {
// What the console prints while it handles a message takes the other path.
void to_console(tool::handle<view_debug_output>& slot, unsigned subsystem, unsigned severity, tool::wchars text) {
    tool::handle<view_debug_output> console = std::move(slot);
    console->output(subsystem, severity, text);
    if (!slot) slot = std::move(console);
}
} // namespace

void view::debug_output(unsigned subsystem, unsigned severity, tool::wchars text) {
    if (console_output) {
        to_console(console_output, subsystem, severity, text);
        return;
    }
    do_debug_print(subsystem, severity, text);
    if (get_debug_mode()) kept_messages.push(subsystem, severity, text);
}

void view::debug_print(unsigned subsystem, unsigned severity, tool::chars text) {
    tool::ustring wide(text);
    debug_output(subsystem, severity, wide.chars());
}

void view::do_debug_print(unsigned subsystem, unsigned severity, tool::wchars text) {
    if (host_output) host_output->output(subsystem, severity, text);
    else tool::debug_print(subsystem, severity, text);
}

void view::set_debug_output(view_debug_output* out) {
    console_output = out;
    if (!console_output) return;
    // The kept messages leave the ring before the first is delivered: what the
    // console prints meanwhile may be kept again, and must not be met here.
    debug_ring& r = kept_messages;
    tool::array<debug_ring::entry> kept;
    kept.reserve(r.count);
    for (; r.count; --r.count) {
        kept.push(std::move(r.entries[r.read]));
        r.entries[r.read] = debug_ring::entry();
        r.read = (r.read + 1) % debug_ring::capacity;
    }
    r.read = r.write = 0;
    r.full = false;
    for (const debug_ring::entry& e : kept)
        if (console_output) to_console(console_output, e.subsystem, e.severity, e.text.chars());
}

bool view::get_debug_mode() const {
    return debug_mode == 255 ? default_debug_mode != 0 : debug_mode != 0;
}

void view::error_report(const char* message, element* el) {
    debug_printf(0, 2, "%s\n", message);
    bool first = true;
    for (element* e = el; e; e = e->parent_element()) {
        debug_printf(0, 2, "\t%s<%s", first ? "" : "in ", e->node_name().c_str());
        first = false;
        tool::string id = e->atts.get_string(ATTR_ID);
        if (!id.is_empty()) debug_printf(0, 2, "#%s", id.c_str());
        tool::string cls = e->atts.get_string(ATTR_CLASS);
        if (!cls.is_empty()) debug_printf(0, 2, ".%s", cls.c_str());
        debug_printf(0, 2, ">");
        if (e->is_document()) break;
    }
}

} // namespace html
