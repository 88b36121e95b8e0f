/* The records of the host's window notification function. Every record
   starts with the notification code and the window's native handle; the host
   answers through the return value and the fields it may write. Plain C. */
#ifndef OSTREL_NOTIFY_H
#define OSTREL_NOTIFY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum OSTREL_NOTIFICATION_CODE {
    OSTREL_SC_LOAD_DATA = 1,
    OSTREL_SC_DATA_LOADED = 2,
    OSTREL_SC_ATTACH_BEHAVIOR = 4,
    OSTREL_SC_ENGINE_DESTROYED = 5,
    OSTREL_SC_POSTED_NOTIFICATION = 6,
    OSTREL_SC_GRAPHICS_CRITICAL_FAILURE = 7,
    OSTREL_SC_KEYBOARD_REQUEST = 8,
    OSTREL_SC_INVALIDATE_RECT = 9,
    OSTREL_SC_SET_CURSOR = 10,
};

/* The answers of a load-data notification. */
enum OSTREL_LOAD_DATA_ANSWER {
    OSTREL_LOAD_DEFAULT = 0,   /* not handled: the engine goes on */
    OSTREL_LOAD_DISCARD = 1,   /* cancel the request */
    OSTREL_LOAD_DELAYED = 2,   /* the host completes the request later */
    OSTREL_LOAD_MYSELF = 3,    /* the host completes it later through the API */
};

typedef struct OSTREL_CALLBACK_NOTIFICATION {
    uint32_t code;
    void* hwnd;
} OSTREL_CALLBACK_NOTIFICATION;

typedef struct OSTREL_LOAD_DATA {
    OSTREL_CALLBACK_NOTIFICATION hdr;
    const uint16_t* uri;          /* zero-terminated UTF-16 */
    const unsigned char* outData; /* the host may point this at its bytes */
    uint32_t outDataSize;
    uint32_t dataType;
    void* requestId;
    void* principal;              /* the requesting element */
    void* initiator;              /* the second element */
} OSTREL_LOAD_DATA;

typedef struct OSTREL_DATA_LOADED {
    OSTREL_CALLBACK_NOTIFICATION hdr;
    const uint16_t* uri;
    const unsigned char* data;    /* never null; the host clears it and the size to consume */
    uint32_t dataSize;
    uint32_t dataType;
    uint32_t status;
} OSTREL_DATA_LOADED;

typedef struct OSTREL_ATTACH_BEHAVIOR {
    OSTREL_CALLBACK_NOTIFICATION hdr;
    void* element;                /* HELEMENT */
    const char* behaviorName;     /* zero-terminated */
    void* elementProc;            /* ELEMENT_PROC*, null on entry; the host may set it */
    void* elementTag;             /* 0 on entry; the host may set it */
} OSTREL_ATTACH_BEHAVIOR;
typedef struct OSTREL_POSTED_NOTIFICATION {
    OSTREL_CALLBACK_NOTIFICATION hdr;
    uint64_t wparam;
    uint64_t lparam;
    uint64_t result;              /* neither set nor read by the engine */
} OSTREL_POSTED_NOTIFICATION;

typedef struct OSTREL_KEYBOARD_REQUEST {
    OSTREL_CALLBACK_NOTIFICATION hdr;
    const char* text;
} OSTREL_KEYBOARD_REQUEST;

typedef struct OSTREL_INVALIDATE_RECT {
    OSTREL_CALLBACK_NOTIFICATION hdr;
    int32_t left, top, right, bottom;
} OSTREL_INVALIDATE_RECT;

typedef struct OSTREL_SET_CURSOR {
    OSTREL_CALLBACK_NOTIFICATION hdr;
    uint32_t cursorType;
    const char* cursorUrl;        /* null when the cursor has none */
} OSTREL_SET_CURSOR;

typedef uint32_t (*OSTREL_HOST_CALLBACK)(OSTREL_CALLBACK_NOTIFICATION* record, void* param);

#ifdef __cplusplus
}
#endif

#endif
