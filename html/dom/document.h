#pragma once
// html::document: the root element of a loaded document, hosted by a view.
// Frames hold child documents whose parent is the frame element.
// todo: URL, style bag, registries and layout entry of the document.
#include "html/dom/element.h"
#include "html/dom/tag.h"

namespace html {

class document : public element {
public:
    explicit document(unsigned t = tag::HTML);

    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "document"; }
    NODE_TYPE node_type() const override { return DOCUMENT_NODE; }
    bool is_document() const override { return true; }
    // A child document answers its frame's view; a root document its own.
    view* pview() const override;
    // Attaches the document to a view (null detaches it).
    void pview(view* v);
    document* doc() const override { return const_cast<document*>(this); }
    document* owner_doc() const override { return const_cast<document*>(this); }
    // The document of the parent element; null for a root document.
    document* document_of() const override;
    // With a parent: whether it is in the parent's children; else whether its view lives.
    bool is_connected() const override;

    tool::weak_handle<view> host; // the hosting view (root documents only)
};

} // namespace html
