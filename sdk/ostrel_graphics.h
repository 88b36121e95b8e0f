/* The graphics table of OstrelGraphicsAPI_api: drawing into the engine's
   surfaces and bitmaps, paths, laid-out texts, and carrying them in values.
   Plain C (C99 and C++); included by ostrel.h.

   Graphics, images, paths and texts travel as handles of the process-wide
   handle table. Objects a host creates come locked once: the matching
   Release gives that lock back. A graphics handle is valid during the
   callback that hands it out (the draw record of an element procedure,
   imagePaint's painter); draw on it there, on that thread.

   Colours are 0xAABBGGRR (RGBA builds them). Pixel maps are width × height
   words 0xAARRGGBB in rows from the top (in memory B, G, R, A).

   Results: 0 done, 1 a bad argument or a handle that resolves to nothing,
   2 the operation failed, 3 not supported, 0xFFFFFFFF not created. */
#ifndef OSTREL_GRAPHICS_H
#define OSTREL_GRAPHICS_H

typedef void* HGFX;  /* kind 2 */
typedef void* HIMG;  /* kind 3 */
typedef void* HPATH; /* kind 4 */
typedef void* HTEXT; /* kind 5 */
typedef float POS;
typedef float DIM;
typedef float ANGLE; /* radians */

typedef struct QX_COLOR_STOP {
    UINT color;   /* 0xAABBGGRR */
    float offset; /* 0.0 to 1.0 along the gradient */
} QX_COLOR_STOP;

/* Bit 0 fill, bit 1 stroke. */
typedef enum DRAW_PATH_MODE { DRAW_FILL_ONLY = 1, DRAW_STROKE_ONLY = 2, DRAW_FILL_AND_STROKE = 3 } DRAW_PATH_MODE;
typedef enum OSTREL_LINE_JOIN_TYPE { OSTREL_JOIN_MITER = 0, OSTREL_JOIN_BEVEL = 1, OSTREL_JOIN_ROUND = 2 } OSTREL_LINE_JOIN_TYPE;
typedef enum OSTREL_LINE_CAP_TYPE { OSTREL_LINE_CAP_BUTT = 0, OSTREL_LINE_CAP_SQUARE = 1, OSTREL_LINE_CAP_ROUND = 2 } OSTREL_LINE_CAP_TYPE;
/* imageSave formats. */
typedef enum OSTREL_IMAGE_ENCODING { OSTREL_IMAGE_RAW = 0, OSTREL_IMAGE_PNG = 1, OSTREL_IMAGE_JPG = 2, OSTREL_IMAGE_WEBP = 3 } OSTREL_IMAGE_ENCODING;

typedef INT IMAGE_WRITE_FUNCTION(void* param, const BYTE* data, UINT size);
typedef void IMAGE_PAINT_FUNCTION(void* param, HGFX gfx, UINT width, UINT height);

typedef struct OSTREL_GRAPHICS_API {
    UINT (*imageCreate)(HIMG* out, UINT width, UINT height, BOOL with_alpha);
    /* with_alpha: 0 opaque, 1 premultiplied pixels, 2 straight pixels premultiplied on the way in */
    UINT (*imageCreateFromPixmap)(HIMG* out, UINT width, UINT height, UINT with_alpha, const BYTE* pixels);
    UINT (*imageAddRef)(HIMG img);
    UINT (*imageRelease)(HIMG img);
    UINT (*imageGetInfo)(HIMG img, UINT* width, UINT* height, BOOL* uses_alpha);
    UINT (*imageClear)(HIMG img, UINT color);
    UINT (*imageLoad)(const BYTE* data, UINT size, HIMG* out);
    /* The writer is called once with the whole result. */
    UINT (*imageSave)(HIMG img, IMAGE_WRITE_FUNCTION* writer, void* param, UINT format, UINT quality);
    UINT (*RGBA)(UINT r, UINT g, UINT b, UINT a);
    UINT (*gCreate)(HIMG img, HGFX* out); /* not supported: 3 */
    UINT (*gAddRef)(HGFX gfx);
    UINT (*gRelease)(HGFX gfx);
    UINT (*gLine)(HGFX gfx, POS x1, POS y1, POS x2, POS y2);
    UINT (*gRectangle)(HGFX gfx, POS x1, POS y1, POS x2, POS y2);
    /* radii: (rx, ry) of top-left, top-right, bottom-right, bottom-left */
    UINT (*gRoundedRectangle)(HGFX gfx, POS x1, POS y1, POS x2, POS y2, const DIM* radii8);
    UINT (*gEllipse)(HGFX gfx, POS x, POS y, DIM rx, DIM ry);
    UINT (*gArc)(HGFX gfx, POS x, POS y, POS rx, POS ry, ANGLE start, ANGLE sweep);
    UINT (*gStar)(HGFX gfx, POS x, POS y, DIM r1, DIM r2, ANGLE start, UINT rays);
    UINT (*gPolygon)(HGFX gfx, const POS* xy, UINT n);
    UINT (*gPolyline)(HGFX gfx, const POS* xy, UINT n);
    UINT (*pathCreate)(HPATH* out);
    UINT (*pathAddRef)(HPATH path);
    UINT (*pathRelease)(HPATH path);
    UINT (*pathMoveTo)(HPATH path, POS x, POS y, BOOL relative);
    UINT (*pathLineTo)(HPATH path, POS x, POS y, BOOL relative);
    UINT (*pathArcTo)(HPATH path, POS x, POS y, ANGLE angle, DIM rx, DIM ry, BOOL large_arc, BOOL sweep, BOOL relative);
    UINT (*pathQuadraticCurveTo)(HPATH path, POS xc, POS yc, POS x, POS y, BOOL relative);
    UINT (*pathBezierCurveTo)(HPATH path, POS xc1, POS yc1, POS xc2, POS yc2, POS x, POS y, BOOL relative);
    UINT (*pathClosePath)(HPATH path);
    UINT (*gDrawPath)(HGFX gfx, HPATH path, UINT mode); /* DRAW_PATH_MODE; 0 draws nothing */
    UINT (*gRotate)(HGFX gfx, ANGLE radians, const POS* cx, const POS* cy);
    UINT (*gTranslate)(HGFX gfx, POS dx, POS dy);
    UINT (*gScale)(HGFX gfx, float sx, float sy);
    UINT (*gSkew)(HGFX gfx, float sx, float sy);
    UINT (*gTransform)(HGFX gfx, POS m11, POS m12, POS m21, POS m22, POS dx, POS dy);
    UINT (*gStateSave)(HGFX gfx);
    /* Pops the clip layers pushed since the matching save, then the state. */
    UINT (*gStateRestore)(HGFX gfx);
    UINT (*gLineWidth)(HGFX gfx, DIM width);
    UINT (*gLineJoin)(HGFX gfx, UINT join);
    UINT (*gLineCap)(HGFX gfx, UINT cap);
    UINT (*gLineColor)(HGFX gfx, UINT color);
    UINT (*gFillColor)(HGFX gfx, UINT color);
    UINT (*gLineGradientLinear)(HGFX gfx, POS x1, POS y1, POS x2, POS y2, const QX_COLOR_STOP* stops, UINT n);
    UINT (*gFillGradientLinear)(HGFX gfx, POS x1, POS y1, POS x2, POS y2, const QX_COLOR_STOP* stops, UINT n);
    UINT (*gLineGradientRadial)(HGFX gfx, POS x, POS y, DIM rx, DIM ry, const QX_COLOR_STOP* stops, UINT n);
    UINT (*gFillGradientRadial)(HGFX gfx, POS x, POS y, DIM rx, DIM ry, const QX_COLOR_STOP* stops, UINT n);
    UINT (*gFillMode)(HGFX gfx, BOOL even_odd); /* not supported: 3 */
    /* class_name: zero-terminated or null */
    UINT (*textCreateForElement)(HTEXT* out, const OSTREL_CHAR* text, UINT length, HELEMENT he, const OSTREL_CHAR* class_name);
    UINT (*textCreateForElementAndStyle)(HTEXT* out, const OSTREL_CHAR* text, UINT length, HELEMENT he,
                                         const OSTREL_CHAR* style, UINT style_length);
    UINT (*textAddRef)(HTEXT text);
    UINT (*textRelease)(HTEXT text);
    UINT (*textGetMetrics)(HTEXT text, DIM* min_width, DIM* max_width, DIM* height, DIM* ascent, DIM* descent, UINT* lines);
    UINT (*textSetBox)(HTEXT text, DIM width, DIM height);
    /* position as on a numeric keypad: 7 top-left ... 5 centre ... 3 bottom-right */
    UINT (*gDrawText)(HGFX gfx, HTEXT text, POS x, POS y, UINT position);
    UINT (*gDrawImage)(HGFX gfx, HIMG img, POS x, POS y, const DIM* w, const DIM* h, const UINT* ix, const UINT* iy,
                       const UINT* iw, const UINT* ih, const float* opacity);
    /* With y null, *x is a length. */
    UINT (*gWorldToScreen)(HGFX gfx, POS* x, POS* y);
    UINT (*gScreenToWorld)(HGFX gfx, POS* x, POS* y);
    UINT (*gPushClipBox)(HGFX gfx, POS x1, POS y1, POS x2, POS y2, float opacity);
    UINT (*gPushClipPath)(HGFX gfx, HPATH path, float opacity);
    UINT (*gPopClip)(HGFX gfx);
    /* Opens a graphics on the bitmap for the painter; what it leaves open is closed after. */
    UINT (*imagePaint)(HIMG img, IMAGE_PAINT_FUNCTION* painter, void* param);
    UINT (*vWrapGfx)(HGFX gfx, VALUE* out);
    UINT (*vWrapImage)(HIMG img, VALUE* out);
    UINT (*vWrapPath)(HPATH path, VALUE* out);
    UINT (*vWrapText)(HTEXT text, VALUE* out);
    /* out gets the handle (not locked) or null when v holds no such object. */
    UINT (*vUnWrapGfx)(const VALUE* v, HGFX* out);
    UINT (*vUnWrapImage)(const VALUE* v, HIMG* out);
    UINT (*vUnWrapPath)(const VALUE* v, HPATH* out);
    UINT (*vUnWrapText)(const VALUE* v, HTEXT* out);
    UINT (*gFlush)(HGFX gfx);
    UINT (*imageCreateFromElement)(HIMG* out, HELEMENT he);
    void* reserved71;
} OSTREL_GRAPHICS_API;

#endif
