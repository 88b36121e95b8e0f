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
//   content.cpp   the canonical document, loading, values, the save point's file
//   merge.cpp     merging new markup into the content, change by change
//   passport.cpp  the "richtext" script interface
#include <functional>
#include "html/behaviors/htmlarea.h"
#include "html/view/media_vars.h"
#include "tool/hash_table.h"
#include "tool/value.h"

namespace gool {
class path;
}
namespace html {
class request;
struct morph_options;
}
namespace html::clipboard {
class html_item;
}

namespace html::behavior {

// The editor's tag groups. Lists: UL, OL, MENU, DIR (not DL). Text
// containers: DIV, TD, TH, BLOCKQUOTE, CAPTION, ADDRESS, FIELDSET, LEGEND,
// DD, DT, LI. Phrasing blocks: P, H1-H6, BLOCKQUOTE. Tag 0 and the two
// reserved ids belong to none.
bool is_list_tag(unsigned tag);
bool is_text_container_tag(unsigned tag);
bool is_phrasing_block_tag(unsigned tag);

class insert_text;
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
    bool advance_forward(view& v, bookmark& b);
    bool advance_backward(view& v, bookmark& b);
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
    bool check_empty(view& v, bookmark& b);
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

    // --- media_vars_provider
    tool::dictionary<tool::string, tool::value>& media_vars() override { return media_variables; }

    tool::dictionary<tool::string, tool::value> media_variables;
    tool::handle<request> pending_request;
    tool::handle<element> loaded_root;
    tool::array<tool::handle<action>> undo_stack;
    // While set, every edit of the editor records into this action (a script transaction's).
    tool::handle<action> open_action;
    caret_mark block_start_mark, block_end_mark, row_start_mark, row_end_mark;
    int undo_position = 0;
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
    // The command's state for a check: `state` bit 2 also declines it.
    static bool answer_state(event_command& e, int state);
};

// The node's index among its parent's children, with the parent's indexes
// brought up to date first (they are renumbered lazily); -1 without a parent.
int child_index(const node* n);

// Writes the bytes as the whole file: into a temporary file in the same
// folder, synced, then renamed over the target, so that a failed write never
// leaves a cut file behind. False when any step fails (the target is then
// as it was).
bool write_file_whole(tool::chars path, tool::bytes data);

// Undoable removal of the content between two positions; answers the caret
// position after it.
bookmark remove_range(view& v, editing_ctx* ctx, action* a, bookmark start, bookmark end, bool merge_blocks,
                      bool keep_empty);
// Undoable wrapping of the range into the wrapper element; the positions
// follow the content. Answers whether it wrapped.
bool wrap_into(view& v, editing_ctx* ctx, range_action* a, bookmark& start, bookmark& end, element* wrapper);

} // namespace html::behavior
