#pragma once
// Media variables and media conditions. A style sheet's @media condition is
// an expression over named variables ("screen", "width", "platform", ...)
// compiled into a tool::eval::conduit. Every view owns a dictionary of them,
// copied from the process-wide defaults below when the view is made and
// extended by the view, the platform layer and the application.
//
// A conduit caches its answer per evaluation generation of the document: the
// view raises the generation whenever its variables may have changed, so an
// unchanged sheet costs one comparison per condition.
#include "tool/hash_table.h"
#include "tool/object.h"
#include "tool/string.h"
#include "tool/value.h"

namespace tool::eval {
class conduit;
}

namespace html {

class view;
class document;

// Whether the platform's native theme draws controls; reported as the
// default variable "uses-platform-themes".
extern bool use_platform_theming;

// A source of media variables that documents consult before their view's
// (frames and editors answer their own). The base answers the process-wide
// defaults that every new view copies.
class media_vars_provider {
public:
    virtual ~media_vars_provider() = default;
    virtual tool::dictionary<tool::string, tool::value>& media_vars() { return defaults(); }
    // The defaults, made and filled on first use. note: read and change them
    // under tool::lock().
    static tool::dictionary<tool::string, tool::value>& defaults();
};

// The provider of the defaults; the stock style document, which has no view,
// reads its media conditions from it.
extern media_vars_provider default_media_vars_provider;

// The environment a media condition runs in: names are media variables,
// function calls go to the view's behaviors.
class media_eval_env : public tool::object {
public:
    media_eval_env(view* v, document* d) : v(v), d(d) {}
    // "all" is always true; any other name is the document's media variable,
    // undefined when there is none.
    bool get_var(tool::wchars name, tool::value& out) override;
    // The view's behaviors answer the call as a script method (the name cut
    // to 63 characters); false when none does.
    bool call(tool::wchars name, unsigned argc, const tool::value* argv, tool::value& result) override;

private:
    view* v;
    document* d;
};

// Evaluates the condition unless it was evaluated for the document's current
// evaluation generation already; answers whether it was evaluated now. The
// outcome is left in the conduit. A true condition inside a false enclosing
// one is false. An error is reported to the view's debug output and leaves
// the previous outcome.
bool eval_media_query(view* v, document* d, tool::eval::conduit* c);

} // namespace html
