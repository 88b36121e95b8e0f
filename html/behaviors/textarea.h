#pragma once
// "textarea": the plain-text editor behavior. It edits the text of one
// element in place: the element keeps exactly two text children, the edited
// text and a "\n" that gives the last line its height and a caret place, and
// is laid out as one text block. The behavior owns the caret and the
// selection (its selection_ctx half, which the text block paints with), the
// keys, mouse and focus handling, the character filter and the length limit,
// and tells listeners "changing" (sent, a handler may replace the text about
// to go in) and "input" (posted) with a reason.
//
// Offsets are UTF-16 units into the first text node; a bookmark's linear
// offset is its position plus one when it stands after the character.
#include <bitset>
#include <memory>
#include "html/behaviors/char_filter.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/editing/action.h"
#include "html/dom/bookmark.h"
#include "html/layout/text/selection_ctx.h"
#include "tool/spell_checker.h"

namespace html {
class text;
enum ADVANCE_DIR : int;
} // namespace html

namespace html::behavior {

class textarea_ctl : public ctl, public selection_ctx {
public:
    // Behavior event codes: "changing" is sent, "input" posted.
    enum : int { CHANGING_EVENT = 3, INPUT_EVENT = 4 };
    // Why the text changed, carried by both notifications.
    enum REASON : unsigned {
        BY_TYPING = 0,           // typed or inserted (paste, drop, script)
        BY_IME = 1,              // composition result
        BY_DELETE_CHAR = 2,      // one character next to a collapsed caret
        BY_DELETE_SELECTION = 3, // the selection
        BY_UNDO = 4,             // undo or redo
    };
    // Without a "maxlength" setting.
    static constexpr int DEFAULT_MAXLENGTH = 4096;
    static constexpr uint64_t BLINK_TIMER = 0;
    static constexpr uint32_t BLINK_MS = 500;

    // One recorded change: a run of characters inserted or removed. Each edit
    // is an action of the editing model holding one step, or two when typing
    // or pasting replaced a selection (the removal, then the insertion).
    enum E_OP : int { OP_INSERT = 0, OP_REMOVE = 1 };
    struct e_state : atomic_action {
        E_OP op = OP_INSERT;
        tool::array<char16_t> chars;
        bookmark start; // where the run begins
        bookmark end;   // the caret after the step
        uint32_t ticks = 0; // the view's clock at its last addition
        // Take the step back and replay it in the text area the context stands for.
        void undo(view& v, editing_ctx* ctx) override;
        void redo(view& v, editing_ctx* ctx) override;
    };

    textarea_ctl();
    ~textarea_ctl() override;

    // --- ctl
    const char* behavior_name() const override;
    int get_type() const override { return 11; }
    // The script class "textarea" (html/behaviors/textarea_script.cpp).
    eom_passport_t* asset_get_passport() override;
    // The calls by name: "undo", "canCopy", "setSelection" and the rest.
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override;
    bool get_auto_width(view& v, element* el, int& out) override;
    bool get_auto_height(view& v, element* el, int& out) override;
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool focusable(const element* el) const override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool set_text(view& v, element& el, tool::wchars text) override;
    bool get_text(view& v, element& el, tool::ustring& out) override;
    // In view coordinates; false without a caret.
    bool get_caret_place(view& v, element* el, gool::geom::rect_t<int>& r) override;
    // "text|textMultiLine" unless the element is read-only.
    bool wants_keyboard(element* el, tool::string* out) override;
    bool is_empty(view& v, element* el, bool& empty) override;
    void on_dir_change(view& v, element* el) override;
    selection_ctx* get_selection_ctx() override { return this; }

    using ctl::on;
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    // The "edit:" commands: kind 0 answers the state (0 enabled, 2 disabled), kind 1 runs.
    bool on(view& v, element* el, event_command& e) override;

    // --- Input method (html/behaviors/textarea_ime.cpp). The platform asks
    // about the text around the selection and edits it while composing.
    tool::ustring ime_text_before_caret(view& v, element* el, int count) override;
    tool::ustring ime_text_after_caret(view& v, element* el, int count) override;
    tool::ustring ime_get_selected_text(view& v, element* el) override;
    // Removes up to `after` units behind the selection, then up to `before`
    // in front of it, as undoable removals; the selection keeps its characters.
    bool ime_delete_surrounding_text(view& v, element* el, int before, int after) override;
    bool ime_set_composing_range(view& v, element* el, int start, int end) override;
    bool ime_set_selection(view& v, element* el, int start, int end) override;
    bool ime_finish_composition(view& v, element* el) override;
    // Removes the uncommitted text; answers whether the element is not read-only.
    int clear_comp_chars(view& v) override;
    // Keeps the uncommitted text as typed and ends the composition.
    int drop_comp_chars(view& v) override;
    // Replaces the selection with uncommitted text (no undo step); the caret
    // goes `caret_index` characters into it, or behind it when undefined.
    bool insert_ime_range(view& v, tool::wchars text, int caret_index);
    // Composition events: 3 an update, 4 the result.
    void on_composition(view& v, element* el, event_key& e);

    // --- Drag and drop (html/behaviors/textarea_drag.cpp).
    // Drags the selection out: copy only from a read-only area, else copy or
    // move; a move elsewhere deletes the selection.
    bool perform_drag(view& v, element* el, event_mouse& e);
    // Where a drop would go (invalid: nowhere); the caret paints there.
    void move_target_to(view& v, const bookmark& at);
    // Text dropped in is inserted at the drop place; a drop of the area's own
    // selection onto itself is refused.
    bool on(view& v, element* el, event_exchange& e) override;
    // The selection's bounding box in view coordinates; empty without one.
    gool::geom::rect_t<int> selection_box(view& v);

    // --- Spelling (html/behaviors/textarea_spell.cpp). Misspelled words
    // carry the mark "misspell"; the context menu offers suggestions.
    static constexpr uint64_t SPELL_TIMER = 6;
    static constexpr uint32_t SPELL_DELAY_MS = 400;
    // Unless "spellcheck" says "no", "false" or "disable".
    virtual bool can_spell_check(view& v);
    // Checks once, SPELL_DELAY_MS after the last request.
    void rq_spell_check(view& v);
    // The paragraphs edited since the last check, then the next slice of
    // the whole text while it is not checked through (once set, replaced or
    // in another language): the next slice follows at once. The lines whose
    // marks changed are laid out again.
    void spell_check(view& v);
    // Characters a turn of the whole text's check takes, about 20 ms.
    static constexpr int SPELL_SLICE = 32768;
    // Some of the text waits for its check.
    bool spelling_unchecked() const { return spell_sweep >= 0 || unchecked_from >= 0; }
    // "inputlangchange", "contextmenusetup" and the click on a suggestion.
    bool on(view& v, element* el, event_behavior& e) override;
    // The suggestions go at the top of the context menu: "li.replacement"
    // items whose command replaces the selected word with their text.
    void offer_suggestions(view& v, element* menu);
    // Pastes the text of a suggestion item; false for any other element.
    bool replace_with(view& v, element* item);

    // --- selection_ctx
    gool::argb selection_back_color(view& v) override;
    gool::argb selection_fore_color(view& v) override;
    gool::argb selection_text_color(view& v) override;
    gool::argb selection_caret_color(view& v) override;
    bool allow_text_selection_on(element* text_block) override;
    void draw_caret(view& v, gool::graphics* g, const caret_metrics& m) override;
    // Anchor first, then the caret keeping it.
    bool select(view& v, const bookmark& anchor_at, const bookmark& caret_at) override;

    // --- What the single-line edit and password change.
    // Whether a caret key that cannot move is still consumed.
    virtual bool is_standalone() const { return true; }
    virtual bool is_multiline() const { return true; }
    virtual bool ime_allowed(element* el);
    // Normalises the content first: the first text node's characters.
    virtual tool::array<char16_t>* edit_buffer(view& v, element* el);
    // Lays the element out again after its text changed; after an edit
    // (insert_chars_at, remove_chars_at) only the lines the edit touched.
    virtual void update(view& v, element* el);
    virtual void check_empty(view& v, element* el);
    // Editable, and the element (or, when current, its parent) owns the focus.
    virtual bool has_caret_focus(view& v, element* el);
    virtual bool can_insert_char(char16_t c, int at) { return true; }
    // The password answers false: its characters never leave the control.
    virtual bool allows_copy() const { return true; }

    // --- Clipboard (plain text).
    bool can_copy(view& v);
    bool can_cut(view& v);
    bool can_paste(view& v);
    bool copy(view& v);
    bool cut(view& v);
    bool paste(view& v);
    bool paste(view& v, tool::wchars text);
    // Collapses the selection at the end of the text, then pastes there.
    bool append_text(view& v, tool::wchars text);

    // --- Undo and redo. Both answer false with nothing to take back or
    // replay; an edit after an undo drops what could have been redone.
    bool can_undo(view& v) const { return undo_position > 0; }
    bool can_redo(view& v) const { return undo_position < history.size(); }
    bool undo(view& v);
    bool redo(view& v);
    // Takes one step back (restore) or replays it.
    bool restore_state(view& v, e_state* step);
    bool replay_state(view& v, e_state* step);
    // Releases the whole history.
    void clear_undo();
    // Whether an edit at `at`, at the view's clock `now`, continues the
    // newest step: a run of typing ends after a line break and after a pause
    // of UNDO_PAUSE_MS, as editors do.
    bool can_continue(E_OP op, const bookmark& at, uint32_t now) const;
    static constexpr uint32_t UNDO_PAUSE_MS = 1000;

    // --- Content.
    text* text_node() const;
    // The edited characters: the text node's, the password's secret.
    virtual tool::wchars chars() const;
    // Offsets into chars() and places in the shown text node differ only
    // where the node shows something else (a password masks a surrogate
    // pair with one character).
    virtual int to_shown(int offset) const { return offset; }
    virtual int to_buffer(int shown) const { return shown; }
    element* get_element() const { return self; }
    tool::ustring get_filter_attr() const;
    // 0 means no limit.
    int get_maxlength() const;

    // --- Editing; each answers false when refused.
    // A refusal of anything but CR sounds the beep when asked.
    bool check_char(uint32_t c, bool beep);
    // Drops in place what would be refused; true when something is left.
    bool check_chars(tool::array<char16_t>& text);
    bool insert_char(view& v, uint32_t c);
    // At `at` when valid, else at the caret; with `replace` over the selection.
    bool insert_range(view& v, tool::wchars text, bookmark at, bool replace);
    // `at` becomes the bookmark after the last unit inserted.
    bool insert_chars_at(view& v, bookmark& at, tool::wchars text, bool record);
    bookmark remove_chars_at(view& v, bookmark from, bookmark to, bool record);
    bookmark remove_chars_between(view& v, const bookmark& from, const bookmark& to) {
        return remove_chars_at(v, from, to, true);
    }
    // -1 the character before the caret, +1 after it, 0 the selection only.
    bool delete_char(view& v, int dir);

    // --- Notifications. The reason-and-text form lets a handler that handled
    // "changing" replace the text with the string it left in the data.
    bool notify_changing(view& v, unsigned reason);
    bool notify_changing(view& v, unsigned reason, tool::array<char16_t>& text);
    void notify_changed(view& v, unsigned reason);

    // --- Caret and selection.
    bool move_caret(view& v, ADVANCE_DIR dir, bool keep_anchor);
    bool move_caret_to(view& v, bookmark at, bool keep_anchor);
    bool move_caret_to(view& v, gool::geom::point_t<int> view_point, bool keep_anchor);
    // Negative: no caret and no selection.
    bool select(view& v, int start, int end);
    bool select_all(view& v);
    void update_caret(view& v);
    void show_caret(view& v, bool on);
    void refresh_caret(view& v);
    void refresh_caret_box(view& v);
    void scroll_to_view(view& v);
    // Linear offsets, ordered; 0 and 0 without a caret.
    int selection_start() const;
    int selection_end() const;
    // The characters between the two, clamped to the text.
    tool::ustring selection_text() const;
    bool is_collapsed() const { return anchor == caret; }
    // 0 hidden, 1 shown in the blink-off phase, 2 in the blink-on phase.
    int caret_state() const { return reserved == UNDEFINED_TYPE ? 0 : reserved; }

    // A yes-or-no setting: absent false; "no", "off" and "false" false; any
    // other value, the empty one included, true.
    static bool boolean_setting(const tool::ustring& text, bool present);
    // Writes BEL to the standard output.
    static void beep();
    // A bookmark's offset into chars().
    int offset_of(const bookmark& b) const { return to_buffer(b.caret_index()); }

protected:
    // Checks white-space (else prints the message and fails), normalises the
    // content and makes the element one text block; `setup` sets the text
    // block up when the element's layout is another.
    bool attach_text_block(view& v, element* el, const char* message, bool setup);
    bookmark text_pos(int offset) const;

    element* self = nullptr;
    // 255 idle, 0 pressed outside the selection, 1 pressed inside it.
    int drag_state = 255;
    bool empty = false;
    // The selection is being dragged out: a drop here comes from here.
    bool dragging_out = false;

private:
    // Typing or pasting over a selection records a removal and an insertion:
    // the steps recorded while a group is open join one action.
    struct undo_group {
        textarea_ctl& c;
        explicit undo_group(textarea_ctl& c) : c(c) { ++c.group_depth; }
        ~undo_group() {
            if (!--c.group_depth) c.grouped = nullptr;
        }
    };
    // The text area as the context its actions replay in.
    struct history_ctx final : editing_ctx {
        textarea_ctl& c;
        explicit history_ctx(textarea_ctl& c) : c(c) {}
        element* root() override { return c.self; }
        element* root_at(view&, const bookmark&) override { return c.self; }
        element* root_at(view&, element*) override { return c.self; }
        bool select(view& v, const bookmark& caret, const bookmark& anchor) override;
        bookmark caret() override { return c.caret; }
        bookmark anchor() override { return c.anchor; }
    };
    // The newest step that undo would take back; null without one.
    e_state* head() const;
    // Drops what could be redone, then makes the step the newest.
    void push_step(e_state* s);
    void record_insert(const bookmark& at, int offset, tool::wchars text, uint32_t now);
    void record_remove(const bookmark& from, const bookmark& to, tool::wchars text, uint32_t now);

    // The caret place of a bookmark in the trailing "\n" node is the text's end.
    bookmark in_text(const bookmark& b) const;
    // A hit or a vertical move past a line's end lands after its line
    // break; the caret belongs before it, on that line.
    bookmark before_line_break(const bookmark& b) const;
    bookmark find_text_pos(view& v, gool::geom::point_t<int> view_point);
    bool has_selection_point(view& v, gool::geom::point_t<int> view_point);
    bool in_misspelled_word() const;
    // Truncates to the room the limit leaves beside `kept` other units; true when it cut.
    bool limit(tool::array<char16_t>& text, int kept) const;
    // Compiles the filter into the table when it changed.
    bool in_filter(const tool::ustring& filter, uint32_t c);

    // The characters [at, at + removed) of chars() that became [at, at +
    // inserted) since the last update; at -1 for none known.
    struct edit_range {
        int at = -1, removed = 0, inserted = 0;
    };
    void update(view& v, element* el, const edit_range& edited);
    edit_range edited;
    // The characters of the text node an edit changed since the last spell
    // check, [from, to), kept in place through later edits; from -1 with
    // none. The whole text's check goes on at `spell_sweep`, -1 once done.
    void note_unchecked(const edit_range& e);
    void check_all() { spell_sweep = 0, unchecked_from = unchecked_to = -1; }
    int unchecked_from = -1, unchecked_to = -1;
    int spell_sweep = 0;
    // Lays out again the lines of the characters [from, to) of the text node
    // whose marks changed.
    void marks_changed(view& v, int from, int to);

    // Oldest first: below undo_position the edits done, from it on those undone.
    tool::array<tool::handle<action>> history;
    int undo_position = 0;
    history_ctx replay_ctx{*this};
    action* grouped = nullptr; // the open group's action, once it recorded a step
    int group_depth = 0;
    tool::handle<tool::spell_checker> checker;
    char_filter filter_table;
};

} // namespace html::behavior
