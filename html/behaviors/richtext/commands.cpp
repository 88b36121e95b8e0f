// The rich text editor's command handler: every edit that keys, menus and
// scripts ask for by name arrives here as a check (report the state) or an
// exec (perform it). Names are tried in a fixed order and the first match
// decides; a name the editor does not take goes to the selectable area.
#include "html/behaviors/richtext.h"
#include "html/behaviors/richtext_commands.h"
#include "html/behaviors/spelling.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/wildcard.h"

namespace html {

#define OSTREL_COMMAND_NAME(fn, text)                                                                                  \
    tool::ustring fn() {                                                                                               \
        static const tool::ustring name(text);                                                                         \
        return name;                                                                                                   \
    }

OSTREL_COMMAND_NAME(cmd_navigate_forward, u"navigate:forward")
OSTREL_COMMAND_NAME(cmd_navigate_backward, u"navigate:backward")
OSTREL_COMMAND_NAME(cmd_edit_copy, u"edit:copy")
OSTREL_COMMAND_NAME(cmd_edit_cut, u"edit:cut")
OSTREL_COMMAND_NAME(cmd_edit_paste_text, u"edit:paste-text")
OSTREL_COMMAND_NAME(cmd_edit_paste, u"edit:paste")
OSTREL_COMMAND_NAME(cmd_edit_undo, u"edit:undo")
OSTREL_COMMAND_NAME(cmd_edit_redo, u"edit:redo")
OSTREL_COMMAND_NAME(cmd_edit_delete_word_prev, u"edit:delete-word-prev")
OSTREL_COMMAND_NAME(cmd_edit_delete_line_start, u"edit:delete-line-start")
OSTREL_COMMAND_NAME(cmd_edit_delete_prev, u"edit:delete-prev")
OSTREL_COMMAND_NAME(cmd_edit_delete_word_next, u"edit:delete-word-next")
OSTREL_COMMAND_NAME(cmd_edit_delete_line_end, u"edit:delete-line-end")
OSTREL_COMMAND_NAME(cmd_edit_delete_next, u"edit:delete-next")

#undef OSTREL_COMMAND_NAME

} // namespace html

namespace html::behavior {

namespace {

enum command_row : int {
    NAVIGATE_BACKWARD,
    NAVIGATE_FORWARD,
    COPY,
    CUT,
    PASTE_TEXT,
    PASTE,
    UNDO,
    REDO,
    DELETE_WORD_PREV,
    DELETE_LINE_START,
    DELETE_PREV,
    DELETE_WORD_NEXT,
    DELETE_LINE_END,
    DELETE_NEXT,
    INSERT_BREAK,
    INSERT_TEXT,
    INSERT_HTML,
    APPLY_SPAN,
    PULL_ELEMENT,
    TOGGLE_SPAN,
    REMOVE_SPAN, // the last row a plain text editor answers itself
    TOGGLE_LIST,
    INDENT,
    UNINDENT,
    TOGGLE_PRE,
    INSERT_SOFT_BREAK,
    INSERT_BLOCK_BREAK,
    MORPH_BLOCK,
    TOGGLE_BLOCK,
    MERGE_CELLS,
    DELETE_ROWS,
    DELETE_COLUMNS,
    INSERT_COLUMN,
    INSERT_ROW,
    SPLIT_CELLS,
    NO_ROW,
};

// In matching order; a name ending in "*" is a pattern.
const char16_t* const ROWS[] = {
    u"navigate:backward",
    u"navigate:forward",
    u"edit:copy",
    u"edit:cut",
    u"edit:paste-text",
    u"edit:paste",
    u"edit:undo",
    u"edit:redo",
    u"edit:delete-word-prev",
    u"edit:delete-line-start",
    u"edit:delete-prev",
    u"edit:delete-word-next",
    u"edit:delete-line-end",
    u"edit:delete-next",
    u"edit:insert-break",
    u"edit:insert-text",
    u"edit:insert-html",
    u"format:apply-span:*",
    u"format:pull-element:*",
    u"format:toggle-span:*",
    u"format:remove-span:*",
    u"format:toggle-list:*",
    u"format:indent",
    u"format:unindent",
    u"format:toggle-pre",
    u"edit:insert-soft-break",
    u"edit:insert-block-break",
    u"format:morph-block:*",
    u"format:toggle-block:*",
    u"edit:merge-table-cells",
    u"edit:delete-table-rows",
    u"edit:delete-table-columns",
    u"edit:insert-table-column:*",
    u"edit:insert-table-row:*",
    u"edit:split-table-cells",
};
static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == size_t(NO_ROW));

bool is_pattern(const char16_t* row) {
    const tool::wchars r(row);
    return r.length && r[r.length - 1] == u'*';
}

command_row match_row(tool::wchars name) {
    for (int i = 0; i < NO_ROW; ++i) {
        const bool hit = is_pattern(ROWS[i]) ? tool::wildcard_match(name, ROWS[i]) == 0 : name == tool::wchars(ROWS[i]);
        if (hit) return command_row(i);
    }
    return NO_ROW;
}

// The text after the last ':'; empty without one.
tool::wchars argument_of(tool::wchars name) {
    for (size_t i = name.length; i > 0; --i)
        if (name[i - 1] == u':') return name.sub(i);
    return tool::wchars();
}

// A list kind's tag and the selector of its items ({0, null} for none).
std::pair<unsigned, const char16_t*> list_kind(tool::wchars a) {
    static const std::pair<const char16_t*, std::pair<unsigned, const char16_t*>> kinds[] = {
        {u"ul", {tag::UL, u"ul>li"}},          {u"ol", {tag::OL, u"ol>li"}},
        {u"dl", {tag::DL, u"dl>dd,dl>dt"}},    {u"dir", {tag::DIR, u"dir>li"}},
        {u"menu", {tag::MENU, u"menu>li"}},
    };
    for (const auto& k : kinds)
        if (a == tool::wchars(k.first)) return k.second;
    return {0, nullptr};
}

// The tag a block command names; 0 for none (the two reserved ids count as none).
unsigned block_tag(tool::wchars a) {
    if (!a.length) return 0;
    const unsigned t = tag::symbol(tool::string(a).chars(), true);
    return t >= 0xFFFFFFFEu ? 0 : t;
}

// The tags of a span command's argument: names separated by '|' ("b|strong"),
// each made a tag symbol (unknown names join the tag table, so custom
// elements serve as spans); "*" stands for every formatting span when
// `star` is allowed. Empty names are passed over.
tool::array<unsigned> span_tags(tool::wchars a, bool star, bool split) {
    tool::array<unsigned> tags;
    if (star && a == tool::wchars(u"*")) {
        tag::all_formatting_spans(tags);
        return tags;
    }
    while (a.length) {
        size_t n = 0;
        while (n < a.length && !(split && a[n] == u'|')) ++n;
        if (n) {
            const unsigned t = tag::symbol(tool::string(a.sub(0, n)).chars(), true);
            if (symbol_id(t)) tags.push(t);
        }
        a.prune(n < a.length ? n + 1 : n);
    }
    return tags;
}

} // namespace

bool richtext_ctl::span_command(view& v, event_command& e, int row, tool::wchars argument) {
    const bool exec = e.event_code() == 1;
    const tool::array<unsigned> tags =
        span_tags(argument, row == REMOVE_SPAN, row == TOGGLE_SPAN || row == REMOVE_SPAN);
    if (tags.is_empty()) return false;
    attribute_bag atts;
    value_to_attribute_bag(e.get_data(), atts);
    const bool editable = is_editable(self);
    if (exec) {
        switch (row) {
        case APPLY_SPAN: return set_span(v, tags[0], atts);
        case PULL_ELEMENT: return unwrap(v, tags[0], atts);
        case TOGGLE_SPAN: return toggle_span(v, tags.items(), atts);
        default: return remove_spans(v, tags.items(), atts);
        }
    }
    const bool contained = selection_contains(v, tags.items(), atts) != nullptr;
    int state = 0;
    switch (row) {
    case PULL_ELEMENT: state = contained ? 0 : 2; break;
    case REMOVE_SPAN: state = is_collapsed() || !contained ? 2 : 0; break;
    default:
        state = (contained && !is_removal_shelved(tags.items())) || (!contained && is_span_shelved(tags.items())) ? 1 : 0;
    }
    answer_state(e, state);
    return editable;
}

bool richtext_ctl::answer_state(event_command& e, int state) {
    e.set_data(tool::value(state));
    if (state & 2) e.cmd |= DECLINED;
    return true;
}

bool richtext_ctl::on(view& v, element* el, event_command& e) {
    const int kind = e.event_code();
    if (!self || e.is_sinking() || (kind != 0 && kind != 1)) return false;
    element* t = e.target.get();
    if (!t || !t->belongs_to(v, self, true)) return false;
    const tool::wchars name = e.name.chars();
    const bool exec = kind == 1;
    if (name == tool::wchars(REPLACE_WORD_COMMAND))
        return exec ? replace_word(v, e.source()) : answer_state(e, is_editable(self) && caret.valid() ? 0 : 2);
    const command_row row = match_row(name);
    if (row == NO_ROW || (is_plain_text() && row > REMOVE_SPAN)) return htmlarea_ctl::on(v, el, e);

    switch (row) {
    case NAVIGATE_BACKWARD:
    case NAVIGATE_FORWARD: {
        if (!exec) break;
        const bool backward = row == NAVIGATE_BACKWARD;
        const bool extend = e.get_data().get_bool(false);
        if (caret.valid() && !is_collapsed() && !extend) {
            bookmark s, end;
            normalized(s, end);
            return select(v, backward ? s : end, bookmark());
        }
        bookmark b = caret;
        if (!(backward ? advance_backward(v, b) : advance_forward(v, b))) break;
        return select(v, b, extend ? anchor : bookmark());
    }
    case COPY: return exec ? copy(v) : answer_state(e, can_copy(v) ? 0 : 2);
    case CUT: return exec ? cut(v) : answer_state(e, is_editable(self) && can_copy(v) ? 0 : 2);
    case PASTE_TEXT:
    case PASTE:
        if (!exec) return answer_state(e, can_paste(v) ? 0 : 2);
        return can_paste(v) && (row == PASTE ? paste(v) : paste_text(v));
    case UNDO:
        if (exec) return undo(v);
        answer_state(e, can_undo() ? 0 : 2);
        return is_editable(self);
    case REDO:
        if (exec) return redo(v);
        answer_state(e, can_redo() ? 0 : 2);
        return is_editable(self);
    case DELETE_WORD_PREV:
    case DELETE_LINE_START:
    case DELETE_WORD_NEXT:
    case DELETE_LINE_END: {
        if (!exec) return is_editable(self);
        // The selection is stretched to the word or line edge, then deleted.
        static const ADVANCE_DIR moves[] = {ADVANCE_WORD_LEFT, ADVANCE_LINE_START, ADVANCE_WORD_RIGHT,
                                            ADVANCE_LINE_END};
        const bool backward = row == DELETE_WORD_PREV || row == DELETE_LINE_START;
        const int which = row == DELETE_WORD_PREV ? 0 : row == DELETE_LINE_START ? 1 : row == DELETE_WORD_NEXT ? 2 : 3;
        // A word or line step that ends on no caret position (before the
        // first block, say) has not moved the caret anywhere to delete to.
        const bookmark was_caret = caret, was_anchor = anchor;
        if (!move_caret(v, moves[which], true) || !caret.node || !caret.node->is_caret_pos(v, caret)) {
            select(v, was_caret, was_anchor);
            return false;
        }
        if (!is_editable(self)) return false;
        return backward ? delete_backward(v) : delete_forward(v);
    }
    case DELETE_PREV:
    case DELETE_NEXT:
        if (!exec || !is_editable(self)) return !exec && is_editable(self);
        return row == DELETE_PREV ? delete_backward(v) : delete_forward(v);
    case INSERT_TEXT: {
        if (!exec) return is_editable(self);
        const tool::ustring chars = e.get_data().get(u"");
        return insert_text(v, chars.chars(), bookmark());
    }
    case INSERT_HTML: {
        // A read-only editor takes no markup either.
        if (!exec || !is_editable(self)) return !exec && is_editable(self);
        const tool::string html(e.get_data().get(u"").chars());
        return insert_html(v, tool::bytes(reinterpret_cast<const unsigned char*>(html.c_str()), html.length()),
                           bookmark(), nullptr);
    }
    case APPLY_SPAN:
    case PULL_ELEMENT:
    case TOGGLE_SPAN:
    case REMOVE_SPAN:
        if (is_editable(self) || !exec) return span_command(v, e, row, argument_of(name));
        break;
    case INDENT:
        // A read-only editor answers the state but is not changed.
        if (exec) return is_editable(self) && do_indent(v);
        answer_state(e, can_indent(v) ? 0 : 2);
        return is_editable(self);
    case UNINDENT:
        if (exec) return is_editable(self) && do_unindent(v);
        return answer_state(e, can_unindent(v) ? 0 : 2);
    case TOGGLE_PRE: {
        const bool contained = selection_contains(v, tool::wchars(u"pre")) != nullptr;
        if (exec) {
            if (!is_editable(self)) break;
            attribute_bag atts;
            value_to_attribute_bag(e.get_data(), atts);
            return toggle_pre(v, atts, !contained);
        }
        const bool possible = can_pre(v) && !is_readonly(self);
        return answer_state(e, (possible ? 0 : 2) | (contained ? 1 : 0));
    }
    case MORPH_BLOCK: {
        const unsigned t = block_tag(argument_of(name));
        if (!t) return false;
        if (exec) return is_editable(self) && morph_blocks(v, anchor, caret, t, true);
        return answer_state(e, morph_blocks(v, anchor, caret, t, false) ? 0 : 2);
    }
    case TOGGLE_BLOCK: {
        const unsigned t = block_tag(argument_of(name));
        if (!t) return false;
        const int r = selection_contains_blocks(v, tool::slice<unsigned>(&t, 1), attribute_bag());
        if (exec) {
            if (!is_editable(self) || r == 255) break;
            return r ? remove_block(v, anchor, caret, t) : apply_block(v, anchor, caret, t);
        }
        answer_state(e, get_selection_type(v) == SEL_CELLS || r == 255 ? 2 : r);
        return is_editable(self);
    }
    case TOGGLE_LIST: {
        const auto [list_tag, selector] = list_kind(argument_of(name));
        if (!list_tag) return false;
        const bool contained = selection_contains(v, tool::wchars(selector)) != nullptr;
        if (!exec) return answer_state(e, contained ? 1 : 0);
        if (!is_editable(self)) break;
        attribute_bag atts;
        value_to_attribute_bag(e.get_data(), atts);
        return toggle_list(v, list_tag, atts, !contained);
    }
    case INSERT_BREAK:
    case INSERT_SOFT_BREAK:
    case INSERT_BLOCK_BREAK: {
        // A read-only editor takes no break, whoever asks.
        if (!exec || !is_editable(self)) return !exec && is_editable(self);
        const bookmark from = anchor, to = caret;
        if (row == INSERT_BREAK) return insert_break(v, from, to);
        if (row == INSERT_SOFT_BREAK) return insert_soft_break(v, from, to);
        return insert_block_break(v, from, to);
    }
    case MERGE_CELLS: {
        const bool ok = is_editable(self) && multi_cell_selected(v);
        if (!exec) return answer_state(e, ok ? 0 : 2);
        return ok && merge_cells(v);
    }
    case DELETE_ROWS:
    case DELETE_COLUMNS:
    case INSERT_COLUMN:
    case INSERT_ROW:
    case SPLIT_CELLS: {
        const bool ok = is_editable(self) && has_table_cells(v);
        if (!exec) return answer_state(e, ok && (row != SPLIT_CELLS || can_split_cells(v)) ? 0 : 2);
        if (!ok) return false;
        const bool after = argument_of(name) == tool::wchars(u"after");
        switch (row) {
        case DELETE_ROWS: return delete_rows(v);
        case DELETE_COLUMNS: return delete_cols(v);
        case INSERT_COLUMN: return insert_column(v, after);
        case INSERT_ROW: return insert_row(v, after);
        default: return split_cells(v);
        }
    }
    default: break; // not one of the editor's commands: the text area answers it
    }
    return htmlarea_ctl::on(v, el, e);
}

} // namespace html::behavior
