#pragma once
// html::view: the host of one window's document. The document model reports
// every tree change to it; only the operations the model calls are declared
// so far.
#include "html/dom/types.h"
#include "tool/weak.h"

namespace html {

class view : public tool::resource, public tool::weakable {
public:
    // Queues the element for an update of the given kind when it is connected;
    // for a disconnected element it only drops the element's layout and style.
    virtual void add_to_update(element* el, STYLE_CHANGE_TYPE kind) = 0;
    // True: report the change now. False: a batch mutation of the view covers
    // the element; the view has collected the kinds and dropped what it needs.
    virtual bool mutator_rq(element* el, unsigned kinds) = 0;
    // Records the low four bits of the kinds as the element's pending content changes.
    virtual void on_content_change(element* el, unsigned kinds) = 0;
    // Queues the element for restyling.
    virtual void drop_styles(element* el) = 0;
    // The element leaves the view for good; scripts forget it.
    virtual void on_element_removing(element* el) = 0;
    // Closes the popups owned by or shown for the element.
    virtual void close_popup_tree(element* el) = 0;
    // The element a popup is anchored to, or null.
    virtual element* popup_anchor(element* popup) = 0;
    // True while a batch mutation (mutation scope) is open.
    virtual bool has_mutation_scope() const = 0;
};

} // namespace html
