/*
 * Reads and writes an archive made of a magic number, a ternary search tree of lower-cased names,
 * an item table and the item contents. For reading, unpack checks the whole index first; get then
 * turns a name into an item number through find and returns stored bytes directly or decodes them
 * into a cache. For writing, both pack functions collect items through add_item, and write builds
 * the tree with insert before it emits anything. Both directions use the same nodes and items, so
 * writing discards a loaded index. Item numbers in the tree start at 1, leaving 0 for "not found".
 */
#include "tool/sar.h"
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include "tool/debug.h"
#include "tool/dot_segments.h"
#include "tool/lzf.h"
#include "tool/wildcard.h"
#include "tool/mm_file.h"
#include "tool/unicode.h"

namespace tool {

namespace {

const unsigned char magic[4] = {'S', 'A', 'r', 0};
// Marks a missing link. It can't clash with a real node, whose highest index is 65534.
constexpr uint16_t none = 0xFFFF;
constexpr unsigned max_nodes = 0xFFFF; // indices 0 to 65534
// A terminal node keeps the item number, index plus 1, in 16 bits, so 65535 is the highest that
// fits.
constexpr unsigned max_items = 0xFFFF;
// An LZF chunk of three bytes yields at most 264: no block decodes to more
// than 88 times its size.
constexpr uint64_t max_expansion = 88;

// These helpers work byte by byte in little-endian order, so neither the alignment of the data nor
// the host's byte order matters.
inline uint16_t get_u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_u16(unsigned char* p, unsigned v) { p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8); }
inline void put_u32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
inline char16_t lower(char16_t u) { return char16_t(uctolower(u)); }

// "#" then optional spaces then decimal digits to the very end: the 0-based
// index (32-bit, wrapping).
bool parse_index(wchars name, unsigned& index) {
    // "#12" and "# 12" both give 12, while "#" and "#12a" are refused and get looked up as
    // ordinary names.
    if (name.length < 2 || name[0] != '#') return false;
    size_t i = 1;
    while (i < name.length && (name[i] == ' ' || (name[i] >= '\t' && name[i] <= '\r'))) ++i;
    if (i == name.length) return false;
    unsigned v = 0;
    for (; i < name.length; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        v = v * 10 + unsigned(name[i] - '0');
    }
    index = v;
    return true;
}

// Stored as is: formats that are compressed already.
bool is_compressed_format(wchars name) {
    int dot = name.last_index_of(u'.');
    if (dot < 0) return false;
    wchars ext = name.sub(size_t(dot) + 1);
    return ext == wchars(u"jpeg") || ext == wchars(u"jpg") || ext == wchars(u"png") || ext == wchars(u"gif");
}

// Splits "a;b" into UTF-8 masks; empty text gives no masks.
array<ustring> split_masks(wchars list) {
    array<ustring> masks;
    if (list.is_empty()) return masks;
    // Empty parts are kept: "a;;b" gives three masks, and "a;" gives "a" and an empty one.
    for (size_t pos = 0;;) {
        int semi = list.sub(pos).index_of(u';');
        size_t end = semi < 0 ? list.length : pos + size_t(semi);
        masks.push(ustring(list.sub(pos, end)));
        if (semi < 0) break;
        pos = end + 1;
    }
    return masks;
}

// An empty list matches nothing, so pack has to test for an empty include list itself.
bool matches_any(const array<ustring>& masks, wchars name) {
    for (const ustring& m : masks)
        if (wildcard_match(name, m.c_str()) == 0) return true;
    return false;
}

} // namespace

void sar::clear_index() {
    nodes.clear();
    items.clear();
    cache.clear();
    damage_reported = false;
}

// Every refusal leaves the index empty, so later lookups find nothing. The counts are checked in
// 64 bits before anything is sized or read by them.
bool sar::unpack(bytes d) {
    clear_index();
    data = d;
    if (d.length < 4 || std::memcmp(d.start, magic, 4) != 0) return false;
    const unsigned char* p = d.start;
    uint64_t len = d.length;
    auto refuse = [&](const char* why) {
        clear_index();
        debug_printf(0, 1, "resource archive refused: %s\n", why);
        return false;
    };
    if (len < 8) return refuse("truncated");
    uint32_t n = get_u32(p + 4);
    // The 12 covers the magic and both counts, so passing this test also makes the read of m below
    // fall inside the data.
    if (n > max_nodes || 12 + 8 * uint64_t(n) > len) return refuse("truncated name tree");
    uint32_t m = get_u32(p + 8 + 8 * uint64_t(n));
    uint64_t header = 12 + 8 * uint64_t(n) + 12 * uint64_t(m);
    if (m > max_items || header > len) return refuse("truncated item table");

    nodes.size(n);
    for (uint32_t k = 0; k < n; ++k) {
        const unsigned char* q = p + 8 + 8 * k;
        node& nd = nodes[int(k)];
        nd = node{get_u16(q), get_u16(q + 2), get_u16(q + 4), get_u16(q + 6)};
        // A node with ch 0 ends a name, and its eq is an item number from 0 to m instead of a node
        // index.
        bool links_ok = (nd.lo == none || nd.lo < n) && (nd.hi == none || nd.hi < n) &&
                        (nd.ch ? nd.eq == none || nd.eq < n : nd.eq <= m);
        if (!links_ok) return refuse("name tree link out of range");
    }
    items.size(m);
    uint64_t unpacked_total = 0;
    for (uint32_t k = 0; k < m; ++k) {
        const unsigned char* q = p + 12 + 8 * uint64_t(n) + 12 * k;
        item& it = items[int(k)];
        it.offset = get_u32(q), it.size = get_u32(q + 4), it.unpacked_size = get_u32(q + 8);
        if (uint64_t(it.offset) + it.size > len) return refuse("item outside the archive");
        // An unpacked size of 0 marks an item stored as is. Otherwise 10 stored bytes may declare
        // at most 880.
        if (it.unpacked_size && uint64_t(it.unpacked_size) > uint64_t(it.size) * max_expansion)
            return refuse("item size out of range");
        unpacked_total += it.unpacked_size;
    }
    // The items of an archive never share bytes, so together they decode to
    // at most what its whole length can. Items that overlap to claim more
    // would turn decoding every item (as counting the damaged ones does) into
    // a memory bomb.
    if (unpacked_total > len * max_expansion) return refuse("items declare more than the archive holds");
    // Runs parallel to items; an empty entry means not decoded yet.
    cache.size(m);
    return true;
}

unsigned sar::find(wchars name) const {
    // A missing link is 0xFFFF, which is never below n, so the k < n test of the loop also ends
    // the walk there.
    unsigned n = unsigned(nodes.size()), k = 0;
    size_t i = 0;
    // A tree visits each node at most once; more steps mean a cycle.
    for (unsigned steps = 0; k < n && steps <= n; ++steps) {
        // Past the end of the name the unit is 0, which matches the terminal node. That is how
        // "ab" and "abc" stay apart: after "b" one goes on to 0 and the other to "c".
        char16_t c = i < name.length ? lower(name[i]) : 0;
        const node& nd = nodes[int(k)];
        if (c < nd.ch) k = nd.lo;
        else if (c > nd.ch) k = nd.hi;
        else if (i == name.length) return nd.eq;
        else k = nd.eq, ++i;
    }
    return 0;
}

bytes sar::get(const char16_t* name) {
    array<char16_t> path = resolve_dot_segments(wchars(name ? name : u""));
    unsigned index;
    // "#3" selects index 3 directly, whereas find answers a number one higher than the index.
    if (parse_index(path.items(), index)) return get(index);
    unsigned number = find(path.items());
    return number ? get(number - 1) : bytes();
}

// A decoded item is returned as a slice of its cache entry, so it must not be used after unpack or
// write clears the index.
bytes sar::get(unsigned index) {
    if (index >= unsigned(items.size())) return bytes();
    const item& it = items[int(index)];
    if (it.unpacked_size == 0) return stored_bytes(it);
    if (!decode(index)) {
        if (!damage_reported) report_damage(index);
        return bytes();
    }
    return cache[int(index)].items();
}

bytes sar::stored_bytes(const item& it) const {
    // Both ends are clamped to the data, and the sum is taken in 64 bits so that a large offset
    // plus size cannot wrap.
    size_t start = it.offset < data.length ? it.offset : data.length;
    size_t end = uint64_t(it.offset) + it.size < data.length ? size_t(it.offset) + it.size : data.length;
    return data.sub(start, end);
}

// Callers must skip items with an unpacked size of 0, since an empty cache entry here means work
// still to do. A failed item is flagged and not tried again.
bool sar::decode(unsigned index) {
    item& it = items[int(index)];
    array<unsigned char>& decoded = cache[int(index)];
    if (!decoded.is_empty()) return true;
    if (it.damaged) return false;
    bytes stored = stored_bytes(it);
    decoded.size(it.unpacked_size);
    unsigned got = lzf_decompress(stored.start, unsigned(stored.length), decoded.head(), it.unpacked_size);
    if (got == it.unpacked_size) return true;
    // A partly filled entry has to go, because the next call would take any non-empty entry for a
    // good result.
    decoded.clear();
    it.damaged = true;
    return false;
}

// One line for the whole archive, however many of its items are asked for:
// the other compressed items are decoded now (and kept) to count them.
void sar::report_damage(unsigned first) {
    // The first failing item is counted again by the loop, cheaply, as its damaged flag is set.
    // The message numbers items from 1, so index 4 is printed as item 5.
    damage_reported = true;
    unsigned damaged = 0;
    for (unsigned k = 0, n = unsigned(items.size()); k < n; ++k)
        if (items[int(k)].unpacked_size != 0 && !decode(k)) ++damaged;
    debug_printf(0, 1, "resource archive: %u of %u items are damaged, the first is item %u\n", damaged,
                 unsigned(items.size()), first + 1);
}

// Answers the item number of the name, new or already known, or 0 when a limit is reached. Names
// that differ only in letter case share one item.
unsigned sar::insert(wchars name) {
    // Walk as a lookup does; remember the link where the walk ran off the tree.
    int link_node = -1; // -1: the root
    // A pointer to member lets the same code hang the new branch from a lo, eq or hi link.
    uint16_t node::*link_field = &node::eq;
    size_t i = 0;
    if (!nodes.is_empty()) {
        for (unsigned k = 0;;) {
            char16_t c = i < name.length ? lower(name[i]) : 0;
            node& nd = nodes[int(k)];
            uint16_t node::*next = c < nd.ch ? &node::lo : c > nd.ch ? &node::hi : &node::eq;
            if (next == &node::eq && i == name.length) return nd.eq; // known name
            // Only a match uses up a unit, so i ends as the count of units the tree already holds.
            if (next == &node::eq) ++i;
            if (nd.*next == none) {
                link_node = int(k), link_field = next;
                break;
            }
            k = nd.*next;
        }
    }
    // One node for each remaining unit plus the terminal one. With "ab" in the tree, "ac" runs off
    // at the hi link of "b" with i at 1 and adds two nodes, "c" and 0. Checking the limits before
    // the first push keeps a refused name from leaving half a branch.
    size_t added = name.length - i + 1;
    if (size_t(nodes.size()) + added > max_nodes || unsigned(items.size()) >= max_items) return 0;
    for (; i <= name.length; ++i) {
        uint16_t index = uint16_t(nodes.size());
        nodes.push(node{i < name.length ? lower(name[i]) : char16_t(0), none, none, none});
        // The parent is kept by index, since a reference could dangle once the array grows.
        if (link_node >= 0) nodes[link_node].*link_field = index;
        link_node = index, link_field = &node::eq;
    }
    item it;
    it.name = ustring(name);
    items.push(it);
    // The item is already pushed, so the size is its number counted from 1.
    nodes.last().eq = uint16_t(items.size());
    return unsigned(items.size());
}

void sar::add_item(array<handle<item_def>>& collected, ustring name, array<unsigned char>&& content) {
    handle<item_def> def(new item_def);
    def->name = name;
    def->data.take(content);
    uint32_t size = uint32_t(def->data.size());
    // The upper limit keeps size plus half of it within 32 bits for the buffer below.
    if (!is_compressed_format(name.chars()) && size > 0 && size < 0x80000000u) {
        array<unsigned char> packed;
        packed.size(size + size / 2);
        unsigned n = lzf_compress(def->data.head(), size, packed.head(), unsigned(packed.size()));
        // Compression is kept only when it saves more than a fifth: 1000 bytes must shrink below
        // 800. A non-zero unpacked_size is then what tells readers to decode.
        if (n && uint64_t(n) < uint64_t(size) * 8 / 10) {
            packed.size(n);
            def->data.take(packed);
            def->unpacked_size = size;
        }
    }
    collected.push(def);
}

// Works in two passes, because content offsets depend on the size of the tree, which is known only
// after every name is inserted. The first pass counts offsets from the first content byte; the
// second adds the header length.
bool sar::write(array<handle<item_def>>& collected, const out_fn& out, unsigned* total) {
    clear_index();
    uint64_t stored = 0;
    for (handle<item_def>& def : collected) {
        wchars name = def->name.chars();
        int nul = name.index_of(u'\0');
        // The tree uses 0 as its end mark, so a name is cut at its first 0 unit.
        unsigned number = insert(nul < 0 ? name : name.sub(0, size_t(nul)));
        if (!number) {
            std::fprintf(stderr, "archive not written: more than %u name nodes or %u items\n", max_nodes, max_items);
            clear_index();
            return false;
        }
        // A repeated name answers the earlier number, so the last content wins. The earlier bytes
        // are still emitted, which keeps the offsets of the other items right.
        item& it = items[int(number - 1)];
        it.offset = uint32_t(stored);
        it.size = uint32_t(def->data.size());
        it.unpacked_size = def->unpacked_size;
        stored += uint64_t(def->data.size());
    }
    uint64_t header = 12 + 8 * uint64_t(nodes.size()) + 12 * uint64_t(items.size());
    if (header + stored > 0xFFFFFFFFu) {
        std::fprintf(stderr, "archive not written: larger than 4 GiB\n");
        clear_index();
        return false;
    }
    uint64_t written = 0;
    // The sum trusts the count that out answers, and base below is derived from it, so out must
    // answer the full length of each piece for the offsets to be right.
    auto emit = [&](const unsigned char* p, size_t n) { written += out(bytes(p, n)); };
    unsigned char buf[12];
    emit(magic, 4);
    put_u32(buf, uint32_t(nodes.size()));
    emit(buf, 4);
    for (const node& nd : nodes) {
        put_u16(buf, nd.ch), put_u16(buf + 2, nd.lo), put_u16(buf + 4, nd.eq), put_u16(buf + 6, nd.hi);
        emit(buf, 8);
    }
    put_u32(buf, uint32_t(items.size()));
    emit(buf, 4);
    // With 3 nodes and 1 item, 4 + 4 + 24 + 4 = 36 bytes are out by now, and the 12-byte table
    // puts the first content at 48.
    uint64_t base = written + 12 * uint64_t(items.size());
    for (const item& it : items) {
        put_u32(buf, uint32_t(base + it.offset)), put_u32(buf + 4, it.size), put_u32(buf + 8, it.unpacked_size);
        emit(buf, 12);
    }
    // Must follow the same order as the first loop, which gave out the offsets.
    for (handle<item_def>& def : collected) emit(def->data.head(), size_t(def->data.size()));
    if (total) *total = unsigned(written);
    return true;
}

bool sar::pack(wchars folder, wchars include, wchars exclude, const out_fn& out) {
    if (!out) throw std::bad_function_call();
    array<ustring> includes = split_masks(include), excludes = split_masks(exclude);
    array<handle<item_def>> collected;
    each_file(folder, [&](wchars path) {
        // Drops the folder and the slash after it: with folder "res", "res/css/a.css" is stored as
        // "css/a.css". The masks are tested against this short name.
        ustring name(path.sub(folder.length + 1));
        for (char16_t& c : name.target())
            if (c == '\\') c = '/';
        if (!includes.is_empty() && !matches_any(includes, name.chars())) return;
        // An exclude mask wins over an include mask.
        if (matches_any(excludes, name.chars())) return;
        string name8(name);
        mm_file file;
        ustring zpath(path);
        if (!file.open(zpath.c_str(), false)) return;
        // The item is written after the walk, when this local file object is gone, so it needs its
        // own copy.
        array<unsigned char> copy(bytes(file.data, size_t(file.length)));
        add_item(collected, name, std::move(copy));
        const item_def& def = *collected.last();
        if (def.unpacked_size)
            std::printf("%s %d compressed to %d (%d%%)\n", name8.c_str(), int(def.unpacked_size), def.data.size(),
                        int(uint64_t(def.data.size()) * 100 / def.unpacked_size));
        else
            std::printf("%s %d\n", name8.c_str(), def.data.size());
    });
    unsigned total = 0;
    if (!write(collected, out, &total)) return false;
    std::printf("-----------------------------\ncompressed size %d bytes\n", int(total));
    return true;
}

bool sar::pack(const source_fn& source, const out_fn& out) {
    if (!source || !out) throw std::bad_function_call();
    array<handle<item_def>> collected;
    for (;;) {
        ustring name;
        array<unsigned char> content;
        // Either a false answer or an empty name ends the input, and content delivered with it is
        // dropped.
        if (!source(name, content) || name.is_empty()) break;
        for (char16_t& c : name.target())
            if (c == '\\') c = '/';
        add_item(collected, name, std::move(content));
    }
    return write(collected, out, nullptr);
}

namespace {

// Device and inode together identify a folder whatever path leads to it.
struct dir_id {
    dev_t dev;
    ino_t ino;
    bool operator==(const dir_id&) const = default;
};

// Answers how many entries it passed to fn, subfolders included; a folder that cannot be read
// counts as 0. open_dirs holds only the chain from the top folder to this one.
int walk_folder(const string& folder, const std::function<void(wchars)>& fn, array<dir_id>& open_dirs) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return 0;
    dir_id self{st.st_dev, st.st_ino};
    // A symbolic link back to a folder being walked would never end.
    if (open_dirs.index_of(self) >= 0) return 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    open_dirs.push(self);
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // Skips "." and "..", which would recurse without end, and hidden entries with them.
        if (entry->d_name[0] == '.') continue;
        string path = folder + "/" + entry->d_name;
        // Follows symbolic links and overwrites st, which is why self was taken beforehand.
        if (::stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            count += walk_folder(path, fn, open_dirs);
        } else {
            ustring wide(path);
            fn(wide.chars());
            ++count;
        }
    }
    ::closedir(dir);
    // Removing the folder again lets a second link elsewhere in the tree visit it; only nested
    // repeats are stopped.
    open_dirs.remove(open_dirs.size() - 1);
    return count;
}

} // namespace

int each_file(wchars folder, const std::function<void(wchars)>& fn) {
    array<dir_id> open_dirs;
    return walk_folder(string(folder), fn, open_dirs);
}

} // namespace tool
