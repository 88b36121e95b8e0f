#pragma once
// The DOM builder: parses markup into a document (parse_html) or into a
// place inside one (insert_html.h). It keeps the insertion point, repairs
// misnested inline formatting and table structure, applies the content
// models of the tag table (an open paragraph closes before a block, an item
// before the next item ...), splices included documents into the input, and
// records selection markers as bookmarks. It never fails: what it cannot
// place it repairs or drops, with a diagnostic.
//
// Split by topic: dom_builder.cpp (events and parse_html), content_model.cpp
// (implied closing and stray table text), includes.cpp (include and meta
// elements, media conditions).
#include "html/dom/markup_reader.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"

namespace html {

struct parse_result {
    bool explicit_root = false; // the markup began with an <html> start tag
    // The document alone when explicit_root, else its top-level nodes.
    tool::array<tool::handle<node>> nodes;
};

// What ended the parse of markup from outside before its end.
enum class outside_stop { none, too_deep, too_many_elements };

class dom_builder {
public:
    // Markup from outside makes at most this many elements.
    static constexpr int32_t max_outside_elements = 1 << 17;

    // Builds into `container` (the document itself for a whole document).
    dom_builder(view* v, istream& in, document* doc, element* container);
    dom_builder(const dom_builder&) = delete;
    dom_builder& operator=(const dom_builder&) = delete;

    // Hands every event of the rest of the input to the handlers below.
    void run();
    void handle(markup_reader::event_type ev);

    // Takes the attributes over.
    void on_tag(unsigned tag, attribute_bag&& atts, bool empty, bool start_marker,
                bool end_marker);
    void on_tail(unsigned tag, bool start_marker, bool end_marker);
    void on_text(tool::wchars text, int start_pos, int end_pos);
    void on_comment(tool::wchars text);
    // Consumes events up to the tail matching the tag, counting nested heads of it.
    void skip_until_end_of(unsigned tag);

    // Content models (content_model.cpp). Closes what the new tag implies;
    // false when the new element is not to be added.
    bool check_state(unsigned tag);
    // Walks up from the current element: a tag of `stop` ends the walk
    // (true); the first of `close` is closed as by its end tag (false).
    bool check_containment(unsigned tag, tool::slice<unsigned> stop, tool::slice<unsigned> close);
    // Moves non-blank text out of table structure, in front of the table;
    // true when it placed the node itself.
    bool fix_text_containment(node* t);

    // Includes, meta elements, media conditions (includes.cpp).
    void on_include(const attribute_bag& atts, bool empty);
    // False when the meta element only acted on the parse (an encoding) and
    // is not to be added to the tree.
    bool got_meta(element* meta);
    // An empty condition, one that the view (or its absence) accepts, and one
    // followed by text the compiler does not read are met; a syntax error
    // prints a diagnostic and is not met.
    bool check_mquery(tool::wchars media);

    tool::handle<document> doc;
    tool::handle<element> container; // no walk up the tree goes past it
    tool::handle<element> current;   // where new nodes go
    // Inline formatting elements that an end tag cut off, to be reopened by
    // the next inline element or non-blank text; the last pushed reopens first.
    tool::array<tool::handle<element>> formatting;
    view* pview;
    istream& input;
    markup_reader reader;
    // When set, nodes added directly to the container go in at this index,
    // which then advances.
    int32_t insert_index = UNDEFINED_INT;
    int32_t line = 1; // of the current start tag
    bookmark start;
    bookmark end;
    // Markup from outside: its limits end the parse (`stopped` says which)
    // rather than flattening what lies past them, cut-off formatting is
    // reopened no more often than tags were read, and nothing is reported.
    bool outside = false;
    outside_stop stopped = outside_stop::none;
    int32_t tags_read = 0, elements_made = 0, reopened = 0;

private:
    bool too_deep = false;  // the depth limit was met (reported once)
    bool misplaced = false; // an element closed another by its content model (reported once)
    // Adds a node to the current element, within the depth limit: at the
    // insertion index when the current element is the container and one is
    // set. False when it was not added.
    bool add(tool::handle<node> n);
    // Adds the element and makes it current.
    void open(element* e);
    bool at_insertion_point() const {
        return current == container && insert_index != UNDEFINED_INT;
    }
    void reopen_formatting();
    // Closes an open cell or row that the new table element ends, and
    // creates the table, row group or row that it needs around it.
    void repair_table(tag::TAG_TYPE type);
    // Appends a new element of the tag and makes it current.
    element* open_implied(unsigned tag);
    // The paragraph rule: closes the nearest open paragraph unless a block,
    // inline-block or table element comes first.
    void close_paragraph(unsigned tag);
    void close_by_tail(element* e, unsigned tag);
    void after_close(element* e);
    void add_long_text(tool::wchars text);
    // A `text` element holding the text.
    void add_text_element(tool::wchars text);
};

// Parses the whole stream into the document (its container and current
// element). The view, when given, gets the diagnostics, loads includes and
// evaluates media conditions, and hears that the document is parsed.
// Bookmarks are copied out when both pointers are given.
parse_result parse_html(view* v, istream& in, document* doc, bookmark* start, bookmark* end);

// Markup from outside (a paste, a drop) parsed into the document without a
// view: nothing is fetched (includes), no style sheet is read, no one is
// told, no diagnostic is printed. An element past the depth limit or past
// max_outside_elements stops the parse, which has then cost no more than
// the markup before it, and says why; the caller takes none of it.
[[nodiscard]] outside_stop parse_outside_html(istream& in, document* doc);

// The one entry from bytes to a tree: a new document for the URL, parsed
// from the bytes (a byte-order mark picks UTF-8 or UTF-16, else UTF-8). With
// a view the document is attached to it before parsing.
tool::handle<document> load_html(view* v, tool::bytes data, const tool::string& url);

} // namespace html
