/* A native library for scripts' tests: its init stores the integer 42, or
   nothing when built with STORE_NOTHING; built with LEAK_BLOCKS it also
   loses blocks it allocated, a leak the sanitizer build must report. */
#include <stdlib.h>
#include "sdk/ostrel.h"

OSTREL_EXPORT void OstrelLibraryInit(const OSTREL_API* api, VALUE* out) {
#ifdef STORE_NOTHING
    (void)api;
    (void)out;
#else
#ifdef LEAK_BLOCKS
    static void* volatile block;
    for (int i = 0; i < 8; ++i) block = malloc(100);
    block = 0;
#endif
    if (api && api->ValueIntDataSet_api) api->ValueIntDataSet_api(out, 42, 3, 0);
#endif
}
