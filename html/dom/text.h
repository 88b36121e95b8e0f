#pragma once
// html::text holds a run of UTF-16 characters and answers caret and
// character positions inside them; html::comment is a text whose characters
// are a comment body.
#include "html/dom/node.h"

namespace html {

class text : public node {
public:
    text() = default;
    explicit text(tool::wchars s) : characters(s) {}

    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "text"; }
    NODE_TYPE node_type() const override { return TEXT_NODE; }
    tool::string node_name() const override { return tool::string("#text"); }
    tool::string node_def() const override { return tool::string("Text"); }
    bool is_text() const override { return true; }
    bool is_space() const override;
    bool is_it_visible(view* v) const override { return true; }
    bool is_not_rendered(view* v) const override { return false; }

    tool::wchars chars() const override { return characters.items(); }
    void set_chars(tool::wchars s, view* v) override { set_text(s, v); }
    tool::ustring get_node_text() const override { return tool::ustring(characters.items()); }
    void set_node_text(tool::wchars s, view* v) override { set_text(s, v); }
    void emit_text(tool::array<char16_t>& out, bool whole) const override {
        if (!is_caret_place()) out.push(characters.items());
    }
    // The one space layout puts before a leading block of an editable
    // element, so that a caret can stand there: no content, neither text
    // nor markup ("<body> <p>..." would read back).
    bool is_caret_place() const;
    void emit(ostream& os, emit_ctx* ctx) const override;
    tool::handle<node> clone() const override;

    // Replaces the characters; false (and nothing queued) when they are the same.
    bool set_text(tool::wchars s, view* v);
    // Cuts the node at pos; the characters from pos on go to a new node placed
    // right after it. Without force pos must lie strictly inside the text.
    tool::handle<node> split(view* v, int pos, bool force) override;
    // Appends the next sibling text node and removes it; answers the former
    // length. Throws tool::error when no text node follows.
    int unsplit(view* v) override;

    char_mark_t* mark_at(int index) const override;
    // Stores the mark of one character; true when something changed.
    bool marks_at(view* v, int index, char_mark_t* mark) override;
    bool marks_at_contains(int index, tool::chars cls) const override;

    bookmark start_pos() const override { return bookmark(const_cast<text*>(this), 0, false); }
    bookmark end_pos() const override;
    bool advance_forward(bookmark& b, char16_t& ch) const override;
    bool advance_backward(bookmark& b, char16_t& ch) const override;
    bool is_start_pos(const bookmark& b) const override { return b.caret_index() == 0; }
    bool is_end_pos(const bookmark& b) const override { return b.caret_index() >= length(); }
    bool is_char_pos(view& v, const bookmark& b) const override { return is_caret_pos(v, b); }
    bool is_caret_pos(view& v, const bookmark& b) const override;
    char16_t char_code(const bookmark& b) const override;
    bool advance_caret_pos(view& v, bookmark& b, int dir, tool::array<char16_t>* out) const override;
    void normalize(bookmark& b) const override;
    void denormalize(bookmark& b) const override;

    int length() const { return characters.size(); }

    tool::array<char16_t> characters;
    tool::array<char_mark_t*> marks; // one per character once a mark was set

private:
    bool step_caret_forward(view& v, element& block, bookmark& b, tool::array<char16_t>* out) const;
    bool step_caret_backward(view& v, element& block, bookmark& b, tool::array<char16_t>* out) const;
};

class comment : public text {
public:
    comment() = default;
    explicit comment(tool::wchars s) : text(s) {}

    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "html::comment"; }
    NODE_TYPE node_type() const override { return COMMENT_NODE; }
    tool::string node_name() const override { return tool::string("#comment"); }
    tool::string node_def() const override { return tool::string("Comment"); }
    bool is_text() const override { return false; }
    bool is_comment() const override { return true; }
    bool is_space() const override { return true; }
    bool is_it_visible(view* v) const override { return false; }
    bool is_not_rendered(view* v) const override { return true; }
    tool::handle<node> clone() const override;
    // "<!--", the body escaped whatever the stream's flag, "-->".
    void emit(ostream& os, emit_ctx* ctx) const override;
};

} // namespace html
