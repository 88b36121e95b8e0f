/* The host header compiles as C99: a host in plain C reads the version. */
#include "sdk/ostrel.h"

UINT c_host_table_version(void) {
    const OSTREL_API* api = OstrelAPI();
    VALUE v;
    UINT type = 99;
    api->ValueInit_api(&v);
    api->ValueType_api(&v, &type, NULL);
    api->ValueClear_api(&v);
    return type == 0 ? (UINT)api->version : 0;
}
