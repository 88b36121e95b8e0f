/* A small host of libostrel.so, written against the C header alone.

   sample_host ARCHIVE [ROUNDS]

   It opens a window (headless when there is no display), serves the
   document "app://index.htm" and its style sheet from its own resource
   archive through the load-data notification, prints the window's debug
   output, counts clicks with a window handler and supplies the behavior
   "click-meter" that the sample's style sheet names. With ROUNDS it loads the
   document that many times more and prints the time of one load-data round
   trip (notification, data-ready, parse). */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include "ostrel.h"

static const OSTREL_API* api;
static HWINDOW window;
static HSARCHIVE archive;
static unsigned documents_served, styles_served, clicks, meter_events;

/* "app://name" gives "name"; other URIs are not the host's. */
static const OSTREL_CHAR* item_name(const uint16_t* uri) {
    static const char prefix[] = "app://";
    for (size_t i = 0; i < sizeof prefix - 1; ++i)
        if (!uri || uri[i] != (uint16_t)prefix[i]) return NULL;
    return (const OSTREL_CHAR*)(uri + sizeof prefix - 1);
}

static INT meter_proc(void* tag, HELEMENT he, UINT group, void* record) {
    (void)tag;
    (void)he;
    (void)record;
    if (group == GROUP_MOUSE) ++meter_events;
    return 0;
}

static INT click_counter(void* tag, HELEMENT he, UINT group, void* record) {
    (void)he;
    if (group != GROUP_MOUSE) return 0;
    const MOUSE_RECORD* r = (const MOUSE_RECORD*)record;
    if ((r->cmd & 0xFFF) == 0xFF && !(r->cmd & EVENT_SINKING)) ++*(unsigned*)tag; /* "click", bubbling pass */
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

    const OSTREL_CHAR url[] = {'a', 'p', 'p', ':', '/', '/', 'i', 'n', 'd', 'e', 'x', '.', 'h', 't', 'm', 0};
    BOOL loaded = api->OstrelLoadFile_api(window, url);
    printf("loaded: %s; documents served %u, style sheets served %u\n", loaded ? "yes" : "no", documents_served,
           styles_served);
    /* todo: style sheets of <link> elements are requested by the document's
       loading sequence, which this build does not have yet. */
    if (loaded && documents_served) printf("document served from the archive\n");

    if (rounds > 0) {
        double start = now_us();
        for (int i = 0; i < rounds; ++i) api->OstrelLoadFile_api(window, url);
        printf("%.1f us per load-data round trip (notification, data-ready, parse; %d rounds)\n", (now_us() - start) / rounds, rounds);
    }
    printf("clicks counted: %u, click-meter events: %u\n", clicks, meter_events);

    api->OstrelWindowDetachEventHandler_api(window, click_counter, &clicks);
    api->OstrelWindowExec_api(window, OSTREL_WINDOW_SET_STATE, 0, 1); /* close now */
    api->OstrelCloseArchive_api(archive);
    free(bytes);
    return 0;
}
