/*
 * Groups changes of a document into one undoable action and offers them to script as the class
 * Transaction. A transact_ctx finds the element's editor and registers a new range_action with it;
 * its methods hand that action to the editing steps until commit pushes it to the editor or
 * rollback undoes it. Both close the transaction, after which act is null and the editing methods
 * do nothing. The script functions read their arguments through args, call a method inside run and
 * turn positions into arrays, while last_position keeps a position for script to read later.
 */
#include "html/behaviors/editing/transaction.h"
#include <algorithm>
#include <new>
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/passport.h"
#include "html/behaviors/richtext.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "tool/error.h"
#include "tool/utf8.h"

namespace html::behavior {

// Each early return leaves act null, so without an element, a view or an editor the object exists
// but its methods refuse to work. Rich text behavior is looked up before plain text.
transact_ctx::transact_ctx(element* e, tool::wchars caption) : el(e) {
    view* v = e ? e->pview() : nullptr;
    if (!v) return;
    pv = v;
    ctl* c = e->get_behavior(richtext_ctl::RICHTEXT_TYPE);
    if (!c) c = e->get_behavior(richtext_ctl::PLAINTEXT_TYPE);
    editor = dynamic_cast<richtext_ctl*>(c);
    if (!editor) return;
    act = new range_action(editor.get(), caption);
    editor->open_action = act.get();
    // Remembered because several methods hide the caret; commit shows it again only if there was
    // one at the start.
    caret_was_shown = editor->caret_state() != selection_ctx::UNDEFINED_TYPE;
}

transact_ctx::~transact_ctx() { close(); }

// Can be called repeatedly. It neither pushes nor undoes the action; commit and rollback do that
// before they call it.
void transact_ctx::close() {
    // Cleared only while it is still this action: the editor may hold another one by now, which
    // must stay.
    if (editor && act && editor->open_action.get() == act.get()) editor->open_action = nullptr;
    act = nullptr;
}

void transact_ctx::commit() {
    if (!act) return;
    // A handle of its own keeps the action alive after close has dropped act.
    tool::handle<range_action> a = act;
    editor->push(*pv, a.get());
    pv->commit_update(true);
    close();
    // Last, so the caret is shown on the updated view with the action already closed.
    if (caret_was_shown) editor->show_caret(*pv, true);
}

// Undoes with the editor as context. A rollback after a commit does nothing, since act is null by
// then.
void transact_ctx::rollback() {
    if (!act) return;
    tool::handle<range_action> a = act;
    a->undo(*pv, editor.get());
    close();
}

// act is set only once pv and editor are, so testing it covers all three. The methods below rely
// on the same test.
bool transact_ctx::remove_attr(element* e, tool::chars name) {
    return act && e && change_attr::del(*pv, editor.get(), act.get(), e, name);
}

bool transact_ctx::set_attr(element* e, tool::chars name, tool::wchars value) {
    return act && e && change_attr::set(*pv, editor.get(), act.get(), e, name, value);
}

bool transact_ctx::set_tag(element* e, tool::chars tag_name) {
    if (!act || !e) return false;
    const unsigned t = tag::symbol(tag_name, true);
    return morph_element::exec(*pv, editor.get(), act.get(), e, t);
}

// Deletes nothing. It answers the caret position read before the caret is hidden, so callers still
// know where it was.
bookmark transact_ctx::remove_selection() {
    if (!act) return bookmark();
    const bookmark at = editor->caret_position();
    editor->show_caret(*pv, false);
    return at;
}

// Removes the content between anchor and caret, unlike remove_selection.
bookmark transact_ctx::delete_selection() {
    if (!act) return bookmark();
    return editor->delete_range_in(*pv, act.get(), editor->anchor_position(), editor->caret_position(), true);
}

// The ends may come in either order. Afterwards both are set to the place where the content was,
// since the old positions may refer to removed nodes.
bookmark transact_ctx::delete_range(bookmark& start, bookmark& end) {
    if (!act) return bookmark();
    editor->show_caret(*pv, false);
    if (start == end) return start;
    if (end < start) bookmark::swap(start, end);
    const bookmark at = remove_range(*pv, editor.get(), act.get(), start, end, true);
    start = end = at;
    return at;
}

// Removes the node as a range from its start to its end. The resulting position goes to
// last_position, as the answer only tells whether there was something to work on.
bool transact_ctx::delete_node(node* n) {
    if (!act || !n) return false;
    editor->show_caret(*pv, false);
    last_position = remove_range(*pv, editor.get(), act.get(), n->start_pos(), n->end_pos(), true);
    return true;
}

// True means that the split was attempted on a valid position; done and tracked are not passed on.
bool transact_ctx::split(bookmark& pos, element* limit) {
    if (!act || !pos.valid()) return false;
    bool done = false;
    bookmark tracked;
    split_at(*pv, editor.get(), act.get(), pos, limit, true, done, tracked, false);
    return true;
}

// The position must be on an element, where its caret index serves as the child index. Positions
// inside a text are refused.
bool transact_ctx::insert_node(const bookmark& pos, node* n) {
    if (!act || !n || !pos.valid() || !pos.node->is_element()) return false;
    // A name before :: is looked up among types and namespaces only, so this finds the step class
    // and not the method of the same name.
    return insert_node::exec(*pv, editor.get(), act.get(), static_cast<element*>(pos.node.get()), pos.caret_index(),
                             n);
}

bool transact_ctx::wrap(bookmark& start, bookmark& end, element* wrapper) {
    return act && wrapper && wrap_into(*pv, editor.get(), act.get(), start, end, wrapper);
}

std::pair<bookmark, bookmark> transact_ctx::unwrap(element* e) {
    if (!act || !e) return {};
    return unwrap_element::exec(*pv, editor.get(), act.get(), e);
}

bookmark transact_ctx::set_inner_html(element* e, tool::bytes html) {
    if (!act || !e) return bookmark();
    remove_selection();
    // An element without children is empty already: there is no run to remove.
    bookmark at(e, 0, false);
    if (const int n = e->n_children(); n > 0) at = delete_nodes_range::exec(*pv, editor.get(), act.get(), e, 0, n);
    return insert_html(at, html);
}

// With a valid position the selected content stays and only the caret is hidden. Without one the
// selection is deleted and the HTML goes in its place. An invalid answer means that there was no
// place or that the editor refused.
bookmark transact_ctx::insert_html(bookmark pos, tool::bytes html) {
    if (!act) return bookmark();
    if (pos.valid()) remove_selection();
    else pos = delete_selection();
    if (!pos.valid()) return bookmark();
    return editor->insert_html(*pv, html, pos, nullptr) ? pos : bookmark();
}

// pos is moved to the end of the insertion, and the answer is a copy of it.
bookmark transact_ctx::insert_text(bookmark& pos, tool::wchars chars) {
    if (!act) return bookmark();
    editor->clear_comp_chars(*pv);
    insert_text::exec(*pv, editor.get(), act.get(), pos, chars);
    return pos;
}

// An element ends up with one text child, or with none for empty characters. A text node keeps its
// identity and only changes its content. Other nodes are refused.
bool transact_ctx::set_text(node* n, tool::wchars chars) {
    if (!act || !n) return false;
    editor->clear_comp_chars(*pv);
    if (n->is_element()) {
        element* e = static_cast<element*>(n);
        // Every child goes, text included (n_children counts elements only).
        if (const int count = int(e->children.size()); count > 0)
            delete_nodes_range::exec(*pv, editor.get(), act.get(), e, 0, count);
        if (chars.length) insert_node::exec(*pv, editor.get(), act.get(), e, 0, new text(chars));
        return true;
    }
    if (!n->is_text()) return false;
    replace_text::exec(*pv, editor.get(), act.get(), n, chars);
    return true;
}

bool transact_ctx::exec_command(tool::wchars name, const tool::value& param) {
    if (!act || !el) return false;
    // Qualified, because the plain name would find this method instead of the free function. The
    // transaction's element is passed for both element arguments.
    return html::exec_command(*pv, el.get(), el.get(), name, param);
}

// --- the script class "Transaction"

namespace {

transact_ctx* self_of(eom_asset_t* a) { return a ? static_cast<transact_ctx*>(transact_ctx::self(a)) : nullptr; }

// Reads script arguments by index. A missing one gives null, an empty string or UNDEFINED_INT, so
// the functions below need not look at argc.
struct args {
    UINT argc;
    VALUE* argv;
    const tool::value* at(UINT i) const { return i < argc ? &passport_value(argv + i) : nullptr; }
    node* node_at(UINT i) const { return at(i) ? node_of(*at(i)) : nullptr; }
    element* element_at(UINT i) const { return at(i) ? element_of(*at(i)) : nullptr; }
    // UNDEFINED_INT when missing or undefined.
    int32_t offset_at(UINT i) const {
        const tool::value* v = at(i);
        return v && !v->is_undefined() ? v->get_int(0) : UNDEFINED_INT;
    }
    tool::ustring text_at(UINT i) const { return at(i) ? at(i)->get(u"") : tool::ustring(); }
    tool::string utf8_at(UINT i) const { return tool::string(tool::utf8(text_at(i).chars())); }
    // A script position: before the child or character at the offset (0 when missing).
    bookmark pos_at(UINT i) const { return bookmark(node_at(i), pos_value(offset_at(i + 1)), false); }
};

// A null node becomes a default value.
tool::value node_value(node* n) { return n ? tool::value(static_cast<tool::resource*>(n)) : tool::value(); }

// A pair of node and caret index. Only the node is tested here; valid_position also demands a
// valid bookmark.
tool::value position_value(const bookmark& b) {
    if (!b.node) return tool::value();
    tool::value items[2] = {node_value(b.node.get()), tool::value(b.caret_index())};
    return tool::value::make_array(tool::slice<tool::value>(items, 2));
}

tool::value valid_position(const bookmark& b) { return b.valid() ? position_value(b) : tool::value(); }

// Four items in the order that deleteRange and wrap take them: start node, start index, end node,
// end index.
tool::value range_value(const bookmark& s, const bookmark& e) {
    tool::value items[4] = {node_value(s.node.get()), tool::value(s.caret_index()), node_value(e.node.get()),
                            tool::value(e.caret_index())};
    return tool::value::make_array(tool::slice<tool::value>(items, 4));
}

// An end of a range: a node given with its offset, connected and with a parent.
bool range_end_ok(const args& a, UINT i) {
    node* n = a.node_at(i);
    // The offset is required here, while pos_at alone would take a missing one as 0.
    return n && a.offset_at(i + 1) != UNDEFINED_INT && n->is_connected() && n->parent_element();
}

// Runs the body; an error of an operation becomes a script error with its message.
template <typename F> bool run(eom_asset_t* asset, VALUE* out, F body) {
    // Without a transaction the call fails and out is left untouched.
    transact_ctx* t = self_of(asset);
    if (!t) return false;
    tool::value& r = passport_value(out);
    try {
        r = body(*t);
    } catch (const tool::error& e) {
        // Only tool::error is turned into a script value; any other exception passes through.
        r = tool::value::make_error(e.what());
    }
    return true;
}

// Gives errors the same type as results, which a lambda with several returns needs to have its
// return type deduced.
tool::value error(const char* message) { return tool::value::make_error(message); }

// One signature for all functions, so that they fit the method table in passport.
#define THUNK(fn) bool fn(eom_asset_t* asset, UINT argc, VALUE* argv, VALUE* out)

THUNK(js_remove_attribute) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        // The temporary string lives until the end of the full expression, so the view from
        // chars() is good for the whole call.
        return tool::value(t.remove_attr(a.element_at(0), a.utf8_at(1).chars()));
    });
}

THUNK(js_set_attribute) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        return tool::value(t.set_attr(a.element_at(0), a.utf8_at(1).chars(), a.text_at(2).chars()));
    });
}

THUNK(js_set_tag) {
    const args a{argc, argv};
    return run(asset, out,
               [&](transact_ctx& t) { return tool::value(t.set_tag(a.element_at(0), a.utf8_at(1).chars())); });
}

THUNK(js_set_text) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        node* n = a.node_at(0);
        if (!n) return error("invalid node");
        return tool::value(t.set_text(n, a.text_at(1).chars()));
    });
}

THUNK(js_set_inner_html) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        element* e = a.element_at(0);
        if (!e) return error("invalid insertion position");
        // A named string, because the bytes passed below only point into it.
        const tool::string html = a.utf8_at(1);
        const bookmark at = t.set_inner_html(e, tool::bytes(reinterpret_cast<const unsigned char*>(html.c_str()),
                                                             html.length()));
        // The position is answered only if its node is still connected and has a parent element.
        if (!at.node || !at.node->is_connected() || !at.node->parent_element()) return tool::value();
        return position_value(at);
    });
}

THUNK(js_insert_html) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        // Set before the test, so lastPosition reflects the arguments even when the call ends in
        // an error.
        t.last_position = a.pos_at(0);
        if (!t.last_position.valid()) return error("invalid insertion position");
        const tool::string html = a.utf8_at(2);
        // The given position is replaced by the resulting one. If insert_html answers an invalid
        // position, script gets a default value.
        t.last_position = t.insert_html(
            t.last_position, tool::bytes(reinterpret_cast<const unsigned char*>(html.c_str()), html.length()));
        return valid_position(t.last_position);
    });
}

THUNK(js_insert_text) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        t.last_position = a.pos_at(0);
        if (!t.last_position.valid()) return error("invalid insertion position");
        // insert_text moves this copy to the end of the insertion; last_position and the answer
        // keep the position that was given.
        bookmark at = t.last_position;
        t.insert_text(at, a.text_at(2).chars());
        return position_value(t.last_position);
    });
}

THUNK(js_insert_node) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        t.last_position = a.pos_at(0);
        if (!t.last_position.valid()) return error("invalid insert position");
        t.insert_node(t.last_position, a.node_at(2));
        return position_value(t.last_position);
    });
}

THUNK(js_delete_selection) {
    return run(asset, out, [&](transact_ctx& t) {
        // Script can read the same place again through lastPosition.
        t.last_position = t.delete_selection();
        return valid_position(t.last_position);
    });
}

THUNK(js_delete_range) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        if (!range_end_ok(a, 0) || !range_end_ok(a, 2)) return error("invalid range");
        // Arguments 0 and 1 make the start, 2 and 3 the end. Their order in the document does not
        // matter, as delete_range swaps them if needed.
        bookmark s = a.pos_at(0), e = a.pos_at(2);
        t.last_position = t.delete_range(s, e);
        return valid_position(t.last_position);
    });
}

THUNK(js_delete_node) {
    const args a{argc, argv};
    // A missing node gives false. The place of the removed node is found in lastPosition.
    return run(asset, out, [&](transact_ctx& t) { return tool::value(t.delete_node(a.node_at(0))); });
}

THUNK(js_collapse_selection) {
    return run(asset, out, [&](transact_ctx& t) {
        // The selected content stays; the answer is where the caret was before it was hidden.
        t.last_position = t.remove_selection();
        return valid_position(t.last_position);
    });
}

THUNK(js_split) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        t.last_position = a.pos_at(0);
        if (!t.last_position.valid()) return error("invalid split position");
        // last_position itself is passed by reference, so whatever split leaves in it is the
        // answer.
        t.split(t.last_position, a.element_at(2));
        return valid_position(t.last_position);
    });
}

THUNK(js_wrap) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        if (!range_end_ok(a, 0) || !range_end_ok(a, 2)) return error("invalid range");
        bookmark s = a.pos_at(0), e = a.pos_at(2);
        // s and e go in by reference and are answered as wrap leaves them. A missing wrapper
        // element also ends in this error.
        if (!t.wrap(s, e, a.element_at(4))) return error("wrap failure");
        return range_value(s, e);
    });
}

THUNK(js_unwrap) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        const std::pair<bookmark, bookmark> r = t.unwrap(a.element_at(0));
        // An empty pair comes back when the transaction is closed or the argument is no element.
        return r.first.node ? range_value(r.first, r.second) : tool::value();
    });
}

THUNK(js_exec_command) {
    const args a{argc, argv};
    return run(asset, out, [&](transact_ctx& t) {
        // A missing parameter is passed on as a default value.
        const tool::value param = a.at(1) ? *a.at(1) : tool::value();
        return tool::value(t.exec_command(a.text_at(0).chars(), param));
    });
}

#undef THUNK

bool last_position_getter(eom_asset_t* asset, VALUE* out) {
    transact_ctx* t = self_of(asset);
    if (!t) return false;
    // Validity is tested at each read, since the document may have changed after the position was
    // stored.
    passport_value(out) = valid_position(t->last_position);
    return true;
}

} // namespace

eom_passport_t* transact_ctx::passport() {
    static const passport_property props[] = {{"lastPosition", &last_position_getter, nullptr}};
    // The number in each entry is how many arguments its function reads: split takes a node, an
    // offset and a limit element, hence 3. Keep the two in step.
    static const passport_method methods[] = {
        {"removeAttribute", 2, &js_remove_attribute}, {"setAttribute", 3, &js_set_attribute},
        {"setTag", 2, &js_set_tag},                   {"setText", 2, &js_set_text},
        {"setInnerHTML", 2, &js_set_inner_html},      {"insertHTML", 3, &js_insert_html},
        {"insertText", 3, &js_insert_text},           {"insertNode", 3, &js_insert_node},
        {"deleteSelection", 0, &js_delete_selection}, {"deleteRange", 4, &js_delete_range},
        {"deleteNode", 1, &js_delete_node},           {"collapseSelection", 0, &js_collapse_selection},
        {"split", 3, &js_split},                      {"wrap", 5, &js_wrap},
        {"unwrap", 1, &js_unwrap},                    {"execCommand", 2, &js_exec_command},
    };
    // Sized from the tables, so a new entry needs no other change here. Being static, the tables
    // and the passport outlive the call and are shared by all transactions.
    static static_passport<std::size(props), std::size(methods)> pp;
    return pp.get("Transaction", props, methods);
}

} // namespace html::behavior
