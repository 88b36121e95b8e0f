/*
 * Keeps the process's current theme and turns theme part names into ids, into class, part and
 * state numbers, and into shared images. The name list is the single source: an id is a position
 * in it, and part_table derives the other numbers by taking each name apart. The current theme is
 * created on demand through the platform factory, or as a plain theme without one, and is replaced
 * or released under the global lock. A theme_image does no drawing of its own and passes its calls
 * to the image that impl returns.
 */
#include "gool/theme.h"
#include "gool/bitmap.h"
#include <cstring>
#include "tool/mutex.h"

namespace gool {

namespace {

// The part names; a part's id is its place here counted from 1. The class,
// part and state numbers are read off the names (part_defs below).
const char* const part_names[] = {
    "radio-hover", "h-spin-plus-hover", "v-spin-plus-hover", "toolbar-h-splitter", "tab-item-hover",
    "tab-item-selected", "toolbar-v-splitter", "tab-item-rightmost-hover", "button-defaulted",
    "button-pressed", "check-hover", "h-spin-plus-pressed", "v-spin-plus-pressed", "h-scrollbar-base",
    "edit-selected", "edit-read-only", "v-scrollbar-base", "column-header-hover", "column-header-normal",
    "column-header-pressed", "h-scrollbar-plus-pressed", "h-scrollbar-plus-hover", "h-scrollbar-plus-normal",
    "v-scrollbar-plus-pressed", "v-scrollbar-plus-hover", "v-scrollbar-plus-normal", "edit-hot",
    "tooltip-close-hover", "tooltip-close-normal", "tooltip-close-pressed", "radio-pressed",
    "h-scrollbar-thumb-gripper-hover", "h-scrollbar-thumb-gripper-normal", "h-scrollbar-thumb-gripper-pressed",
    "v-scrollbar-thumb-gripper-hover", "v-scrollbar-thumb-gripper-normal", "v-scrollbar-thumb-gripper-pressed",
    "radio-checked-hover", "radio-checked-normal", "radio-checked-pressed", "radio-checked-disabled",
    "h-progress-chunk", "v-progress-chunk", "button-hover", "button-normal", "tab-item-normal",
    "rebar-h-shevron-hover", "check-pressed", "h-spin-plus-disabled", "rebar-v-shevron-hover",
    "tab-item-leftmost-hover", "v-spin-plus-disabled", "h-scrollbar-thumb-hover", "toolbar-button-hover",
    "tab-item-leftmost-selected", "tab-item-rightmost-selected", "v-scrollbar-thumb-hover",
    "check-checked-hover", "check-checked-normal", "check-checked-pressed", "check-checked-disabled",
    "tab-panel", "radio-normal", "tooltip-balloon", "combobox-button-hover", "tab-item-disabled",
    "h-spin-plus-normal", "h-scrollbar-thumb-pressed", "combobox-button-right-hover", "v-spin-plus-normal",
    "v-scrollbar-thumb-pressed", "radio-disabled", "rebar-band", "check-mixed-hover",
    "h-scrollbar-plus-disabled", "v-scrollbar-plus-disabled", "edit-normal", "check-normal",
    "h-spin-minus-hover", "h-spin-minus-normal", "h-spin-minus-disabled", "v-spin-minus-hover",
    "v-spin-minus-normal", "v-spin-minus-disabled", "rebar-h-gripper", "button-disabled",
    "check-mixed-pressed", "check-disabled", "rebar-v-gripper", "tooltip-standard", "toolbar-button-disabled",
    "tab-item-rightmost-disabled", "h-scrollbar-page-minus-pressed", "rebar-h-shevron-normal",
    "h-scrollbar-minus-hover", "h-scrollbar-page-minus-hover", "h-scrollbar-page-minus-normal",
    "v-scrollbar-page-minus-pressed", "rebar-v-shevron-normal", "v-scrollbar-minus-hover",
    "v-scrollbar-page-minus-hover", "v-scrollbar-page-minus-normal", "tab-item-leftmost-focused",
    "h-progress-move-overlay", "combobox-normal", "toolbar-button-pressed", "v-progress-move-overlay",
    "h-progress-back", "h-spin-minus-pressed", "h-scrollbar-minus-pressed", "v-progress-back",
    "v-spin-minus-pressed", "v-scrollbar-minus-pressed", "combobox-button-normal", "tab-item-leftmost-normal",
    "combobox-button-left-hover", "h-scrollbar-thumb-normal", "tab-item-focused", "toolbar-button-normal",
    "edit-assist", "v-scrollbar-thumb-normal", "combobox-disabled", "tab-item-rightmost-normal",
    "h-progress-fill", "v-progress-fill", "combobox-button-left-pressed", "check-mixed-disabled",
    "tab-item-leftmost-disabled", "rebar-h-shevron-pressed", "combobox-button-disabled",
    "h-scrollbar-thumb-disabled", "rebar-v-shevron-pressed", "list-view-item-hover",
    "v-scrollbar-thumb-disabled", "combobox-button-right-pressed", "toolbar-split-dd-button-checked",
    "toolbar-split-dd-button-pressed", "toolbar-split-dd-button-checked-hover", "h-scrollbar-page-plus-hover",
    "check-mixed-normal", "v-scrollbar-page-plus-hover", "toolbar-button-checked", "combobox-button-pressed",
    "h-trackbar-thumb-pressed", "edit-focused", "h-trackbar-thumb-hover", "h-trackbar-thumb-normal",
    "v-trackbar-thumb-pressed", "h-scrollbar-page-minus-disabled", "v-trackbar-thumb-hover",
    "v-trackbar-thumb-normal", "v-scrollbar-page-minus-disabled", "h-trackbar-thumb-up-pressed",
    "toolbar-button-checked-hover", "h-trackbar-thumb-up-hover", "h-trackbar-thumb-up-normal", "edit-disabled",
    "combobox-button-right-disabled", "h-scrollbar-minus-normal", "tab-item-rightmost-focused",
    "v-trackbar-thumb-left-hover", "v-scrollbar-minus-normal", "groupbox-normal",
    "combobox-button-left-disabled", "h-trackbar-thumb-focus", "v-trackbar-thumb-focus",
    "list-view-item-disabled", "h-trackbar-thumb-up-focus", "toolbar-split-button-hover",
    "h-scrollbar-minus-disabled", "toolbar-split-dd-button-hover", "toolbar-split-dd-button-normal",
    "v-scrollbar-minus-disabled", "combobox-button-left-normal", "list-view-item-selected",
    "groupbox-disabled", "toolbar-split-button-pressed", "combobox-button-right-normal",
    "list-view-item-normal", "h-trackbar-thumb-disabled", "tree-view-glyph-closed",
    "v-trackbar-thumb-disabled", "h-trackbar-thumb-up-disabled", "h-trackbar-back",
    "h-trackbar-thumb-down-hover", "h-scrollbar-page-plus-pressed", "v-trackbar-back",
    "v-scrollbar-page-plus-pressed", "toolbar-split-dd-button-disabled", "tree-view-glyph-open",
    "toolbar-split-button-checked", "toolbar-split-button-checked-hover", "toolbar-split-button-disabled",
    "list-view-item-selected-hover", "list-view-item-selected-not-focus", "h-progress-pulse-overlay",
    "v-trackbar-thumb-left-pressed", "v-progress-pulse-overlay", "h-scrollbar-page-plus-disabled",
    "toolbar-split-button-normal", "v-scrollbar-page-plus-disabled", "v-trackbar-thumb-right-pressed",
    "v-trackbar-thumb-right-hover", "v-trackbar-thumb-right-normal", "v-trackbar-thumb-right-focus",
    "v-trackbar-thumb-left-disabled", "h-scrollbar-page-plus-normal", "v-scrollbar-page-plus-normal",
    "h-trackbar-thumb-down-pressed", "v-trackbar-thumb-left-normal", "v-trackbar-thumb-right-disabled",
    "v-trackbar-thumb-left-focus", "h-trackbar-thumb-down-disabled", "h-trackbar-thumb-down-normal",
    "h-trackbar-thumb-down-focus",
};
constexpr unsigned part_count = sizeof part_names / sizeof part_names[0];
// The count is written out again as the size of defs and in the loop that fills it, so this stops
// the build when the list changes and those do not. Inserting a name anywhere but at the end also
// shifts the ids after it.
static_assert(part_count == 215);

// State suffixes, longest first where one ends another; a state's number is
// its code here.
const struct {
    // The first match wins. "check-checked-hover" ends with both "-checked-hover" and "-hover",
    // and must meet the longer one first to get 11 and not 2.
    const char* suffix;
    // Suffixes may share a code: "-hot" counts as hover, "-focus" as focused.
    int code;
} state_suffixes[] = {
    {"-checked-normal", 14}, {"-checked-hover", 11}, {"-checked-pressed", 12}, {"-checked-disabled", 13},
    {"-selected-not-focus", 16}, {"-selected-hover", 15}, {"-normal", 1}, {"-hover", 2}, {"-hot", 2},
    {"-pressed", 3}, {"-disabled", 4}, {"-focused", 5}, {"-focus", 5}, {"-selected", 6}, {"-defaulted", 7},
    {"-read-only", 8}, {"-assist", 9}, {"-checked", 10}, {"-closed", 17}, {"-open", 18},
};

// Class by the name's first word (after h- or v-).
const struct {
    const char* word;
    // Also the index into the stems array of part_table, which has 14 entries, so a class above 13
    // needs that array enlarged.
    int cls;
} class_words[] = {
    {"button", 0}, {"check", 0}, {"radio", 0}, {"groupbox", 0}, {"edit", 1}, {"combobox", 2},
    {"spin", 3}, {"scrollbar", 4}, {"tab", 5}, {"toolbar", 6}, {"rebar", 7}, {"tooltip", 8},
    {"progress", 9}, {"trackbar", 10}, {"column", 11}, {"list", 12}, {"tree", 13},
};

// Fills defs once from part_names. Each name loses its state suffix, its first word selects the
// class, and what remains, the stem, is numbered within that class. Names that differ only in
// state thus share a part: "check-hover" and "check-checked-hover" both have the stem "check",
// with states 2 and 11.
struct part_table {
    theme::part_def defs[215];
    part_table() {
        // Part numbers depend on the order of part_names. In class 0 the stems appear as "radio",
        // "button", "check", "check-mixed", which makes them parts 1 to 4; reordering the names
        // would renumber them.
        tool::array<tool::string> stems[14]; // per class, in order of first use
        for (unsigned i = 0; i < 215; ++i) {
            tool::chars name(part_names[i]);
            theme::part_def& d = defs[i];
            for (const auto& st : state_suffixes) {
                tool::chars suffix(st.suffix);
                // The strict comparison keeps a suffix from consuming the whole name. A name
                // without a known suffix, such as "tab-panel", keeps the state that part_def
                // starts with and is its own stem.
                if (name.length > suffix.length && name.ends_with(suffix)) {
                    d.state = st.code;
                    // Shortens only the local view, which leaves the stem; the text in part_names
                    // is untouched.
                    name.length -= suffix.length;
                    break;
                }
            }
            tool::chars word = name;
            // The axis prefix is skipped only for finding the class. It stays in the stem, so
            // "h-scrollbar-thumb" and "v-scrollbar-thumb" are both class 4 but different parts.
            if (word.length > 2 && word[1] == '-' && (word[0] == 'h' || word[0] == 'v'))
                word = tool::chars(word.start + 2, word.length - 2);
            for (const auto& c : class_words)
                if (word.starts_with(tool::chars(c.word))) {
                    d.cls = c.cls;
                    break;
                }
            tool::array<tool::string>& list = stems[d.cls];
            // Built from name and not from word, to keep the axis prefix.
            tool::string stem(name);
            int at = 0;
            while (at < list.size() && list[at] != stem) ++at;
            if (at == list.size()) list.push(stem);
            // Counted from 1 in both cases: at is either the place of the stem found or the place
            // it was just pushed to.
            d.part = at + 1;
        }
    }
};

struct current_state {
    tool::handle<theme> t;
    // Distinguishes a theme not yet requested from one that was released or set to null, since t
    // is null in both cases.
    bool made = false;
};

current_state& current_theme() {
    static current_state* s = new current_state(); // kept to the end of the process
    return *s;
}

// The factory is read at each call, so it must be installed before the first request for a theme
// to affect that theme.
theme* make_theme() { return theme::platform_factory ? theme::platform_factory() : new theme(); }

} // namespace

theme* (*theme::platform_factory)() = nullptr;

// GET creates the theme only if nothing has set the state before, RENEW always creates a new one,
// and RELEASE drops it. The result is a plain pointer kept alive by the stored handle, so a caller
// that holds it across a RENEW or RELEASE needs a handle of its own. It can be null, unlike that
// of the overload without arguments.
theme* theme::current(CURRENT_OP op) {
    tool::critical_section cs(tool::lock());
    current_state& s = current_theme();
    switch (op) {
    case GET:
        if (!s.made) s.t = make_theme();
        break;
    case RENEW: s.t = make_theme(); break;
    case RELEASE: s.t = nullptr; break;
    }
    // Set for every operation, so a GET after RELEASE returns null and does not bring the theme
    // back, and a factory that returned null is not asked again by GET.
    s.made = true;
    return s.t.get();
}

// Falls back to a shared plain theme when there is no current one, so callers need no null check.
// The fallback is not stored as the current theme, which leaves a released state released.
theme* theme::current() {
    if (theme* t = current(GET)) return t;
    static const tool::handle<theme> empty(new theme());
    return empty.get();
}

void theme::set_current(theme* t) {
    tool::critical_section cs(tool::lock());
    current_theme().t = t;
    // Without this, the next GET would replace the theme just set by a newly made one. Passing
    // null has the same effect as RELEASE.
    current_theme().made = true;
}

unsigned theme::get_image_id(tool::chars name) {
    // The bounds are the shortest and longest names in the list, "edit-hot" with 8 characters and
    // "toolbar-split-dd-button-checked-hover" with 37; a new name outside them would never be
    // found.
    if (name.length < 8 || name.length > 37) return 0;
    for (unsigned i = 0; i < part_count; ++i)
        if (name == tool::chars(part_names[i])) return i + 1;
    // Real ids start at 1, which leaves 0 free to mean an unknown name.
    return 0;
}

theme::part_def theme::get_part_def(unsigned id) {
    // Built on the first call and only read afterwards.
    static const part_table table;
    // Ids 0 and 216 fall outside the table and give a default part_def. Id 1, "radio-hover", gives
    // class 0, part 1, state 2.
    return id >= 1 && id <= part_count ? table.defs[id - 1] : part_def();
}

tool::handle<theme_image> theme::get_image(tool::chars name) {
    // Looked up before taking the lock, as the search reads only constant data. An unknown name
    // gets id 0, so all such names share slot 0 and the result still holds an image.
    unsigned id = get_image_id(name);
    tool::critical_section cs(tool::lock());
    // Grows the list only as far as the id needs: id 215 makes it 216 long. This has to come
    // before the reference to the slot is taken, because growing may move the elements.
    if (images.size() <= int(id)) images.size(int(id) + 1);
    tool::handle<theme_image>& slot = images[int(id)];
    if (!slot) slot = new theme_image(id);
    if (slot->url.chars().is_empty()) slot->url = tool::string("theme:") + tool::string(name);
    return slot;
}

bool theme_image::is_transparent() const {
    // The local handle holds the image for the length of the call. Without one, the answer is
    // false.
    tool::handle<image> i = impl();
    return i && i->is_transparent();
}

void theme_image::draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    // When impl gives nothing, the part is skipped silently.
    if (tool::handle<image> i = impl()) i->draw(g, dst, src, opacity);
}

void theme_image::draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    if (tool::handle<image> i = impl()) i->draw(g, dst, src, opacity);
}

tool::handle<bitmap> theme_image::get_bitmap(graphics* g, sizei size) {
    tool::handle<image> i = impl();
    // The empty handle is spelled out so that both branches have the same type; callers must
    // expect null.
    return i ? i->get_bitmap(g, size) : tool::handle<bitmap>();
}

sizei theme_image::dim() const {
    tool::handle<image> i = impl();
    // Without an underlying image the size is a default sizei, so layout code gets a value in
    // either case.
    return i ? i->dim() : sizei();
}

void theme_image::drop_cache() {
    if (tool::handle<image> i = impl()) i->drop_cache();
}

} // namespace gool
