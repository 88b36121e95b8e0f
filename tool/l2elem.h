#pragma once
// tool::l2elem: the two links of an item of an intrusive circular list. An item
// that is in no list points at itself both ways. A list is headed by a sentinel
// item; a walk starts after the sentinel and ends when it comes back to it.
namespace tool {

template <typename T> class l2elem {
public:
    l2elem() = default;
    l2elem(const l2elem&) {} // a copy is in no list
    l2elem& operator=(const l2elem&) { return *this; }

    bool is_linked() const { return next != this; }
    // Inserts this unlinked item directly after `after`.
    void link_after(l2elem* after) {
        prev = after;
        next = after->next;
        after->next->prev = this;
        after->next = this;
    }
    // Takes this item out of its list; it then points at itself.
    void unlink() {
        prev->next = next;
        next->prev = prev;
        next = prev = this;
    }
    T* next_item() const { return static_cast<T*>(next); }
    T* prev_item() const { return static_cast<T*>(prev); }

private:
    l2elem* next = this;
    l2elem* prev = this;
};

} // namespace tool
