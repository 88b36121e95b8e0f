#pragma once
// "plaintext": the rich text editor turned into an editor of plain text
// lines. Each line is a `text` element holding one text node without line
// breaks (a line the editor makes empty holds nothing until text is typed
// into it); the text is the lines joined by its line break. Selection, caret, keys,
// deletion, commands and undo are the rich editor's; loading, reading back,
// inserting characters and breaks, the clipboard and the script interface
// are the plain ones below. Formatting, lists, indentation and tables are
// off.
//
// A large text shows its first screen at once: its first lines are made when
// it is given, the rest waits as text and is made into lines in slices of a
// few milliseconds of work while the window answers. What reads the whole
// text (content, value, line count, saving) answers from the waiting text;
// what needs its lines (a line by index, selecting all, Ctrl+End, a script
// reading boxes) makes them all first.
//
// Implementation (html/behaviors/plaintext/):
//   plaintext.cpp  registration, attach, lines in and out, slices, values, emptiness, caret
//   editing.cpp    typed and pasted text as lines, line breaks, the clipboard
//   passport.cpp   the "plaintext" script interface and its text files
#include "html/behaviors/richtext.h"
#include "tool/t_value.h"

namespace html::behavior {

class plaintext_ctl : public richtext_ctl {
public:
    // Text is cut into lines of at most this many UTF-16 units when loaded.
    static constexpr unsigned MAX_LINE = 24000;
    // The lines made when a text is given, at most (a first screen).
    static constexpr unsigned FIRST_LINES = 300, FIRST_UNITS = 32768;
    // The work a slice of waiting lines aims at, and the pause after it in
    // which the window paints and takes input. The first slice waits two
    // frames: a window paints only when no timer is due, and slices made
    // before the first screen was painted held it back.
    static constexpr unsigned SLICE_MS = 16, SLICE_PAUSE_MS = 1, FIRST_SLICE_MS = 2 * SLICE_MS;
    static constexpr uint64_t SLICE_TIMER = 7; // beside the editor's BLINK_TIMER and SPELL_TIMER

    // --- ctl
    const char* behavior_name() const override;
    int get_type() const override { return PLAINTEXT_TYPE; }
    // Marks the element editable; a `value` attribute is loaded, blank
    // content becomes one empty line, other content is loaded as lines.
    bool attach(view& v, element* el) override;
    bool on_data_arrived(view& v, element* el, request* rq) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    // The element's own emptiness test: at most one line with an empty text.
    bool is_empty(view& v, element* el, bool& empty) override;
    element* get_reconciliation_target(element* el) override;
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& result) override;
    eom_passport_t* asset_get_passport() override;
    void detach(view& v, element* el) override;
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override;
    // A script reads boxes: the waiting lines are made first.
    bool complete_content(view& v, element* el) override;

    // --- the editor
    void draw_caret(view& v, gool::graphics* g, const caret_metrics& m) override;
    bool is_plain_text() const override { return true; }
    // One caret step inside the element, with no stop at the seam of two lines.
    bool advance_forward(view& v, bookmark& b) override;
    bool advance_backward(view& v, bookmark& b) override;
    // Without children or a caret position: appends a childless line and
    // places the bookmark at its start (true).
    bool check_empty(view& v, bookmark& b) override;
    bool can_spell_check(view& v) override;
    // Keys that reach the end of the text (Ctrl+End, Ctrl+A) or edit the last
    // line made so far find every line made.
    bool on_key_down(view& v, element* el, event_key& e) override;
    bool select_all(view& v) override;

    // --- lines in and out
    using richtext_ctl::is_empty;
    // The element's text as the rich editor gives it, and text or markup
    // put in its place: the waiting lines are made or dropped first.
    bool get_text(view& v, element& el, tool::ustring& out) override;
    bool set_text(view& v, element& el, tool::wchars text) override;
    bool set_html(view& v, element& el, tool::bytes html) override;
    // Appends the text's lines (LF, CR or CR LF; runs over MAX_LINE units are
    // cut) to the element and starts a fresh history. Offsets into the text
    // given for both ends select between them, else the caret goes to the start.
    bool set_text(view& v, element& el, tool::wchars text, tool::t_value<int> anchor_at,
                  tool::t_value<int> caret_at);
    // The same with a text the editor may keep as it is while its lines wait.
    bool set_text(view& v, element& el, const tool::ustring& text, tool::t_value<int> anchor_at,
                  tool::t_value<int> caret_at);
    // The lines joined by the line break the text came with; a childless
    // line is an empty line.
    void get_text(view& v, element& el, tool::array<char16_t>& out);
    // The same with the selection's ends as offsets into it; an end in no
    // line leaves its offset as it was.
    void get_text(view& v, element& el, tool::array<char16_t>& out, tool::t_value<int>& anchor_at,
                  tool::t_value<int>& caret_at);
    // get_text's work, which needs no view.
    void lines_text(const element& el, tool::array<char16_t>& out, tool::t_value<int>& anchor_at,
                    tool::t_value<int>& caret_at) const;
    // Every child empty (lines by their own test) or blank text (U+00A0 is content).
    bool is_empty() const;

    // --- text waiting to be made into lines
    bool waiting() const { return waiting_at < waiting_text.length(); }
    // Makes every waiting line now (their layout follows with the next
    // update); true when some were waiting.
    bool make_waiting_lines();

    // --- editing (editing.cpp)
    bool do_insert_chars(view& v, tool::handle<action> a, bookmark start, bookmark end, tool::wchars text) override;
    bool do_insert_break(view& v, tool::handle<action> a, bookmark start, bookmark end) override;
    bool can_paste(view& v) override;
    bool paste(view& v) override;
    bool paste(view& v, clipboard::data* data, const bookmark& at) override;
    // Plain text only; a collapsed selection leaves the clipboard alone.
    bool copy(view& v) override;

    // --- the script interface (passport.cpp)
    // Lines are addressed by their index among the element's children.
    int line_count() const;
    element* line_at(int index) const;
    // The line's text node when its first child is one; else null.
    text* line_text(int index) const;
    bool api_select_all();
    bool api_select_range(int start_line, int start_offset, int end_line, int end_offset);
    bool api_insert_line(int index, const tool::value& lines);
    bool api_remove_line(int index, int count);
    bool api_append_line(const tool::value& lines);
    bool api_load(const tool::ustring& url);
    // Writes the file; false when the host forbids files or the write fails.
    tool::value api_save(const tool::ustring& url, bool unescape);
    tool::ustring api_get_content() const;
    bool api_set_content(const tool::value& content);
    tool::value api_position(const bookmark& b) const;
    tool::ustring api_selection_text();
    // The text between two places, its lines joined by line_break().
    tool::ustring range_text(view& v, const bookmark& start, const bookmark& end) const;
    // The file: each line's text in UTF-8, the line break between lines,
    // none after the last.
    tool::array<unsigned char> file_bytes() const;
    // What goes between lines when the text is read or saved: the first
    // break of the last whole text given (a file, `content`, `value`), so a
    // file keeps its convention; LF when that text had none.
    tool::wchars line_break() const { return tool::wchars(break_chars, break_length); }
    // The lines changed outside the undo history: a recorded step would
    // replay against other lines.
    void lines_changed(view& v);

private:
    // Takes the line break convention of a whole text.
    void take_line_break(tool::wchars text);
    // Appends lines of the waiting text to the element, whole lines of at
    // least `units` UTF-16 units in all (at most `lines` of them), and the
    // empty last line of a text that ends with a break once nothing waits;
    // through the view when there is one, so that only the new lines are
    // laid out.
    void make_lines(element& el, view* v, size_t units, size_t lines);
    // The last line made is no longer incomplete (lines followed it, or
    // none wait).
    void complete_last_made(view* v);
    // Appends the waiting text's lines joined by line_break(), after one.
    void append_waiting_text(tool::array<char16_t>& out) const;
    int waiting_line_count() const;
    void drop_waiting();
    tool::ustring waiting_text; // shared with the text given, never copied
    size_t waiting_at = 0;
    bool waiting_ended = false;         // the last line cut ended at a break
    mutable int waiting_lines = -1;     // counted when first asked
    size_t slice_units = 0;             // what one slice takes, from the last one's time
    int slow_slices = 0;                // slices in a row that took long at the smallest size
    // The last line made: when it has left the element, its content was
    // replaced and the waiting text is dropped.
    tool::handle<element> last_made;
    const char16_t* break_chars = u"\n";
    unsigned break_length = 1;
};

} // namespace html::behavior
