#pragma once
// The registration functions a document's script context calls, in the
// order it calls them (context_classes.cpp): each registers the script
// classes, namespaces or built-in modules of its name in the context's engine
// context. The files of those classes define them; a registration that fails
// throws, and the context is not made.
//
// Besides these, qjs::context::init_locale_functions (context.h),
// qjs::xconsole::init_class (xconsole.h), qjs::xview::init_class (xview.h),
// init_uv_module (below) and js_init_module_storage (storage/storage_module.h).
#include "quickjs.h"

namespace qjs {

class context;
class xcontext;

// The document's classes: Node; Element, ClassList, AttributeList and
// SVGElement; Iterator; NodeIterator and NodeFilter; NodeList; ElementList;
// Style; ElementState; Document; Event and CustomEvent.
void init_Node_class(context& cx);
void init_Element_class(context& cx);
void init_Iterator_class(context& cx);
void init_NodeIterator_class(context& cx);
void init_NodeList_class(context& cx);
void init_ElementList_class(context& cx);
void init_Style_class(context& cx);
void init_ElementState_class(context& cx);
void init_Document_class(context& cx);
void init_Event_class(context& cx);
// Graphics, then Color, Rect, Point, Size, Brush, Image, Path, Text and
// TextMetrics.
void init_Graphics_class(context& cx);
// The unit classes.
void init_Length_class(context& cx);
void init_Angle_class(context& cx);
void init_Duration_class(context& cx);
void init_Asset_class(context& cx);
void init_Tokenizer_class(context& cx);
void init_Range_class(context& cx);
void init_Selection_class(xcontext& cx);
void init_Request_class(context& cx);
void init_Response_class(context& cx);
void init_WebSocket_class(context& cx);
// The built-in modules "@ostrel", "@path", "@url", "@process" and "@env".
void init_ostrel_module(context& cx);
void init_path_module(context& cx);
void init_url_module(context& cx);
void init_process_module(context& cx);
void init_env_module(context& cx);
void init_URL_class(context& cx);
// Zip and ZipItem.
void init_Zip_class(context& cx);
// The built-in module "@debug".
void init_debug_module(context& cx);
void init_BJSON_class(context& cx);
void init_NativeFunctor_class(context& cx);
// The globals navigator, Reactor, CSS and Clipboard.
void init_Navigator_object(context& cx);
void init_Reactor_namespace(context& cx);
void init_CSS_namespace(context& cx);
void init_Clipboard_namespace(context& cx);
void init_Audio_class(context& cx);

// The document global's functions and accessors (setTimeout, document,
// loadScript...), set on the global object in this order.
struct function_list {
    const JSCFunctionListEntry* entries;
    int count;
};
function_list Global_def();
// The window-less global's: devicePixelRatio, physicalDevicePixelRatio,
// printf, scanf, evalModule, loadScript and loadScriptModule.
function_list WorkerGlobal_def();

// The JSX element factory: (tag, attributes, children) -> the JSX node.
JSValue reactor_jsx(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

} // namespace qjs

// The built-in module "@sys" of the named module; the parts the context's
// runtime features leave out (files, sockets, system information) refuse.
JSModuleDef* init_uv_module(JSContext* ctx, const char* name);
