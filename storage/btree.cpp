// B-tree pages. Two layouts share one set of operations here:
//
// fixed keys (size s): n at 0, key i at 8 + i * s, identifier slot i at
// 4092 - 4 * i; a page holds M = 4088 / (s + 4) leaf items or M - 1 inner keys
// (inner pages have n + 1 child slots).
//
// string keys: n at 0, key bytes T at 4, entry i at 8 + 8 * i (identifier,
// u16 length, u16 position); key bytes are packed downward from the page end,
// a key's bytes at 8 + position. Inner pages have an extra entry n naming the
// last child. A page fits while 8 * entries + T <= 4088.
//
// Child i of an inner page holds keys up to key i; a key equal to a separator
// may lie on either side of it when duplicates are allowed. Inserts and
// removes that stay within one page edit it in place; splits, merges and
// redistribution decode the pages involved into entry lists and write them
// anew.
#include "storage/btree.h"
#include "storage/database.h"
#include "storage/exception.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace {

const char* const not_opened = "Database not opened";
const char* const bad_record = "Bad object descriptor";
const char* const type_mismatch = "Type of the key doesn't match index type";
const char* const key_too_large = "Size of string key is too large";
const char* const need_object = "Associated object should be specified to perform remove from non-unique index";

const size_t page_space = dbPageSize - 8; // 4088
const size_t half_page = page_space / 2;  // 2044
// Recursion follows the tree height. Pages holding one or two keys near the
// size limit make tall trees, yet far below this; a taller one is damage.
const uint32_t max_height = 2048;
const uint32_t header_size = 28;

// emptied: a leaf lost its last entry, or an inner page its only child; the
// parent frees it with its slot.
enum page_result { done = 0, split = 1, underflow = 2, duplicate = 3, not_found = 4, emptied = 5 };

// How much a page read is checked. A page read for the first time in an
// operation is checked whole: entry count, key bounds, key order. Only a leaf
// that an operation has just emptied, or an inner page that lost its last key
// on the way, may hold nothing. Pages read again in the same operation (or by
// an iterator standing on them) are checked only so far that every access
// stays inside them.
enum class node_check { full, may_be_empty, bounds_only };

uint32_t u32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
void set_u32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
uint16_t u16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
void set_u16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

size_t key_size(int type)
{
    switch (type) {
    case dbBoolean: return 1;
    case dbObjectRef: case dbArrayRef: case dbIndexRef: case dbInt32: return 4;
    case dbDate: case dbDouble: case dbInt64: return 8;
    default: return 0; // strings and byte strings
    }
}

template <class T> int order(const uint8_t* a, const uint8_t* b)
{
    T x, y;
    memcpy(&x, a, sizeof x);
    memcpy(&y, b, sizeof y);
    return x < y ? -1 : x == y ? 0 : 1;
}

// Three-way comparison by order, never by difference.
int compare(int type, const uint8_t* a, size_t alen, const uint8_t* b, size_t blen)
{
    switch (type) {
    case dbObjectRef: case dbArrayRef: case dbIndexRef: return order<uint32_t>(a, b);
    case dbBoolean: return order<uint8_t>(a, b);
    case dbInt32: return order<int32_t>(a, b);
    case dbDate: case dbInt64: return order<int64_t>(a, b);
    case dbDouble: return order<double>(a, b);
    default: {
        size_t common = std::min(alen, blen);
        int c = common ? memcmp(a, b, common) : 0;
        if (c != 0)
            return c < 0 ? -1 : 1;
        return alen < blen ? -1 : alen == blen ? 0 : 1;
    }
    }
}

// A read pin on a pool page, released when it goes out of scope.
struct page_pin {
    explicit page_pin(dbPagePool& pool) : pool(pool) {}
    ~page_pin() { release(); }
    page_pin(const page_pin&) = delete;
    page_pin& operator=(const page_pin&) = delete;
    void release()
    {
        if (page)
            pool.unfix(page);
        page = nullptr;
    }
    dbPagePool& pool;
    uint8_t* page = nullptr;
};

// A key with the identifier it leads to: the indexed object, or on the way up
// from a split the new lower page.
struct item {
    oid_t oid = 0;
    uint32_t length = 0;
    uint8_t key[dbMaxKeyLength];
};

struct entry {
    oid_t oid;
    uint32_t length;
    const uint8_t* key;
};

// What every page operation of one call needs.
struct tree {
    dbDatabase& db;
    int type;
    size_t s;     // key size, 0 for strings
    size_t M = 0; // leaf capacity of fixed-key pages
    bool unique = false;
    bool committed = false; // read the last commit's pages (the collector)
    oid_t index = 0;        // set by an insert: its last leaf becomes the append hint

    tree(dbDatabase& db, int type) : db(db), type(type), s(key_size(type))
    {
        if (s)
            M = page_space / (s + 4);
    }

    [[noreturn]] void bad() { db.throwException(4, bad_record); }

    uint32_t count(const uint8_t* pg) const { return u32(pg); }
    size_t slot_at(size_t i) const { return s ? dbPageSize - 4 - 4 * i : 8 + 8 * i; }
    oid_t child(const uint8_t* pg, size_t i) const { return u32(pg + slot_at(i)); }
    void set_child(uint8_t* pg, size_t i, oid_t oid) const { set_u32(pg + slot_at(i), oid); }

    // The key bytes of entry i; string positions are checked against the page.
    const uint8_t* key(const uint8_t* pg, size_t i, size_t& length)
    {
        if (s) {
            length = s;
            return pg + 8 + i * s;
        }
        length = u16(pg + 8 + 8 * i + 4);
        size_t pos = u16(pg + 8 + 8 * i + 6);
        size_t T = u32(pg + 4);
        if (pos + T < page_space || pos + length > page_space)
            bad();
        return pg + 8 + pos;
    }

    int compare_at(const uint8_t* pg, size_t i, const uint8_t* k, size_t klen)
    {
        size_t len;
        const uint8_t* p = key(pg, i, len);
        return compare(type, p, len, k, klen);
    }

    // First position whose key is >= k (> k when strict).
    size_t bound(const uint8_t* pg, const uint8_t* k, size_t klen, bool strict)
    {
        size_t lo = 0, hi = count(pg);
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            int c = compare_at(pg, mid, k, klen);
            if (c < 0 || (strict && c == 0))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    bool fits(bool inner, const entry* e, size_t n) const
    {
        if (s)
            return n <= (inner ? M - 1 : M);
        size_t bytes = 8 * (n + inner);
        for (size_t i = 0; i < n; i++)
            bytes += e[i].length;
        return bytes <= page_space;
    }

    bool underflows(const uint8_t* pg) const
    {
        size_t n = count(pg);
        return s ? n * (s + 4) < half_page : 8 * (n + 1) + u32(pg + 4) < half_page;
    }

    // A pinned page of this tree; a page that cannot be a node is damage.
    const uint8_t* read(oid_t oid, page_pin& pin, bool inner, node_check check = node_check::full);
    uint8_t* write(oid_t oid, dbPutTie& tie, bool inner, size_t pos, bool past_end_allowed, uint32_t entry = 0);
    bool sound(const uint8_t* pg, bool inner, node_check check)
    {
        size_t n = count(pg);
        if (s ? n > (inner ? M - 1 : M) : 8 * (n + inner) + size_t(u32(pg + 4)) > page_space)
            return false;
        if (check == node_check::bounds_only)
            return true;
        // A string inner page may hold no key and one child when keys are so
        // long that it cannot hold two; no other page is ever left empty.
        if (n == 0 && (s || !inner) && check != node_check::may_be_empty)
            return false;
        size_t bytes = 0, len, prevLen = 0;
        const uint8_t* prev = nullptr;
        for (size_t i = 0; i < n; i++) {
            const uint8_t* k = key(pg, i, len);
            // By order: a double that is not a number sorts nowhere.
            if (prev && compare(type, k, len, prev, prevLen) < 0)
                return false;
            prev = k, prevLen = len, bytes += len;
        }
        return s || bytes == u32(pg + 4);
    }
    // A page without keys has one child; files written before emptied leaves
    // were freed may hold an empty leaf below such a page.
    node_check child_check(const uint8_t* parent) const
    {
        return count(parent) == 0 ? node_check::may_be_empty : node_check::full;
    }

    void decode(const uint8_t* pg, bool inner, std::vector<entry>& out, oid_t& last)
    {
        size_t n = count(pg);
        out.clear();
        out.reserve(n + 2);
        for (size_t i = 0; i < n; i++) {
            size_t len;
            const uint8_t* k = key(pg, i, len);
            out.push_back({ child(pg, i), uint32_t(len), k });
        }
        last = inner ? child(pg, n) : 0;
    }

    void encode(uint8_t* pg, bool inner, const entry* e, size_t n, oid_t last) const
    {
        memset(pg, 0, 8);
        set_u32(pg, uint32_t(n));
        if (s) {
            // Copies of a known size: a split writes some 500 keys.
            auto put_keys = [&](auto size) {
                for (size_t i = 0; i < n; i++) {
                    memcpy(pg + 8 + i * size, e[i].key, size);
                    set_child(pg, i, e[i].oid);
                }
            };
            if (s == 4)
                put_keys(std::integral_constant<size_t, 4>());
            else if (s == 8)
                put_keys(std::integral_constant<size_t, 8>());
            else
                put_keys(s);
        } else {
            size_t T = 0;
            for (size_t i = 0; i < n; i++) {
                size_t pos = page_space - T - e[i].length;
                memcpy(pg + 8 + pos, e[i].key, e[i].length);
                set_u32(pg + 8 + 8 * i, e[i].oid);
                set_u16(pg + 8 + 8 * i + 4, uint16_t(e[i].length));
                set_u16(pg + 8 + 8 * i + 6, uint16_t(pos));
                T += e[i].length;
            }
            set_u32(pg + 4, uint32_t(T));
            if (inner)
                memset(pg + 8 + 8 * n, 0, 8);
        }
        if (inner)
            set_child(pg, n, last);
    }

    // Where a list of entries splits into a lower and an upper page: the
    // lower page takes entries [0, k); in an inner list entry k moves up.
    // Among equally balanced points the side that took the new entry at
    // `inserted` gets less: with keys so long that a page holds one or two,
    // always filling that side would add a level on every insert.
    size_t split_point(bool inner, const std::vector<entry>& all, bool balanced, size_t inserted = 0)
    {
        size_t n = all.size();
        if (s && !balanced)
            return inner ? M / 2 - 1 : M / 2;
        std::vector<size_t> prefix(n + 1, 0);
        for (size_t i = 0; i < n; i++)
            prefix[i + 1] = prefix[i] + (s ? s + 4 : 8 + all[i].length);
        size_t best = n, bestDiff = SIZE_MAX;
        for (size_t k = inner ? 0 : 1; k < n; k++) {
            size_t lowerN = k, upperN = inner ? n - k - 1 : n - k;
            if (!fits(inner, all.data(), lowerN) || !fits(inner, all.data() + n - upperN, upperN))
                continue;
            size_t lower = prefix[k] + (s ? 0 : 8 * inner);
            size_t upper = prefix[n] - prefix[n - upperN] + (s ? 0 : 8 * inner);
            size_t diff = lower > upper ? lower - upper : upper - lower;
            if (diff < bestDiff || (diff == bestDiff && inserted >= n / 2))
                best = k, bestDiff = diff;
        }
        if (best == n)
            bad(); // cannot happen for keys within the size limit
        return best;
    }

    oid_t new_page(page_pin& pin, uint8_t*& pg)
    {
        oid_t oid = db.allocateId();
        offs_t pos = db.allocate(dbPageSize, 0);
        db.setPos(oid, pos | dbPageObjectFlag | dbModifiedFlag);
        pg = db.pool.find(pos, dbPagePool::dirtyPage);
        pin.page = pg;
        return oid;
    }

    // Writes all (with last for inner pages) over page oid, splitting it in
    // two when it does not fit; then up carries the separator and the new
    // lower page.
    int store(oid_t oid, bool inner, std::vector<entry>& all, oid_t last, item& up, bool balanced, size_t inserted = 0)
    {
        dbPutTie tie;
        uint8_t* pg = db.put(tie, oid);
        if (fits(inner, all.data(), all.size())) {
            encode(pg, inner, all.data(), all.size(), last);
            return done;
        }
        size_t k = split_point(inner, all, balanced, inserted);
        page_pin lowerPin(db.pool);
        uint8_t* lower;
        oid_t lowerId = new_page(lowerPin, lower);
        const entry& sep = inner ? all[k] : all[k - 1];
        if (inner) {
            encode(lower, true, all.data(), k, all[k].oid);
            encode(pg, true, all.data() + k + 1, all.size() - k - 1, last);
        } else {
            encode(lower, false, all.data(), k, 0);
            encode(pg, false, all.data() + k, all.size() - k, 0);
        }
        uint8_t key[dbMaxKeyLength];
        memcpy(key, sep.key, sep.length); // sep may point into up
        up.length = sep.length;
        memcpy(up.key, key, sep.length);
        up.oid = lowerId;
        return split;
    }

    int insert_at(oid_t oid, bool inner, size_t r, item& it);
    bool place(uint8_t* pg, bool inner, size_t r, const item& it);
    bool has_room(const uint8_t* pg, bool inner, const item& it) const;
    // rightmost: the page is the last one of its level.
    int insert(oid_t oid, uint32_t height, item& it, bool replace, node_check check = node_check::full,
        bool rightmost = false);
    int remove(oid_t oid, uint32_t height, const item& it, item& up, node_check check = node_check::full);
    int remove_at(oid_t oid, size_t i);
    int handle_underflow(oid_t parent, size_t r, uint32_t height, item& up);
    int drop_child(oid_t parent, size_t r);
    bool find(oid_t oid, uint32_t height, dbSearchContext& ctx, node_check check = node_check::full);
    void purge(oid_t oid, uint32_t height, node_check check = node_check::full);
    bool mark(oid_t oid, uint32_t height, dbBtree::dbMarkFunction f, void* context, node_check check = node_check::full);
};

const uint8_t* tree::read(oid_t oid, page_pin& pin, bool inner, node_check check)
{
    uint32_t e = committed ? (oid >= dbFirstUserId && oid < db.committedIndexSize ? db.getCommittedPos(oid) : 0)
                           : (oid >= dbFirstUserId && oid < db.currIndexSize ? db.getPos(oid) : 0);
    offs_t pos = e & ~dbFlagsMask;
    if (!(e & dbPageObjectFlag) || (e & dbFreeFlag) || pos == 0 || pos % dbPageSize != 0
        || uint64_t(pos) + dbPageSize > db.workingRoot().size)
        bad();
    pin.release();
    pin.page = db.pool.find(pos);
    // Bytes the tree checked whole since they came from the file, or wrote
    // itself, need only the bounds checked again.
    if (db.pool.isChecked(pin.page))
        check = node_check::bounds_only;
    if (!sound(pin.page, inner, check))
        bad();
    if (check == node_check::full)
        db.pool.setChecked(pin.page);
    return pin.page;
}

// A page pinned for writing at a position read before: only damage (a page
// that is its own descendant) can have changed it since.
// entry: the page's working index entry when the caller has read it, else 0.
uint8_t* tree::write(oid_t oid, dbPutTie& tie, bool inner, size_t pos, bool past_end_allowed, uint32_t entry)
{
    uint8_t* pg = entry ? db.put(tie, oid, entry) : db.put(tie, oid);
    if (!sound(pg, inner, node_check::bounds_only) || pos > count(pg) || (pos == count(pg) && !past_end_allowed))
        bad();
    return pg;
}

// Inserts it at position r of a page: in place when it fits, else by a split.
int tree::insert_at(oid_t oid, bool inner, size_t r, item& it)
{
    dbPutTie tie;
    uint8_t* pg = write(oid, tie, inner, r, true);
    if (place(pg, inner, r, it))
        return done;
    uint8_t copy[dbPageSize];
    memcpy(copy, pg, dbPageSize);
    tie.reset();
    uint8_t key[dbMaxKeyLength];
    memcpy(key, it.key, it.length);
    std::vector<entry> all;
    oid_t last;
    decode(copy, inner, all, last);
    all.insert(all.begin() + r, entry { it.oid, it.length, key });
    return store(oid, inner, all, last, it, false, r);
}

// Whether place() can put it on the page.
bool tree::has_room(const uint8_t* pg, bool inner, const item& it) const
{
    size_t n = count(pg);
    if (s)
        return n < (inner ? M - 1 : M);
    return 8 * (n + inner + 1) + u32(pg + 4) + it.length <= page_space;
}

// Puts it at position r of a written page when it fits there.
bool tree::place(uint8_t* pg, bool inner, size_t r, const item& it)
{
    size_t n = count(pg);
    if (s && has_room(pg, inner, it)) {
        uint8_t* keys = pg + 8;
        memmove(keys + (r + 1) * s, keys + r * s, (n - r) * s);
        memcpy(keys + r * s, it.key, s);
        size_t moved = n + inner - r; // identifier slots r .. move one down in memory
        if (moved)
            memmove(pg + slot_at(r + moved), pg + slot_at(r + moved - 1), 4 * moved);
        set_child(pg, r, it.oid);
        set_u32(pg, uint32_t(n + 1));
        return true;
    }
    if (!s && has_room(pg, inner, it)) {
        size_t T = u32(pg + 4), entries = n + inner;
        {
            size_t pos = page_space - T - it.length;
            memcpy(pg + 8 + pos, it.key, it.length);
            memmove(pg + 8 + 8 * (r + 1), pg + 8 + 8 * r, 8 * (entries - r));
            set_u32(pg + 8 + 8 * r, it.oid);
            set_u16(pg + 8 + 8 * r + 4, uint16_t(it.length));
            set_u16(pg + 8 + 8 * r + 6, uint16_t(pos));
            set_u32(pg, uint32_t(n + 1));
            set_u32(pg + 4, uint32_t(T + it.length));
            return true;
        }
    }
    return false;
}

int tree::insert(oid_t oid, uint32_t height, item& it, bool replace, node_check check, bool rightmost)
{
    bool inner = height > 1;
    size_t r;
    bool last;
    {
        page_pin pin(db.pool);
        const uint8_t* pg = read(oid, pin, inner, check);
        r = bound(pg, it.key, it.length, false);
        last = rightmost && r == count(pg);
        if (!inner) {
            if (r < count(pg) && compare_at(pg, r, it.key, it.length) == 0) {
                if (replace) {
                    pin.release();
                    dbPutTie tie;
                    set_child(db.put(tie, oid), r, it.oid);
                    return done;
                }
                if (unique)
                    return duplicate;
            }
        } else {
            oid_t c = child(pg, r);
            node_check childCheck = child_check(pg);
            pin.release();
            int result = insert(c, height - 1, it, replace, childCheck, last);
            if (result != split)
                return result;
        }
    }
    int result = insert_at(oid, inner, r, it);
    // A split leaves the upper entries on this page: it stays the last leaf.
    if (!inner && rightmost && index)
        db.appendHint = { index, oid, type };
    return result;
}

// The key as an item of an index of indexType; with report, a key that
// cannot be one is reported.
bool make_item(dbDatabase& db, int indexType, int type, const void* key, size_t length, item& it, bool report = true)
{
    if (type != indexType || !key) {
        if (report)
            db.handleError(4, type_mismatch);
        return false;
    }
    size_t s = key_size(type);
    if (!s && length > dbMaxKeyLength) {
        if (report)
            db.handleError(4, key_too_large);
        return false;
    }
    it.length = uint32_t(s ? s : length);
    if (it.length)
        memcpy(it.key, key, it.length);
    return true;
}

// A key above every key of the tree goes straight to the last leaf that the
// hint names, when that leaf has room. False when it cannot (nothing done).
bool append(dbDatabase& db, oid_t index, const void* key, int type, size_t length, oid_t oid)
{
    const dbDatabase::dbAppendHint hint = db.appendHint;
    item it;
    if (hint.index != index || index == 0 || !make_item(db, hint.type, type, key, length, it, false))
        return false;
    it.oid = oid;
    tree t(db, type);
    auto goes_last = [&](const uint8_t* pg) {
        size_t n = t.count(pg);
        return n > 0 && t.compare_at(pg, n - 1, it.key, it.length) < 0;
    };
    uint32_t e = hint.leaf < db.currIndexSize ? db.getPos(hint.leaf) : 0;
    if ((e & (dbPageObjectFlag | dbFreeFlag | dbModifiedFlag)) == (dbPageObjectFlag | dbModifiedFlag)) {
        // Already the transaction's own: one visit reads and writes it.
        dbPutTie tie;
        uint8_t* pg = t.write(hint.leaf, tie, false, 0, true, e);
        return goes_last(pg) && t.place(pg, false, t.count(pg), it);
    }
    // Read first: a key that goes elsewhere, or a leaf that must split, leaves
    // the committed page alone. A split needs the parent, which only the walk
    // from the root has: splitting here would orphan the new lower page.
    size_t n;
    {
        page_pin pin(db.pool);
        const uint8_t* pg = t.read(hint.leaf, pin, false, node_check::bounds_only);
        if (!goes_last(pg) || !t.has_room(pg, false, it))
            return false;
        n = t.count(pg);
    }
    dbPutTie tie;
    return t.place(t.write(hint.leaf, tie, false, n, true), false, n, it);
}

// Removes entry i of a leaf in place.
int tree::remove_at(oid_t oid, size_t i)
{
    dbPutTie tie;
    uint8_t* pg = write(oid, tie, false, i, false);
    size_t n = count(pg);
    if (s) {
        memmove(pg + 8 + i * s, pg + 8 + (i + 1) * s, (n - i - 1) * s);
        size_t moved = n - i - 1;
        if (moved)
            memmove(pg + slot_at(i + moved - 1), pg + slot_at(i + moved), 4 * moved);
    } else {
        size_t len;
        const uint8_t* k = key(pg, i, len);
        size_t pos = size_t(k - pg) - 8;
        size_t T = u32(pg + 4);
        size_t low = page_space - T;
        // The key bytes stored below this key move up over it.
        memmove(pg + 8 + low + len, pg + 8 + low, pos - low);
        for (size_t j = 0; j < n; j++) {
            size_t pj = u16(pg + 8 + 8 * j + 6);
            // An empty key written right after this one shares its position.
            if (j != i && (pj < pos || (pj == pos && u16(pg + 8 + 8 * j + 4) == 0)))
                set_u16(pg + 8 + 8 * j + 6, uint16_t(pj + len));
        }
        memmove(pg + 8 + 8 * i, pg + 8 + 8 * (i + 1), 8 * (n - i - 1));
        set_u32(pg + 4, uint32_t(T - len));
    }
    set_u32(pg, uint32_t(n - 1));
    return n == 1 ? emptied : underflows(pg) ? underflow : done;
}

int tree::remove(oid_t oid, uint32_t height, const item& it, item& up, node_check check)
{
    bool inner = height > 1;
    page_pin pin(db.pool);
    const uint8_t* pg = read(oid, pin, inner, check);
    size_t n = count(pg);
    size_t r = bound(pg, it.key, it.length, false);
    if (!inner) {
        for (size_t i = r; i < n && compare_at(pg, i, it.key, it.length) == 0; i++) {
            if (it.oid == 0 || child(pg, i) == it.oid) {
                pin.release();
                return remove_at(oid, i);
            }
        }
        return not_found;
    }
    for (size_t i = r; i <= n; i++) {
        // Equal keys continue into the next child only past an equal separator.
        bool more = i < n && compare_at(pg, i, it.key, it.length) == 0;
        int result = remove(child(pg, i), height - 1, it, up, child_check(pg));
        if (result == not_found) {
            if (!more)
                return not_found;
            continue;
        }
        pin.release();
        if (result == done)
            return done;
        if (result == underflow)
            return handle_underflow(oid, i, height, up);
        if (result == emptied)
            return drop_child(oid, i);
        return insert_at(oid, true, i, up); // a child split while replacing a separator
    }
    return not_found;
}

// Child r of parent fell below half: merge it with a sibling when both fit one
// page, else share their entries evenly.
int tree::handle_underflow(oid_t parent, size_t r, uint32_t height, item& up)
{
    uint8_t pcopy[dbPageSize], lcopy[dbPageSize], ucopy[dbPageSize];
    std::vector<entry> pitems, litems, uitems;
    oid_t plast, llast, ulast;
    {
        page_pin pin(db.pool);
        memcpy(pcopy, read(parent, pin, true, node_check::bounds_only), dbPageSize);
    }
    decode(pcopy, true, pitems, plast);
    size_t n = pitems.size();
    if (r > n)
        bad(); // the parent changed under its child: damage
    if (n == 0) // an only child has no sibling
        return underflows(pcopy) ? underflow : done;
    size_t lo = r < n ? r : r - 1;
    oid_t lowerId = pitems[lo].oid;
    oid_t upperId = lo + 1 < n ? pitems[lo + 1].oid : plast;
    bool childInner = height - 1 > 1;
    {
        page_pin pin(db.pool);
        // The underflowed child may have lost its last key; its sibling is
        // read here for the first time.
        node_check lowerCheck = lo == r ? node_check::may_be_empty : node_check::full;
        node_check upperCheck = lo == r ? node_check::full : node_check::may_be_empty;
        memcpy(lcopy, read(lowerId, pin, childInner, lowerCheck), dbPageSize);
        memcpy(ucopy, read(upperId, pin, childInner, upperCheck), dbPageSize);
    }
    decode(lcopy, childInner, litems, llast);
    decode(ucopy, childInner, uitems, ulast);
    std::vector<entry> all = litems;
    if (childInner)
        all.push_back({ llast, pitems[lo].length, pitems[lo].key });
    all.insert(all.end(), uitems.begin(), uitems.end());
    if (fits(childInner, all.data(), all.size())) {
        oid_t survivor = lo == r ? lowerId : upperId;
        {
            dbPutTie tie;
            encode(db.put(tie, survivor), childInner, all.data(), all.size(), ulast);
        }
        db.freePage(survivor == lowerId ? upperId : lowerId);
        pitems.erase(pitems.begin() + lo);
        if (lo < pitems.size())
            pitems[lo].oid = survivor;
        else
            plast = survivor;
        dbPutTie tie;
        uint8_t* pg = db.put(tie, parent);
        encode(pg, true, pitems.data(), pitems.size(), plast);
        return underflows(pg) ? underflow : done;
    }
    size_t k = split_point(childInner, all, true);
    {
        dbPutTie tie;
        if (childInner) {
            encode(db.put(tie, lowerId), true, all.data(), k, all[k].oid);
            tie.reset();
            encode(db.put(tie, upperId), true, all.data() + k + 1, all.size() - k - 1, ulast);
        } else {
            encode(db.put(tie, lowerId), false, all.data(), k, 0);
            tie.reset();
            encode(db.put(tie, upperId), false, all.data() + k, all.size() - k, 0);
        }
    }
    const entry& sep = childInner ? all[k] : all[k - 1];
    pitems[lo] = { lowerId, sep.length, sep.key };
    return store(parent, true, pitems, plast, up, true);
}

// Child r of parent holds nothing any more: it is freed with its slot and the
// separator beside it, so no empty leaf stays in the tree. A parent that loses
// its only child is emptied in turn.
int tree::drop_child(oid_t parent, size_t r)
{
    uint8_t copy[dbPageSize];
    {
        page_pin pin(db.pool);
        memcpy(copy, read(parent, pin, true, node_check::bounds_only), dbPageSize);
    }
    std::vector<entry> items;
    oid_t last;
    decode(copy, true, items, last);
    size_t n = items.size();
    if (r > n)
        bad();
    db.freePage(r < n ? items[r].oid : last);
    if (n == 0)
        return emptied;
    if (r < n)
        items.erase(items.begin() + r); // child r + 1 now starts after key r - 1
    else {
        last = items[n - 1].oid;
        items.pop_back();
    }
    dbPutTie tie;
    uint8_t* pg = db.put(tie, parent);
    encode(pg, true, items.data(), items.size(), last);
    return underflows(pg) ? underflow : done;
}

bool tree::find(oid_t oid, uint32_t height, dbSearchContext& ctx, node_check check)
{
    bool inner = height > 1;
    page_pin pin(db.pool);
    const uint8_t* pg = read(oid, pin, inner, check);
    size_t n = count(pg);
    const uint8_t* low = static_cast<const uint8_t*>(ctx.low);
    const uint8_t* high = static_cast<const uint8_t*>(ctx.high);
    size_t r = low ? bound(pg, low, ctx.lowLength, !ctx.lowInclusive) : 0;
    auto beyond = [&](size_t i) {
        if (!high)
            return false;
        int c = compare_at(pg, i, high, ctx.highLength);
        return c > 0 || (c == 0 && !ctx.highInclusive);
    };
    if (!inner) {
        for (size_t i = r; i < n; i++) {
            if (beyond(i))
                return false;
            ctx.selection.push_back(child(pg, i));
        }
        return true;
    }
    for (size_t i = r; i <= n; i++) {
        if (!find(child(pg, i), height - 1, ctx, child_check(pg)))
            return false;
        if (i < n && beyond(i))
            return false;
    }
    return true;
}

void tree::purge(oid_t oid, uint32_t height, node_check check)
{
    if (height > 1) {
        std::vector<oid_t> children;
        node_check childCheck;
        {
            page_pin pin(db.pool);
            const uint8_t* pg = read(oid, pin, true, check);
            for (size_t i = 0, n = count(pg); i <= n; i++)
                children.push_back(child(pg, i));
            childCheck = child_check(pg);
        }
        for (oid_t c : children)
            purge(c, height - 1, childCheck);
    } else {
        page_pin pin(db.pool);
        read(oid, pin, false, check);
    }
    db.freePage(oid);
}

bool tree::mark(oid_t oid, uint32_t height, dbBtree::dbMarkFunction f, void* context, node_check check)
{
    if (!f(context, oid))
        return true; // a page seen before: only damage shares pages
    page_pin pin(db.pool);
    const uint8_t* pg = read(oid, pin, height > 1, check);
    size_t n = count(pg);
    if (height == 1) {
        for (size_t i = 0; i < n; i++)
            f(context, child(pg, i));
        return true;
    }
    for (size_t i = 0; i <= n; i++)
        if (!mark(child(pg, i), height - 1, f, context, child_check(pg)))
            return false;
    return true;
}

// The header record of an index, checked.
struct header {
    uint32_t root, height, type, unique;
};

header read_header(dbDatabase& db, oid_t index, bool committed = false)
{
    uint32_t e = committed ? (index >= dbFirstUserId && index < db.committedIndexSize ? db.getCommittedPos(index) : 0)
                           : (index >= dbFirstUserId && index < db.currIndexSize ? db.getPos(index) : 0);
    offs_t pos = e & ~dbFlagsMask;
    if ((e & (dbPageObjectFlag | dbFreeFlag)) || pos == 0 || pos >= db.workingRoot().size || db.recordSize(e) != header_size)
        db.throwException(4, bad_record);
    dbGetTie tie;
    tie.set(db.pool, pos, header_size);
    const uint8_t* p = tie.get();
    header h { u32(p + 8), u32(p + 12), u32(p + 16), u32(p + 24) };
    if (u32(p) != dbBtreeKind || u32(p + 4) != header_size || !dbBtree::isKeyType(int(h.type)) || h.height > max_height
        || (h.root == 0) != (h.height == 0))
        db.throwException(4, bad_record);
    return h;
}

void write_root(dbDatabase& db, oid_t index, oid_t root, uint32_t height)
{
    dbPutTie tie;
    uint8_t* p = db.putObject(tie, index);
    set_u32(p + 8, root);
    set_u32(p + 12, height);
}

// A new root over the old one and the lower page a split returned.
void grow(tree& t, oid_t index, oid_t root, uint32_t height, const item& up)
{
    page_pin pin(t.db.pool);
    uint8_t* pg;
    oid_t newRoot = t.new_page(pin, pg);
    entry e { up.oid, up.length, up.key };
    t.encode(pg, true, &e, 1, root);
    pin.release();
    write_root(t.db, index, newRoot, height + 1);
}

bool check_open(dbDatabase& db)
{
    if (!db.isOpened())
        db.handleError(1, not_opened);
    return db.isOpened();
}

} // namespace

int dbBtree::compareKeys(int type, const void* a, size_t alen, const void* b, size_t blen)
{
    return compare(type, static_cast<const uint8_t*>(a), alen, static_cast<const uint8_t*>(b), blen);
}

bool dbBtree::isKeyType(int type)
{
    return (type >= dbObjectRef && type <= dbString) || type == dbInt64 || type == dbBytes;
}

oid_t dbBtree::allocate(dbDatabase& db, int type, bool unique)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (!db.canModify())
        return 0;
    if (!isKeyType(type)) {
        db.handleError(4, type_mismatch);
        return 0;
    }
    uint32_t record[7] = { dbBtreeKind, header_size, 0, 0, uint32_t(type), 0, unique ? 1u : 0u };
    oid_t oid = db.allocateObject(record);
    db.collectIfRequested();
    return oid;
}

void dbBtree::find(dbDatabase& db, oid_t index, dbSearchContext& context)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (!check_open(db))
        return;
    header h = read_header(db, index);
    if (context.type != int(h.type)) {
        if (context.low || context.high) {
            db.handleError(4, type_mismatch);
            return;
        }
        context.type = int(h.type);
    }
    if (h.root == 0)
        return;
    tree t(db, context.type);
    t.find(h.root, h.height, context);
}

bool dbBtree::insert(dbDatabase& db, oid_t index, const void* key, int type, size_t length, oid_t oid, bool replace)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (!db.canModify())
        return false;
    if (append(db, index, key, type, length, oid)) {
        db.collectIfRequested();
        return true;
    }
    header h = read_header(db, index);
    item it;
    if (!make_item(db, int(h.type), type, key, length, it))
        return false;
    it.oid = oid;
    if (h.height >= max_height - 1) {
        db.handleError(5, "Out of memory");
        return false;
    }
    tree t(db, type);
    t.unique = h.unique != 0;
    t.index = index;
    if (h.root == 0) {
        page_pin pin(db.pool);
        uint8_t* pg;
        oid_t root = t.new_page(pin, pg);
        entry e { oid, it.length, it.key };
        t.encode(pg, false, &e, 1, 0);
        pin.release();
        write_root(db, index, root, 1);
    } else {
        int result = t.insert(h.root, h.height, it, replace, node_check::full, true);
        if (result == duplicate)
            return false;
        if (result == split)
            grow(t, index, h.root, h.height, it);
    }
    db.collectIfRequested();
    return true;
}

bool dbBtree::remove(dbDatabase& db, oid_t index, const void* key, int type, size_t length, oid_t oid)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (!db.canModify())
        return false;
    db.appendHint = {};
    header h = read_header(db, index);
    if (!h.unique && oid == 0) {
        db.handleError(4, need_object);
        return false;
    }
    item it;
    if (!make_item(db, int(h.type), type, key, length, it))
        return false;
    it.oid = oid;
    if (h.root == 0)
        return false;
    tree t(db, type);
    item up;
    int result = t.remove(h.root, h.height, it, up);
    if (result == split)
        grow(t, index, h.root, h.height, up);
    else if (result == emptied) {
        db.freePage(h.root);
        write_root(db, index, 0, 0);
    } else if (result == underflow) {
        page_pin pin(db.pool);
        const uint8_t* pg = t.read(h.root, pin, h.height > 1, node_check::may_be_empty);
        if (t.count(pg) == 0) {
            oid_t only = h.height > 1 ? t.child(pg, 0) : 0;
            pin.release();
            db.freePage(h.root);
            write_root(db, index, only, h.height - 1);
        }
    }
    db.collectIfRequested();
    return result != not_found;
}

bool dbBtree::is_unique(dbDatabase& db, oid_t index)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    return check_open(db) && read_header(db, index).unique != 0;
}

int dbBtree::get_type(dbDatabase& db, oid_t index)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    return check_open(db) ? int(read_header(db, index).type) : 0;
}

void dbBtree::clear(dbDatabase& db, oid_t index)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (db.canModify())
        _clear(db, index);
}

void dbBtree::drop(dbDatabase& db, oid_t index)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (db.canModify())
        _drop(db, index);
}

void dbBtree::_clear(dbDatabase& db, oid_t index)
{
    db.appendHint = {};
    header h = read_header(db, index);
    if (h.root != 0) {
        tree t(db, int(h.type));
        t.purge(h.root, h.height);
    }
    write_root(db, index, 0, 0);
}

void dbBtree::_drop(dbDatabase& db, oid_t index)
{
    _clear(db, index);
    db.freeRecord(index);
}

bool dbBtree::markIndex(dbDatabase& db, oid_t index, bool committed, dbMarkFunction mark, void* context)
{
    header h = read_header(db, index, committed);
    if (h.root == 0)
        return true;
    tree t(db, int(h.type));
    t.committed = committed;
    return t.mark(h.root, h.height, mark, context);
}

// ---- iterator

dbBtreeIterator::dbBtreeIterator(dbDatabase& db, oid_t index, int keyType, const void* fromKey, size_t fromLength,
    bool fromIncl, const void* tillKey, size_t tillLength, bool tillIncl, bool asc)
    : db(db), ascending(asc), fromInclusive(fromIncl), tillInclusive(tillIncl)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (!check_open(db))
        return;
    header h = read_header(db, index);
    if (keyType != int(h.type) && (fromKey || tillKey))
        db.throwException(4, type_mismatch);
    type = int(h.type);
    size_t s = key_size(type);
    if (fromKey) {
        const uint8_t* p = static_cast<const uint8_t*>(fromKey);
        from.assign(p, p + (s ? s : fromLength));
        hasFrom = true;
    }
    if (tillKey) {
        const uint8_t* p = static_cast<const uint8_t*>(tillKey);
        till.assign(p, p + (s ? s : tillLength));
        hasTill = true;
    }
    height = int(h.height);
    if (h.root != 0)
        start(h.root);
}

void dbBtreeIterator::start(oid_t root)
{
    tree t(db, type);
    stack.resize(size_t(height));
    oid_t page = root;
    node_check check = node_check::full;
    for (int l = 0; l < height; l++) {
        bool inner = l < height - 1;
        page_pin pin(db.pool);
        const uint8_t* pg = t.read(page, pin, inner, check);
        check = t.child_check(pg);
        int n = int(t.count(pg));
        int pos;
        if (ascending)
            pos = hasFrom ? int(t.bound(pg, from.data(), from.size(), !fromInclusive)) : 0;
        else {
            pos = hasTill ? int(t.bound(pg, till.data(), till.size(), tillInclusive)) : n;
            if (!inner)
                pos--;
        }
        stack[size_t(l)] = { page, pos };
        if (inner)
            page = t.child(pg, size_t(pos));
        else if (pos < 0 || pos >= n)
            advance();
    }
    checkFarBound();
}

// Moves to the next entry in the iteration's direction, leaving an empty
// stack when there is none.
void dbBtreeIterator::advance()
{
    tree t(db, type);
    const int unset = INT_MAX;
    int d = ascending ? 1 : -1;
    int l = height - 1;
    stack[size_t(l)].pos += d;
    // Pages on the stack were checked when entered; a child entered now is
    // checked whole.
    node_check check = node_check::bounds_only;
    for (;;) {
        bool inner = l < height - 1;
        page_pin pin(db.pool);
        const uint8_t* pg = t.read(stack[size_t(l)].page, pin, inner, check);
        check = node_check::bounds_only;
        int n = int(t.count(pg));
        int last = inner ? n : n - 1;
        int& pos = stack[size_t(l)].pos;
        if (pos == unset)
            pos = last;
        if (pos >= 0 && pos <= last) {
            if (!inner)
                return;
            oid_t c = t.child(pg, size_t(pos));
            check = t.child_check(pg);
            l++;
            stack[size_t(l)] = { c, ascending ? 0 : unset };
            continue;
        }
        if (l == 0) {
            stack.clear();
            return;
        }
        l--;
        stack[size_t(l)].pos += d;
    }
}

void dbBtreeIterator::checkFarBound()
{
    if (stack.empty() || (ascending ? !hasTill : !hasFrom))
        return;
    tree t(db, type);
    page_pin pin(db.pool);
    checkFarBound(t.read(stack.back().page, pin, false, node_check::bounds_only));
}

void dbBtreeIterator::checkFarBound(const uint8_t* leafPage)
{
    if (ascending ? !hasTill : !hasFrom)
        return;
    tree t(db, type);
    const level& leaf = stack.back();
    int c;
    if (ascending) {
        c = t.compare_at(leafPage, size_t(leaf.pos), till.data(), till.size());
        if (c > 0 || (c == 0 && !tillInclusive))
            stack.clear();
    } else {
        c = t.compare_at(leafPage, size_t(leaf.pos), from.data(), from.size());
        if (c < 0 || (c == 0 && !fromInclusive))
            stack.clear();
    }
}

// Copies the entries from the leaf's current position on whose following
// entry still lies in the leaf and within the far bound.
void dbBtreeIterator::readAhead(const uint8_t* pg)
{
    tree t(db, type);
    ahead.clear();
    aheadNext = 0;
    aheadChanges = db.pageChanges;
    int n = int(t.count(pg)), d = ascending ? 1 : -1;
    for (int p = stack.back().pos; p + d >= 0 && p + d < n && ahead.size() < aheadWindow; p += d) {
        if (ascending ? hasTill : hasFrom) {
            int c = t.compare_at(pg, size_t(p + d), ascending ? till.data() : from.data(), ascending ? till.size() : from.size());
            if (ascending ? (c > 0 || (c == 0 && !tillInclusive)) : (c < 0 || (c == 0 && !fromInclusive)))
                break;
        }
        ahead.push_back(t.child(pg, size_t(p)));
    }
}

oid_t dbBtreeIterator::next()
{
    std::lock_guard<std::mutex> lock(db.mutex);
    if (stack.empty() || !db.isOpened())
        return 0;
    if (aheadNext < ahead.size()) {
        if (aheadChanges == db.pageChanges) {
            stack.back().pos += ascending ? 1 : -1;
            return ahead[aheadNext++];
        }
        aheadWindow = 1;
    } else if (!ahead.empty())
        aheadWindow = std::min<size_t>(aheadWindow * 2, 1024);
    ahead.clear();
    aheadNext = 0;
    tree t(db, type);
    oid_t oid;
    {
        page_pin pin(db.pool);
        level& leaf = stack.back();
        const uint8_t* pg = t.read(leaf.page, pin, false, node_check::bounds_only);
        int n = int(t.count(pg));
        if (leaf.pos < 0 || leaf.pos >= n) { // the index changed under the iterator
            stack.clear();
            return 0;
        }
        oid = t.child(pg, size_t(leaf.pos));
        // Most steps stay in the leaf: take them on the page pinned here.
        int following = leaf.pos + (ascending ? 1 : -1);
        if (following >= 0 && following < n) {
            leaf.pos = following;
            checkFarBound(pg);
            if (!stack.empty())
                readAhead(pg);
            return oid;
        }
    }
    advance();
    checkFarBound();
    return oid;
}
