#pragma once
// "richtext": the rich text editor, built on the selectable area. It owns the
// undo stack of its edits, turns its key bindings into editing commands that
// keys, menus and scripts share, blinks its caret and marks the edges of
// blocks and table rows. The plain text editor derives from it.
//
// Implementation (html/behaviors/richtext/):
//   richtext.cpp  attach, detach, tag groups, selection, empty content
//   undo.cpp      steps, the undo stack and the modified state
//   keys.cpp      keys, characters, focus, caret steps
//   caret.cpp     the blinking caret, its colour and marks
//   commands.cpp  the command handler
//   typing.cpp    text typed and inserted, input-method composition, caret
//                 positions after edits, placeholders
//   deleting.cpp  ranges removed and blocks joined, Delete and Backspace
//   walkers.cpp   walking the elements and blocks of the selection
//   spans.cpp     inline formatting: spans applied and removed, the shelf,
//                 formatting state queries
//   tables.cpp    rows, columns, merging and splitting table cells
//   content.cpp   the canonical document, loading, values, the save point's file
//   merge.cpp     merging new markup into the content, change by change
//   passport.cpp  the "richtext" script interface
//   block_format.cpp  block types, quotes and other container blocks
//   pre.cpp       preformatted blocks made from paragraphs and back
//   indent.cpp    indent and unindent
//   exchange.cpp  cut and paste, HTML fragments and images put in, drag and drop
//   spelling.cpp  spell checks, the context menu, behavior events, media variables
//   breaks.cpp    Enter: paragraph, line and block breaks, an element at the caret
//   lists.cpp     lists applied and removed, items moved a level out
//   blocks.cpp    emptied blocks purged, block containers, inline and block runs
#include <functional>
#include <utility>
#include "html/behaviors/htmlarea.h"
#include "html/view/media_vars.h"
#include "tool/hash_table.h"
#include "tool/spell_checker.h"
#include "tool/value.h"

namespace gool {
class image;
class path;
} // namespace gool
namespace html {
class attribute_bag;
class request;
struct morph_options;
} // namespace html
namespace html::clipboard {
class data;
class html_item;
} // namespace html::clipboard

namespace html::behavior {

// The editor's tag groups. Lists: UL, OL, MENU, DIR (not DL). Text
// containers: DIV, TD, TH, BLOCKQUOTE, CAPTION, ADDRESS, FIELDSET, LEGEND,
// DD, DT, LI. Phrasing blocks: P, H1-H6, BLOCKQUOTE. Tag 0 and the two
// reserved ids belong to none.
bool is_list_tag(unsigned tag);
bool is_text_container_tag(unsigned tag);
bool is_phrasing_block_tag(unsigned tag);

class insert_text;
class placeholder_action;
class remove_char_backward;
class remove_char_forward;
// The typing change by a name the editor's own insert_text does not hide.
using insert_text_step = insert_text;

// A caret mark: a small shape drawn at the caret's reference point less the
// hot spot (in 96 ppi units).
struct caret_mark {
    gool::geom::point_t<int> hot_spot;
    tool::handle<gool::path> shape;
};

class richtext_ctl : public htmlarea_ctl, public media_vars_provider {
public:
    // The control types of the rich text editor and of the plain text editor that derives from it.
    enum : int { RICHTEXT_TYPE = 20, PLAINTEXT_TYPE = 40 };
    // Caret states: hidden (UNDEFINED_TYPE), blinking off, blinking on, steady.
    enum : int32_t { CARET_BLINK_OFF = 1, CARET_BLINK_ON = 2, CARET_STEADY = 3 };
    static constexpr uint64_t BLINK_TIMER = 0, SPELL_TIMER = 6;
    static constexpr uint32_t BLINK_MS = 500;
    // Behavior events posted to the element.
    static constexpr int INPUT_EVENT = 4, CONTENT_MODIFICATION_EVENT = 26;
    // "input" reasons.
    enum : uint32_t {
        INPUT_CHAR = 0,
        INPUT_TEXT = 1,
        INPUT_DELETE_CHAR = 2,
        INPUT_DELETE_RANGE = 3,
        INPUT_UNDO_REDO = 4,
        INPUT_TYPING_MERGED = 5,
        INPUT_DELETE_MERGED = 6,
        INPUT_OTHER = 7,
    };
    using step = std::function<bool(action* a)>;

    richtext_ctl();
    // Drops the whole undo history first, newest step first.
    ~richtext_ctl() override;

    // --- ctl
    const char* behavior_name() const override;
    int get_type() const override { return RICHTEXT_TYPE; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override;
    bool is_readonly(const element* el) const override { return ctl::is_readonly(el); }
    // Takes text unless read-only; the role is "text|textMultiLine".
    bool wants_keyboard(element* el, tool::string* role) override;
    // Empty: no child, or one child that is white space (U+00A0 is content) or an empty element.
    bool is_empty(view& v, element* el, bool& empty) override;
    bool get_caret_place(view& v, element* el, gool::geom::rect_t<int>& r) override;
    bool get_selection_place(view& v, element* el, gool::geom::rect_t<int>& r) override;
    void on_dir_change(view& v, element* el) override;

    using htmlarea_ctl::on;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_command& e) override;
    bool on_key_down(view& v, element* el, event_key& e) override;
    bool on_char(view& v, element* el, event_key& e) override;

    // --- the selection and the caret
    element* content_root() override { return editing_root(); }
    element* root() override { return editing_root(); }
    // The loaded document's BODY when there is one, else the element.
    element* editing_root() const { return loaded_root ? loaded_root.get() : self; }
    // Ends pending formatting; a position outside the editing root is dropped.
    bool select(view& v, const bookmark& caret, const bookmark& anchor) override;
    gool::argb selection_caret_color(view& v) override;
    void draw_caret(view& v, gool::graphics* g, const caret_metrics& m) override;
    void show_caret(view& v, bool on) override;
    int32_t caret_state() const { return reserved; }
    // The drop target position while a drag hovers.
    bool set_target_to(view& v, const bookmark& b);
    // The marks at the start and end of a block and of a table row, made on first use.
    caret_mark block_start(view& v);
    caret_mark block_end(view& v);
    caret_mark row_start(view& v);
    caret_mark row_end(view& v);

    // --- caret steps inside the editing root
    bool advance(view& v, bookmark& b, ADVANCE_DIR dir, gool::geom::point_t<int> p) override;
    // The next (previous) caret position, stopping once at the seam of two text blocks.
    virtual bool advance_forward(view& v, bookmark& b);
    virtual bool advance_backward(view& v, bookmark& b);
    bool advance_bookmark(view& v, bookmark& b, bool forward, const std::function<bool(const bookmark&)>& accept);

    // --- steps and the undo stack
    // Runs the step with the open transaction's action, or with a new range
    // action of the caption that goes on the undo stack when the step
    // answers true. A step that answers false or throws tool::error is undone.
    bool exec_action(view& v, tool::wchars caption, const step& s);
    // The action for an edit that builds its own: the open transaction's,
    // else a new one (a range action when `ranged`). Hand it to finish_action.
    tool::handle<action> begin_action(tool::wchars caption, bool ranged);
    // Pushes the action unless it is the open transaction's.
    void finish_action(view& v, action* a);
    // Puts a finished action on the undo stack (dropping what could be
    // redone) and posts "input"; an action without steps is dropped.
    virtual void push(view& v, action* a);
    // Drops every step at or above the undo position, newest first; answers the position.
    int drop_tail();
    // Forgets the top step; its changes stay as they are.
    void pop();
    // The last done step; null when none.
    action* top() const;
    // The newest change of the top step when it is of that kind, it is not
    // the save point and nothing can be redone; null otherwise. Typing and
    // deleting extend it instead of pushing a new step.
    insert_text_step* top_insert_text() const;
    remove_char_backward* top_remove_char_backward() const;
    remove_char_forward* top_remove_char_forward() const;
    bool undo(view& v);
    bool redo(view& v);
    bool can_undo() const { return undo_position > 0; }
    bool can_redo() const { return undo_position < undo_stack.size(); }
    // The content differs from the last load or save.
    bool is_modified() const { return top() != save_point; }
    // Marks the current state as saved (false) or as modified (true).
    void set_save_point(view& v, bool modified);
    // Restyles the element and posts "contentmodification".
    void modified_state_changed(view& v, bool modified);

    // --- content
    // Gives an empty editing root one empty TEXT paragraph (true) and sets
    // the bookmark to its caret position; otherwise sets an invalid bookmark
    // to the root's first caret position (false).
    virtual bool check_empty(view& v, bookmark& b);
    virtual bool is_plain_text() const { return false; }
    // Input methods are allowed unless read-only or "noime" is set.
    bool ime_allowed(element* el) const;

    // --- edits the editor's later parts fill in
    // Deletes the content between anchor and caret into the action; answers
    // where the selection was.
    virtual bookmark delete_range_in(view& v, action* a, const bookmark& anchor, const bookmark& caret, bool merge);
    // Inserts the HTML at the position into the action; answers whether it inserted.
    virtual bool do_insert_html(view& v, action* a, tool::bytes html, bookmark pos, clipboard::html_item* item);
    // do_insert_html as the undoable edit "insert html".
    bool insert_html(view& v, tool::bytes html, const bookmark& pos, clipboard::html_item* item);
    // Inserts the text at the position (an invalid one: the selection) as the step "insert text".
    virtual bool insert_text(view& v, tool::wchars text, const bookmark& pos);

    // --- typing (typing.cpp)
    // The step "insert text" over the range between the two ends (either order).
    bool insert_chars(view& v, const bookmark& start, const bookmark& end, tool::wchars text);
    // Puts the text in place of the range: continues the previous typing
    // step when it can, else records into the step (lines become blocks,
    // pending formatting wraps the text). False when nothing was done.
    virtual bool do_insert_chars(view& v, tool::handle<action> a, bookmark start, bookmark end, tool::wchars text);
    // An empty P before (after) the block as one undo step of its own; answers the caret position in it.
    bookmark insert_text_block_placholder(view& v, element* block, bool after);

    // --- input-method composition (typing.cpp): shown in the text at the
    // caret but kept out of the undo history until the result comes
    bool on_ime_comp_string(view& v, element* el, event_key& e) override;
    bool on_ime_result_string(view& v, element* el, event_key& e) override;
    // Takes a shown composition out again; false when read-only.
    int clear_comp_chars(view& v) override;
    bool insert_ime_range(view& v, tool::wchars text, int32_t caret_offset);
    // Unrecorded changes inside one text node.
    bookmark insert_chars_at(view& v, bookmark at, tool::wchars text);
    bookmark remove_chars_at(view& v, bookmark start, bookmark end);

    // --- deleting (deleting.cpp)
    // Delete and Backspace: a character (or the selection); true when
    // something went and the caret was placed.
    bool delete_forward(view& v);
    bool delete_backward(view& v);
    // One character next to the position, merged into the previous run of the
    // same kind when it continues it; answers the caret (empty when nothing went).
    bookmark delete_char(view& v, const bookmark& at, bool forward);
    // The step "delete range"; answers where the range was (empty when the step did not run).
    bookmark delete_range(view& v, const bookmark& start, const bookmark& end, bool forward);
    // Deletes a selected range as one step; false when the selection is collapsed.
    bool remove_selection(view& v);

    // --- paragraph and line breaks (breaks.cpp)
    // Enter as the step "insert break": do_insert_break over the two ends.
    bool insert_break(view& v, const bookmark& start, const bookmark& end);
    // Splits the paragraph, makes a list item, leaves a list or a quote, adds
    // a line to PRE, by where the caret stands. Records into an action of its
    // own (the one handed in is not used) and pushes it; an operation that
    // gives up after removing the selection undoes its action.
    virtual bool do_insert_break(view& v, tool::handle<action> a, bookmark start, bookmark end);
    // A BR at the caret (a line feed inside PRE).
    bool insert_soft_break(view& v, const bookmark& start, const bookmark& end);
    // Outside paragraphs and headings a new P inside the text container at
    // the caret; inside them the same as insert_break.
    bool insert_block_break(view& v, const bookmark& start, const bookmark& end);
    // Puts the element at the start of the range once the range is removed.
    bool insert_element(view& v, const bookmark& start, const bookmark& end, tool::handle<element> el);

    // --- lists (lists.cpp)
    // The step "apply list" (do_apply_list) and "remove list" (do_remove_list).
    bool apply_list(view& v, bookmark start, bookmark end, unsigned list_tag, const attribute_bag& atts);
    bool remove_list(view& v, bookmark& start, bookmark& end, unsigned list_tag, const attribute_bag& atts);
    // Applies (on) or removes the list over the selection, then selects again.
    bool toggle_list(view& v, unsigned list_tag, const attribute_bag& atts, bool on);

    // --- walking the selection (walkers.cpp)
    // Called for each element of a walk; answering true stops the walk,
    // setting `skip` passes over the element's content.
    using visitor = std::function<bool(element* el, bool& skip)>;
    // The cells of a table-cell selection one after the other (through the
    // row group's grid, each cell once), else the range between anchor and
    // caret. True when the visitor stopped the walk.
    bool selection_each(view& v, const visitor& f);
    // The element of the start node, every element whose start lies in the
    // range, then the element of the end node (unless just visited).
    bool each_element(view& v, bookmark start, bookmark end, const visitor& f);
    // The block holding the start, every block starting in the range, then
    // the block holding the end; never the editor or its editing root.
    // `logical` climbs to the blocks through logical parents.
    bool each_block_element(view& v, bookmark start, bookmark end, const visitor& f, bool logical);
    // The first element of the selection, or its nearest ancestor inside the
    // editor, that matches the selector; null when none.
    element* selection_contains(view& v, tool::wchars selector) override;
    // Every such element, each once, appended; true when `out` is not empty.
    bool selection_contains(view& v, tool::wchars selector, tool::array<tool::handle<element>>& out) override;

    // --- formatting state (spans.cpp)
    // The innermost span of one of the tags with matching attributes around
    // the first element of the selection that has one; null when none.
    element* selection_contains(view& v, tool::slice<unsigned> tags, const attribute_bag& atts);
    // Over the blocks of the selection: 255 when they lie in different
    // block containers, else 1 when one is inside a matching span, else 0.
    int selection_contains_blocks(view& v, tool::slice<unsigned> tags, const attribute_bag& atts);

    // --- inline formatting (spans.cpp). A span matches when its tag is one
    // of the tags and it has every attribute of the pattern with an equal
    // value (an empty pattern value takes any value).
    // Wraps the range, block by block, into new spans of the tag; the
    // positions follow the content. Throws tool::error on a range that
    // cannot be wrapped.
    bool apply_span(view& v, action* a, bookmark& start, bookmark& end, unsigned tag, const attribute_bag& atts);
    // Takes the range, block by block, out of every matching span; true
    // also when there was none.
    bool remove_spans(view& v, action* a, bookmark& start, bookmark& end, tool::slice<unsigned> tags,
                      const attribute_bag& atts);
    // Over the selection (each selected cell of a cell selection); at a
    // collapsed caret the change goes on the shelf instead.
    bool do_apply_span(view& v, action* a, unsigned tag, const attribute_bag& atts);
    bool do_remove_spans(view& v, action* a, tool::slice<unsigned> tags, const attribute_bag& atts);
    // The steps "apply span" and "remove spans".
    bool apply_span(view& v, unsigned tag, const attribute_bag& atts);
    bool remove_spans(view& v, tool::slice<unsigned> tags, const attribute_bag& atts);
    // Removes every span of the tag from the selection (a step of its own),
    // then applies the tag with the attributes.
    bool set_span(view& v, unsigned tag, const attribute_bag& atts);
    // Removes the spans when the selection has one, else applies the first
    // tag; at a caret, first cancels what is shelved for the tags.
    bool toggle_span(view& v, tool::slice<unsigned> tags, const attribute_bag& atts);
    // Unwraps the span of the tag around the selection (attributes unused).
    bool unwrap(view& v, unsigned tag, const attribute_bag& atts);
    // Replaces the element by its content as the step "pull <tag> element".
    bool unwrap_element(view& v, element* el);

    // --- the shelf: span changes asked for at a collapsed caret wait for the
    // next typed text. Shelving the opposite of what is shelved cancels it.
    // True when the shelf changed ("statechange" is posted then).
    bool shelve_apply_span(view& v, unsigned tag);
    bool shelve_remove_spans(view& v, tool::slice<unsigned> tags);
    bool is_span_shelved(tool::slice<unsigned> tags) const;
    bool is_removal_shelved(tool::slice<unsigned> tags) const;
    // Gives text inserted from `first` to `pos` the formatting shelved before
    // the insertion (copies: the insertion's select emptied the shelf):
    // every removal, last first, then every span, last first, each without
    // attributes. Both positions follow the content.
    void apply_pending_formatting(view& v, action* a, bookmark& first, bookmark& pos,
                                  const tool::array<unsigned>& spans,
                                  const tool::array<tool::array<unsigned>>& removals);

    // --- tables (richtext/tables.cpp)
    // Inclusive grid rows or columns of a row group.
    using cell_range = gool::geom::range_t<int>;
    // Positions an edit leaves for the new selection: {anchor, caret}; both
    // empty when it leaves none. A cell's own start (end) position stands
    // for its first (last) caret position, found once it is laid out.
    using caret_pair = std::pair<bookmark, bookmark>;
    // A cell selection over more than one row or column (classified first).
    bool multi_cell_selected(view& v);
    // A multi-cell selection or a current cell: what the table commands work on.
    bool has_table_cells(view& v);
    // A position inside one of the selected cells is on a cell selection: a
    // right click there keeps the cells for the context menu.
    bool is_on_selection(view& v, const bookmark& pos) override;
    // A cell the split command works on spans more than one row or column.
    bool can_split_cells(view& v);
    // The table commands, each one undoable step on the selected cells or
    // the cell holding the caret; `after` inserts after them, else before.
    bool insert_row(view& v, bool after);
    bool insert_column(view& v, bool after);
    bool delete_rows(view& v);
    virtual bool delete_cols(view& v);
    virtual bool split_cells(view& v);
    // Merges the selected rectangle into its first cell; false without a
    // multi-cell selection or when nothing merged.
    virtual bool merge_cells(view& v);
    virtual bool do_insert_row(view& v, action* a, bool after);
    virtual bool do_insert_column(view& v, action* a, bool after);
    bool do_delete_rows(view& v, action* a);
    bool do_delete_cols(view& v, action* a);
    bool do_split_cells(view& v, action* a);
    // The grid work of deleting rows or columns and of merging a rectangle.
    caret_pair do_delete_cells(view& v, action* a, element* body, cell_range rows, cell_range cols, bool merge);
    caret_pair insert_row_cells(view& v, action* a, element* body, int at);
    caret_pair insert_col_cells(view& v, action* a, element* body, int at, unsigned n_cols);
    caret_pair do_split_cells(view& v, action* a, element* body, cell_range rows, cell_range cols);
    // Enter or typing at a table row's edge: a copy of the row (empty cells)
    // goes after it (at its end position) or before it, as the step "insert row".
    bool insert_row(view& v, bookmark pos);
    // The child index in the row element of a grid row at which a new cell
    // for the grid column goes.
    static int cell_insert_index(const element& body, int row, int col);

    // --- content in and out (content.cpp)
    // Brings the loaded document into one shape: a head holding the head-only
    // elements (style, link, meta, title, base), then a body holding the
    // rest. True when it restructured. Nothing without a loaded document.
    bool check_cannonic_document_structure(view& v, element* el);
    // The same as edits recorded into the action (after a merge); the body
    // is not canonicalised.
    bool check_cannonic_document_structure(view& v, element* el, action* a);
    // A document request of the element becomes the pending request.
    bool on_data_request(view& v, element* el, request* rq) override;
    // The pending request's data is loaded.
    bool on_data_arrived(view& v, element* el, request* rq) override;
    // Loads the HTML as a document of its own inside the element (an
    // animated update). An empty encoding name reads UTF-8; "utf-16" reads
    // UTF-16 without a byte-order mark. Starts a fresh undo history.
    bool load_html(view& v, element* el, const tool::string& url, tool::bytes html, const tool::string& encoding);
    bool _load_html(view& v, element* el, const tool::string& url, tool::bytes html, const tool::string& encoding);
    // Content set directly in the element; a fresh undo history, not modified.
    bool set_html(view& v, element& el, tool::bytes html) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    // The content as an HTML string.
    bool get_value(view& v, element* el, tool::value& out) override;
    // One TEXT paragraph per line (LF, CR or CR LF).
    bool set_text(view& v, element& el, tool::wchars text) override;
    bool get_text(view& v, element& el, tool::ustring& out) override;
    // The loaded document, or null when the content lives in the element.
    document* content_document() const;
    // Forgets every step; the content counts as not modified.
    void reset_history(view& v);

    // --- merging (merge.cpp)
    struct morph_ctx;
    // Changes the content document, node by node, until it matches the
    // markup; every change is recorded into the action. The selection
    // becomes the one the markup marks (U+0086 ... U+0087). Always true.
    bool do_merge_html(view& v, element* el, action* a, const tool::string& url, tool::bytes html,
                       const tool::string& encoding, morph_options* opts);

    // --- the "richtext" script interface (passport.cpp)
    eom_passport_t* asset_get_passport() override;
    tool::value api_load(const tool::value& source, const tool::value& url);
    tool::value api_loadEmpty();
    tool::value api_contentToSource();
    tool::value api_sourceToContent(const tool::ustring& html, const tool::ustring& url, const tool::value& start,
                                    const tool::value& end);
    tool::value api_contentToBytes();
    tool::value api_bytesToContent(const tool::value& bytes, const tool::value& url);
    tool::value api_save(const tool::ustring& path);
    tool::value api_update(const tool::value& fn, const tool::ustring& caption);
    tool::ustring api_get_url() const;
    bool api_set_url(const tool::ustring& url);

    // --- block types (richtext/block_format.cpp)
    // Gives every selected text block the tag (the two ends are not used:
    // the selection's are): the step "morph blocks" when `perform`, else a
    // dry run answering whether some selected text block has another tag.
    bool morph_blocks(view& v, const bookmark& anchor, const bookmark& caret, unsigned tag, bool perform);
    bool do_morph_blocks(view& v, tool::handle<action> a, bookmark start, bookmark end, unsigned tag, bool perform);
    // Puts the blocks of the range into a container of the tag ("apply
    // block"), or wraps bare text of the editing root ("wrap block"). False
    // when the ends lie in different editing roots or nothing is selected.
    bool apply_block(view& v, bookmark start, bookmark end, unsigned tag);
    // The nearest element of the tag around each block of the range becomes
    // a P in place ("reset block"); false when no block lies in one.
    bool remove_block(view& v, bookmark start, bookmark end, unsigned tag);

    // --- preformatted blocks (richtext/pre.cpp)
    // The selection has text blocks, all with one parent.
    bool can_pre(view& v);
    // The selected text blocks become one PRE, a line each ("apply pre");
    // the attributes are not used.
    bool apply_pre(view& v, const attribute_bag& atts);
    // Each selected PRE becomes a P per line ("remove pre").
    bool remove_pre(view& v);
    // apply_pre (on) or remove_pre, then the selection is placed again.
    bool toggle_pre(view& v, const attribute_bag& atts, bool on);

    // --- indent and unindent (richtext/indent.cpp), on the selection or a range
    bool can_indent(view& v);
    bool can_unindent(view& v);
    bool do_indent(view& v);
    bool do_unindent(view& v);
    // Every block is a list item with an item before it.
    bool can_indent(view& v, bookmark a, bookmark b);
    // No block stands directly in its editing root, all in the first one's.
    bool can_unindent(view& v, bookmark a, bookmark b);
    // Each one step ("indent", "unindent"); unindent refuses when the first
    // block sits directly in its editing root.
    bool indent(view& v, bookmark a, bookmark b);
    bool unindent(view& v, bookmark a, bookmark b);

    // --- exchange (exchange.cpp)
    // Drops of text, HTML and images (text only in plain text); the drop
    // target caret follows the pointer. Nothing while read-only.
    bool on(view& v, element* el, event_exchange& e) override;
    // Copies the selection, then deletes it as the step "delete range"; false
    // (clipboard untouched) for a collapsed selection.
    virtual bool cut(view& v);
    // A valid caret in an editable editor, and text, HTML or an image on the clipboard.
    virtual bool can_paste(view& v);
    // The clipboard at the selection: its HTML, else its image, else its text.
    virtual bool paste(view& v);
    // Only the clipboard's text.
    virtual bool paste_text(view& v);
    // The data at the position (an invalid one: the selection), in that order of kinds.
    virtual bool paste(view& v, clipboard::data* d, const bookmark& pos);
    // Offers the image to "pasteimage" handlers, else inserts it as one IMG
    // of a data URL through insert_html.
    bool insert_image(view& v, tool::handle<gool::image> img, const bookmark& pos);

    // --- spelling and behavior events (spelling.cpp)
    // "input" restarts the check; "contextmenusetup" fills in the
    // suggestions and the table item; a suggestion chosen replaces the word.
    bool on(view& v, element* el, event_behavior& e) override;
    // The element has one, "spellcheck" is not off and it is not read-only.
    virtual bool can_spell_check(view& v);
    // Starts the one-shot check timer (SPELL_TIMER, SPELL_MS). Always true.
    virtual bool rq_spell_check(view& v);
    // Marks the misspelled words "misspell". Always false.
    virtual bool spell_check(view& v);
    // A checker for the language, from the process's one factory; null when
    // there is no dictionary for it.
    static tool::handle<tool::spell_checker> get_spell_checker_factory(tool::wchars language);
    // Selects the misspelled word at the caret and puts its corrections,
    // in order, into the menu's ".suggestions" (made as its first child).
    void offer_suggestions(view& v, element* menu);
    // A chosen suggestion (an item of the context menu) replaces the
    // misspelled word the menu was opened on.
    bool replace_word(view& v, element* item);
    // Stores the map's entries as media variables (emptied first with `reset`).
    void set_media_vars(view& v, element* el, const tool::value& vars, bool reset, bool update);
    void update_media_vars(view& v, element* el, bool update) {}
    static constexpr uint32_t SPELL_MS = 400;

    // --- media_vars_provider
    tool::dictionary<tool::string, tool::value>& media_vars() override { return media_variables; }

    tool::dictionary<tool::string, tool::value> media_variables;
    tool::handle<request> pending_request;
    tool::handle<element> loaded_root;
    // Made by the first check; only an input-language change replaces it.
    tool::handle<tool::spell_checker> spell_checker;
    tool::array<tool::handle<action>> undo_stack;
    // While set, every edit of the editor records into this action (a script transaction's).
    tool::handle<action> open_action;
    caret_mark block_start_mark, block_end_mark, row_start_mark, row_end_mark;
    int undo_position = 0;
    // While a drop of the editor's own selection with the move action is
    // pasted: the selection leaves its place wherever the drop point lies.
    bool moving_selection = false;
    // While a drop of the editor's own selection is pasted: its HTML is the
    // document's own, not rebuilt as content from outside.
    bool dropping_own_content = false;
    // The top step when the content was last loaded or saved; compared by identity only.
    const action* save_point = nullptr;
    // Span tags to apply to (lists of tags to remove from) the next typed text at a collapsed caret.
    tool::array<unsigned> shelved_spans;
    tool::array<tool::array<unsigned>> shelved_removals;

protected:
    caret_mark& mark(view& v, caret_mark& m, int which);
    // Parses the markup into the document with the selection marks it holds.
    // A named encoding reads UTF-16 for "utf-16" (and aliases), else UTF-8,
    // unless a byte-order mark decided; with no name the mark decides, or
    // UTF-8 is forced when `unnamed_is_utf8`.
    void parse_content(view& v, document* d, tool::bytes html, const tool::string& encoding, bool unnamed_is_utf8,
                       bookmark& start, bookmark& end);
    // set_html and set_text: the element emptied, a fresh history; answers
    // whether the focus was inside. Then the save point, a caret place and
    // the focus back.
    bool start_direct_content(view& v, element& el);
    void finish_direct_content(view& v, element& el, bool had_focus);
    // Lays the content document out at the element's size and announces it complete.
    void finish_loading(view& v, element* el, document* d);
    // The modified state's change, if any, and "input" for an undo or a redo.
    void undone_or_redone(view& v, bool was_modified);
    // Posts "input" with the reason.
    void post_input(view& v, uint32_t reason);
    // Collapses the selection at the first caret position of `in` when given,
    // else at the first caret position at or after pos.
    void place_caret(view& v, bookmark pos, element* in);
    // An operation that gives up: what its own action recorded (a removed
    // selection) is undone; an open transaction's action is left to it.
    // Answers false.
    bool drop_action(view& v, action* a);
    // The command's state for a check: `state` bit 2 also declines it.
    static bool answer_state(event_command& e, int state);
    // The span rows of the command table (apply, pull, toggle, remove): a
    // check answers the state, an exec runs the edit.
    bool span_command(view& v, event_command& e, int row, tool::wchars argument);
};

// Undoable removal of the content between two positions (either order),
// joining what is left at the seam; answers the caret position there. Where
// the two sides stay apart the caret goes to the start of what follows
// (forward) or the end of what precedes. Empty when the positions share no
// ancestor inside the editing root.
bookmark remove_range(view& v, editing_ctx* ctx, action* a, bookmark start, bookmark end, bool forward);
// Joins the children on both sides of the gap: two texts, or two elements of
// the same tag and attributes (then again one level down).
bookmark zip_at(view& v, editing_ctx* ctx, action* a, tool::handle<element> parent, int index, bool forward);
// Turns a position where no caret can stand into the nearest caret position
// (on the left first when asked); an emptied editing root gets one empty
// TEXT paragraph. Throws "root" without a root.
bookmark check_caret_position(view& v, editing_ctx* ctx, action* a, bookmark pos, bool left_first);
// Makes two positions at the edges of two neighbouring text blocks cover
// exactly the boundary between them, so that removing the range joins them.
void fix_glue_positions(view& v, bookmark& first, bookmark& second);

// Where typed text goes (typing.cpp).
// The element holding the inline content at the position; may move it
// (past tables and rows, beside a list). Null inside a list or without one.
element* get_inlines_container(view& v, bookmark& at, element* root);
element* get_inlines_container(element* from, element* root);
// No element sibling before (after) it, and at most blank text.
bool is_first_child(element* el);
bool is_last_child(element* el);
bool is_in_pre_block(view& v, const bookmark& b);
bool is_after_br(const bookmark& b);
// A caret on a block where no caret can stand needs a block of its own for the text.
bool needs_new_block(view& v, const bookmark& b);
// The tag of the block a break makes after the element: DD after DT, DT
// after DD, LI after LI, else P; no attributes, no children.
tool::handle<element> clone_for_break(element* el);

// The rows of a pasted fragment: its first `tr` and the elements after it.
tool::array<tool::handle<element>> get_rows_of(element* fragment);

// Where a fragment's content lies in a parsed clipboard document: between
// the "StartFragment" and "EndFragment" comments (both removed), else the
// BODY's (the document's) whole content. False for an empty fragment.
bool get_fragment_positions(view& v, document* d, bookmark& start, bookmark& end);

// The node's index among its parent's children, with the parent's indexes
// brought up to date first (they are renumbered lazily); -1 without a parent.
int child_index(const node* n);

// Writes the bytes as the whole file: into a temporary file in the same
// folder, synced, then renamed over the target, so that a failed write never
// leaves a cut file behind. False when any step fails (the target is then
// as it was).
bool write_file_whole(tool::chars path, tool::bytes data);

// Undoable wrapping of the range into the wrapper element; the positions
// follow the content. Answers whether it wrapped.
bool wrap_into(view& v, editing_ctx* ctx, range_action* a, bookmark& start, bookmark& end, element* wrapper);

// The range operations under the editor's span edits, recorded into the
// action. The range lies inside one text block; both ends follow the
// content. Each answers false, changing nothing, when the range is not
// whole nodes of one element once split.
// Splits the tree at both ends up to their common element (with `climb`,
// one level higher when both ends lie in it; above `outer` when it lies in
// that element) and answers that element. Throws tool::error when the ends
// lie in different editing roots.
element* split_range(view& v, editing_ctx* ctx, action* a, bookmark& start, bookmark& end, bool climb,
                     element* outer = nullptr);
bool apply_span_1(view& v, editing_ctx* ctx, action* a, bookmark& start, bookmark& end, unsigned tag,
                  const attribute_bag& atts);
bool remove_spans_1(view& v, editing_ctx* ctx, action* a, element* text_block, bookmark& start, bookmark& end,
                    tool::slice<unsigned> tags, const attribute_bag& atts);
// Unwraps the element when it matches, else its matching children in the
// range (from the last), recursively; the children of an unwrapped element
// stay as they are.
void unwrap_elements(view& v, editing_ctx* ctx, action* a, element* el, bookmark& start, bookmark& end,
                     tool::slice<unsigned> tags, const attribute_bag& atts);

// Block formatting (block_format.cpp, pre.cpp, indent.cpp).
// The element itself when it is displayed as a block, else its nearest such
// ancestor; the editing root stops the climb.
element* nearest_block_container(view& v, element* el, element* root);
// A TEXT element the engine put around bare inline content.
bool is_implied_text(const element* el);
// The position's editing root when it holds the position's content itself
// as one run of text (block walks never report a root); else null.
element* root_text_block(view& v, editing_ctx* ctx, const bookmark& b);
// Puts the element into a container of the tag: it joins the previous
// sibling when that has the tag, is retagged when it is a text block and
// `may_retag`, else is wrapped into a new container. Always true.
bool shift_element(view& v, editing_ctx* ctx, action* a, tool::handle<element> el, unsigned tag, bool may_retag);
// Indents one block: a list item goes into a list in its previous item, DT
// becomes DD, another block becomes (`single` text block) or goes into a
// BLOCKQUOTE.
void indent_element(view& v, editing_ctx* ctx, action* a, element* el, bool single);

// Paragraph breaks, lists and block utilities
// Wraps the inline run after the position inside the container into a new
// P; answers the P and moves the position to its start.
element* break_block(view& v, editing_ctx* ctx, action* a, element* container, bookmark& pos);
// The position a break works at: beside an atomic box, nothing (an empty
// bookmark) in a row group. Throws "el" when the position has no element.
bookmark break_position(view& v, element* root, bookmark pos);
// Enter in an empty list item or in an empty block directly in a quote:
// answers the element moved a level out, or null when the rule does not apply.
element* handle_cr_in_empty_para(view& v, editing_ctx* ctx, action* a, tool::handle<element> para);
// The text block at the position when it holds nothing but one white-space
// character, an empty text or empty nodes beside a BR; else null.
element* empty_text_block_at(const bookmark& pos);
// The position is the start (end) position of a block element.
bool at_block_element_start(const bookmark& pos, view& v);
bool at_block_element_end(const bookmark& pos, view& v);

// Lists, walking the editor's selection; each records into the action.
bool do_apply_list(view& v, editing_ctx* ctx, action* a, bookmark start, bookmark end, unsigned list_tag,
                   const attribute_bag& atts);
bool do_remove_list(view& v, editing_ctx* ctx, action* a, bookmark start, bookmark end, unsigned list_tag,
                    const attribute_bag& atts);
// Moves the item one level out of its list item, list, definition list or
// quote; answers the item, or null without a parent and a grandparent.
element* unlist_list_item(view& v, editing_ctx* ctx, action* a, tool::handle<element> item);
// Turns the element carrying the block tag into a P in place; null without
// a parent and a grandparent.
element* unblock(view& v, editing_ctx* ctx, action* a, tool::handle<element> el, unsigned tag);
// Drops every element that is, or lies inside, an earlier one; keeps the order.
void flatten_list(tool::array<tool::handle<element>>& list);

// Deletes the element, then its ancestors, while they are empty and are not
// the editing root; leaves the handle on the first element kept (or null).
void purge_empty_blocks(view& v, editing_ctx* ctx, action* a, tool::handle<element>& el);
// The element blocks may go into that holds the element (a list for a list
// item); `until` when reached. Throws "pel->parent && pel->parent != until"
// for a list item at the top.
element* get_block_container(element* el, element* until);
// The nearest block or cell at or above the node; `until` when reached.
element* get_block(node* n, element* until);
bool is_list(element* el);
// Take the leading run of inline (block) nodes off the front of the nodes
// and answer it.
tool::slice<tool::handle<node>> get_inline_nodes(tool::slice<tool::handle<node>>& nodes);
tool::slice<tool::handle<node>> get_block_nodes(tool::slice<tool::handle<node>>& nodes);
// Parent steps from the element up to the ancestor (see blocks.cpp).
int get_element_level(element* ancestor, element* el);

} // namespace html::behavior
