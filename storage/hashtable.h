#pragma once
// A fixed-size hash table of 1013 buckets that never grows. Keys are not
// copied: their memory must outlive the entry. The engine keeps its class
// descriptors in two of them; the object store's cache uses one too.
#include <cstddef>

struct hashtable;

hashtable* hashtable_create();
void hashtable_free(hashtable* table);
// Replaces the value of an entry with an equal key (the entry keeps the key
// pointer it was made with), else adds an entry at the head of its bucket.
void hashtable_put(hashtable* table, const void* key, int keySize, void* value);
void* hashtable_get(hashtable* table, const void* key, int keySize);
void* hashtable_remove(hashtable* table, const void* key, int keySize); // the removed value or null
void hashtable_clear(hashtable* table);
// Visits buckets from the last to the first, each chain from its head; a
// non-zero result ends the walk of that bucket's chain only.
typedef int (*hashtable_callback)(const void* key, int keySize, void* value, void* param);
void hashtable_each(hashtable* table, hashtable_callback callback, void* param);
// The same walk; every entry is unlinked, passed to the callback and freed.
void hashtable_remove_each(hashtable* table, hashtable_callback callback, void* param);
