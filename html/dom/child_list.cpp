/*
 * Child nodes are kept in one malloc'ed block with spare room possible at both ends: `front`
 * counts the free slots before the first item. Insertions and removals shift whichever side is
 * shorter, and make_room() slides the items or grows the block when the needed end is full. Each
 * operation that changes the contents calls note_dom_change() before it touches them.
 */
#include "html/dom/child_list.h"
#include <cstdlib>
#include <new>
#include "html/dom/query_index.h"
#include "html/dom/node.h"
#include "tool/block_size.h"

namespace html {

namespace {

using item = child_list::item;

// Relocates items as raw bytes, overlap allowed, without running constructors or destructors. The
// vacated slots then hold stale bytes that must be neither destroyed nor assigned to.
void move_items(item* to, item* from, int n) {
    if (n > 0) std::memmove(static_cast<void*>(to), static_cast<const void*>(from), size_t(n) * sizeof(item));
}

} // namespace

void child_list::make_room(bool at_front) {
    const int n = size();
    const int cap = b ? b->capacity : 0;
    const int before = b ? b->front : 0;
    const int after = cap - before - n;
    if (at_front ? before > 0 : after > 0) return;
    // Much room at the other end: the items slide over rather than grow
    // the block (the room came from removals, which paid for the slide).
    if (b && (at_front ? after : before) > n / 2 + 1) {
        // Splits the free room between both ends: with 4 items, none free in front and 12 behind,
        // the items move to slot 6.
        const int to = at_front ? (after + 1) / 2 + before : before / 2;
        move_items(b->items() + to, b->items() + before, n);
        b->front = to;
        return;
    }
    // Both ways to fail come before `b` is touched, so the old list survives a throw. Growing 8
    // items from 8 to 16 slots for a front insertion sets `front` to 6 and leaves 2 slots behind.
    const int grown = cap < 4 ? 4 : cap * 2;
    tool::block_size(sizeof(block), size_t(grown), sizeof(item)); // throws when it cannot be held
    auto* nb = static_cast<block*>(std::malloc(sizeof(block) + size_t(grown) * sizeof(item)));
    if (!nb) throw std::bad_alloc();
    nb->length = n;
    nb->capacity = grown;
    // A list grown at the front keeps its room there, else at the back.
    nb->front = at_front ? grown - n - (grown - n) / 4 : 0;
    nb->appended_from = b ? b->appended_from : -1;
    nb->end_dependent_from = b ? b->end_dependent_from : 0;
    if (b) {
        move_items(nb->items() + nb->front, head(), n);
        // Frees the memory only: the items now live in the new block.
        std::free(b);
    }
    b = nb;
}

int child_list::insert(int i, item n) {
    const int len = size();
    i = i < 0 ? 0 : i > len ? len : i;
    note_dom_change();
    // The shorter side moves.
    const bool front = i < len / 2;
    make_room(front);
    // Read after make_room(), which may have moved the items or replaced the block.
    item* p = head();
    if (front) {
        move_items(p - 1, p, i);
        // With `front` at 3 and i at 1, the first item goes from slot 3 to 2, and slot 3 is the
        // gap, again head() + i.
        --b->front;
    } else {
        move_items(p + i + 1, p + i, len - i);
    }
    if (i < len) b->appended_from = -1;
    ++b->length;
    // Constructed in place, because the gap holds no live item to assign to.
    new (head() + i) item(std::move(n));
    return i;
}

item child_list::remove(int i) {
    const int len = size();
    if (i < 0 || i >= len) return item();
    note_dom_change();
    item* p = head();
    item r(std::move(p[i]));
    p[i].~item();
    if (i < len / 2) {
        move_items(p + 1, p, i);
        ++b->front;
    } else {
        move_items(p + i, p + i + 1, len - 1 - i);
    }
    --b->length;
    b->appended_from = -1;
    // An emptied list offers its whole block to later appends.
    if (b->length == 0) b->front = 0;
    return r;
}

void child_list::remove_range(int from, int to) {
    const int len = size();
    from = from < 0 ? 0 : from > len ? len : from;
    to = to < from ? from : to > len ? len : to;
    if (from == to) return;
    note_dom_change();
    item* p = head();
    for (int k = from; k < to; ++k) p[k].~item();
    const int gone = to - from;
    // Removing 2 to 5 of 10 leaves 2 items before and 5 after, so the front 2 move up by 3.
    if (from < len - to) {
        move_items(p + gone, p, from);
        b->front += gone;
    } else {
        move_items(p + from, p + to, len - to);
    }
    b->length -= gone;
    b->appended_from = -1;
    if (b->length == 0) b->front = 0;
}

// Only shortens the list; a larger n changes nothing.
void child_list::size(long long n) {
    if (n < 0) n = 0;
    if (n < size()) remove_range(int(n), size());
}

void child_list::clear() {
    if (!b) return;
    note_dom_change();
    item* p = head();
    for (int k = 0; k < b->length; ++k) p[k].~item();
    std::free(b);
    b = nullptr;
}

void child_list::take_into(tool::array<item>& out) {
    out.clear();
    out.reserve_exact(size_t(size()));
    for (item& n : *this) out.push(std::move(n));
    // Destroys the moved-from items and frees the block.
    clear();
}

} // namespace html
