#pragma once
// The host functions of the main table as the engine defines them. Hosts reach
// them only through OstrelAPI's table; internal tests call them directly.
// Files: api_table.cpp (the table, version, class name), marshal.h (carrying
// calls to a view's thread), window_api.cpp (options, process and window
// control), element_api.cpp (element handles), value_api.cpp (values, atoms).
#include "api/ostrel.h"

const OSTREL_CHAR* OstrelClassName_api(void);
UINT OstrelVersion_api(UINT index);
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
