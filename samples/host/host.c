/* A small host of libostrel.so, written against the C header alone.

   sample_host ARCHIVE [ROUNDS]

   It opens a window (headless when there is no display), serves the
   document "app://sample/index.htm" and its style sheet from its own resource
   archive through the load-data notification, prints the window's debug
   output, counts clicks with a window handler and supplies the behavior
   "click-meter" that the sample's style sheet names. It prints the
   document's element tree and changes the first paragraph's text through
   the table. It attaches a procedure of its own to the button and fires
   clicks at it through the table, which the procedure counts. With ROUNDS it loads the document that many times more and
   prints the time of one load-data round trip (notification, data-ready,
   parse) and of the element functions: walking, attribute reading, setting
   text on the window's thread and from another thread, sending an event
   on the window's thread and from another thread, feeding a mouse record
   to an element, and serialising a document of about 1 MB.

   It draws a gauge into the document's section from the section's draw
   record (the graphics table), takes a picture of the section and counts
   the gauge's pixels; with ROUNDS it also times rectangles and a text line
   drawn into a 1920 x 1080 image and the making of a text for an element.

   Last it loads "app://sample/video.htm", answers its video element's bind request
   and feeds the element a moving pattern from a thread of its own for about
   three seconds while the window's loop runs, then counts the pattern's
   pixels in a picture of the element. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <pthread.h>
#include <time.h>
#include <math.h>
#include "ostrel.h"
#include "ostrel_video.h"

static const OSTREL_API* api;
static HWINDOW window;
static HSARCHIVE archive;
static unsigned documents_served, styles_served, clicks, meter_events, button_clicks;

/* The host's documents are named "app://sample/NAME", so that a relative
   link inside one resolves beside it: "style.css" in "app://sample/index.htm"
   is "app://sample/style.css". (A document named "app://index.htm" would
   have its links resolve below the host name "index.htm", as
   "app://index.htm/style.css".) */
static const char app_prefix[] = "app://sample/";

/* "app://sample/name" gives "name"; other URIs are not the host's. */
static const OSTREL_CHAR* item_name(const uint16_t* uri) {
    for (size_t i = 0; i < sizeof app_prefix - 1; ++i)
        if (!uri || uri[i] != (uint16_t)app_prefix[i]) return NULL;
    return (const OSTREL_CHAR*)(uri + sizeof app_prefix - 1);
}

/* The URL of an archive item as UTF-16, in a buffer of 64 units. */
static const OSTREL_CHAR* app_url(OSTREL_CHAR* out, const char* name) {
    size_t n = 0;
    for (const char* p = app_prefix; *p && n < 63; ++p) out[n++] = (OSTREL_CHAR)*p;
    for (const char* p = name; *p && n < 63; ++p) out[n++] = (OSTREL_CHAR)*p;
    out[n] = 0;
    return out;
}

static INT meter_proc(void* tag, HELEMENT he, UINT group, void* record) {
    (void)tag;
    (void)he;
    (void)record;
    if (group == GROUP_MOUSE) ++meter_events;
    return 0;
}

/* The gauge: a grey dial, a coloured arc for the value and a needle, drawn
   over the section's content box in place of its content. */
static unsigned gauge_records;
static const float gauge_value = 0.7f;

static INT gauge_proc(void* tag, HELEMENT he, UINT group, void* record) {
    (void)tag;
    (void)he;
    if (group == (UINT)GROUP_SUBSCRIPTION_QUERY) {
        *(UINT*)record = GROUP_DRAW;
        return 1;
    }
    if (group != GROUP_DRAW) return 0;
    const DRAW_RECORD* r = (const DRAW_RECORD*)record;
    if (r->layer != 1) return 0;
    ++gauge_records;
    const OSTREL_GRAPHICS_API* g = api->OstrelGraphicsAPI_api();
    const float pi = 3.14159265f;
    float w = (float)(r->area.right - r->area.left), h = (float)(r->area.bottom - r->area.top);
    float cx = (float)r->area.left + w / 2, cy = (float)r->area.top + h - 6;
    float radius = (w / 2 < h - 10 ? w / 2 : h - 10) - 4;
    g->gStateSave(r->gfx);
    g->gLineWidth(r->gfx, 8);
    g->gFillColor(r->gfx, 0);
    g->gLineColor(r->gfx, g->RGBA(200, 200, 200, 255));
    g->gArc(r->gfx, cx, cy, radius, radius, pi, pi);
    g->gLineColor(r->gfx, g->RGBA(30, 160, 60, 255));
    g->gArc(r->gfx, cx, cy, radius, radius, pi, pi * gauge_value);
    HPATH needle = NULL;
    if (g->pathCreate(&needle) == 0) {
        float a = pi + pi * gauge_value;
        g->pathMoveTo(needle, cx, cy, 0);
        g->pathLineTo(needle, cx + radius * 0.9f * cosf(a), cy + radius * 0.9f * sinf(a), 0);
        g->gLineWidth(r->gfx, 2);
        g->gLineColor(r->gfx, g->RGBA(180, 20, 20, 255));
        g->gDrawPath(r->gfx, needle, DRAW_STROKE_ONLY);
        g->pathRelease(needle);
    }
    g->gStateRestore(r->gfx);
    return 1;
}

static INT click_counter(void* tag, HELEMENT he, UINT group, void* record) {
    (void)he;
    if (group != GROUP_MOUSE) return 0;
    const MOUSE_RECORD* r = (const MOUSE_RECORD*)record;
    if ((r->cmd & 0xFFF) == 0xFF && !(r->cmd & EVENT_SINKING)) ++*(unsigned*)tag; /* "click", bubbling pass */
    return 0;
}

/* Counts the "click" behavior events (code 0) that reach the button, once a
   delivery (the bubbling pass). */
static INT button_proc(void* tag, HELEMENT he, UINT group, void* record) {
    (void)he;
    if (group != GROUP_BEHAVIOR_EVENT) return 0;
    const BEHAVIOR_EVENT_PARAMS* r = (const BEHAVIOR_EVENT_PARAMS*)record;
    if ((r->cmd & 0xFFF) == 0 && !(r->cmd & EVENT_SINKING)) ++*(unsigned*)tag;
    return 0;
}

static uint32_t on_notification(OSTREL_CALLBACK_NOTIFICATION* n, void* param) {
    (void)param;
    if (n->code == OSTREL_SC_LOAD_DATA) {
        OSTREL_LOAD_DATA* r = (OSTREL_LOAD_DATA*)n;
        const OSTREL_CHAR* name = item_name(r->uri);
        if (!name) return OSTREL_LOAD_DEFAULT;
        const BYTE* data = NULL;
        UINT length = 0;
        if (!api->OstrelGetArchiveItem_api(archive, name, &data, &length)) return OSTREL_LOAD_DISCARD;
        api->OstrelDataReady_api(window, (const OSTREL_CHAR*)r->uri, data, length);
        if (r->dataType == 0) ++documents_served;
        if (r->dataType == 2) ++styles_served;
        return OSTREL_LOAD_DEFAULT;
    }
    if (n->code == OSTREL_SC_ATTACH_BEHAVIOR) {
        OSTREL_ATTACH_BEHAVIOR* r = (OSTREL_ATTACH_BEHAVIOR*)n;
        if (strcmp(r->behaviorName, "click-meter") == 0) {
            r->elementProc = (void*)&meter_proc;
            r->elementTag = NULL;
        }
    }
    return 0;
}

static void print_debug(void* param, UINT subsystem, UINT severity, const OSTREL_CHAR* text, UINT length) {
    (void)param;
    printf("debug %u/%u: ", subsystem, severity);
    for (UINT i = 0; i < length; ++i) putchar(text[i] < 128 ? (int)text[i] : '?');
    if (!length || text[length - 1] != '\n') putchar('\n');
}

static unsigned char* read_file(const char* path, UINT* length) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* bytes = size > 0 ? malloc((size_t)size) : NULL;
    if (bytes && fread(bytes, 1, (size_t)size, f) != (size_t)size) {
        free(bytes);
        bytes = NULL;
    }
    fclose(f);
    *length = bytes ? (UINT)size : 0;
    return bytes;
}

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static void print_name(const char* text, UINT length, void* param) {
    (void)param;
    printf("%.*s", (int)length, text);
}

static void print_text(const OSTREL_CHAR* text, UINT length, void* param) {
    (void)param;
    for (UINT i = 0; i < length; ++i) putchar(text[i] < 128 ? (int)text[i] : '?');
}

/* Prints the element and its element children, one per line, indented by depth. */
static void print_tree(HELEMENT he, int depth) {
    printf("%*s", depth * 2, "");
    api->OstrelGetElementTypeCB_api(he, print_name, NULL);
    printf(" \"");
    api->OstrelGetAttributeByNameCB_api(he, "class", print_text, NULL);
    printf("\"\n");
    UINT count = 0;
    api->OstrelGetChildrenCount_api(he, &count);
    for (UINT i = 0; i < count; ++i) {
        HELEMENT child = NULL;
        if (api->OstrelGetNthChild_api(he, i, &child) == 0) print_tree(child, depth + 1);
    }
}

/* The first element of the tag in document order, or NULL. */
static HELEMENT find_first(HELEMENT he, const char* tag) {
    const char* name = NULL;
    if (api->OstrelGetElementType_api(he, &name) == 0 && strcmp(name, tag) == 0) return he;
    UINT count = 0;
    api->OstrelGetChildrenCount_api(he, &count);
    for (UINT i = 0; i < count; ++i) {
        HELEMENT child = NULL, found = NULL;
        if (api->OstrelGetNthChild_api(he, i, &child) == 0 && (found = find_first(child, tag))) return found;
    }
    return NULL;
}

static void print_bytes(const BYTE* bytes, UINT length, void* param) {
    (void)param;
    printf("%.*s\n", (int)length, (const char*)bytes);
}

static void ignore_bytes(const BYTE* bytes, UINT length, void* param) {
    (void)bytes;
    *(double*)param += length;
}

static void ignore_text(const OSTREL_CHAR* text, UINT length, void* param) {
    (void)text;
    (void)length;
    (void)param;
}

/* Fires "click" at the button through the table the given number of times. */
static void fire_clicks(HELEMENT button, int times) {
    BEHAVIOR_EVENT_PARAMS click;
    memset(&click, 0, sizeof click);
    click.cmd = 0; /* "click" */
    click.target = button;
    click.source = button;
    for (int i = 0; i < times; ++i) api->OstrelFireEvent_api(&click, 0, NULL);
}

struct event_sender {
    HELEMENT he;
    int rounds;
    double ns;
};

/* Sends events to the element from a thread of its own while the window's
   thread runs the loop, then ends the loop. */
static void* send_elsewhere(void* arg) {
    struct event_sender* t = arg;
    BOOL handled = 0;
    api->OstrelSendEvent_api(t->he, 0xF0, t->he, 0, &handled); /* the loop runs from here on */
    double start = now_us();
    for (int i = 0; i < t->rounds; ++i) api->OstrelSendEvent_api(t->he, 0xF0, t->he, 0, &handled);
    t->ns = (now_us() - start) * 1000 / t->rounds;
    api->OstrelExec_api(OSTREL_EXEC_QUIT, 0, 0);
    return NULL;
}

struct text_setter {
    HELEMENT he;
    int rounds;
    double us;
};

/* Sets the paragraph's text from a thread of its own while the window's
   thread runs the loop, then ends the loop. */
static void* set_text_elsewhere(void* arg) {
    struct text_setter* t = arg;
    const OSTREL_CHAR text[] = {'e', 'l', 's', 'e', 'w', 'h', 'e', 'r', 'e'};
    api->OstrelSetElementText_api(t->he, text, 9); /* the loop runs from here on */
    double start = now_us();
    for (int i = 0; i < t->rounds; ++i) api->OstrelSetElementText_api(t->he, text, 9);
    t->us = (now_us() - start) / t->rounds;
    api->OstrelExec_api(OSTREL_EXEC_QUIT, 0, 0);
    return NULL;
}

/* Times the element functions on the loaded document and on a document of about 1 MB. */
static void time_element_functions(int rounds, const OSTREL_CHAR* url) {
    HELEMENT root = NULL, body = NULL, p = NULL;
    api->OstrelGetRootElement_api(window, &root);
    p = find_first(root, "p");
    body = find_first(root, "body");
    if (!p || !body) return;
    int n = rounds * 1000;
    double start = now_us();
    for (int i = 0; i < n; ++i) {
        HELEMENT child = NULL;
        api->OstrelGetNthChild_api(body, (UINT)(i & 1), &child);
    }
    printf("%.0f ns per OstrelGetNthChild_api\n", (now_us() - start) * 1000 / n);
    start = now_us();
    for (int i = 0; i < n; ++i) api->OstrelGetAttributeByNameCB_api(p, "class", ignore_text, NULL);
    printf("%.0f ns per OstrelGetAttributeByNameCB_api\n", (now_us() - start) * 1000 / n);

    const OSTREL_CHAR text[] = {'h', 'e', 'r', 'e'};
    start = now_us();
    for (int i = 0; i < rounds; ++i) api->OstrelSetElementText_api(p, text, 4);
    printf("%.2f us per OstrelSetElementText_api on the window's thread\n", (now_us() - start) / rounds);
    struct text_setter setter = {p, rounds, 0};
    pthread_t thread;
    if (pthread_create(&thread, NULL, set_text_elsewhere, &setter) == 0) {
        api->OstrelExec_api(OSTREL_EXEC_RUN, 0, 0);
        pthread_join(thread, NULL);
        printf("%.2f us per OstrelSetElementText_api from another thread\n", setter.us);
    }

    /* Events go through the whole dispatch: fewer of them. */
    int events = rounds * 10;
    BOOL handled = 0;
    start = now_us();
    for (int i = 0; i < events; ++i) api->OstrelSendEvent_api(p, 0xF0, p, 0, &handled);
    printf("%.0f ns per OstrelSendEvent_api on the window's thread\n", (now_us() - start) * 1000 / events);
    struct event_sender sender = {p, rounds, 0};
    if (pthread_create(&thread, NULL, send_elsewhere, &sender) == 0) {
        api->OstrelExec_api(OSTREL_EXEC_RUN, 0, 0);
        pthread_join(thread, NULL);
        printf("%.0f ns per OstrelSendEvent_api from another thread\n", sender.ns);
    }
    MOUSE_RECORD mouse;
    memset(&mouse, 0, sizeof mouse);
    mouse.cmd = 2; /* "mousemove" */
    mouse.target = p;
    mouse.pos.x = mouse.view_pos.x = 5;
    mouse.pos.y = mouse.view_pos.y = 5;
    start = now_us();
    for (int i = 0; i < events; ++i) api->OstrelTraverseUIEvent_api(GROUP_MOUSE, &mouse, &handled);
    printf("%.0f ns per OstrelTraverseUIEvent_api mouse record\n", (now_us() - start) * 1000 / events);

    /* About 1 MB of paragraphs with attributes and inline elements. */
    static const char head[] = "<html><body>", tail[] = "</body></html>";
    static const char item[] = "<p class=\"item\" title=\"a &amp; b\">Some <b>bold</b> text, an <i>italic</i> word.</p>\n";
    size_t items = (1u << 20) / (sizeof item - 1), size = sizeof head - 1 + items * (sizeof item - 1) + sizeof tail - 1;
    char* big = malloc(size + 1);
    if (!big) return;
    char* at = big;
    memcpy(at, head, sizeof head - 1), at += sizeof head - 1;
    for (size_t i = 0; i < items; ++i) memcpy(at, item, sizeof item - 1), at += sizeof item - 1;
    memcpy(at, tail, sizeof tail - 1);
    if (api->OstrelLoadHtml_api(window, (const BYTE*)big, (UINT)size, url) &&
        api->OstrelGetRootElement_api(window, &root) == 0) {
        double bytes = 0;
        int times = rounds / 100 > 0 ? rounds / 100 : 1;
        start = now_us();
        for (int i = 0; i < times; ++i) api->OstrelGetElementHtmlCB_api(root, 1, ignore_bytes, &bytes);
        printf("%.0f MB/s of OstrelGetElementHtmlCB_api on a %.1f MB document\n", bytes / (now_us() - start),
               bytes / times / (1 << 20));
    }
    free(big);
}

/* Counts the pixels with red, green or blue in them (B, G, R, A bytes). */
static INT count_coloured(void* param, const BYTE* data, UINT size) {
    for (UINT i = 0; i + 3 < size; i += 4)
        if ((data[i] != data[i + 1] || data[i + 1] != data[i + 2]) && data[i + 3]) ++*(unsigned*)param;
    return 1;
}

struct timing {
    const OSTREL_GRAPHICS_API* g;
    HTEXT text;
    int rounds;
    double rect_ns, text_ns;
};

static void timed_painter(void* param, HGFX gfx, UINT width, UINT height) {
    struct timing* t = (struct timing*)param;
    (void)width;
    (void)height;
    t->g->gFillColor(gfx, t->g->RGBA(20, 80, 200, 255));
    t->g->gLineColor(gfx, t->g->RGBA(0, 0, 0, 255));
    int n = t->rounds * 10;
    double start = now_us();
    for (int i = 0; i < n; ++i) t->g->gRectangle(gfx, (float)(i % 1800), (float)(i % 1000), (float)(i % 1800 + 100), (float)(i % 1000 + 60));
    t->rect_ns = (now_us() - start) * 1000.0 / n;
    start = now_us();
    for (int i = 0; i < n; ++i) t->g->gDrawText(gfx, t->text, (float)(i % 1800), (float)(i % 1000), 7);
    t->text_ns = (now_us() - start) * 1000.0 / n;
}

/* Rectangles and a laid-out line into a 1920 x 1080 image; texts made for an element. */
static void time_graphics(const OSTREL_GRAPHICS_API* g, HELEMENT he, int rounds) {
    static const OSTREL_CHAR line[] = {'T', 'h', 'e', ' ', 'g', 'a', 'u', 'g', 'e', ' ', 'r', 'e', 'a', 'd', 's',
                                       ' ', 's', 'e', 'v', 'e', 'n', 't', 'y', ' ', 'p', 'e', 'r', ' ', 'c', 'e',
                                       'n', 't'};
    const UINT n = sizeof line / sizeof *line;
    struct timing t = {g, NULL, rounds, 0, 0};
    double start = now_us();
    for (int i = 0; i < rounds; ++i) {
        HTEXT text = NULL;
        if (g->textCreateForElement(&text, line, n, he, NULL) == 0) g->textRelease(text);
    }
    double create_us = (now_us() - start) / rounds;
    HIMG big = NULL;
    if (g->textCreateForElement(&t.text, line, n, he, NULL) != 0 || g->imageCreate(&big, 1920, 1080, 1) != 0) return;
    g->imagePaint(big, timed_painter, &t);
    printf("%.0f ns per gRectangle, %.0f ns per gDrawText of a line (1920 x 1080 image), %.1f us per "
           "textCreateForElement\n", t.rect_ns, t.text_ns, create_us);
    g->imageRelease(big);
    g->textRelease(t.text);
}

/* ---- the video page */

enum { VIDEO_W = 320, VIDEO_H = 180, VIDEO_FRAMES = 180 };
static OSTREL_VIDEO_SINK* sink;

/* The bind request: the first (reason 0) is accepted, the second brings the
   sink, which the host keeps. */
static INT video_proc(void* tag, HELEMENT he, UINT group, void* record) {
    (void)tag;
    (void)he;
    if (group == (UINT)GROUP_SUBSCRIPTION_QUERY) {
        *(UINT*)record = GROUP_BEHAVIOR_EVENT;
        return 1;
    }
    if (group != GROUP_BEHAVIOR_EVENT) return 0;
    const BEHAVIOR_EVENT_PARAMS* r = (const BEHAVIOR_EVENT_PARAMS*)record;
    if (r->cmd != OSTREL_VIDEO_BIND_REQUEST) return 0;
    if (r->reason && !sink) {
        sink = (OSTREL_VIDEO_SINK*)(uintptr_t)r->reason;
        sink->ops->add_ref(sink);
    }
    return 1;
}

/* Diagonal bands of three colours, moved `t` pixels to the right; B, G, R, A. */
static void paint_pattern(unsigned char* px, int t) {
    static const unsigned char colours[3][4] = {{200, 80, 30, 255}, {40, 170, 240, 255}, {90, 200, 60, 255}};
    for (int y = 0; y < VIDEO_H; ++y)
        for (int x = 0; x < VIDEO_W; ++x) memcpy(px + 4 * (y * VIDEO_W + x), colours[((x + y - t + 3000) / 24) % 3], 4);
}

struct video_feeder {
    int fed;
    double us_per_frame;
};

/* Feeds the frames about 16 ms apart from a thread of its own, then ends the loop. */
static void* feed_video(void* arg) {
    struct video_feeder* f = arg;
    unsigned char* px = malloc((size_t)VIDEO_W * VIDEO_H * 4);
    if (px) {
        double spent = 0;
        for (int i = 0; i < VIDEO_FRAMES; ++i) {
            paint_pattern(px, i * 3);
            double start = now_us();
            if (sink->ops->put_frame(sink, px, (uint32_t)VIDEO_W * VIDEO_H * 4)) ++f->fed;
            spent += now_us() - start;
            struct timespec pause = {0, 16 * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
        f->us_per_frame = spent / VIDEO_FRAMES;
        free(px);
    }
    api->OstrelExec_api(OSTREL_EXEC_QUIT, 0, 0);
    return NULL;
}

static void show_video(void) {
    OSTREL_CHAR url[64];
    app_url(url, "video.htm");
    HELEMENT root = NULL, screen = NULL;
    if (!api->OstrelLoadFile_api(window, url) || api->OstrelGetRootElement_api(window, &root) != 0) return;
    if (!(screen = find_first(root, "video")) || api->OstrelAttachEventHandler_api(screen, video_proc, NULL) != 0) return;
    /* "custom-video" asks for its host when told to. */
    BOOL handled = 0;
    api->OstrelSendEvent_api(screen, OSTREL_VIDEO_ASK_HOST, screen, 0, &handled);
    if (!sink) {
        printf("video: the element offered no sink\n");
        return;
    }
    struct video_feeder feeder = {0, 0};
    pthread_t thread;
    if (sink->ops->begin_stream(sink, VIDEO_W, VIDEO_H, OSTREL_VIDEO_RGB32, NULL) &&
        pthread_create(&thread, NULL, feed_video, &feeder) == 0) {
        api->OstrelExec_api(OSTREL_EXEC_RUN, 0, 0);
        pthread_join(thread, NULL);
    }
    unsigned drawn = 0;
    const OSTREL_GRAPHICS_API* g = api->OstrelGraphicsAPI_api();
    HIMG picture = NULL;
    if (g->imageCreateFromElement(&picture, screen) == 0) {
        g->imageSave(picture, count_coloured, &drawn, OSTREL_IMAGE_RAW, 0);
        g->imageRelease(picture);
    }
    printf("video: fed %d frames of %dx%d (%.0f us per put_frame), %u coloured pixels shown\n", feeder.fed, VIDEO_W,
           VIDEO_H, feeder.us_per_frame, drawn);
    sink->ops->end_stream(sink);
    sink->ops->release(sink);
    sink = NULL;
    api->OstrelDetachEventHandler_api(screen, video_proc, NULL);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: sample_host ARCHIVE [ROUNDS]\n");
        return 2;
    }
    int rounds = argc > 2 ? atoi(argv[2]) : 0;
    UINT length = 0;
    unsigned char* bytes = read_file(argv[1], &length);
    api = OstrelAPI();
    archive = bytes ? api->OstrelOpenArchive_api(bytes, length) : NULL;
    if (!archive) {
        fprintf(stderr, "sample_host: %s is not a resource archive\n", argv[1]);
        return 1;
    }

    api->OstrelSetupDebugOutput_api(NULL, NULL, print_debug);
    tagRECT frame = {100, 100, 700, 500};
    window = api->OstrelCreateWindow_api(0x6, &frame, NULL, NULL, NULL);
    if (!window) {
        fprintf(stderr, "sample_host: no window\n");
        return 1;
    }
    api->OstrelSetCallback_api(window, on_notification, NULL);
    api->OstrelSetupDebugOutput_api(window, NULL, print_debug);
    api->OstrelWindowAttachEventHandler_api(window, click_counter, &clicks, GROUP_MOUSE);

    OSTREL_CHAR url[64];
    app_url(url, "index.htm");
    BOOL loaded = api->OstrelLoadFile_api(window, url);
    printf("loaded: %s; documents served %u, style sheets served %u\n", loaded ? "yes" : "no", documents_served,
           styles_served);
    if (loaded && documents_served) printf("document served from the archive\n");

    HELEMENT root = NULL;
    if (loaded && api->OstrelGetRootElement_api(window, &root) == 0 && root) {
        printf("element tree (tag \"class\"):\n");
        print_tree(root, 1);
        HELEMENT p = find_first(root, "p");
        const OSTREL_CHAR text[] = {'C', 'h', 'a', 'n', 'g', 'e', 'd', ' ', 'b', 'y', ' ', 't', 'h', 'e', ' ', 'h', 'o', 's', 't'};
        if (p && api->OstrelSetElementText_api(p, text, sizeof text / sizeof *text) == 0) {
            printf("first paragraph now: ");
            api->OstrelGetElementHtmlCB_api(p, 1, print_bytes, NULL);
        }
        HELEMENT button = find_first(root, "button");
        if (button && api->OstrelAttachEventHandler_api(button, button_proc, &button_clicks) == 0) {
            fire_clicks(button, 3);
            printf("button clicks fired through the table: %u\n", button_clicks);
            api->OstrelDetachEventHandler_api(button, button_proc, &button_clicks);
        }
    }

    HELEMENT gauge = root ? find_first(root, "section") : NULL;
    if (gauge && api->OstrelAttachEventHandler_api(gauge, gauge_proc, NULL) == 0) {
        const OSTREL_GRAPHICS_API* g = api->OstrelGraphicsAPI_api();
        HIMG picture = NULL;
        unsigned drawn = 0;
        if (g->imageCreateFromElement(&picture, gauge) == 0) {
            g->imageSave(picture, count_coloured, &drawn, OSTREL_IMAGE_RAW, 0);
            g->imageRelease(picture);
        }
        printf("gauge drawn from %u draw record(s): %u coloured pixels\n", gauge_records, drawn);
        if (rounds > 0) time_graphics(g, gauge, rounds);
        api->OstrelDetachEventHandler_api(gauge, gauge_proc, NULL);
    }

    if (rounds > 0) {
        double start = now_us();
        for (int i = 0; i < rounds; ++i) api->OstrelLoadFile_api(window, url);
        printf("%.1f us per load-data round trip (notification, data-ready, parse; %d rounds)\n", (now_us() - start) / rounds, rounds);
        time_element_functions(rounds, url);
    }
    printf("clicks counted: %u, click-meter events: %u\n", clicks, meter_events);
    show_video();

    api->OstrelWindowDetachEventHandler_api(window, click_counter, &clicks);
    api->OstrelWindowExec_api(window, OSTREL_WINDOW_SET_STATE, 0, 1); /* close now */
    api->OstrelCloseArchive_api(archive);
    free(bytes);
    return 0;
}
