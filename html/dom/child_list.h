#pragma once
// html::child_list: an element's children. The array interface of
// tool::array over one block that keeps room at both ends: a child taken
// from the front or the back moves no other, and one taken elsewhere moves
// the shorter side, so emptying a long list from either end is linear.
// Handles move as bytes (a move never touches a node's count).
#include <cstdint>
#include <cstring>
#include "tool/array.h"
#include "tool/resource.h"

namespace html {

class node;

class child_list {
public:
    using item = tool::handle<node>;

    child_list() = default;
    child_list(const child_list&) = delete;
    child_list& operator=(const child_list&) = delete;
    ~child_list() { clear(); }

    int size() const { return b ? b->length : 0; }
    int length() const { return size(); }
    bool is_empty() const { return size() == 0; }
    // Shortens the list (the items past n are released); never lengthens it.
    void size(long long n);

    item& operator[](int i) {
        if (b && i >= 0 && i < b->length) return head()[i];
        return tool::array<item>::null_item();
    }
    const item& operator[](int i) const {
        if (b && i >= 0 && i < b->length) return head()[i];
        return tool::array<item>::const_null_item();
    }
    item& last() { return (*this)[size() - 1]; }
    const item& last() const { return (*this)[size() - 1]; }

    item* head() { return b ? b->items() + b->front : nullptr; }
    const item* head() const { return b ? b->items() + b->front : nullptr; }
    item* begin() { return head(); }
    item* end() { return head() + size(); }
    const item* begin() const { return head(); }
    const item* end() const { return head() + size(); }

    tool::slice<item> items() const { return tool::slice<item>(head(), size_t(size())); }
    operator tool::slice<item>() const { return items(); }
    tool::slice<item> sub(int from, int to) const {
        int n = size();
        from = from < 0 ? 0 : from > n ? n : from;
        to = to < from ? from : to > n ? n : to;
        return b ? tool::slice<item>(head() + from, size_t(to - from)) : tool::slice<item>();
    }
    int index_of(const item& n) const {
        for (int i = 0, c = size(); i < c; ++i)
            if (head()[i] == n) return i;
        return -1;
    }

    void push(item n) { insert(size(), std::move(n)); }
    // Inserts before item i (clamped); answers the index it now has.
    int insert(int i, item n);
    // Removes item i and answers it; an index outside changes nothing.
    item remove(int i);
    // Removes the items from `from` up to `to` (clamped).
    void remove_range(int from, int to);
    void clear();
    // The items move into `out` (emptied first); the list is left empty.
    void take_into(tool::array<item>& out);

    // Whether the list only grew at its end since restart_appends(): then
    // the number of items it had there, else -1 (any other change, or no
    // restart since the list was made).
    int appended_from() const { return b ? b->appended_from : -1; }
    void restart_appends() {
        if (!b) return;
        b->appended_from = b->length;
        b->end_dependent_from = INT32_MAX;
    }
    // While appended_from() holds: no item before this place had its style
    // matched on what follows it (":last-child") since restart_appends().
    int end_dependent_from() const { return b ? b->end_dependent_from : 0; }
    void note_end_dependent(int i) {
        if (b && i < b->end_dependent_from) b->end_dependent_from = i < 0 ? 0 : i;
    }
    // An item was replaced in place.
    void rearranged() {
        if (b) b->appended_from = -1;
    }

private:
    struct block {
        int32_t length;
        int32_t capacity;
        int32_t front; // free slots before the first item
        int32_t appended_from;
        int32_t end_dependent_from;
        int32_t unused; // the items stay aligned
        item* items() { return reinterpret_cast<item*>(this + 1); }
    };
    // Room for one more item at the back (front: before the first).
    void make_room(bool front);
    block* b = nullptr;
};

} // namespace html
