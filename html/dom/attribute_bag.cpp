/*
 * Keeps an element's attributes in a plain list that is searched from the front. A name with a
 * symbol is stored as its number; any other keeps its spelling, with 0xFFFFFFFF as the number, and
 * has its own search and setter. Three things must follow changes to the list: the class words,
 * which are slices into the class value, the count of names beginning with "@", and the version,
 * which an edit puts back to 0. Changes to the class words are also announced through
 * note_dom_change, for queries that picture the class lists.
 */
#include "html/dom/attribute_bag.h"
#include "gool/name.h"
#include "html/dom/query_index.h"

namespace html {

namespace {
bool is_false_word(tool::wchars v) {
    return v == tool::wchars(u"no") || v == tool::wchars(u"off") || v == tool::wchars(u"false");
}
// Names beginning with "@" are counted apart (at_names). Asked of every new
// attribute, so the name is not copied.
bool at_name(const attribute_bag::item& it) {
    if (!it.spelling.is_empty()) return it.spelling.chars()[0] == '@';
    return gool::name::first_char(it.name) == '@';
}
} // namespace

attribute_bag& attribute_bag::operator=(const attribute_bag& b) {
    if (this == &b) return *this;
    items = b.items;
    version = b.version;
    at_names = b.at_names;
    // The words are cut again so that they point into this bag's own values.
    split_class_words();
    return *this;
}

// A change is announced only when one of the bags has class words, and before either list is
// touched.
attribute_bag& attribute_bag::operator=(attribute_bag&& b) noexcept {
    if (this == &b) return *this;
    if (!class_words.is_empty() || !b.class_words.is_empty()) note_dom_change();
    items = std::move(b.items);
    class_words = std::move(b.class_words);
    version = b.version;
    at_names = b.at_names;
    b.version = 0;
    b.at_names = 0;
    return *this;
}

void attribute_bag::take_exact(attribute_bag& b) {
    if (this == &b) return;
    if (!class_words.is_empty() || !b.class_words.is_empty()) note_dom_change();
    items.clear();
    class_words.clear();
    // Room is reserved for exactly the items that arrive, which are then moved one by one.
    items.reserve_exact(size_t(b.items.size()));
    for (item& it : b.items) items.push(std::move(it));
    // The words point into the values' blocks, which moved with the values.
    class_words.reserve_exact(size_t(b.class_words.size()));
    class_words.push(b.class_words.items());
    version = b.version;
    at_names = b.at_names;
    b.items.size(0);
    b.class_words.size(0);
    b.version = 0;
    b.at_names = 0;
}

int attribute_bag::find(unsigned name) const {
    name = symbol_id(name);
    // An item with a spelling is passed over here even if its number matched; find_unlisted finds
    // those.
    for (int i = 0; i < items.size(); ++i)
        if (symbol_id(items[i].name) == name && items[i].spelling.is_empty()) return i;
    return -1;
}

bool attribute_bag::same_spelling(tool::chars a, tool::chars b) {
    // Folds A to Z alone; every other byte must be equal.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.length != b.length) return false;
    for (size_t k = 0; k < a.length; ++k)
        if (fold(a[k]) != fold(b[k])) return false;
    return true;
}

int attribute_bag::find_unlisted(tool::chars name) const {
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].spelling.is_empty() && same_spelling(items[i].spelling.chars(), name)) return i;
    return -1;
}

bool attribute_bag::set_unlisted(tool::chars name, tool::wchars value) {
    if (name.length == 0) return false;
    int i = find_unlisted(name);
    if (i >= 0) {
        // false means that nothing changed; an existing item keeps the spelling it was first
        // given.
        if (items[i].value == value) return false;
        items[i].value = value;
    } else {
        items.push(item{0xFFFFFFFFu, tool::ustring(value), tool::string(name)});
        if (name[0] == '@') ++at_names;
    }
    version = 0;
    return true;
}

tool::string attribute_bag::name_of(const item& it) {
    return it.spelling.is_empty() ? gool::name::symbol_name(it.name) : it.spelling;
}

const attribute_bag::item& attribute_bag::at(int index) const {
    // One shared empty item stands in for a bad index, so that there is something to refer to.
    static const item empty;
    return index >= 0 && index < items.size() ? items[index] : empty;
}

tool::ustring attribute_bag::get(unsigned name, const char16_t* def) const {
    int i = find(name);
    if (i >= 0) return items[i].value;
    return def ? tool::ustring(def) : tool::ustring();
}

bool attribute_bag::get(unsigned name, tool::ustring& out) const {
    int i = find(name);
    if (i < 0) return false;
    out = items[i].value;
    return true;
}

bool attribute_bag::set(unsigned name, tool::wchars value) {
    int i = find(name);
    if (i >= 0) {
        if (items[i].value == value) return false;
        items[i].value = value;
    } else {
        items.push(item{name, tool::ustring(value)});
        if (at_name(items.last())) ++at_names;
    }
    // Writing the value may move its text, so the old words must be cut anew.
    if (symbol_id(name) == ATTR_CLASS) split_class_words();
    version = 0;
    return true;
}

bool attribute_bag::remove(unsigned name) {
    int i = find(name);
    if (i < 0) return false;
    remove_at(i);
    return true;
}

void attribute_bag::remove_at(int index) {
    if (index < 0 || index >= items.size()) return;
    // Both facts are read from the item before it is removed below.
    bool was_class = symbol_id(items[index].name) == ATTR_CLASS;
    if (at_name(items[index])) --at_names;
    version = 0;
    items.remove(index);
    // An emptied bag keeps no block: a style attribute moved into the
    // element's own map leaves most styled elements without attributes.
    if (items.is_empty()) items.clear();
    if (was_class) {
        class_words.clear();
        note_dom_change();
    }
}

void attribute_bag::split_class_words() {
    // Queries by class picture the tree's class lists (query_index.h).
    note_dom_change();
    class_words.clear();
    int i = find(ATTR_CLASS);
    if (i < 0) return;
    tool::wchars v = items[i].value.chars();
    size_t from = 0;
    // Runs one step past the end so that the last word is pushed too. Only a space separates: "a
    // b" gives "a", an empty word and "b".
    for (size_t k = 0; k <= v.length; ++k)
        if (k == v.length || v[k] == u' ') {
            class_words.push(tool::wchars(v.start + from, k - from));
            from = k + 1;
        }
}

int32_t attribute_bag::get_int(unsigned name, int32_t def) const {
    int i = find(name);
    if (i < 0) return def;
    tool::wchars v = items[i].value.chars();
    size_t k = 0;
    bool negative = false;
    if (k < v.length && (v[k] == u'+' || v[k] == u'-')) negative = v[k++] == u'-';
    while (k < v.length && (v[k] == u' ' || v[k] == u'\t' || v[k] == u'\n' || v[k] == u'\r' || v[k] == u'\f' || v[k] == u'\v'))
        ++k;
    if (k >= v.length || v[k] < u'0' || v[k] > u'9') return def;
    int64_t n = 0;
    // Digits are read until another character, so "12px" gives 12. Once past INT32_MAX n no longer
    // grows, which keeps it inside 64 bits; the limits are applied after the sign, so that
    // -2147483648 still fits.
    for (; k < v.length && v[k] >= u'0' && v[k] <= u'9'; ++k)
        if (n <= INT32_MAX) n = n * 10 + (v[k] - u'0'); // saturates below
    if (negative) n = -n;
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return int32_t(n);
}

bool attribute_bag::get_bool(unsigned name, bool def) const {
    int i = find(name);
    if (i < 0) return def;
    // Present with any other value, the empty one included, means true.
    return !is_false_word(items[i].value.chars());
}

unsigned char attribute_bag::get_tristate(unsigned name) const {
    int i = find(name);
    // 255 tells an absent attribute from one that says no.
    if (i < 0) return 255;
    return is_false_word(items[i].value.chars()) ? 0 : 1;
}

} // namespace html
