/* A tiny native behavior plug-in for the view's tests: its factory makes a
   behavior for any name but "none", with the element handle as the tag. */
#include <string.h>
#include "sdk/ostrel.h"

static int init_calls = 0;

static INT plugin_proc(void* tag, HELEMENT he, UINT evtg, void* prms) {
    (void)tag; (void)he; (void)evtg; (void)prms;
    return 0;
}

static INT plugin_factory(const char* name, HELEMENT he, ELEMENT_PROC** out_proc, void** out_tag) {
    if (strcmp(name, "none") == 0) return 0;
    *out_proc = plugin_proc;
    *out_tag = he;
    return 1;
}

OSTREL_EXPORT void OstrelBehaviorFactoryInit(const OSTREL_API* api, OSTREL_BEHAVIOR_FACTORY** entry) {
    (void)api;
    ++init_calls;
    *entry = plugin_factory;
}

OSTREL_EXPORT int test_plugin_init_calls(void) { return init_calls; }
