/*
 * Runs the single-line text field and its password variant on top of the text area, adding the
 * sizing, buffer and icon-press rules of a one-line input. Both show one text node and take their
 * starting text from the "value" attribute when attached. The password field edits an array of its
 * own and fills the node with mask characters: edit_buffer hands out the real text, update
 * refreshes the masked copy, and to_shown and to_buffer translate offsets between the two.
 * init_edit_ctl creates both factories and adds them to ctl_factory.
 */
#include "html/behaviors/edit.h"
#include <cmath>
#include "gool/font.h"
#include "gool/name.h"
#include "html/behaviors/buttons.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

OSTREL_CTL_FACTORY(edit_ctl, edit_ctl_factory, "edit");
OSTREL_CTL_FACTORY(password_ctl, password_ctl_factory, "password");
// Null until init_edit_ctl fills them; behavior_name passes them to factory_name together with a
// literal name.
tool::handle<edit_ctl_factory> _edit_ctl_factory;
tool::handle<password_ctl_factory> _password_ctl_factory;

namespace {

constexpr int DEFAULT_SIZE = 18;
constexpr int ZERO_SIZE_WIDTH = 150;
constexpr char16_t DEFAULT_MASK = 0x25CF;
// The units of a string value that holds a secret.
constexpr unsigned SECRET_STRING = 2;

// UTF-16 writes a character above U+FFFF as a high unit followed by a low one: U+1F600 is D83D
// DE00.
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

} // namespace

// --- edit

const char* edit_ctl::behavior_name() const { return factory_name(_edit_ctl_factory, "edit"); }

bool edit_ctl::attach_edit(view& v, element* el, const char* message) {
    // The element's own content becomes its one text node first: an empty
    // input gets a text block to hold the caret.
    return attach_text_block(v, el, message, true);
}

bool edit_ctl::attach(view& v, element* el) {
    if (!attach_edit(v, el, "behavior:edit requires white-space:pre or prewrap\n")) return false;
    const tool::ustring initial = el->atts.get(gool::name::symbol("value"));
    if (initial.length()) {
        set_text(v, *el, initial.chars());
        el->drop_layout(&v);
    }
    // Comes after set_text, so the check sees the text the field starts with.
    check_empty(v, el);
    // Words given in the markup are checked as soon as those typed are.
    rq_spell_check(v);
    return true;
}

// Returns a pointer into the first text node, so it must not be kept once the element's children
// are replaced. Null only for a null element.
tool::array<char16_t>* edit_ctl::edit_buffer(view& v, element* el) {
    if (!el) return nullptr;
    if (!el->children.size() || !el->children[0]->is_text()) {
        tool::array<char16_t> all;
        // The text is gathered before remove_nodes, which takes away the nodes it is read from.
        el->emit_text(all, false);
        tool::handle<element> hold(el);
        el->remove_nodes(0, el->children.size(), &v);
        el->append(tool::handle<node>(new text(all.items())), &v);
        el->drop_style(&v);
        el->drop_layout(&v);
        el->check_layout(v);
    }
    return &static_cast<text*>(el->children[0].get())->characters;
}

bool edit_ctl::get_auto_width(view& v, element* el, int& out) {
    const int size = get_attr(el, "size", DEFAULT_SIZE);
    if (!size) {
        out = ZERO_SIZE_WIDTH;
        return true;
    }
    html::style* st = el->get_style(v);
    gool::font* f = st ? v.get_font(st) : nullptr;
    // With "size" 20 and a digit zero 7.5 pixels wide this gives 150; without a font the width is
    // 0.
    out = int(std::lround(size * (f ? f->ch_width() : 0.f)));
    return true;
}

bool edit_ctl::get_auto_height(view& v, element* el, int& out) {
    html::style* st = el->get_style(v);
    if (!st) return false;
    if (st->line_height.is_defined() && !st->line_height.is_auto()) { // auto: "normal", the font's
        out = int(pixels(v, el, st->line_height, {}).height_f());
        return true;
    }
    gool::font* f = v.get_font(st);
    int ascent = 0, descent = 0, x_height = 0;
    if (f) f->metrics(ascent, descent, x_height);
    out = ascent + descent;
    return true;
}

bool edit_ctl::draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
    // A single line shows its selection only while it has the focus: the
    // fields a Tab went through keep theirs, unseen, so that only one field
    // of a form looks selected. A read-only field has no caret but shows
    // what is selected in it while focused.
    if (!(el->state & element::STATE_OWNS_FOCUS) && !has_caret_focus(v, el)) return false;
    return textarea_ctl::draw_content(v, el, g, origin);
}

bool edit_ctl::can_spell_check(view& v) {
    tool::ustring s;
    return self && boolean_setting(s, self->atts.get(gool::name::symbol("spellcheck"), s));
}

bool edit_ctl::on(view& v, element* el, event_mouse& e) {
    if (!e.is_sinking() && e.event_code() == MOUSE_DOWN && e.get_button() == 1 && e.on_icon) {
        // Selecting everything first makes the delete command take the whole text; if the
        // selection fails, nothing is deleted.
        if (!exec_command(v, el, el, tool::wchars(u"edit:selectall"), tool::value())) return false;
        return exec_command(v, el, el, tool::wchars(u"edit:delete-next"), tool::value());
    }
    return textarea_ctl::on(v, el, e);
}

// --- password

const char* password_ctl::behavior_name() const { return factory_name(_password_ctl_factory, "password"); }

bool password_ctl::attach(view& v, element* el) {
    secret = el->atts.get(gool::name::symbol("value")).chars();
    if (!attach_edit(v, el, "behavior:password requires white-space:pre or prewrap\n")) {
        // A failed attach leaves no copy of the secret behind in the control.
        secret.clear();
        return false;
    }
    // The element's markup never shows: only the mask of the secret does.
    update(v, el);
    check_empty(v, el);
    return true;
}

char16_t password_ctl::mask_char() const {
    const tool::ustring c = get_attr(self, "password-char");
    return c.length() ? c.chars()[0] : DEFAULT_MASK;
}

// Counts a surrogate pair as one shown character. For the units a, D83D, DE00, b, offset 3 gives 2
// and offset 4 gives 3; an offset past the end counts the whole secret.
int password_ctl::to_shown(int offset) const {
    int shown = 0;
    for (int i = 0; i < offset && i < secret.size(); ++i)
        if (!(i > 0 && is_low_surrogate(secret[i]) && is_high_surrogate(secret[i - 1]))) ++shown;
    return shown;
}

// The way back from to_shown: in the same four units, shown position 2 gives offset 3, as the step
// over D83D takes DE00 along. The result thus never splits a pair.
int password_ctl::to_buffer(int shown) const {
    int i = 0;
    for (int k = 0; k < shown && i < secret.size(); ++k) {
        ++i;
        if (i < secret.size() && is_low_surrogate(secret[i]) && is_high_surrogate(secret[i - 1])) ++i;
    }
    return i;
}

tool::array<char16_t>* password_ctl::edit_buffer(view& v, element* el) {
    // Called for its side effect: it makes sure the text node that update fills with the mask
    // exists.
    if (!edit_ctl::edit_buffer(v, el)) return nullptr;
    return &secret;
}

void password_ctl::update(view& v, element* el) {
    if (text* t = el ? (el->children.size() && el->children[0]->is_text() ? static_cast<text*>(el->children[0].get())
                                                                             : nullptr)
                     : nullptr) {
        const char16_t mask = mask_char();
        const int n = to_shown(secret.size());
        // Length and first unit are enough to compare, since the loop below writes the same mask
        // to every unit. Testing n first avoids reading an empty array, and an unchanged mask
        // keeps its layout.
        if (t->characters.size() != n || (n && t->characters[0] != mask)) {
            t->characters.size(n);
            for (int i = 0; i < n; ++i) t->characters[i] = mask;
            el->drop_layout(&v);
        }
    }
    textarea_ctl::update(v, el);
}

bool password_ctl::get_value(view& v, element* el, tool::value& out) {
    out = tool::value(secret.items(), SECRET_STRING);
    return true;
}

bool password_ctl::a11y_get_value(view& v, element* el, tool::ustring& out) {
    tool::array<char16_t> mask;
    mask.size(secret.size());
    for (char16_t& c : mask) c = mask_char();
    out = tool::ustring(mask.items());
    return true;
}

// --- registration

void init_edit_ctl() {
    _edit_ctl_factory = new edit_ctl_factory();
    ctl_factory::add(_edit_ctl_factory.get());
    _password_ctl_factory = new password_ctl_factory();
    ctl_factory::add(_password_ctl_factory.get());
}

} // namespace html::behavior
