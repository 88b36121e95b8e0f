#pragma once
// html::markup_reader: turns scanner tokens into the four events of the DOM
// builder: head (a start tag with its attributes), tail (an end tag, or the
// end that a void, raw-text or self-closed element implies), text and
// comment. Raw-text content (script, style, textarea ...) arrives as one
// text event followed by the element's tail. DOCTYPE, processing
// instructions, stray CDATA sections and malformed tokens are dropped.
#include "html/dom/attribute_bag.h"
#include "html/dom/markup_scanner.h"

namespace html {

class istream;

class markup_reader {
public:
    enum event_type { EV_HEAD, EV_TAIL, EV_TEXT, EV_COMMENT };
    static constexpr int no_pos = tool::markup::scanner<char16_t>::no_pos;

    // Entity references the standard table does not know are asked of the
    // document, and <!ENTITY> declarations go into it (when one is given).
    // Diagnostics go to the view, or the global debug sink without one.
    markup_reader(istream& in, document* doc, view* v);

    // The next event; false at the end of the input.
    bool next(event_type& ev);

    // Takes the selection-marker flags the scanner raised and not yet handed
    // on (for implied end tags).
    void take_markers(bool& start, bool& end);

    // The current event.
    unsigned tag = 0;       // head and tail
    bool empty = false;     // head closed by "/>"
    attribute_bag atts;     // head
    tool::wchars text;      // text and comment; valid until the next call
    bool sel_start = false; // a selection marker before a head or tail
    bool sel_end = false;
    int text_start = no_pos; // markers inside a text: offsets into it
    int text_end = no_pos;
    // The line at which the most recent start tag closed.
    int head_line = 1;

    istream& stream;
    tool::markup::scanner<char16_t> scanner;

private:
    enum follow_up : unsigned { FOLLOW_NONE, FOLLOW_TAIL, FOLLOW_RAW_TEXT };

    bool read_head(event_type& ev);
    void deliver(event_type& ev, event_type what);
    void report_unknown_tag();
    // Sets an attribute of the start tag being read. Past a few attributes an
    // index of them keeps a tag with very many attributes linear.
    // A name the name table could not take comes with its spelling and the
    // id 0xFFFFFFFF.
    void set_attribute(unsigned sym, tool::chars spelling, tool::wchars value);
    int index_slot(unsigned id, tool::chars spelling) const;
    void rebuild_index(int slot_count);

    view* pview;
    follow_up pending = FOLLOW_NONE;
    tool::array<char16_t> end_tag; // "</name>" of the raw-text element being read
    tool::array<char16_t> classes; // the class words of the start tag being read
    // Open addressing over the start tag's attributes: an item index or -1;
    // empty while the tag has few attributes.
    tool::array<int32_t> slots;
};

} // namespace html
