#pragma once
// Content that crosses into a document from outside it (a paste or a drop
// from the system or from a document of lower trust, an include or a context
// menu of a URL of lower trust) is rebuilt from lists of what is inert: the
// elements, attributes and style properties below, each read by the parser
// that will read it again. Whatever else it held is dropped: what runs, loads,
// binds a behaviour, a class, a menu, a frame or an include, and any name the
// lists do not hold, however it is spelt.
#include "tool/array.h"
#include "tool/slice.h"
#include "tool/string.h"

namespace html {

class document;
class element;
class view;

// Rebuilds the tree under `root` (the root itself stays as it is): listed
// elements keep their listed attributes, elements that run or load go with
// all they hold, other elements give way to their content. URLs resolve
// against `source_url` (where the content came from; empty: a relative URL
// goes, as the landing document would read it as its own). With
// `menu` the menu element is listed too: a context menu's own markup.
void make_inert(element* root, const tool::string& source_url, bool menu = false);

// The markup as it is once made inert, in UTF-8: parsed on its own within
// the limits for markup from outside, rebuilt, then written out. False when
// it does not parse within the limits.
bool inert_markup(tool::bytes html, const tool::string& url, bool menu, tool::array<unsigned char>& out);

// The style attribute's text less every declaration that is not of a listed
// property or whose value the style parser does not read back as it was.
tool::ustring inert_style(tool::wchars text, const tool::string& source_url);

// Whether the style property (its symbol) is on the list of what is inert:
// all a style sheet of lower trust than its document applies there.
bool inert_property(unsigned id);

// Whether markup loaded from the URL into the document (an include, a
// context menu) comes from lower trust than the document: a network address
// into a document from this machine.
bool url_of_lower_trust(const document* d, tool::chars url);

// The lists, for the tests that hold each entry to its reason.
struct inert_attribute {
    const char* name;
    const char* element; // "*": on every listed element
};
tool::slice<const char*> inert_element_names();
tool::slice<inert_attribute> inert_attributes();
tool::slice<const char*> inert_property_names();
// The elements that go with all they hold: they run, load, bind or make a
// control, a popup, a frame or an include. Every other element not listed
// gives way to its content.
tool::slice<const char*> active_element_names();

} // namespace html
