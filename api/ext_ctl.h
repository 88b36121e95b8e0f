#pragma once
// ostrel::api::ext_ctl: the behavior that carries a host's or a native
// plug-in's element procedure with its tag, and the host API's notification
// callback, which asks the host for named behaviors (notification 4).
//
// todo: the element-procedure protocol (event records per group, the
// subscription query at attach) comes with the host behaviors; until then
// the behavior only keeps its name, procedure, tag and subscription.
#include "api/ostrel.h"
#include "html/behaviors/ctl.h"
#include "html/view/view_callback.h"

namespace ostrel::api {

class ext_ctl : public html::ctl {
public:
    ext_ctl(tool::chars name, ELEMENT_PROC* proc, void* tag) : name(name), proc(proc), tag(tag) {
        subscription = 0xFFFF;
    }
    const char* behavior_name() const override { return name.c_str(); }

    tool::string name; // empty when attached through the handler functions
    ELEMENT_PROC* proc;
    void* tag;
};

// Made by the host API's set-callback entry for a window.
class osx_view_callback : public html::view_callback {
public:
    using html::view_callback::view_callback;
    // Notification 4 with the element's handle and the name; a procedure the
    // host stored becomes an ext_ctl with its tag.
    tool::handle<html::ctl> create_behavior(html::element* el, tool::chars name) override;
};

} // namespace ostrel::api
