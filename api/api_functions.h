/*
 * Declares free functions that take opaque window, element, node and archive handles or VALUE
 * records, and give most results through out pointers or receiver callbacks. The element calls
 * resolve the handle first, then either read the tree on the caller's thread or carry the work to
 * the view's thread and wait. Among them 0 means done, 1 no view for the window, 2 a handle that
 * names no element, 3 an element without a view, 4 a bad argument, and 5 work that failed or whose
 * wait ran out. Out pointers are written there only with a 0 answer, so a host tests the code
 * before it reads them.
 */
#pragma once
// The host functions of the main table as the engine defines them. Hosts reach
// them only through OstrelAPI's table; internal tests call them directly.
// Files: api_table.cpp (the table, version, class name), marshal.h (carrying
// calls to a view's thread), window_api.cpp (options, process and window
// control), element_api.cpp (element handles and walking the tree),
// element_content_api.cpp (HTML, text, attributes, styles, URLs),
// element_tree_api.cpp (making elements, tree changes), element_event_api.cpp
// (element timers and procedures, firing events, behavior methods),
// element_request_api.cpp (data requests for elements),
// element_geometry_api.cpp (boxes, scrolling, capture, selector searches, UI
// state), element_query_api.cpp (scroll state, sizes, sorting, swapping,
// control types, values), element_script_api.cpp (element scripts, popups,
// behavior assets), node_api.cpp
// (nodes), element_calls.h (what those share), value_api.cpp (values, atoms),
// load_api.cpp (documents, data requests, archives), script_api.cpp (the
// script bridge), notify_api.cpp (host callback, debug output, window
// handlers).
#include "sdk/ostrel.h"

const OSTREL_CHAR* OstrelClassName_api(void);
UINT OstrelVersion_api(UINT index);
BOOL OstrelDataReady_api(HWINDOW hwnd, const OSTREL_CHAR* uri, const BYTE* data, UINT length);
BOOL OstrelDataReadyAsync_api(HWINDOW hwnd, const OSTREL_CHAR* uri, const BYTE* data, UINT length, void* request_id);
BOOL OstrelLoadFile_api(HWINDOW hwnd, const OSTREL_CHAR* filename);
BOOL OstrelLoadHtml_api(HWINDOW hwnd, const BYTE* html, UINT length, const OSTREL_CHAR* base_url);
void OstrelSetCallback_api(HWINDOW hwnd, OSTREL_HOST_CALLBACK callback, void* param);
BOOL OstrelCall_api(HWINDOW hwnd, const char* function_name, UINT argc, const VALUE* argv, VALUE* retval);
BOOL OstrelEval_api(HWINDOW hwnd, const OSTREL_CHAR* script, UINT length, VALUE* retval);
BOOL OstrelSetHomeURL_api(HWINDOW hwnd, const OSTREL_CHAR* url);
void OstrelSetupDebugOutput_api(HWINDOW hwnd, void* param, DEBUG_OUTPUT_PROC* fn);
INT OstrelWindowAttachEventHandler_api(HWINDOW hwnd, ELEMENT_PROC* proc, void* tag, UINT subscription);
INT OstrelWindowDetachEventHandler_api(HWINDOW hwnd, ELEMENT_PROC* proc, void* tag);
HSARCHIVE OstrelOpenArchive_api(const BYTE* data, UINT length);
BOOL OstrelGetArchiveItem_api(HSARCHIVE archive, const OSTREL_CHAR* name, const BYTE** data, UINT* length);
BOOL OstrelCloseArchive_api(HSARCHIVE archive);
void* OstrelGetCallbackParam_api(HWINDOW hwnd);
UINT_PTR OstrelPostCallback_api(HWINDOW hwnd, UINT64 wparam, UINT64 lparam, UINT timeout_ms);
UINT OstrelSetVariable_api(HWINDOW hwnd, const char* path, const VALUE* value);
UINT OstrelGetVariable_api(HWINDOW hwnd, const char* path, VALUE* out);
UINT OstrelElementUnwrap_api(const VALUE* v, HELEMENT* out);
UINT OstrelElementWrap_api(VALUE* out, HELEMENT he);
UINT OstrelNodeUnwrap_api(const VALUE* v, HNODE* out);
UINT OstrelNodeWrap_api(VALUE* out, HNODE hn);
BOOL OstrelSetGlobalAsset_api(struct eom_asset_t* asset);
BOOL OstrelReleaseGlobalAsset_api(struct eom_asset_t* asset);
BOOL OstrelSetOption_api(HWINDOW hwnd, UINT option, UINT_PTR value);
// view_api.cpp: media, style sheets, metrics, host views in elements.
BOOL OstrelSetMediaType_api(HWINDOW hwnd, const OSTREL_CHAR* media_type);
BOOL OstrelSetMediaVars_api(HWINDOW hwnd, const VALUE* media_vars);
BOOL OstrelSetCSS_api(HWINDOW hwnd, const BYTE* utf8, UINT num_bytes, const OSTREL_CHAR* base_url,
                      const OSTREL_CHAR* media_type);
BOOL OstrelSetMasterCSS_api(const BYTE* utf8, UINT num_bytes);
BOOL OstrelAppendMasterCSS_api(const BYTE* utf8, UINT num_bytes);
UINT OstrelGetMinWidth_api(HWINDOW hwnd);
UINT OstrelGetMinHeight_api(HWINDOW hwnd, UINT width);
void OstrelUpdateWindow_api(HWINDOW hwnd);
void OstrelGetPPI_api(HWINDOW hwnd, UINT* px, UINT* py);
BOOL OstrelGetViewExpando_api(HWINDOW hwnd, VALUE* pval);
UINT OstrelAttachHwndToElement_api(HELEMENT he, void* native_view);
BOOL OstrelGraphicsCaps_api(UINT* caps);
const OSTREL_GRAPHICS_API* OstrelGraphicsAPI_api(void); // graphics_api.cpp
const OSTREL_REQUEST_API* OstrelRequestAPI_api(void);   // request_api.cpp
// The element lookups return handles without adding a pin, so a host that keeps one beyond the
// moment takes its own pin here. A null or stale handle answers 2 and no count changes.
INT Ostrel_UseElement_api(HELEMENT he);
// The handle must still name an element: the handle of any other kind of node answers 2 and keeps
// its pins.
INT Ostrel_UnuseElement_api(HELEMENT he);
// The window is checked before out, so a bad window with a null out answers 1, not 4. A view with
// no document answers 0 and writes null.
INT OstrelGetRootElement_api(HWINDOW hwnd, HELEMENT* out);
// With nothing focused this answers 0 and writes null, so a 0 alone does not promise an element.
INT OstrelGetFocusElement_api(HWINDOW hwnd, HELEMENT* out);
INT OstrelFindElement_api(HWINDOW hwnd, tagPOINT pt, HELEMENT* out);
INT OstrelGetChildrenCount_api(HELEMENT he, UINT* out);
// n counts from 0: with three children 0 to 2 are valid and 3 answers 4, leaving *out as it was.
INT OstrelGetNthChild_api(HELEMENT he, UINT n, HELEMENT* out);
// Being connected is tested before the parent link is read, so a detached element answers 0 with
// null, just as a root does.
INT OstrelGetParentElement_api(HELEMENT he, HELEMENT* out);
// The length is taken before a closing zero is added: "<b>" arrives as length 3 with a zero after
// it. The buffer dies when the call returns, so the receiver must copy what it keeps.
INT OstrelGetElementHtmlCB_api(HELEMENT he, BOOL outer, BYTES_RECEIVER* cb, void* param);
INT OstrelGetElementTextCB_api(HELEMENT he, UTF16_RECEIVER* cb, void* param);
// Null text clears the element, while a non-null pointer with length 0 sets empty text. The length
// is trusted as given; no terminator is looked for.
INT OstrelSetElementText_api(HELEMENT he, const OSTREL_CHAR* text, UINT length);
INT OstrelGetAttributeCount_api(HELEMENT he, UINT* out);
// n is a place in the attribute bag. A name and a value read with the same n belong together only
// while no attribute is added or removed between the two calls.
INT OstrelGetNthAttributeNameCB_api(HELEMENT he, UINT n, UTF8_RECEIVER* cb, void* param);
// The receiver gets a pointer into the attribute's own storage, not a copy, so it must not change
// this element's attributes while it still reads the text.
INT OstrelGetNthAttributeValueCB_api(HELEMENT he, UINT n, UTF16_RECEIVER* cb, void* param);
// An absent attribute answers -1 and the receiver is not called; a present but empty one answers 0
// and calls it with length 0.
INT OstrelGetAttributeByNameCB_api(HELEMENT he, const char* name, UTF16_RECEIVER* cb, void* param);
// A null value removes the attribute and an empty string sets it to empty. An element without a
// view is no error here: it is changed at once on the caller's thread.
INT OstrelSetAttributeByName_api(HELEMENT he, const char* name, const OSTREL_CHAR* value);
INT OstrelClearAttributes_api(HELEMENT he);
// 0 stands both for a first child and for a detached element; OstrelGetParentElement_api tells the
// two apart.
INT OstrelGetElementIndex_api(HELEMENT he, UINT* out);
INT OstrelGetElementType_api(HELEMENT he, const char** out);
INT OstrelGetElementTypeCB_api(HELEMENT he, UTF8_RECEIVER* cb, void* param);
// An element with no style still calls the receiver, with empty text. The receiver must not wait
// for the calling thread, which may itself be waiting for this call.
INT OstrelGetStyleAttributeCB_api(HELEMENT he, const char* name, UTF16_RECEIVER* cb, void* param);
// A null name drops the whole run-time style set and asks for a redraw; a null value clears one
// property. With a value, "var(gap)" has length 8, so the 3 characters from offset 4, "gap", name
// the variable. An unknown property answers 5.
INT OstrelSetStyleAttribute_api(HELEMENT he, const char* name, const OSTREL_CHAR* value);
// The buffer is both input and output, and capacity counts the closing zero: with 10, at most 9
// characters of the result fit. A longer result is cut and still answers 0.
INT OstrelCombineURL_api(HELEMENT he, OSTREL_CHAR* buffer, UINT capacity);
// Null or zero-length HTML answers 4, so this call cannot be used to empty an element. An element
// without a view answers 1 here, where its neighbours answer 3.
INT OstrelSetElementHtml_api(HELEMENT he, const BYTE* html, UINT length, UINT where);
// Only the low 32 bits go out: uid -5 becomes 0xFFFFFFFB, which OstrelGetElementByUID_api widens
// back to -5.
INT OstrelGetElementUID_api(HELEMENT he, UINT* out);
// Unlike the root and focus lookups, finding nothing answers 5 and leaves *out alone, the same
// code as a wait that ran out.
INT OstrelGetElementByUID_api(HWINDOW hwnd, UINT uid, HELEMENT* out);
INT OstrelCreateElement_api(const char* tag, const OSTREL_CHAR* text, HELEMENT* out);
INT OstrelCloneElement_api(HELEMENT he, HELEMENT* out);
INT OstrelInsertElement_api(HELEMENT he, HELEMENT parent, UINT index);
INT OstrelDetachElement_api(HELEMENT he);
INT OstrelDeleteElement_api(HELEMENT he);
// Zero milliseconds stops the timer with this id instead of starting one.
INT OstrelSetTimer_api(HELEMENT he, UINT milliseconds, UINT64 timer_id);
INT OstrelAttachEventHandler_api(HELEMENT he, ELEMENT_PROC* proc, void* tag);
// Both proc and tag must match the values given when attaching. A pair that is not found also
// answers 0, so 0 does not prove that something was detached.
INT OstrelDetachEventHandler_api(HELEMENT he, ELEMENT_PROC* proc, void* tag);
// A null or stale params->target turns the call into a broadcast to the registered views. With a
// live target, that element picks the view and fills the event's source slot, while params->source
// fills its target slot. A post reports handled as 0, and so does a send whose wait ran out.
INT OstrelFireEvent_api(const BEHAVIOR_EVENT_PARAMS* params, BOOL post, BOOL* handled);
INT OstrelSendEvent_api(HELEMENT he, UINT cmd, HELEMENT he_target, UINT64 reason, BOOL* handled);
// 0 means the event was handed to the view for posting, not that anything handled it.
INT OstrelPostEvent_api(HELEMENT he, UINT cmd, HELEMENT he_target, UINT64 reason);
// The group decides which record type is read, so a mismatched pair would read the wrong layout.
// The record is copied before the work is carried over, and processed is required, unlike handled
// in OstrelSendEvent_api.
INT OstrelTraverseUIEvent_api(UINT group, void* record, BOOL* processed);
// The record is passed on without a copy and must stay alive until the call returns. -1 means the
// element's behaviors did not take the call; a bad handle is reported before null params.
INT OstrelCallBehaviorMethod_api(HELEMENT he, METHOD_PARAMS* params);
INT OstrelRequestElementData_api(HELEMENT he, const OSTREL_CHAR* url, UINT data_type, HELEMENT initiator);
INT OstrelHttpRequest_api(HELEMENT he, const OSTREL_CHAR* url, UINT data_type, UINT request_type, REQUEST_PARAM* params,
                          UINT n_params);
INT OstrelGetElementLocation_api(HELEMENT he, tagRECT* out, UINT areas);
INT OstrelScrollToView_api(HELEMENT he, UINT flags);
INT OstrelUpdateElement_api(HELEMENT he, BOOL render_now);
INT OstrelRefreshElementArea_api(HELEMENT he, tagRECT rc);
INT OstrelSetCapture_api(HELEMENT he);
INT OstrelReleaseCapture_api(HELEMENT he);
INT OstrelGetElementHwnd_api(HELEMENT he, HWINDOW* out, BOOL root);
INT OstrelSelectElements_api(HELEMENT root, const char* selector, ELEMENT_VISITOR* cb, void* param);
INT OstrelSelectElementsW_api(HELEMENT root, const OSTREL_CHAR* selector, ELEMENT_VISITOR* cb, void* param);
INT OstrelSelectParent_api(HELEMENT he, const char* selector, UINT depth, HELEMENT* out);
INT OstrelSelectParentW_api(HELEMENT he, const OSTREL_CHAR* selector, UINT depth, HELEMENT* out);
INT OstrelShowPopup_api(HELEMENT he_popup, HELEMENT he_anchor, UINT placement);
INT OstrelShowPopupAt_api(HELEMENT he, tagPOINT pos, UINT placement);
INT OstrelHidePopup_api(HELEMENT he);
INT OstrelGetElementState_api(HELEMENT he, UINT* out);
INT OstrelSetElementState_api(HELEMENT he, UINT set, UINT clear, BOOL update);
INT OstrelGetScrollInfo_api(HELEMENT he, tagPOINT* scroll_pos, tagRECT* view_rect, tagSIZE* content_size);
INT OstrelSetScrollPos_api(HELEMENT he, tagPOINT pos, BOOL smooth);
INT OstrelGetElementIntrinsicWidths_api(HELEMENT he, INT* min_width, INT* max_width);
INT OstrelGetElementIntrinsicHeight_api(HELEMENT he, INT for_width, INT* height);
INT OstrelIsElementVisible_api(HELEMENT he, BOOL* visible);
INT OstrelIsElementEnabled_api(HELEMENT he, BOOL* enabled);
INT OstrelSortElements_api(HELEMENT he, UINT first, UINT last, ELEMENT_COMPARATOR* cmp, void* param);
INT OstrelSwapElements_api(HELEMENT he1, HELEMENT he2);
INT OstrelCallScriptingMethod_api(HELEMENT he, const char* name, const VALUE* argv, UINT argc, VALUE* retval);
INT OstrelCallScriptingFunction_api(HELEMENT he, const char* name, const VALUE* argv, UINT argc, VALUE* retval);
INT OstrelEvalElementScript_api(HELEMENT he, const OSTREL_CHAR* script, UINT length, VALUE* retval);
INT OstrelControlGetType_api(HELEMENT he, UINT* type);
INT OstrelGetValue_api(HELEMENT he, VALUE* value);
INT OstrelSetValue_api(HELEMENT he, const VALUE* value);
INT OstrelGetExpando_api(HELEMENT he, VALUE* value, BOOL force_creation);
INT OstrelGetObject_api(HELEMENT he, void* out, BOOL force_creation);
INT OstrelGetElementNamespace_api(HELEMENT he, void* out);
INT OstrelGetElementAsset_api(HELEMENT he, UINT64 name_atom, struct eom_asset_t** asset);
INT OstrelGetHighlightedElement_api(HWINDOW hwnd, HELEMENT* out);
// A null or stale handle clears the highlight and still answers 0, so this call does not give the
// usual 2.
INT OstrelSetHighlightedElement_api(HWINDOW hwnd, HELEMENT he);
// Node and element handles share one kind in the handle table. An element handle therefore also
// resolves as a node, and only the later narrowing to an element rejects other nodes.
UINT OstrelNodeAddRef_api(HNODE hn);
UINT OstrelNodeRelease_api(HNODE hn);
UINT OstrelNodeCastFromElement_api(HELEMENT he, HNODE* out);
UINT OstrelNodeCastToElement_api(HNODE hn, HELEMENT* out);
UINT OstrelNodeFirstChild_api(HNODE hn, HNODE* out);
UINT OstrelNodeLastChild_api(HNODE hn, HNODE* out);
UINT OstrelNodeNextSibling_api(HNODE hn, HNODE* out);
UINT OstrelNodePrevSibling_api(HNODE hn, HNODE* out);
UINT OstrelNodeParent_api(HNODE hn, HELEMENT* out);
UINT OstrelNodeNthChild_api(HNODE hn, UINT n, HNODE* out);
UINT OstrelNodeChildrenCount_api(HNODE hn, UINT* out);
UINT OstrelNodeType_api(HNODE hn, UINT* out);
UINT OstrelNodeGetText_api(HNODE hn, UTF16_RECEIVER* receiver, void* param);
UINT OstrelNodeSetText_api(HNODE hn, const OSTREL_CHAR* text, UINT length);
UINT OstrelNodeInsert_api(HNODE hn, UINT where, HNODE what);
UINT OstrelNodeRemove_api(HNODE hn, BOOL finalize);
UINT OstrelCreateTextNode_api(const OSTREL_CHAR* text, UINT length, HNODE* out);
UINT OstrelCreateCommentNode_api(const OSTREL_CHAR* text, UINT length, HNODE* out);
UINT ValueInit_api(VALUE* v);
UINT ValueClear_api(VALUE* v);
UINT ValueCompare_api(const VALUE* a, const VALUE* b);
UINT ValueCopy_api(VALUE* dst, const VALUE* src);
UINT ValueIsolate_api(VALUE* v);
UINT ValueType_api(const VALUE* v, UINT* type, UINT* units);
UINT ValueStringData_api(const VALUE* v, const OSTREL_CHAR** chars, UINT* length);
UINT ValueStringDataSet_api(VALUE* v, const OSTREL_CHAR* chars, UINT length, UINT units);
UINT ValueIntData_api(const VALUE* v, INT* n);
UINT ValueIntDataSet_api(VALUE* v, INT n, UINT type, UINT units);
UINT ValueInt64Data_api(const VALUE* v, INT64* n);
UINT ValueInt64DataSet_api(VALUE* v, INT64 n, UINT type, UINT flag);
UINT ValueFloatData_api(const VALUE* v, double* x);
UINT ValueFloatDataSet_api(VALUE* v, double x, UINT type, UINT units);
UINT ValueBinaryData_api(const VALUE* v, const BYTE** data, UINT* size);
UINT ValueBinaryDataSet_api(VALUE* v, const BYTE* data, UINT size, UINT type, UINT units);
UINT ValueElementsCount_api(const VALUE* v, INT* n);
UINT ValueNthElementValue_api(const VALUE* v, INT i, VALUE* out);
UINT ValueNthElementValueSet_api(VALUE* v, INT i, const VALUE* item);
UINT ValueNthElementKey_api(const VALUE* v, INT i, VALUE* out);
UINT ValueEnumElements_api(const VALUE* v, KEY_VALUE_CALLBACK* callback, void* param);
UINT ValueSetValueToKey_api(VALUE* v, const VALUE* key, const VALUE* value);
UINT ValueGetValueOfKey_api(const VALUE* v, const VALUE* key, VALUE* out);
UINT ValueToString_api(VALUE* v, UINT kind);
UINT ValueFromString_api(VALUE* v, const OSTREL_CHAR* text, UINT length, UINT kind);
UINT ValueInvoke_api(const VALUE* v, VALUE* self, UINT argc, const VALUE* argv, VALUE* retval, const OSTREL_CHAR* name);
UINT ValueNativeFunctorSet_api(VALUE* v, NATIVE_FUNCTOR_INVOKE* invoke, NATIVE_FUNCTOR_RELEASE* release, void* tag);
BOOL ValueIsNativeFunctor_api(const VALUE* v);
UINT64 OstrelAtomValue_api(const char* name);
UINT OstrelAtomNameCB_api(UINT64 atom, UTF8_RECEIVER* callback, void* param);
INT_PTR OstrelExec_api(UINT code, UINT_PTR argument1, UINT_PTR argument2);
HWINDOW OstrelCreateNSView_api(const tagRECT* frame);
HWINDOW OstrelCreateWindow_api(UINT flags, const tagRECT* frame, void* delegate, void* delegate_param, HWINDOW parent);
INT_PTR OstrelProcX_api(void* view, void* message);
INT_PTR OstrelWindowExec_api(HWINDOW hwnd, UINT code, UINT_PTR argument1, UINT_PTR argument2);
