/*
 * Turns listener text such as "~click.menu" into a numeric group, code and reason, and decides
 * whether such a subscription fits a given event or another subscription. Names are looked up
 * through a hash index over the fixed row table, built on the first lookup and unchanged after
 * that; find_event_def goes the other way, scanning the rows from numbers to a name.
 * subscription::parse fills the fields that both subscription::match overloads compare later, so
 * what an empty or undefined field means has to stay the same in all three. event::match runs
 * last: once the subscription fits, it finds the element that acts as the handler.
 */
#include "html/view/event_table.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/view/event.h"
#include "tool/unicode.h"

namespace html {

namespace {

// Order matters: the first row of a name wins the lookup, the first row of a
// (group, code, reason) names it.
const event_def rows[200] = {
    {u"mousemove", 9, 0x1, 0x2, -1},
    {u"mouseenter", 10, 0x1, 0x0, -1},
    {u"mouseleave", 10, 0x1, 0x1, -1},
    {u"mouseout", 8, 0x1, 0xFC, -1},
    {u"mouseover", 9, 0x1, 0xFD, -1},
    {u"mouseidle", 9, 0x1, 0x8, -1},
    {u"mousetick", 9, 0x1, 0x7, -1},
    {u"mousedown", 9, 0x1, 0x4, -1},
    {u"mouseup", 7, 0x1, 0x3, -1},
    {u"wheel", 5, 0x1, 0x6, -1},
    {u"mousewheel", 10, 0x1, 0x6, -1},
    {u"mousedragrequest", 16, 0x1, 0xFE, -1},
    {u"mousehittest", 12, 0x1, 0xFFE, -1},
    {u"dblclick", 8, 0x1, 0x5, -1},
    {u"doubleclick", 11, 0x1, 0x5, -1},
    {u"tripleclick", 11, 0x1, 0xF, -1},
    {u"mouse-move", 10, 0x1, 0x2, -1},
    {u"mouse-enter", 11, 0x1, 0x0, -1},
    {u"mouse-leave", 11, 0x1, 0x1, -1},
    {u"mouse-out", 9, 0x1, 0xFC, -1},
    {u"mouse-over", 10, 0x1, 0xFD, -1},
    {u"mouse-idle", 10, 0x1, 0x8, -1},
    {u"mouse-tick", 10, 0x1, 0x7, -1},
    {u"mouse-down", 10, 0x1, 0x4, -1},
    {u"mouse-up", 8, 0x1, 0x3, -1},
    {u"mouse-wheel", 11, 0x1, 0x6, -1},
    {u"mouse-drag-request", 18, 0x1, 0xFE, -1},
    {u"mouse-hit-test", 14, 0x1, 0xFFE, -1},
    {u"double-click", 12, 0x1, 0x5, -1},
    {u"triple-click", 12, 0x1, 0xF, -1},
    {u"click", 5, 0x100, 0x16, -1},
    {u"click", 5, 0x100, 0x0, -1},
    {u"click", 5, 0x100, 0x80, -1},
    {u"click", 5, 0x100, 0xB, -1},
    {u"click", 5, 0x1, 0xFF, -1},
    {u"navigate", 8, 0x100, 0x7F, -1},
    {u"input", 5, 0x100, 0x20, -1},
    {u"input", 5, 0x100, 0x2, -1},
    {u"input", 5, 0x100, 0x4, -1},
    {u"input", 5, 0x100, 0x6, -1},
    {u"input", 5, 0x100, 0xD, -1},
    {u"input", 5, 0x100, 0x5, -1},
    {u"change", 6, 0x100, 0x17, -1},
    {u"press", 5, 0x100, 0x1, -1},
    {u"changing", 8, 0x100, 0x3, -1},
    {u"submit", 6, 0x100, 0x96, -1},
    {u"reset", 5, 0x100, 0x97, -1},
    {u"expand", 6, 0x100, 0x91, -1},
    {u"collapse", 8, 0x100, 0x90, -1},
    {u"statechange", 11, 0x100, 0x95, -1},
    {u"state-change", 12, 0x100, 0x95, -1},
    {u"sizechange", 10, 0x100, 0x21, -1},
    {u"size-change", 11, 0x100, 0x21, -1},
    {u"visualstatechange", 17, 0x100, 0x11, -1},
    {u"visibility-state-change", 23, 0x100, 0x11, -1},
    {u"currentstatechange", 18, 0x100, 0x1D, -1},
    {u"current-state-change", 20, 0x100, 0x1D, -1},
    {u"disabledstatechange", 19, 0x100, 0x12, -1},
    {u"readonlystatechange", 19, 0x100, 0x1B, -1},
    {u"disabled-state-change", 21, 0x100, 0x12, -1},
    {u"readonly-state-change", 21, 0x100, 0x1B, -1},
    {u"contextmenu", 11, 0x100, 0x10, -1},
    {u"contextmenusetup", 16, 0x100, 0xF, -1},
    {u"context-menu", 12, 0x100, 0x10, -1},
    {u"context-menu-setup", 18, 0x100, 0xF, -1},
    {u"animationend", 12, 0x100, 0xA0, 0},
    {u"animationstart", 14, 0x100, 0xA0, 1},
    {u"animationloop", 13, 0x100, 0xA0, 2},
    {u"animation-end", 13, 0x100, 0xA0, 0},
    {u"animation-start", 15, 0x100, 0xA0, 1},
    {u"animation-loop", 14, 0x100, 0xA0, 2},
    {u"transitionend", 13, 0x100, 0xA1, 0},
    {u"transitionstart", 15, 0x100, 0xA1, 1},
    {u"transition-end", 14, 0x100, 0xA1, 0},
    {u"transition-start", 16, 0x100, 0xA1, 1},
    {u"mediachange", 11, 0x100, 0x18, -1},
    {u"contentchange", 13, 0x100, 0x15, -1},
    {u"inputlangchange", 15, 0x100, 0x19, -1},
    {u"media-change", 12, 0x100, 0x18, -1},
    {u"content-change", 14, 0x100, 0x15, -1},
    {u"input-lang-change", 17, 0x100, 0x19, -1},
    {u"pastehtml", 9, 0x100, 0x8F, -1},
    {u"pastetext", 9, 0x100, 0x8E, -1},
    {u"pasteimage", 10, 0x100, 0x8D, -1},
    {u"paste-html", 10, 0x100, 0x8F, -1},
    {u"paste-text", 10, 0x100, 0x8E, -1},
    {u"paste-image", 11, 0x100, 0x8D, -1},
    {u"popuprequest", 12, 0x100, 0x7, -1},
    {u"popupready", 10, 0x100, 0x8, -1},
    {u"popupdismissed", 14, 0x100, 0x9, -1},
    {u"popupdismissing", 15, 0x100, 0x13, -1},
    {u"popup-request", 13, 0x100, 0x7, -1},
    {u"popup-ready", 11, 0x100, 0x8, -1},
    {u"popup-dismissed", 15, 0x100, 0x9, -1},
    {u"popup-dismissing", 16, 0x100, 0x13, -1},
    {u"tooltiprequest", 14, 0x100, 0x9F, -1},
    {u"tooltip-request", 15, 0x100, 0x9F, -1},
    {u"focusin", 7, 0x4, 0x1, -1},
    {u"focusout", 8, 0x4, 0x0, -1},
    {u"focus", 5, 0x4, 0x2, -1},
    {u"blur", 4, 0x4, 0x3, -1},
    {u"focus-in", 8, 0x4, 0x1, -1},
    {u"focus-out", 9, 0x4, 0x0, -1},
    {u"keydown", 7, 0x2, 0x0, -1},
    {u"keyup", 5, 0x2, 0x1, -1},
    {u"keypress", 8, 0x2, 0x2, -1},
    {u"compositionstart", 16, 0x2, 0x3, -1},
    {u"compositionend", 14, 0x2, 0x4, -1},
    {u"key-down", 8, 0x2, 0x0, -1},
    {u"key-up", 6, 0x2, 0x1, -1},
    {u"key-char", 8, 0x2, 0x2, -1},
    {u"composition-start", 17, 0x2, 0x3, -1},
    {u"composition-end", 15, 0x2, 0x4, -1},
    {u"scroll", 6, 0x8, 0xD, -1},
    {u"scrollanimationstart", 20, 0x8, 0xB, -1},
    {u"scrollanimationend", 18, 0x8, 0xC, -1},
    {u"scroll-animation-start", 22, 0x8, 0xB, -1},
    {u"scroll-animation-end", 20, 0x8, 0xC, -1},
    {u"scrollstepplus", 14, 0x8, 0x2, -1},
    {u"scrollstepminus", 15, 0x8, 0x3, -1},
    {u"scrollpageplus", 14, 0x8, 0x4, -1},
    {u"scrollpageminus", 15, 0x8, 0x5, -1},
    {u"scrollsliderpress", 17, 0x8, 0xA, -1},
    {u"scrollsliderrelease", 19, 0x8, 0x7, -1},
    {u"scroll-step-plus", 16, 0x8, 0x2, -1},
    {u"scroll-step-minus", 17, 0x8, 0x3, -1},
    {u"scroll-page-plus", 16, 0x8, 0x4, -1},
    {u"scroll-page-minus", 17, 0x8, 0x5, -1},
    {u"scroll-slide-rpress", 19, 0x8, 0xA, -1},
    {u"scroll-slider-release", 21, 0x8, 0x7, -1},
    {u"close", 5, 0x100, 0xC2, -1},
    {u"unload", 6, 0x100, 0xC2, -1},
    {u"beforeunload", 12, 0x100, 0xC6, -1},
    {u"closerequest", 12, 0x100, 0xC1, -1},
    {u"unloadrequest", 13, 0x100, 0xC1, -1},
    {u"before-unload", 13, 0x100, 0xC6, -1},
    {u"document-unload", 15, 0x100, 0xC2, -1},
    {u"document-unload-request", 23, 0x100, 0xC1, -1},
    {u"document-before-unload", 22, 0x100, 0xC6, -1},
    {u"ready", 5, 0x100, 0xC3, -1},
    {u"DOMContentLoaded", 16, 0x100, 0xC3, -1},
    {u"parsed", 6, 0x100, 0xC4, -1},
    {u"complete", 8, 0x100, 0x98, -1},
    {u"document-ready", 14, 0x100, 0xC3, -1},
    {u"document-parsed", 15, 0x100, 0xC4, -1},
    {u"document-complete", 17, 0x100, 0x98, -1},
    {u"load", 4, 0x100, 0x1E, -1},
    {u"error", 5, 0x100, 0x1F, -1},
    {u"image-load", 10, 0x100, 0x1E, -1},
    {u"image-error", 11, 0x100, 0x1F, -1},
    {u"paginationstart", 15, 0x100, 0xE0, -1},
    {u"paginationpage", 14, 0x100, 0xE1, -1},
    {u"paginationend", 13, 0x100, 0xE2, -1},
    {u"pagination-start", 16, 0x100, 0xE0, -1},
    {u"pagination-page", 15, 0x100, 0xE1, -1},
    {u"pagination-end", 14, 0x100, 0xE2, -1},
    {u"newdocument", 11, 0x100, 0xC0, -1},
    {u"new-document", 12, 0x100, 0xC0, -1},
    {u"contentmodification", 19, 0x100, 0x1A, -1},
    {u"contentrequired", 15, 0x100, 0xFE, -1},
    {u"content-modification", 20, 0x100, 0x1A, -1},
    {u"content-required", 16, 0x100, 0xFE, -1},
    {u"drag", 4, 0x1000, 0x2, -1},
    {u"dragenter", 9, 0x1000, 0x0, -1},
    {u"dragleave", 9, 0x1000, 0x1, -1},
    {u"drop", 4, 0x1000, 0x3, -1},
    {u"dragcancel", 10, 0x1000, 0x6, -1},
    {u"dragaccept", 10, 0x1000, 0x7, -1},
    {u"willacceptdrop", 14, 0x1000, 0x7, -1},
    {u"drag-enter", 10, 0x1000, 0x0, -1},
    {u"drag-leave", 10, 0x1000, 0x1, -1},
    {u"drag-cancel", 11, 0x1000, 0x6, -1},
    {u"drag-accept", 11, 0x1000, 0x7, -1},
    {u"will-accept-drop", 16, 0x1000, 0x7, -1},
    {u"historystatechange", 18, 0x100, 0x9D, -1},
    {u"history-state-change", 20, 0x100, 0x9D, -1},
    {u"gesturestart", 12, 0x2000, 0x0, -1},
    {u"gestureend", 10, 0x2000, 0x1, -1},
    {u"gesturepress", 12, 0x2000, 0x2, -1},
    {u"gesturepinch", 12, 0x2000, 0x5, -1},
    {u"gestureswipe", 12, 0x2000, 0x4, -1},
    {u"gesturepan", 10, 0x2000, 0x3, -1},
    {u"gesture-start", 13, 0x2000, 0x0, -1},
    {u"gesture-end", 11, 0x2000, 0x1, -1},
    {u"gesture-press", 13, 0x2000, 0x2, -1},
    {u"gesture-pinch", 13, 0x2000, 0x5, -1},
    {u"gesture-swipe", 13, 0x2000, 0x4, -1},
    {u"gesture-pan", 11, 0x2000, 0x3, -1},
    {u"start", 5, 0x100, 0xD2, -1},
    {u"stop", 4, 0x100, 0xD3, -1},
    {u"videostart", 10, 0x100, 0xD2, -1},
    {u"videostop", 9, 0x100, 0xD3, -1},
    {u"videoready", 10, 0x100, 0xD1, -1},
    {u"videocoordinate", 15, 0x100, 0xD6, -1},
    {u"videoframeready", 15, 0x100, 0xD7, -1},
    {u"video-start", 11, 0x100, 0xD2, -1},
    {u"video-stop", 10, 0x100, 0xD3, -1},
    {u"video-ready", 11, 0x100, 0xD1, -1},
    {u"video-coordinate", 16, 0x100, 0xD6, -1},
    {u"video-frame-ready", 17, 0x100, 0xD7, -1},
};

// Name lookup ignores letter case without copying the name: the index holds
// row numbers in open-addressed slots keyed by the case-folded hash.
constexpr unsigned index_slots = 512; // a power of two, well above the 200 rows

// ASCII is folded by hand and other characters go through uctolower. Folding works on one UTF-16
// unit at a time, so the two halves of a surrogate pair are passed separately. It never changes
// the length of a name, which equal_folded relies on.
char16_t fold(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return char16_t(tool::uctolower(c));
}

// FNV-1a over folded 16-bit units instead of bytes, with the product wrapping at 32 bits. It has
// to use the same fold as equal_folded: two names that compare equal but hash differently would
// start probing at different slots, and the lookup would miss.
uint32_t folded_hash(tool::wchars s) {
    uint32_t h = 2166136261u;
    for (char16_t c : s) h = (h ^ fold(c)) * 16777619u;
    return h;
}

bool equal_folded(tool::wchars a, tool::wchars b) {
    // Folding maps unit to unit, so names of different length cannot be equal, and the loop may
    // index both with one counter.
    if (a.length != b.length) return false;
    for (size_t i = 0; i < a.length; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The length comes from the row and not from the literal, so a new row must state the exact number
// of units in its name; with a wrong count the name is hashed and compared in the wrong form.
tool::wchars row_name(int i) { return tool::wchars(rows[i].name, size_t(rows[i].length)); }

const int16_t* name_index() {
    // The initializer of a function-local static runs once, even when several threads make the
    // first call together, and later calls read the finished array.
    static const int16_t* index = [] {
        static int16_t slots[index_slots];
        // Zero is a valid row number, so -1 marks a free slot.
        for (int16_t& s : slots) s = -1;
        for (int i = 0; i < 200; ++i) {
            // Linear probing: a taken slot sends the row to the next one. The mask keeps the
            // position inside the array, and since 512 divides the range of a 32-bit counter, a
            // wrapping counter still moves on to the neighbouring slot.
            for (uint32_t at = folded_hash(row_name(i));; ++at) {
                int16_t& s = slots[at & (index_slots - 1)];
                if (s < 0) {
                    s = int16_t(i);
                    break;
                }
                // Later rows of the same name get no slot. Of the five "click" rows the one with
                // code 0x16 is indexed, and codes_match lets that code stand for the whole click
                // family; "input" gets 0x20 in the same way.
                if (equal_folded(row_name(s), row_name(i))) break; // the first row of a name wins
            }
        }
        return slots;
    }();
    return index;
}

// The click family: mouse 0xFF and behavior 0x0, 0xB, 0x16, 0x80.
bool in_click_family(uint32_t group, uint32_t code) {
    if (group == HANDLE_MOUSE) return code == 0xFF;
    // The group has to be checked with the code because the numbers repeat between groups: 0x0 is
    // a click here, but mouseenter in the mouse group and keydown in the key group.
    return group == HANDLE_BEHAVIOR_EVENT && (code == 0x0 || code == 0xB || code == 0x16 || code == 0x80);
}

// The input family: behavior 0x2, 0x4, 0x6 and 0xD (not 0x5).
bool in_input_family(uint32_t group, uint32_t code) {
    // Code 0x5 has an "input" row, so find_event_def can name it, yet a listener stored as 0x20
    // does not receive it.
    return group == HANDLE_BEHAVIOR_EVENT && (code == 0x2 || code == 0x4 || code == 0x6 || code == 0xD);
}

// A stored subscription (group, code) against an event's or pattern's pair.
bool codes_match(uint32_t group, uint32_t code, uint32_t other_group, uint32_t other_code) {
    // The family rules work in one direction, so the stored pair must be passed first. A stored
    // 0x16 accepts an event with code 0x0, while a stored 0x0 against 0x16 falls through to the
    // plain comparison below and fails.
    if (group == HANDLE_BEHAVIOR_EVENT && code == 0x16 && in_click_family(other_group, other_code)) return true;
    if (group == HANDLE_BEHAVIOR_EVENT && code == 0x20 && in_input_family(other_group, other_code)) return true;
    return defined_or_zero(group) == defined_or_zero(other_group) &&
           defined_or_zero(code) == defined_or_zero(other_code);
}

} // namespace

// The answer points into the static table, so it stays valid for the whole run and is not the
// caller's to free. An unknown or empty name gives null.
const event_def* get_event_def(tool::wchars name) {
    if (!name.length) return nullptr;
    const int16_t* index = name_index();
    // Probes in the same order as name_index inserted. The loop ends because at most 200 of the
    // 512 slots are taken, so a free one is reached at the latest after the last taken one.
    for (uint32_t at = folded_hash(name);; ++at) {
        int16_t s = index[at & (index_slots - 1)];
        if (s < 0) return nullptr;
        if (equal_folded(row_name(s), name)) return &rows[s];
    }
}

// Covers table names alone: "exec:" texts and custom names answer false here although
// subscription::parse accepts them.
bool known_element_event_name(tool::wchars name) { return get_event_def(name) != nullptr; }

// A row with reason -1 fits every reason, and a caller passing UNDEFINED_CODE accepts every row of
// the pair. For group 0x100 and code 0xA0, reason 1 gives "animationstart", while UNDEFINED_CODE
// gives "animationend", the first row of that code.
const event_def* find_event_def(uint32_t group, uint32_t code, uint32_t reason) {
    for (const event_def& r : rows)
        if (r.group == group && r.code == code &&
            (r.reason == -1 || reason == UNDEFINED_CODE || defined_or_zero(uint32_t(r.reason)) == defined_or_zero(reason)))
            return &r;
    return nullptr;
}

// True when each non-empty item of the dotted list tested also occurs in allowed, in whatever
// order: "a.b" fits "b.c.a", "a.d" does not. An empty allowed list is refused first, even when
// tested is empty too.
bool namespaces_match(tool::wchars tested, tool::wchars allowed) {
    if (!allowed.length) return false;
    if (!tested.length) return true;
    auto contains = [&](tool::wchars item) {
        // Compares whole items, so "ab" is not found in "a.abc". With no dot left, end is the list
        // length and the next position lies one past it, which ends the loop.
        for (size_t at = 0; at <= allowed.length;) {
            int dot = allowed.index_of(u'.', int(at));
            size_t end = dot < 0 ? allowed.length : size_t(dot);
            if (tool::wchars(allowed.start + at, end - at) == item) return true;
            at = end + 1;
        }
        return false;
    };
    for (size_t at = 0; at <= tested.length;) {
        int dot = tested.index_of(u'.', int(at));
        size_t end = dot < 0 ? tested.length : size_t(dot);
        tool::wchars item(tested.start + at, end - at);
        // Empty items, as left by a doubled or trailing dot, are skipped and do not cause a
        // mismatch.
        if (item.length && !contains(item)) return false;
        at = end + 1;
    }
    return true;
}

// Reads an optional "~" or "^", then the event, then a namespace list after the first dot.
// "~click.menu" gives capture 1, ns "menu", group 0x100, code 0x16 and reason -1. Only group and
// code are reset at the start; a field that the text does not set keeps its earlier value.
void subscription::parse(tool::wchars text) {
    group = code = UNDEFINED_CODE;
    if (text.length && (text[0] == u'~' || text[0] == u'^')) {
        capture = 1;
        text = tool::wchars(text.start + 1, text.length - 1);
    }
    if (!text.length) return;
    tool::wchars evt = text;
    // The split comes before the name is examined, so commands and custom names end at the first
    // dot: "exec:a.b" becomes command "a" with namespace "b". Further dots stay inside ns.
    int dot = text.index_of(u'.');
    if (dot >= 0) {
        ns = tool::ustring(tool::wchars(text.start + dot + 1, text.length - dot - 1));
        evt = tool::wchars(text.start, size_t(dot));
    }
    // A text such as ".menu" has a namespace but no event; its code stays UNDEFINED_CODE, which
    // makes it usable as a pattern for other subscriptions.
    if (!evt.length) return;
    // The table is asked first, so the prefixes and the custom fallback apply to names it does not
    // hold.
    if (const event_def* d = get_event_def(evt)) {
        group = d->group;
        code = d->code;
        reason = d->reason;
        return;
    }
    static const tool::wchars exec(u"exec:"), query(u"query:"), check(u"check:");
    if (evt.starts_with(exec)) {
        group = HANDLE_COMMAND;
        code = 1;
        command_name = tool::ustring(tool::wchars(evt.start + 5, evt.length - 5));
    } else if (evt.starts_with(query) || evt.starts_with(check)) {
        // Both prefixes produce the same subscription, code 0 against code 1 for "exec:". They
        // share this branch because each is six units long, the offset cut off below.
        group = HANDLE_COMMAND;
        code = 0;
        command_name = tool::ustring(tool::wchars(evt.start + 6, evt.length - 6));
    } else {
        // Any other name becomes a custom event. All of these share one code, so the stored name
        // is what tells them apart in match.
        group = HANDLE_BEHAVIOR_EVENT;
        code = CUSTOM;
        name = tool::ustring(evt);
    }
}

// Every condition must hold. A handled event fits no subscription, even though the dispatch walks
// keep delivering it, and a capture listener fits the sinking pass alone, the others the bubbling
// pass alone.
bool subscription::match(const event& e) const {
    if (e.is_handled()) return false;
    if (e.is_sinking() != (capture != 0)) return false;
    if (!codes_match(group, code, e.event_group(), uint32_t(e.event_code()))) return false;
    if (command_name.length() && !(command_name == e.command_name())) return false;
    // Separates events that share a code: an "animationstart" listener holds reason 1 and ignores
    // an 0xA0 event with reason 0.
    if (reason != -1 && defined_or_zero(uint32_t(reason)) != defined_or_zero(e.reason())) return false;
    if (name.length() && !(name == e.event_type_name())) return false;
    // An event without namespace reaches every listener of its name; one with
    // a namespace only listeners whose list holds all its items.
    if (!e.ns.length()) return true;
    // A listener without a namespace fails here, since an empty allowed list is refused.
    return namespaces_match(e.ns, ns);
}

// Tests this stored subscription against the pattern p. The roles are not interchangeable: the
// family rules and the namespace test both take the stored side as the wider one.
bool subscription::match(const subscription& p) const {
    // A marked pattern fits marked subscriptions alone; an unmarked pattern fits both kinds.
    if (p.marked && !marked) return false;
    // A pattern without an event, such as ".menu", skips the code test and leaves the decision to
    // the other fields.
    if (p.code != UNDEFINED_CODE && !codes_match(group, code, p.group, p.code)) return false;
    if (command_name.length() && !(command_name == p.command_name)) return false;
    if (reason != -1 && p.reason != reason) return false;
    // Unlike the event overload, a missing name on the pattern's side is accepted here.
    if (name.length() && p.name.length() && !(name == p.name)) return false;
    if (!p.ns.length()) return true;
    if (!ns.length()) return false;
    // The listener may have more items than the pattern: ".a" finds a listener with "a.b", but
    // ".a.b" does not find one with just "a".
    return namespaces_match(p.ns, ns);
}

// On success handler receives the element to act for. It is left untouched when the subscription
// does not fit, so callers should read it only after a true answer.
bool event::match(view& v, const subscription& s, tool::handle<element>& handler, element* root) const {
    if (!s.match(*this)) return false;
    if (!s.selector.length()) {
        // Without a selector the target itself is the handler, and it may be null while the answer
        // is still true.
        handler = target;
        return true;
    }
    // A selector needs an element to start from, so an event without a target cannot fit.
    if (!target) return false;
    if (!root) root = target->doc();
    // The search starts at the target and is bounded by root, the target's document unless the
    // caller gave one. When nothing fits the selector, handler becomes null and the answer is
    // false.
    handler = find_first_parent_or_root(&v, root, target, s.selector.chars());
    return handler != nullptr;
}

} // namespace html
