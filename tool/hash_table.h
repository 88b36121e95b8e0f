#pragma once
// tool::hash_table: a map whose bucket count is fixed at construction (no rehash).
// Values are dense in one array in insertion order; buckets hold {hash, key, index}.
// tool::dictionary: an insertion-ordered list of {key, value} items that builds an
// index of N chains only once it holds more than five items; the index doubles
// its chains as items arrive, so a dictionary built key by key takes linear time.
#include "tool/array.h"
#include "tool/hash.h"

namespace tool {

template <typename K, typename V> class hash_table {
public:
    explicit hash_table(unsigned bucket_count = 32)
        : nbuckets(bucket_count ? bucket_count : 1), buckets(new array<entry>[nbuckets]) {}
    hash_table(const hash_table& t) : nbuckets(t.nbuckets), buckets(new array<entry>[nbuckets]) { *this = t; }
    hash_table& operator=(const hash_table& t) {
        if (this == &t) return *this;
        clear();
        if (nbuckets != t.nbuckets) {
            delete[] buckets;
            nbuckets = t.nbuckets;
            buckets = new array<entry>[nbuckets];
        }
        for (size_t i = 0; i < nbuckets; ++i) buckets[i] = t.buckets[i];
        values = t.values;
        return *this;
    }
    virtual ~hash_table() {
        clear();
        delete[] buckets;
    }

    // Index of the key's value; when absent, appends a default value if `create`
    // is set, else answers -1.
    int get_index(const K& key, bool create = false) {
        unsigned h = hash(key);
        array<entry>& bucket = buckets[h % nbuckets];
        for (const entry& e : bucket)
            if (e.hash == h && e.key == key) return e.index;
        if (!create) return -1;
        int index = values.size();
        values.size(index + 1);
        bucket.push(entry{h, key, index});
        return index;
    }
    int get_index(const K& key) const { return const_cast<hash_table*>(this)->get_index(key, false); }
    // Index of a key given in another form (a slice for string keys) with the
    // hash that K's key would have; -1 when absent. Never allocates.
    template <typename Q> int find_index(const Q& key, unsigned h) const {
        for (const entry& e : buckets[h % nbuckets])
            if (e.hash == h && e.key == key) return e.index;
        return -1;
    }

    V& operator[](int i) { return values[i]; }
    const V& operator[](int i) const { return values[i]; }

    bool find(const K& key, V& out) const {
        int i = get_index(key);
        if (i < 0) return false;
        out = values[i];
        return true;
    }
    bool exists(const K& key) const { return get_index(key) >= 0; }
    // Pointer to the key's value; null when absent and `create` is not set.
    V* get(const K& key, bool create = false) {
        int i = get_index(key, create);
        return i < 0 ? nullptr : &values[i];
    }
    // The key's value, created when absent; `created` tells whether it was.
    V& get_ref(const K& key, bool& created) {
        int n = values.size();
        V& v = values[get_index(key, true)];
        created = values.size() != n;
        return v;
    }
    V& operator()(const K& key) { return values[get_index(key, true)]; }

    // Removes the key and its value; later values move down one index.
    bool remove(const K& key) {
        unsigned h = hash(key);
        array<entry>& bucket = buckets[h % nbuckets];
        for (int k = 0; k < bucket.size(); ++k) {
            if (bucket[k].hash != h || !(bucket[k].key == key)) continue;
            int i = bucket[k].index;
            values.remove(i);
            bucket.remove(k);
            for (size_t b = 0; b < nbuckets; ++b)
                for (entry& e : buckets[b])
                    if (e.index > i) --e.index;
            return true;
        }
        return false;
    }

    int size() const { return values.size(); }
    bool is_empty() const { return values.size() == 0; }
    void clear() {
        if (values.is_empty()) return;
        for (size_t b = 0; b < nbuckets; ++b) buckets[b].size(0);
        values.size(0);
    }

    // Values in insertion order.
    const array<V>& elements() const { return values; }
    array<V>& elements() { return values; }

    // Calls f(key, value) for every pair, bucket by bucket.
    template <typename F> void each(F&& f) {
        for (size_t b = 0; b < nbuckets; ++b)
            for (const entry& e : buckets[b]) f(e.key, values[e.index]);
    }
    // The key of value i (a scan of the buckets); the default key when none.
    const K& key_of(int i) const {
        for (size_t b = 0; b < nbuckets; ++b)
            for (const entry& e : buckets[b])
                if (e.index == i) return e.key;
        return array<K>::const_null_item();
    }

private:
    struct entry {
        unsigned hash;
        K key;
        int index;
        bool operator==(const entry& o) const { return hash == o.hash && key == o.key && index == o.index; }
    };
    size_t nbuckets;
    array<entry>* buckets;
    array<V> values;
};

template <typename K, typename V, unsigned N = 11> class dictionary {
public:
    struct item {
        K key{};
        V value{};
        bool operator==(const item& o) const { return key == o.key && value == o.value; }
    };

    dictionary() = default;
    dictionary(const dictionary& d) { *this = d; }
    dictionary(dictionary&& d) noexcept
        : heads(std::move(d.heads)), links(std::move(d.links)), list(std::move(d.list)) {}
    virtual ~dictionary() = default;

    // Clear, then every item of the other in order: items with the default key
    // are appended as they stand, the others go through get_index.
    dictionary& operator=(const dictionary& d) {
        if (this == &d) return *this;
        clear();
        reserve(size_t(d.size()));
        static const K default_key{};
        for (const item& it : d.list) {
            if (it.key == default_key) push(it.value);
            else list[get_index(it.key, true)].value = it.value;
        }
        return *this;
    }
    dictionary& operator=(dictionary&& d) noexcept {
        if (this != &d) {
            heads.take(d.heads);
            links.take(d.links);
            list.take(d.list);
        }
        return *this;
    }

    int get_index(const K& key, bool create = false) {
        if (has_index()) {
            for (int n = heads[int(hash(key) % unsigned(heads.size()))]; n; n = links[n - 1])
                if (list[n - 1].key == key) return n - 1;
        } else {
            for (int i = 0, c = list.size(); i < c; ++i)
                if (list[i].key == key) return i;
        }
        if (!create) return -1;
        int c = list.size();
        list.size(c + 1);
        list[c].key = key;
        if (!has_index()) {
            if (list.size() > 5) build_index(N);
        } else if (size_t(list.size()) > 2 * size_t(heads.size())) {
            build_index(heads.size() * 2 + 1);
        } else {
            link(c);
        }
        return c;
    }
    int get_index(const K& key) const { return const_cast<dictionary*>(this)->get_index(key, false); }

    bool find(const K& key, V& out) const {
        int i = get_index(key);
        if (i < 0) return false;
        out = list[i].value;
        return true;
    }
    bool exists(const K& key) const { return get_index(key) >= 0; }
    // The key's value, created when absent.
    V& operator[](const K& key) { return list[get_index(key, true)].value; }

    item& operator()(int i) { return list[i]; }
    const item& operator()(int i) const { return list[i]; }
    const K& key(int i) const { return list[i].key; }
    V& value(int i) { return list[i].value; }
    const V& value(int i) const { return list[i].value; }

    // Appends {default key, v} without a lookup and without indexing it.
    void push(const V& v) {
        int c = list.size();
        list.size(c + 1);
        list[c].value = v;
    }
    void reserve(size_t n) {
        list.reserve(n);
        if (n >= 6 && !has_index()) build_index(N);
    }
    void clear() {
        heads.clear();
        links.clear();
        list.size(0);
    }
    // Removes the key's item, keeping the order of the rest; false when absent.
    bool remove(const K& key) {
        int i = get_index(key);
        if (i < 0) return false;
        list.remove(i);
        if (has_index()) build_index(heads.size());
        return true;
    }
    int size() const { return list.size(); }
    bool is_empty() const { return list.size() == 0; }
    bool has_index() const { return heads.size() != 0; }
    const array<item>& items() const { return list; }
    const item* begin() const { return list.begin(); }
    const item* end() const { return list.end(); }

private:
    // Chains of item numbers: heads[chain] and links[item] hold the next item's
    // index + 1, 0 ending the chain.
    void link(int i) {
        int c = int(hash(list[i].key) % unsigned(heads.size()));
        if (links.size() < list.size()) links.size(list.size());
        links[i] = heads[c];
        heads[c] = i + 1;
    }
    void build_index(int chains) {
        heads.clear();
        links.clear();
        heads.size(chains);
        links.size(list.size());
        for (int i = 0; i < list.size(); ++i) link(i);
    }
    array<int> heads; // empty until the index is built
    array<int> links;
    array<item> list;
};

} // namespace tool
