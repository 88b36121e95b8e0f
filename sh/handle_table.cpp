/*
 * Hands out 64-bit handles for resources and resolves them through one fixed table, where several
 * duplicate handles can share one object. A duplicate holds no object itself; lookups go from it
 * to its primary entry, and the chain links are handles, not pointers, so a stale link is noticed.
 * Creating a handle takes no reference: the first lock on an entry does, and the last unlock gives
 * it back. Table state is guarded by table_lock, which must be re-entrant because _shutdown calls
 * release_handle while holding it. Call initialize first; shutdown then walks the slots and frees
 * what is left.
 */
#include "sh/handle_table.h"
#include <uv.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include "tool/mutex.h"
#include "tool/resource.h"

namespace sh {

namespace {

// The slot number fills the low 8 bits of a handle, so this size and the 0xFF masks must change
// together.
constexpr int entries_no = 256;
// Set in each handle, so a live handle is never 0, the value that marks a free entry.
constexpr uint64_t handle_mark = 1ull << 63;
// 51 serial bits shifted left by 12 end at bit 62, just below the mark bit.
constexpr uint64_t serial_mask = (1ull << 51) - 1;
// Callers can set only the top eight flag bits through create_handle_ex and set_handle_flags.
constexpr unsigned creation_flags = 0xFF000000;

struct entry {
    uint64_t handle;        // 0 = free
    tool::resource* object; // null for a duplicate
    uint64_t primary;       // a duplicate's primary entry
    uint64_t link_back;     // primary: its number of duplicates; duplicate: the handle before it in the chain
    uint64_t link_forward;  // the next duplicate in the chain, 0 = none
    unsigned flags;
    // Counts the locks of this handle alone; a primary and its duplicates each hold their own
    // object reference while locked.
    uint64_t lock_count;
    uint64_t thread;
    unsigned releasing; // owner: last-lock releases of its object under way outside the table's lock
};

enum : unsigned {
    STATE_INITIALIZED = 0x1,
    STATE_SHUTTING_DOWN = 0x2,
    STATE_FULL = 0x4,
    STATE_SHUTDOWN_RUNNING = 0x10, // releases only match the handle
};

// What a lookup checks besides a live matching entry.
enum class access {
    read,    // not while shutting down; locked entries pass
    object,  // also while shutting down; locked entries pass
    release, // also while shutting down; not locked
    full,    // not while shutting down; not locked
    match,   // nothing more
};

tool::mutex table_lock;
entry* table = nullptr;
unsigned state = 0;
uint64_t serial = 0;
STATISTIC_DATA stats{};
// One value shared by all threads, not one per thread; atomic because it is read and written
// outside table_lock too.
std::atomic<long long> last_error{0};

uint64_t value_of(void* h) { return uint64_t(reinterpret_cast<uintptr_t>(h)); }
void* as_handle(uint64_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }
uint64_t this_thread() { return uint64_t(uv_thread_self()); }

template <typename T> T fail(long long code, T result) {
    last_error = code;
    return result;
}

// The live entry stored under `h`, or null. note: callers hold table_lock.
entry* live_entry(uint64_t h) {
    // The mask keeps the index within 0 to 255 for any input, and comparing the whole value
    // rejects stale handles. If 0x8000000000007005 is freed and slot 5 is reused with serial 8,
    // the slot holds 0x8000000000008005 and the old handle no longer matches. The table must exist
    // already.
    if (!h) return nullptr;
    entry& e = table[h & 0xFF];
    return e.handle == h ? &e : nullptr;
}

// Checks run from general to specific, so a locked entry during shutdown reports ERR_SHUTTING_DOWN
// rather than ERR_LOCKED. Success resets the last error to 0. The returned pointer may be used
// only while table_lock is held.
entry* lookup(uint64_t h, access a) {
    if (!table) return fail<entry*>(ERR_NOT_INITIALIZED, nullptr);
    entry* e = live_entry(h);
    if (!e) return fail<entry*>(ERR_INVALID_HANDLE, nullptr);
    if (a != access::match) {
        if ((a == access::read || a == access::full) && (state & STATE_SHUTTING_DOWN))
            return fail<entry*>(ERR_SHUTTING_DOWN, nullptr);
        if ((e->flags & FLAG_THREAD_BOUND) && e->thread != this_thread())
            return fail<entry*>(ERR_REFUSED, nullptr);
        if ((a == access::release || a == access::full) && e->lock_count)
            return fail<entry*>(ERR_LOCKED, nullptr);
    }
    last_error = 0;
    return e;
}

template <typename T> T broken_link(T result) {
    ++stats.broken_links;
    return fail(ERR_INVALID_HANDLE, result);
}

// The entry that holds the object: the entry itself, or a duplicate's primary.
entry* owner_of(entry& e) {
    if (!(e.flags & FLAG_IS_DUPLICATE)) return &e;
    entry* p = live_entry(e.primary);
    return p ? p : broken_link<entry*>(nullptr);
}

// Every slot is looked at once, from the stored search start on.
int find_free_slot() {
    // The flag spares a full scan on each attempt while the table is full; clear_entry resets it.
    if (state & STATE_FULL) return -1;
    // The stored start is one past the last slot taken, so after slot 255 it is 256 and wraps to
    // 0.
    int start = stats.next_slot >= entries_no ? 0 : stats.next_slot;
    for (int i = 0; i < entries_no; ++i) {
        int slot = (start + i) % entries_no;
        if (!table[slot].handle) {
            stats.next_slot = slot + 1;
            return slot;
        }
    }
    state |= STATE_FULL;
    return -1;
}

entry& fill_entry(int slot, tool::resource* object, long long type, unsigned flags) {
    entry& e = table[slot];
    e = entry{};
    e.object = object;
    // Serial, type and slot are packed side by side: serial 1, type 2 and slot 5 give
    // 0x8000000000001205. The type is cut to 4 bits, so a type of 16 would be stored as 0.
    e.handle = handle_mark | ((++serial & serial_mask) << 12) | (uint64_t(type & 0xF) << 8) | uint64_t(slot);
    e.thread = this_thread();
    e.flags |= flags & creation_flags;
    ++stats.live;
    last_error = 0;
    return e;
}

void clear_entry(entry& e) {
    // The slot has to be read from the handle before the entry is wiped.
    int slot = int(e.handle & 0xFF);
    e = entry{};
    --stats.live;
    --stats.dup_balance;
    // The freed slot is the next one tried; the new serial keeps its old handle from matching.
    stats.next_slot = slot;
    state &= ~STATE_FULL;
}

// Unlinks the entry from its duplicates and clears it, without touching the object's reference
// count. Links are checked before anything is written, so a false result leaves the entry and its
// chain as they were. Callers hold table_lock.
bool free_entry(entry& e) {
    if (e.flags & FLAG_IS_DUPLICATE) {
        entry* prev = live_entry(e.link_back);
        entry* primary = live_entry(e.primary);
        entry* next = live_entry(e.link_forward);
        if (!prev || !primary || (e.link_forward && !next)) return broken_link(false);
        prev->link_forward = e.link_forward;
        if (next) next->link_back = e.link_back;
        // On a primary, link_back is a count, not a handle; at zero it becomes a plain entry
        // again.
        if (--primary->link_back == 0) {
            primary->flags &= ~FLAG_HAS_DUPLICATES;
            primary->link_forward = 0;
        }
    } else if (e.flags & FLAG_HAS_DUPLICATES) {
        // The first duplicate becomes the primary of the rest.
        entry* first = live_entry(e.link_forward);
        if (!first) return broken_link(false);
        // This pass only checks the chain; the next one rewrites it and can therefore use each
        // entry without a null test.
        for (uint64_t d = first->link_forward; d;) {
            entry* x = live_entry(d);
            if (!x) return broken_link(false);
            d = x->link_forward;
        }
        for (uint64_t d = first->link_forward; d;) {
            entry* x = live_entry(d);
            x->primary = first->handle;
            d = x->link_forward;
        }
        // With primary A and chain B, C, freeing A gives B the object and a count of 1, and C now
        // names B as its primary. B keeps its own lock count and its link to C.
        first->object = e.object;
        first->primary = 0;
        // Taking over the primary's flags also removes the duplicate mark from this entry.
        first->flags = e.flags;
        first->link_back = e.link_back - 1;
        // Carried over so that locks through the new owner still check whether the object is
        // alive.
        first->releasing = e.releasing;
        if (!first->link_back) first->flags &= ~FLAG_HAS_DUPLICATES;
    }
    clear_entry(e);
    return true;
}

} // namespace

bool initialize() {
    tool::critical_section cs(table_lock);
    if (!table) table = new entry[entries_no];
    // Wipes the entries but leaves serial running, so handles from before a repeated call do not
    // match new ones.
    std::memset(static_cast<void*>(table), 0, sizeof(entry) * entries_no);
    stats = STATISTIC_DATA{};
    state = STATE_INITIALIZED;
    return true;
}

void* create_handle(tool::resource* object, long long type) { return create_handle_ex(object, type, 0, 0); }

// The entry stores the pointer without adding a reference, so the handle alone does not keep the
// object alive.
void* create_handle_ex(tool::resource* object, long long type, unsigned long, unsigned flags) {
    tool::critical_section cs(table_lock);
    if (!table) return fail<void*>(ERR_NOT_INITIALIZED, nullptr);
    int slot = find_free_slot();
    if (slot < 0) return fail<void*>(ERR_NO_FREE_ENTRY, nullptr);
    ++stats.created;
    return as_handle(fill_entry(slot, object, type, flags).handle);
}

bool lock_handle(void* h) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::read);
    entry* owner = e ? owner_of(*e) : nullptr;
    if (!owner) return false;
    // Only the first lock of an entry takes a reference; three locks on one handle still hold just
    // one.
    if (e->lock_count == 0 && owner->object) {
        // While another thread drops the last lock, the object may already be
        // on its way out; it is locked only if it still has a reference.
        if (!owner->releasing) owner->object->add_ref();
        else if (!owner->object->add_ref_if_alive()) return fail(ERR_INVALID_HANDLE, false);
    }
    ++e->lock_count;
    return true;
}

namespace {
// Releases the reference of a dropped last lock outside the table's lock (the
// object's destruction frees its entry); its owner entry is marked meanwhile.
void release_dropped(uint64_t h, tool::resource* drop) {
    // Runs without table_lock, since the destructor may come back into this table. Afterwards the
    // entry is looked up again by handle, because it may be gone or its slot reused.
    drop->release();
    tool::critical_section cs(table_lock);
    if (entry* e = live_entry(h); e && e->releasing) --e->releasing;
}
} // namespace

bool unlock_handle(void* h) {
    tool::resource* drop = nullptr;
    {
        tool::critical_section cs(table_lock);
        entry* e = lookup(value_of(h), access::read);
        entry* owner = e ? owner_of(*e) : nullptr;
        if (!owner || !e->lock_count) return false;
        // The reference is dropped only when the count reaches zero. The owner is marked before
        // the lock is let go, so a concurrent lock_handle knows the object may be dying.
        if (--e->lock_count == 0 && (drop = owner->object)) {
            ++owner->releasing;
            // For a duplicate, the mark sits on the primary, so that handle is the one to pass on.
            h = as_handle(owner->handle);
        }
    }
    if (drop) release_dropped(value_of(h), drop);
    return true;
}

// Drops all locks of the handle at once and also works during shutdown. The result tells whether
// it was locked, not whether its entry was freed.
bool unlock_handle_if_locked(void* h) {
    tool::resource* drop = nullptr;
    bool was_locked;
    uint64_t owner_handle = 0;
    {
        tool::critical_section cs(table_lock);
        entry* e = lookup(value_of(h), access::object);
        if (!e) return false;
        entry* owner = owner_of(*e);
        was_locked = e->lock_count > 0;
        // However high the count was, it stood for one reference, so one release below is enough.
        e->lock_count = 0;
        // Saved now because free_entry may wipe the entry.
        if (owner) owner_handle = owner->handle;
        if (was_locked && owner && (drop = owner->object)) ++owner->releasing;
        // A primary that still has duplicates stays, as does an entry without an object; a
        // duplicate qualifies although its own object is null.
        bool plain_with_object = !(e->flags & FLAG_HAS_DUPLICATES) && (e->object || (e->flags & FLAG_IS_DUPLICATE));
        if (plain_with_object) free_entry(*e);
    }
    if (drop) release_dropped(owner_handle, drop);
    return was_locked;
}

bool release_handle(void* h) {
    tool::critical_section cs(table_lock);
    // While user_shutdown walks the table, locked entries and those bound to other threads can be
    // released too.
    entry* e = lookup(value_of(h), (state & STATE_SHUTDOWN_RUNNING) ? access::match : access::release);
    return e && free_entry(*e);
}

// Frees the handle together with its duplicates, whatever their locks, thread or shutdown state.
// Given a duplicate, it frees only that one.
bool release_object_handle(void* h) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::match);
    if (!e) return false;
    // Each pass frees the head of the chain, and freeing the last duplicate clears the flag that
    // keeps the loop going.
    while (e->flags & FLAG_HAS_DUPLICATES) {
        entry* first = live_entry(e->link_forward);
        if (!first || !free_entry(*first)) {
            // A broken chain: its duplicates no longer reach this entry once it is freed.
            e->flags &= ~FLAG_HAS_DUPLICATES;
            break;
        }
    }
    e->lock_count = 0;
    return free_entry(*e);
}

void* dup_handle(void* h) {
    tool::critical_section cs(table_lock);
    // A locked handle cannot be duplicated, nor any handle during shutdown.
    entry* e = lookup(value_of(h), access::full);
    if (!e) return nullptr;
    entry* primary = owner_of(*e);
    if (!primary) return nullptr;
    if ((e->flags | primary->flags) & FLAG_NO_DUPLICATE) return fail<void*>(ERR_REFUSED, nullptr);
    // Checked before a slot is taken, so a broken chain costs no entry.
    entry* next = live_entry(e->link_forward);
    if (e->link_forward && !next) return broken_link<void*>(nullptr);
    int slot = find_free_slot();
    if (slot < 0) return fail<void*>(ERR_NO_FREE_ENTRY, nullptr);
    entry& d = fill_entry(slot, nullptr, get_handle_type(h), 0);
    d.flags |= FLAG_IS_DUPLICATE;
    d.primary = primary->handle;
    // The new entry goes directly behind the one it was made from: duplicating A twice gives the
    // chain A, second, first. A duplicate of a duplicate joins the same chain and counts on the
    // same primary.
    d.link_back = e->handle;
    d.link_forward = e->link_forward;
    if (next) next->link_back = d.handle;
    e->link_forward = d.handle;
    primary->flags |= FLAG_HAS_DUPLICATES;
    ++primary->link_back;
    ++stats.duplicates;
    ++stats.dup_balance;
    return as_handle(d.handle);
}

// Counts the duplicates without the primary and gives the same number for any handle of the group.
// A plain handle answers -1 with ERR_BAD_ARGUMENT, not 0.
long long get_handle_duplication_cnt(void* h) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::read);
    if (!e) return -1;
    if (e->flags & FLAG_IS_DUPLICATE) {
        entry* primary = owner_of(*e);
        return primary ? (long long)primary->link_back : -1;
    }
    if (e->flags & FLAG_HAS_DUPLICATES) return (long long)e->link_back;
    return fail(ERR_BAD_ARGUMENT, -1LL);
}

bool is_child_handle(void* h) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::read);
    return e && (e->flags & FLAG_IS_DUPLICATE);
}

bool is_dup_handle(void* h) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::read);
    return e && (e->flags & (FLAG_IS_DUPLICATE | FLAG_HAS_DUPLICATES));
}

bool is_valid_handle(void* h) {
    tool::critical_section cs(table_lock);
    return lookup(value_of(h), access::read) != nullptr;
}

// Adds no reference; a caller that keeps the object needs a lock or a reference of its own.
tool::resource* get_resource_from_handle(void* h) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::object);
    entry* owner = e ? owner_of(*e) : nullptr;
    return owner ? owner->object : nullptr;
}

// Read from the handle's bits alone, so it needs no lock and also answers for a handle that is no
// longer live.
long long get_handle_type(void* h) { return (long long)((value_of(h) >> 8) & 0xF); }

// Swaps the pointer without releasing the old object or referencing the new one. Locked,
// duplicated or invalid handles are silently left alone.
void set_handle_resource(void* h, tool::resource* object) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::full);
    if (e && !(e->flags & (FLAG_IS_DUPLICATE | FLAG_HAS_DUPLICATES))) e->object = object;
}

bool set_handle_flags(void* h, unsigned flags) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::full);
    if (!e) return false;
    // A handle that already belongs to a group of duplicates cannot be barred from duplication
    // afterwards.
    if ((flags & FLAG_NO_DUPLICATE) && (e->flags & (FLAG_IS_DUPLICATE | FLAG_HAS_DUPLICATES)))
        return fail(ERR_REFUSED, false);
    // Flags are only added here; bits already set stay set.
    e->flags |= flags & creation_flags;
    return true;
}

unsigned get_handle_flags(void* h) {
    tool::critical_section cs(table_lock);
    entry* e = lookup(value_of(h), access::read);
    return e ? e->flags : 0;
}

void* get_entry_handle(long long slot) {
    tool::critical_section cs(table_lock);
    if (!table) return fail<void*>(ERR_NOT_INITIALIZED, nullptr);
    if (slot < 0 || slot >= entries_no) return fail<void*>(ERR_SLOT_OUT_OF_RANGE, nullptr);
    if (state & STATE_SHUTTING_DOWN) return fail<void*>(ERR_SHUTTING_DOWN, nullptr);
    last_error = 0;
    // A free slot answers null with last error 0, which tells it apart from a failure.
    return as_handle(table[slot].handle);
}

long long get_entries_no() { return entries_no; }
long long get_types_no() { return 16; }
long long get_keys_no_bits() { return 52; }

bool get_statistic_data(STATISTIC_DATA* data) {
    if (!data) return false;
    // The caller must fill in size before the call.
    if (data->size != int(sizeof(STATISTIC_DATA))) return fail(ERR_BAD_ARGUMENT, false);
    tool::critical_section cs(table_lock);
    *data = stats;
    return true;
}

long long get_last_error() { return last_error; }
void set_last_error(long long code) { last_error = code; }

// Offers each live handle to the callback, which can cancel by answering false; the shutting-down
// state is then lifted. After a full walk that state stays on.
bool user_shutdown(shutdown_callback callback, void* param) {
    {
        tool::critical_section cs(table_lock);
        if (!table) return fail(ERR_NOT_INITIALIZED, false);
        if (!callback) return fail(ERR_BAD_ARGUMENT, false);
        if (state & STATE_SHUTTING_DOWN) return fail(ERR_SHUTTING_DOWN, false);
        state |= STATE_SHUTTING_DOWN | STATE_SHUTDOWN_RUNNING;
    }
    bool finished = true;
    for (int slot = 0; slot < entries_no; ++slot) {
        uint64_t h;
        {
            tool::critical_section cs(table_lock);
            // The state is read again for each slot, so calling set_shutdown(false) meanwhile ends
            // the walk, and the result is still true.
            if (!(state & STATE_SHUTTING_DOWN)) break;
            h = table[slot].handle;
        }
        // The callback runs without table_lock, so another thread may have freed the handle by
        // then.
        if (h && !callback(as_handle(h), param)) {
            finished = false;
            break;
        }
    }
    {
        tool::critical_section cs(table_lock);
        state &= ~STATE_SHUTDOWN_RUNNING;
    }
    if (!finished) set_shutdown(false);
    return finished;
}

// Answers the new setting, so false means either switched off or not initialized.
bool set_shutdown(bool on) {
    tool::critical_section cs(table_lock);
    if (!table) return fail(ERR_NOT_INITIALIZED, false);
    if (on)
        state |= STATE_SHUTTING_DOWN;
    else
        state &= ~STATE_SHUTTING_DOWN;
    return on;
}

bool shutdown() {
    {
        tool::critical_section cs(table_lock);
        // This early answer leaves the last error alone; user_shutdown repeats the test because
        // the lock is let go in between.
        if (table && (state & STATE_SHUTTING_DOWN)) return false;
    }
    return user_shutdown(_shutdown, nullptr);
}

bool _shutdown(void* handle, void*) {
    // Must come first, as it gives back the reference held by a lock; freeing the entry beforehand
    // would lose track of it.
    unlock_handle_if_locked(handle);
    tool::critical_section cs(table_lock);
    // The first call has usually freed the entry already. What remains, such as a primary with
    // duplicates, is released here, and its first duplicate takes over the object.
    if (table && live_entry(value_of(handle))) release_handle(handle);
    return true;
}

} // namespace sh
