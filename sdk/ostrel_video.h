/* The frame sink of a "video" or "custom-video" element as a C host sees it.

   The host gets the sink with the bind request: behavior event 212 on the
   element, sent when a "video" element gets its behavior (a "custom-video"
   element sends it when it receives event 213). The first 212 carries reason
   0: a host that wants to feed the element answers it handled. The second
   carries the sink in the reason; the host keeps it with add_ref and answers
   handled too. A "custom-video" element also gives the sink to a host that
   asks its asset ("video", OstrelGetElementAsset_api) for the interface
   "destination.video" or "fragmented.destination.video".

   The sink is a C++ object with one table of operations in slot order: a
   pointer to the table first, then the asset header. Every operation takes
   the sink itself first. The sink's operations may be called from any
   thread; it refuses frames (false) once its element is gone, and the host's
   reference keeps the object alive until it releases it. */
#ifndef OSTREL_VIDEO_H
#define OSTREL_VIDEO_H

#include <stdbool.h>
#include <stdint.h>
#include "eom_asset.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OSTREL_VIDEO_SINK OSTREL_VIDEO_SINK;

/* Pixel formats of begin_stream. 8 is 32-bit B, G, R, A in memory, the
   frame bitmap's own (premultiplied); only 8 keeps an alpha channel. */
enum OSTREL_VIDEO_COLOR_SPACE {
    OSTREL_VIDEO_YV12 = 1,
    OSTREL_VIDEO_I420 = 2,
    OSTREL_VIDEO_NV12 = 3,
    OSTREL_VIDEO_YUY2 = 4,
    OSTREL_VIDEO_RGB24 = 5,
    OSTREL_VIDEO_RGB555 = 6,
    OSTREL_VIDEO_RGB565 = 7,
    OSTREL_VIDEO_RGB32 = 8,
    OSTREL_VIDEO_BGR32 = 9
};

typedef void OSTREL_VIDEO_RELEASE(const unsigned char* data, void* param);

typedef struct OSTREL_VIDEO_SINK_OPS {
    long (*add_ref)(OSTREL_VIDEO_SINK* self);
    long (*release)(OSTREL_VIDEO_SINK* self);
    /* "destination.video" and "fragmented.destination.video": the sink with a reference. */
    bool (*query)(OSTREL_VIDEO_SINK* self, const char* name, void** out);
    struct eom_passport_t* (*passport)(OSTREL_VIDEO_SINK* self);
    /* True while the sink has its element and window. */
    bool (*is_attached)(OSTREL_VIDEO_SINK* self);
    /* Starts (or restarts) a stream of width x height frames. The last
       argument is a playback source, an interface C hosts do not implement:
       they pass null. */
    bool (*begin_stream)(OSTREL_VIDEO_SINK* self, int width, int height, int color_space, void* source);
    bool (*end_stream)(OSTREL_VIDEO_SINK* self);
    /* A whole frame; false before a stream or once detached. */
    bool (*put_frame)(OSTREL_VIDEO_SINK* self, const unsigned char* data, uint32_t size);
    /* Rows `stride` bytes apart; a stride shorter than a row writes nothing. */
    bool (*put_frame_strided)(OSTREL_VIDEO_SINK* self, const unsigned char* data, uint32_t size, uint32_t stride);
    /* An RGB32 frame of the right size is shown from the host's buffer;
       release(data, param) runs once the sink no longer needs it. */
    bool (*put_frame_buffer)(OSTREL_VIDEO_SINK* self, const unsigned char* data, uint32_t size, uint32_t stride,
                             OSTREL_VIDEO_RELEASE* release, void* param);
    /* A width x height block at (x, y); refused when size is short of it. */
    bool (*put_frame_part)(OSTREL_VIDEO_SINK* self, const unsigned char* data, uint32_t size, int x, int y, int width,
                           int height);
} OSTREL_VIDEO_SINK_OPS;

struct OSTREL_VIDEO_SINK {
    const OSTREL_VIDEO_SINK_OPS* ops;
    eom_asset_t asset;
};

/* The bind request's code and the code that makes "custom-video" send it. */
enum { OSTREL_VIDEO_BIND_REQUEST = 212, OSTREL_VIDEO_ASK_HOST = 213 };

#ifdef __cplusplus
}
#endif

#endif
