#pragma once
// The process-wide table of host handles. Host programs never get pointers to
// engine objects: each element, node, image, path, graphics surface or text
// layout that crosses the host API travels as a 64-bit handle indexing one of
// 256 entries:
//
//   bits 0-7 slot, bits 8-11 type, bits 12-62 serial, bit 63 always set
//
// The serial grows with every handle made, so a handle whose entry was freed
// or reused no longer matches the value stored in its slot and is refused
// instead of yielding another object. Failures store a code as the process-wide
// last error (read it right after the failing call); a successful lookup
// stores 0. Every operation is safe from any thread.
namespace tool {
class resource;
}

namespace sh {

// Handle types used by the engine.
enum : long long {
    TYPE_NODE = 1, // elements, text and comment nodes
    TYPE_GRAPHICS = 2,
    TYPE_IMAGE = 3,
    TYPE_PATH = 4,
    TYPE_TEXT_LAYOUT = 5,
};

// Last-error codes.
enum : long long {
    ERR_NOT_INITIALIZED = 0x10000001,
    ERR_NO_FREE_ENTRY = 0x10000002,
    ERR_INVALID_HANDLE = 0x10000003, // null, stale, or a duplicate with a broken link
    ERR_SHUTTING_DOWN = 0x10000004,
    ERR_SLOT_OUT_OF_RANGE = 0x10000005,
    ERR_BAD_ARGUMENT = 0x10000006,
    ERR_LOCKED = 0x10000007,
    ERR_REFUSED = 0x10000009, // bound to another thread, or may not be duplicated
};

// Creation flags (bits 24-31 of an entry's flag word) and the entry marks below them.
enum : unsigned {
    FLAG_HAS_DUPLICATES = 0x1,
    FLAG_IS_DUPLICATE = 0x2,
    FLAG_NO_DUPLICATE = 0x10000000,
    FLAG_THREAD_BOUND = 0x20000000, // only the creating thread may use it
};

// Ten 32-bit words; the caller sets `size` to 40 before asking.
struct STATISTIC_DATA {
    int size;
    int reserved1;
    int created;
    int duplicates;
    int reserved4;
    int live;           // entries in use
    int dup_balance;    // +1 per duplicate made, -1 per entry freed
    int reserved7;
    int broken_links;   // duplicate links found not to match a live entry
    int next_slot;      // where the next search for a free entry starts
};
static_assert(sizeof(STATISTIC_DATA) == 40);

// Allocates the empty table (or empties it again) and leaves any shutdown state.
bool initialize();

// A new handle for `object` in the first free entry from the search start; null
// with ERR_NO_FREE_ENTRY when all 256 are in use. The table holds no reference.
void* create_handle(tool::resource* object, long long type);
void* create_handle_ex(tool::resource* object, long long type, unsigned long unused, unsigned flags);

// The host's own references: the first lock adds one reference to the object
// and the last unlock releases it, however often it was locked. A duplicate's
// lock holds the object of its primary entry. Unlocking an unlocked handle
// answers false.
bool lock_handle(void* h);
bool unlock_handle(void* h);
// Drops every lock (releasing the object once when there was one), frees a
// plain entry, and answers whether the handle was locked. Works during shutdown.
bool unlock_handle_if_locked(void* h);

// Frees the entry; a locked one is refused with ERR_LOCKED. A primary entry
// hands its object to its first duplicate; a duplicate leaves its chain.
bool release_handle(void* h);
// Frees the entry of an object that is going away together with all its
// duplicates, which would otherwise outlive the object.
bool release_object_handle(void* h);

// Duplicates (made only by hosts): a new handle for the same object, linked
// after `h`. Duplicating a duplicate duplicates its primary.
void* dup_handle(void* h);
long long get_handle_duplication_cnt(void* h); // -1 with ERR_BAD_ARGUMENT when it has none
bool is_child_handle(void* h); // a duplicate
bool is_dup_handle(void* h);   // has duplicates or is one
bool is_valid_handle(void* h);

// The object, that of the primary entry for a duplicate; null on error. Works during shutdown.
tool::resource* get_resource_from_handle(void* h);
// Bits 8-11 of any value; nothing is checked.
long long get_handle_type(void* h);
// Replaces the object of an unlocked entry without duplicate links; otherwise nothing.
void set_handle_resource(void* h, tool::resource* object);
// ORs creation flags (bits 24-31) in; bits are never cleared.
bool set_handle_flags(void* h, unsigned flags);
unsigned get_handle_flags(void* h); // 0 on error
void* get_entry_handle(long long slot); // 0 when free or on error

long long get_entries_no(); // 256
long long get_types_no();   // 16
long long get_keys_no_bits(); // 52: the bits above slot and type
bool get_statistic_data(STATISTIC_DATA* data);
long long get_last_error();
void set_last_error(long long code);

// Shutdown: marks the table as shutting down and calls `callback` for every
// entry in use, without the table's lock. A callback that answers false ends
// it early and returns the table to the running state. Afterwards the table
// stays marked and lookups refuse with ERR_SHUTTING_DOWN, except releasing,
// object access and dropping locks.
using shutdown_callback = bool (*)(void* handle, void* param);
bool user_shutdown(shutdown_callback callback, void* param);
bool set_shutdown(bool on); // answers `on`, or false without a table
// user_shutdown with _shutdown; false when a shutdown is under way already.
bool shutdown();
// Drops the handle's locks and frees it.
bool _shutdown(void* handle, void* param);

} // namespace sh
