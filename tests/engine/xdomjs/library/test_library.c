/* A native library for scripts' tests: its init stores the integer 42, or
   nothing when built with STORE_NOTHING. */
#include "sdk/ostrel.h"

OSTREL_EXPORT void OstrelLibraryInit(const OSTREL_API* api, VALUE* out) {
#ifdef STORE_NOTHING
    (void)api;
    (void)out;
#else
    if (api && api->ValueIntDataSet_api) api->ValueIntDataSet_api(out, 42, 3, 0);
#endif
}
