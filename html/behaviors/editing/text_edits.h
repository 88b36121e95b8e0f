#pragma once
// Undoable changes of the characters of text nodes: typing and pasting,
// replacing a text's content, deleting a range, removing characters forward
// (Delete) and backward (Backspace), and removing a text that lost its last
// character with the inline elements it leaves empty.
//
// In text that collapses white space (white-space normal or nowrap) typed and
// remaining spaces are kept visible by turning some into U+00A0: in a run of
// spaces every second one, and a space at the very start or end of the
// block. Under pre and pre-wrap spaces stay as typed.
#include "html/behaviors/editing/action.h"
#include "tool/array.h"

namespace html::behavior {

// The position is on a text that its parent holds as the child at the text's
// own index (a text of the tree, not a detached or generated one).
bool is_natural_text_pos(const bookmark& pos);

class insert_text : public atomic_action {
public:
    // Inserts at the position (updated to the end of the insertion). Off a
    // text it continues a neighbouring text or makes a new one (a BR that is
    // its paragraph's only child gives way to it).
    static bool exec(view& v, editing_ctx* ctx, action* a, bookmark& pos, tool::wchars chars);
    // Continues the step when the position is where its characters end; false, nothing changed,
    // otherwise.
    bool append(view& v, editing_ctx* ctx, action* a, bookmark& pos, tool::wchars chars);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    bool is_insert_text() const override { return true; }
    node* subject() const override;

    int32_t start = 0; // the linear position of the first inserted character
    tool::handle<text> target;
    tool::array<char16_t> chars;
};

// Turns spaces of a collapsing text into U+00A0 and back so that they stay
// visible; records a replace_text when anything changed.
class nbspify_text {
public:
    static bool exec(view& v, editing_ctx* ctx, action* a, text* t);
};

class replace_text : public atomic_action {
public:
    // Throws "pt" without a text, "pt->is_text()" for another node. The context may be null.
    static bool exec(view& v, editing_ctx* ctx, action* a, node* t, tool::wchars chars);
    // Undo and redo exchange the text's characters with the step's.
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    tool::handle<text> target;
    tool::array<char16_t> other;

private:
    void swap(view& v);
};

class delete_text_range : public atomic_action {
public:
    // A negative end means the text's end. Answers the caret position.
    static bookmark exec(view& v, editing_ctx* ctx, action* a, node* t, int start, int end);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    tool::handle<text> target;
    tool::array<char16_t> removed;
    int32_t start = 0;
    int32_t end = 0;
};

// The character removals. In collapsing text a removal also takes the white
// space after it (forward) or before it (backward) and leaves one U+00A0 in
// its place (`nbsp_injection`). A removal that would empty the text removes
// the text itself (last_char_removed). Arguments out of range change nothing
// and answer an invalid position.
class char_removal : public atomic_action {
public:
    // Undo puts the characters back (without the U+00A0 left in their place).
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    int32_t start = 0;
    tool::handle<text> target;
    tool::array<char16_t> removed;
    bool nbsp_injection = false;

protected:
    // Removes [s, e) and puts a U+00A0 in their place after an injection.
    void take(view& v, editing_ctx* ctx, text* t, int s, int e);
};

class remove_char_forward : public char_removal {
public:
    static bookmark exec(view& v, editing_ctx* ctx, action* a, text* t, int start, int end);
    // Removes one more character at the step's start; false, nothing changed,
    // when it does not continue the step. Throws "!nbsp_injection" after an injection.
    bool append(view& v, editing_ctx* ctx, text* t, int start, int end, bookmark& caret);
    bool can_append(text* t, int start, int end) const override;
    bool is_remove_char_forward() const override { return true; }
};

class remove_char_backward : public char_removal {
public:
    static bookmark exec(view& v, editing_ctx* ctx, action* a, text* t, int start, int end);
    // Removes one more character before the step's start; false, nothing
    // changed, when it does not continue the step or the step injected a U+00A0.
    bool append(view& v, editing_ctx* ctx, text* t, int start, int end, bookmark& caret);
    bool can_append(text* t, int start, int end) const override;
    bool is_remove_char_backward() const override { return true; }
};

// Removes a text that lost all its characters, then each inline element that
// this leaves empty; an emptied block gets an empty text to hold the caret.
// Answers the caret position: the end of the previous sibling (backward) or
// the start of the next (forward), else the start of the parent.
bookmark last_char_removed(view& v, editing_ctx* ctx, action* a, text* t, bool backward);

// Lays the block that holds the text out again where it stands.
void update_text_block(view& v, node* t);

} // namespace html::behavior
