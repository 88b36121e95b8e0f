#pragma once
// What the globals loadScript, loadScriptModule and evalModule do, and the
// URL a script means by a text. The context's own loading operations are in
// context.h.
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/string.h"

namespace qjs {

class xcontext;

// The URL a script means by text, seen from base: "data:" URLs and URLs of
// other schemes are kept, a file-system path becomes a file URL
// ("/home/me/x.js" -> "file:///home/me/x.js"), the rest resolves against base.
tool::string absolute_url(tool::chars base, tool::chars text);

// Evaluates the source as a module named url (empty: the document's URL)
// and answers its result; an exception is reported and gives undefined.
hvalue eval_module(xcontext& xc, const tool::string& source, const tool::string& url);
// The context's load_script / load_script_module; a script exception that
// escapes is reported (false / undefined). load_script throws
// om::type_error "script file not found"; a failed module import answers
// the exception marker with the import's error pending.
bool load_script(xcontext& xc, const tool::string& url);
hvalue load_script_module(xcontext& xc, const tool::string& url);

} // namespace qjs
