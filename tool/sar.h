#pragma once
// Resource archives ("SAr"): the built-in style sheets, pages, scripts and icons,
// and archives that a host hands over.
//
// Layout (little-endian, unaligned):
//   "SAr\0"  u32 N  N nodes {u16 ch, lo, eq, hi}  u32 M  M entries {u32 offset,
//   size, unpacked_size}  stored bytes
// The nodes form a ternary search tree over the lower-cased UTF-16 item names;
// at the node of a name's terminating 0, `eq` is the item number (1-based).
// An entry with unpacked_size 0 is stored as is, otherwise its bytes are an
// LZF block of that many bytes. Links and item numbers are 16-bit with 0xFFFF
// for "none", so an archive holds at most 65,535 nodes and 65,535 items.
#include <cstdint>
#include <functional>
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool {

// One item collected by a packer: its name, its stored bytes and, when those
// are compressed, its size before compression (0 = stored as is).
class item_def : public resource {
public:
    ustring name;
    array<unsigned char> data;
    uint32_t unpacked_size = 0;
};

class sar : public resource {
public:
    struct node {
        uint16_t ch = 0, lo = 0xFFFF, eq = 0xFFFF, hi = 0xFFFF;
    };
    struct item {
        ustring name; // filled only when packing
        uint32_t offset = 0, size = 0, unpacked_size = 0;
        bool damaged = false; // its bytes did not decode to unpacked_size
    };
    // Receives the archive piece by piece; answers the bytes it took (all of them).
    using out_fn = std::function<unsigned(bytes)>;
    // Fills a name and its bytes and answers true, or answers false when done.
    using source_fn = std::function<bool(ustring& name, array<unsigned char>& data)>;

    sar() = default;
    // Reads the index of `data`, which is not copied and must outlive the archive.
    explicit sar(bytes data) { (void)unpack(data); }

    // Replaces the index with that of `data`. False, leaving the archive empty,
    // when the data is not an archive or is truncated or corrupt (an offset,
    // size or link pointing outside it).
    bool unpack(bytes data);

    // The bytes of the named item, or an empty slice. Letter case and "." and
    // ".." segments do not matter; "#" and a number (spaces allowed between)
    // reads that 0-based index. Compressed items are decoded once and kept.
    bytes get(const char16_t* name);
    bytes get(unsigned index);

    // Archives every file under `folder` whose name (relative, "/"-separated)
    // matches a mask of `include` (all files when empty) and none of `exclude`
    // (masks separated by ";"), printing a line per item and a total. False,
    // with a message on standard error and nothing written, when the archive
    // would exceed its limits.
    bool pack(wchars folder, wchars include, wchars exclude, const out_fn& out);
    // Archives the items that `source` supplies until it answers false or an
    // empty name.
    bool pack(const source_fn& source, const out_fn& out);

    array<node> nodes;
    array<item> items;
    array<array<unsigned char>> cache; // decoded items, one per item
    bytes data;

private:
    void clear_index();
    // The item number of a name in the tree, 0 when absent.
    unsigned find(wchars name) const;
    bytes read(unsigned index);
    bytes stored_bytes(const item& it) const;
    // Decodes a compressed item into the cache once; false when it is damaged.
    bool decode(unsigned index);
    void report_damage(unsigned first);
    bool damage_reported = false;
    // Collection and writing shared by both packers.
    static void add_item(array<handle<item_def>>& collected, ustring name, array<unsigned char>&& bytes);
    bool write(array<handle<item_def>>& collected, const out_fn& out, unsigned* total);
    // Inserts a name into the tree; answers its item number, 0 past the limits.
    unsigned insert(wchars name);
};

// Walks `folder` recursively (entries starting with "." skipped, symbolic links
// followed, a folder never entered twice on one path) and calls `fn` with the
// path of every file. Answers the number of files reported.
int each_file(wchars folder, const std::function<void(wchars path)>& fn);

} // namespace tool
