#pragma once
// html::ostream: where nodes write themselves as HTML (node::emit). Markup
// goes out through the 8-bit writer, text through xwrite when the escaping
// flag is set and unchanged otherwise. The concrete streams are
// html::ostream_w (UTF-16) and html::ostream_8 (UTF-8), html/view/ostreams.h.
//
// html::emit_ctx carries a selection into serialisation: its callbacks run
// where the output passes the selection's start and end, so that a clipboard
// writer can place its fragment markers there.
#include <functional>
#include "html/dom/element.h"

namespace html {

class ostream {
public:
    virtual ~ostream() = default;
    // ASCII markup: "</", names, "=\"".
    virtual void write(tool::chars s) = 0;
    // Text as it stands.
    virtual void write(tool::wchars s) = 0;
    // Text with the double quote, the ampersand, the angle brackets and
    // U+00A0 as entities; apostrophes stay.
    virtual void xwrite(tool::wchars s);
    // Units written so far.
    virtual size_t count() const { return 0; }

    // Text of nodes goes through xwrite while set.
    bool escaping = false;
};

// Sets the stream's escaping flag for a scope and restores it afterwards.
class escaping_scope {
public:
    escaping_scope(ostream& os, bool on) : os(os), was(os.escaping) { os.escaping = on; }
    ~escaping_scope() { os.escaping = was; }
    escaping_scope(const escaping_scope&) = delete;
    escaping_scope& operator=(const escaping_scope&) = delete;

private:
    ostream& os;
    bool was;
};

struct emit_ctx {
    bookmark start;
    bookmark end;
    // Both must be set: calling an empty one throws std::bad_function_call.
    std::function<void()> on_start;
    std::function<void()> on_end;
};

// The start tags of the element's ancestors below `stop` (documents end the
// walk too) and of the element, outermost first.
void emit_element_start(const element* el, const element* stop, ostream& os);
// The end tags from the element outwards, up to below `stop` or a document.
void emit_element_end(const element* el, const element* stop, ostream& os);

} // namespace html
