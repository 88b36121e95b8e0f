#include "html/dom/markup_reader.h"
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/dom/markup_istream.h"
#include "html/dom/tag.h"
#include "html/view/view.h"

namespace html {

using namespace tool::markup;

namespace {
scanner<char16_t>::entity_resolver resolver_of(document* d) {
    if (!d) return {};
    return [d](tool::chars name, tool::ustring& out) { return d->resolve_entity(name, out); };
}

scanner<char16_t>::entity_registrar registrar_of(document* d) {
    if (!d) return {};
    return [d](tool::chars name, tool::wchars value) { d->register_entity(name, value); };
}
} // namespace

markup_reader::markup_reader(istream& in, document* doc, view* v)
    : stream(in), scanner(in, resolver_of(doc), registrar_of(doc)), pview(v) {
    scanner.set_run_reader(&istream::read_run, &in);
}

void markup_reader::take_markers(bool& start, bool& end) {
    start = scanner.got_sel_start;
    end = scanner.got_sel_end;
    scanner.got_sel_start = scanner.got_sel_end = false;
}

void markup_reader::deliver(event_type& ev, event_type what) {
    ev = what;
    take_markers(sel_start, sel_end);
    if (what == EV_TEXT) {
        text_start = scanner.sel_start_pos;
        text_end = scanner.sel_end_pos;
        scanner.sel_start_pos = scanner.sel_end_pos = no_pos;
    } else {
        text_start = text_end = no_pos;
    }
}

void markup_reader::report_unknown_tag() {
    tool::string name(scanner.get_tag_name());
    debug_printf(pview, 0, 1, "unrecognized tag <%s> at (%s(%d))\n", name.c_str(),
                 stream.url.c_str(), stream.line);
}

bool markup_reader::next(event_type& ev) {
    switch (pending) {
    case FOLLOW_TAIL:
        pending = FOLLOW_NONE;
        deliver(ev, EV_TAIL);
        return true;
    case FOLLOW_RAW_TEXT:
        // The content as one text event (none when empty), then the tail.
        pending = FOLLOW_TAIL;
        if (scanner.scan_raw_text(end_tag.items()) == TT_CDATA && (text = scanner.get_value())) {
            deliver(ev, EV_TEXT);
            return true;
        }
        return next(ev);
    case FOLLOW_NONE:
        break;
    }
    for (;;) {
        switch (scanner.get_token(false)) {
        case TT_EOF:
            return false;
        case TT_TAG_START:
            if (read_head(ev)) return true;
            return false; // the input ended inside the tag
        case TT_TAG_END: {
            tool::chars name = scanner.get_tag_name();
            if (!name.length) continue; // "</>"
            tag = tag::symbol(name, true);
            deliver(ev, EV_TAIL);
            return true;
        }
        case TT_TEXT:
            text = scanner.get_value();
            deliver(ev, EV_TEXT);
            return true;
        case TT_COMMENT:
            text = scanner.get_value();
            deliver(ev, EV_COMMENT);
            return true;
        default:
            continue; // CDATA outside raw text, PI, DOCTYPE, entity declarations, errors
        }
    }
}

namespace {
// Attributes a tag may have before lookups go through the index.
constexpr int few_attributes = 8;

unsigned slot_hash(unsigned id, tool::chars spelling) {
    if (spelling.length == 0) return id * 2654435761u;
    unsigned h = 2166136261u;
    for (char c : spelling) h = (h ^ unsigned(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) * 16777619u;
    return h;
}
} // namespace

int markup_reader::index_slot(unsigned id, tool::chars spelling) const {
    unsigned mask = unsigned(slots.size()) - 1;
    for (unsigned i = slot_hash(id, spelling) & mask;; i = (i + 1) & mask) {
        int32_t at = slots[int(i)];
        if (at < 0) return int(i);
        const attribute_bag::item& it = atts.items[at];
        if (spelling.length ? attribute_bag::same_spelling(it.spelling.chars(), spelling)
                            : it.spelling.is_empty() && symbol_id(it.name) == id)
            return int(i);
    }
}

void markup_reader::rebuild_index(int slot_count) {
    slots.size(slot_count);
    for (int32_t& s : slots) s = -1;
    for (int i = 0; i < atts.items.size(); ++i) {
        const attribute_bag::item& it = atts.items[i];
        slots[index_slot(symbol_id(it.name), it.spelling.chars())] = i;
    }
}

void markup_reader::set_attribute(unsigned sym, tool::chars spelling, tool::wchars value) {
    unsigned id = symbol_id(sym);
    // The class attribute is set through the bag, which splits its words.
    if (atts.items.size() < few_attributes || (id == ATTR_CLASS && !spelling.length)) {
        if (spelling.length) atts.set_unlisted(spelling, value);
        else atts.set(sym, value);
        if (!slots.is_empty()) rebuild_index(slots.size());
        return;
    }
    if (atts.items.size() * 2 >= slots.size()) rebuild_index(slots.is_empty() ? 64 : slots.size() * 2);
    int slot = index_slot(id, spelling);
    if (slots[slot] >= 0) {
        atts.items[slots[slot]].value = value;
    } else {
        slots[slot] = atts.items.size();
        atts.items.push(attribute_bag::item{sym, tool::ustring(value), tool::string(spelling)});
        // Counted as the bag counts its own: style rules of bound
        // attributes skip elements that have none.
        if ((spelling.length ? spelling[0] : gool::name::first_char(sym)) == '@') ++atts.at_names;
    }
    atts.version = 0;
}

bool markup_reader::read_head(event_type& ev) {
    tool::chars name = scanner.get_tag_name();
    tag = symbol_id(tag::symbol(name, true));
    if (tag == tag::UNKNOWN) report_unknown_tag();
    bool raw_text = tag::parsing_model(tag) == tag::PMODEL_CDATA;
    if (raw_text) {
        // The end tag as the start tag was written; it matches in any case.
        end_tag.size(0);
        end_tag.push(tool::wchars(u"</"));
        tool::ustring written(name);
        end_tag.push(written.chars());
        end_tag.push(u'>');
    }
    atts.items.size(0);
    slots.size(0);
    atts.class_words.clear();
    atts.at_names = 0;
    atts.version = 0;
    // Repeated and shorthand classes accumulate (<p.a.b> is class="a b"):
    // the words are gathered here and set once, so that a tag with many of
    // them costs time in proportion to its length.
    classes.size(0);
    bool more_classes = false;
    for (;;) {
        token_type t = scanner.get_token(false);
        if (t == TT_EOF) return false;
        if (t == TT_TAG_HEAD_END || t == TT_EMPTY_TAG_END) {
            empty = t == TT_EMPTY_TAG_END;
            head_line = stream.line;
            break;
        }
        if (t != TT_ATTR) continue; // errors and stray tokens inside a tag
        tool::chars an = scanner.get_attr_name();
        if (!an.length) continue; // a value without a name
        tool::wchars value = scanner.get_value();
        unsigned sym = gool::name::symbol(an);
        if (sym == gool::name::undefined) { // the name table is full: the name keeps its text
            set_attribute(sym, an, value);
            continue;
        }
        if (symbol_id(sym) == ATTR_CLASS && !classes.is_empty()) {
            classes.push(u' ');
            classes.push(value);
            more_classes = true;
            continue;
        }
        if (symbol_id(sym) == ATTR_CLASS) classes.push(value);
        set_attribute(sym, tool::chars(), value);
    }
    slots.size(0);
    if (more_classes) atts.set(ATTR_CLASS, classes.items());
    // A self-closed element ends at once, raw-text ones included: <script/>
    // has no content and does not swallow what follows.
    if (empty || tag == tag::BR || tag::parsing_model(tag) == tag::PMODEL_EMPTY)
        pending = FOLLOW_TAIL;
    else if (raw_text)
        pending = FOLLOW_RAW_TEXT;
    deliver(ev, EV_HEAD);
    return true;
}

} // namespace html
