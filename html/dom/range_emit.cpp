// Range serialisation: the caret positions between two bookmarks walked in
// document order and written as an HTML fragment or as plain text.
#include "html/dom/range_emit.h"
#include "html/css/style.h"
#include "html/dom/iterators.h"
#include "html/dom/ostream.h"
#include "html/dom/tag.h"

namespace html {

namespace {

constexpr int CTL_IMAGE = 39;
// The pair of comments with which the clipboard's HTML format marks the copied part. They are
// written only when the caller passes a root.
const tool::chars START_MARKER("<!--StartFragment-->");
const tool::chars END_MARKER("<!--EndFragment-->");

// Tab, line feed, vertical tab, form feed and carriage return besides the space. A no-break space
// is not among them and so survives collapsing.
bool is_white(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Synthetic and anonymous elements write only their content.
bool writes_tags(const element* e) {
    return !(e->state & element::STATE_SYNTHETIC) && !(e->flags & element::ANONYMOUS);
}

bool is_void(const element* e) { return tag::parsing_model(e->tag) == tag::PMODEL_EMPTY; }

// Text is gathered into runs, so that a surrogate pair is never split
// between two writes.
struct html_out {
    ostream& os;
    tool::array<char16_t> run;

    // Characters only gather here. Each method that writes markup calls flush first, or a tag
    // would overtake the text that stands before it.
    void put(char16_t c) { run.push(c); }
    void flush() {
        if (run.is_empty()) return;
        if (os.escaping)
            os.xwrite(run.items());
        else
            os.write(run.items());
        run.clear();
    }
    void markup(tool::chars s) {
        flush();
        os.write(s);
    }
    void head(const element* e) {
        flush();
        if (writes_tags(e)) e->emit_head(os, nullptr);
    }
    void tail(const element* e) {
        flush();
        // An element without content, such as BR, has no end tag in HTML, so only its head is
        // written.
        if (writes_tags(e) && !is_void(e)) e->emit_tail(os, nullptr);
    }
    void heads_down_to(const element* e, const element* base) {
        flush();
        emit_element_start(e, base, os);
    }
    void tails_up_from(const element* e, const element* base) {
        flush();
        emit_element_end(e, base, os);
    }
};

// The tag or comment mark at one walked position.
void emit_position(html_out& w, const bookmark& b) {
    const html::node* n = b.node;
    if (n->is_element()) {
        const element* e = static_cast<const element*>(n);
        if (n->is_start_pos(b))
            w.head(e);
        else if (n->is_end_pos(b))
            w.tail(e);
    } else if (n->is_comment()) {
        // An empty comment can have its start and end at one position and then gets both marks
        // there. With text inside, a position that counts as both writes only the opening mark,
        // and the closing one waits for a later position.
        bool start = n->is_start_pos(b), end = n->is_end_pos(b);
        if (start) w.markup("<!--");
        if (end && (!start || n->chars().is_empty())) w.markup("-->");
    }
}

} // namespace

void bookmark::swap(bookmark& a, bookmark& b) {
    std::swap(a.node, b.node);
    std::swap(a.pos, b.pos);
    std::swap(a.after, b.after);
}

void emit_range_html(view& v, ostream& os, const bookmark& start, const bookmark& end, element* root) {
    // Bookmarks without a common base, for example in separate trees, produce no output at all.
    html::node* base_node = node::find_base(start.node, end.node);
    if (!base_node) return;
    html_out w{os};
    bookmark_range_iterator walk({start, end});
    bookmark at;
    if (!base_node->is_element()) {
        // Both ends inside one text node.
        if (root) w.markup(START_MARKER);
        while (walk.next(at))
            if (walk.ch) w.put(walk.ch);
        if (root) {
            w.markup(END_MARKER);
            w.markup("</html>");
        }
        w.flush();
        return;
    }
    const element* base = static_cast<const element*>(base_node);
    // The base's own tags belong to the fragment when the root lies inside it.
    const bool inside = root && root->belongs_to(base, true);

    // The opening: start tags of the elements the start lies in, below the
    // base, with the start marker before or after them.
    bool skip_first = false;
    const html::node* sn = start.node;
    // From the base's very start the walk meets the base's start position itself and writes its
    // tag, so no opening tags are needed here.
    if (start == base->start_pos()) {
        if (root) w.markup(START_MARKER);
    } else {
        if (inside) w.head(base);
        // The range takes the text from its first character, so the parents' start tags go after
        // the marker and belong to the fragment.
        if (sn->is_text() && sn->is_start_pos(start)) {
            if (root) w.markup(START_MARKER);
            w.heads_down_to(sn->parent.ptr(), base);
        } else if (!sn->is_text() && sn->is_start_pos(start)) {
            if (root) w.markup(START_MARKER);
            const element* e = sn->is_element() ? static_cast<const element*>(sn) : sn->parent.ptr();
            // The start tags include the element's own, so the walk must not write it a second
            // time. An atomic box is left to the walk instead, and for a comment nothing is
            // skipped, as its opening mark comes from the walk.
            if (!e->is_atomic_box()) {
                w.heads_down_to(e, base);
                skip_first = sn->is_element();
            }
        } else {
            // The start lies within the content, so the tags around it are only context and stay
            // outside the marker. Starting at the "x" of a bold "text" gives the bold tag, then
            // the marker, then "xt".
            w.heads_down_to(sn->element_of(), base);
            if (root) w.markup(START_MARKER);
        }
    }

    // The closing writes the end tags at the end position itself; the walk
    // leaves them out.
    const html::node* en = end.node;
    const bool at_base_end = end == base->end_pos();
    const element* end_el = en->is_element() ? static_cast<const element*>(en) : en->parent.ptr();
    // True when the end sits on the end position of an element or comment below the base. An
    // atomic box is excepted here as it is at the start, and its end tag comes from the walk.
    const bool closing_tags_end = !at_base_end && !en->is_text() && en->is_end_pos(end) && !end_el->is_atomic_box();
    const bool skip_last = closing_tags_end && en->is_element();

    bool first = true;
    while (walk.next(at)) {
        if (walk.ch) w.put(walk.ch);
        // Only the tag is skipped, never the character: the first position when the opening has
        // written it, and the end position when the closing below will.
        bool skip = (first && skip_first) || (skip_last && at == end);
        first = false;
        if (!skip) emit_position(w, at);
    }

    // The walk has already written the base's own end tag at this position, so only the marker is
    // left.
    if (at_base_end) {
        if (root) w.markup(END_MARKER);
    } else {
        // The mirror of the opening: text taken to its last character has its parents' end tags
        // inside the fragment, while an end within the content puts the marker first and the tags
        // after it.
        if (en->is_text() && en->is_end_pos(end)) {
            w.tails_up_from(en->parent.ptr(), base);
            if (root) w.markup(END_MARKER);
        } else if (!en->is_text() && en->is_end_pos(end)) {
            if (closing_tags_end) w.tails_up_from(end_el, base);
            if (root) w.markup(END_MARKER);
        } else {
            if (root) w.markup(END_MARKER);
            w.tails_up_from(en->element_of(), base);
        }
        if (inside) w.tail(base);
    }
    // Text after the last tag is still in the run and would be lost without this.
    w.flush();
}

namespace {

// Plain text with white space collapsed as the style says, and the caller's
// line breaks.
struct text_out {
    ostream& os;
    tool::wchars line_end;
    tool::array<char16_t> run;
    bool enabled = true;
    bool collapsing = true;
    bool last_was_space = true;
    bool pending_break = false;
    int count = 0;

    static bool collapses(view& v, element* e) {
        // Unset, normal and nowrap collapse white space.
        return !e || e->get_style(v)->white_space.val(0) < 2;
    }
    void put(char16_t c) {
        if (!enabled) return;
        if (collapsing) {
            // A run of white space gives one space: "a", two blanks and "b" become "a b". The
            // count is 0 only for the first character put, which is written as it is even when
            // white.
            if (is_white(c) && count > 0) {
                if (!last_was_space) run.push(u' ');
                last_was_space = true;
            } else {
                run.push(c);
                if (!is_white(c)) last_was_space = false;
            }
        } else if (c == '\n') {
            // Where white space is kept, a line feed becomes the caller's line end, which may be
            // longer than one character.
            run.push(line_end);
        } else {
            run.push(c);
        }
        ++count;
    }
    // White space that a collapsing text has at a line's start (the
    // indentation between blocks) is dropped.
    void line_break() {
        run.push(line_end);
        // Acting as if a space had just been written makes put drop the white space that follows.
        last_was_space = true;
    }
    // The break after a block is held back until more text, another end tag or the end of the
    // walk, so that it follows everything the block wrote.
    void pending() {
        if (!pending_break) return;
        line_break();
        pending_break = false;
    }
    void flush() {
        os.write(run.items());
        run.clear();
    }
};

} // namespace

void emit_range_text(view& v, ostream& os, const bookmark& start, const bookmark& end, tool::wchars line_end) {
    if (!start.valid() || !end.valid()) return;
    // Plain text must keep characters such as '&' and '<' as they are, so escaping is off in this
    // scope.
    escaping_scope plain(os, false);
    text_out t{os, line_end};
    t.collapsing = text_out::collapses(v, start.node->element_of());
    bookmark_range_iterator walk({start, end});
    bookmark at;
    // Inside one text node no element is entered or left, so the style read from the start's
    // element holds for the whole range.
    if (start.node == end.node && start.node->is_text()) {
        while (walk.next(at))
            if (walk.ch) t.put(walk.ch);
        t.flush();
        return;
    }
    if (!node::find_common_parent(start.node, end.node)) return;
    while (walk.next(at)) {
        html::node* n = at.node;
        // Characters of other nodes, such as comments, are walked over but not written.
        if (walk.ch && n->is_text()) {
            t.pending();
            t.put(walk.ch);
        }
        if (!n->is_element()) continue;
        element* e = static_cast<element*>(n);
        if (e->is_start_pos(at)) {
            t.collapsing = text_out::collapses(v, e);
            // Text below an element that isn't visible is swallowed by put until an end position
            // or the start of another element sets this again.
            t.enabled = e->is_visible(v);
            t.last_was_space = true;
            if (!t.enabled) continue;
            if (e->is_br()) t.line_break();
            if (e->ctl_type(v) == CTL_IMAGE) {
                tool::ustring alt;
                // An image is represented by its alt text, which goes through put and so is
                // collapsed like other text.
                if (e->atts.get(ATTR_ALT, alt))
                    for (char16_t c : alt.chars())
                        t.put(c);
            }
        } else if (e->is_end_pos(at)) {
            t.pending();
            element* p = e->parent.ptr();
            if (e->is_block_element(v)) {
                t.collapsing = text_out::collapses(v, p);
                // A hidden block leaves no empty line behind. The test has to come before enabled
                // is set anew for the parent below.
                if (t.enabled) t.pending_break = true;
            }
            t.enabled = !p || p->is_visible(v);
        }
    }
    // Writes the break of the last block, which no later text or end tag has settled.
    t.pending();
    t.flush();
}

void emit_cell_range_html(view& v, ostream& os, element* table, tool::slice<tool::handle<element>> cells) {
    os.write(tool::chars("<table>"));
    os.write(START_MARKER);
    int row = -1;
    bool any = false;
    for (const tool::handle<element>& cell : cells) {
        element* r = cell->parent.ptr();
        // The row's index is brought up to date by its parent before it is read; the grouping into
        // rows below depends on it.
        if (r && r->parent.ptr()) r->parent.ptr()->check_indexes();
        int index = r ? r->index : -1;
        // Cells of one row must follow each other in the slice, as a change of index opens a new
        // row. The flag is needed because a first cell without a row has index -1, the same as the
        // initial value of row.
        if (!any || index != row) {
            if (any) os.write(tool::chars("</tr>"));
            os.write(tool::chars("<tr>"));
            row = index;
        }
        any = true;
        cell->emit(os, nullptr);
    }
    // With no cells no row was opened, and the result is an empty table holding just the two
    // markers.
    if (any) os.write(tool::chars("</tr>"));
    os.write(END_MARKER);
    os.write(tool::chars("</table>"));
}

void emit_cell_range_text(view& v, ostream& os, element* table, tool::slice<tool::handle<element>> cells,
                          tool::wchars line_end) {
    // Each cell is a range of its own with fresh state, so white space at the end of one cell does
    // not affect the start of the next.
    for (const tool::handle<element>& cell : cells)
        emit_range_text(v, os, cell->start_pos(), cell->end_pos(), line_end);
}

} // namespace html
