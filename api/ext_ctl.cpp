#include "api/ext_ctl.h"
#include <cstddef>
#include "api/ostrel_notify.h"
#include "html/dom/element.h"
#include "html/view/view.h"

static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, element) == 16);
static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, behaviorName) == 24);
static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, elementProc) == 32);
static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, elementTag) == 40);

namespace ostrel::api {

namespace {

tool::handle<html::ctl> make_ext_ctl(tool::chars name, void* proc, void* tag) {
    return new ext_ctl(name, reinterpret_cast<ELEMENT_PROC*>(proc), tag);
}

// The view reaches these through its hooks: it sits below the host API.
struct install_hooks {
    install_hooks() {
        html::view::plugin_api = OstrelAPI();
        html::view::make_external_behavior = &make_ext_ctl;
    }
} installed;

} // namespace

tool::handle<html::ctl> osx_view_callback::create_behavior(html::element* el, tool::chars name) {
    if (!fn) return nullptr;
    tool::handle<html::element> hold(el);
    tool::string n(name);
    OSTREL_ATTACH_BEHAVIOR r{};
    r.element = html::host_handle_of(el);
    r.behaviorName = n.c_str();
    call(&r.hdr, OSTREL_SC_ATTACH_BEHAVIOR);
    if (!r.elementProc) return nullptr;
    return make_ext_ctl(name, r.elementProc, r.elementTag);
}

} // namespace ostrel::api
