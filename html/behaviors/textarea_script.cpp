// What scripts and hosts reach of the text area, the edit and the password:
// the passports "textarea" and "edit" (the password keeps the edit's) and
// the calls by name. Both are thin layers over the editing operations.
#include <algorithm>
#include <new>
#include "html/behaviors/edit.h"
#include "html/behaviors/passport.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"

namespace html::behavior {

namespace {

// Null when the asset's control is not a text area. The edit's passport uses the same thunks, so
// they reach an edit through this cast too.
textarea_ctl* area_of(eom_asset_t* a) { return dynamic_cast<textarea_ctl*>(ctl::from_asset(a)); }
// Refers to the caller's own slot, so assigning to the result is how a thunk or getter hands its
// answer back.
tool::value& value_at(VALUE* v) { return *std::launder(reinterpret_cast<tool::value*>(v)); }
// Null at any step, be it no control, no element or an element in no view, gives null.
view* view_of(textarea_ctl* c) {
    element* el = c ? c->get_element() : nullptr;
    return el ? el->pview() : nullptr;
}

// A bound counts only when it is a number; anything else is -1.
int bound(UINT argc, VALUE* argv, UINT i) {
    // A missing argument counts like one that is no number: selectRange with a single argument
    // calls select with -1 as its second bound.
    if (i >= argc) return -1;
    const tool::value& v = value_at(argv + i);
    switch (v.type()) {
    case tool::value::T_INT:
    case tool::value::T_FLOAT:
    // The cast drops the fraction, so 3.7 becomes 3.
    case tool::value::T_BIG_INT: return int(v.get_double(-1));
    default: return -1;
    }
}

// Reads the first argument alone; without one the text is empty.
tool::ustring text_arg(UINT argc, VALUE* argv) { return argc ? value_at(argv).get() : tool::ustring(); }

// Each thunk answers false (no result) without an attached element.
template <typename F> bool with_view(eom_asset_t* a, VALUE* out, F f) {
    // A null control needs no test of its own, since view_of turns it into a null view. Past the
    // check below, both pointers can be dereferenced.
    textarea_ctl* c = area_of(a);
    view* v = view_of(c);
    if (!v) return false;
    value_at(out) = f(*c, *v);
    return true;
}

bool select_all_thunk(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return with_view(a, out, [](textarea_ctl& c, view& v) { return tool::value(c.select_all(v)); });
}

bool select_range_thunk(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return with_view(a, out, [&](textarea_ctl& c, view& v) {
        return tool::value(c.select(v, bound(argc, argv, 0), bound(argc, argv, 1)));
    });
}

bool remove_text_thunk(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    // The same call with 0 that perform_drag uses to take the selection away.
    return with_view(a, out, [](textarea_ctl& c, view& v) { return tool::value(c.delete_char(v, 0)); });
}

bool insert_text_thunk(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return with_view(a, out, [&](textarea_ctl& c, view& v) {
        // The temporary string lives until the full expression ends, so the characters it lends
        // stay valid for the whole paste.
        return tool::value(c.paste(v, text_arg(argc, argv).chars()));
    });
}

bool append_text_thunk(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return with_view(a, out, [&](textarea_ctl& c, view& v) {
        // The outcome of append_text is not passed on: the script gets true whenever the area is
        // in a view.
        c.append_text(v, text_arg(argc, argv).chars());
        return tool::value(true);
    });
}

// Unlike the thunks, the getters need no view and always give a result: 0 or an empty text when
// there is no text area behind the asset.
bool selection_start_getter(eom_asset_t* a, VALUE* out) {
    textarea_ctl* c = area_of(a);
    value_at(out) = tool::value(c ? c->selection_start() : 0);
    return true;
}

bool selection_end_getter(eom_asset_t* a, VALUE* out) {
    textarea_ctl* c = area_of(a);
    value_at(out) = tool::value(c ? c->selection_end() : 0);
    return true;
}

bool selection_text_getter(eom_asset_t* a, VALUE* out) {
    textarea_ctl* c = area_of(a);
    value_at(out) = tool::value(c ? c->selection_text() : tool::ustring());
    return true;
}

// Reads false for a control that is not an edit, while the setter refuses such a control.
bool standalone_getter(eom_asset_t* a, VALUE* out) {
    auto* c = dynamic_cast<edit_ctl*>(ctl::from_asset(a));
    value_at(out) = tool::value(c && c->standalone);
    return true;
}

bool standalone_setter(eom_asset_t* a, VALUE* in) {
    auto* c = dynamic_cast<edit_ctl*>(ctl::from_asset(a));
    if (!c) return false;
    c->standalone = value_at(in).get_bool();
    return true;
}

// The edit's passport adds isStandalone, the last property.
const passport_property text_props[] = {
    {"selectionStart", &selection_start_getter, nullptr},
    {"selectionEnd", &selection_end_getter, nullptr},
    {"selectionText", &selection_text_getter, nullptr},
    {"isStandalone", &standalone_getter, &standalone_setter},
};
// The number is the count of arguments the method takes. Both passports use this table whole; only
// the properties differ between them.
const passport_method text_methods[] = {
    {"selectAll", 0, &select_all_thunk},   {"selectRange", 2, &select_range_thunk},
    {"removeText", 0, &remove_text_thunk}, {"insertText", 1, &insert_text_thunk},
    {"appendText", 1, &append_text_thunk},
};

} // namespace

eom_passport_t* textarea_ctl::asset_get_passport() {
    // One less than the table's size leaves out isStandalone, so it has to stay the last entry: a
    // property added after it would be hidden here in its place and isStandalone would show on the
    // text area. The passport is static and shared by all text areas.
    static static_passport<std::size(text_props) - 1, std::size(text_methods)> passport;
    return passport.get("textarea", text_props, text_methods);
}

eom_passport_t* edit_ctl::asset_get_passport() {
    // Takes the full property table, isStandalone included.
    static static_passport<std::size(text_props), std::size(text_methods)> passport;
    return passport.get("edit", text_props, text_methods);
}

// --- calls by name

bool textarea_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                    tool::value& retval) {
    // False tells the caller that the call was not taken, as does the last line for a name or
    // argument count that matches nothing.
    if (!self || !name.start) return false;
    // Name and argument count must both match, so "undo" without an argument is not taken, while
    // "doUndo" is taken only without one.
    auto is = [&](const char* n, size_t count) { return argc == count && name == tool::chars(n); };
    // Reads the first argument unchecked; each use stands behind a match that asks for exactly
    // one.
    auto flag = [&] { return argv[0].get_bool(); };
    // The operation is the argument and so has already run when the focus is set; the focus moves
    // even when the operation failed.
    auto focusing = [&](bool done) {
        v.set_focus(el, 0, false);
        return done;
    };
    auto answer = [&](bool b) {
        retval = tool::value(b);
        return true;
    };
    const bool editable = is_editable(el);
    const bool selected = !is_collapsed();
    // Only the calls about pasting ask the system clipboard: asking may turn
    // the desktop's loop until it answers.
    auto clipboard_text = [] { return (clipboard::available_formats() & clipboard::cf_text) != 0; };

    // The calls with one flag do two jobs: true carries the operation out and focuses the area,
    // false only tells whether it could be done now.
    if (is("undo", 1)) return answer(flag() ? focusing(undo(v)) : editable && can_undo(v));
    if (is("redo", 1)) return answer(flag() ? focusing(redo(v)) : editable && can_redo(v));
    if (is("cut", 1)) return answer(flag() ? focusing(cut(v)) : editable && selected && can_cut(v));
    if (is("copy", 1)) return answer(flag() ? focusing(copy(v)) : selected && allows_copy());
    if (is("paste", 1)) return answer(flag() ? focusing(paste(v)) : editable && clipboard_text());
    // With true, the outcome of select_all becomes the answer to whether the call was taken, and
    // retval is left alone; with false, retval tells whether there is text to select.
    if (is("selectAll", 1)) return flag() ? select_all(v) : answer(chars().length > 0);
    if (is("insertText", 1)) {
        // The call counts as taken whatever paste answers, and retval is not set.
        paste(v, argv[0].get().chars());
        return true;
    }
    if (is("appendText", 1)) {
        append_text(v, argv[0].get().chars());
        return true;
    }
    // The outcome of select is returned directly, so a selection it refuses looks like a call that
    // was not taken.
    if (is("setSelection", 2)) return select(v, argv[0].get_int(), argv[1].get_int());
    // Among the calls named "do...", this one alone sets the focus.
    if (is("doUndo", 0)) return answer(focusing(undo(v)));
    if (is("canUndo", 0)) return answer(editable && can_undo(v));
    if (is("doRedo", 0)) return answer(redo(v));
    if (is("canRedo", 0)) return answer(editable && can_redo(v));
    if (is("doCut", 0)) return answer(cut(v));
    if (is("canCut", 0)) return answer(editable && selected && can_cut(v));
    if (is("doCopy", 0)) return answer(copy(v));
    if (is("canCopy", 0)) return answer(selected && allows_copy());
    if (is("doPaste", 0)) return answer(paste(v));
    if (is("canPaste", 0)) return answer(editable && clipboard_text());
    if (is("doSelectAll", 0)) return answer(select_all(v));
    if (is("canSelectAll", 0)) return answer(chars().length > 0);
    if (is("selectionStart", 0)) {
        retval = tool::value(selection_start());
        return true;
    }
    if (is("selectionEnd", 0)) {
        retval = tool::value(selection_end());
        return true;
    }
    if (is("selectionText", 0)) {
        retval = tool::value(selection_text());
        return true;
    }
    if (is("clearSelection", 0)) return select(v, bookmark(), bookmark());
    return false;
}

tool::ustring textarea_ctl::selection_text() const {
    const tool::wchars all = chars();
    const int a = std::clamp(selection_start(), 0, int(all.length));
    // The lower limit is the clamped start, so the length never goes below zero even if the text
    // is shorter than the stored selection.
    const int b = std::clamp(selection_end(), a, int(all.length));
    return tool::ustring(tool::wchars(all.start + a, size_t(b - a)));
}

bool textarea_ctl::append_text(view& v, tool::wchars text) {
    const int end = int(chars().length);
    // Collapsing the selection at the end first keeps paste from acting on whatever was selected;
    // the earlier selection is not restored.
    select(v, end, end);
    return paste(v, text);
}

} // namespace html::behavior
