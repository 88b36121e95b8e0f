#pragma once
// The host functions of the main table as the engine defines them. Hosts reach
// them only through OstrelAPI's table; internal tests call them directly.
// Files: api_table.cpp (the table, version, class name), marshal.h (carrying
// calls to a view's thread), window_api.cpp (options, process and window
// control), element_api.cpp (element handles), value_api.cpp (values, atoms),
// load_api.cpp (documents, data requests, archives), script_api.cpp (the
// script bridge), notify_api.cpp (host callback, debug output, window
// handlers).
#include "api/ostrel.h"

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
BOOL OstrelGraphicsCaps_api(UINT* caps);
INT Ostrel_UseElement_api(HELEMENT he);
INT Ostrel_UnuseElement_api(HELEMENT he);
INT OstrelGetRootElement_api(HWINDOW hwnd, HELEMENT* out);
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
