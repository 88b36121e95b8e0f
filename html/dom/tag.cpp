/*
 * Maps tag names to small ids and ids to tag properties through one shared table, in which an id
 * is simply the position at which the name was inserted. Names are lower-cased before they are
 * looked up or stored, so "DIV" and "div" share an entry. init_symbols fills the table from the
 * static rows and then has the default declarations attached. The fixed ids hold only if those
 * rows go into an empty table, ahead of names registered on demand. Registration and
 * initialisation run under tool::lock().
 */
#include "html/dom/tag.h"
#include "html/css/properties.h"
#include "html/css/style_prop_list.h"
#include "html/dom/attributes.h"
#include "html/dom/tag_def.h"
#include "tool/hash_table.h"
#include "tool/mutex.h"
#include "tool/resource.h"

namespace html {

namespace {
// note: never rehashed: 128 buckets however many names. Built on first use,
// so that static initialisers elsewhere may already ask for tags.
tool::hash_table<tool::string, tag::tag_def>& definitions() {
    static tool::hash_table<tool::string, tag::tag_def> table(128);
    return table;
}

// Reserved ids are folded to 0 first by symbol_id. The result is null for an id past the end, and
// for every id while the table is empty, so each caller brings its own fallback.
const tag::tag_def* def_of(unsigned id) {
    id = symbol_id(id);
    const auto& items = definitions().elements();
    return id < unsigned(items.size()) ? &items[int(id)] : nullptr;
}

// Names lower-cased into a buffer of their own; short names stay on the stack.
class lower_name {
public:
    // A name of up to 63 bytes fits in `local`; one of 64 bytes already goes to the heap, with 65
    // bytes allocated. No terminator is written, so readers must go by the length in `text`.
    explicit lower_name(tool::chars s) {
        char* p = s.length < sizeof local ? local : (heap = new char[s.length + 1]);
        for (size_t i = 0; i < s.length; ++i) {
            // Bytes outside A to Z pass unchanged, which leaves multi-byte characters intact: "H1"
            // becomes "h1".
            char c = s[i];
            p[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        text = tool::chars(p, s.length);
    }
    ~lower_name() { delete[] heap; }
    // A copy would have `text` pointing into the other object's buffer and would free `heap`
    // twice.
    lower_name(const lower_name&) = delete;
    lower_name& operator=(const lower_name&) = delete;

    // A view of `local` or `heap`, valid only as long as this object lives; whoever keeps the name
    // must copy it.
    tool::chars text;

private:
    char local[64];
    char* heap = nullptr;
};

// The three numbers are the values of TAG_TYPE, PMODEL_TYPE and CMODEL_TYPE, cast back to the
// enums in tag::init.
struct tag_row {
    const char* name;
    unsigned char type, parsing_model, content_model;
};

// The static tags in id order.
const tag_row rows[] = {
    {"_UNKNOWN", 3, 0, 1}, // 0
    {"TT", 3, 0, 1}, // 1
    {"I", 3, 0, 1}, // 2
    {"B", 3, 0, 1}, // 3
    {"U", 3, 0, 1}, // 4
    {"STRIKE", 3, 0, 1}, // 5
    {"S", 3, 0, 1}, // 6
    {"Q", 3, 0, 1}, // 7
    {"DEL", 3, 0, 2}, // 8
    {"INS", 3, 0, 2}, // 9
    {"BIG", 3, 0, 1}, // 10
    {"SMALL", 3, 0, 1}, // 11
    {"SUB", 3, 0, 1}, // 12
    {"SUP", 3, 0, 1}, // 13
    {"EM", 3, 0, 1}, // 14
    {"STRONG", 3, 0, 1}, // 15
    {"DFN", 3, 0, 1}, // 16
    {"CODE", 3, 0, 1}, // 17
    {"SAMP", 3, 0, 1}, // 18
    {"KBD", 3, 0, 1}, // 19
    {"VAR", 3, 0, 1}, // 20
    {"CITE", 3, 0, 1}, // 21
    {"BR", 3, 1, 5}, // 22
    {"INPUT", 1, 1, 5}, // 23
    {"OUTPUT", 1, 0, 1}, // 24
    {"BUTTON", 1, 0, 0}, // 25
    {"SELECT", 1, 0, 0}, // 26
    {"TEXTAREA", 1, 2, 3}, // 27
    {"HTMLAREA", 2, 0, 0}, // 28
    {"RICHTEXT", 2, 0, 0}, // 29
    {"PLAINTEXT", 2, 2, 3}, // 30
    {"TERMINAL", 2, 2, 3}, // 31
    {"P", 2, 0, 1}, // 32
    {"TEXT", 2, 0, 1}, // 33
    {"::before", 3, 0, 1}, // 34
    {"::after", 3, 0, 1}, // 35
    {"::marker", 3, 0, 1}, // 36
    {"::shade", 2, 0, 0}, // 37
    {"UL", 2, 0, 0}, // 38
    {"OL", 2, 0, 0}, // 39
    {"DL", 2, 0, 0}, // 40
    {"DIR", 2, 0, 0}, // 41
    {"MENU", 2, 0, 0}, // 42
    {"PRE", 2, 0, 1}, // 43
    {"DIV", 2, 0, 0}, // 44
    {"CENTER", 2, 0, 0}, // 45
    {"BLOCKQUOTE", 2, 0, 0}, // 46
    {"DD", 2, 0, 0}, // 47
    {"DT", 2, 0, 0}, // 48
    {"LI", 2, 0, 0}, // 49
    {"FORM", 2, 0, 0}, // 50
    {"HR", 2, 1, 0}, // 51
    {"SPLITTER", 2, 0, 0}, // 52
    {"H1", 2, 0, 1}, // 53
    {"H2", 2, 0, 1}, // 54
    {"H3", 2, 0, 1}, // 55
    {"H4", 2, 0, 1}, // 56
    {"H5", 2, 0, 1}, // 57
    {"H6", 2, 0, 1}, // 58
    {"ADDRESS", 2, 0, 0}, // 59
    {"A", 3, 0, 2}, // 60
    {"IMG", 1, 1, 5}, // 61
    {"FONT", 3, 0, 1}, // 62
    {"BASEFONT", 8, 1, 3}, // 63
    {"MAP", 8, 0, 0}, // 64
    {"AREA", 8, 0, 0}, // 65
    {"HTML", 2, 0, 0}, // 66
    {"BODY", 2, 0, 0}, // 67
    {"HEAD", 8, 0, 0}, // 68
    {"TABLE", 4, 0, 0}, // 69
    {"TD", 7, 0, 0}, // 70
    {"TH", 7, 0, 0}, // 71
    {"TBODY", 5, 0, 0}, // 72
    {"THEAD", 5, 0, 0}, // 73
    {"TFOOT", 5, 0, 0}, // 74
    {"CAPTION", 2, 0, 0}, // 75
    {"COL", 8, 1, 5}, // 76
    {"COLGROUP", 8, 0, 0}, // 77
    {"TR", 6, 0, 0}, // 78
    {"TITLE", 8, 0, 3}, // 79
    {"ISINDEX", 8, 0, 3}, // 80
    {"BASE", 8, 0, 3}, // 81
    {"STYLE", 8, 2, 3}, // 82
    {"META", 8, 1, 3}, // 83
    {"LINK", 8, 1, 3}, // 84
    {"SCRIPT", 8, 2, 3}, // 85
    {"COMPONENT", 8, 2, 3}, // 86
    {"REACTOR", 8, 2, 3}, // 87
    {"OPTION", 2, 0, 0}, // 88
    {"OPTGROUP", 2, 0, 0}, // 89
    {"OPTIONS", 2, 0, 0}, // 90
    {"WIDGET", 2, 0, 0}, // 91
    {"PARAM", 8, 0, 3}, // 92
    {"OBJECT", 1, 0, 0}, // 93
    {"FIELDSET", 2, 0, 0}, // 94
    {"LEGEND", 2, 0, 0}, // 95
    {"SPAN", 3, 0, 1}, // 96
    {"LABEL", 3, 0, 0}, // 97
    {"NOBR", 3, 0, 0}, // 98
    {"IFRAME", 2, 0, 0}, // 99
    {"FRAME", 2, 0, 0}, // 100
    {"FRAMESET", 2, 0, 0}, // 101
    {"POPUP", 2, 0, 0}, // 102
    {"INCLUDE", 2, 0, 3}, // 103
    {"PICTURE", 2, 0, 0}, // 104
    {"ICON", 1, 0, 0}, // 105
    {"SECTION", 2, 0, 0}, // 106
    {"ARTICLE", 2, 0, 0}, // 107
    {"ASIDE", 2, 0, 0}, // 108
    {"HGROUP", 2, 0, 0}, // 109
    {"HEADER", 2, 0, 0}, // 110
    {"FOOTER", 2, 0, 0}, // 111
    {"MAIN", 2, 0, 0}, // 112
    {"PAGEFRAME", 2, 0, 0}, // 113
    {"PAGEBOX", 2, 0, 0}, // 114
    {"NAV", 2, 0, 0}, // 115
    {"TOOLBAR", 2, 0, 0}, // 116
    {"MARK", 3, 0, 1}, // 117
    {"PROGRESS", 1, 0, 0}, // 118
    {"METER", 1, 0, 0}, // 119
    {"TIME", 3, 0, 0}, // 120
    {"FIGURE", 2, 0, 0}, // 121
    {"FIGCAPTION", 2, 0, 0}, // 122
    {"DETAILS", 2, 0, 0}, // 123
    {"SUMMARY", 2, 0, 0}, // 124
    {"SVG", 1, 0, 0}, // 125
    {"G", 1, 0, 0}, // 126
    {"PATH", 1, 0, 0}, // 127
    {"RECT", 1, 0, 0}, // 128
    {"CIRCLE", 1, 0, 0}, // 129
    {"ELLIPSE", 1, 0, 0}, // 130
    {"LINE", 1, 0, 0}, // 131
    {"POLYLINE", 1, 0, 0}, // 132
    {"POLYGON", 1, 0, 0}, // 133
    {"SWITCH", 1, 0, 0}, // 134
    {"USE", 1, 0, 0}, // 135
    {"DEFS", 8, 0, 0}, // 136
    {"MASK", 8, 0, 0}, // 137
    {"RADIALGRADIENT", 1, 0, 0}, // 138
    {"LINEARGRADIENT", 1, 0, 0}, // 139
    {"STOP", 1, 0, 0}, // 140
    {"VIDEO", 2, 0, 0}, // 141
    {"SOURCE", 8, 1, 3}, // 142
    {"CANVAS", 2, 2, 3}, // 143
    {"_SERVICE", 8, 0, 0}, // 144
    {"_FRAGMENT", 8, 0, 0}, // 145
    {"_TOTAL", 3, 0, 0}, // 146
};
// Catches a row added or removed without changing STATIC_COUNT, but not two rows swapped: their
// order has to match the ID constants by hand.
static_assert(sizeof(rows) / sizeof(rows[0]) == tag::STATIC_COUNT);

// The last state asked of init_symbols; read and written there under the lock.
bool initialised = false;
} // namespace

// The lock spans both search and insertion, so two threads asking for the same new name get one
// id. With the static rows in place, the first unknown name created gets 147. An answer of 0 can
// mean either an unregistered name or "_unknown" itself.
unsigned tag::symbol(tool::chars name, bool create) {
    tool::critical_section guard(tool::lock());
    lower_name key(name);
    unsigned h = tool::elf_hash(key.text.start, key.text.length);
    int i = definitions().find_index(key.text, h);
    if (i >= 0) return unsigned(i);
    if (!create) return 0;
    // The key only views a temporary buffer, so the table is given a string of its own.
    tool::string s(key.text);
    i = definitions().get_index(s, true);
    // Only the name is filled in; type, models and declarations stay as a fresh tag_def has them.
    definitions()[i].name = s;
    return unsigned(i);
}

unsigned tag::symbol(const tool::string& name, bool create) { return symbol(name.chars(), create); }

tool::string tag::symbol_name(unsigned id) {
    tool::critical_section guard(tool::lock());
    if (const tag_def* d = def_of(id)) return d->name;
    // Entry 0 is missing only when the table is empty, which leaves the empty string below.
    if (const tag_def* d = def_of(0)) return d->name;
    return tool::string();
}

tag::TAG_TYPE tag::type(unsigned id) {
    const tag_def* d = def_of(id);
    return d ? d->type : TAG_INLINE;
}

tag::PMODEL_TYPE tag::parsing_model(unsigned id) {
    const tag_def* d = def_of(id);
    return d ? d->parsing_model : PMODEL_NORMAL;
}

tag::CMODEL_TYPE tag::content_model(unsigned id) {
    const tag_def* d = def_of(id);
    return d ? d->content_model : CMODEL_BLOCKS;
}

// The pointer is borrowed from the definition, which may let go of the list in add_definition or
// clear_styles. The answer can be null even without `exact`, when tag 0 has no declarations
// either, as after clear_styles.
style_prop_list* tag::intrinsic_style(unsigned id, bool exact) {
    int n = definitions().size();
    if (n == 0) return nullptr;
    id = symbol_id(id);
    // With 147 entries, id 500 reads entry 146.
    style_prop_list* decls = definitions()[id < unsigned(n) ? int(id) : n - 1].decls;
    if (!decls && !exact) decls = definitions()[0].decls;
    return decls;
}

// The choice goes by type alone, so the static rows also contribute 0, the pseudo-elements 34 to
// 36 and 146, while 60 is passed over.
void tag::all_formatting_spans(tool::array<unsigned>& out) {
    const auto& items = definitions().elements();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].type == TAG_INLINE && unsigned(i) != A) out.push(unsigned(i));
}

// Takes the lock even when init_symbols already holds it, so the lock must be one that the same
// thread can enter again.
bool tag::add_definition(const char* name, TAG_TYPE t, PMODEL_TYPE pm, CMODEL_TYPE cm, style_prop_list* decls) {
    tool::critical_section guard(tool::lock());
    lower_name key{tool::chars(name)};
    tool::string s(key.text);
    bool created = false;
    tag_def& d = definitions().get_ref(s, created);
    // The declarations are set before `created` is looked at, so an existing name gets them
    // replaced too, and a null `decls` removes them.
    d.decls = decls;
    if (!created) return false;
    d.name = s;
    d.type = t;
    d.parsing_model = pm;
    d.content_model = cm;
    return true;
}

void tag::clear_styles() {
    for (tag_def& d : definitions().elements()) d.decls.reset();
}

// Row n gets id n because insertion order gives the ids: "A" at row 60 becomes "a" with id 60. On
// a later run the names are found again, so ids, types and models stay and only the declarations
// are reset to null.
void tag::init() {
    for (const tag_row& r : rows)
        add_definition(r.name, TAG_TYPE(r.type), PMODEL_TYPE(r.parsing_model), CMODEL_TYPE(r.content_model), nullptr);
}

void init_symbols(bool on) {
    tool::critical_section guard(tool::lock());
    // Repeated calls with the same value do nothing, so turning it off once undoes any number of
    // earlier calls with true.
    if (on == initialised) return;
    // Set before the work starts, so a nested call with the same value from one of the steps below
    // returns at once.
    initialised = on;
    if (on) {
        tag::init();
        attr::init();
        cssa::init();
        // The default declarations name properties: they come once the
        // property table is filled.
        tag::init_styles(definitions());
    } else {
        // The entries themselves remain, so ids already handed out keep their meaning, and the
        // next call with true attaches fresh declarations to them.
        tag::clear_styles();
    }
}

} // namespace html
