/* The request table of OstrelRequestAPI_api: reading and completing the
   engine's resource requests. Plain C (C99 and C++); included by ostrel.h.

   A request reaches the host as a plain pointer (the requestId of the
   load-data notification), not as a handle. RequestUse and RequestUnUse
   add and drop a reference: a host that keeps a request beyond the
   notification that gave it holds one. The functions run on the caller's
   thread; completing a request from any thread queues its delivery to the
   window that asked.

   Every function answers 0 done, 1 a null request or required pointer,
   2 an index out of range. */
#ifndef OSTREL_REQUEST_H
#define OSTREL_REQUEST_H

typedef void* HREQUEST;

/* The kinds of resources: the requested data type. */
typedef enum OstrelResourceType {
    OSTREL_RT_DATA_HTML = 0,
    OSTREL_RT_DATA_IMAGE = 1,
    OSTREL_RT_DATA_STYLE = 2,
    OSTREL_RT_DATA_CURSOR = 3,
    OSTREL_RT_DATA_SCRIPT = 4,
    OSTREL_RT_DATA_RAW = 5,
    OSTREL_RT_DATA_FONT = 6,
    OSTREL_RT_DATA_SOUND = 7
} OstrelResourceType;

typedef enum REQUEST_STATE {
    RS_PENDING = 0,
    RS_SUCCESS = 1, /* completed with a status from 200 to 299 */
    RS_FAILURE = 2  /* completed otherwise */
} REQUEST_STATE;

typedef struct OSTREL_REQUEST_API {
    UINT (*RequestUse)(HREQUEST rq);
    UINT (*RequestUnUse)(HREQUEST rq);
    UINT (*RequestUrl)(HREQUEST rq, UTF8_RECEIVER* receiver, void* param);
    UINT (*RequestContentUrl)(HREQUEST rq, UTF8_RECEIVER* receiver, void* param);
    UINT (*RequestGetRequestType)(HREQUEST rq, const char** out); /* the method, "GET" unless set */
    UINT (*RequestGetRequestedDataType)(HREQUEST rq, UINT* out);  /* an OstrelResourceType */
    UINT (*RequestGetReceivedDataType)(HREQUEST rq, UTF8_RECEIVER* receiver, void* param);
    UINT (*RequestGetNumberOfParameters)(HREQUEST rq, UINT* out);
    UINT (*RequestGetNthParameterName)(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param);
    UINT (*RequestGetNthParameterValue)(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param);
    /* Milliseconds of the engine's tick clock; the end is 0 until completion. */
    UINT (*RequestGetTimes)(HREQUEST rq, UINT* started, UINT* ended);
    UINT (*RequestGetNumberOfRqHeaders)(HREQUEST rq, UINT* out);
    UINT (*RequestGetNthRqHeaderName)(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param);
    UINT (*RequestGetNthRqHeaderValue)(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param);
    UINT (*RequestGetNumberOfRspHeaders)(HREQUEST rq, UINT* out);
    UINT (*RequestGetNthRspHeaderName)(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param);
    UINT (*RequestGetNthRspHeaderValue)(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param);
    UINT (*RequestGetCompletionStatus)(HREQUEST rq, UINT* state, UINT* status); /* state: REQUEST_STATE */
    UINT (*RequestGetProxyHost)(HREQUEST rq, UTF8_RECEIVER* receiver, void* param);
    UINT (*RequestGetProxyPort)(HREQUEST rq, UINT* out); /* 0 while none is known */
    /* With data, the received data becomes exactly those bytes; null keeps
       the chunks received so far. Then the request completes. */
    UINT (*RequestSetSucceeded)(HREQUEST rq, UINT status, const BYTE* data, UINT size);
    UINT (*RequestSetFailed)(HREQUEST rq, UINT status, const BYTE* data, UINT size);
    UINT (*RequestAppendDataChunk)(HREQUEST rq, const BYTE* data, UINT size);
    /* A name already present keeps its place and takes the new value. */
    UINT (*RequestSetRqHeader)(HREQUEST rq, const OSTREL_CHAR* name, const OSTREL_CHAR* value);
    UINT (*RequestSetRspHeader)(HREQUEST rq, const OSTREL_CHAR* name, const OSTREL_CHAR* value);
    UINT (*RequestSetReceivedDataType)(HREQUEST rq, const char* type);
    UINT (*RequestSetReceivedDataEncoding)(HREQUEST rq, const char* encoding);
    UINT (*RequestGetData)(HREQUEST rq, BYTES_RECEIVER* receiver, void* param);
} OSTREL_REQUEST_API;

#endif
