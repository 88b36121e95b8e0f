#pragma once
// The entry points through which style text reaches the style parser, and
// the fetching of what a sheet asks for.
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class document;
class element;
class request;
class style_prop_list;
class view;

// A complete sheet (a style element's text, a linked sheet's data) into the
// document's bag; a media text that does not hold drops it.
void parse_style_sheet(const tool::string& origin_key, tool::wchars text, document* doc,
                       const tool::string& url, tool::wchars media);
// Takes the sheet of a style element (or a style bag) out of the document:
// its rules go, and loading it again is allowed. Nothing for an element
// whose sheet was never loaded.
void unload_style_sheet(document* doc, element* el);
// An imported sheet whose data arrived after its importer was read: parsed
// with the origin key, media text and chain of importers its request keeps,
// so its rules sort where the import stood.
void parse_arrived_style_sheet(document* doc, request* rq);
// The declarations of a style attribute or a script assignment, no braces
// needed: they run to the end of the text.
void parse_style_prop_list(document* doc, style_prop_list* list, tool::wchars text);
// The request's data now, if it can be had: through the view (waiting up to
// its fetch limit when `wait`), or without one "ostrel:" URLs from the
// built-in resources and other URLs through the host's bootstrap loader.
bool load_data_sync(request* rq, view* v, bool wait);
// The UTF-8 text of a string value (url() included); empty for other values.
tool::string value_to_url(const tool::value& v);

} // namespace html
