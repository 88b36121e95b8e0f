#pragma once
// ostrel::api::ext_ctl: the behavior that carries a host's or a native
// plug-in's element procedure with its tag. Every engine event that reaches
// it becomes one plain record of its group for the procedure; what the
// procedure writes back flows into the engine event. The host API's
// notification callback asks the host for named behaviors (notification 4).
//
// The procedure runs on the view's thread, synchronously; the record lives on
// the stack for the call only.
#include "html/behaviors/ctl.h"
#include "html/view/view_callback.h"
#include "sdk/eom_asset.h"
#include "sdk/ostrel.h"

namespace ostrel::api {

class ext_ctl : public html::ctl {
public:
    ext_ctl(tool::chars name, ELEMENT_PROC* proc, void* tag) : name(name), proc(proc), tag(tag) {
        subscription = 0xFFFF;
    }
    const char* behavior_name() const override { return name.c_str(); }
    int get_type() const override { return 1; }
    bool is_external() const override { return true; }
    bool focusable(const html::element*) const override { return (subscription & GROUP_FOCUS) != 0; }

    // The subscription query (a non-zero answer makes the written mask the
    // subscription), then init with cmd 1 / init with cmd 0.
    bool attach(html::view& v, html::element* el) override;
    void detach(html::view& v, html::element* el) override;

    bool on(html::view& v, html::element* el, html::event_mouse& e) override;
    bool on(html::view& v, html::element* el, html::event_key& e) override;
    bool on(html::view& v, html::element* el, html::event_focus& e) override;
    bool on(html::view& v, html::element* el, html::event_command& e) override { return false; }
    bool on(html::view& v, html::element* el, html::event_scroll& e) override;
    bool on(html::view& v, html::element* el, html::event_behavior& e) override;
    bool on(html::view& v, html::element* el, html::event_exchange& e) override;
    bool on(html::view& v, html::element* el, html::event_gesture& e) override;
    // Only the host's own timers (kind 2) reach the procedure.
    bool on_timer(html::view& v, html::element* el, uint64_t id, unsigned kind) override;
    void on_size_changed(html::view& v, html::element* el) override;
    bool on_data_arrived(html::view& v, html::element* el, html::request* rq) override;
    // Group 0x400 first; answered zero, the same call once more as method 255
    // of group 0x200.
    bool on_x_method_call(html::view& v, html::element* el, tool::chars method, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    // Group 0x200 with the caller's record unchanged. A call by name (255)
    // was offered to the procedure by on_x_method_call already.
    bool on_method_call(html::view& v, html::element* el, html::method_params& p) override;
    bool get_value(html::view& v, html::element* el, tool::value& out) override;
    bool set_value(html::view& v, html::element* el, const tool::value& val) override;
    bool is_empty(html::view& v, html::element* el, bool& empty) override;
    // Group 0x40, one record a layer; a true answer replaces the engine's
    // drawing of the layer.
    bool draw_background(html::view& v, html::element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_content(html::view& v, html::element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_foreground(html::view& v, html::element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_outline(html::view& v, html::element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    // Group 0x4000 with the attribute's name and its value now (null when
    // removed; "href" and "src" as resolved, unescaped URLs).
    void on_attr_change(html::view& v, html::element* el, unsigned name) override;
    // Group 0x800 with the change kind in place of a record.
    void on_style_changed(html::view& v, html::element* el, unsigned kind) override;
    // The object-model queries (group 0x8000, no element): the procedure's
    // table of script-visible methods and properties (cmd 0) and its own
    // asset object (cmd 1); null when it answers zero.
    eom_passport_t* asset_get_passport() override;
    eom_asset_t* as_asset() override;

    tool::string name; // empty when attached through the handler functions
    ELEMENT_PROC* proc;
    void* tag;

private:
    // Calls the procedure for the element (held for the call); false without one.
    bool call(html::element* el, UINT group, void* record);
    bool draw_layer(html::element* el, gool::graphics* g, gool::geom::point_t<int> origin, UINT layer);
    void* asset_query(UINT cmd);
};

// The first procedure behavior of the list with this procedure and tag, or null.
ext_ctl* find_ext_ctl(html::ctl* list, ELEMENT_PROC* proc, void* tag);

// Made by the host API's set-callback entry for a window.
class osx_view_callback : public html::view_callback {
public:
    using html::view_callback::view_callback;
    // Notification 4 with the element's handle and the name; a procedure the
    // host stored becomes an ext_ctl with its tag.
    tool::handle<html::ctl> create_behavior(html::element* el, tool::chars name) override;
};

} // namespace ostrel::api
