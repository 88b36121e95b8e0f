// Fakes of the registrations a document's context makes, in place of the
// runtime's stand-ins: each records its call.
#include <stdexcept>
#include "document_fixture.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/view/event.h"
#include "storage/storage_module.h"

namespace xdomjs_test {
std::vector<std::string> registrations;
bool fail_storage_registration = false;
} // namespace xdomjs_test

bool (*js_storage_refused)(JSContext*) = nullptr;

JSModuleDef* js_init_module_storage(JSContext*, const char* name) {
    xdomjs_test::registrations.push_back(std::string("js_init_module_storage ") + name);
    if (xdomjs_test::fail_storage_registration) throw std::runtime_error("no storage");
    return nullptr;
}

