#pragma once
// "selectable": makes the whole content of an element selectable with the
// mouse and the keyboard while leaving it read-only. The area keeps a caret
// and an anchor in the element's tree, paints the selection and a caret that
// fades out after each move, scrolls the caret into view, answers the
// navigation commands, copies the selection as HTML and text and drags it
// out. The rich text editor derives from it (html/behaviors/richtext.h).
//
// The area is also the editing context of the undoable edits
// (html/behaviors/editing/action.h): editors built on it record their
// actions against its caret and anchor.
#include "html/behaviors/ctl.h"
#include "html/behaviors/editing/action.h"
#include "html/dom/bookmark.h"
#include "html/layout/text/selection_ctx.h"

namespace html {
enum SCROLL_MANNER : int;
}

namespace html::behavior {

// The editing context's caret and anchor under other names: the selection's
// fields keep the plain ones in the area.
class selection_editing_ctx : public editing_ctx {
public:
    bookmark caret() override { return caret_position(); }
    bookmark anchor() override { return anchor_position(); }
    virtual bookmark caret_position() const = 0;
    virtual bookmark anchor_position() const = 0;
};

class htmlarea_ctl : public ctl, public selection_ctx, public selection_editing_ctx {
public:
    using selection_ctx::anchor;
    using selection_ctx::caret;

    // press_state: no press, a press outside the selection, a press inside it.
    enum : uint32_t { PRESS_NONE = 255, PRESS_OUTSIDE = 0, PRESS_INSIDE = 1 };
    static constexpr uint64_t CARET_TIMER = 0;
    static constexpr uint32_t CARET_FADE_MS = 20;
    static constexpr int STATE_CHANGE_EVENT = 0x95;

    htmlarea_ctl() = default;
    ~htmlarea_ctl() override;

    // --- ctl
    const char* behavior_name() const override;
    int get_type() const override { return 12; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    // The caret fade.
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override;
    // The click request is taken and does nothing.
    bool on_method_call(view& v, element* el, method_params& p) override;
    // Paints the content with this selection.
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool focusable(const element* el) const override;
    bool is_readonly(const element* el) const override { return true; }
    selection_ctx* get_selection_ctx() override { return this; }

    using ctl::on;
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_command& e) override;
    // "content-change": a caret or anchor whose node left the element is dropped.
    bool on(view& v, element* el, event_behavior& e) override;

    virtual bool on_key_down(view& v, element* el, event_key& e);
    virtual bool on_char(view& v, element* el, event_key& e) { return false; }
    virtual bool on_ime_comp_string(view& v, element* el, event_key& e) { return false; }
    virtual bool on_ime_result_string(view& v, element* el, event_key& e) { return false; }
    element* attached_element() const { return self; }

    // --- selection_ctx: colours from the element's style.
    gool::argb selection_back_color(view& v) override;
    gool::argb selection_fore_color(view& v) override;
    gool::argb selection_text_color(view& v) override;
    gool::argb selection_caret_color(view& v) override;
    bool allow_text_selection_on(element* text_block) override;
    void draw_caret(view& v, gool::graphics* g, const caret_metrics& m) override;
    bool is_on_selection(view& v, const bookmark& pos) override;
    bool covers_element(view& v, element* el) override;

    // --- Commands and clipboard (html/behaviors/htmlarea_input.cpp).
    virtual bool select_all(view& v);
    virtual bool can_copy(view& v);
    // The selection as HTML and text; false, clipboard untouched, with no range.
    virtual bool copy(view& v);
    // The caret at full opacity, then fading; false hides it.
    virtual void show_caret(view& v, bool on);
    virtual void refresh_selection(view& v);
    // One step of the caret in a direction inside the area.
    virtual bool move_caret(view& v, ADVANCE_DIR dir, bool keep_anchor);
    // Where caret positions are sought: the area's element.
    virtual element* content_root() { return self; }
    // A caret collapsed at `caret` when `anchor` is invalid or equal to it.
    bool select(view& v, const bookmark& caret, const bookmark& anchor) override;
    bookmark caret_position() const override { return caret; }
    bookmark anchor_position() const override { return anchor; }
    // Scrolls the box of the position into view; false without one.
    virtual bool ensure_visible(view& v, const bookmark& b, SCROLL_MANNER manner);
    // Drags the selection out; true only when the drop moved it.
    virtual bool perform_drag(view& v, element* el, event_mouse& e);

    // The box of a caret position in the element's coordinates.
    bool get_bookmark_place(view& v, const bookmark& b, gool::geom::rect_t<int>& out);
    bool is_collapsed() const { return anchor == caret; }

    // --- editing_ctx
    element* root() override { return self; }
    element* root_at(view& v, const bookmark& b) override;
    element* root_at(view& v, element* el) override;

    element* self = nullptr; // the element; no reference is held
    uint32_t caret_alpha = 0;
    uint32_t press_state = PRESS_NONE;

protected:
    // The caret position under a view point.
    bookmark find_pos(view& v, element* el, gool::geom::point_t<int> view_point);
    // Runs a navigation command; false when a step fails.
    bool navigate(view& v, tool::wchars name, bool extend);
    // The caret point in view coordinates (stored relative to the element).
    gool::geom::point_t<int> caret_view_point(view& v);
    void set_caret_point(view& v);
};

// INPUT, SELECT, TEXTAREA and IMG: selected as a whole.
bool is_kindof_replaced(view& v, element* root, element* el);

} // namespace html::behavior
