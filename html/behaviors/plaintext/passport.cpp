// What scripts and hosts reach of the plain text editor: the passport
// "plaintext" (lines by index, selection, content, files), the older named
// method calls, and the text files it writes (UTF-8 without a byte-order
// mark, the text's own line break between lines and none after the last).
#include <cmath>
#include <cstdio>
#include "sdk/eom_passport.h"
#include "html/behaviors/passport.h"
#include "html/behaviors/plaintext.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/dom/range_emit.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/ostreams.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "html/view/view.h"
#include "tool/error.h"
#include "tool/function_value.h"
#include "tool/object_proxy.h"
#include "tool/url.h"
#include "tool/utf8.h"

namespace html::behavior {

namespace {

// The text node is added even when chars is empty. line_text(), set_line() and api_select_range()
// look for a first child, so an empty line made here can still be read, written and selected.
tool::handle<element> new_line(tool::wchars chars) {
    tool::handle<element> line = new element(tag::TEXT);
    line->append_new(tool::handle<node>(new text(chars)));
    return line;
}

// The number of items of a list value; -1 for a value that is no list.
int list_length(const tool::value& v) {
    // Zero means an empty list and -1 means no list at all. Callers test for a negative result, so
    // an empty list counts as valid content.
    if (tool::array_value* a = v.get_array()) return a->items.size();
    if (v.is_map()) return v.get_function()->params.size();
    if (v.is_proxy() && v.units() == 0) return int(v.get_proxy()->size());
    return -1;
}

// A line key: an integer, or a number cut toward zero; -1 for anything else.
int line_key(const tool::value& key) {
    // The result goes straight to line_at(), which answers null for -1, so a bad key ends as "no
    // such line" without a separate check.
    switch (key.type()) {
    case tool::value::T_INT:
    case tool::value::T_BIG_INT: return key.get_int(-1);
    case tool::value::T_FLOAT: {
        // The range is tested on the double because casting an out-of-range double to int is
        // undefined. 2.9 gives 2, -0.5 is cut to negative zero and gives 0, -1.5 gives -1, and NaN
        // fails both comparisons and gives -1.
        const double d = std::trunc(key.get_double(-1));
        return d >= 0 && d < 2147483647.0 ? int(d) : -1;
    }
    default: return -1;
    }
}

// A relative address is taken against the document's own URL, or against an empty base when the
// element has no document.
tool::string resolve(element* self, tool::wchars url) {
    document* d = self ? self->doc() : nullptr;
    return tool::combine_url(d ? d->url : tool::string(), url);
}

} // namespace

// --- lines by index

int plaintext_ctl::line_count() const {
    // Lines still waiting as text are counted without being made, so asking for the count of a
    // large text that is still coming in stays cheap and changes nothing.
    int n = waiting_line_count();
    if (self)
        for (const tool::handle<node>& c : self->children) n += c->is_element() ? 1 : 0;
    return n;
}

// Finds only lines that exist as elements. A caller that may be asked for a line still waiting has
// to run make_waiting_lines() first, or an index that line_count() includes gives null here.
element* plaintext_ctl::line_at(int index) const {
    if (!self || index < 0) return nullptr;
    const auto& kids = self->children;
    // Nothing but lines, after at most a text that layout puts before them.
    int skip = 0;
    while (skip < kids.size() && !kids[skip]->is_element()) ++skip;
    // The skipped nodes are subtracted from the size rather than added to the index, so an index
    // near the largest int cannot overflow before it is rejected. With one leading text and three
    // lines, index 2 passes 2 < 4 - 1 and reads child 3.
    if (index < kids.size() - skip && kids[index + skip]->is_element())
        return static_cast<element*>(kids[index + skip].get());
    return nullptr;
}

// Null covers several cases: no such line, a child that is not a TEXT element, a line without
// children, and a line whose first child is not a text.
text* plaintext_ctl::line_text(int index) const {
    element* line = line_at(index);
    if (!line || line->tag_id() != tag::TEXT) return nullptr;
    node* first = line->first_node();
    return first && first->is_text() ? static_cast<text*>(first) : nullptr;
}

// Called after the lines were changed directly rather than through recorded steps. Undoing an
// older step would then act on nodes and indexes that no longer match.
void plaintext_ctl::lines_changed(view& v) {
    // The history holds steps recorded against the lines as they were.
    undo_position = 0;
    // Runs after the position is set to zero, so that it works from the start of the history and
    // not from the current step.
    drop_tail();
    set_save_point(v, true);
}

// --- selection

bool plaintext_ctl::api_select_all() {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    // The last caret position has to be in the last line of the whole text, not in the last line
    // made so far.
    make_waiting_lines();
    move_caret(*v, ADVANCE_LAST, false);
    move_caret(*v, ADVANCE_FIRST, true);
    return true;
}

// Line numbers must exist or the call fails, while offsets are clamped to the line. Nothing is
// selected until both ends are found, so a failed call leaves the selection as it was.
bool plaintext_ctl::api_select_range(int start_line, int start_offset, int end_line, int end_offset) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    make_waiting_lines();
    const int n = line_count();
    if (start_line < 0 || start_line >= n || end_line < 0 || end_line >= n) return false;
    // Turns a line and offset into a bookmark. In "abc", offset 1 gives character 1, and offset 3
    // or more gives character 2 with the after flag, the same form set_text() uses for a line's
    // end. A negative offset or an empty line gives position 0.
    auto place = [&](int index, int offset) {
        element* line = line_at(index);
        node* first = line && line->tag_id() == tag::TEXT ? line->first_node() : nullptr;
        if (!first) return bookmark();
        const int len = int(first->chars().length);
        if (offset < 0 || len == 0) return bookmark(first, 0, false);
        if (offset < len) return bookmark(first, offset, false);
        return bookmark(first, len - 1, true);
    };
    const bookmark from = place(start_line, start_offset), to = place(end_line, end_offset);
    if (!from.node || !to.node) return false;
    // select() takes the caret first and the anchor second, so the caret lands at the end of the
    // range even if the caller named the later line first.
    select(*v, to, from);
    return true;
}

// Gives [line, offset], the line counted among element children only so that it matches line_at().
// An invalid bookmark, one on the editor's element itself or one outside it gives an empty array.
tool::value plaintext_ctl::api_position(const bookmark& b) const {
    if (!self || !b.valid()) return tool::value::make_array();
    int index = 0;
    element* holder = element_of(b.node.get());
    if (holder == self) return tool::value::make_array();
    while (holder && holder->parent_element() != self) holder = holder->parent_element();
    if (!holder) return tool::value::make_array();
    for (const tool::handle<node>& c : self->children) {
        // Reaching the holder stops the count before it is included: for the third line, two
        // elements came before it and the index is 2.
        if (c.get() == holder) break;
        if (c->is_element()) ++index;
    }
    tool::value pair[2] = {tool::value(index), tool::value(b.caret_index())};
    return tool::value::make_array(tool::slice<tool::value>(pair, 2));
}

tool::ustring plaintext_ctl::api_selection_text() {
    view* v = self ? self->pview() : nullptr;
    if (!v || !caret.valid()) return tool::ustring();
    bookmark s, e;
    // The anchor may come after the caret when the selection was made backwards; range_text() gets
    // the two ends in document order.
    normalized(s, e);
    return range_text(*v, s, e);
}

// --- lines added and removed (outside the undo history)

bool plaintext_ctl::api_insert_line(int index, const tool::value& lines) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    make_waiting_lines();
    element* before = line_at(index);
    // The child index can differ from the line index, since a text may stand before the lines. An
    // index that names no line, negative or past the end, puts the new lines after the last child.
    const int at = before ? child_index(before) : self->children.size();
    if (lines.is_string()) {
        self->insert(at, tool::handle<node>(new_line(lines.get_chars()).get()), v);
    } else {
        const int n = list_length(lines);
        // Tested before anything is inserted, so a value that is neither a string nor a list
        // leaves lines and undo history untouched.
        if (n < 0) return false;
        // Each line goes one place further than the one before, which keeps the list's order:
        // three items at child 4 land at 4, 5 and 6. They go in without the view, and one update
        // of the whole editor follows instead of one for each line.
        for (int i = 0; i < n; ++i)
            self->insert(at + i, tool::handle<node>(new_line(lines.nth_element(i).get(u"").chars()).get()), nullptr);
        v->add_to_update(self, CHANGE_MODEL);
    }
    lines_changed(*v);
    return true;
}

bool plaintext_ctl::api_append_line(const tool::value& lines) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    make_waiting_lines();
    if (lines.is_string()) {
        self->append(tool::handle<node>(new_line(lines.get_chars()).get()), v);
    } else {
        const int n = list_length(lines);
        if (n < 0) return false;
        // All the lines are built first and appended in one call, with a single update afterwards.
        tool::array<tool::handle<node>> made;
        for (int i = 0; i < n; ++i) made.push(tool::handle<node>(new_line(lines.nth_element(i).get(u"").chars()).get()));
        self->append_nodes(made.items(), nullptr);
        v->add_to_update(self, CHANGE_MODEL);
    }
    lines_changed(*v);
    return true;
}

bool plaintext_ctl::api_remove_line(int index, int count) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    make_waiting_lines();
    element* first = line_at(index);
    // Removing a line that does not exist counts as done: the answer is true and the history is
    // kept.
    if (!first) return true;
    const int from = child_index(first);
    // A count below 1 removes one line. Only elements use up the count, and the loop stops at the
    // last child: with five children, all lines, index 3 and count 10 remove children 3 and 4.
    int end = from, left = count > 1 ? count : 1;
    while (end < self->children.size() && left > 0) left -= self->children[end++]->is_element() ? 1 : 0;
    // The caret may stand in a line that goes.
    select(*v, bookmark(), bookmark());
    // Takes the half-open range from `from` up to, but not including, `end`.
    self->remove_nodes(from, end, nullptr);
    v->add_to_update(self, CHANGE_MODEL);
    lines_changed(*v);
    return true;
}

// --- content and files

tool::ustring plaintext_ctl::api_get_content() const {
    // lines_text() adds the text still waiting after the lines already made, so the content is
    // complete without making them. The two offsets it also reports are not needed here.
    tool::array<char16_t> out;
    tool::t_value<int> a, c;
    if (self) lines_text(*self, out, a, c);
    return tool::ustring(out.items());
}

bool plaintext_ctl::api_set_content(const tool::value& content) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    // Waiting text counts as content, so it has to go before the new lines come in. The list
    // branch below does not pass through set_text(), which would drop it as well.
    drop_waiting();
    // Anchor and caret refer to nodes in the lines about to be cleared.
    select(*v, bookmark(), bookmark());
    self->clear(v);
    // This path needs no lines_changed(), because set_text() resets the history itself. It also
    // takes over the line break found in the string, whereas a list keeps the editor's current
    // one.
    if (content.is_string()) return set_text(*v, *self, content.get(u""), {}, {});
    const int n = list_length(content);
    if (n >= 0) {
        tool::array<tool::handle<node>> made;
        for (int i = 0; i < n; ++i)
            made.push(tool::handle<node>(new_line(content.nth_element(i).get(u"").chars()).get()));
        self->append_nodes(made.items(), nullptr);
        v->add_to_update(self, CHANGE_MODEL);
    }
    lines_changed(*v);
    return n >= 0;
}

tool::array<unsigned char> plaintext_ctl::file_bytes() const {
    const tool::ustring all = api_get_content();
    tool::array<unsigned char> out;
    // encode() writes into a buffer that must already have its full size, so the length is
    // measured first. Lines "é" and "b" joined by CR LF take 2 + 2 + 1 = 5 bytes.
    out.size(int(tool::u8::encoded_length(all.chars())));
    tool::u8::encode(all.chars(), out.head());
    return out;
}

// Only starts the fetch. The lines are replaced later in on_data_arrived(), and a true result does
// not mean that the text is there.
bool plaintext_ctl::api_load(const tool::ustring& url) {
    if (!self) return false;
    tool::handle<request> rq = new request(resolve(self, url.chars()).chars(), RT_DATA_RAW);
    rq->element = self;
    keep_to_origin_of(rq, self->doc()); // the page reads what it loads
    // Set before the request goes out, because on_data_arrived() accepts only the request stored
    // here. A second load replaces it, and a late answer to the first one no longer changes the
    // lines.
    pending_request = rq;
    if (view* v = self->pview()) v->request_data(rq);
    return true;
}

tool::value plaintext_ctl::api_save(const tool::ustring& url, bool unescape) {
    // A refusal and a missing name come back as error values that carry a reason, while a failed
    // write below gives plain false.
    if (!(door_features(self) & FEATURE_FILES)) return tool::value::make_error(feature_refusal(FEATURE_FILES));
    // No name (or a value that is no text, such as a URL object) would
    // resolve to the document's own address and write over the page.
    if (url.is_empty()) return tool::value::make_error("no file to save to: give a path or a file URL as text");
    const tool::string resolved = resolve(self, url.chars());
    tool::ustring path = tool::url::file_url_to_path(resolved.chars());
    // The older saveDocument call asks for this step; the passport's save does not.
    if (unescape) path = tool::url::unescape(path.chars());
    const tool::string file(path);
    if (!write_file_whole(file.chars(), file_bytes().items())) return tool::value(false);
    // Reached only after the file was written, so a failed save leaves the save point where it
    // was.
    if (view* v = self ? self->pview() : nullptr) set_save_point(*v, false);
    return tool::value(true);
}

// --- the older named method calls

bool plaintext_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                     tool::value& result) {
    if (!self) return false;
    // Both the name and the exact number of arguments have to match. A known name with another
    // count falls through to the final false, as an unknown name does.
    auto is = [&](const char* n, size_t count) { return name == tool::chars(n) && argc == count; };
    if (is("loadDocument", 1)) {
        if (argv[0].is_undefined()) return true;
        tool::handle<request> rq = new request(resolve(self, argv[0].get(u"").chars()).chars(), RT_DATA_RAW);
        rq->element = self;
        keep_to_origin_of(rq, self->doc()); // the page reads what it loads
        pending_request = rq;
        v.request_data(rq);
        result = tool::value(true);
        return true;
    }
    if (is("saveDocument", 1)) {
        if (argv[0].is_undefined()) return false;
        const tool::value saved = api_save(argv[0].get(u""), true);
        // The older call reports a failed write as an error value, where api_save() gives false.
        // Its own errors pass through unchanged.
        result = saved.is_error() || saved.get_bool() ? saved : tool::value::make_error("failed to save document");
        return true;
    }
    if (is("setContent", 1) || is("setContent", 3)) {
        drop_waiting();
        select(v, bookmark(), bookmark());
        self->clear(&v);
        const tool::ustring chars = argv[0].get(u"");
        tool::t_value<int> a, c;
        // A selection is placed only when both offsets are given. They count UTF-16 units over the
        // whole text, line breaks included: in "ab\r\ncd", offset 4 is the start of the second
        // line. Offset 3 falls inside the break and matches no line, so set_text() puts anchor and
        // caret at the start of the first line.
        if (argc == 3 && !argv[1].is_undefined() && !argv[2].is_undefined()) {
            a = argv[1].get_int(0);
            c = argv[2].get_int(0);
        }
        set_text(v, *self, chars, a, c);
        return true;
    }
    if (is("getContent", 0)) {
        tool::array<char16_t> out;
        tool::t_value<int> a, c;
        get_text(v, *self, out, a, c);
        // The three items are the text, the anchor and the caret, with the offsets counted as
        // setContent takes them. An offset stays undefined when that end of the selection is not
        // in a line.
        tool::value items[3] = {tool::value(tool::ustring(out.items())),
                                a.is_defined() ? tool::value(a.val()) : tool::value(),
                                c.is_defined() ? tool::value(c.val()) : tool::value()};
        result = tool::value::make_array(tool::slice<tool::value>(items, 3));
        return true;
    }
    if (is("emptyDocument", 0)) {
        take_line_break(tool::wchars()); // a new document: this system's LF
        drop_waiting();
        select(v, bookmark(), bookmark());
        self->clear(&v);
        // One empty line is put back, so the cleared editor still has a text node that can hold a
        // caret.
        self->append(tool::handle<node>(new_line(tool::wchars()).get()), &v);
        lines_changed(v);
        return true;
    }
    return false;
}

// --- the passport

namespace {

// Throws for an asset that is not this kind of editor. Each entry point below therefore calls it
// inside passport_call(), passport_set() or a try block of its own.
plaintext_ctl* editor_of(eom_asset_t* a) {
    auto* c = dynamic_cast<plaintext_ctl*>(ctl::from_asset(a));
    if (!c) throw tool::error("no plain text editor");
    return c;
}

// The fallback is 0, which api_remove_line() treats as a count of one line.
int int_arg(UINT argc, VALUE* argv, UINT i) { return passport_arg(argc, argv, i).get_int(0); }

bool m_select_all(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->api_select_all()); });
}
bool m_select_range(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return tool::value(editor_of(a)->api_select_range(int_arg(argc, argv, 0), int_arg(argc, argv, 1),
                                                          int_arg(argc, argv, 2), int_arg(argc, argv, 3)));
    });
}
bool m_insert_line(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return tool::value(editor_of(a)->api_insert_line(int_arg(argc, argv, 0), passport_arg(argc, argv, 1)));
    });
}
bool m_remove_line(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return tool::value(editor_of(a)->api_remove_line(int_arg(argc, argv, 0), int_arg(argc, argv, 1)));
    });
}
bool m_append_line(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->api_append_line(passport_arg(argc, argv, 0))); });
}
bool m_load(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->api_load(passport_arg(argc, argv, 0).get(u""))); });
}
bool m_save(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return editor_of(a)->api_save(passport_arg(argc, argv, 0).get(u""), false); });
}
bool m_update(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        // Makes the remaining lines first, so that the update runs against the whole text and not
        // just the part made so far.
        editor_of(a)->make_waiting_lines();
        return editor_of(a)->api_update(passport_arg(argc, argv, 0), passport_arg(argc, argv, 1).get(u""));
    });
}

bool p_content(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->api_get_content()); });
}
bool s_content(eom_asset_t* a, VALUE* in) {
    return passport_set([&] { return editor_of(a)->api_set_content(passport_value(in)); });
}
bool p_lines(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->line_count()); });
}
// Reports the anchor, not the earlier end: after a backwards selection, selectionStart lies behind
// selectionEnd.
bool p_selection_start(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] {
        plaintext_ctl* ed = editor_of(a);
        return ed->api_position(ed->anchor_position());
    });
}
bool p_selection_end(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] {
        plaintext_ctl* ed = editor_of(a);
        return ed->api_position(ed->caret_position());
    });
}
bool p_selection_text(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->api_selection_text()); });
}
bool p_is_modified(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(editor_of(a)->is_modified()); });
}

// False means there is no such line, and an exception is turned into the same answer. Reading also
// makes the waiting lines, since the key may name one of them.
bool get_line(eom_asset_t* a, const VALUE* key, VALUE* out) {
    try {
        editor_of(a)->make_waiting_lines();
        text* t = editor_of(a)->line_text(line_key(passport_value(const_cast<VALUE*>(key))));
        if (!t) return false;
        passport_value(out) = tool::value(tool::ustring(t->chars()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool set_line(eom_asset_t* a, const VALUE* key, const VALUE* in) {
    return passport_set([&] {
        plaintext_ctl* ed = editor_of(a);
        ed->make_waiting_lines();
        text* t = ed->line_text(line_key(passport_value(const_cast<VALUE*>(key))));
        if (!t) return false;
        view* v = ed->self->pview();
        const tool::ustring chars = passport_value(const_cast<VALUE*>(in)).get(u"");
        // The caret may stand past the new end of the line.
        if (v) ed->select(*v, bookmark(), bookmark());
        // The text is replaced without the view; the line's update and the history reset follow
        // below, when there is a view.
        t->set_text(chars.chars(), nullptr);
        if (v) {
            if (element* line = t->parent_element()) v->add_to_update(line, CHANGE_MODEL);
            ed->lines_changed(*v);
        }
        return true;
    });
}

// The state is the index of the line to yield, advanced past it.
bool next_line(eom_asset_t* a, void* state, VALUE* out) {
    if (!state) return false;
    try {
        tool::value& at = passport_value(static_cast<VALUE*>(state));
        const int index = at.get_int(0);
        plaintext_ctl* ed = editor_of(a);
        ed->make_waiting_lines();
        element* line = ed->line_at(index);
        if (!line || line->tag_id() != tag::TEXT || !line->first_node()) return false;
        text* t = ed->line_text(index);
        if (!t) return false;
        passport_value(out) = tool::value(tool::ustring(t->chars()));
        // Advanced only after the line was handed out, so a call that yields nothing leaves the
        // state as it was.
        at = tool::value(index + 1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

eom_passport_t* plaintext_ctl::asset_get_passport() {
    // A null setter makes the property read-only. The tables and the passport are static and
    // shared by all plain text editors; the asset passed to each function tells which editor is
    // meant.
    static const passport_property props[] = {
        {"content", &p_content, &s_content},
        {"lines", &p_lines, nullptr},
        {"selectionStart", &p_selection_start, nullptr},
        {"selectionEnd", &p_selection_end, nullptr},
        {"selectionText", &p_selection_text, nullptr},
        {"isModified", &p_is_modified, nullptr},
    };
    // The number is the count of arguments the method takes, and it has to agree with the indexes
    // its function reads: m_select_range reads arguments 0 to 3, hence 4.
    static const passport_method methods[] = {
        {"selectAll", 0, &m_select_all},
        {"selectRange", 4, &m_select_range},
        {"insertLine", 2, &m_insert_line},
        {"removeLine", 2, &m_remove_line},
        {"appendLine", 1, &m_append_line},
        {"load", 1, &m_load},
        {"save", 1, &m_save},
        {"update", 2, &m_update},
    };
    static static_passport<std::size(props), std::size(methods)> passport;
    eom_passport_t* p = passport.get("plaintext", props, methods);
    if (p) {
        p->item_getter = &get_line;
        p->item_setter = &set_line;
        p->next = &next_line;
    }
    return p;
}

} // namespace html::behavior
