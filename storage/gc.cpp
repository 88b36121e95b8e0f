// Collection of records no longer reachable from the root object.
#include "storage/database.h"

// todo: the mark-and-sweep collector over the committed state is not built
// yet; until it is, a collection frees nothing and only counts as done for
// the running transaction.
void dbDatabase::startGC()
{
    gcDone = true;
    allocatedDelta = 0;
}
