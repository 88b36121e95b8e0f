/*
 * Wraps libuv's recursive mutex in raw storage, and makes the process-wide one on the first call
 * of lock().
 */
#include "tool/mutex.h"
#include <uv.h>
#include <cstdlib>

namespace tool {

// mutex.h does not include uv.h, so its 64 bytes are checked here.
static_assert(sizeof(uv_mutex_t) <= 64 && alignof(uv_mutex_t) <= 8);

static uv_mutex_t* native(unsigned char* s) { return reinterpret_cast<uv_mutex_t*>(s); }

mutex::mutex() {
    if (uv_mutex_init_recursive(native(storage)) != 0) std::abort();
}
mutex::~mutex() { uv_mutex_destroy(native(storage)); }
void mutex::lock() { uv_mutex_lock(native(storage)); }
void mutex::unlock() { uv_mutex_unlock(native(storage)); }

mutex& lock() {
    static mutex m;
    return m;
}

} // namespace tool
