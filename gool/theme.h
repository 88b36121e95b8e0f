#pragma once
// Themes: native-looking parts of controls (buttons, check boxes, scroll
// bars...) as images named by part ("theme:button-normal"). gool::theme maps
// a part name to its id (its place in the part table, from 1; 0 for unknown
// names) and keeps one gool::theme_image per id. A theme image holds only its
// id: every operation asks the theme current at that moment for the image
// that implements the id, so drawing follows the system's appearance.
#include "gool/image.h"
#include "tool/array.h"

namespace gool {

class graphics;
class theme_image;

class theme : public tool::resource {
public:
    enum CURRENT_OP { GET = 0, RENEW = 1, RELEASE = 2 };
    // The process-wide theme. GET answers it, made on first use (by
    // `platform_factory` when the platform installed one, else a theme without
    // images); RENEW replaces it with a new one and answers that; RELEASE
    // lets it go and answers null, as GET does from then on.
    static theme* current(CURRENT_OP op);
    // The current theme, or a theme without images when there is none; never null.
    static theme* current();
    // Makes `t` (counted by the caller, kept alive while current) the current
    // theme; null leaves none (current() then answers the empty one).
    static void set_current(theme* t);
    // Makes the platform's theme; installed by the platform layer.
    static theme* (*platform_factory)();

    // Scrollbar parts that no style draws, in the stock look: part as the
    // scrollbar numbers them (0 the track, 1 next, 2 prev, 3 slider, 4 and 5
    // the pages, 6 the corner), state 1 normal, 2 hover, 3 pressed, 4 disabled.
    virtual void draw_h_scrollbar(graphics* g, unsigned part, unsigned state, const recti& area);
    virtual void draw_v_scrollbar(graphics* g, unsigned part, unsigned state, const recti& area);

    // Metrics in pixels.
    virtual int scrollbar_width() const { return 16; }
    virtual int scrollbar_height() const { return 16; }
    virtual int small_icon_width() const { return 16; }
    virtual int small_icon_height() const { return 16; }
    virtual int border_width() const { return 1; }
    virtual int border_3d_width() const { return 2; }

    // The part's id: its place in the table (1 to 215), 0 for names that are
    // not there (exact, case-sensitive).
    static unsigned get_image_id(tool::chars name);
    // What a native theme draws for a part: the control class (0 button,
    // check box, radio and group box; 1 edit; 2 combo box; 3 spin; 4 scroll
    // bar; 5 tab; 6 tool bar; 7 rebar; 8 tooltip; 9 progress bar; 10 track
    // bar; 11 column header; 12 list view; 13 tree view), the part of that
    // class (from 1, each orientation its own) and the state (0 none,
    // 1 normal, 2 hover, 3 pressed, 4 disabled, 5 focused, 6 selected,
    // 7 defaulted, 8 read-only, 9 assist, 10 checked, 11 checked and hover,
    // 12 checked and pressed, 13 checked and disabled, 14 checked (normal),
    // 15 selected and hover, 16 selected without focus, 17 closed, 18 open).
    // All 0 for an id outside the table.
    struct part_def {
        int cls = 0, part = 0, state = 0;
    };
    static part_def get_part_def(unsigned id);
    // The theme image of the named part, one per id (unknown names share id 0);
    // never null. Its URL is "theme:" + the first name asked for it.
    tool::handle<theme_image> get_image(tool::chars name);

    // The image that draws part `id`; null when the theme has none.
    virtual tool::handle<image> get_image_impl(unsigned id) { return {}; }

private:
    tool::array<tool::handle<theme_image>> images; // by id, under tool::lock()
};

class theme_image : public image {
public:
    explicit theme_image(unsigned id) : id(id) {}

    bool is_valid() const override { return true; }
    bool is_transparent() const override;
    void draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    void draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override;
    sizei dim() const override;
    // A theme image always fills its destination.
    sizei dim_for_area(const recti& area) const override { return sizei(area.width(), area.height()); }
    void drop_cache() override;

    unsigned id;

private:
    tool::handle<image> impl() const { return theme::current()->get_image_impl(id); }
};

} // namespace gool
