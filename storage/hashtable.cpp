/*
 * Maps keys, compared byte by byte, to caller-supplied pointers through chained buckets. Put, get
 * and remove hash the key and share one search, which yields the link to the match or the chain's
 * end. The table owns only its entry nodes: clearing or freeing it releases neither keys nor
 * values.
 */
#include "storage/hashtable.h"
#include <cstdint>
#include <cstring>

namespace {
const unsigned bucket_count = 1013;

struct entry {
    entry* next;
    void* value;
    const void* key;
    int keySize;
    uint32_t hash;
};

uint32_t hash_of(const void* key, int keySize)
{
    // The bytes 0x61, 0x62 give (0x61 << 2) ^ 0x62 = 0x1E6, bucket 486. A byte is shifted out
    // after 16 more, so longer keys with equal last 16 bytes share a bucket.
    const unsigned char* p = static_cast<const unsigned char*>(key);
    uint32_t h = 0;
    for (int i = 0; i < keySize; i++)
        h = (h << 2) ^ p[i];
    return h;
}
} // namespace

struct hashtable {
    entry* buckets[bucket_count];
};

hashtable* hashtable_create()
{
    return new hashtable {};
}

void hashtable_free(hashtable* table)
{
    if (!table)
        return;
    hashtable_clear(table);
    delete table;
}

static entry** find_link(hashtable* table, const void* key, int keySize, uint32_t h)
{
    // Pointing at the link rather than the entry lets removal treat a chain's head and middle
    // alike.
    entry** link = &table->buckets[h % bucket_count];
    for (; *link; link = &(*link)->next)
        if ((*link)->hash == h && (*link)->keySize == keySize && memcmp((*link)->key, key, size_t(keySize)) == 0)
            break;
    return link;
}

void hashtable_put(hashtable* table, const void* key, int keySize, void* value)
{
    uint32_t h = hash_of(key, keySize);
    entry** link = find_link(table, key, keySize, h);
    if (*link) {
        (*link)->value = value;
        return;
    }
    entry*& head = table->buckets[h % bucket_count];
    head = new entry { head, value, key, keySize, h };
}

void* hashtable_get(hashtable* table, const void* key, int keySize)
{
    entry* e = *find_link(table, key, keySize, hash_of(key, keySize));
    // A stored null value reads the same as a missing key.
    return e ? e->value : nullptr;
}

void* hashtable_remove(hashtable* table, const void* key, int keySize)
{
    entry** link = find_link(table, key, keySize, hash_of(key, keySize));
    entry* e = *link;
    if (!e)
        return nullptr;
    *link = e->next;
    void* value = e->value;
    delete e;
    return value;
}

void hashtable_clear(hashtable* table)
{
    for (entry*& head : table->buckets) {
        for (entry* e = head; e;) {
            entry* next = e->next;
            delete e;
            e = next;
        }
        head = nullptr;
    }
}

void hashtable_each(hashtable* table, hashtable_callback callback, void* param)
{
    // The callback must not remove the entry it is given: its next pointer is read afterwards.
    for (unsigned b = bucket_count; b-- > 0;)
        for (entry* e = table->buckets[b]; e; e = e->next)
            if (callback(e->key, e->keySize, e->value, param))
                break;
}

void hashtable_remove_each(hashtable* table, hashtable_callback callback, void* param)
{
    for (unsigned b = bucket_count; b-- > 0;) {
        entry* e = table->buckets[b];
        // Detached before the callbacks run, so an entry they put into this bucket starts a new
        // chain and survives the walk.
        table->buckets[b] = nullptr;
        while (e) {
            entry* next = e->next;
            callback(e->key, e->keySize, e->value, param);
            delete e;
            e = next;
        }
    }
}
