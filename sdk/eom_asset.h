/* eom_asset_t: the header of a host-visible object. Its first field points to
   the object's class table; a value holding an asset counts its references
   through the first two entries. Plain C, for hosts and plug-ins as well. */
#ifndef OSTREL_EOM_ASSET_H
#define OSTREL_EOM_ASSET_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct eom_asset_t eom_asset_t;
struct eom_passport_t;

typedef struct eom_asset_class_t {
    long (*asset_add_ref)(eom_asset_t* thing);
    long (*asset_release)(eom_asset_t* thing);
    /* Answers true and the interface (with a reference) for a known name. */
    bool (*asset_query_interface)(eom_asset_t* thing, const char* name, void** out);
    /* The static description of the asset's script-visible members, or null. */
    struct eom_passport_t* (*asset_get_passport)(eom_asset_t* thing);
} eom_asset_class_t;

struct eom_asset_t {
    const eom_asset_class_t* isa;
};

#ifdef __cplusplus
}
#endif

#endif
