#pragma once
// html::context: where an evaluation runs, its document and view (either may
// be null); html::document_context binds both. Style code derives the element
// context (html/css/element_context.h) from it.
#include "html/dom/types.h"

namespace html {

class update_queue;

class context {
public:
    virtual ~context() = default;
    virtual document* pdoc() const = 0;
    virtual view* pview() const = 0;
    // The update queue of the context's view; null without a view.
    virtual update_queue* queue() const;
};

class document_context : public context {
public:
    document_context(document* d, view* v) : doc(d), v(v) {}
    document* pdoc() const override { return doc; }
    view* pview() const override { return v; }

protected:
    document* doc;
    view* v;
};

} // namespace html
