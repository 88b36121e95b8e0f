/* The host interface of libostrel.so: the one exported function OstrelAPI and
   the table of plain functions it returns. Plain C (C99 and C++).

   A host calls OstrelAPI() from any thread; it answers the same read-only
   table every time. Entry 0 is the table's version. Functions that reach a
   window run their work on the window's thread and wait for it; after a wait
   of 20 s they answer their failure value and the work never runs.

   Result codes of the element functions: 0 done, 1 the window handle has no
   view, 2 the element handle is invalid, 3 the element belongs to no view,
   4 a required argument is missing, 5 not supported. The value functions
   answer 0 done, 1 a required pointer is null, 2 the value's type does not
   support the operation, 0xFFFFFFFF done and true (ValueCompare_api only).

   Element and node handles: one node has one handle, the same value through
   every function (an element's HNODE is its HELEMENT). A handle holds
   nothing by itself: Ostrel_UseElement_api or OstrelNodeAddRef_api pins the
   node, Ostrel_UnuseElement_api or OstrelNodeRelease_api lets it go again.
   An element or node the host makes (OstrelCreateElement_api,
   OstrelCloneElement_api, OstrelCreateTextNode_api,
   OstrelCreateCommentNode_api) comes pinned once: the host gives that pin
   back with Ostrel_UnuseElement_api or OstrelNodeRelease_api, after which
   the node lives only as long as a tree or another pin holds it.

   Readers that run on the caller's thread (parent, children, index, type,
   UID, HTML, text, attributes, URLs, and the node walkers) take no lock:
   call them on the window's thread (from a notification or an element
   procedure) or while nothing changes the tree; so too the attribute
   changes of an element that no window shows. Everything else that touches
   a window's document runs on the window's thread.

   Text receivers are called once, before the function returns, with text
   that is valid only during the call; 8-bit texts and byte blocks are
   followed by a NUL that the length does not count.

   Members typed void* are slots whose functions this build does not have yet;
   they answer 5 (element and node functions) or 0 (false, null). */
#ifndef OSTREL_H
#define OSTREL_H

#include <stddef.h>
#include <stdint.h>
#include "ostrel_notify.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uint8_t BYTE;
#ifdef __cplusplus
typedef char16_t OSTREL_CHAR; /* UTF-16 code unit */
#else
typedef uint16_t OSTREL_CHAR;
#endif

struct eom_asset_t;
/* Records of the event, method and request functions, defined below the table. */
struct BEHAVIOR_EVENT_PARAMS;
struct METHOD_PARAMS;
struct REQUEST_PARAM;

typedef void* HWINDOW;  /* the native view of a window; null has no view */
typedef void* HELEMENT; /* handle of an element (kind 1 of the handle table) */
typedef void* HNODE;    /* handle of any document node; an element's HNODE is its HELEMENT */

typedef struct tagPOINT { INT x, y; } tagPOINT;
typedef struct tagSIZE { INT cx, cy; } tagSIZE;
typedef struct tagRECT { INT left, top, right, bottom; } tagRECT;

/* The engine's 16-byte value. Start it with ValueInit_api, end it with
   ValueClear_api, and copy it only with ValueCopy_api: the payload may be a
   counted object. */
typedef struct VALUE {
    UINT t;  /* type */
    UINT u;  /* units */
    UINT64 d; /* payload */
} VALUE;

typedef void UTF8_RECEIVER(const char* text, UINT length, void* param);
typedef void UTF16_RECEIVER(const OSTREL_CHAR* text, UINT length, void* param);
typedef void BYTES_RECEIVER(const BYTE* bytes, UINT length, void* param);
/* Answers zero to stop the enumeration. */
typedef INT KEY_VALUE_CALLBACK(void* param, const VALUE* key, const VALUE* value);
typedef void NATIVE_FUNCTOR_INVOKE(void* tag, UINT argc, const VALUE* argv, VALUE* retval);
typedef void NATIVE_FUNCTOR_RELEASE(void* tag);
/* Loader of OstrelExec_api code 4: stores the address and length of the
   resource's bytes, which stay valid while the engine uses them; a length
   left at 0 means "not found". */
typedef BOOL OSTREL_LOADER(const OSTREL_CHAR* url, const BYTE** data, UINT* length);

#include "ostrel_graphics.h"
#include "ostrel_request.h"

/* A host's or plug-in's element procedure: tag as given, the element, the
   event group and its record; non-zero means handled. */
typedef INT ELEMENT_PROC(void* tag, HELEMENT he, UINT evtg, void* prms);
/* Receives one diagnostic line: subsystem 0 HTML and loading, 2 CSS, 3 script;
   severity 0 to 2 in rising gravity. The text need not end with a NUL. */
typedef void DEBUG_OUTPUT_PROC(void* param, UINT subsystem, UINT severity, const OSTREL_CHAR* text, UINT length);
/* Visits one element found by a selector search; non-zero stops the search. */
typedef INT ELEMENT_VISITOR(HELEMENT he, void* param);
/* Orders two elements for OstrelSortElements_api: negative puts a first. */
typedef INT ELEMENT_COMPARATOR(HELEMENT a, HELEMENT b, void* param);
/* A host's resource archive (OstrelOpenArchive_api). */
typedef void* HSARCHIVE;

/* Engine options of OstrelSetOption_api. */
enum OSTREL_OPTION {
    OSTREL_OPTION_HAS_VIEW = 1,
    OSTREL_OPTION_TRANSPARENT_WINDOW = 6,
    OSTREL_OPTION_RUNTIME_FEATURES = 8,
    OSTREL_OPTION_GFX_LAYER = 9,
    OSTREL_OPTION_DEBUG_MODE = 10,
    OSTREL_OPTION_ALWAYS_TRUE = 11,
    OSTREL_OPTION_LAYERED_WINDOW = 12,
    OSTREL_OPTION_INIT_SCRIPT = 13,
    OSTREL_OPTION_MAIN_WINDOW = 14,
    OSTREL_OPTION_MAX_HTTP_DATA_LENGTH = 15,
    OSTREL_OPTION_PX_AS_DIP = 16,
    OSTREL_OPTION_INTERNAL_HTTP_CLIENT = 18,
    OSTREL_OPTION_EXTENDED_TOUCHPAD = 19
};

/* Codes of OstrelExec_api. */
enum OSTREL_EXEC {
    OSTREL_EXEC_QUIT = 0,      /* argument1: the exit code */
    OSTREL_EXEC_RUN = 1,       /* answers the stored exit code */
    OSTREL_EXEC_START = 2,     /* argument1: count, argument2: UTF-16 strings */
    OSTREL_EXEC_RUN_SCRIPT = 4 /* argument1: UTF-16 URL, argument2: OSTREL_LOADER* */
};

/* Codes of OstrelWindowExec_api; a window without a view answers -2, an
   unknown code -1. */
enum OSTREL_WINDOW_EXEC {
    OSTREL_WINDOW_SET_STATE = 1, /* argument1 a state; 0 with argument2: close now; both 0: ask, then close */
    OSTREL_WINDOW_GET_STATE = 2,
    OSTREL_WINDOW_ACTIVATE = 3,  /* argument1: bring to front */
    OSTREL_WINDOW_MOVE = 4,      /* argument1: x | y << 32, argument2: width | height << 32; 0 keeps */
    OSTREL_WINDOW_RESERVED = 5   /* reserved: answers 0 */
};

#ifdef __cplusplus
#define OSTREL_STATIC_ASSERT static_assert
#else
#define OSTREL_STATIC_ASSERT _Static_assert
#endif

typedef struct OSTREL_API {
    UINT_PTR version; /* 0: 9 */
    const OSTREL_CHAR* (*OstrelClassName_api)(void); /* 1 */
    UINT (*OstrelVersion_api)(UINT index); /* 2 */
    BOOL (*OstrelDataReady_api)(HWINDOW hwnd, const OSTREL_CHAR* uri, const BYTE* data, UINT length); /* 3 */
    BOOL (*OstrelDataReadyAsync_api)(HWINDOW hwnd, const OSTREL_CHAR* uri, const BYTE* data, UINT length, void* request_id); /* 4 */
    void* reserved5; /* 5: none on this platform */
    void* reserved6; /* 6: none on this platform */
    BOOL (*OstrelLoadFile_api)(HWINDOW hwnd, const OSTREL_CHAR* filename); /* 7 */
    BOOL (*OstrelLoadHtml_api)(HWINDOW hwnd, const BYTE* html, UINT length, const OSTREL_CHAR* base_url); /* 8 */
    void (*OstrelSetCallback_api)(HWINDOW hwnd, OSTREL_HOST_CALLBACK callback, void* param); /* 9 */
    BOOL (*OstrelSetMasterCSS_api)(const BYTE* utf8, UINT num_bytes); /* 10 */
    BOOL (*OstrelAppendMasterCSS_api)(const BYTE* utf8, UINT num_bytes); /* 11 */
    BOOL (*OstrelSetCSS_api)(HWINDOW hwnd, const BYTE* utf8, UINT num_bytes, const OSTREL_CHAR* base_url, const OSTREL_CHAR* media_type); /* 12 */
    BOOL (*OstrelSetMediaType_api)(HWINDOW hwnd, const OSTREL_CHAR* media_type); /* 13 */
    BOOL (*OstrelSetMediaVars_api)(HWINDOW hwnd, const VALUE* media_vars); /* 14 */
    UINT (*OstrelGetMinWidth_api)(HWINDOW hwnd); /* 15 */
    UINT (*OstrelGetMinHeight_api)(HWINDOW hwnd, UINT width); /* 16 */
    BOOL (*OstrelCall_api)(HWINDOW hwnd, const char* function_name, UINT argc, const VALUE* argv, VALUE* retval); /* 17 */
    BOOL (*OstrelEval_api)(HWINDOW hwnd, const OSTREL_CHAR* script, UINT length, VALUE* retval); /* 18 */
    void (*OstrelUpdateWindow_api)(HWINDOW hwnd); /* 19 */
    void* reserved20; /* 20: none on this platform */
    BOOL (*OstrelSetOption_api)(HWINDOW hwnd, UINT option, UINT_PTR value); /* 21 */
    void (*OstrelGetPPI_api)(HWINDOW hwnd, UINT* px, UINT* py); /* 22 */
    BOOL (*OstrelGetViewExpando_api)(HWINDOW hwnd, VALUE* pval); /* 23 */
    void* reserved24; /* 24: none on this platform */
    void* reserved25; /* 25: none on this platform */
    void* reserved26; /* 26: none on this platform */
    BOOL (*OstrelGraphicsCaps_api)(UINT* caps); /* 27 */
    BOOL (*OstrelSetHomeURL_api)(HWINDOW hwnd, const OSTREL_CHAR* url); /* 28 */
    HWINDOW (*OstrelCreateNSView_api)(const tagRECT* frame); /* 29 */
    void* reserved30; /* 30: none on this platform */
    HWINDOW (*OstrelCreateWindow_api)(UINT flags, const tagRECT* frame, void* delegate, void* delegate_param,
                                      HWINDOW parent); /* 31 */
    void (*OstrelSetupDebugOutput_api)(HWINDOW hwnd, void* param, DEBUG_OUTPUT_PROC* fn); /* 32 */
    INT (*Ostrel_UseElement_api)(HELEMENT he); /* 33 */
    INT (*Ostrel_UnuseElement_api)(HELEMENT he); /* 34 */
    INT (*OstrelGetRootElement_api)(HWINDOW hwnd, HELEMENT* out); /* 35 */
    INT (*OstrelGetFocusElement_api)(HWINDOW hwnd, HELEMENT* out); /* 36 */
    INT (*OstrelFindElement_api)(HWINDOW hwnd, tagPOINT pt, HELEMENT* out); /* 37 */
    INT (*OstrelGetChildrenCount_api)(HELEMENT he, UINT* out); /* 38 */
    INT (*OstrelGetNthChild_api)(HELEMENT he, UINT n, HELEMENT* out); /* 39 */
    INT (*OstrelGetParentElement_api)(HELEMENT he, HELEMENT* out); /* 40 */
    INT (*OstrelGetElementHtmlCB_api)(HELEMENT he, BOOL outer, BYTES_RECEIVER* cb, void* param); /* 41 */
    INT (*OstrelGetElementTextCB_api)(HELEMENT he, UTF16_RECEIVER* cb, void* param); /* 42 */
    INT (*OstrelSetElementText_api)(HELEMENT he, const OSTREL_CHAR* text, UINT length); /* 43 */
    INT (*OstrelGetAttributeCount_api)(HELEMENT he, UINT* out); /* 44 */
    INT (*OstrelGetNthAttributeNameCB_api)(HELEMENT he, UINT n, UTF8_RECEIVER* cb, void* param); /* 45 */
    INT (*OstrelGetNthAttributeValueCB_api)(HELEMENT he, UINT n, UTF16_RECEIVER* cb, void* param); /* 46 */
    INT (*OstrelGetAttributeByNameCB_api)(HELEMENT he, const char* name, UTF16_RECEIVER* cb, void* param); /* 47 */
    INT (*OstrelSetAttributeByName_api)(HELEMENT he, const char* name, const OSTREL_CHAR* value); /* 48 */
    INT (*OstrelClearAttributes_api)(HELEMENT he); /* 49 */
    INT (*OstrelGetElementIndex_api)(HELEMENT he, UINT* out); /* 50 */
    INT (*OstrelGetElementType_api)(HELEMENT he, const char** out); /* 51 */
    INT (*OstrelGetElementTypeCB_api)(HELEMENT he, UTF8_RECEIVER* cb, void* param); /* 52 */
    INT (*OstrelGetStyleAttributeCB_api)(HELEMENT he, const char* name, UTF16_RECEIVER* cb, void* param); /* 53 */
    INT (*OstrelSetStyleAttribute_api)(HELEMENT he, const char* name, const OSTREL_CHAR* value); /* 54 */
    INT (*OstrelGetElementLocation_api)(HELEMENT he, tagRECT* out, UINT areas); /* 55 */
    INT (*OstrelScrollToView_api)(HELEMENT he, UINT flags); /* 56 */
    INT (*OstrelUpdateElement_api)(HELEMENT he, BOOL render_now); /* 57 */
    INT (*OstrelRefreshElementArea_api)(HELEMENT he, tagRECT rc); /* 58 */
    INT (*OstrelSetCapture_api)(HELEMENT he); /* 59 */
    INT (*OstrelReleaseCapture_api)(HELEMENT he); /* 60 */
    INT (*OstrelGetElementHwnd_api)(HELEMENT he, HWINDOW* out, BOOL root); /* 61 */
    INT (*OstrelCombineURL_api)(HELEMENT he, OSTREL_CHAR* buffer, UINT capacity); /* 62 */
    INT (*OstrelSelectElements_api)(HELEMENT root, const char* selector, ELEMENT_VISITOR* cb, void* param); /* 63 */
    INT (*OstrelSelectElementsW_api)(HELEMENT root, const OSTREL_CHAR* selector, ELEMENT_VISITOR* cb, void* param); /* 64 */
    INT (*OstrelSelectParent_api)(HELEMENT he, const char* selector, UINT depth, HELEMENT* out); /* 65 */
    INT (*OstrelSelectParentW_api)(HELEMENT he, const OSTREL_CHAR* selector, UINT depth, HELEMENT* out); /* 66 */
    INT (*OstrelSetElementHtml_api)(HELEMENT he, const BYTE* html, UINT length, UINT where); /* 67 */
    INT (*OstrelGetElementUID_api)(HELEMENT he, UINT* out); /* 68 */
    INT (*OstrelGetElementByUID_api)(HWINDOW hwnd, UINT uid, HELEMENT* out); /* 69 */
    INT (*OstrelShowPopup_api)(HELEMENT he_popup, HELEMENT he_anchor, UINT placement); /* 70 */
    INT (*OstrelShowPopupAt_api)(HELEMENT he, tagPOINT pos, UINT placement); /* 71 */
    INT (*OstrelHidePopup_api)(HELEMENT he); /* 72 */
    INT (*OstrelGetElementState_api)(HELEMENT he, UINT* out); /* 73 */
    INT (*OstrelSetElementState_api)(HELEMENT he, UINT set, UINT clear, BOOL update); /* 74 */
    INT (*OstrelCreateElement_api)(const char* tag, const OSTREL_CHAR* text, HELEMENT* out); /* 75 */
    INT (*OstrelCloneElement_api)(HELEMENT he, HELEMENT* out); /* 76 */
    INT (*OstrelInsertElement_api)(HELEMENT he, HELEMENT parent, UINT index); /* 77 */
    INT (*OstrelDetachElement_api)(HELEMENT he); /* 78 */
    INT (*OstrelDeleteElement_api)(HELEMENT he); /* 79 */
    INT (*OstrelSetTimer_api)(HELEMENT he, UINT milliseconds, UINT64 timer_id); /* 80 */
    INT (*OstrelDetachEventHandler_api)(HELEMENT he, ELEMENT_PROC* proc, void* tag); /* 81 */
    INT (*OstrelAttachEventHandler_api)(HELEMENT he, ELEMENT_PROC* proc, void* tag); /* 82 */
    INT (*OstrelWindowAttachEventHandler_api)(HWINDOW hwnd, ELEMENT_PROC* proc, void* tag, UINT subscription); /* 83 */
    INT (*OstrelWindowDetachEventHandler_api)(HWINDOW hwnd, ELEMENT_PROC* proc, void* tag); /* 84 */
    INT (*OstrelSendEvent_api)(HELEMENT he, UINT cmd, HELEMENT he_target, UINT64 reason, BOOL* handled); /* 85 */
    INT (*OstrelPostEvent_api)(HELEMENT he, UINT cmd, HELEMENT he_target, UINT64 reason); /* 86 */
    INT (*OstrelCallBehaviorMethod_api)(HELEMENT he, struct METHOD_PARAMS* params); /* 87 */
    INT (*OstrelRequestElementData_api)(HELEMENT he, const OSTREL_CHAR* url, UINT data_type, HELEMENT initiator); /* 88 */
    INT (*OstrelHttpRequest_api)(HELEMENT he, const OSTREL_CHAR* url, UINT data_type, UINT request_type,
                                 struct REQUEST_PARAM* params, UINT n_params); /* 89 */
    INT (*OstrelGetScrollInfo_api)(HELEMENT he, tagPOINT* scroll_pos, tagRECT* view_rect, tagSIZE* content_size); /* 90 */
    INT (*OstrelSetScrollPos_api)(HELEMENT he, tagPOINT pos, BOOL smooth); /* 91 */
    INT (*OstrelGetElementIntrinsicWidths_api)(HELEMENT he, INT* min_width, INT* max_width); /* 92 */
    INT (*OstrelGetElementIntrinsicHeight_api)(HELEMENT he, INT for_width, INT* height); /* 93 */
    INT (*OstrelIsElementVisible_api)(HELEMENT he, BOOL* visible); /* 94 */
    INT (*OstrelIsElementEnabled_api)(HELEMENT he, BOOL* enabled); /* 95 */
    INT (*OstrelSortElements_api)(HELEMENT he, UINT first, UINT last, ELEMENT_COMPARATOR* cmp, void* param); /* 96 */
    INT (*OstrelSwapElements_api)(HELEMENT he1, HELEMENT he2); /* 97 */
    INT (*OstrelTraverseUIEvent_api)(UINT group, void* record, BOOL* processed); /* 98 */
    INT (*OstrelCallScriptingMethod_api)(HELEMENT he, const char* name, const VALUE* argv, UINT argc, VALUE* retval); /* 99 */
    INT (*OstrelCallScriptingFunction_api)(HELEMENT he, const char* name, const VALUE* argv, UINT argc, VALUE* retval); /* 100 */
    INT (*OstrelEvalElementScript_api)(HELEMENT he, const OSTREL_CHAR* script, UINT length, VALUE* retval); /* 101 */
    UINT (*OstrelAttachHwndToElement_api)(HELEMENT he, void* native_view); /* 102 */
    INT (*OstrelControlGetType_api)(HELEMENT he, UINT* type); /* 103 */
    INT (*OstrelGetValue_api)(HELEMENT he, VALUE* value); /* 104 */
    INT (*OstrelSetValue_api)(HELEMENT he, const VALUE* value); /* 105 */
    INT (*OstrelGetExpando_api)(HELEMENT he, VALUE* value, BOOL force_creation); /* 106 */
    INT (*OstrelGetObject_api)(HELEMENT he, void* out, BOOL force_creation); /* 107 */
    INT (*OstrelGetElementNamespace_api)(HELEMENT he, void* out); /* 108 */
    INT (*OstrelGetHighlightedElement_api)(HWINDOW hwnd, HELEMENT* out); /* 109 */
    INT (*OstrelSetHighlightedElement_api)(HWINDOW hwnd, HELEMENT he); /* 110 */
    UINT (*OstrelNodeAddRef_api)(HNODE hn); /* 111 */
    UINT (*OstrelNodeRelease_api)(HNODE hn); /* 112 */
    UINT (*OstrelNodeCastFromElement_api)(HELEMENT he, HNODE* out); /* 113 */
    UINT (*OstrelNodeCastToElement_api)(HNODE hn, HELEMENT* out); /* 114 */
    UINT (*OstrelNodeFirstChild_api)(HNODE hn, HNODE* out); /* 115 */
    UINT (*OstrelNodeLastChild_api)(HNODE hn, HNODE* out); /* 116 */
    UINT (*OstrelNodeNextSibling_api)(HNODE hn, HNODE* out); /* 117 */
    UINT (*OstrelNodePrevSibling_api)(HNODE hn, HNODE* out); /* 118 */
    UINT (*OstrelNodeParent_api)(HNODE hn, HELEMENT* out); /* 119 */
    UINT (*OstrelNodeNthChild_api)(HNODE hn, UINT n, HNODE* out); /* 120 */
    UINT (*OstrelNodeChildrenCount_api)(HNODE hn, UINT* out); /* 121 */
    UINT (*OstrelNodeType_api)(HNODE hn, UINT* out); /* 122 */
    UINT (*OstrelNodeGetText_api)(HNODE hn, UTF16_RECEIVER* receiver, void* param); /* 123 */
    UINT (*OstrelNodeSetText_api)(HNODE hn, const OSTREL_CHAR* text, UINT length); /* 124 */
    UINT (*OstrelNodeInsert_api)(HNODE hn, UINT where, HNODE what); /* 125 */
    UINT (*OstrelNodeRemove_api)(HNODE hn, BOOL finalize); /* 126 */
    UINT (*OstrelCreateTextNode_api)(const OSTREL_CHAR* text, UINT length, HNODE* out); /* 127 */
    UINT (*OstrelCreateCommentNode_api)(const OSTREL_CHAR* text, UINT length, HNODE* out); /* 128 */
    UINT (*ValueInit_api)(VALUE* v); /* 129 */
    UINT (*ValueClear_api)(VALUE* v); /* 130 */
    UINT (*ValueCompare_api)(const VALUE* a, const VALUE* b); /* 131 */
    UINT (*ValueCopy_api)(VALUE* dst, const VALUE* src); /* 132 */
    UINT (*ValueIsolate_api)(VALUE* v); /* 133 */
    UINT (*ValueType_api)(const VALUE* v, UINT* type, UINT* units); /* 134 */
    UINT (*ValueStringData_api)(const VALUE* v, const OSTREL_CHAR** chars, UINT* length); /* 135 */
    UINT (*ValueStringDataSet_api)(VALUE* v, const OSTREL_CHAR* chars, UINT length, UINT units); /* 136 */
    UINT (*ValueIntData_api)(const VALUE* v, INT* n); /* 137 */
    UINT (*ValueIntDataSet_api)(VALUE* v, INT n, UINT type, UINT units); /* 138 */
    UINT (*ValueInt64Data_api)(const VALUE* v, INT64* n); /* 139 */
    UINT (*ValueInt64DataSet_api)(VALUE* v, INT64 n, UINT type, UINT flag); /* 140 */
    UINT (*ValueFloatData_api)(const VALUE* v, double* x); /* 141 */
    UINT (*ValueFloatDataSet_api)(VALUE* v, double x, UINT type, UINT units); /* 142 */
    UINT (*ValueBinaryData_api)(const VALUE* v, const BYTE** data, UINT* size); /* 143 */
    UINT (*ValueBinaryDataSet_api)(VALUE* v, const BYTE* data, UINT size, UINT type, UINT units); /* 144 */
    UINT (*ValueElementsCount_api)(const VALUE* v, INT* n); /* 145 */
    UINT (*ValueNthElementValue_api)(const VALUE* v, INT i, VALUE* out); /* 146 */
    UINT (*ValueNthElementValueSet_api)(VALUE* v, INT i, const VALUE* item); /* 147 */
    UINT (*ValueNthElementKey_api)(const VALUE* v, INT i, VALUE* out); /* 148 */
    UINT (*ValueEnumElements_api)(const VALUE* v, KEY_VALUE_CALLBACK* callback, void* param); /* 149 */
    UINT (*ValueSetValueToKey_api)(VALUE* v, const VALUE* key, const VALUE* value); /* 150 */
    UINT (*ValueGetValueOfKey_api)(const VALUE* v, const VALUE* key, VALUE* out); /* 151 */
    UINT (*ValueToString_api)(VALUE* v, UINT kind); /* 152 */
    UINT (*ValueFromString_api)(VALUE* v, const OSTREL_CHAR* text, UINT length, UINT kind); /* 153 */
    UINT (*ValueInvoke_api)(const VALUE* v, VALUE* self, UINT argc, const VALUE* argv, VALUE* retval, const OSTREL_CHAR* name); /* 154 */
    UINT (*ValueNativeFunctorSet_api)(VALUE* v, NATIVE_FUNCTOR_INVOKE* invoke, NATIVE_FUNCTOR_RELEASE* release, void* tag); /* 155 */
    BOOL (*ValueIsNativeFunctor_api)(const VALUE* v); /* 156 */
    void* reserved157; /* 157: none on this platform */
    void* reserved158; /* 158: none on this platform */
    void* reserved159; /* 159: none on this platform */
    void* reserved160; /* 160: none on this platform */
    HSARCHIVE (*OstrelOpenArchive_api)(const BYTE* data, UINT length); /* 161 */
    BOOL (*OstrelGetArchiveItem_api)(HSARCHIVE archive, const OSTREL_CHAR* name, const BYTE** data, UINT* length); /* 162 */
    BOOL (*OstrelCloseArchive_api)(HSARCHIVE archive); /* 163 */
    INT (*OstrelFireEvent_api)(const struct BEHAVIOR_EVENT_PARAMS* params, BOOL post, BOOL* handled); /* 164 */
    void* (*OstrelGetCallbackParam_api)(HWINDOW hwnd); /* 165 */
    UINT_PTR (*OstrelPostCallback_api)(HWINDOW hwnd, UINT64 wparam, UINT64 lparam, UINT timeout_ms); /* 166 */
    const OSTREL_GRAPHICS_API* (*OstrelGraphicsAPI_api)(void); /* 167 */
    const OSTREL_REQUEST_API* (*OstrelRequestAPI_api)(void); /* 168 */
    void* reserved169; /* 169: none on this platform */
    void* reserved170; /* 170: none on this platform */
    void* reserved171; /* 171: none on this platform */
    INT_PTR (*OstrelProcX_api)(void* view, void* message); /* 172 */
    UINT64 (*OstrelAtomValue_api)(const char* name); /* 173 */
    UINT (*OstrelAtomNameCB_api)(UINT64 atom, UTF8_RECEIVER* callback, void* param); /* 174 */
    BOOL (*OstrelSetGlobalAsset_api)(struct eom_asset_t* asset); /* 175 */
    INT (*OstrelGetElementAsset_api)(HELEMENT he, UINT64 name_atom, struct eom_asset_t** asset); /* 176 */
    UINT (*OstrelSetVariable_api)(HWINDOW hwnd, const char* path, const VALUE* value); /* 177 */
    UINT (*OstrelGetVariable_api)(HWINDOW hwnd, const char* path, VALUE* out); /* 178 */
    UINT (*OstrelElementUnwrap_api)(const VALUE* v, HELEMENT* out); /* 179 */
    UINT (*OstrelElementWrap_api)(VALUE* out, HELEMENT he); /* 180 */
    UINT (*OstrelNodeUnwrap_api)(const VALUE* v, HNODE* out); /* 181 */
    UINT (*OstrelNodeWrap_api)(VALUE* out, HNODE hn); /* 182 */
    BOOL (*OstrelReleaseGlobalAsset_api)(struct eom_asset_t* asset); /* 183 */
    INT_PTR (*OstrelExec_api)(UINT code, UINT_PTR argument1, UINT_PTR argument2); /* 184 */
    INT_PTR (*OstrelWindowExec_api)(HWINDOW hwnd, UINT code, UINT_PTR argument1, UINT_PTR argument2); /* 185 */
} OSTREL_API;

/* Event groups of an element procedure; the subscription mask uses the same
   bits (0xFFFF: every group from 0x1 to 0x8000). */
enum HOST_EVENT_GROUP {
    GROUP_INIT = 0,
    GROUP_MOUSE = 0x1,
    GROUP_KEY = 0x2,
    GROUP_FOCUS = 0x4,
    GROUP_SCROLL = 0x8,
    GROUP_TIMER = 0x10,
    GROUP_SIZE = 0x20,
    GROUP_DRAW = 0x40,
    GROUP_DATA_ARRIVED = 0x80,
    GROUP_BEHAVIOR_EVENT = 0x100,
    GROUP_METHOD_CALL = 0x200,
    GROUP_SCRIPT_CALL = 0x400,
    GROUP_STYLE_CHANGE = 0x800,
    GROUP_EXCHANGE = 0x1000,
    GROUP_GESTURE = 0x2000,
    GROUP_ATTRIBUTE_CHANGE = 0x4000,
    GROUP_ASSET = 0x8000,
    GROUP_SUBSCRIPTION_QUERY = (int)0xFFFFFFFF
};

/* Flags of an event record's cmd: the first (sinking) pass, handled, default
   action prevented. */
enum { EVENT_SINKING = 0x8000, EVENT_HANDLED = 0x10000, EVENT_PREVENTED = 0x20000 };

/* Method ids of METHOD_PARAMS fixed by the engine. */
enum { IS_EMPTY_METHOD = 252, GET_VALUE_METHOD = 253, SET_VALUE_METHOD = 254, SCRIPT_CALL_METHOD = 255 };

typedef struct INIT_RECORD { UINT cmd; /* 1 attached, 0 being detached */ } INIT_RECORD;

typedef struct MOUSE_RECORD {
    UINT cmd;
    HELEMENT target;
    tagPOINT pos;      /* relative to the element the behavior serves */
    tagPOINT view_pos;
    UINT buttons;
    UINT modifiers;
    UINT cursor;       /* in and out: 0xFFFFFFFF keeps the cursor */
    UINT is_on_icon;
    HELEMENT dragged;  /* in and out */
    UINT drag_mode;    /* in and out */
} MOUSE_RECORD;

typedef struct KEY_RECORD {
    UINT cmd;
    HELEMENT target;
    UINT key_code;     /* in and out */
    UINT modifiers;    /* in and out */
} KEY_RECORD;

typedef struct FOCUS_RECORD {
    UINT cmd;
    HELEMENT target;
    UINT cause;
} FOCUS_RECORD;

typedef struct SCROLL_RECORD {
    UINT cmd;
    HELEMENT target;
    INT pos;
    UINT vertical;
    UINT source;
    UINT reason;
} SCROLL_RECORD;

typedef struct TIMER_RECORD { UINT64 timer_id; } TIMER_RECORD;

typedef struct DRAW_RECORD {
    UINT layer;        /* 0 background, 1 content, 2 foreground, 3 outline */
    void* gfx;         /* HGFX */
    tagRECT area;
    UINT reserved;
} DRAW_RECORD;

typedef struct DATA_ARRIVED_RECORD {
    HELEMENT initiator;
    const BYTE* data;
    UINT data_size;
    UINT data_type;
    UINT status;
    const OSTREL_CHAR* url;
} DATA_ARRIVED_RECORD;

typedef struct BEHAVIOR_EVENT_PARAMS {
    UINT cmd;
    HELEMENT target;
    HELEMENT source;   /* in and out */
    UINT64 reason;
    VALUE data;        /* in and out */
    const OSTREL_CHAR* name;
} BEHAVIOR_EVENT_PARAMS;

typedef struct METHOD_PARAMS { UINT method_id; } METHOD_PARAMS;

/* One name/value pair of OstrelHttpRequest_api; a null field reads as "". */
typedef struct REQUEST_PARAM {
    const OSTREL_CHAR* name;
    const OSTREL_CHAR* value;
} REQUEST_PARAM;
/* Method 255: a script called a behavior method of the element. */
typedef struct SCRIPT_METHOD_PARAMS {
    UINT method_id;
    const char* name;
    UINT argc;
    const VALUE* argv;
    VALUE result;      /* undefined on entry; out */
} SCRIPT_METHOD_PARAMS;
typedef struct IS_EMPTY_PARAMS { UINT method_id; UINT is_empty; } IS_EMPTY_PARAMS;
typedef struct VALUE_PARAMS { UINT method_id; VALUE value; } VALUE_PARAMS;

typedef struct SCRIPT_CALL_RECORD {
    const char* name;
    const VALUE* argv;
    UINT argc;
    VALUE result;      /* undefined on entry; out */
} SCRIPT_CALL_RECORD;

typedef struct EXCHANGE_RECORD {
    UINT cmd;
    HELEMENT target;
    HELEMENT source;
    tagPOINT pos;
    tagPOINT view_pos;
    UINT mode;         /* in and out */
    VALUE data;
} EXCHANGE_RECORD;

typedef struct GESTURE_RECORD {
    UINT cmd;
    HELEMENT target;
    tagPOINT pos;
    tagPOINT view_pos;
} GESTURE_RECORD;

typedef struct ATTRIBUTE_CHANGE_RECORD {
    HELEMENT he;
    const char* name;
    const OSTREL_CHAR* value; /* null: the attribute is gone */
} ATTRIBUTE_CHANGE_RECORD;

typedef struct ASSET_RECORD {
    UINT cmd;          /* 0 the passport, 1 the asset */
    void* result;
} ASSET_RECORD;

/* A native plug-in's behavior factory: non-zero with *out_proc set makes a
   behavior around the procedure and its tag. */
typedef INT OSTREL_BEHAVIOR_FACTORY(const char* name, HELEMENT he, ELEMENT_PROC** out_proc, void** out_tag);
/* The plug-in's exported "OstrelBehaviorFactoryInit": stores its factory in *entry. */
typedef void OSTREL_BEHAVIOR_FACTORY_INIT(const OSTREL_API* api, OSTREL_BEHAVIOR_FACTORY** entry);

/* The layouts hosts rely on: 8-byte pointers and handles, the 16-byte value. */
#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ < 201112L
/* C99 has no static assertion: a negative array size stops the build instead. */
typedef char ostrel_check_value[sizeof(VALUE) == 16 ? 1 : -1];
typedef char ostrel_check_pointer[sizeof(void*) == 8 ? 1 : -1];
typedef char ostrel_check_table[sizeof(OSTREL_API) == 186 * 8 ? 1 : -1];
typedef char ostrel_check_point[sizeof(tagPOINT) == 8 ? 1 : -1];
typedef char ostrel_check_rect[sizeof(tagRECT) == 16 ? 1 : -1];
#else
OSTREL_STATIC_ASSERT(sizeof(VALUE) == 16, "VALUE is 16 bytes");
OSTREL_STATIC_ASSERT(offsetof(VALUE, d) == 8, "the payload follows type and units");
OSTREL_STATIC_ASSERT(sizeof(void*) == 8 && sizeof(HELEMENT) == 8, "8-byte pointers and handles");
OSTREL_STATIC_ASSERT(sizeof(OSTREL_API) == 186 * 8, "186 entries of 8 bytes");
OSTREL_STATIC_ASSERT(offsetof(OSTREL_API, ValueInit_api) == 129 * 8, "value functions start at 129");
OSTREL_STATIC_ASSERT(offsetof(OSTREL_API, OstrelWindowExec_api) == 185 * 8, "the last entry is 185");
OSTREL_STATIC_ASSERT(sizeof(tagPOINT) == 8 && sizeof(tagSIZE) == 8 && sizeof(tagRECT) == 16, "geometry records");
OSTREL_STATIC_ASSERT(offsetof(MOUSE_RECORD, target) == 8 && offsetof(MOUSE_RECORD, pos) == 16 &&
                     offsetof(MOUSE_RECORD, view_pos) == 24 && offsetof(MOUSE_RECORD, buttons) == 32 &&
                     offsetof(MOUSE_RECORD, cursor) == 40 && offsetof(MOUSE_RECORD, dragged) == 48 &&
                     offsetof(MOUSE_RECORD, drag_mode) == 56 && sizeof(MOUSE_RECORD) == 64, "mouse record");
OSTREL_STATIC_ASSERT(offsetof(KEY_RECORD, key_code) == 16 && sizeof(KEY_RECORD) == 24, "key record");
OSTREL_STATIC_ASSERT(offsetof(FOCUS_RECORD, cause) == 16 && sizeof(FOCUS_RECORD) == 24, "focus record");
OSTREL_STATIC_ASSERT(offsetof(SCROLL_RECORD, reason) == 28 && sizeof(SCROLL_RECORD) == 32, "scroll record");
OSTREL_STATIC_ASSERT(offsetof(DRAW_RECORD, gfx) == 8 && offsetof(DRAW_RECORD, area) == 16 &&
                     offsetof(DRAW_RECORD, reserved) == 32, "draw record");
OSTREL_STATIC_ASSERT(offsetof(DATA_ARRIVED_RECORD, data_size) == 16 && offsetof(DATA_ARRIVED_RECORD, url) == 32,
                     "data-arrived record");
OSTREL_STATIC_ASSERT(offsetof(BEHAVIOR_EVENT_PARAMS, source) == 16 && offsetof(BEHAVIOR_EVENT_PARAMS, reason) == 24 &&
                     offsetof(BEHAVIOR_EVENT_PARAMS, data) == 32 && offsetof(BEHAVIOR_EVENT_PARAMS, name) == 48,
                     "behavior event record");
OSTREL_STATIC_ASSERT(offsetof(SCRIPT_METHOD_PARAMS, name) == 8 && offsetof(SCRIPT_METHOD_PARAMS, argc) == 16 &&
                     offsetof(SCRIPT_METHOD_PARAMS, argv) == 24 && offsetof(SCRIPT_METHOD_PARAMS, result) == 32,
                     "script method record");
OSTREL_STATIC_ASSERT(offsetof(REQUEST_PARAM, value) == 8 && sizeof(REQUEST_PARAM) == 16, "request parameter");
OSTREL_STATIC_ASSERT(offsetof(IS_EMPTY_PARAMS, is_empty) == 4 && offsetof(VALUE_PARAMS, value) == 8, "value methods");
OSTREL_STATIC_ASSERT(offsetof(SCRIPT_CALL_RECORD, argc) == 16 && offsetof(SCRIPT_CALL_RECORD, result) == 24,
                     "script call record");
OSTREL_STATIC_ASSERT(offsetof(EXCHANGE_RECORD, pos) == 24 && offsetof(EXCHANGE_RECORD, mode) == 40 &&
                     offsetof(EXCHANGE_RECORD, data) == 48, "exchange record");
OSTREL_STATIC_ASSERT(offsetof(GESTURE_RECORD, view_pos) == 24 && sizeof(GESTURE_RECORD) == 32, "gesture record");
OSTREL_STATIC_ASSERT(offsetof(ATTRIBUTE_CHANGE_RECORD, value) == 16 && offsetof(ASSET_RECORD, result) == 8,
                     "attribute and asset records");
#endif

#define OSTREL_EXPORT __attribute__((visibility("default")))

/* The main table; the same address on every call, from any thread. */
OSTREL_EXPORT const OSTREL_API* OstrelAPI(void);
/* Asks the graphics for a native drawing context of that kind: none is handed
   out on this platform, so it answers 2 (1 for a null out or a bad graphics). */
OSTREL_EXPORT UINT gGetNativeDC(HGFX gfx, UINT kind, void** out);

#ifdef __cplusplus
}
#endif

#endif
