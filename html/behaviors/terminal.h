#pragma once
// "terminal": an element that shows a character terminal. Scripts write
// bytes with escape sequences into its screen model; the control mirrors
// the screen into the document, one `text` child per row whose character
// attributes become marks ("bold", "red", "background-blue", ...) that the
// stock style sheet colours, and blinks a block caret at the cursor while
// the element has focus. Keys pass it by: a script listens for them and
// writes the answer back. It tells listeners "change" (rows brought up to
// date), "statechange" (caret moved) and "bell".
#include "html/behaviors/ctl.h"
#include "html/behaviors/tmt.h"

namespace html::behavior {

class terminal_ctl : public ctl {
public:
    static constexpr int MAX_SIZE = 3000;
    static constexpr int UNDEFINED = int(0x80000000u);
    // Behavior event codes of "change" and "statechange".
    enum : int { CHANGE_EVENT = 23, STATE_CHANGE_EVENT = 149 };

    terminal_ctl() = default;
    ~terminal_ctl() override;

    eom_passport_t* asset_get_passport() override;
    const char* behavior_name() const override;
    int get_type() const override { return 40; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override;
    void on_size_changed(view& v, element* el) override;
    bool get_auto_width(view& v, element* el, int& out) override;
    bool get_auto_height(view& v, element* el, int& out) override;
    bool draw_foreground(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool focusable(const element*) const override { return false; }
    bool set_value(view&, element*, const tool::value&) override { return true; }
    bool get_value(view&, element*, tool::value&) override { return true; }
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;

    // Whether focus arriving now should turn on text input (the caret is
    // live and the element has no "noime").
    virtual bool accepts_text_input();
    using ctl::on;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_mouse& e) override { return false; }
    bool on(view& v, element* el, event_scroll& e) override { return false; }

    // The script interface; each answers false or undefined without a model.
    bool api_write(const tool::value& text);
    tool::value api_read(const tool::value* argv, size_t argc);
    bool api_resize(int rows, int columns);
    bool api_clear();
    bool api_move_caret(int row, int column);
    // rows, columns, caret row, caret column of the model; undefined without one.
    tool::value api_property(int which);

    tmt_terminal* model() const { return terminal; }
    int caret_state() const { return caret; }

    // The attribute as a decimal integer; undefined when absent, empty or not a number.
    static int int_attribute(const element* el, const char* name);

private:
    static void terminal_callback(int kind, tmt_terminal* t, const void* argument, void* user);
    void rq_caret_pos_change();
    void rq_update();
    void on_bell();
    // Posts f to the element's view with a count on the control; f runs only
    // while the view lives and the control is still attached.
    template <typename F> bool post(F f);
    void caret_update(view& v);
    void row_update(view& v);
    void update_rows(view& v);
    void mark_line(view& v, text* t, const tmt_row* row);
    gool::geom::rect_t<int> caret_rect(view& v);
    void show_caret(view& v, bool shown);
    void resize_model(int rows, int columns);
    int whole_ch_width(view& v) const;

    element* el = nullptr;
    tmt_terminal* terminal = nullptr;
    int rows = UNDEFINED;
    int columns = UNDEFINED;
    int caret_row = UNDEFINED;
    int caret_column = UNDEFINED;
    bool caret_update_pending = false;
    bool row_update_pending = false;
    int caret = UNDEFINED; // undefined: none drawn; 1 black; 2 white
};

} // namespace html::behavior
